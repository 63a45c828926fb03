// GitHub's answers as both clients read them: a listing page, the
// installations, one repository entry, the device sign-in's code and poll
// answers, and the addresses in them that decide where a token may go.
#include "FuzzSupport.h"

#include "platform/DeviceSignIn.h"
#include "platform/Http.h"

#include <algorithm>

namespace gh = platform::github;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzz::text(data, size);
    // With exceptions off, malformed text gives a discarded value instead of a throw, hence the
    // test before the value is used as a listing.
    auto value = gh::Json::parse(input.begin(), input.end(), nullptr, false);
    // Gives the same value whatever page number is asked for, so a reader that goes on to further
    // pages meets the same entries again.
    const auto page = [&](int) -> platform::Result<gh::Json> { return value; };
    const auto take = [](const gh::Json& entry) {
        if (auto repo = gh::repoEntry(entry)) {
            // A name becomes one path component: "." and ".." would point at another folder, and a
            // slash would add a level.
            fuzz::require(!repo->name.empty() && repo->name != "." && repo->name != "..", "a name is a folder name");
            fuzz::require(repo->name.find('/') == std::string::npos, "a name holds no slash");
            if (repo->cloneURL) (void)platform::http::sameHost(*repo->cloneURL, "https://github.com");
        }
    };
    if (!value.is_discarded()) {
        (void)gh::readPages(page, "repositories", take);
        (void)gh::readPages(page, nullptr, take);
        for (const auto& entry : gh::entries(gh::member(&value, "items"))) take(entry);
        (void)gh::number(gh::member(&value, "interval"));
        (void)gh::number(gh::member(&value, "expires_in"));
        (void)gh::truth(gh::member(&value, "private"));
    }
    (void)gh::installations(input);
    (void)gh::list(input);
    const auto poll = gh::readPoll(input);
    // Reads as "granted implies a token"; other kinds of answer pass without one.
    fuzz::require(poll.kind != gh::PollAnswer::Kind::granted || !poll.token.empty(), "a grant carries a token");
    if (auto code = gh::object(input))
        if (auto page = gh::text(gh::member(&*code, "verification_uri"))) {
            const bool same = platform::http::sameHost(*page, "https://github.com");
            // Applies only when sameHost said yes. The origin must then match exactly or go on
            // with a colon, so a port such as :8443 passes but a longer host name with the same
            // beginning doesn't.
            fuzz::require(!same || platform::http::origin(*page) == "https://github.com" ||
                              platform::http::origin(*page).rfind("https://github.com:", 0) == 0,
                          "a page on GitHub's host is on GitHub");
        }
    return 0;
}
