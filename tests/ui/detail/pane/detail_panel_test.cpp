// The detail pane on the offscreen platform: what its page shows for a
// project, what its tick boxes and buttons hand over, what survives a
// rebuild, and that no text is cut in either language or look.

#include "ui/detail/DetailPanel.h"
#include "ui/detail/PaneParts.h"

#include "git/GitHub.h"
#include "language/L.h"
#include "language/PathText.h"
#include "testing/Seams.h"
#include "projects/Bytes.h"
#include "ui/kit/Kit.h"
#include "ui/views/MoreBelow.h"
#include "ui/views/Tips.h"
#include "ui/views/Toast.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextLayout>

#include <algorithm>

namespace {

// Only the kind, the note and the default command are fixed here. The kind is nodeModules whatever
// the url says, so ".next" and DerivedData folders count as that kind too; an empty rebuild stands
// for a folder without a command to copy.
Clutter folder(const std::string& url, std::int64_t size, std::string rebuild = "npm install") {
    return Clutter{.url = url, .kind = Clutter::Kind::nodeModules, .size = size, .rebuild = std::move(rebuild),
                   .note = "Comes back by itself."};
}

// Each call builds a new Project with the same values, so a test may change its copy freely. The
// tests below depend on the numbers: the four clutter sizes add up to 1,200 + 300 + 90 + 742 =
// 2,332 million bytes, which is the amount the free button must show at first.
Project shop() {
    GitReport git;
    git.remote = "github.com/northwind/storefront-web";
    git.remoteCount = 1;
    git.commitCount = 40;
    git.unpushed = 2;
    git.branch = "fix/cart-badge";
    git.mergedBranches = {"feature/promo-banner", "agent/search"};
    git.largeFiles = {{"design/homepage-v1.psd", 38'000'000}};
    Project p{.url = "/h/dev/storefront-web", .kinds = {ProjectKind::node}, .size = 2'320'000'000};
    p.clutter = {folder("/h/dev/storefront-web/node_modules", 1'200'000'000),
                 folder("/h/dev/storefront-web/.next", 300'000'000, ""),
                 folder("/h/dev/storefront-web/web/node_modules", 90'000'000),
                 Clutter{.url = "/h/dev/storefront-web/.claude/worktrees/agent-a", .kind = Clutter::Kind::worktree,
                         .size = 742'000'000, .rebuild = "", .note = "A finished spare copy."}};
    // The tests read the git facts through p.git, and otherShop() dereferences it without a check,
    // so it has to stay filled here.
    p.git = git;
    p.hasGit = true;
    p.sameRepositoryAs = {"/h/dev/storefront-web copy"};
    return p;
}

// The map holds three files of which two are live, so "c.ts" is the one left over. The "Deploys
// with Vercel, GitHub Actions." line that tests look for comes from deploysWith, in this order.
ImpactReport::Outcome reportOf() {
    ImpactReport::Outcome r;
    r.map.liveBranches = {{"main", "Default branch"}, {"release/2026-10", "Named like a release"}};
    r.map.deploysWith = {"Vercel", "GitHub Actions"};
    r.map.files = {"a.ts", "b.ts", "c.ts"};
    r.map.liveFiles = {"a.ts", "b.ts"};
    r.map.entryPoints = {"a.ts"};
    r.map.tracedImports = true;
    r.recommendations = {Recommendation{.kind = Recommendation::Kind::dataFile,
                                        .title = "Move products-2023.csv out of the code",
                                        .detail = "A data file nothing in the code reads.",
                                        .evidence = {"No file names it"},
                                        .paths = {"data/products-2023.csv"},
                                        .bytes = 6'000'000,
                                        .risk = Recommendation::Risk::check,
                                        .action = "Keep it in a data folder outside the project."}};
    r.kept = {"vercel.json is used by Vercel"};
    return r;
}

// A tick box is recognised only by being checkable and exactly 16 by 16, so a change to that size
// empties this list. It returns folder boxes and plan step boxes alike; a caller that wants one
// sort must filter by object name.
std::vector<QAbstractButton*> tickBoxes(QWidget* page) {
    std::vector<QAbstractButton*> out;
    for (auto* b : page->findChildren<QAbstractButton*>())
        if (b->isCheckable() && b->size() == QSize(16, 16)) out.push_back(b);
    return out;
}

// A folder's box carries the folder's full url as its object name. The result is null when the
// page has no such box, and several callers use it unchecked, so the path must match the one in
// shop() exactly.
QAbstractButton* folderBox(QWidget* page, const std::string& path) {
    return page->findChild<QAbstractButton*>(QString::fromStdString(path));
}

// The whole title must match, either as text or as accessible name, so "Copy" does not find "Copy
// report". When several buttons match, the first one in the child order is returned; with none the
// result is null.
QAbstractButton* buttonTitled(QWidget* page, const QString& title) {
    for (auto* b : page->findChildren<QAbstractButton*>())
        if (b->text() == title || b->accessibleName() == title) return b;
    return nullptr;
}

// Hidden labels are included, so this tells what the page holds and not what a user can see;
// seen() further down is the one that checks visibility.
std::vector<QString> texts(QWidget* page) {
    std::vector<QString> out;
    for (auto* l : page->findChildren<QLabel*>()) out.push_back(l->text());
    return out;
}

// The match is case-sensitive and made on the raw label text. A text with an invisible break mark
// in the middle is therefore not found; mentions() strips the zero-width space for that case.
bool shows(QWidget* page, const QString& text) {
    const auto all = texts(page);
    return std::any_of(all.begin(), all.end(), [&](const QString& t) { return t.contains(text); });
}

// The accessible name is searched because the text itself may carry invisible marks, which would
// stop a plain "~/dev/storefront-web" from matching.
QLabel* labelSaying(QWidget* page, const QString& accessibleStart) {
    for (auto* l : page->findChildren<QLabel*>())
        if (l->accessibleName().startsWith(accessibleStart)) return l;
    return nullptr;
}

// The label's lines as its word wrap lays them out at a width, with the
// invisible break, join and direction marks taken out.
std::vector<QString> linesAt(const QLabel* label, int width) {
    // The layout is made from the label's present text and font, not from its present size. A
    // caller whose label changes its text with its width has to resize the label first.
    QTextLayout layout(label->text(), label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    option.setTextDirection(label->layoutDirection());
    layout.setTextOption(option);
    std::vector<QString> lines;
    layout.beginLayout();
    // A line has no extent until setLineWidth() is called, and the next createLine() goes on from
    // where that line ended. So the width is set before the start and length are read; an invalid
    // line means the text is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        QString text = label->text().mid(line.textStart(), line.textLength());
        for (const char16_t mark : {u'\u200B', u'\u2060', u'\u2068', u'\u2069'}) text.remove(QChar(mark));
        // A no-break space has done its work once the lines are laid out. Turning it into a plain
        // space lets callers compare with ordinary strings.
        text.replace(QChar(0x00A0), u' ');
        lines.push_back(text.trimmed());
    }
    layout.endLayout();
    return lines;
}

// Shows a real pane, 350 by 900, with motion held still so that positions and pictures don't
// depend on timing. Tests change its report and handlers directly, then call showShop() or
// showProject() to build the page from them.
class DetailPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        OTMotion::setStillForTesting(true);
        Toast::setOffScreen(false);
        pane.resize(350, 900);
        pane.show();
    }
    // The still setting is global to the program, so it is given back here; otherwise it would
    // carry over into tests outside this fixture.
    void TearDown() override { OTMotion::setStillForTesting(std::nullopt); }

    void showShop(bool withReport = true) {
        // The report is set before showProject(), as the page is built from what the pane holds at
        // that moment. Without a report the pane shows its reading state.
        pane.report = withReport ? std::optional(reportOf()) : std::nullopt;
        // This project is gone when the function returns, yet tests click buttons afterwards and
        // expect its url to be handed over. The pane must therefore not depend on the pointer once
        // showProject() is done.
        const auto p = shop();
        pane.showProject(&p);
        QApplication::processEvents();
    }

    // Members are made in this order and destroyed in reverse, so the home path and the language
    // are in place before the pane exists and until it is gone. With "/h" as home,
    // "/h/dev/storefront-web" reads as "~/dev/storefront-web".
    testing_support::ScopedHomePath home{"/h"};
    L::ScopedLanguageForTesting en{false};
    DetailPanel pane{GitHub::publicWeb};
};

// All four folders start ticked, which gives 2,332 million bytes. Unticking ".next" takes off 300
// million and leaves 2,032 million, with three folders handed over in the order of the project's
// clutter.
TEST_F(DetailPanelTest, TheFreeButtonFollowsTheTickedFolders) {
    showShop();
    ASSERT_TRUE(pane.freeButton());
    EXPECT_EQ(pane.freeButton()->text(), QString::fromStdString("Move " + Bytes::text(2'332'000'000) + " to the Trash"));
    std::vector<Clutter> handed;
    pane.onFreeUp = [&](const std::vector<Clutter>& chosen, const Project& p) {
        handed = chosen;
        EXPECT_EQ(p.url, "/h/dev/storefront-web");
    };
    QTest::mouseClick(folderBox(pane.page(), "/h/dev/storefront-web/.next"), Qt::LeftButton);
    EXPECT_EQ(pane.freeButton()->text(), QString::fromStdString("Move " + Bytes::text(2'032'000'000) + " to the Trash"));
    QTest::mouseClick(pane.freeButton(), Qt::LeftButton);
    ASSERT_EQ(handed.size(), 3u);
    EXPECT_EQ(handed[0].url, "/h/dev/storefront-web/node_modules");
    EXPECT_EQ(handed[1].url, "/h/dev/storefront-web/web/node_modules");

    // A click toggles, so only boxes still ticked are clicked; ".next" is already off and would
    // come back on. The temporary Project lives through the loop because the range refers directly
    // to one of its members.
    for (const auto& c : shop().clutter)
        if (folderBox(pane.page(), c.url)->isChecked()) QTest::mouseClick(folderBox(pane.page(), c.url), Qt::LeftButton);
    EXPECT_EQ(pane.freeButton()->text(), u"Choose Folders to Free"_qs);
    EXPECT_FALSE(pane.freeButton()->isEnabled());
}

TEST_F(DetailPanelTest, TheFooterHandsOverTheTickedStepsInPlanOrder) {
    showShop();
    ASSERT_FALSE(pane.planSteps().empty());
    EXPECT_TRUE(pane.footerShown());
    std::vector<PlanStep> handed;
    bool called = false;
    pane.onDoAll = [&](const std::vector<PlanStep>& steps, const Project&) {
        handed = steps;
        called = true;
    };
    // The expected steps are read before the click, so that nothing the handler does can change
    // them. Comparing the two vectors checks the order as well as the content.
    const auto chosen = pane.state().chosenSteps(pane.planSteps());
    ASSERT_FALSE(chosen.empty());
    QTest::mouseClick(pane.footerButton(), Qt::LeftButton);
    ASSERT_TRUE(called);
    EXPECT_EQ(handed, chosen);

    // Unticking every step hides the footer; ticking one shows it again.
    std::vector<QAbstractButton*> steps;
    // Folder boxes are named after their path, while step boxes have no object name; that is the
    // only thing that tells them apart here. The pointers are used again after several clicks, so
    // a click must not rebuild the page.
    for (auto* b : tickBoxes(pane.page()))
        if (b->objectName().isEmpty()) steps.push_back(b);
    ASSERT_FALSE(steps.empty());
    for (auto* b : steps)
        if (b->isChecked()) QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(pane.footerShown());
    QTest::mouseClick(steps.front(), Qt::LeftButton);
    EXPECT_TRUE(pane.footerShown());
    EXPECT_TRUE(pane.footerButton()->text().startsWith(u"Do 1 safe step"_qs));
}

TEST_F(DetailPanelTest, WhileTheReportIsReadThereIsNoPlanAndNothingToRun) {
    showShop(false);
    EXPECT_TRUE(pane.planSteps().empty());
    EXPECT_FALSE(pane.footerShown());
    EXPECT_TRUE(shows(pane.page(), u"Reading the code to see what production depends on"_qs));
    EXPECT_FALSE(shows(pane.page(), u"Copy report"_qs));
    bool called = false;
    pane.onDoAll = [&](const std::vector<PlanStep>&, const Project&) { called = true; };
    // With the footer hidden there is no button to click, so the action is called directly: it
    // must itself refuse to run while there is no plan.
    pane.pressDoAll();
    EXPECT_FALSE(called);

    showShop(true);
    EXPECT_FALSE(pane.planSteps().empty());
    EXPECT_TRUE(shows(pane.page(), u"Deploys with Vercel, GitHub Actions."_qs));
    EXPECT_FALSE(pane.reportMarkdown().empty());
}

TEST_F(DetailPanelTest, ARebuildOfTheSameProjectKeepsChoicesAndScrollAChangeStartsOver) {
    // At 300 high the page is far taller than the view, which leaves enough room to scroll to 200.
    pane.resize(350, 300);
    showShop();
    QTest::mouseClick(folderBox(pane.page(), "/h/dev/storefront-web/.next"), Qt::LeftButton);
    pane.scroll()->verticalScrollBar()->setValue(200);
    // This passes a new Project object with the same url, so the unticked folder and the scroll
    // position must be kept by what the project is and not by its address in memory.
    showShop();
    EXPECT_FALSE(folderBox(pane.page(), "/h/dev/storefront-web/.next")->isChecked());
    EXPECT_EQ(pane.scroll()->verticalScrollBar()->value(), 200);

    Project other = shop();
    other.url = "/h/dev/other";
    // The folders move under the new url as well, since their boxes are found by path. The ".next"
    // box being ticked again shows that the choice made for the first project was not carried
    // over.
    for (auto& c : other.clutter) c.url.replace(0, std::string("/h/dev/storefront-web").size(), "/h/dev/other");
    pane.showProject(&other);
    QApplication::processEvents();
    EXPECT_EQ(pane.scroll()->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(folderBox(pane.page(), "/h/dev/other/.next")->isChecked());
}

// The "more below" pill shows only while text is below the fold: with the
// page's last row in view and only its bottom margin below, the pill sat
// over that row until the page was scrolled. At every pane height where the
// page's end crosses the fold, a shown pill has text hidden under the fold.
TEST_F(DetailPanelTest, TheMoreBelowPillNeverCoversTheLastRowInView) {
    showShop();
    QWidget* viewport = pane.scroll()->viewport();
    auto* pill = pane.scroll()->findChild<QWidget*>(QString::fromLatin1(UI::moreBelowID));
    ASSERT_TRUE(pill);
    const int pageHeight = pane.page()->height();
    int shown = 0, checked = 0;
    // Goes from 200 below the page's height to 200 above it in steps of 3, which makes 134
    // heights, so the fold passes over the last rows in small steps. The width stays at 350, so no
    // rebuild replaces the page on the way.
    for (int height = pageHeight - 200; height <= pageHeight + 200; height += 3) {
        pane.resize(350, height);
        QApplication::processEvents();
        // The test is about the page seen from its top, and a resize can leave the bar elsewhere,
        // so it is set back before each measurement.
        pane.scroll()->verticalScrollBar()->setValue(0);
        QApplication::processEvents();
        int lowest = 0;
        for (QWidget* w : pane.page()->findChildren<QWidget*>()) {
            auto* label = qobject_cast<QLabel*>(w);
            // Only labels with text and buttons count as content. Containers and empty labels are
            // passed over, because they can reach into the bottom margin and would make it look as
            // if a row were hidden.
            if ((!label || label->text().isEmpty()) && !qobject_cast<QAbstractButton*>(w)) continue;
            if (!w->isVisibleTo(pane.page())) continue;
            // The bottom edge is taken in the viewport's coordinates, so a value above the
            // viewport's height means that this row reaches below the fold.
            lowest = std::max(lowest, w->mapTo(viewport, QPoint(0, w->height())).y());
        }
        ++checked;
        if (!pill->isVisible()) continue;
        ++shown;
        EXPECT_GT(lowest, viewport->height()) << "the pill shows with every row in view at a pane " << height << " high";
    }
    // These two keep the loop from passing without proof: the pill must have been shown at some
    // height, and at some other height it must have been hidden.
    EXPECT_GT(shown, 0);
    EXPECT_GT(checked, shown);
}

TEST_F(DetailPanelTest, OnlyAWidthChangeOfMoreThan24PointsRebuilds) {
    showShop();
    const int built = pane.builds();
    // The width is compared with the one last built for, not with the one before the last resize.
    // From 350, 374 is exactly 24 wider and keeps the page; one more makes 375, which is 25 away
    // and rebuilds once, with a text width of 375 - 28 = 347.
    pane.resize(pane.width() + 24, pane.height());
    QApplication::processEvents();
    EXPECT_EQ(pane.builds(), built);
    pane.resize(pane.width() + 1, pane.height());
    QApplication::processEvents();
    EXPECT_EQ(pane.builds(), built + 1);
    EXPECT_EQ(pane.textWidth(), pane.width() - 28);
}

TEST_F(DetailPanelTest, CopyingARebuildCommandPutsItOnTheClipboardAndSaysSo) {
    showShop();
    // Two folders have a rebuild command, and both are "npm install", so it makes no difference
    // which "Copy" button is found first.
    auto* copy = buttonTitled(pane.page(), u"Copy"_qs);
    ASSERT_TRUE(copy);
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"npm install"_qs);
    EXPECT_EQ(Toast::shownText(), u"Copied npm install"_qs);
    pane.copyReportPressed();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), pane.reportMarkdown());
}

TEST_F(DetailPanelTest, WhatIsCopiedInArabicHasNoDirectionMarks) {
    // Overrides the fixture's English until the test ends. It has to come before showShop(), since
    // the labels get their words when the page is built.
    L::ScopedLanguageForTesting arabic(true);
    showShop();
    auto* copy = buttonTitled(pane.page(), u"انسخ"_qs);
    ASSERT_TRUE(copy);
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"npm install"_qs);
    // On screen the command keeps its own direction inside the Arabic line.
    EXPECT_EQ(Toast::shownText(), u"نُسخ \u2068npm install\u2069"_qs);
    pane.copyReportPressed();
    const QString report = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(report.contains(u"storefront-web"_qs));
    EXPECT_FALSE(report.contains(QChar(0x2068)) || report.contains(QChar(0x2069)));
    EXPECT_EQ(report.toStdString(), L::plain(pane.reportMarkdown()));
}

// Nor does a line start with the separator: wrapped, "on fix/cart-badge"
// has a line of its own and the separator goes.
TEST_F(DetailPanelTest, ThePathLineWrapsInsideThePathButNeverInsideTheBranch) {
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "arabic" : "english");
        L::ScopedLanguageForTesting language(arabic);
        showShop();
        QLabel* line = labelSaying(pane.page(), u"~/dev/storefront-web"_qs);
        ASSERT_TRUE(line);
        // Trimmed because linesAt() trims its lines too; with its spaces the separator could never
        // match at a line's start.
        const QString separator = QString::fromStdString(L::separator()).trimmed();
        bool wrapped = false;
        // From just wider than "on fix/cart-badge" to wider than the whole line.
        for (int width = 150; width <= 330; width += 3) {
            // The resize comes first because the label is expected to drop or show its separator
            // according to its width, and linesAt() reads the text as it stands afterwards.
            line->resize(width, line->height());
            const auto lines = linesAt(line, width);
            const QString shown = QStringList(lines.begin(), lines.end()).join(u" | "_qs);
            wrapped = wrapped || lines.size() > 1;
            const bool whole = std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.contains(u"fix/cart-badge"_qs); });
            EXPECT_TRUE(whole) << width << " px: " << shown.toStdString();
            for (const QString& l : lines) EXPECT_FALSE(l.startsWith(separator)) << width << " px: " << shown.toStdString();
            // Checked in both directions: a single line must have the separator, and a wrapped one
            // must have none anywhere, at the end of a line included.
            EXPECT_EQ(shown.contains(separator), lines.size() == 1) << width << " px: " << shown.toStdString();
        }
        // Without this the test could pass at widths where nothing ever wrapped. The check at 330
        // below covers the other side, where the whole line fits.
        EXPECT_TRUE(wrapped);
        line->resize(330, line->height());
        EXPECT_EQ(linesAt(line, 330).size(), 1u);
    }
}

