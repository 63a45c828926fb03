/*
 * Exercises two ways of passing on a named event: a center that calls observers inside the
 * process, and signals on the D-Bus session bus that reach other programs. The in-process tests
 * check the calls directly, with observers added, removed and posting in the middle of a post. The
 * bus tests collect what a subscription hears in an Inbox, on which the test thread waits, and
 * they are skipped without a session bus. The last test needs the opposite, so it cuts a child
 * process off from the bus and judges it by its exit code.
 */
#include "platform/Notifications.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;
using nlohmann::json;

namespace {

// ---- In-process ----------------------------------------------------------------

TEST(NotificationCenter, ObserversOfTheNameRunInTheOrderAdded) {
    NotificationCenter center;
    std::vector<std::string> calls;
    center.observe("changed", [&](const Notification& n) { calls.push_back("first " + n.userInfo.dump()); });
    center.observe("other", [&](const Notification&) { calls.push_back("other"); });
    center.observe("changed", [&](const Notification& n) { calls.push_back("second " + n.name); });

    center.post("changed", json{{"menuBar", true}});
    EXPECT_EQ(calls, (std::vector<std::string>{"first {\"menuBar\":true}", "second changed"}));

    calls.clear();
    center.post("changed");
    // A post without user info hands observers a null JSON value, which dumps as "null".
    EXPECT_EQ(calls.front(), "first null");
}

TEST(NotificationCenter, ARemovedObserverIsNoLongerCalled) {
    NotificationCenter center;
    int calls = 0;
    auto token = center.observe("changed", [&](const Notification&) { ++calls; });
    center.post("changed");
    center.remove(token);
    center.remove(token);  // twice is harmless
    center.post("changed");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, ObserversMayRemoveThemselvesAndOthersAndPostDuringAPost) {
    NotificationCenter center;
    std::vector<std::string> calls;
    // Declared before the observers because the first one captures them by reference: each token
    // is known only once observe has returned, and that is before the first post.
    NotificationCenter::Token self = 0, later = 0;
    self = center.observe("changed", [&](const Notification&) {
        calls.push_back("self");
        center.remove(self);
        center.remove(later);
        // A post nested in a post. A center that held a plain mutex while calling its observers
        // would hang here.
        center.post("echo");
    });
    center.observe("echo", [&](const Notification&) { calls.push_back("echo"); });
    later = center.observe("changed", [&](const Notification&) { calls.push_back("later"); });

    center.post("changed");
    // Adds nothing to the calls: both observers of "changed" are gone, and "echo" is posted only
    // by the first of them.
    center.post("changed");
    // "later" was removed before its turn in the same post, so it never ran.
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "echo"}));
}

TEST(NotificationCenter, PostsFromManyThreadsReachEveryObserverWhileOthersComeAndGo) {
    NotificationCenter center;
    std::atomic<int> heard{0};
    center.observe("tick", [&](const Notification&) { ++heard; });
    std::atomic<bool> done{false};
    // Keeps changing the list of observers while the four posting threads go through it.
    std::thread churn([&] {
        while (!done) center.remove(center.observe("tick", [](const Notification&) {}));
    });
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < 500; ++i) center.post("tick");
        });
    for (auto& p : posters) p.join();
    // Set only after the posters are joined, so observers can come and go for as long as there are
    // posts.
    done = true;
    churn.join();
    // Exactly 2000: one lost or doubled call would show. The counter is atomic because several
    // threads post at once.
    EXPECT_EQ(heard, 4 * 500);
}

TEST(NotificationCenter, SharedIsOneCenter) {
    EXPECT_EQ(&NotificationCenter::shared(), &NotificationCenter::shared());
    bool heard = false;
    auto token = NotificationCenter::shared().observe("oz.test.shared", [&](const Notification&) { heard = true; });
    NotificationCenter::shared().post("oz.test.shared");
    // The shared center outlives this test, so an observer left behind would write to a local
    // variable that no longer exists.
    NotificationCenter::shared().remove(token);
    EXPECT_TRUE(heard);
}

// ---- Distributed ------------------------------------------------------------------

// What a subscription heard, for the test thread to wait on.
class Inbox {
public:
    // The returned function keeps a pointer to this Inbox, so the Inbox must outlive the
    // subscription that calls it. The tests declare the Inbox first, and it is therefore destroyed
    // last.
    std::function<void(const std::string&)> sink() {
        return [this](const std::string& object) {
            std::lock_guard lock(mutex_);
            objects_.push_back(object);
            arrived_.notify_all();
        };
    }
    // Waits until `count` objects arrived (or a generous time passed), then returns them all.
    std::vector<std::string> waitFor(size_t count, std::chrono::seconds limit = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        // The condition is checked under the lock, so objects that arrived before the wait count
        // too. After a timeout the caller gets whatever is there, and its comparison fails showing
        // that.
        arrived_.wait_for(lock, limit, [&] { return objects_.size() >= count; });
        return objects_;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::string> objects_;
};

class DistributedTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running.
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no D-Bus session bus (DBUS_SESSION_BUS_ADDRESS is unset); "
                            "scripts/test.sh runs the tests under dbus-run-session";
    }
    // A name no other test run on the same bus uses.
    std::string unique(const std::string& name) const {
        // The process id keeps runs apart, while repeated calls in one run give the same name, so
        // posts and subscriptions match.
        return "com.ostrel.test." + name + "." + std::to_string(::getpid());
    }
};

