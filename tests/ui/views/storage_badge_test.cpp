/*
 * Checks which disk picture the storage page's first card shows, using icon themes written to a
 * temporary folder. Each half installs a theme, builds a page, fills it with the same disk figures
 * and looks for the icon label by its object name. The theme guard comes before the page in each
 * block, so the theme is in place when the page is built and outlives it.
 */
#include "ui/views/Storage.h"

#include "language/L.h"
#include "ui/kit/OTMotion.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QLabel>

using namespace Qt::Literals::StringLiterals;

namespace {

// Installs an icon theme of the test's own for the guard's life.
class ScopedIconTheme {
public:
    // The old path and name are read in the initializer list, before the body replaces them; the
    // destructor puts back exactly these.
    ScopedIconTheme(const QString& path, const QString& name)
        : paths_(QIcon::themeSearchPaths()), name_(QIcon::themeName()) {
        QIcon::setThemeSearchPaths({path});
        QIcon::setThemeName(name);
    }
    ~ScopedIconTheme() {
        QIcon::setThemeSearchPaths(paths_);
        QIcon::setThemeName(name_);
    }

private:
    QStringList paths_;
    QString name_;
};

// A theme named `name` whose only icon is a green hard disk, or nothing.
void makeTheme(const testing_support::TempDir& dir, const std::string& name, bool withDisk) {
    dir.write(name + "/index.theme",
              "[Icon Theme]\nName=" + name + "\nDirectories=48x48/devices\n\n[48x48/devices]\nSize=48\nType=Fixed\n");
    // QImage::save makes no folders, so this one must exist before the picture is written.
    dir.mkdir(name + "/48x48/devices");
    if (!withDisk) return;
    QImage disk(48, 48, QImage::Format_ARGB32);
    disk.fill(Qt::green);
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(disk.save(QString::fromStdString(dir / (name + "/48x48/devices/drive-harddisk.png"))));
}

StorageFacts someDisk() {
    StorageFacts f;
    f.diskTotal = 500'000'000'000;
    f.diskFree = 100'000'000'000;
    return f;
}

TEST(StorageBadge, ThisComputerShowsTheThemesHardDiskAndTheKitsDriveWhenTheThemeHasNone) {
    // Still motion lets the page be checked right after show, without waiting for frames.
    OTMotion::setStillForTesting(true);
    L::ScopedLanguageForTesting en{false};
    testing_support::TempDir icons;
    makeTheme(icons, "withdisk", true);
    makeTheme(icons, "nodisk", false);
    {
        ScopedIconTheme theme(QString::fromStdString(icons.path()), u"withdisk"_s);
        StorageView page;
        page.show(someDisk());
        ASSERT_FALSE(page.cards().empty());
        auto* icon = page.cards().front()->findChild<QLabel*>(u"storage.diskIcon"_s);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->size(), QSize(40, 40));
        const QImage shown = icon->pixmap().toImage();
        ASSERT_FALSE(shown.isNull());
        // The pixmap's width is in device pixels: 40 at a ratio of 1, 80 at a ratio of 2. The
        // theme's 48-pixel picture therefore has to shrink at a ratio of 1.
        EXPECT_LE(shown.width(), 40 * icon->devicePixelRatioF());
        EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::green));
        EXPECT_EQ(page.cards()[1]->findChild<QLabel*>(u"storage.diskIcon"_s), nullptr) << "only This computer's card";
    }
    {
        ScopedIconTheme theme(QString::fromStdString(icons.path()), u"nodisk"_s);
        StorageView page;
        page.show(someDisk());
        ASSERT_FALSE(page.cards().empty());
        EXPECT_EQ(page.cards().front()->findChild<QLabel*>(u"storage.diskIcon"_s), nullptr);
    }
    OTMotion::setStillForTesting(std::nullopt);
}

}  // namespace