// A branch's name is one word: a card's title wraps before it, never at its
// "/" or "-" (in Arabic "feature/" and "invoices-v2" stood on two lines).
TEST(RecommendationCard, ABranchsNameStaysWholeInItsTitle) {
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "arabic" : "english");
        L::ScopedLanguageForTesting language(arabic);
        Recommendation tidy;
        tidy.kind = Recommendation::Kind::branch;
        tidy.title = L::format("Tidy branch {name}", "رتّب الفرع {name}", {{"name", L::name("feature/invoices-v2")}});
        tidy.paths = {"feature/invoices-v2"};
        // The card is made without a parent, so the test owns it. There is no fixture here either,
        // which is why the language is set in the loop and the direction is set on the card
        // itself.
        std::unique_ptr<QWidget> card(PaneParts::recommendationCard(tidy));
        card->setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        QLabel* title = nullptr;
        for (auto* label : card->findChildren<QLabel*>())
            if (label->accessibleName() == QString::fromStdString(L::plain(tidy.title))) title = label;
        ASSERT_NE(title, nullptr);
        bool wrapped = false;
        for (int width = 150; width <= 260; width += 4) {
            auto lines = linesAt(title, width);
            for (auto& l : lines) l.replace(QChar(0x2011), u'-');  // the Arabic line's no-break hyphen
            wrapped = wrapped || lines.size() > 1;
            const bool whole = std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.contains(u"feature/invoices-v2"_qs); });
            EXPECT_TRUE(whole) << width << " px: " << QStringList(lines.begin(), lines.end()).join(u" | "_qs).toStdString();
        }
        EXPECT_TRUE(wrapped);
    }
}