TEST_F(DistributedTest, APostReachesASubscriptionOfItsNameOnly) {
    Inbox inbox;
    distributed::Subscription subscription(unique("languageChanged"), inbox.sink());
    ASSERT_TRUE(subscription.active());

    // Signals from one sender arrive in order, so had the other name got
    // through, it would have come first.
    EXPECT_TRUE(distributed::post(unique("somethingElse"), "en"));
    EXPECT_TRUE(distributed::post(unique("languageChanged"), "ar"));
    EXPECT_TRUE(distributed::post(unique("languageChanged"), "عربي"));
    EXPECT_EQ(inbox.waitFor(2), (std::vector<std::string>{"ar", "عربي"}));
}

TEST_F(DistributedTest, ASignalFromAnotherProgramIsHeardAndAMalformedOneIgnored) {
    Inbox inbox;
    distributed::Subscription subscription(unique("fromOutside"), inbox.sink());
    ASSERT_TRUE(subscription.active());
    const std::string signal = std::string(distributed::interfaceName) + "." + distributed::signalName;
    // Sends the signal through the gdbus tool. It reads arguments as GVariant text, so a string
    // needs its own single quotes, and a bare 42 is a number.
    auto emit = [&](std::vector<std::string> arguments) {
        std::vector<std::string> argv = {"gdbus", "emit", "--session", "--object-path", distributed::objectPath,
                                         "--signal", signal};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        testing_support::run(argv);
    };
    emit({"'" + unique("fromOutside") + "'"});                  // one string instead of two
    emit({"'" + unique("fromOutside") + "'", "42"});            // a number as the object
    emit({"'" + unique("fromOutside") + "'", "'auto'"});
    // The well-formed signal goes last. Had a malformed one been passed on before it, the list
    // would not be "auto" alone.
    EXPECT_EQ(inbox.waitFor(1), std::vector<std::string>{"auto"});
}

TEST_F(DistributedTest, ADestroyedSubscriptionHearsNothingMore) {
    // Shared with the callback rather than captured by reference, so the counter lives as long as
    // anything can still call it.
    auto heardByOld = std::make_shared<std::atomic<int>>(0);
    {
        distributed::Subscription old(unique("stop"), [heardByOld](const std::string&) { ++*heardByOld; });
        ASSERT_TRUE(old.active());
    }
    Inbox inbox;
    distributed::Subscription fresh(unique("stop"), inbox.sink());
    EXPECT_TRUE(distributed::post(unique("stop"), "marker"));
    // Waiting for the marker shows that the signal really was delivered, which gives the zero
    // count of the old subscription its meaning.
    EXPECT_EQ(inbox.waitFor(1), std::vector<std::string>{"marker"});
    EXPECT_EQ(*heardByOld, 0);
}

TEST_F(DistributedTest, TextThatIsNotUtf8IsRefusedRatherThanSent) {
    // The byte 0xff never occurs in UTF-8.
    EXPECT_FALSE(distributed::post(unique("bad"), std::string("\xff\xfe", 2)));
    // The length is passed because the constructor would otherwise stop at the zero byte and make
    // the valid name "a".
    EXPECT_FALSE(distributed::post(std::string("a\0b", 3), "x"));
}

// Takes away the ways a D-Bus library finds a session bus: the address itself, autolaunch through
// the X display, and the socket in the runtime directory. This changes the environment of the
// whole process, so it is called only in the child of the test below. The directory is static so
// that it lasts until that process exits.
void leaveTheSessionBus() {
    static testing_support::TempDir runtime;  // no "bus" socket in it
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("DISPLAY");
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
}

[[noreturn]] void postAndSubscribeWithoutABus() {
    leaveTheSessionBus();
    bool posted = distributed::post("com.ostrel.test.nobus", "x");
    distributed::Subscription subscription("com.ostrel.test.nobus", [](const std::string&) {});
    // The exit code carries the result to the parent: 0 only if the post failed and the
    // subscription is inactive.
    std::exit(!posted && !subscription.active() ? 0 : 1);
}

TEST(Distributed, WithoutASessionBusPostFailsAndSubscriptionsStayInactive) {
    // In a fresh process, so that no bus connection is already open.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The empty pattern accepts any error output, so only the exit code decides.
    EXPECT_EXIT(postAndSubscribeWithoutABus(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
