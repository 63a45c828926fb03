/*
 * Starts a helper program as real child processes to check that one run listens on a local socket
 * and a later run hands its arguments to it. The tests point the helper's environment at temporary
 * folders, so listener and forwarder agree on a socket place that belongs to the test. The
 * listener prints "ready" once it can be reached, then "got:" with what it received, and ends.
 * Results travel as exit codes: forwarding gives 0 when the arguments were handed over and 3 when
 * they were not, and listening gives 4 when the folder is refused.
 */
#include "platform/Files.h"
#include "testing/TempDir.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// The build passes the helper's path as a macro, which must expand to a string literal for
// QStringLiteral to accept it.
const QString helper = QStringLiteral(OZ_INSTANCE_HELPER);

// Changes a copy of the environment, so the test process itself keeps its own.
QProcessEnvironment runtimeIn(const std::string& folder) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(folder));
    return env;
}

// Blocks until the forwarding run ends and gives its exit code. The wait is checked with EXPECT
// because an ASSERT returns without a value, which a function returning int cannot do.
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
    // The forwarder must not start before the listener is up, or it would find nobody and give 3.
    ASSERT_TRUE(first.waitForReadyRead(10000));
    ASSERT_EQ(first.readLine().trimmed(), QByteArray("ready"));

    // Only this user may reach the socket.
    struct stat info {};
    ASSERT_EQ(::stat((runtime.path() + "/zoru-test").c_str(), &info), 0);
    // The mask keeps the group and other bits: 0700 gives 0 and passes, while 0755 leaves 055 and
    // fails.
    EXPECT_EQ(info.st_mode & 077, 0u);

    // The space in the second argument shows that arguments arrive whole: the listener joins them
    // with "|", not at spaces.
    EXPECT_EQ(forward(env, {QStringLiteral("ostrel-code://check"), QStringLiteral("second arg")}), 0);
    // The listener ends by itself after one message. The "ready" line was already read, so what
    // remains is the message alone.
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.readAll().trimmed(), QByteArray("got: ostrel-code://check|second arg"));
    EXPECT_EQ(first.exitCode(), 0);
}

// Removing one variable forces the fallback to the temporary folder, and setting TMPDIR keeps that
// fallback inside the test's own folder.
QProcessEnvironment withoutRuntime(const std::string& temporary) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("TMPDIR"), QString::fromStdString(temporary));
    return env;
}

// Without a runtime folder the socket must not lie in the shared temporary
// folder, where another user could make it first and be handed every link.
TEST(SingleInstance, WithoutARuntimeFolderTheSocketLiesInAPrivateFolderOfTheUsersOwn) {
    testing_support::TempDir shared;
    // Must match the name the helper works out: for user id 1000 it ends in "ostrel-zoru-1000".
    const std::string own = shared.path() + "/ostrel-zoru-" + std::to_string(::getuid());
    // Left open by someone: it is made private before use.
    ASSERT_EQ(::mkdir(own.c_str(), 0777), 0);
    // The umask cuts the mode given to mkdir, for example 0777 to 0755 under 022, so chmod sets
    // the open mode in full.
    ASSERT_EQ(::chmod(own.c_str(), 0777), 0);
    const auto env = withoutRuntime(shared.path());
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(helper, {QStringLiteral("listen"), QStringLiteral("zoru-test")});
    ASSERT_TRUE(first.waitForReadyRead(10000));
    ASSERT_EQ(first.readLine().trimmed(), QByteArray("ready"));
    EXPECT_FALSE(platform::files::exists(shared.path() + "/zoru-test"));
    struct stat info {};
    ASSERT_EQ(::stat(own.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((own + "/zoru-test").c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));

    // The forwarder gets the same environment, so it has to arrive at the same private folder by
    // itself.
    EXPECT_EQ(forward(env, {QStringLiteral("ostrel-code://check")}), 0);
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.readAll().trimmed(), QByteArray("got: ostrel-code://check"));
    EXPECT_FALSE(platform::files::exists(own)) << "the private folder goes when the run ends";
}

// A killed run leaves its socket in the private folder: the next run takes
// it over, and when that run ends nothing is left.
TEST(SingleInstance, AKilledRunsLeftoversGoWhenTheNextRunEnds) {
    testing_support::TempDir shared;
    const std::string own = shared.path() + "/ostrel-zoru-" + std::to_string(::getuid());
    const auto env = withoutRuntime(shared.path());
    QProcess killed;
    killed.setProcessEnvironment(env);
    killed.start(helper, {QStringLiteral("listen"), QStringLiteral("zoru-test")});
    ASSERT_TRUE(killed.waitForReadyRead(10000));
    // On Unix this sends SIGKILL, which the helper cannot handle, so none of its own clean-up
    // runs.
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(10000));
    // Makes sure there is a leftover at all; otherwise the rest would pass without testing a
    // takeover.
    ASSERT_TRUE(platform::files::exists(own + "/zoru-test"));

    QProcess next;
    next.setProcessEnvironment(env);
    next.start(helper, {QStringLiteral("listen"), QStringLiteral("zoru-test")});
    ASSERT_TRUE(next.waitForReadyRead(10000));
    EXPECT_EQ(next.readLine().trimmed(), QByteArray("ready"));
    // Forwarding no arguments is still a message, and it is what lets the listening run end.
    EXPECT_EQ(forward(env, {}), 0);
    ASSERT_TRUE(next.waitForFinished(10000));
    EXPECT_FALSE(platform::files::exists(own));
}

// A link where the folder should be (another user's doing) is never followed:
// the start neither forwards nor listens there.
TEST(SingleInstance, ALinkInPlaceOfThePrivateFolderIsNotUsed) {
    testing_support::TempDir shared;
    testing_support::TempDir elsewhere;
    const std::string own = shared.path() + "/ostrel-zoru-" + std::to_string(::getuid());
    ASSERT_EQ(::symlink(elsewhere.path().c_str(), own.c_str()), 0);
    QProcess first;
    first.setProcessEnvironment(withoutRuntime(shared.path()));
    first.start(helper, {QStringLiteral("listen"), QStringLiteral("zoru-test")});
    // A refusing listener never prints "ready", so the test waits for its end instead.
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitCode(), 4);
    EXPECT_EQ(forward(withoutRuntime(shared.path()), {QStringLiteral("ostrel-code://check")}), 3);
    // The link's target stays empty: neither run made a socket or anything else through the link.
    EXPECT_TRUE(platform::files::names(elsewhere.path()).empty());
}

TEST(SingleInstance, WithNobodyListeningTheStartGoesOnByItself) {
    testing_support::TempDir runtime;
    EXPECT_EQ(forward(runtimeIn(runtime.path()), {QStringLiteral("ostrel-code://check")}), 3);
}

TEST(SingleInstance, ASocketLeftByAnEndedRunIsTakenOver) {
    testing_support::TempDir runtime;
    // An ordinary file stands in for the old socket. Nobody answers at that path, so the listener
    // has to replace it before it can report "ready".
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