TEST_F(DetailPanelTest, NothingShownEmptiesThePaneAndACachePageHasNoFooter) {
    showShop();
    pane.showProject(nullptr);
    EXPECT_EQ(pane.page(), nullptr);
    EXPECT_FALSE(pane.footerShown());
    bool called = false;
    pane.onFreeUp = [&](const std::vector<Clutter>&, const Project&) { called = true; };
    // The page and its free button are gone, so the action is called directly; with no project it
    // must hand nothing over.
    pane.freePressed();
    EXPECT_FALSE(called);

    Project cache{.url = "/h/Library/DerivedData", .kinds = {ProjectKind::xcode}, .clutter = {folder("/h/Library/DerivedData/App-x", 5000, "")},
                  .isXcodeCache = true};
    // The report is present on purpose: the missing footer then comes from the page being a cache,
    // and not from a report that is still being read.
    pane.report = reportOf();
    pane.showProject(&cache);
    EXPECT_FALSE(pane.footerShown());
    // Section heads are shown in capitals and shows() minds the case, so the expected words are
    // raised first. This matters most for the absence check below, which would otherwise pass
    // whatever the page held.
    EXPECT_TRUE(shows(pane.page(), u"Build leftovers"_qs.toUpper()));
    EXPECT_FALSE(shows(pane.page(), u"Git check-up"_qs.toUpper()));
}

