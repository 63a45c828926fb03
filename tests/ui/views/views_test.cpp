#include "ui/views/Bars.h"
#include "ui/views/CountingLabel.h"
#include "ui/views/DiskCard.h"
#include "ui/views/Labels.h"
#include "ui/views/Sidebar.h"
#include "ui/views/ProjectRow.h"
#include "ui/views/Storage.h"
#include "ui/views/Theme.h"
#include "ui/views/Toast.h"
#include "ui/views/Treemap.h"
#include "ui/views/rules/TreemapLayout.h"
#include "tests/ui/window/ReadingFaults.h"

#include "git/GitHub.h"
#include "language/L.h"
#include "language/PathText.h"
#include "testing/Seams.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTType.h"
#include "ui/kit/OTWindow.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QImage>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QTextLayout>
#include <QUrl>

#include <map>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Renders a widget at a fixed size and light look.
QImage shot(QWidget& w, int width, int height, bool rtl = false) {
    OT::setLook(&w, OT::Look::light);
    w.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
    w.resize(width, height);
    w.ensurePolished();
    if (w.layout()) w.layout()->activate();
    // Over the window's background, as the user sees it (washes are translucent).
    QImage img(w.size(), QImage::Format_ARGB32);
    img.fill(OT::background().pick(false));
    w.render(&img);
    return img;
}

bool near(QColor a, QColor b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

class ViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        OTMotion::setStillForTesting(true);
        Toast::setOffScreen(false);
    }
    void TearDown() override { OTMotion::setStillForTesting(std::nullopt); }
    L::ScopedLanguageForTesting en{false};
};

Project sample(const std::string& url, std::int64_t clutter) {
    Project p{.url = url, .kinds = {ProjectKind::node}, .size = 50'000'000};
    if (clutter > 0) {
        Clutter folder;
        folder.url = url + "/node_modules";
        folder.size = clutter;
        p.clutter = {folder};
    }
    return p;
}

TEST_F(ViewsTest, SelectedRowCarriesTheWashAndTheAccentEdgeOnTheLeadingSide) {
    for (bool rtl : {false, true}) {
        SCOPED_TRACE(rtl);
        ProjectRow row(sample("/home/u/Developer/app", 1'000'000), 2'000'000);
        row.setSelected(true);
        const QImage img = shot(row, 760, 60, rtl);
        const QColor accent = OT::accent().pick(false);
        QImage washed(1, 1, QImage::Format_ARGB32);
        washed.fill(OT::background().pick(false));
        {
            QPainter p(&washed);
            p.fillRect(0, 0, 1, 1, OT::accentSoft().pick(false));
        }
        const QColor wash = washed.pixelColor(0, 0);
        const int edgeX = rtl ? 759 : 0, farX = rtl ? 0 : 759;
        EXPECT_TRUE(near(img.pixelColor(edgeX, 30), accent)) << img.pixelColor(edgeX, 30).name().toStdString();
        EXPECT_FALSE(near(img.pixelColor(farX, 30), accent));
        EXPECT_TRUE(near(img.pixelColor(rtl ? 755 : 4, 2), wash));
        EXPECT_FALSE(near(img.pixelColor(300, img.height() - 1), img.pixelColor(300, img.height() - 4), 2));  // bottom hairline
        row.setSelected(false);
        const QImage plain = shot(row, 760, 60, rtl);
        EXPECT_FALSE(near(plain.pixelColor(edgeX, 30), accent));
    }
}

