#include "app/DemoScript.h"

#include "app/shell/DemoMode.h"
#include "platform/Files.h"
#include "ui/window/Background.h"
#include "ui/window/MainWindowController.h"

#include "language/L.h"
#include "ui/kit/OT.h"
#include "ui/views/Treemap.h"

#include <QApplication>
#include <QTimer>
#include <QPixmap>
#include <QWidget>

#include <cstdio>

namespace {

// The tour comes with the detail pane; until then, pictures of the dashboard
// with its list, a filtered list, the storage page and the treemap, in both
// looks, named after the interface language.
struct Shot {
    const char* name;
    OT::Look look;
    Sidebar::Section section;
    bool treemapOnly;
    const char* project = nullptr;  // selected, so the detail pane shows its page
};
const Shot shots[] = {
    {"overview", OT::Look::light, Sidebar::Section::overview, false},
    {"clutter", OT::Look::light, Sidebar::Section::spaceToFree, false},
    {"storage", OT::Look::light, Sidebar::Section::storage, false},
    {"treemap", OT::Look::light, Sidebar::Section::overview, true},
    {"detail", OT::Look::light, Sidebar::Section::overview, false, "storefront-web"},
    {"detail-copy", OT::Look::light, Sidebar::Section::overview, false, "old-portfolio"},
    {"overview", OT::Look::dark, Sidebar::Section::overview, false},
    {"clutter", OT::Look::dark, Sidebar::Section::spaceToFree, false},
    {"storage", OT::Look::dark, Sidebar::Section::storage, false},
    {"treemap", OT::Look::dark, Sidebar::Section::overview, true},
    {"detail", OT::Look::dark, Sidebar::Section::overview, false, "storefront-web"},
    {"detail-copy", OT::Look::dark, Sidebar::Section::overview, false, "old-portfolio"},
};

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
    shot(0);
}

void DemoScript::shot(std::size_t index) {
    if (index == std::size(shots)) {
        OT::apply(OT::Look::system);
        if (flags_.quit) {
            say("DEMO done");
            QApplication::quit();
        }
        return;
    }
    const Shot& step = shots[index];
    OT::apply(step.look);
    main_.showSection(step.section);
    main_.select(std::nullopt);
    if (step.project) main_.selectNamed(step.project);
    // The storage page's facts and a project's impact report are made on a
    // worker: give them time.
    const int wait = step.section == Sidebar::Section::storage || step.project ? 2500 : 400;
    QTimer::singleShot(wait, this, [this, index, &step] {
        QWidget* target = step.treemapOnly ? static_cast<QWidget*>(main_.treemap()) : main_.window();
        const std::string file = *flags_.shots + "/" + (index < 9 ? "0" : "") + std::to_string(index + 1) + "-" + step.name + "-" +
                                 (step.look == OT::Look::dark ? "dark" : "light") + "-" + (L::isArabic() ? "ar" : "en") + ".png";
        if (target->grab().save(QString::fromStdString(file), "PNG")) say("SHOT " + file);
        shot(index + 1);
    });
}
