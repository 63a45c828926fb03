/*
 * Makes the demo's sample home on disk and checks it from outside, by walking folders, reading
 * file information and running git. The DemoSandbox tests share one sandbox, built twice before
 * the first of them runs, so they must only read it. The DemoProjectsSafety tests use temporary
 * folders of their own to check which folders make() refuses, which ones a sweep removes, and what
 * is written when git cannot be run.
 */
#include "app/shell/DemoProjects.h"

#include "platform/Files.h"
#include "platform/Process.h"
#include "platform/GitRunner.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <map>

namespace {

using testing_support::TempDir;

// The whole tree below `base` as path -> "d", "l" or the file's apparent size,
// leaving out git's own files, which hold times of their making.
std::map<std::string, std::string> tree(const std::string& base) {
    std::map<std::string, std::string> out;
    platform::files::walk(base, [&](const platform::files::WalkEntry& e) {
        // Keeps the leading "/", which the comparisons below rely on.
        std::string rel = e.path.substr(base.size());
        // Only a folder is cut short here. In a linked worktree .git is a plain file, so it is
        // recorded by its size like any other.
        if (rel.ends_with("/.git") && S_ISDIR(e.info.st_mode)) {
            out[rel] = "git";
            return platform::files::WalkAction::skipChildren;
        }
        // A bare repository has no .git folder inside, so the check above would miss it and git's
        // own files would enter the comparison.
        if (rel == "/FakeGitHub/storefront-web.git") {
            out[rel] = "bare";
            return platform::files::WalkAction::skipChildren;
        }
        out[rel] = S_ISDIR(e.info.st_mode) ? "d" : S_ISLNK(e.info.st_mode) ? "l" : std::to_string(e.info.st_size);
        return platform::files::WalkAction::proceed;
    });
    return out;
}

// Apparent bytes of every file below `folder`, in decimal megabytes.
long long megabytes(const std::string& folder) {
    long long bytes = 0;
    platform::files::walk(folder, [&](const platform::files::WalkEntry& e) {
        // st_size is the apparent length, so a sparse file counts in full however few blocks it
        // takes on disk. Links and folders add nothing.
        if (S_ISREG(e.info.st_mode)) bytes += e.info.st_size;
        return platform::files::WalkAction::proceed;
    });
    // Whole megabytes, rounded down: 3,999,999 bytes give 3.
    return bytes / 1000000;
}

// Runs git in `folder` and returns its output without the trailing newlines, so one-line answers
// compare directly. Newlines between lines stay, and callers search such output with find.
std::string git(const std::string& folder, const std::vector<std::string>& args) {
    platform::ProcessRequest r;
    r.executable = platform::git::program();
    r.arguments = {"-C", folder};
    r.arguments.insert(r.arguments.end(), args.begin(), args.end());
    auto out = platform::runProcess(r);
    std::string text = out.output;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

class DemoSandbox : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tmp_ = new TempDir("oz-demo-");
        // Redirects the temporary folder for this function only, which is long enough for
        // makeBase() to put the sandbox inside tmp_.
        testing_support::ScopedTmpdir scoped(tmp_->path());
        auto made = DemoProjects::makeBase();
        ASSERT_TRUE(made.ok());
        demo_ = new DemoProjects(*made);
        // Taken once and passed to both calls of make(), so the ages checked later are measured
        // from the very moment the sandbox was dated from.
        now_ = platform::Clock::now();
        ASSERT_TRUE(demo_->make(now_, platform::git::program()).ok());
        // Must be taken between the two calls: it is the first result, against which
        // MadeTwiceGivesTheSameTree compares what the second call left.
        first_ = new std::map<std::string, std::string>(tree(demo_->base()));
        ASSERT_TRUE(demo_->make(now_, platform::git::program()).ok());
    }
    static void TearDownTestSuite() {
        // tmp_ goes last, since the sandbox lies inside its folder.
        delete first_;
        delete demo_;
        delete tmp_;
    }
    // Plain joining, so a name such as "../Documents/old-portfolio" can step out of Developer.
    static std::string dev(const std::string& name) { return demo_->home() + "/Developer/" + name; }

