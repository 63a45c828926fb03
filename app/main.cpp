// ostrel-zoru: the desktop app. Fixes the interface language before anything
// is drawn, hands a link to an instance that already runs, else starts.

#include "app/AppDelegate.h"
#include "app/SingleInstance.h"
#include "app/shell/AppLink.h"
#include "language/L.h"
#include "platform/Places.h"
#include "platform/Process.h"
#include "platform/Services.h"

#include <QApplication>
#include <QIcon>

namespace {

// The arguments that are links (the desktop passes one with %u).
QStringList links(const std::vector<std::string>& arguments) {
    QStringList out;
    for (std::size_t i = 1; i < arguments.size(); ++i)
        if (!arguments[i].starts_with('-') && shell::parseLink(arguments[i]) && arguments[i - 1] != "--shots")
            out << QString::fromStdString(arguments[i]);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    platform::installServices(platform::Services::fromProcess());
    platform::installFileErrorWords(L::fileError);
    platform::places::captureArguments(argc, argv);
    platform::ignoreBrokenPipes();
    L::prepareLaunch(true);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ostrel Zoru"));
    QApplication::setApplicationVersion(QStringLiteral(OZ_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("ostrel-zoru"));
    // The installed icon, also for the window's own header.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/ostrel-zoru.svg")));
    QApplication::setQuitOnLastWindowClosed(false);
    if (L::isArabic()) QApplication::setLayoutDirection(Qt::RightToLeft);

    const auto& arguments = platform::places::arguments();
    const auto flags = shell::LaunchFlags::parse(arguments);
    const QStringList opened = links(arguments);

    SingleInstance instance(instanceName(flags.demo));
    if (instance.forward(opened)) return 0;
    instance.listen();

    AppDelegate delegate(flags, shell::ShellServices{});
    instance.onArguments = [&delegate](const QStringList& forwarded) {
        if (forwarded.isEmpty()) delegate.reopen();
        for (const auto& link : forwarded) delegate.openLink(link);
    };
    QObject::connect(&app, &QApplication::aboutToQuit, [&delegate] { delegate.willTerminate(); });
    delegate.start();
    for (const auto& link : opened) delegate.openLink(link);
    return QApplication::exec();
}