TEST_F(DetailPanelTest, ArchiveAndBackUpHandOverTheShownProject) {
    showShop();
    std::string archived, backedUp;
    // The handlers are set after the page is built, so its buttons must look them up when pressed
    // and not when they are made.
    pane.onArchive = [&](const Project& p) { archived = p.url; };
    pane.onBackUp = [&](const Project& p) { backedUp = p.url; };
    QTest::mouseClick(buttonTitled(pane.page(), u"Archive…"_qs), Qt::LeftButton);
    QTest::mouseClick(buttonTitled(pane.page(), u"Back up history…"_qs), Qt::LeftButton);
    EXPECT_EQ(archived, "/h/dev/storefront-web");
    EXPECT_EQ(backedUp, "/h/dev/storefront-web");
    EXPECT_EQ(buttonTitled(pane.page(), u"History…"_qs), nullptr);  // no versions tool here
}

TEST_F(DetailPanelTest, ScrollingToTheReportBringsTheMapsHeadToTheTop) {
    pane.resize(350, 300);
    showShop();
    // The pane is only 300 high here, so the report lies further down and reaching it has to move
    // the bar off 0.
    pane.scrollToReport();
    EXPECT_GT(pane.scroll()->verticalScrollBar()->value(), 0);
}

// With the versions tool there, the safekeeping section offers the History
// and a versions row that waits for the folder's versions, in both languages;
// without it, neither.
TEST_F(DetailPanelTest, TheVersionsRowWaitsForTheFoldersVersionsWhenTheToolIsThere) {
    showShop();
    EXPECT_EQ(pane.versionsBox(), nullptr);
    EXPECT_FALSE(shows(pane.page(), u"Reading…"_qs));

    // Setting this does not change a page already built; each showShop() below builds one that
    // takes the new answer into account.
    pane.versionsInstalled = [] { return true; };
    const struct {
        bool arabic;
        QString history, title, reading, archive;
    } rows[] = {
        {false, u"History…"_qs, u"Versions"_qs, u"Reading…"_qs, u"Archive…"_qs},
        {true, u"السجل…"_qs, u"النسخ"_qs, u"جارٍ القراءة…"_qs, u"أرشف…"_qs},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arabic ? "ar" : "en");
        L::ScopedLanguageForTesting language{row.arabic};
        // The direction belongs to the whole application and has no scoped helper like the
        // language, so it is set by hand in each round and put back after the loop.
        QApplication::setLayoutDirection(row.arabic ? Qt::RightToLeft : Qt::LeftToRight);
        pane.resize(350, 800);
        showShop();
        ASSERT_NE(buttonTitled(pane.page(), row.history), nullptr);
        QWidget* box = pane.versionsBox();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(shows(box, row.title));
        EXPECT_TRUE(shows(box, row.reading));
        // Between the section's head and the archive row.
        auto* archive = buttonTitled(pane.page(), row.archive);
        ASSERT_NE(archive, nullptr);
        // Both positions are taken in the page's coordinates, where a smaller y is higher up, so
        // the versions row must come before the archive row.
        EXPECT_LT(box->mapTo(pane.page(), QPoint()).y(), archive->mapTo(pane.page(), QPoint()).y());
        pane.page()->layout()->activate();
        QApplication::processEvents();
        pane.scroll()->verticalScrollBar()->setValue(pane.scroll()->verticalScrollBar()->maximum());
        // Pictures are written only when this variable names a folder; the checks themselves do
        // not depend on it.
        if (qEnvironmentVariableIsSet("OZ_DETAIL_PICTURES"))
            pane.grab().save(QString::fromLocal8Bit(qgetenv("OZ_DETAIL_PICTURES")) +
                             u"/versions-%1.png"_qs.arg(row.arabic ? u"ar"_qs : u"en"_qs));
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);

    pane.versionsInstalled = [] { return false; };
    showShop();
    EXPECT_EQ(pane.versionsBox(), nullptr);
}

