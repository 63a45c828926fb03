/*
 * Builds the demo projects in a sandbox, points the app at them and drives the Qt event loop while
 * a test waits. makeSandbox comes first and leaveSandbox undoes it in reverse. scanAndSettle uses
 * waitFor twice, for the scan and then for the measuring.
 */
#include "testing/qt/DemoWindow.h"

#include "cleanup/Journal.h"
#include "platform/Files.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTTurns.h"
#include "ui/kit/Background.h"
#include "ui/window/MainWindowController.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

namespace testing_support {

void DemoWindow::makeSandbox() {
    OTMotion::setStillForTesting(true);
    auto made = DemoProjects::makeBase();
    // A failed assertion only returns from this function, so the caller carries on and the sandbox
    // may be null.
    ASSERT_TRUE(made.ok());
    sandbox = std::make_unique<DemoProjects>(*made);
    ASSERT_TRUE(sandbox->make(OstrelGit::Tool(platform::inPlace())).ok());
    onSandbox = std::make_unique<ScopedSandbox>(sandbox->home(), sandbox->support(),
                                                std::make_shared<FolderTrash>(sandbox->trash()));
}

void DemoWindow::leaveSandbox() {
    // The window's pool work may still read the seams about to be put back.
    Background::finishAll();
    onSandbox.reset();
    OTMotion::setStillForTesting(std::nullopt);
    if (sandbox) (void)platform::files::removeTree(sandbox->base());
    sandbox.reset();
}

// Calls `done` repeatedly, and once more at the end, so it must bear being asked again.
bool DemoWindow::waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void DemoWindow::scanAndSettle(MainWindowController& main) {
    bool scanned = false;
    main.setOnScanned([&] { scanned = true; });
    main.scan().start();
    const bool finished = waitFor([&] { return scanned; });
    // Must precede the assertion, which returns early on failure.
    main.setOnScanned(nullptr);  // `scanned` ends with this call
    ASSERT_TRUE(finished);
    ASSERT_TRUE(waitFor([&] { return !main.model().measuring() && OTTurns::waiting() == 0; }));
}

}  // namespace testing_support
