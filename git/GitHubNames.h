#pragma once
// GitHub repository names and addresses the app builds from what it read
// elsewhere (a folder's git remote, a repository record, a setting). Each is
// checked before use, since a remote or a record is outside input: a name
// outside GitHub's own character set, a look-alike host or an address with
// credentials or another scheme gives nothing rather than a command, a page
// or a tool argument the user never meant.

#include <optional>
#include <string>
#include <string_view>

namespace GitHubNames {

// "owner/name" as GitHub allows them: the owner of letters, digits and
// inner hyphens (at most 39), the name of letters, digits, ".", "-" and "_"
// (at most 100, neither "." nor "..").
bool isFullName(std::string_view text);

// The repository a git remote names on `host`, or none. The remote may be in
// its display form ("github.com/o/n"), a URL ("https://github.com/o/n.git",
// "ssh://git@github.com/o/n") or scp form ("git@github.com:o/n.git"). The
// host must be exactly `host` (letter case ignored, as in DNS), followed by
// "/" or ":"; one trailing ".git" is dropped, so "o/site.github.io" stays
// whole.
std::optional<std::string> fromRemote(std::string_view remote, std::string_view host);

// `web` + "/" + `fullName` + `tail` when `web` is an https origin without
// credentials, path, query or fragment and `fullName` is a full name.
std::optional<std::string> page(std::string_view web, std::string_view fullName, std::string_view tail = "");

// A clone address safe to put into a copied command: an https address on
// the host of `web`, without credentials, query or fragment, whose path is
// "/owner/name" or "/owner/name.git" of a full name. None otherwise.
std::optional<std::string> cloneAddress(std::string_view address, std::string_view web);

}  // namespace GitHubNames