// What a user would notice: a wrapped text cut short, in either language
// and look, at the window's width and at a narrow one.
TEST_F(DetailPanelTest, NoTextIsCutInEitherLanguageOrLook) {
    // Two languages, two looks and two widths make eight pages. Each is built only after its
    // language, direction, look and width are set, and the trace names the combination that fails.
    for (bool arabic : {false, true}) {
        for (auto look : {OT::Look::light, OT::Look::dark}) {
            for (int width : {350, 330}) {
                SCOPED_TRACE(std::string(arabic ? "ar " : "en ") + (look == OT::Look::dark ? "dark " : "light ") +
                             std::to_string(width));
                L::ScopedLanguageForTesting language{arabic};
                QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
                OT::apply(look);
                pane.resize(width, 800);
                // A file name beside the risk badge and the size: the widest
                // word of a card's title.
                auto report = reportOf();
                report.recommendations.push_back(Recommendation{
                    .kind = Recommendation::Kind::dataFile,
                    .title = L::format("Move {file} out of the code", "انقل {file} خارج الكود",
                                       {{"file", L::name("homepage-v1.psd")}}),
                    .detail = "design/homepage-v1.psd, 38 MB.",
                    .paths = {"design/homepage-v1.psd"},
                    .bytes = 38'000'000,
                    .action = "Keep a copy elsewhere."});
                pane.report = report;
                const auto p = shop();
                pane.showProject(&p);
                QApplication::processEvents();
                // Forces the pending layout through, so that the heights and positions measured
                // below are final ones.
                pane.page()->layout()->activate();
                QApplication::processEvents();
                const QImage picture = pane.grab().toImage();
                if (qEnvironmentVariableIsSet("OZ_DETAIL_PICTURES"))
                    picture.save(QString::fromLocal8Bit(qgetenv("OZ_DETAIL_PICTURES")) + u"/pane-%1-%2-%3.png"_qs.arg(arabic ? u"ar"_qs : u"en"_qs).arg(look == OT::Look::dark ? u"dark"_qs : u"light"_qs).arg(width));
                for (auto* label : pane.page()->findChildren<QLabel*>()) {
                    if (!label->isVisible() || !label->wordWrap()) continue;
                    SCOPED_TRACE(label->text().toStdString());
                    // heightForWidth() gives the height that the wrapped text needs at the label's
                    // present width; a smaller label would hide its last line.
                    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
                    EXPECT_LE(label->mapTo(&pane, QPoint(label->width(), 0)).x(), pane.width());
                    // Nor past the page's leading edge, where an Arabic page overflows.
                    EXPECT_GE(label->mapTo(&pane, QPoint(0, 0)).x(), 0);
                    // No line of it is wider than the label, which would cut a word.
                    QTextLayout layout(label->text(), label->font());
                    QTextOption option;
                    option.setWrapMode(QTextOption::WordWrap);
                    layout.setTextOption(option);
                    layout.beginLayout();
                    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                        line.setLineWidth(label->width());
                        // Word wrap breaks only between words, so a word too wide for the label
                        // gives a line wider than it: a word of 120 in a label of 100 fails
                        // against 100.5. The half allows for text widths being fractions while the
                        // label's width is whole.
                        EXPECT_LE(line.naturalTextWidth(), label->width() + 0.5);
                    }
                    layout.endLayout();
                }
                // The page fits the pane's scroll area: nothing hides under its edges.
                const auto* scroll = pane.findChild<QScrollArea*>();
                EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
            }
        }
    }
    // Direction and look outlive the test, so both are put back for the tests that follow.
    QApplication::setLayoutDirection(Qt::LeftToRight);
    OT::apply(OT::Look::system);
}

}  // namespace

