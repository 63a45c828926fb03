/*
 * Builds the page of one repository in a single pass, from the values already in the repo and the
 * current time. RepoText supplies most of the words and PaneParts most of the widgets; this code
 * settles the order, the gaps and which optional parts appear. Clicks go back to the pane, which
 * acts on the repository it is showing at that moment. The pane's text width must be set before
 * the build, because the rows of branch badges are worked out for it.
 */
#include "ui/detail/RepoPage.h"

#include "ui/detail/DetailPanel.h"
#include "ui/detail/PaneParts.h"
#include "ui/kit/Kit.h"
#include "ui/text/RepoText.h"
#include "ui/views/KindIcon.h"
#include "ui/views/Theme.h"

#include "git/GitHub.h"
#include "language/L.h"

#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using PaneParts::text;

namespace {

QWidget* header(DetailPanel& pane, const GitHub::Repo& repo) {
    auto* icon = new KindIcon(ProjectKind::git, 36, std::string("globe"));
    auto* subtitle = PaneParts::anywhere(L::isolate(repo.fullName), OTType::mono(11), Ink::text3);
    auto* open = new OTIconButton(u"arrow.up.forward.square"_s, qs(L::t("Open on GitHub", "افتح على GitHub")), 28);
    open->setToolTip(open->accessibleName());
    // Captures the pane and not the repo, whose reference need not last until a click. With the
    // pane as context, the connection also ends when the pane is destroyed.
    QObject::connect(open, &QAbstractButton::clicked, &pane, [p = &pane] { p->openRepoPressed(); });
    return PaneParts::headerRow(icon, repo.name, subtitle, open);
}

QWidget* productionCard(const GitHub::Repo& repo, double textWidth) {
    const auto map = RepoText::mapCard(repo);
    std::vector<QWidget*> lines;
    lines.push_back(PaneParts::row({UI::symbol(u"lock.shield"_s, Ink::ok, 15), text(map.title, OTType::system(12, QFont::DemiBold))},
                                   static_cast<int>(OTSpace::s), 1));
    if (!map.liveBranches.empty()) {
        // The room is the text width less the card's left and right margins, so it must change
        // together with the margins given to inCard below.
        const auto rows = PaneParts::badgeRows(map.liveLabel, map.liveBranches, map.reasons, textWidth - 2 * OTSpace::l);
        lines.insert(lines.end(), rows.begin(), rows.end());
    }
    lines.push_back(text(map.deploys, OTType::system(12), Ink::text2));
    if (map.pullRequests) lines.push_back(text(*map.pullRequests, OTType::system(12), Ink::text2));
    const int l = static_cast<int>(OTSpace::l);
    const int m = static_cast<int>(OTSpace::m);
    return PaneParts::inCard(UI::column(lines, static_cast<int>(OTSpace::s), UI::Across::full), OTCard::Tone::panel, OTRadius::small,
                             QMargins(l, m, l, m));
}

// "To work on it here:" and the copy link over the command: on one line
// with them the address had room only to break inside a word. Without a
// checked address only the label would be left, so there is no row.
QWidget* cloneRow(DetailPanel& pane, const GitHub::Repo& repo) {
    const auto command = RepoText::cloneCommand(repo, pane.gitHubWeb());
    // Leaves before any widget is made, so none is left without a parent; build tests for the
    // null.
    if (!command) return nullptr;
    auto* label = text(L::t("To work on it here:", "للعمل عليه هنا:"), OTType::system(11), Ink::text3);
    auto* copy = PaneParts::link(L::t("Copy", "انسخ"), u"doc.on.doc"_s);
    QObject::connect(copy, &QAbstractButton::clicked, &pane, [p = &pane] { p->copyClonePressed(); });
    // The label takes the spare width, which puts the copy link at the trailing edge.
    auto* head = PaneParts::row({label, copy}, static_cast<int>(OTSpace::s), 0);
    auto* shown = PaneParts::anywhere(L::isolate(*command), OTType::mono(11), Ink::text2);
    return UI::column({head, shown}, static_cast<int>(OTSpace::xs), UI::Across::full);
}

}  // namespace

QWidget* RepoPage::build(DetailPanel& pane, const GitHub::Repo& repo) {
    std::vector<QWidget*> views;
    views.push_back(header(pane, repo));
    views.push_back(PaneParts::factStrip(RepoText::facts(repo, platform::Clock::now())));
    views.push_back(PaneParts::statusLine(RepoText::notClonedLine()));
    auto* mapHead = PaneParts::sectionHead(L::t("Production map", "خريطة الإنتاج"));
    // Gives the pane its target for scrolling to the report. The member is a QPointer, so it turns
    // null by itself once this page is deleted.
    pane.reportView_ = mapHead;
    views.push_back(mapHead);
    views.push_back(productionCard(repo, pane.textWidth()));
    views.push_back(PaneParts::sectionHead(L::t("Impact report", "تقرير الأثر")));
    const auto advice = GitHub::recommendations(repo, platform::Clock::now());
    for (const auto& r : advice.items) views.push_back(PaneParts::recommendationCard(r));
    if (const auto line = RepoText::adviceLine(advice)) views.push_back(PaneParts::statusLine(*line));
    if (auto* clone = cloneRow(pane, repo)) views.push_back(clone);

    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    // The gaps differ, so the layout's own spacing is off and the loop adds them: none before the
    // header (0), m before the facts (1) and the status line (2), and 10 before the map's head (3)
    // and whatever follows.
    column->setSpacing(0);
    for (std::size_t i = 0; i < views.size(); ++i) {
        // A little more room under the header and under the facts.
        if (i > 0) column->addSpacing(i <= 2 ? static_cast<int>(OTSpace::m) : 10);
        column->addWidget(views[i]);
    }
    return page;
}
