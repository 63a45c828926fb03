#include "app/DemoScript.h"

#include "app/shell/DemoMode.h"
#include "platform/Files.h"
#include "ui/window/Background.h"
#include "ui/window/MainWindowController.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <cstdio>

namespace {

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

DemoScript::DemoScript(shell::LaunchFlags flags, MainWindowController& main)
    : flags_(std::move(flags)), main_(main) {}

DemoScript::~DemoScript() {
    if (sandbox_) (void)platform::files::removeTree(sandbox_->base());
}

void DemoScript::run() {
    if (flags_.shots) (void)platform::files::makeFolders(*flags_.shots);

    auto base = DemoProjects::makeBase();
    if (!base) {
        say("DEMO failed: " + base.error().message);
        return;
    }
    sandbox_ = *base;
    shell::enterDemo(*sandbox_);
    main_.demoRoots = sandbox_->roots();
    main_.demoDerivedData = sandbox_->derivedData();
    main_.demoDocker = Docker::Leftovers{1830000000, 640000000};
    main_.demoDestination = sandbox_->saved();
    main_.isScanning = true;  // busy until the sandbox is there and scanned

    DemoProjects sandbox = *sandbox_;
    background::run(
        this, [sandbox]() mutable { return sandbox.make().ok(); }, [this](bool) { sandboxReady(); });
}

void DemoScript::sandboxReady() {
    say("window: " + std::to_string(main_.window()->winId()));
    say("DEMO projects in " + sandbox_->base());
    // Only the first finished scan starts the tour; a rescan does not.
    main_.onScanned = [this] {
        DemoScript* self = this;  // the hook is gone after the next line
        self->main_.onScanned = nullptr;
        self->firstScanDone();
    };
    main_.isScanning = false;
    main_.startScan();
}

void DemoScript::firstScanDone() {
    if (!flags_.shots) return;
    // The tour comes with the detail pane; until then it is one picture of
    // the window after the first scan.
    const std::string shot = *flags_.shots + "/01-overview.png";
    if (main_.window()->grab().save(QString::fromStdString(shot), "PNG")) say("SHOT " + shot);
    if (flags_.quit) {
        say("DEMO done");
        QApplication::quit();
    }
}