namespace {

// Right-to-left: the page's rows run from the right, so the header's folder
// button sits at the left and each folder's tick box at the right.
TEST_F(DetailPanelTest, ArabicPagesRunFromTheRight) {
    L::ScopedLanguageForTesting ar{true};
    // Both are needed: the application's direction for widgets made from now on, and the pane's
    // own because it was created before the change.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    pane.setLayoutDirection(Qt::RightToLeft);
    showShop();
    auto* box = folderBox(pane.page(), "/h/dev/storefront-web/node_modules");
    ASSERT_TRUE(box);
    EXPECT_GT(box->mapTo(&pane, QPoint(0, 0)).x(), pane.width() / 2);
    auto* reveal = buttonTitled(pane.page(), u"إظهار في الملفات"_qs);
    ASSERT_TRUE(reveal);
    EXPECT_LT(reveal->mapTo(&pane, QPoint(0, 0)).x(), pane.width() / 2);
    EXPECT_TRUE(pane.footerButton()->text().startsWith(u"نفّذ"_qs));
    // A name in Latin letters still starts from the right: its ink ends at
    // the label's right edge and leaves room on its left.
    QLabel* title = nullptr;
    for (auto* l : pane.page()->findChildren<QLabel*>())
        if (l->text() == u"storefront-web"_qs) title = l;
    ASSERT_TRUE(title);
    const QImage shot = title->grab().toImage();
    // The top left corner is taken as the background colour, so every pixel that differs from it
    // counts as ink.
    const QRgb ground = shot.pixel(0, 0);
    // These starting values mean that no ink was found: if no column has any, last stays -1 and
    // the check below stops the test before the edges are compared.
    int first = shot.width(), last = -1;
    for (int x = 0; x < shot.width(); ++x)
        for (int y = 0; y < shot.height(); ++y)
            if (shot.pixel(x, y) != ground) {
                first = std::min(first, x);
                last = x;
                // One differing pixel is enough for a column. As x only grows, first keeps the
                // leftmost such column and last ends on the rightmost.
                break;
            }
    ASSERT_GE(last, 0);
    // The picture is in device pixels, so the margin of 6 is scaled: at a ratio of 2 the ink must
    // end within 12 pixels of the right edge. The next check wants the left quarter free of ink.
    EXPECT_GT(last, shot.width() - 6 * shot.devicePixelRatio());
    EXPECT_GT(first, shot.width() / 4);
    QApplication::setLayoutDirection(Qt::LeftToRight);
    pane.setLayoutDirection(Qt::LeftToRight);
}

}  // namespace

