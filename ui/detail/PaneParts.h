#pragma once
// The detail pane's small builders: plain labels (texts arrive finished in
// the interface language, so no second pass over their digits), verdict
// lines, section heads, badges, the bordered keep rows, the app's tick box
// with its action, and a reading mark (the pane's own badge and mark stand
// in until the kit has a badge and an orb); and the pieces both pages have,
// a project's and a GitHub repository's: the header row, the fact strip, the
// live branches and the advice cards. Internal to ui/detail.

#include "projects/Recommendation.h"
#include "ui/kit/OTSurfaces.h"
#include "ui/text/PageText.h"
#include "ui/views/Theme.h"

#include <QAbstractButton>
#include <QFont>
#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace PaneParts {

// A row whose members take its full height, so wrapping labels inside get
// the width they are shown at (UI::row centres its members instead, which
// suits only fixed-size ones); a column of the same kind is UI::column with
// UI::Across::full.
QWidget* row(const std::vector<QWidget*>& views, int spacing, int stretchAt = -1);
// A word-wrapping label of a finished text.
InkLabel* text(const std::string& text, const QFont& font, Ink ink = Ink::text);
// A label that breaks at "/" and spaces only (folder names, commands).
InkLabel* anywhere(const std::string& text, const QFont& font, Ink ink = Ink::text);
// The header's path line: "<path> · on <branch>" when it fits on one line,
// else the path wrapping at its slashes and "on <branch>" on a line of its
// own, never cut (a branch cut in two reads as two names). A part too wide
// for a line on its own is clipped.
InkLabel* pathLine(const Page::PathLine& line, const QFont& font, Ink ink = Ink::text3);
// A symbol, its outline form when the kit draws one, then a title and an
// optional detail under it.
QWidget* statusLine(const Page::Line& line);
// A hairline over the section's overline title and an optional trailing view.
QWidget* sectionHead(const std::string& title, QWidget* trailing = nullptr);
QWidget* badge(const Page::Badge& badge);
// The tile, title, detail and optional badge in a thin rounded border.
QWidget* keepRow(const QString& symbol, bool lit, const std::string& title, const std::string& detail,
                 QWidget* badge = nullptr);
// A link-styled button with an optional symbol.
QAbstractButton* link(const std::string& title, const QString& symbol = {});
// The app's 16-point tick box; `changed` gets the new state after a click.
QAbstractButton* tickBox(bool on, const std::string& label, std::function<void(bool)> changed);
// A small spinning mark for work in progress (still when motion is reduced).
QWidget* readingMark(int size = 16);
Ink toneInk(Page::Tone tone);

// `content` inside a card of the tone and radius, inset by `margins`.
QWidget* inCard(QWidget* content, OTCard::Tone tone, double radius, QMargins margins);
// The page's first row: the icon, the title over the subtitle, and a
// trailing control.
QWidget* headerRow(QWidget* icon, const std::string& title, QWidget* subtitle, QWidget* trailing);
// One sunken card per fact, side by side in equal widths.
QWidget* factStrip(const std::vector<Page::Fact>& facts);
// The label, then one badge per branch with its reason as its tooltip, in as
// many rows as `room` (the width they have) needs.
std::vector<QWidget*> badgeRows(const std::string& label, const std::vector<Page::Badge>& badges,
                                const std::vector<std::string>& tips, double room);
// One card of advice: its symbol, title, risk and amount, then the detail,
// the evidence, the paths and what to do.
QWidget* recommendationCard(const Recommendation& recommendation);

}  // namespace PaneParts