    static inline TempDir* tmp_ = nullptr;
    static inline DemoProjects* demo_ = nullptr;
    static inline platform::TimePoint now_;
    static inline std::map<std::string, std::string>* first_ = nullptr;
};

TEST_F(DemoSandbox, LivesInAPrivateFolderNamedAfterTheAppUnderTheTemporaryFolder) {
    EXPECT_EQ(platform::files::parent(demo_->base()), tmp_->path());
    EXPECT_TRUE(platform::files::lastComponent(demo_->base()).starts_with("Ostrel Zoru Demo-"));
    struct stat info {};
    ASSERT_EQ(::stat(demo_->base().c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions. The sweep depends on this mode
    // too: it passes over a marked folder with 0755.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(DemoSandbox, MadeTwiceGivesTheSameTree) {
    // Compares paths, kinds and file sizes, not contents or dates.
    EXPECT_EQ(tree(demo_->base()), *first_);
    // Two empty trees would also be equal, so the size shows that something was made.
    EXPECT_GT(first_->size(), 100u);
}

TEST_F(DemoSandbox, ClutterHasTheListedApparentSizes) {
    struct Row { std::string folder; long long mb; };
    const std::vector<Row> rows = {
        {"storefront-web/node_modules", 1200}, {"storefront-web/.next", 338},
        {"storefront-web/.assistant/worktrees/agent-checkout-copy/node_modules", 698},
        {"storefront-web copy/node_modules", 1066}, {"ml-notebooks/.venv", 908},
        {"ml-notebooks/src/__pycache__", 3}, {"pathfinder-rs/target", 2262}, {"TidyNotes/Pods", 642},
        {"android-companion/.gradle", 422}, {"design-tokens/node_modules", 214}, {"design-tokens/.turbo", 58},
        {"../Documents/old-portfolio/node_modules", 478},
    };
    long long total = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.folder);
        EXPECT_EQ(megabytes(dev(row.folder)), row.mb);
        total += row.mb;
    }
    // Has its own accessor and no row in the table, so it is checked and added separately.
    EXPECT_EQ(megabytes(demo_->derivedData()), 3370);
    total += 3370;
    // The rows come to 8289 and derived data adds 3370. Each part is rounded down before adding,
    // so a changed size means changing its row and this sum.
    EXPECT_EQ(total, 11659);  // "about 11.7 GB"
}

TEST_F(DemoSandbox, StorefrontHasItsBranchesWorktreesAndUnpushedWork) {
    const auto p = dev("storefront-web");
    EXPECT_EQ(git(p, {"branch", "--show-current"}), "fix/cart-badge");
    // Empty although .env.local is there, as checked below: git lists untracked files here unless
    // they are ignored.
    EXPECT_EQ(git(p, {"status", "--porcelain"}), "");
    const auto merged = git(p, {"branch", "--merged", "main", "--format=%(refname:short)"});
    EXPECT_NE(merged.find("feature/promo-banner"), std::string::npos);
    EXPECT_EQ(merged.find("release/2026-10"), std::string::npos);
    EXPECT_EQ(git(p, {"rev-list", "--count", "origin/main..main"}), "3");
    // Reads the address as stored. "remote get-url" would show it after any insteadOf rewriting.
    EXPECT_EQ(git(p, {"config", "remote.origin.url"}), "https://github.com/northwind/storefront-web.git");
    // Fetches of the GitHub address reach the local bare copy.
    EXPECT_EQ(git(p, {"ls-remote", "origin", "refs/heads/release/2026-10"}).empty(), false);
    const auto worktrees = git(p, {"worktree", "list", "--porcelain"});
    EXPECT_NE(worktrees.find("branch refs/heads/agent/checkout-copy"), std::string::npos);
    EXPECT_NE(worktrees.find("branch refs/heads/agent/search"), std::string::npos);
    EXPECT_EQ(git(p + "/.assistant/worktrees/agent-search", {"status", "--porcelain"}), "?? src/search-draft.ts");
    EXPECT_TRUE(platform::files::isRegularFile(p + "/.env.local"));
    // Two large files in the first commit.
    EXPECT_EQ(git(p, {"cat-file", "-s", "HEAD~6:design/homepage-v1.psd"}), "38000000");
}