// A page without steps keeps the footer's band (so the page does not jump
// when steps come and go); that band must still be the pane's colour, not
// the window's showing through.
TEST_F(DetailPanelTest, TheFooterBandOfAPageWithoutStepsIsThePanesColour) {
    Project cache{.url = "/h/Library/DerivedData", .kinds = {ProjectKind::xcode}, .clutter = {folder("/h/Library/DerivedData/App-x", 5000, "")},
                  .isXcodeCache = true};
    for (auto look : {OT::Look::light, OT::Look::dark}) {
        SCOPED_TRACE(look == OT::Look::dark ? "dark" : "light");
        OT::apply(look);
        pane.resize(350, 800);
        pane.showProject(&cache);
        QApplication::processEvents();
        ASSERT_FALSE(pane.footerShown());
        const QImage picture = pane.grab().toImage();
        // Resolved after the look is applied, so the expected colour is that of the current look.
        // Comparing rgb() values leaves transparency out of it.
        const QColor panel = OT::panel().in(&pane);
        // Ten pixels above the bottom edge lies in the footer's band. The middle of the pane is
        // checked as well; with a single folder the page is short enough to be bare there.
        EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() - 10).rgb(), panel.rgb());
        EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2).rgb(), panel.rgb());
    }
    OT::apply(OT::Look::system);
}

// A page built in turns: the top at once, the rest on later turns of the
// event loop, never two projects or two reads of one at the same time.
namespace {

// Every text that names the first shop is replaced, including its folders, branch, remote and
// copies. One left behind would look like a remnant of the first page to the test that swaps
// projects quickly.
Project otherShop() {
    Project p = shop();
    p.url = "/h/dev/garden-planner";
    for (auto& c : p.clutter) c.url.replace(0, std::string("/h/dev/storefront-web").size(), "/h/dev/garden-planner");
    p.git->branch = "main";
    p.git->remote = "github.com/northwind/garden-planner";
    p.sameRepositoryAs.clear();
    return p;
}

// What a user sees of the pane: the texts of its visible labels and the
// names of its visible buttons, top to bottom as made.
std::vector<QString> seen(QWidget* pane) {
    std::vector<QString> out;
    for (auto* w : pane->findChildren<QWidget*>()) {
        // Visibility is judged relative to the given widget, so the result does not depend on
        // whether the window around it is shown. That lets two panes, or their pages, be compared.
        if (!w->isVisibleTo(pane)) continue;
        if (auto* l = qobject_cast<QLabel*>(w)) out.push_back(l->text());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) out.push_back(b->text() + u"|"_qs + b->accessibleName());
    }
    return out;
}

