#include "sync/SyncRules.h"

#include "sync/SyncError.h"
#include "vault/crypto/Primitives.h"

#include <algorithm>
#include <filesystem>

namespace {

bool isTrimmed(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);
    while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
    return text;
}

// Characters, not bytes: continuation bytes of UTF-8 are not counted.
int characters(std::string_view text) {
    return int(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

bool readsAsUUID(std::string_view t) {
    if (t.size() != 36) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? t[i] != '-' : !isHex(t[i])) return false;
    }
    return true;
}

bool isTokenCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '=' || c == '_' || c == '-';
}

// The first member name outside `keys` of an entry whose value is an object.
std::optional<std::string> unlistedMember(const SyncJSON& value, const std::set<std::string>& keys) {
    auto object = value.object();
    if (!object) return std::nullopt;
    for (const auto& [name, member] : *object) {
        if (!keys.count(name)) return name;
    }
    return std::nullopt;
}

std::optional<std::string> unlistedKey(const SyncBody& body, const std::set<std::string>& keys) {
    if (const auto* settings = body.asSettings()) {
        for (const auto& [key, entry] : *settings) {
            if (!keys.count(key)) return key;
        }
    } else if (const auto* list = body.asList()) {
        for (const auto& [key, item] : *list) {
            if (item.deleted || !item.value) continue;
            if (auto name = unlistedMember(*item.value, keys)) return name;
        }
    } else if (const auto* log = body.asAppendOnly()) {
        for (const auto& [key, entry] : log->items) {
            if (auto name = unlistedMember(entry.value, keys)) return name;
        }
    }
    return std::nullopt;
}

std::string standard(const std::string& path) {
    std::string out = std::filesystem::path(path).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

}  // namespace

platform::Status SyncWhitelist::check(const std::string& doc, const SyncBody& body) const {
    auto rule = rules.find(doc);
    if (rule == rules.end()) return SyncError::notListed(doc).error();
    if (rule->second.kind != body.kind()) {
        return SyncError::kindMismatch(std::string(SyncBody::rawValue(rule->second.kind)),
                                       std::string(SyncBody::rawValue(body.kind())))
            .error();
    }
    if (rule->second.keys) {
        if (auto key = unlistedKey(body, *rule->second.keys)) return SyncError::keyNotListed(doc, *key).error();
    }
    for (const std::string& text : body.strings()) {
        if (SyncScan::looksLikeToken(text)) return SyncError::looksLikeToken(doc, characters(text)).error();
    }
    return {};
}

namespace SyncScan {

bool looksLikeToken(std::string_view text) {
    const std::string_view t = trimmed(text);
    if (characters(t) < 32) return false;
    if (t.find(' ') != std::string_view::npos || t.starts_with("~/") || t.starts_with("/")) return false;
    if (readsAsUUID(t)) return false;
    if (std::all_of(t.begin(), t.end(), isHex)) return true;
    if (!std::all_of(t.begin(), t.end(), isTokenCharacter)) return false;
    const auto has = [&](int (*test)(int)) {
        return std::any_of(t.begin(), t.end(), [&](char c) { return test(static_cast<unsigned char>(c)) != 0; });
    };
    return has(::isdigit) && has(::isupper) && has(::islower) && std::count(t.begin(), t.end(), '-') < 2;
}

}  // namespace SyncScan

namespace SyncPaths {

std::string relative(const std::string& folder, const std::string& home) {
    const std::string p = standard(folder);
    const std::string h = standard(home);
    if (p == h) return "~";
    if (h != "/" && p.size() > h.size() && p.compare(0, h.size(), h) == 0 && p[h.size()] == '/') {
        return "~" + p.substr(h.size());
    }
    return p;
}

std::string expand(const std::string& synced, const std::string& home) {
    if (synced == "~") return home;
    if (!synced.starts_with("~/")) return synced;
    std::string base = home;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/" + synced.substr(2);
}

bool exists(const std::string& synced, const std::string& home) {
    std::error_code error;
    return std::filesystem::is_directory(expand(synced, home), error);
}

}  // namespace SyncPaths

namespace SyncID {

std::string document(const std::string& space, const std::string& doc) {
    const std::string name = "sync:" + space + ":" + doc;
    auto digest = VaultCrypto::Primitive::sha256(
        VaultCrypto::ByteView(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
    digest[6] = std::uint8_t((digest[6] & 0x0F) | 0x40);
    digest[8] = std::uint8_t((digest[8] & 0x3F) | 0x80);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

}  // namespace SyncID
