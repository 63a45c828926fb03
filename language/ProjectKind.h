#pragma once
// What kind of project a folder is, told from the names of its entries
// (marker files), with how each kind is shown. Kept here, below projects/, so
// the app's configuration can tell which home folders are projects.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class ProjectKind {
public:
    // In this order: also the order of `allCases()` and of the kinds a folder is given.
    enum Value : std::uint8_t { node, swift, xcode, rust, python, go, gradle, ruby, php, dotnet, flutter, cmake, git };

    struct Tint {
        double red, green, blue;  // 0...1
        bool operator==(const Tint&) const = default;
    };

    constexpr ProjectKind(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }  // so `switch` and `==` work as on the enum

    static const std::array<ProjectKind, 13>& allCases();
    static std::optional<ProjectKind> fromRaw(std::string_view raw);

    // The kinds of a folder from the names of its entries, in table order;
    // empty when the folder is not a project.
    static std::vector<ProjectKind> kinds(const std::set<std::string>& names);
    static std::vector<ProjectKind> kinds(const std::vector<std::string>& names);
    // The main language of a folder that is only a git repository, guessed
    // from source-file endings in it and in its "Sources", "src", "app" and
    // "lib" folders; nothing when no source file is found.
    static std::optional<ProjectKind> language(const std::string& folder);

    std::string_view rawValue() const;
    std::string label() const;  // in the interface language
    std::string_view logo() const;    // image asset name
    std::string_view symbol() const;  // symbol name
    Tint tint() const;

private:
    Value value_;
};

template <>
struct std::hash<ProjectKind> {
    std::size_t operator()(ProjectKind kind) const noexcept {
        return std::hash<int>()(static_cast<int>(static_cast<ProjectKind::Value>(kind)));
    }
};
