#pragma once
// GitHub's repository and account as the app lists and shows them: plain
// values. The client that fills them from GitHub's API lives beside them.

#include "platform/Ids.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace GitHub {

struct Branch {
    std::string name;
    bool protected_ = false;  // "protected" is a C++ keyword
    std::optional<int> ahead;
    std::optional<platform::TimePoint> lastCommit;
    bool operator==(const Branch&) const = default;
};

struct Repo {
    std::string fullName;  // owner/name; the identity
    std::string name;
    std::string htmlURL;
    std::string cloneURL;
    bool isPrivate = false;
    bool isArchived = false;
    bool isFork = false;
    std::string defaultBranch = "main";
    std::optional<platform::TimePoint> pushedAt;
    std::int64_t sizeKB = 0;  // units of 1024 bytes
    std::vector<Branch> branches;
    std::vector<std::string> reviewBranches;
    std::map<std::string, std::string> deployedBranches;  // branch -> environment
    bool usesActions = false;
    bool operator==(const Repo&) const = default;
};

struct Account {
    std::string login;
    std::optional<std::string> plan;  // none when GitHub keeps it from apps
    bool operator==(const Account&) const = default;

    // One line about the plan in the interface language.
    std::string planWords() const;
};

// Monthly list prices in US dollars of the paid plans, as the plan line shows them.
inline constexpr const char* proPrice = "4";
inline constexpr const char* teamPrice = "4";
inline constexpr const char* enterprisePrice = "21";

}  // namespace GitHub