// Works on a copy of each text without zero-width spaces, which long paths may carry as break
// points. Without that, the checks that a name is absent could pass while it stood on the screen.
bool mentions(const std::vector<QString>& all, const QString& text) {
    return std::any_of(all.begin(), all.end(), [&](const QString& t) {
        QString plain = t;
        plain.remove(QChar(0x200B));
        return plain.contains(text);
    });
}

// The same pane, but building in turns, which has to be switched on before the first
// showProject(). Tests look at the half-built page straight after that call, then use whole() to
// wait for the rest.
class PaneInTurnsTest : public DetailPanelTest {
protected:
    void SetUp() override {
        DetailPanelTest::SetUp();
        pane.setBuildsInTurns(true);
    }
    // Runs the event loop until the page is finished, for at most 60 seconds. It returns false
    // when the time runs out, so callers assert it before they look at the page.
    bool whole() { return QTest::qWaitFor([&] { return !pane.building(); }, 60'000); }
};

TEST_F(PaneInTurnsTest, TheTopComesAtOnceAndTheRestMakesTheSamePageAsOneBuild) {
    for (const bool withReport : {false, true}) {
        SCOPED_TRACE(withReport ? "report" : "no report");
        // The yardstick: a second pane with the same size, report and project that builds its page
        // in one go. In the second round the first pane already shows this project, so there the
        // report arrives on a page that exists.
        DetailPanel once{GitHub::publicWeb};
        once.resize(350, 900);
        once.show();
        once.report = withReport ? std::optional(reportOf()) : std::nullopt;
        const auto p = shop();
        once.showProject(&p);

        pane.report = once.report;
        pane.showProject(&p);
        Tips::fill(&pane);  // as the window does when it shows a page
        // What the pane hands out is whole before the page is.
        ASSERT_TRUE(pane.building());
        ASSERT_TRUE(pane.freeButton());
        EXPECT_EQ(pane.freeButton()->text(), once.freeButton()->text());
        EXPECT_EQ(pane.planSteps(), once.planSteps());
        EXPECT_EQ(pane.reportMarkdown(), once.reportMarkdown());
        EXPECT_EQ(pane.footerShown(), once.footerShown());
        EXPECT_TRUE(shows(pane.page(), u"storefront-web"_qs));
        // "Keep it safe" heads a later section, so its absence shows that only the top has been
        // built. No events have run since showProject(), which is what makes this certain.
        EXPECT_FALSE(shows(pane.page(), u"Keep it safe"_qs.toUpper()));

        ASSERT_TRUE(whole());
        EXPECT_EQ(seen(pane.page()), seen(once.page()));
        // The tips were filled while only the top existed, so the parts that came in later must
        // have been given theirs as they arrived.
        EXPECT_TRUE(Tips::missing(pane.page()).isEmpty());
    }
}

TEST_F(PaneInTurnsTest, AQuickSecondSelectionShowsOnlyTheSecondProjectWhole) {
    const Project first = shop();
    const Project second = otherShop();
    DetailPanel once{GitHub::publicWeb};
    once.resize(350, 900);
    once.show();
    once.showProject(&second);

    pane.showProject(&first);
    QApplication::processEvents();  // one more part of the first page in
    ASSERT_TRUE(pane.building());
    pane.showProject(&second);
    // The body runs once before any event is handled, so the very first state after the change of
    // project is checked too, and then every state up to the finished page.
    do {
        SCOPED_TRACE("while the second page comes in");
        // Looks at the whole pane and not just its page, so that leftovers of the first project
        // outside the page, such as in the footer, are caught as well.
        const auto now = seen(&pane);
        EXPECT_FALSE(mentions(now, u"storefront-web"_qs));
        EXPECT_FALSE(mentions(now, u"fix/cart-badge"_qs));
        EXPECT_TRUE(mentions(now, u"garden-planner"_qs));
        QApplication::processEvents();
    } while (pane.building());
    EXPECT_EQ(seen(pane.page()), seen(once.page()));
    EXPECT_EQ(pane.project()->url, second.url);
}

TEST_F(PaneInTurnsTest, TheSameProjectReadAgainKeepsItsScrollWhileItsSectionsComeIn) {
    pane.resize(350, 300);
    pane.report = reportOf();
    Project p = shop();
    pane.showProject(&p);
    ASSERT_TRUE(whole());
    auto* bar = pane.scroll()->verticalScrollBar();
    bar->setValue(bar->maximum());
    const int scrolled = bar->value();
    ASSERT_GT(scrolled, 0);

    // Its facts change (a folder measured again): the page is built anew,
    // and its top alone is shorter than the place scrolled to.
    p.clutter[1].size = 290'000'000;
    pane.showProject(&p);
    ASSERT_TRUE(pane.building());
    // Checked while the page is still building: the bar must not fall back to the short page's end
    // in the meantime, even if it returns to its place later.
    EXPECT_EQ(bar->value(), scrolled);
    ASSERT_TRUE(whole());
    EXPECT_EQ(bar->value(), scrolled);
    EXPECT_TRUE(shows(pane.page(), u"Deploys with Vercel, GitHub Actions."_qs));
}

}  // namespace
