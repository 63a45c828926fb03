#include "testing/TempDir.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QString helper = QStringLiteral(OZ_INSTANCE_HELPER);

QProcessEnvironment runtimeIn(const std::string& folder) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(folder));
    return env;
}

int forward(const QProcessEnvironment& env, const QStringList& args) {
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(helper, QStringList{QStringLiteral("forward"), QStringLiteral("zoru-test")} + args);
    EXPECT_TRUE(second.waitForFinished(10000));
    return second.exitCode();
}

TEST(SingleInstance, ASecondStartHandsItsLinkToTheFirstAndLeaves) {
    testing_support::TempDir runtime;
    const auto env = runtimeIn(runtime.path());
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(helper, {QStringLiteral("listen"), QStringLiteral("zoru-test")});
    ASSERT_TRUE(first.waitForReadyRead(10000));
    ASSERT_EQ(first.readLine().trimmed(), QByteArray("ready"));

    // Only this user may reach the socket.
    struct stat info {};
    ASSERT_EQ(::stat((runtime.path() + "/zoru-test").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);

    EXPECT_EQ(forward(env, {QStringLiteral("ostrel-code://check"), QStringLiteral("second arg")}), 0);
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.readAll().trimmed(), QByteArray("got: ostrel-code://check|second arg"));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST(SingleInstance, WithNobodyListeningTheStartGoesOnByItself) {
    testing_support::TempDir runtime;
    EXPECT_EQ(forward(runtimeIn(runtime.path()), {QStringLiteral("ostrel-code://check")}), 3);
}

TEST(SingleInstance, ASocketLeftByAnEndedRunIsTakenOver) {
    testing_support::TempDir runtime;
    runtime.write("zoru-test", "stale");
    const auto env = runtimeIn(runtime.path());
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(helper, {QStringLiteral("listen"), QStringLiteral("zoru-test")});
    ASSERT_TRUE(first.waitForReadyRead(10000));
    EXPECT_EQ(first.readLine().trimmed(), QByteArray("ready"));
    EXPECT_EQ(forward(env, {}), 0);
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.readAll().trimmed(), QByteArray("got:"));
}

}  // namespace
