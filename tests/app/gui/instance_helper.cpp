// Two real processes for the single-instance test: "listen NAME" waits for one
// forwarded start and prints its arguments; "forward NAME ARGS..." hands its
// arguments over and exits 0, or 3 when nobody listens.
#include "app/SingleInstance.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) return 2;
    SingleInstance instance(args[2]);
    if (args[1] == QStringLiteral("forward")) return instance.forward(args.mid(3)) ? 0 : 3;
    if (!instance.listen()) return 4;
    instance.onArguments = [](const QStringList& forwarded) {
        std::printf("got: %s\n", forwarded.join(QLatin1Char('|')).toUtf8().constData());
        std::fflush(stdout);
        QCoreApplication::quit();
    };
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
