#pragma once
// What the page of a GitHub repository that is not on this computer shows,
// as texts and colour roles: its facts, the not-cloned line, the production
// card, the line under the advice, and the two addresses it hands outside
// the app (the page opened in the browser, the copied clone command).
// Everything is read from the repository record; nothing here asks GitHub.
// Pure functions of their arguments and the interface language.
//
// The record's addresses are GitHub's answer as it came: an address leaves
// the app only when it is https on the GitHub host in use and made of the
// characters a repository address has, so no answer can make the browser
// open another site or put shell syntax into a command the user pastes.

#include "git/GitHub.h"
#include "ui/text/PageText.h"

#include <optional>
#include <string>
#include <vector>

namespace RepoText {

// Size, last push ("Unknown" without one) and the number of branches.
std::vector<Page::Fact> facts(const GitHub::Repo& repo, platform::TimePoint now);
Page::Line notClonedLine();

struct MapCard {
    std::string title;
    std::string liveLabel;
    std::vector<Page::Badge> liveBranches;  // the first 5
    std::vector<std::string> reasons;       // each badge's tooltip
    std::string deploys;
    std::optional<std::string> pullRequests;  // none without open pull requests
};
MapCard mapCard(const GitHub::Repo& repo);
// Where it deploys (each place once, sorted) and whether it runs Actions.
std::string deploySentence(const GitHub::Repo& repo);

// The line under the advice cards: "Nothing to tidy" without cards, the kept
// line when something is kept; none for cards with nothing kept. Its detail
// is the first kept entries, one a line (none when nothing is kept).
std::optional<Page::Line> adviceLine(const GitHub::Advice& advice);

// The host (with its port, when it names one) whose pages may be opened:
// the web base's when that is https, else GitHub's public one (a plain http
// base is a loopback stand-in, never a page a browser shows).
std::string webHost(const std::string& webBase);
// The address when it is https on `webHost(webBase)`, has a path, and holds
// only letters, digits and "-._/:"; none otherwise.
std::optional<std::string> checkedAddress(const std::string& address, const std::string& webBase);
// "git clone <address>" of the checked clone address, else of the checked
// web address with ".git"; none when neither passes.
std::optional<std::string> cloneCommand(const GitHub::Repo& repo, const std::string& webBase);

}  // namespace RepoText