TEST_F(DemoSandbox, OtherRepositoriesMatchTheirDescriptions) {
    const auto gateway = dev("api-gateway");
    const auto merged = git(gateway, {"branch", "--merged", "main", "--format=%(refname:short)"});
    EXPECT_NE(merged.find("feature/auth"), std::string::npos);
    EXPECT_NE(merged.find("fix/timeouts"), std::string::npos);
    EXPECT_EQ(merged.find("experiment/grpc"), std::string::npos);
    // Present when the sandbox is made without git, as the last test shows, but gone from the
    // working folder here.
    EXPECT_FALSE(platform::files::exists(gateway + "/testdata/dump.sql"));
    EXPECT_EQ(git(gateway, {"rev-list", "--count", "origin/main..main"}), "0");

    EXPECT_EQ(git(dev("ml-notebooks"), {"remote"}), "");
    EXPECT_EQ(git(dev("pathfinder-rs"), {"remote", "get-url", "origin"}), "git@github.com:northwind/pathfinder-rs.git");
    EXPECT_EQ(git(dev("android-companion"), {"rev-list", "--count", "origin/main..main"}), "1");
    EXPECT_EQ(git(dev("storefront-web copy"), {"config", "remote.origin.url"}),
              "https://github.com/northwind/storefront-web.git");
    EXPECT_FALSE(platform::files::exists(demo_->home() + "/Documents/old-portfolio/.git"));
    EXPECT_TRUE(platform::files::isDirectory(demo_->saved()));
    // The sandbox starts without a Trash folder.
    EXPECT_FALSE(platform::files::exists(demo_->trash()));
}

TEST_F(DemoSandbox, DatesAreRelativeToTheRun) {
    // Turns git's %ct, seconds since 1970 as text, into days before now_. The tolerance of 0.01
    // day used below is 864 seconds, a little over 14 minutes.
    auto daysAgo = [](const std::string& unixSeconds) {
        double then = std::stod(unixSeconds);
        return (platform::secondsSince1970(now_) - then) / 86400.0;
    };
    EXPECT_NEAR(daysAgo(git(dev("ml-notebooks"), {"log", "-1", "--format=%ct"})), 245, 0.01);
    struct stat info {};
    ASSERT_EQ(::stat((dev("storefront-web copy") + "/package.json").c_str(), &info), 0);
    EXPECT_NEAR((platform::secondsSince1970(now_) - info.st_mtime) / 86400.0, 150, 0.01);
    // Inside .git nothing was aged; the .git folder itself was.
    ASSERT_EQ(::stat((dev("storefront-web copy") + "/.git/HEAD").c_str(), &info), 0);
    // HEAD keeps the time it was really written, so it is less than a day old while the folder
    // around it shows 150 days.
    EXPECT_LT((platform::secondsSince1970(now_) - info.st_mtime) / 86400.0, 1);
    ASSERT_EQ(::stat((dev("storefront-web copy") + "/.git").c_str(), &info), 0);
    EXPECT_NEAR((platform::secondsSince1970(now_) - info.st_mtime) / 86400.0, 150, 0.01);
}

TEST(DemoProjectsSafety, RefusesAFolderItDidNotMake) {
    TempDir tmp;
    tmp.write("mine/keep.txt", "precious");
    ::chmod((tmp / "mine").c_str(), 0700);
    DemoProjects notOurs(tmp / "mine");
    // A git that cannot be run does not make make() fail, as the last test shows, so this failure
    // comes from the check of the folder. The mode is already 0700; what is absent is the mark.
    EXPECT_FALSE(notOurs.make(platform::Clock::now(), "/nonexistent/git").ok());
    EXPECT_TRUE(platform::files::exists(tmp / "mine/keep.txt"));

    // A link to a real sandbox is refused too: the link could be swapped.
    tmp.write("real/" + std::string(DemoProjects::markName));
    ::chmod((tmp / "real").c_str(), 0700);
    tmp.write("real/keep.txt", "x");
    tmp.symlink(tmp / "real", "link");
    // The target has the mark and the right mode, which leaves the link itself as the reason to
    // refuse.
    EXPECT_FALSE(DemoProjects(tmp / "link").make(platform::Clock::now(), "/nonexistent/git").ok());
    EXPECT_TRUE(platform::files::exists(tmp / "real/keep.txt"));
}

