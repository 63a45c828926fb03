// ostrel-zoru: the desktop app. Fixes the interface language before anything
// is drawn, hands a link to an instance that already runs, else starts.

#include "app/AppRoot.h"
#include "app/SingleInstance.h"
#include "app/TrayAndUpdates.h"
#include "app/UpdateController.h"
#include "app/shell/AppLink.h"
#include "app/shell/DemoMode.h"
#include "app/shell/FamilyServices.h"
#include "config/AppConfig.h"
#include "config/Preferences.h"
#include "git/OstrelGit.h"
#include "language/L.h"
#include "language/OTLanguage.h"
#include "platform/Defaults.h"
#include "platform/Files.h"
#include "platform/Places.h"
#include "platform/Process.h"
#include "platform/Services.h"
#include "platform/VaultApp.h"
#include "ui/kit/Background.h"
#include "vault/VaultConnection.h"

#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QSocketNotifier>
#include <QUrl>

#include <csignal>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// The arguments that are links (the desktop passes one with %u).
QStringList links(const std::vector<std::string>& arguments) {
    QStringList out;
    for (std::size_t i = 1; i < arguments.size(); ++i)
        if (!arguments[i].starts_with('-') && shell::parseLink(arguments[i]) && arguments[i - 1] != "--shots")
            out << QString::fromStdString(arguments[i]);
    return out;
}

int quitPipe[2] = {-1, -1};

void askToQuit(int signal) {
    // A second one ends the process at once, should the first quit hang.
    std::signal(signal, SIG_DFL);
    const char byte = 1;
    const int saved = errno;
    (void)!::write(quitPipe[1], &byte, 1);
    errno = saved;
}

// Ctrl+C, a kill and a closed terminal quit as the menu's Quit does: the
// window's work is stopped and waited for, and a demo takes its sandbox along.
// The handler only writes a byte; the event loop reads it and quits. Caught
// from the start, so a signal that comes while the app starts up waits for
// the event loop instead of ending the process half-way.
void catchQuitSignals() {
    if (::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = askToQuit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

void quitOnCaughtSignals(QApplication& app) {
    if (quitPipe[0] < 0) return;
    auto* notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        while (::read(quitPipe[0], &byte, 1) > 0) {
        }
        QApplication::quit();
    });
}

// The demo's sandbox goes when main ends, also on the ways out before the
// demo's own start-up owns it (another demo already runs and took the link).
class RemoveSandboxAtExit {
public:
    ~RemoveSandboxAtExit() {
        if (base) (void)platform::files::removeTree(*base);
    }
    std::optional<std::string> base;
};

}  // namespace

int main(int argc, char** argv) {
    catchQuitSignals();
    platform::installFileErrorWords(L::fileError);
    platform::places::captureArguments(argc, argv);
    const auto& arguments = platform::places::arguments();
    const auto flags = shell::LaunchFlags::parse(arguments);
    RemoveSandboxAtExit sandboxGoes;
    // The demo enters its sandbox before anything opens a settings file, so
    // even the language's settings are written there and not in the user's.
    if (flags.demo) {
        auto sandbox = shell::startDemo();
        if (!sandbox) {
            std::fprintf(stderr, "ostrel: %s\n",
                         L::format("The demo could not start: {reason}", "تعذّر بدء العرض التجريبي: {reason}",
                                   {{"reason", L::Value{sandbox.error().message, true, false}}})
                             .c_str());
            return 1;
        }
        sandboxGoes.base = sandbox->base();
    } else {
        platform::Services bundle = platform::Services::fromProcess();
        bundle.versionsTool = OstrelGit::testStore();
        platform::installServices(std::move(bundle));
    }
    platform::ignoreBrokenPipes();
    L::prepareLaunch(OTLanguage::Stores::standard(), true);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ostrel Zoru"));
    QApplication::setApplicationVersion(QStringLiteral(OZ_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("ostrel-zoru"));
    // The installed icon, also for the window's own header.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/ostrel-zoru.svg")));
    QApplication::setQuitOnLastWindowClosed(false);
    if (L::isArabic()) QApplication::setLayoutDirection(Qt::RightToLeft);
    quitOnCaughtSignals(app);
    // Standard output is the screenshot tool's; the words are for a person.
    if (flags.demo) std::fprintf(stderr, "%s\n", shell::quitHint().c_str());

    const QStringList opened = links(arguments);

    SingleInstance instance(instanceName(flags.demo));
    if (instance.forward(opened)) return 0;
    instance.listen();

    // The bundle installed above (the demo's or this computer's) is handed to
    // everything made from here on; nothing below looks it up.
    const platform::Services bundle = platform::services();

    // The tray and the update checks: made before the root and gone after it.
    AppRoot* started = nullptr;
    TrayAndUpdates trayAndUpdates(bundle.defaults,
                                  update::AppVersion{std::string(AppConfig::appName), OZ_VERSION, OZ_BUILD},
                                  TrayAndUpdates::runningInstall(*bundle.defaults));
    shell::ShellServices services;
    trayAndUpdates.install(services, [&started] { return started; });
    // The account, sign-on and the menu-bar app's status; the demo's stores
    // for them are its own (its bundle's secrets live in memory, the status
    // in its sandbox, and it tells the bus nothing: shell::demoServices) and
    // it starts no sign-on.
    shell::FamilyHost familyHost = shell::familyHost(bundle);
    familyHost.openInBrowser = [](const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); };
    familyHost.onMain = [](std::function<void()> work) { Background::post(std::move(work)); };
    familyHost.inBackground = [](std::function<void()> work) { Background::start(std::move(work)); };
    shell::addFamily(services, std::move(familyHost));

    std::unique_ptr<VaultDestination> vault;
    if (VaultMove::hasDestination(flags.demo, platform::vaultapp::isInstalled()))
        vault = VaultDestination::makeForApp(bundle.secrets);
    AppRoot root(flags, std::move(services), bundle, std::move(vault));
    started = &root;
    // The new version takes this process's place by exec: nothing quits, so
    // the window's work ends here and the socket goes for the new one.
    trayAndUpdates.updates().beforeRelaunch = [&root, &instance] {
        root.willTerminate();
        instance.close();
    };
    instance.onArguments = [&root](const QStringList& forwarded) {
        if (forwarded.isEmpty()) root.reopen();
        for (const auto& link : forwarded) root.openLink(link);
    };
    QObject::connect(&app, &QApplication::aboutToQuit, [&root] {
        DemoProjects::stopMaking();
        root.willTerminate();
    });
    root.start();
    for (const auto& link : opened) root.openLink(link);
    return QApplication::exec();
}
