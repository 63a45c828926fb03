// The page a new window opens on while the first scan looks: its large orb
// assembles, and in the smallest window, in either language, nothing on it is
// cut.

#include "tests/ui/window/ReadingFaults.h"
#include "language/L.h"
#include "ui/kit/OTOrbLoader.h"
#include "ui/window/ScanPage.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(LookingPage, ItsLargeOrbAssemblesAndNothingIsCutInTheSmallestWindow) {
    for (bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        L::ScopedLanguageForTesting language(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        ScanPage page;
        page.resize(1100 - 220, 720 - 52);
        page.show(arabic ? "١٢ مشروعًا" : "12 projects", "storefront-web", 0.4);
        page.QWidget::show();
        QApplication::processEvents();
        // The orb has no meta-object of its own: found by its C++ type.
        std::vector<OTOrbLoader*> orbs;
        for (QWidget* w : page.findChildren<QWidget*>())
            if (auto* orb = dynamic_cast<OTOrbLoader*>(w)) orbs.push_back(orb);
        ASSERT_EQ(orbs.size(), 1u);
        EXPECT_EQ(orbs[0]->mode(), OTOrbLoader::Mode::assemble);
        EXPECT_EQ(orbs[0]->size(), QSize(260, 260));
        EXPECT_TRUE(page.rect().contains(QRect(orbs[0]->mapTo(&page, QPoint(0, 0)), orbs[0]->size())));
        const QStringList faults = testing_support::readingFaults(&page);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u"\n"_s).toStdString();
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
}

}  // namespace
