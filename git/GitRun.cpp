// Changes through the git runner's write mode, and the plain reasons made of what git says.
#include "git/GitActions.h"

#include "git/detail/Text.h"
#include "language/L.h"
#include "platform/Text.h"

#include <chrono>
#include <cmath>

namespace GitActions {
namespace {

using detail::blankTrimmedLines;
using detail::contains;
using detail::startsWith;

struct ReasonGroup {
    std::vector<std::string_view> signs;  // lower-case
    std::string_view english;
    std::string_view arabic;
};

// Tested in order; the first group with a sign in the output decides.
const std::vector<ReasonGroup>& reasonGroups() {
    static const std::vector<ReasonGroup> groups = {
        {{"could not read username", "authentication failed", "permission denied",
          "terminal prompts disabled"},
         "Git couldn't sign in to the online copy. Push once from Terminal or your Git app so "
         "your computer remembers the sign-in, then try again.",
         "تعذّر على Git تسجيل الدخول إلى النسخة على الإنترنت. ارفع مرة واحدة من Terminal أو من "
         "تطبيق Git لديك حتى يتذكر الحاسوب تسجيل الدخول، ثم حاول مجددًا."},
        {{"could not resolve host", "unable to access"},
         "The online copy couldn't be reached. Check your internet and try again.",
         "تعذّر الوصول إلى النسخة على الإنترنت. تحقّق من اتصالك بالإنترنت وحاول مجددًا."},
        {{"would be overwritten"},
         "Some files would be overwritten. Nothing was changed.",
         "كانت بعض الملفات ستُستبدل. لم يتغير شيء."},
        {{"not possible to fast-forward", "diverging branches", "divergent"},
         "Both this computer and the online copy have new work on it, so they weren't combined "
         "automatically. Nothing was changed.",
         "في هذا الحاسوب وفي النسخة على الإنترنت عمل جديد عليه، فلم يُدمجا تلقائيًا. لم يتغير شيء."},
    };
    return groups;
}

// Git's own words: its first "fatal:"/"error:" message, else its first line
// that is neither a hint, nor a fetch heading, nor a ref update line.
std::optional<std::string> gitsOwnWords(std::string_view output) {
    const auto lines = blankTrimmedLines(output);
    for (const auto& line : lines) {
        if (!startsWith(line, "fatal:") && !startsWith(line, "error:")) continue;
        const auto rest = detail::trimBlanks(std::string_view(line).substr(line.find(':') + 1));
        if (!rest.empty()) return std::string(rest);  // a bare "error:" says nothing
    }
    for (const auto& line : lines)
        if (!startsWith(line, "hint:") && !startsWith(line, "From ") && !startsWith(line, "*"))
            return line;
    return std::nullopt;
}

}  // namespace

std::string plainReason(std::string_view output) {
    const std::string lower = detail::lowerASCII(output);
    for (const auto& group : reasonGroups())
        for (const auto sign : group.signs)
            if (contains(lower, sign)) return L::t(group.english, group.arabic);
    if (auto words = gitsOwnWords(output)) return *words;
    return L::t("Git said no.", "رفض Git.");
}

platform::git::Output run(const std::vector<std::string>& args, const std::string& folder, double timeout,
                          std::stop_token stop) {
    platform::ProcessRequest request = platform::git::request(platform::git::Mode::write, args, folder, std::move(stop));
    request.timeout = std::chrono::milliseconds(static_cast<long long>(std::ceil(timeout * 1000)));
    const platform::ProcessOutput out = platform::git::runner().run(request);
    if (out.stopped) return {-1, ""};
    if (out.timedOut)
        return {-1, L::t("Git took too long and was stopped.", "استغرق Git وقتًا طويلًا فأُوقف.")};
    if (out.status == -1 && out.signal == 0)
        return {-1, L::t("Git couldn't start.", "تعذّر تشغيل Git.")};
    // The runner keeps the two streams apart, so they cannot be kept in the
    // order written; git's messages (standard error) come first, since they
    // are what a reason is read from.
    return {out.status, platform::text::repairUTF8(out.error + out.output)};
}

}  // namespace GitActions
