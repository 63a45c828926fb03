// The demo window says how to leave the demo, along its foot, in the
// interface's language; the user's own window has no such line.

#include "app/DemoScript.h"
#include "app/shell/DemoMode.h"
#include "language/L.h"
#include "testing/TempDir.h"
#include "ui/views/Theme.h"
#include "ui/window/MainWindowController.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace {

TEST(DemoNotice, TheDemoWindowSaysHowToQuitInItsLanguage) {
    for (const bool arabic : {false, true}) {
        SCOPED_TRACE(arabic ? "Arabic" : "English");
        testing_support::FakeHome home;
        L::ScopedLanguageForTesting language{arabic};
        shell::LaunchFlags flags;
        flags.demo = true;
        DemoScript demo(flags);
        MainWindowController main(demo.sources(platform::inPlace()));
        main.showWindow();
        QApplication::processEvents();
        ASSERT_NE(main.notice(), nullptr);
        EXPECT_TRUE(main.notice()->isVisible());
        EXPECT_EQ(main.notice()->text().toStdString(), shell::quitHint());
        EXPECT_NE(main.notice()->text().toStdString().find("Ctrl+Q"), std::string::npos);
        // Whole, not cut to one line.
        EXPECT_GE(main.notice()->height(), main.notice()->heightForWidth(main.notice()->width()));
    }
}

TEST(DemoNotice, TheUsersOwnWindowHasNoNotice) {
    testing_support::FakeHome home;
    MainWindowController main(WindowSources::system(platform::inPlace()));
    EXPECT_EQ(main.notice(), nullptr);
}

}  // namespace