TEST_F(ViewsTest, FiguresAndColumnTitlesFitOnOneLineInBothLanguages) {
    for (bool arabic : {false, true}) {
        SCOPED_TRACE(arabic);
        L::ScopedLanguageForTesting language(arabic);
        // Wider figures than any of the demo's: "3.37 GB" is spelled out in Arabic.
        Project p = sample("/home/u/Developer/app", 2'280'000'000);
        p.size = 3'370'000'000;
        ProjectRow row(p, 2'280'000'000);
        shot(row, 900, 60, arabic);
        QWidget* header = ListColumnsView::header();
        shot(*header, 900, 30, arabic);
        int checked = 0;
        for (QWidget* owner : {static_cast<QWidget*>(&row), header}) {
            for (auto* label : owner->findChildren<QLabel*>()) {
                if (label->text().isEmpty() || label->wordWrap() || !label->isVisibleTo(owner)) continue;
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
                    << label->text().toStdString();
                ++checked;
            }
        }
        EXPECT_GE(checked, 7);  // two figures and five titles
        EXPECT_EQ(row.minimumHeight(), 50);  // nothing wrapped onto a second line
        delete header;
    }
}

// A column title starts where its column's values start: in Arabic the
// Latin "GIT" was drawn at the column's left, far from its values at the right.
TEST_F(ViewsTest, EachTextColumnsTitleStartsAtItsLinesStart) {
    for (bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        L::ScopedLanguageForTesting language(arabic);
        std::unique_ptr<QWidget> header(ListColumnsView::header());
        shot(*header, 900, 30, arabic);
        const auto labels = header->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(labels.size(), 5);
        // Project, Git and Last touched; the two figures' titles stand at the trailing edge.
        for (int i : {0, 3, 4}) {
            SCOPED_TRACE(labels[i]->text().toStdString());
            EXPECT_LE(testing_support::gapBeforeText(labels[i], arabic), 3);
        }
    }
}

TEST_F(ViewsTest, RowActionsDimUntilSelectedAndTheMenuSelectsFirst) {
    ProjectRow row(sample("/home/u/app", 10), 10);
    EXPECT_DOUBLE_EQ(row.actionsOpacity(), 0.55);
    row.setSelected(true);
    EXPECT_DOUBLE_EQ(row.actionsOpacity(), 1.0);
    std::vector<std::string> picked;
    row.onAction = [&](const std::string& key, const Project&) { picked.push_back(key); };
    QMenu* menu = row.buildMenu();
    QStringList keys;
    for (auto* a : menu->actions()) keys << (a->isSeparator() ? u"-"_s : a->data().toString());
    EXPECT_EQ(keys, (QStringList{u"free"_s, u"archive"_s, u"-"_s, u"copyPath"_s}));
    row.pick("archive", row.project);
    EXPECT_EQ(picked, std::vector<std::string>{"archive"});
    EXPECT_DOUBLE_EQ(row.share(), 1.0);
}

// A refresh can refill a row while its menu is open: the menu still acts on
// the project it was opened for, not the one the row shows by then.
TEST_F(ViewsTest, AnOpenMenuActsOnItsProjectAfterTheRowIsRefilled) {
    ProjectRow row(sample("/home/u/app", 10), 10);
    std::vector<std::string> picked;
    row.onAction = [&](const std::string& key, const Project& p) { picked.push_back(key + " " + p.url); };
    std::unique_ptr<QMenu> menu(row.buildMenu());
    row.fill(sample("/home/u/other", 20), 20);
    for (auto* a : menu->actions())
        if (a->data().toString() == u"archive"_s) a->trigger();
    EXPECT_EQ(picked, std::vector<std::string>{"archive /home/u/app"});
}

// A row's menu opens in the look of its window, light or dark: its own
// window takes the window's colours, and its symbols are drawn to be read on them.
TEST_F(ViewsTest, TheRowMenuOpensInItsWindowsLook) {
    for (bool dark : {true, false}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QWidget host;
        OTWindow::style(&host);
        OT::setLook(&host, dark ? OT::Look::dark : OT::Look::light);
        auto* row = new ProjectRow(sample("/home/u/app", 10), 10, &host);
        host.resize(700, 60);
        host.show();
        QApplication::processEvents();
        std::unique_ptr<QMenu> menu(row->buildMenu());
        menu->popup(QPoint(10, 10));
        QApplication::processEvents();
        const QColor fill = menu->palette().color(QPalette::Window);
        EXPECT_TRUE(dark ? fill.lightness() < 100 : fill.lightness() > 160) << fill.name().toStdString();
        // The darkest and lightest ink of the first item's symbol.
        const QImage symbol = menu->actions().front()->icon().pixmap(QSize(14, 14), 2).toImage();
        int ink = dark ? 0 : 255;
        for (int y = 0; y < symbol.height(); ++y)
            for (int x = 0; x < symbol.width(); ++x)
                if (symbol.pixelColor(x, y).alpha() > 200)
                    ink = dark ? std::max(ink, symbol.pixelColor(x, y).lightness()) : std::min(ink, symbol.pixelColor(x, y).lightness());
        EXPECT_TRUE(dark ? ink > 160 : ink < 100) << ink;
        menu->close();
    }
}

// The list refills its rows for other projects: a refilled row must look and
// read exactly like a row made for that project, whatever it showed before.
TEST_F(ViewsTest, ARefilledRowShowsWhatANewRowForItsProjectShows) {
    const auto now = platform::Clock::now();
    Project pushed = sample("/home/u/Developer/shop", 3'400'000'000);
    pushed.kinds = {ProjectKind::rust};
    pushed.hasGit = true;
    GitReport report;
    report.remoteCount = 1;
    report.unpushed = 4;
    report.lastCommit = now - std::chrono::hours(24 * 400);
    pushed.git = report;
    Project caches{.url = "/home/u/.cache", .kinds = {ProjectKind::cmake}, .size = 900};
    caches.title = "Download caches";
    caches.cacheNote = "Tools download again";
    caches.isXcodeCache = true;
    Project plain = sample("/home/u/notes", 0);
    plain.sameRepositoryAs = {"/home/u/notes-copy"};
    struct Case {
        const char* name;
        Project from, to;
        std::int64_t largest;
    };
    for (const auto& row : std::vector<Case>{{"to a project with unpushed work", plain, pushed, 3'400'000'000},
                                             {"to the caches entry", pushed, caches, 10'000},
                                             {"to a duplicate without clutter", caches, plain, 5}}) {
        SCOPED_TRACE(row.name);
        ProjectRow refilled(row.from, row.largest / 2 + 1);
        shot(refilled, 900, 60);
        refilled.fill(row.to, row.largest);
        ProjectRow made(row.to, row.largest);
        QApplication::sendPostedEvents();
        EXPECT_EQ(refilled.project, row.to);
        EXPECT_EQ(refilled.accessibleName(), made.accessibleName());
        EXPECT_DOUBLE_EQ(refilled.share(), made.share());
        EXPECT_EQ(refilled.heightFor(900), made.heightFor(900));
        EXPECT_TRUE(shot(refilled, 900, 60) == shot(made, 900, 60));
    }
}

TEST_F(ViewsTest, CopyPathPutsThePathOnTheClipboardAndSaysSo) {
    testing_support::ScopedHomePath home("/home/u");
    QWidget window;
    window.resize(400, 300);
    window.show();
    auto* row = new ProjectRow(sample("/home/u/Developer/app", 0), 0, &window);
    bool asked = false;
    row->onAction = [&](const std::string&, const Project&) { asked = true; };
    row->pick("copyPath", row->project);
    EXPECT_EQ(QApplication::clipboard()->text(), u"/home/u/Developer/app"_s);
    EXPECT_EQ(Toast::shownText(), u"Copied ~/Developer/app"_s);
    EXPECT_FALSE(asked);
}

TEST_F(ViewsTest, TreemapPaintsFreeSpaceFromTheBottomAndMirrorsInArabic) {
    for (bool rtl : {false, true}) {
        SCOPED_TRACE(rtl);
        Treemap map;
        OT::setLook(&map, OT::Look::light);
        map.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        map.resize(400, 200);
        map.show({{"all", 600, 600}, {"none", 200, 0}}, false);
        ASSERT_EQ(map.tiles().size(), 2u);
        const QRectF big = map.tiles()[0].rect;
        EXPECT_EQ(rtl ? big.right() : big.left(), rtl ? 398 : 2);  // the largest sits at the leading top
        const QImage img = map.grab().toImage();
        const QColor grey = OTData::grey().pick(false);
        // The free part's wash at its bottom: the data colour, darkened so its labels read.
        const QColor data = OTData::d1().pick(false);
        const auto wash = TreemapLayout::washBottom({data.redF(), data.greenF(), data.blueF()});
        const QColor d1 = QColor::fromRgbF(float(wash.r), float(wash.g), float(wash.b));
        EXPECT_TRUE(near(img.pixelColor(int(big.center().x()), int(big.bottom()) - 3), d1, 40));
        const QRectF small = map.tiles()[1].rect;
        EXPECT_TRUE(near(img.pixelColor(int(small.center().x()), int(small.bottom()) - 3), grey, 30));
        EXPECT_TRUE(map.tiles()[0].label);
    }
}

// A tile's label starts at the tile's leading edge: its left in English,
// its right in Arabic.
TEST_F(ViewsTest, TreemapLabelsSitAtTheLeadingEdgeOfTheirTile) {
    for (bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "right to left" : "left to right");
        Treemap map;
        OT::setLook(&map, OT::Look::light);
        map.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        map.resize(400, 200);
        map.show({{"ab", 600, 0}}, false);
        ASSERT_EQ(map.tiles().size(), 1u);
        const Treemap::Tile& tile = map.tiles()[0];
        ASSERT_TRUE(tile.label);
        const QImage img = map.grab().toImage();
        // The tile's fill changes only from top to bottom; what differs from
        // the fill at the tile's middle column is the label's ink.
        const int middle = int(tile.rect.center().x());
        int first = img.width(), last = -1;
        for (int y = int(tile.rect.top()) + 8; y < int(tile.rect.top()) + 26; ++y)
            for (int x = int(tile.rect.left()) + 4; x < int(tile.rect.right()) - 4; ++x)
                if (!near(img.pixelColor(x, y), img.pixelColor(middle, y), 40)) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        ASSERT_GE(last, 0) << "no label drawn";
        if (rtl) {
            EXPECT_GT(first, middle);
            EXPECT_GT(last, int(tile.rect.right()) - 20);
        } else {
            EXPECT_LT(last, middle);
            EXPECT_LT(first, int(tile.rect.left()) + 20);
        }
    }
}

// A tile's label shows whole or not at all: in every size of tile, in both
// directions, no ink of it falls below the label's box (the tile less 8 at
// the bottom), and a label said to show is drawn. A tile all kept is plain
// grey with dark ink, so ink is whatever is much darker than the grey.
TEST_F(ViewsTest, TreemapLabelsShowOnlyWhereTheyFitTheirTile) {
    for (bool rtl : {false, true}) {
        L::ScopedLanguageForTesting language(rtl);
        for (int width : {120, 160, 220}) {
            int shown = 0, nameOnly = 0;
            for (int height = 24; height <= 120; height += 3) {
                SCOPED_TRACE(testing::Message() << (rtl ? "Arabic " : "English ") << width << "x" << height);
                Treemap map;
                OT::setLook(&map, OT::Look::light);
                map.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
                map.resize(width, height);
                map.show({{"storefront-web", 2'320'000'000, 0}}, false);
                ASSERT_EQ(map.tiles().size(), 1u);
                const Treemap::Tile& tile = map.tiles()[0];
                const QImage img = map.grab().toImage();
                const int grey = OTData::grey().pick(false).lightness();
                int inkRows = 0;
                for (int y = int(tile.rect.top()); y < int(tile.rect.bottom()); ++y) {
                    bool ink = false;
                    for (int x = int(tile.rect.left()) + 8; x < int(tile.rect.right()) - 8; ++x)
                        ink = ink || img.pixelColor(x, y).lightness() < grey - 70;
                    if (!ink) continue;
                    ++inkRows;
                    EXPECT_LT(y, int(tile.rect.bottom()) - 8 + 1) << "ink below the label's box";
                }
                EXPECT_EQ(inkRows > 0, tile.label);
                shown += tile.label;
                nameOnly += tile.nameOnly;
            }
            // The sweep reaches tiles with both lines, with the name alone, and with none.
            EXPECT_GT(shown, nameOnly);
            EXPECT_GT(nameOnly, 0);
        }
    }
}

// A tall tile narrower than its one-word name shows the name cut with "…"
// (the biggest tile of a narrow window is often such a one), not no label.
TEST_F(ViewsTest, TreemapCutsAOneWordNameTooWideForItsTile) {
    for (bool rtl : {false, true}) {
        SCOPED_TRACE(rtl ? "Arabic" : "English");
        L::ScopedLanguageForTesting language(rtl);
        Treemap map;
        map.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        map.resize(74, 140);
        map.show({{"DerivedData", 3'370'000'000, 3'370'000'000}}, false);
        ASSERT_EQ(map.tiles().size(), 1u);
        const Treemap::Tile& tile = map.tiles()[0];
        EXPECT_TRUE(tile.label);
        EXPECT_TRUE(tile.name.startsWith(u"Der"_s)) << tile.name.toStdString();
        EXPECT_LE(QFontMetricsF(OTType::label()).horizontalAdvance(tile.name), tile.rect.width() - 20);
        // The "…" stands after the letters as they are read: on their right,
        // in an Arabic window too.
        const qsizetype dots = tile.name.indexOf(QChar(0x2026));
        ASSERT_GT(dots, 0) << tile.name.toStdString();
        QTextLayout layout(tile.name, OTType::label());
        QTextOption option(Qt::AlignLeading);
        option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(tile.rect.width() - 20);
        layout.endLayout();
        EXPECT_GT(line.cursorToX(int(dots)), line.cursorToX(0));
    }
    // Too narrow for even a few letters: no label rather than "D…".
    Treemap narrow;
    narrow.resize(34, 140);
    narrow.show({{"DerivedData", 3'370'000'000, 3'370'000'000}}, false);
    ASSERT_EQ(narrow.tiles().size(), 1u);
    EXPECT_FALSE(narrow.tiles()[0].label);
}

TEST_F(ViewsTest, TreemapHoverDimsTheOthersAndReportsTheTile) {
    Treemap map;
    map.resize(400, 200);
    map.show({{"a", 600, 100}, {"b", 200, 0}}, false);
    std::vector<std::optional<std::string>> heard;
    map.onHover = [&](const std::optional<std::string>& s) { heard.push_back(s); };
    const QPointF inside = map.tiles()[0].rect.center();
    QMouseEvent move(QEvent::MouseMove, inside, map.mapToGlobal(inside), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&map, &move);
    QApplication::sendEvent(&map, &move);  // the same tile again: told once
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(*heard[0], "a: 600 bytes, 100 bytes can be freed");
    EXPECT_EQ(map.hovered(), 0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&map, &leave);
    EXPECT_EQ(heard.back(), std::nullopt);
}

TEST_F(ViewsTest, TreemapShownBeforeItHasASizeBuildsAtItsFirstLayout) {
    OTMotion::setStillForTesting(false);
    Treemap map;
    map.show({{"a", 600, 100}}, true);
    EXPECT_TRUE(map.tiles().empty());
    map.resize(300, 200);
    QResizeEvent resize(QSize(300, 200), QSize(0, 0));
    QApplication::sendEvent(&map, &resize);
    EXPECT_EQ(map.tiles().size(), 1u);
    EXPECT_TRUE(map.playing());
}

TEST_F(ViewsTest, SpaceBarStartsItsFirstShareAtTheRightInArabic) {
    SpaceBar bar;
    bar.setShares({{"code", 300, Ink::accent}, {"trash", 100, Ink::warn}});
    const QColor accent = OT::accent().pick(false), warn = OT::warn().pick(false);
    QImage ltr = shot(bar, 200, 12, false);
    EXPECT_TRUE(near(ltr.pixelColor(20, 6), accent));
    EXPECT_TRUE(near(ltr.pixelColor(180, 6), warn));
    QImage rtl = shot(bar, 200, 12, true);
    EXPECT_TRUE(near(rtl.pixelColor(180, 6), accent));
    EXPECT_TRUE(near(rtl.pixelColor(20, 6), warn));
}

TEST_F(ViewsTest, SidebarHidesEmptyRowsAndKeepsFolderRowsWhenOnlyCountsChange) {
    testing_support::ScopedHomePath home("/home/u");
    SidebarView bar;
    using S = Sidebar::Section;
    bar.setCounts({{S::overview, 3}, {S::duplicates, 0}, {S::storage, 9}});
    EXPECT_TRUE(bar.item(S::spareCopies)->isHidden());
    EXPECT_TRUE(bar.item(S::github)->isHidden());
    EXPECT_TRUE(bar.item(S::trash)->isHidden());
    EXPECT_FALSE(bar.item(S::duplicates)->isHidden());
    EXPECT_EQ(bar.item(S::duplicates)->countText(), u"0"_s);
    EXPECT_EQ(bar.item(S::storage)->countText(), QString());
    EXPECT_EQ(bar.item(S::overview)->accessibleName(), u"All projects, 3"_s);
    EXPECT_FALSE(bar.foldersShown());
    bar.setFolders({{"/home/u/Developer", 4}}, std::nullopt);
    EXPECT_TRUE(bar.foldersShown());
    SidebarItem* row = bar.folderItem("/home/u/Developer");
    ASSERT_NE(row, nullptr);
    bar.setFolders({{"/home/u/Developer", 7}}, std::nullopt);
    EXPECT_EQ(bar.folderItem("/home/u/Developer"), row);
    EXPECT_EQ(row->countText(), u"7"_s);
    std::string chosen;
    bar.onFolder = [&](const std::string& p) { chosen = p; };
    row->onSelect();
    EXPECT_EQ(chosen, "/home/u/Developer");
    EXPECT_TRUE(row->isSelected());
    EXPECT_FALSE(bar.item(S::overview)->isSelected());
    bar.setFolders({}, std::nullopt);
    EXPECT_FALSE(bar.foldersShown());
}

// Every place with a count, two folders and the disk card, in a language's direction.
void showEveryRow(SidebarView& bar, bool arabic) {
    bar.setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
    std::map<Sidebar::Section, int> counts;
    for (auto section : Sidebar::allSections()) counts[section] = 3;
    bar.setCounts(counts);
    bar.setFolders({{"/home/u/Developer", 8}, {"/home/u/Documents", 1}}, std::nullopt);
    bar.disk()->show(270'550'000'000, 66'380'000'000, 9'420'000'000);
}

// The sidebar is about 600 high in the smallest window (here a little less,
// so English rows need the room too). With every row shown, the disk card
// keeps its whole height and the rows scroll above it: in Arabic, whose
// lines are taller, the card was squeezed until its lines ran together.
TEST_F(ViewsTest, SidebarRowsScrollAboveAWholeDiskCard) {
    testing_support::ScopedHomePath home("/home/u");
    for (bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        L::ScopedLanguageForTesting language(arabic);
        SidebarView bar;
        showEveryRow(bar, arabic);
        bar.resize(240, 560);
        bar.show();
        QApplication::processEvents();
        const DiskCard* disk = bar.disk();
        const int wanted = disk->hasHeightForWidth() ? disk->heightForWidth(disk->width()) : disk->sizeHint().height();
        EXPECT_GE(disk->height(), wanted);
        EXPECT_TRUE(bar.rect().contains(disk->geometry()));
        for (auto section : Sidebar::allSections()) {
            const SidebarItem* row = bar.item(section);
            const QRect drawn = row->visibleRegion().boundingRect().translated(row->mapTo(&bar, QPoint(0, 0)));
            EXPECT_FALSE(drawn.intersects(disk->geometry())) << row->accessibleName().toStdString();
        }
        // The place shown is in sight, whichever row it is.
        for (auto section : {Sidebar::Section::trash, Sidebar::Section::overview}) {
            bar.select(section);
            QApplication::processEvents();
            const SidebarItem* row = bar.item(section);
            EXPECT_EQ(row->visibleRegion().boundingRect().height(), row->height()) << row->accessibleName().toStdString();
        }
    }
}

// In the smallest window (606 high with the demo's bars) every row
// fits above the disk card in either language, so the first places stay in
// sight whichever place is chosen: Arabic rows, padded like English ones
// around their taller lines, overflowed, and choosing Storage or the Trash
// scrolled "All projects" and "Clutter" away.
TEST_F(ViewsTest, TheSidebarKeepsItsTopInSightInTheSmallestWindow) {
    testing_support::ScopedHomePath home("/home/u");
    using S = Sidebar::Section;
    for (bool arabic : {false, true}) {
        L::ScopedLanguageForTesting language(arabic);
        SidebarView bar;
        showEveryRow(bar, arabic);
        bar.resize(240, 606);
        bar.show();
        for (S place : {S::storage, S::trash}) {
            SCOPED_TRACE(Sidebar::title(place) + (arabic ? " in Arabic" : " in English"));
            bar.select(place);
            QApplication::processEvents();
            for (S row : {S::overview, S::spaceToFree, place}) {
                const SidebarItem* item = bar.item(row);
                EXPECT_EQ(item->visibleRegion().boundingRect().size(), item->size()) << Sidebar::title(row);
            }
        }
    }
}

TEST_F(ViewsTest, SidebarCountsUseArabicDigitsInArabic) {
    L::ScopedLanguageForTesting ar(true);
    SidebarView bar;
    bar.setCounts({{Sidebar::Section::notPushed, 3}});
    EXPECT_EQ(bar.item(Sidebar::Section::notPushed)->countText(), u"٣"_s);
    EXPECT_EQ(bar.item(Sidebar::Section::notPushed)->accessibleName(), u"غير مرفوع، ٣"_s);
}

// Lets the label's frame timer run until `done` holds (at most half a second).
template <typename F>
void runUntil(F done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 500) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST_F(ViewsTest, CountingLabelCountsOnTheKitClockAndLandsOnTheTarget) {
    OTMotion::setStillForTesting(false);
    OTMotion::ScopedManualClock clock;
    CountingLabel label(QFont{});
    label.set(120, true);
    EXPECT_TRUE(label.counting());
    EXPECT_EQ(label.text(), QString());  // nothing changes before the first frame
    clock.advance(0.45);
    runUntil([&] { return !label.text().isEmpty(); });
    const int mid = label.text().toInt();
    EXPECT_GT(mid, 60);  // eased out: past half-way at half time
    EXPECT_LT(mid, 120);
    label.set(80, true);  // from the number shown now, down to 80
    clock.advance(0.1);
    runUntil([&] { return label.text().toInt() != mid; });
    EXPECT_LE(label.text().toInt(), mid);
    EXPECT_GE(label.text().toInt(), 80);
    clock.advance(1.0);
    runUntil([&] { return !label.counting(); });
    EXPECT_EQ(label.text(), u"80"_s);
    label.set(80, true);  // the number already shown: no count
    EXPECT_FALSE(label.counting());
    OTMotion::setStillForTesting(true);
    label.set(5, true);
    EXPECT_FALSE(label.counting());
    EXPECT_EQ(label.text(), u"5"_s);
}

TEST_F(ViewsTest, StorageShownTwiceHasOneSetOfCards) {
    StorageView page;
    StorageFacts f;
    f.diskTotal = 500'000'000'000;
    f.diskFree = 100'000'000'000;
    f.drives = {{{"Dropbox", "/d", ""}, 0}};
    page.show(f);
    page.show(f);
    EXPECT_EQ(page.cards().size(), 4u);
    EXPECT_TRUE(page.cards().back()->highlight());
    std::vector<std::string> asked;
    page.onConnectGitHub = [&] { asked.push_back("github"); };
    page.onOpenTrash = [&] { asked.push_back("trash"); };
    f.inTrash = 5;
    page.show(f);
    page.cards()[0]->onButton("openTrash");
    page.cards()[1]->onButton("connectGitHub");
    EXPECT_EQ(asked, (std::vector<std::string>{"trash", "github"}));
}

// Side by side only when both cards have their room: squeezed in a narrow
// window (in Arabic most of all) a card's figures ran past the page's edge.
TEST_F(ViewsTest, StorageCardsStackWhenTheyHaveNoRoomSideBySide) {
    StorageFacts f;
    f.diskTotal = 270'550'000'000;
    f.diskFree = 66'380'000'000;
    f.projects = 6'140'000'000;
    f.docker = 17'200'000'000;
    f.gitHub = GitHub::Account{.login = "northwind", .plan = std::string("free")};
    f.gitHubRepos = 5;
    for (bool arabic : {false, true}) {
        L::ScopedLanguageForTesting language(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        // 680 is the page at the window's opening size: a user expects the
        // first two cards side by side there, in either language.
        for (int width : {1000, 680, 480}) {
            SCOPED_TRACE((arabic ? "Arabic at " : "English at ") + std::to_string(width));
            StorageView page;
            page.show(f);
            // As tall as it asks at that width, as the scrolling page makes it.
            page.resize(width, page.heightForWidth(width));
            page.QWidget::show();
            QApplication::processEvents();
            ASSERT_GE(page.cards().size(), 2u);
            for (auto* card : page.cards())
                EXPECT_TRUE(page.rect().contains(QRect(card->mapTo(&page, QPoint(0, 0)), card->size())));
            const bool sideBySide = page.cards()[0]->mapTo(&page, QPoint(0, 0)).y() ==
                                    page.cards()[1]->mapTo(&page, QPoint(0, 0)).y();
            EXPECT_EQ(sideBySide, width > 600);
        }
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
}

// Cards end at their own height, packed in their columns: cards sharing a
// row's height left a hole inside the shorter one (~186 px under GitHub in
// the widest window). Each card's top is the page's or the card above it in
// its column; the page is as tall as its tallest column; and the first card
// sits at the reading side, the leading one in Arabic.
TEST_F(ViewsTest, StorageCardsEndAtTheirOwnHeightPackedInColumns) {
    StorageFacts f;
    f.diskTotal = 270'550'000'000;
    f.diskFree = 66'380'000'000;
    f.projects = 6'140'000'000;
    f.docker = 17'200'000'000;
    f.inTrash = 2'280'000'000;
    f.gitHub = GitHub::Account{.login = "northwind", .plan = std::string("free")};
    f.gitHubRepos = 5;
    f.vaultInstalled = false;
    for (bool arabic : {false, true})
        for (int width : {1150, 680}) {
            SCOPED_TRACE((arabic ? "Arabic at " : "English at ") + std::to_string(width));
            L::ScopedLanguageForTesting language(arabic);
            StorageView page;
            page.setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
            page.show(f);
            page.resize(width, page.heightForWidth(width));
            page.QWidget::show();
            QApplication::processEvents();
            const auto& cards = page.cards();
            ASSERT_EQ(cards.size(), 4u);
            const int gap = static_cast<int>(OTSpace::m);
            int bottom = 0;
            for (std::size_t i = 0; i < cards.size(); ++i) {
                const QRect r(cards[i]->mapTo(&page, QPoint(0, 0)), cards[i]->size());
                EXPECT_TRUE(page.rect().contains(r)) << i;
                EXPECT_EQ(r.height(), cards[i]->heightForWidth(r.width())) << "card " << i << " is not at its own height";
                bottom = std::max(bottom, r.bottom() + 1);
                if (r.top() == 0) continue;
                bool under = false;
                for (std::size_t j = 0; j < cards.size(); ++j) {
                    const QRect above(cards[j]->mapTo(&page, QPoint(0, 0)), cards[j]->size());
                    if (j != i && above.left() == r.left() && above.bottom() + 1 + gap == r.top()) under = true;
                }
                EXPECT_TRUE(under) << "a hole above card " << i << " at " << r.top();
            }
            EXPECT_EQ(page.height(), bottom);
            const int x0 = cards[0]->x(), x1 = cards[1]->x();
            EXPECT_EQ(cards[0]->y(), cards[1]->y());  // side by side at both widths
            EXPECT_TRUE(arabic ? x0 > x1 : x0 < x1);
        }
}

// On its scrolling page, as the window holds it, every card can be scrolled
// to whole: the vault card was cut under the "more below" cue in the
// smallest window, and in Arabic at the opening size, because the page was
// measured at one arrangement of its cards and laid out at another.
TEST_F(ViewsTest, StorageCardsCanBeScrolledToWhole) {
    StorageFacts f;
    f.diskTotal = 270'550'000'000;
    f.diskFree = 69'660'000'000;
    f.projects = 6'140'000'000;
    f.docker = 17'200'000'000;
    f.inTrash = 2'280'000'000;
    f.gitHub = GitHub::Account{.login = "northwind", .plan = std::string("free")};
    f.gitHubRepos = 5;
    const struct {
        const char* name;
        bool arabic;
        QSize view;
    } rows[] = {{"English, smallest window", false, {860, 625}},
                {"Arabic, smallest window", true, {860, 625}},
                {"Arabic, opening size", true, {1080, 766}},
                {"English, widest window", false, {1360, 906}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        L::ScopedLanguageForTesting language(row.arabic);
        auto* page = new StorageView;
        auto* holder = new QWidget;
        auto* pad = new QVBoxLayout(holder);
        pad->setContentsMargins(24, 20, 24, 20);
        pad->addWidget(page);
        std::unique_ptr<QScrollArea> area(UI::scrollingPage(holder));
        area->setLayoutDirection(row.arabic ? Qt::RightToLeft : Qt::LeftToRight);
        area->resize(row.view);
        area->show();
        page->show(f);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        ASSERT_EQ(page->cards().size(), 4u);
        const QStringList faults = testing_support::hiddenBeyondScrolling(area.get());
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u"\n"_s).toStdString();
        for (auto* card : page->cards())
            EXPECT_GE(card->height(), card->heightForWidth(card->width())) << card->accessibleName().toStdString();
    }
}

// The colour key under the space bar and each card's status line take the
// width of their text when the card has it: "Everything else · 168.16 GB"
// and "Connected as @northwind" broke in two with half the card free beside
// them. A narrow card still wraps them inside itself.
TEST_F(ViewsTest, StorageKeysStayOnOneLineWhenTheCardHasRoom) {
    StorageFacts f;
    f.diskTotal = 270'550'000'000;
    f.diskFree = 77'510'000'000;
    f.projects = 7'680'000'000;
    f.docker = 17'200'000'000;
    f.gitHub = GitHub::Account{.login = "northwind", .plan = std::nullopt};
    f.gitHubRepos = 5;
    // Side by side at the opening size, Arabic's longer entries move to rows
    // of their own instead of breaking ("Docker · 17.2 GB" took three lines).
    const struct {
        const char* name;
        bool arabic;
        int width;
        bool oneLine;
    } rows[] = {{"English, wide", false, 1100, true}, {"English, narrow", false, 560, false}, {"Arabic, opening size", true, 680, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        L::ScopedLanguageForTesting language(row.arabic);
        const int width = row.width;
        StorageView page;
        page.setLayoutDirection(row.arabic ? Qt::RightToLeft : Qt::LeftToRight);
        page.resize(width, 900);
        page.show(f);
        page.QWidget::show();
        QApplication::processEvents();
        int checked = 0;
        const QString separator = QString::fromStdString(L::separator());
        for (auto* card : page.cards()) {
            for (auto* label : card->findChildren<InkLabel*>()) {
                const QString text = label->text();
                if (!text.contains(separator) && !text.contains(u"@northwind"_s)) continue;
                ++checked;
                const int oneLine = label->heightForWidth(10000);
                const QRect inCard(label->mapTo(card, QPoint(0, 0)), label->size());
                EXPECT_TRUE(card->rect().contains(inCard)) << text.toStdString();
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "cut: " << text.toStdString();
                if (row.oneLine) {
                    EXPECT_EQ(label->height(), oneLine) << text.toStdString() << " broke at " << label->width();
                }
            }
        }
        EXPECT_GE(checked, 4);
    }
}

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

TEST_F(ViewsTest, RevealOpensFoldersOnly) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(u"file"_s, &catcher, "open");
    testing_support::TempDir dir;
    const std::string file = dir.write("run.sh", "#!/bin/sh\n");
    EXPECT_FALSE(revealFolder(file));
    EXPECT_FALSE(revealFolder(dir.path() + "/missing"));
    EXPECT_TRUE(catcher.urls.isEmpty());
    QDesktopServices::unsetUrlHandler(u"file"_s);
}

// A repository's page opens only at an address GitHub's pages have, on the
// GitHub host in use (a company's own GitHub included); anything else is
// refused with a toast and opens nothing.
TEST_F(ViewsTest, ARepositoryPageOpensOnlyOnTheGitHubInUse) {
    struct Case {
        const char* name;
        const char* web;
        const char* address;
        bool opens;
    };
    const Case cases[] = {
        {"public page", "https://github.com", "https://github.com/a/b", true},
        {"plain http", "https://github.com", "http://github.com/a/b", false},
        {"look-alike host", "https://github.com", "https://github.com.evil.example/a/b", false},
        {"credentials", "https://github.com", "https://user@github.com/a/b", false},
        {"a file", "https://github.com", "file:///etc/passwd", false},
        {"no repository path", "https://github.com", "https://github.com/", false},
        {"a query", "https://github.com", "https://github.com/a/b?next=https://evil.example", false},
        {"company GitHub", "https://git.example.test", "https://git.example.test/a/b", true},
        {"public page while a company GitHub is in use", "https://git.example.test", "https://github.com/a/b", false},
    };
    UrlCatcher catcher;
    for (auto scheme : {u"file"_s, u"https"_s, u"http"_s}) QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        catcher.urls.clear();
        EXPECT_EQ(openRepositoryPage(c.address, c.web, nullptr), c.opens);
        if (c.opens) {
            ASSERT_EQ(catcher.urls.size(), 1);
            EXPECT_EQ(catcher.urls[0].toString().toStdString(), c.address);
        } else {
            EXPECT_TRUE(catcher.urls.isEmpty());
            EXPECT_TRUE(Toast::shownText().contains(u"isn't one of its pages"_s)) << Toast::shownText().toStdString();
        }
    }
    for (auto scheme : {u"file"_s, u"https"_s, u"http"_s}) QDesktopServices::unsetUrlHandler(scheme);
}

}  // namespace

#include "views_test.moc"
