// The demo window says how to leave the demo, along its foot, in the
// interface's language; the user's own window has no such line. What the demo
// window keeps and removes stays in its sandbox.

#include "app/DemoScript.h"
#include "app/shell/DemoMode.h"
#include "cleanup/Journal.h"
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

// The window is handed the demo's own settings file and Trash folder from
// the start, not the user's, so nothing it records reaches the user's.
TEST(DemoSources, TheDemoWindowIsHandedTheSandboxsStoreAndTrash) {
    testing_support::FakeHome home;
    const platform::Services user = platform::inPlace();
    shell::LaunchFlags flags;
    flags.demo = true;
    DemoScript demo(flags);
    const WindowSources sources = demo.sources(user);
    ASSERT_TRUE(sources.savedFolder.has_value()) << "the sandbox was made";

    ASSERT_NE(sources.defaults, nullptr);
    EXPECT_NE(sources.defaults->path(), user.defaults->path());
    EXPECT_TRUE(sources.defaults->path().ends_with("/.config/ostrel/" + std::string(shell::demoSuite) + ".json"))
        << sources.defaults->path();
    const auto* folder = dynamic_cast<const FolderTrash*>(sources.trash.get());
    ASSERT_NE(folder, nullptr) << "the desktop's Trash is never the demo's";
    EXPECT_FALSE(folder->holds(home.dir().mkdir("Developer/web/node_modules")));
}

TEST(DemoNotice, TheUsersOwnWindowHasNoNotice) {
    testing_support::FakeHome home;
    MainWindowController main(WindowSources::system(platform::inPlace()));
    EXPECT_EQ(main.notice(), nullptr);
}

}  // namespace
