#pragma once
// Reading GitHub's answers, for both GitHub clients (the app's and the
// tools'): JSON whose shape is never trusted, the pages of a repository
// listing and the installations a token reaches. Only reading: each client
// makes its own requests and words its own failures (the device sign-in's
// two requests are shared: DeviceSignIn.h).
//
// The readers never fail: what is missing, of another type or not JSON at
// all reads as nothing.

#include "platform/Result.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::github {

using Json = nlohmann::json;

// The body as a JSON object; none for anything else.
std::optional<Json> object(std::string_view bytes);
// The object elements of an array, in order; others are skipped.
std::vector<Json> entries(const Json* value);
// The object elements of a body that is an array.
std::vector<Json> list(std::string_view bytes);
// The member `key` of `object` when `object` is an object holding it; else null.
const Json* member(const Json* object, const char* key);
std::optional<std::string> text(const Json* value);
// Only JSON true is true.
bool truth(const Json* value);
// Only a JSON number; a fraction is cut; out-of-range values are held at the
// 64-bit limits.
std::optional<std::int64_t> number(const Json* value);

// --- Listings: GitHub serves them pageSize entries a page when asked; a page
// short of that (counting every element, even one a reader skips) is the
// last. No listing is read past maxPages.
inline constexpr int pageSize = 100;
inline constexpr int maxPages = 10;

// Page `number` (from 1) of a listing, as JSON; a failure ends the listing.
using PageSource = std::function<Result<Json>(int number)>;
// Hands every object entry of each page to `take`, page after page: the
// array under `key` of an object answer, or the answer itself when `key` is
// null (an answer of another shape is an empty page). The first failure of
// `fetch` is returned; pages read before it have been taken.
Status readPages(const PageSource& fetch, const char* key, const std::function<void(const Json&)>& take);

// The ids of the "installations" of /user/installations, in order; entries
// without a numeric id are skipped.
std::vector<std::int64_t> installations(std::string_view bytes);

// What both clients read of a repository entry. None without a "full_name"
// and a "name", or with a name that is no plain folder name (empty, "." or
// "..", or holding "/", "\\" or a control character): clients make
// folders of it.
struct RepoEntry {
    std::string fullName;
    std::string name;
    std::optional<std::string> cloneURL;
    bool isPrivate = false;
    std::string defaultBranch;  // "main" when GitHub names none
};
std::optional<RepoEntry> repoEntry(const Json& entry);

// Sorts by the full name lower-cased (ASCII), keeping the order of equals.
template <typename Repository>
void sortByFullName(std::vector<Repository>& list) {
    auto lower = [](std::string text) {
        for (auto& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return text;
    };
    std::stable_sort(list.begin(), list.end(),
                     [&](const Repository& a, const Repository& b) { return lower(a.fullName) < lower(b.fullName); });
}

// The most either client reads of one answer; past it the exchange has no
// answer (http::NoAnswer::overLimit). A page of 100 entries is well under 2 MB.
inline constexpr std::uint64_t maxAnswerBytes = 16ull << 20;

}  // namespace platform::github