// What a later start sweeps from the temporary folder: a sandbox of ours
// whose demo is gone (killed, crashed), and nothing else.
TEST(DemoProjectsSafety, TheSweepRemovesOnlySandboxesNoLivingDemoHolds) {
    TempDir tmp;
    // Both makeBase() and sweepAbandoned() work in the temporary folder, so the sweep sees just
    // what this test puts there.
    testing_support::ScopedTmpdir scoped(tmp.path());
    // A sandbox as a killed demo leaves it: the mark, with no one holding it.
    auto left = [&](const std::string& name, mode_t mode = 0700) {
        tmp.write(name + "/" + DemoProjects::markName);
        tmp.write(name + "/Home/Developer/shop/package.json", "{}");
        ::chmod((tmp / name).c_str(), mode);
        return tmp / name;
    };
    const std::string killed = left("Ostrel Zoru Demo-k1LLed");
    // Has to stay in scope until the last sweep below, because its hold on the mark is what keeps
    // the folder from being removed.
    auto running = DemoProjects::makeBase();  // this process's own, held while it lives
    ASSERT_TRUE(running.ok());
    const std::string unmarked = tmp.mkdir("Ostrel Zoru Demo-nomark");
    ::chmod(unmarked.c_str(), 0700);
    const std::string elsewhere = left("elsewhere");
    struct Kept {
        const char* why;
        std::string path;
    };
    // The rows each miss a condition for removal, such as the name, the mark, the mode or being a
    // real folder, so one dropped check shows up under its own reason.
    const std::vector<Kept> kept = {
        {"its demo still runs", running->base()},
        {"it carries no mark", unmarked},
        {"others may read it, so this app did not make it", left("Ostrel Zoru Demo-open", 0755)},
        {"another name", left("Other Demo-x")},
        {"a link, whatever it points at", tmp.symlink(elsewhere, "Ostrel Zoru Demo-link")},
        {"the link's target", elsewhere},
    };

    // Compares the whole list, so a folder removed beyond the killed one fails here as well.
    EXPECT_EQ(DemoProjects::sweepAbandoned(), std::vector<std::string>{killed});
    EXPECT_FALSE(platform::files::exists(killed));
    for (const auto& row : kept) {
        SCOPED_TRACE(row.why);
        struct stat info {};
        // lstat looks at the entry itself. With stat, the link's row would pass or fail by its
        // target.
        EXPECT_EQ(::lstat(row.path.c_str(), &info), 0);
    }
    EXPECT_TRUE(platform::files::exists(elsewhere + "/Home/Developer/shop/package.json"));
    // The running demo's sandbox is still there and still held, so a second sweep finds nothing to
    // remove.
    EXPECT_TRUE(DemoProjects::sweepAbandoned().empty());
}

TEST(DemoProjectsSafety, WithoutGitEveryFileIsStillWrittenAndNoRepositoryMade) {
    TempDir tmp;
    testing_support::ScopedTmpdir scoped(tmp.path());
    auto demo = DemoProjects::makeBase();
    ASSERT_TRUE(demo.ok());
    ASSERT_TRUE(demo->make(platform::Clock::now(), "/nonexistent/git").ok());
    const auto dev = demo->home() + "/Developer";
    EXPECT_TRUE(platform::files::isRegularFile(dev + "/storefront-web/src/app/cart/badge.tsx"));
    EXPECT_TRUE(platform::files::isRegularFile(dev + "/api-gateway/testdata/dump.sql"));
    EXPECT_FALSE(platform::files::exists(dev + "/storefront-web/.git"));
    // The same figure as in the table of sizes, so this clutter does not depend on git.
    EXPECT_EQ(megabytes(dev + "/pathfinder-rs/target"), 2262);
}

}  // namespace
