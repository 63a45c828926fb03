// The Settings window's tests run on the offscreen platform with one screen
// tall enough for the whole page, so its height follows its content instead
// of the screen's edge.
#include <QApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv) {
    const QString config = QDir::temp().filePath(QStringLiteral("oz-settings-screen-%1.json").arg(::getpid()));
    QFile file(config);
    if (file.open(QIODevice::WriteOnly))
        file.write(R"({"screens": [{"name": "tall", "x": 0, "y": 0, "width": 1600, "height": 2000,
                       "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    const QByteArray platform = "offscreen:configfile=" + config.toUtf8();
    ::setenv("QT_QPA_PLATFORM", platform.constData(), 1);
    QApplication app(argc, argv);
    QFile::remove(config);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
