#pragma once
// The app's own links, "ostrel-code:…": the vault app's grant reply, the
// menu-bar app's scan and back-up requests, and the browser's sign-in reply.
// Links are read from their raw text: scheme and host are compared with their
// letter case, which a general URL parser would fold. A link may carry a
// sign-in token or a grant, so nothing here ever writes one to a log.

#include "app/shell/Services.h"
#include "platform/Ids.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell {

inline constexpr std::string_view appScheme = "ostrel-code";

struct LinkParts {
    std::string scheme;
    std::optional<std::string> host;  // absent without "//", or when empty
    std::vector<std::pair<std::string, std::string>> query;  // decoded, in order

    // The first query item of that name.
    std::optional<std::string> item(std::string_view name) const;
};

// Nothing when the text is not a URL: no scheme, or blanks or control
// characters anywhere in it.
std::optional<LinkParts> parseLink(std::string_view text);

// The menu-bar app's requests: the scheme exactly "ostrel-code" and the host
// exactly "check" or "backup".
enum class BarRequest { check, backup };
std::optional<BarRequest> barRequest(const LinkParts& link);
// Any query item "quiet" with the value "1".
bool isQuiet(const LinkParts& link);

// The toast after an accepted sign-in reply.
std::string signedInText(const std::optional<std::string>& email);

// What a link may do to the window side.
class LinkTarget {
public:
    virtual ~LinkTarget() = default;
    virtual void showMainWindow() = 0;  // shows it and brings the app forward
    virtual void vaultConnected() = 0;
    virtual void startScan() = 0;
    virtual void backUpUnpushed() = 0;
    virtual void openSettings() = 0;
    // A toast over the Settings window when `overSettings`, else on its own.
    virtual void toast(const std::string& text, bool overSettings) = 0;
};

// Handles one opened link, in the order: vault grant, menu-bar request,
// sign-in reply, anything else (the main window comes forward).
void openLink(std::string_view text, const ShellServices& services, LinkTarget& target,
              platform::TimePoint now);

}  // namespace shell
