/*
 * Builds a throwaway folder of sample projects with real git histories, and removes such folders
 * once the process that made them is gone. makeBase creates the folder and locks a mark in it, or
 * returns the one handOver stored; make then empties the folder and fills it, with several threads
 * sharing one Builder. Building steps ignore their own failures, so make fails only when the
 * folder is not ours or stopMaking was called. The lock on the mark is what tells a sweep that a
 * demo still runs.
 */
#include "app/shell/DemoProjects.h"

#include "app/shell/DemoVersions.h"

#include "config/AppConfig.h"
#include "git/OstrelGit.h"
#include "language/L.h"
#include "platform/Environment.h"
#include "platform/FileErrors.h"
#include "platform/Files.h"
#include "platform/GitRunner.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace {

using Texts = std::vector<std::pair<std::string, std::string>>;
using Sizes = std::vector<std::pair<std::string, int>>;  // decimal megabytes

constexpr const char* demoEmail = "demo@northwind.example";
// Builder::commit writes this before its `git add -A`, which is what keeps dependency folders,
// build output and the worktrees under .assistant/ out of the sample histories.
constexpr const char* defaultIgnore =
    ".assistant/\nnode_modules/\n.next/\n.turbo/\n.env.local\n.venv/\n__pycache__/\ntarget/\nPods/\n.gradle/\n"
    ".DS_Store\n";
constexpr const char* gitHubWeb = "https://github.com";

std::string httpsClone(const std::string& name) { return std::string(gitHubWeb) + "/northwind/" + name + ".git"; }
std::string sshClone(const std::string& name) { return "git@github.com:northwind/" + name + ".git"; }

// Set when the app quits: the steps still to come are skipped.
std::atomic<bool> stopping{false};

// One generation run: every step ignores its own failure and the next runs.
class Builder {
public:
    Builder(platform::TimePoint now, std::string git) : now_(now), git_(std::move(git)) {}

    // Paths are relative to `folder`, and missing parent folders are made. The stop flag is read
    // once, so a list already begun is finished.
    void text(const std::string& folder, const Texts& files) const {
        if (stopping) return;
        for (const auto& [path, content] : files) {
            std::string full = folder + "/" + path;
            (void)platform::files::makeFolders(platform::files::parent(full));
            (void)platform::files::writeAtomically(full, content);
        }
    }

    // Gives files a length without writing data, so hundreds of megabytes appear at once and take
    // little real space where the file system supports holes. The size is widened before it is
    // multiplied: 2410 megabytes is 2,410,000,000 bytes, more than a 32-bit int holds.
    void sparse(const std::string& folder, const Sizes& files) const {
        if (stopping) return;
        for (const auto& [path, megabytes] : files) {
            std::string full = folder + "/" + path;
            (void)platform::files::makeFolders(platform::files::parent(full));
            // An existing file is emptied first, and O_NOFOLLOW refuses a link in the last place
            // of the path, so nothing outside the sandbox is cut.
            int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
            if (fd < 0) continue;
            (void)::ftruncate(fd, static_cast<off_t>(megabytes) * 1000000);
            ::close(fd);
        }
    }

    // Runs one git command in `folder` and drops its result. Without `daysAgo` a commit gets the
    // current time.
    void git(const std::string& folder, const std::vector<std::string>& args,
             std::optional<int> daysAgo = std::nullopt) const {
        if (stopping) return;
        // The -c options must stand before the subcommand. They give commits an identity, which
        // the configuration switched off below can no longer supply, and name the first branch
        // "main", which the projects check out by that name.
        std::vector<std::string> all = {"-c", "user.name=Demo", "-c", std::string("user.email=") + demoEmail,
                                        "-c", "init.defaultBranch=main", "-c", "commit.gpgsign=false"};
        all.insert(all.end(), args.begin(), args.end());
        platform::ProcessRequest r = platform::git::request(platform::git::Mode::write, all, folder);
        r.executable = git_;
        // The user's and the system's configuration are hidden, so their hooks, signing or merge
        // settings cannot change the sample histories.
        r.environment["GIT_CONFIG_GLOBAL"] = "/dev/null";
        r.environment["GIT_CONFIG_NOSYSTEM"] = "1";
        // A repository named by the app's own environment would take every
        // command out of the sandbox and into it.
        r.unsetEnvironment = {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY",
                              "GIT_COMMON_DIR", "GIT_NAMESPACE"};
        // Both dates are set because a commit records both; with the author date alone, the
        // committer date would be today. The form is seconds since 1970 and a zone, such as
        // "1700000000 +0000".
        if (daysAgo) {
            std::string date = std::to_string(static_cast<long long>(secondsAgo(*daysAgo))) + " +0000";
            r.environment["GIT_AUTHOR_DATE"] = date;
            r.environment["GIT_COMMITTER_DATE"] = date;
        }
        (void)platform::git::runner().run(r);
    }

    // When `file` is given, it is written with the message as its only line, so there is something
    // to commit; otherwise the caller must have changed files beforehand. With no changes git
    // makes no commit, and that goes unnoticed.
    void commit(const std::string& folder, const std::string& message, int daysAgo,
                const std::optional<std::string>& file = std::nullopt) const {
        if (file) text(folder, {{*file, "// " + message + "\n"}});
        // This has to come before `add -A`, or ignored folders already on disk would be staged.
        if (!platform::files::exists(folder + "/.gitignore")) text(folder, {{".gitignore", defaultIgnore}});
        git(folder, {"add", "-A"});
        git(folder, {"commit", "-q", "-m", message}, daysAgo);
    }

    // Every item below `folder` takes the date, except what lies inside a
    // ".git" folder; the folder itself keeps its own.
    void age(const std::string& folder, int daysAgo) const {
        // Call this last on a project: a later write would give files, and the folders they are
        // made in, a fresh date.
        if (stopping) return;
        double when = secondsAgo(daysAgo);
        timespec times[2];
        // floor keeps the nanoseconds between 0 and 999,999,999 even before 1970: -1.25 becomes -2
        // seconds and 750,000,000 nanoseconds.
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(std::floor(when));
        times[0].tv_nsec = times[1].tv_nsec = static_cast<long>((when - std::floor(when)) * 1e9);
        platform::files::walk(folder, [&](const platform::files::WalkEntry& entry) {
            // The slash after ".git" matters: the .git folder's own path does not contain
            // "/.git/", so it is dated while its contents are not. Links get the date themselves,
            // not their targets.
            if (entry.path.find("/.git/") == std::string::npos)
                ::utimensat(AT_FDCWD, entry.path.c_str(), times, AT_SYMLINK_NOFOLLOW);
            return platform::files::WalkAction::proceed;
        });
    }

private:
    // A day is a flat 86,400 seconds, so 2 days back is 172,800 seconds before the run's time.
    double secondsAgo(int days) const { return platform::secondsSince1970(now_) - days * 86400.0; }

    // Neither member changes after construction and the methods are const, which lets the threads
    // in make share one Builder.
    platform::TimePoint now_;
    std::string git_;
};

// The imports form a chain from the cart page to cart.ts to tax.ts, while no file imports
// old-checkout.ts or paypal-legacy.ts. .env.local matches the default ignore list, so it stays on
// disk but out of the commits.
void storefrontFiles(const Builder& b, const std::string& p) {
    b.text(p, {
        {"package.json", "{\n  \"name\": \"storefront-web\",\n"
                         "  \"scripts\": { \"dev\": \"next dev\", \"build\": \"next build\" }\n}\n"},
        {"package-lock.json", "{}\n"},
        {"next.config.js", "module.exports = {}\n"},
        {".env.local", "STRIPE_SECRET=sk_test_demo0000000000000000\n"},
        {".env.example", "STRIPE_SECRET=\n"},
        {"src/app/page.tsx", "export default function Home() { return <main>Shop</main> }\n"},
        {"src/app/cart/page.tsx", "import { total } from '@/lib/cart'\nexport default function Cart() { return null }\n"},
        {"README.md", "# Storefront\n"},
        {"tsconfig.json", "{\n  \"compilerOptions\": {\n    \"paths\": { \"@/*\": [\"./src/*\"] }\n  }\n}\n"},
        {"src/lib/cart.ts", "import { tax } from './tax'\nexport const total = 1\n"},
        {"src/lib/tax.ts", "export const tax = 0.2\n"},
        {"src/lib/old-checkout.ts", "// The checkout before the redesign\nexport const oldCheckout = true\n"},
        {"src/lib/paypal-legacy.ts", "export const paypal = 'legacy'\n"},
        {".github/workflows/deploy.yml", "name: Deploy\non:\n  push:\n    branches: [main, 'release/**']\njobs:\n"
                                         "  deploy:\n    runs-on: ubuntu-latest\n"},
        {"vercel.json", "{ \"framework\": \"nextjs\" }\n"},
    });
}

std::string dashed(std::string text, char from, char to) {
    for (char& c : text)
        if (c == from) c = to;
    return text;
}

// The order of steps sets what counts as pushed: the origin refs are written while main is still
// at its old commits, and the work that follows puts main and the new branches ahead of them.
void storefront(const Builder& b, const std::string& base, const std::string& dev) {
    const std::string p = dev + "/storefront-web";
    storefrontFiles(b, p);
    // No ignore rule matches these two and they exist before the first commit, so they enter the
    // history.
    b.sparse(p, {{"data/products-2023.csv", 6}, {"design/homepage-v1.psd", 38}});
    b.git(p, {"init", "-q"});
    b.commit(p, "Start the shop", 120);
    // The same content as src/lib/tax.ts, so the project holds a duplicate.
    b.text(p, {{"src/lib/prices.ts", "export const tax = 0.2\n"}});
    b.commit(p, "Prices", 60);
    // Each branch leaves main and gets one commit. Only the feature branch is merged back; the
    // release branch keeps a commit that main lacks.
    for (auto [branch, days] : {std::pair<std::string, int>{"feature/promo-banner", 90}, {"release/2026-10", 40}}) {
        b.git(p, {"checkout", "-q", "-b", branch});
        // The slash is replaced so the note is a single file: "release/2026-10" gives
        // notes/release-2026-10.md.
        b.commit(p, branch, days, "notes/" + dashed(branch, '/', '-') + ".md");
        b.git(p, {"checkout", "-q", "main"});
        // Main has not moved since the branch left it, so git fast-forwards: main takes the
        // branch's commit and no merge commit is made.
        if (branch.starts_with("feature")) b.git(p, {"merge", "-q", "--no-edit", branch}, days - 1);
    }
    b.git(p, {"checkout", "-q", "-b", "experiment/ar-try-on"});
    b.commit(p, "Try AR", 150, "src/ar/tryon.ts");
    b.git(p, {"checkout", "-q", "main"});
    b.git(p, {"remote", "add", "origin", httpsClone("storefront-web")});
    const std::vector<std::string> pushed = {"main", "feature/promo-banner", "release/2026-10", "experiment/ar-try-on"};
    // Writes the remote-tracking refs directly, with no fetch or push, so the branches look
    // pushed. This must stay ahead of the three commits below, which would otherwise count as
    // pushed too.
    for (const auto& branch : pushed) b.git(p, {"update-ref", "refs/remotes/origin/" + branch, branch});

    const std::string bare = base + "/FakeGitHub/storefront-web.git";
    // The bare repository stands in for the remote. It lies beside the demo's home rather than in
    // it, and receives the same four branch tips.
    b.git(base, {"init", "-q", "--bare", bare});
    for (const auto& branch : pushed)
        b.git(p, {"push", "-q", bare, "refs/remotes/origin/" + branch + ":refs/heads/" + branch});
    // Git swaps the https address for the bare folder when it connects, so a fetch or push on
    // origin stays on disk while the configured address still reads as GitHub.
    b.git(p, {"config", "url." + bare + ".insteadOf", httpsClone("storefront-web")});

    for (auto [title, days] : {std::pair<std::string, int>{"Checkout", 6}, {"Discount codes", 4}, {"Faster images", 2}}) {
        std::string folder = title;
        // "Discount codes" becomes "discount-codes". The cast is needed because tolower is
        // undefined for negative char values.
        for (char& c : folder) c = c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        b.text(p, {{"src/app/" + folder + "/page.tsx", "// " + title + "\n"}});
        b.commit(p, title, days);
    }
    // These edits are not committed on main: the checkout carries them to the new branch, where
    // the next commit's `add -A` takes them in with the badge file.
    b.text(p, {{"src/app/page.tsx", "export default function Home() { return <main>New shop</main> }\n"},
               {"src/app/wishlist.tsx", "// soon\n"}});
    b.git(p, {"checkout", "-q", "-b", "fix/cart-badge"});
    b.commit(p, "Cart badge", 1, "src/app/cart/badge.tsx");
    // Both worktrees start from the tip of fix/cart-badge. They lie under .assistant/, which is
    // ignored, so they never show up as changes of the main checkout.
    b.git(p, {"worktree", "add", "-q", ".assistant/worktrees/agent-checkout-copy", "-b", "agent/checkout-copy"});
    b.git(p, {"worktree", "add", "-q", ".assistant/worktrees/agent-search", "-b", "agent/search"});
    // Nothing commits after this, so the agent/search worktree keeps an untracked draft.
    b.text(p + "/.assistant/worktrees/agent-search", {{"src/search-draft.ts", "// not committed yet\n"}});
    b.sparse(p + "/.assistant/worktrees/agent-checkout-copy",
             {{"node_modules/next/dist/compiled.js", 486}, {"node_modules/react-dom/cjs/react-dom.js", 212}});
    b.sparse(p, {{"node_modules/next/dist/compiled.js", 486}, {"node_modules/react-dom/cjs/react-dom.js", 212},
                 {"node_modules/@swc/core/swc.node", 398}, {"node_modules/typescript/lib/tsc.js", 104},
                 {".next/cache/webpack/client.pack", 290}, {".next/server/app.js", 48}});
}

// Needs a finished storefront, since it clones what is committed there; ignored files such as
// .env.local do not come along.
void storefrontCopy(const Builder& b, const std::string& dev) {
    const std::string p = dev + "/storefront-web copy";
    b.git(dev, {"clone", "-q", dev + "/storefront-web", p});
    // A clone's origin is the local folder it came from; this makes the copy name the same remote
    // as the original.
    b.git(p, {"remote", "set-url", "origin", httpsClone("storefront-web")});
    b.sparse(p, {{"node_modules/next/dist/compiled.js", 470}, {"node_modules/react-dom/cjs/react-dom.js", 205},
                 {"node_modules/@swc/core/swc.node", 391}});
    // Ages the copy after its last write, so it looks untouched for 150 days while the original
    // has recent work.
    b.age(p, 150);
}

// This project gets no remote, so its commits exist only here. main.py imports src.train from the
// start, but train.py arrives with the second commit; nothing imports old_model.py.
void mlNotebooks(const Builder& b, const std::string& dev) {
    const std::string p = dev + "/ml-notebooks";
    b.text(p, {{"pyproject.toml", "[project]\nname = \"ml-notebooks\"\n"},
               {"requirements.txt", "numpy\npandas\ntorch\n"},
               {"notebooks/churn.ipynb", "{\"cells\": []}\n"},
               {"notebooks/forecast.ipynb", "{\"cells\": []}\n"},
               {"src/features.py", "def build():\n    pass\n"},
               {"main.py", "from src.features import build\nfrom src.train import train\n"},
               {"src/__init__.py", ""},
               {"src/old_model.py", "# first try\n"}});
    b.git(p, {"init", "-q"});
    b.commit(p, "Notebooks", 300);
    b.text(p, {{"src/train.py", "def train():\n    pass\n"}});
    b.commit(p, "Training", 245);
    // The environment and the bytecode cache are covered by the ignore list, so they add size on
    // disk without showing as changes.
    b.text(p, {{".venv/pyvenv.cfg", "home = /usr/local/bin\n"}});
    b.sparse(p, {{".venv/lib/python3.12/site-packages/torch/lib/libtorch.dylib", 812},
                 {".venv/lib/python3.12/site-packages/numpy/core.so", 96},
                 {"src/__pycache__/features.cpython-312.pyc", 3}});
}

// A pushed project: files, its commits, the remote and origin/main at HEAD.
void pushedProject(const Builder& b, const std::string& p, const Texts& files,
                   const std::vector<std::pair<std::string, int>>& commits, const std::string& remote,
                   const Sizes& clutter, const std::optional<std::string>& secondFile = std::nullopt) {
    b.text(p, files);
    b.git(p, {"init", "-q"});
    // `secondFile` goes to the commit at index 1: for TidyNotes that is "Widgets", which adds
    // Widget.swift. A second commit without it would have nothing new to record.
    for (std::size_t i = 0; i < commits.size(); ++i)
        b.commit(p, commits[i].first, commits[i].second, i == 1 ? secondFile : std::nullopt);
    b.git(p, {"remote", "add", "origin", remote});
    // Set after the last commit, so nothing is left to push.
    b.git(p, {"update-ref", "refs/remotes/origin/main", "HEAD"});
    b.sparse(p, clutter);
}

// The only sample whose remote is in SSH form. Its origin/main is set after both commits, so main
// is fully pushed.
void pathfinder(const Builder& b, const std::string& dev) {
    const std::string p = dev + "/pathfinder-rs";
    b.text(p, {{"Cargo.toml", "[package]\nname = \"pathfinder\"\n"}, {"Cargo.lock", ""},
               {"src/main.rs", "fn main() {}\n"}, {"src/grid.rs", "pub struct Grid;\n"}});
    b.git(p, {"init", "-q"});
    b.commit(p, "First", 90);
    b.text(p, {{"src/astar.rs", "pub fn search() {}\n"}});
    b.commit(p, "A star", 21);
    b.git(p, {"remote", "add", "origin", sshClone("pathfinder-rs")});
    b.git(p, {"update-ref", "refs/remotes/origin/main", "HEAD"});
    b.sparse(p, {{"target/debug/deps/libpathfinder.rlib", 1240}, {"target/release/pathfinder", 612},
                 {"target/debug/incremental/cache.bin", 410}});
}

void tidyNotes(const Builder& b, const std::string& dev) {
    pushedProject(b, dev + "/TidyNotes",
                  {{"Podfile", "platform :ios, '17.0'\n"}, {"Podfile.lock", ""},
                   {"TidyNotes.xcodeproj/project.pbxproj", "// project\n"},
                   {"TidyNotes/ContentView.swift", "import SwiftUI\n"}, {"TidyNotes/NotesApp.swift", "import SwiftUI\n"}},
                  {{"Notes app", 40}, {"Widgets", 5}}, httpsClone("tidynotes"),
                  {{"Pods/Firebase/Core.a", 380}, {"Pods/Realm/librealm.a", 262}}, "TidyNotes/Widget.swift");
}

// Writes real bytes, unlike Builder::sparse: 48 chunks of 1,048,576 bytes make 50,331,648. A
// failed or short write ends the loop and leaves a smaller file.
void writeDump(const std::string& path) {
    if (stopping) return;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return;
    const std::string chunk(1 << 20, '-');
    for (int i = 0; i < 48; ++i)
        if (::write(fd, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) break;
    ::close(fd);
}

// A history with a large file in its past and branches in different states: two merged into main,
// and one that has split from it.
void apiGateway(const Builder& b, const std::string& dev) {
    const std::string p = dev + "/api-gateway";
    b.text(p, {{"go.mod", "module github.com/northwind/api-gateway\n"},
               {"main.go", "package main\n\nfunc main() {}\n"}});
    b.git(p, {"init", "-q"});
    b.commit(p, "Gateway", 400);
    (void)platform::files::makeFolders(p + "/testdata");
    writeDump(p + "/testdata/dump.sql");
    b.commit(p, "Test data", 380);
    // Removes the dump from the checkout only. The commit before still holds it, so it stays in
    // the repository's history.
    b.git(p, {"rm", "-q", "testdata/dump.sql"});
    b.commit(p, "Remove test data", 379);
    // Both branches are merged before the next step, so their commits are all reachable from main.
    for (auto [branch, days] : {std::pair<std::string, int>{"feature/auth", 200}, {"fix/timeouts", 120}}) {
        b.git(p, {"checkout", "-q", "-b", branch});
        b.commit(p, branch, days, dashed(branch, '/', '-') + ".go");
        b.git(p, {"checkout", "-q", "main"});
        b.git(p, {"merge", "-q", "--no-edit", branch}, days - 1);
    }
    b.git(p, {"checkout", "-q", "-b", "experiment/grpc"});
    b.commit(p, "Try gRPC", 160, "grpc.go");
    b.git(p, {"checkout", "-q", "main"});
    // Main moves on after experiment/grpc left it, so each has a commit the other lacks.
    b.commit(p, "Rate limits", 12, "limits.go");
    b.git(p, {"remote", "add", "origin", httpsClone("api-gateway")});
    // Runs last, so all four branches match their origin refs and nothing is unpushed.
    for (const char* branch : {"main", "feature/auth", "fix/timeouts", "experiment/grpc"})
        b.git(p, {"update-ref", std::string("refs/remotes/origin/") + branch, branch});
}

void androidCompanion(const Builder& b, const std::string& dev) {
    const std::string p = dev + "/android-companion";
    b.text(p, {{"settings.gradle.kts", "rootProject.name = \"companion\"\n"}, {"build.gradle.kts", "plugins {}\n"},
               {"gradlew", "#!/bin/sh\n"}, {"app/src/main/AndroidManifest.xml", "<manifest/>\n"}});
    b.git(p, {"init", "-q"});
    b.commit(p, "Companion app", 70);
    b.git(p, {"remote", "add", "origin", httpsClone("android-companion")});
    // Comes before the last commit on purpose of order: "Dark theme" then leaves main one commit
    // ahead of origin/main.
    b.git(p, {"update-ref", "refs/remotes/origin/main", "HEAD"});
    b.commit(p, "Dark theme", 9, "app/src/main/Theme.kt");
    b.sparse(p, {{".gradle/8.7/executionHistory.bin", 268}, {".gradle/caches/transforms.bin", 154}});
}

// With a single commit no second file is needed. DemoProjects::keepVersions later adds files to
// this project, so it must be complete by then.
void designTokens(const Builder& b, const std::string& dev) {
    pushedProject(b, dev + "/design-tokens",
                  {{"package.json", "{\"name\": \"design-tokens\"}\n"}, {"pnpm-lock.yaml", ""},
                   {"turbo.json", "{}\n"}, {"tokens/colour.json", "{}\n"}},
                  {{"Tokens", 30}}, httpsClone("design-tokens"),
                  {{"node_modules/.pnpm/store.bin", 214}, {".turbo/cache/build.tar", 58}});
}

// A plain folder with no repository, so its age can come only from file dates; age therefore runs
// after the last write.
void oldPortfolio(const Builder& b, const std::string& docs) {
    const std::string p = docs + "/old-portfolio";
    b.text(p, {{"package.json", "{\"name\": \"portfolio\"}\n"}, {"index.html", "<h1>Portfolio</h1>\n"},
               {"styles.css", "body {}\n"}});
    b.sparse(p, {{"node_modules/gulp/index.js", 182}, {"node_modules/sass/sass.dart.js", 296}});
    b.age(p, 430);
}

// Ours: a real folder (not a link) owned by this user, private, with the mark.
bool isOurSandbox(const std::string& base) {
    struct stat info {};
    // lstat looks at the path itself, so a link to a folder is refused even if its target would
    // pass.
    if (::lstat(base.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    // The mask 077 covers the group's and others' permissions: 0700 passes, while 0750 leaves 050
    // and is refused.
    if (info.st_uid != ::getuid() || (info.st_mode & 077) != 0) return false;
    return platform::files::isRegularFile(base + "/" + DemoProjects::markName);
}

// makeBase names folders with this and sweepAbandoned looks for it, so folders made under a
// different prefix would no longer be found.
std::string basePrefix() { return std::string(AppConfig::appName) + " Demo-"; }

// Guards both the held marks and the handed-over sandbox; take it before touching either.
std::mutex& slotsMutex() {
    static std::mutex mutex;
    return mutex;
}

// The marks this process holds, open with their flock for as long as it runs:
// the lock ends with the process however it ends, a kill included.
std::vector<int>& heldMarks() {
    static std::vector<int> fds;
    return fds;
}

// A single slot: handOver fills it and the next makeBase empties it.
std::optional<DemoProjects>& handedOver() {
    static std::optional<DemoProjects> sandbox;
    return sandbox;
}

// The mark is made under another name and takes its own once it is held, so
// a sweep never finds it unheld while the process that made it lives.
platform::Status holdMark(const std::string& folder) {
    const std::string mark = folder + "/" + DemoProjects::markName;
    const std::string pending = mark + ".new";
    // O_EXCL fails if the pending name already exists, so the mark is always a file this call
    // made.
    const int fd = ::open(pending.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return platform::fileError(platform::FileStep::create, pending, errno);
    // A flock belongs to the open file, not its name, so it survives the rename.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(pending.c_str(), mark.c_str()) != 0) {
        // errno is saved first because close may overwrite it.
        const int code = errno;
        ::close(fd);
        return platform::fileError(platform::FileStep::create, mark, code);
    }
    std::lock_guard lock(slotsMutex());
    // The descriptor is kept open on purpose: closing it would release the lock and let another
    // process sweep this sandbox.
    heldMarks().push_back(fd);
    return {};
}

}  // namespace

DemoProjects::DemoProjects(std::string base) : base_(std::move(base)) {}

// Returns a waiting sandbox once, so start-up and the demo window share it; a later call makes a
// new one.
platform::Result<DemoProjects> DemoProjects::makeBase() {
    {
        std::lock_guard lock(slotsMutex());
        if (auto waiting = std::exchange(handedOver(), std::nullopt)) return *waiting;
    }
    auto folder = platform::files::makeTempFolder(basePrefix());
    if (!folder) return folder.error();
    // A folder without a mark fails isOurSandbox and would never be swept, so it is removed here
    // at once.
    if (auto held = holdMark(*folder); !held) {
        (void)platform::files::removeTree(*folder);
        return held.error();
    }
    return DemoProjects(*folder);
}

// Replaces a sandbox already waiting; the replaced one stays locked until the process ends.
void DemoProjects::handOver(const DemoProjects& sandbox) {
    std::lock_guard lock(slotsMutex());
    handedOver() = sandbox;
}

// Narrows by name, then by owner, permissions and mark, and last by the lock, since all of this
// precedes deleting a whole tree in the shared temporary folder.
std::vector<std::string> DemoProjects::sweepAbandoned() {
    const std::string temp = platform::environment().tempDir;
    std::vector<std::string> removed;
    for (const auto& name : platform::files::names(temp)) {
        if (!name.starts_with(basePrefix())) continue;
        const std::string base = platform::files::join(temp, name);
        if (!isOurSandbox(base)) continue;
        // Reading is enough to take a flock. The descriptor stays open until removal is over, so
        // two sweeps cannot remove the same tree together.
        const int fd = ::open((base + "/" + markName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        // A held mark is a demo that still runs, this process's own included
        // (a second open file of the same mark does not share its lock).
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && platform::files::removeTree(base).ok()) removed.push_back(base);
        ::close(fd);
    }
    // A folder that could not be fully removed is not listed.
    return removed;
}

// Saves two versions, then writes motion.js after the last save, so the project also has a change
// that is not in any version.
void DemoProjects::keepVersions(const OstrelGit::Tool& tool, const std::string& folder) {
    (void)tool.start(folder, platform::files::lastComponent(folder));
    (void)tool.save(folder, "First version");
    (void)platform::files::writeAtomically(folder + "/spacing.js", "export const spacing = { s: 4, m: 8, l: 16 }\n");
    (void)tool.save(folder, "Spacing tokens");
    (void)platform::files::writeAtomically(folder + "/motion.js", "/* motion, soon */\n");
}

platform::Status DemoProjects::make(const OstrelGit::Tool& tool) {
    // The design-tokens folder must exist before versions can be kept in it, so the projects come
    // first.
    auto made = make(platform::Clock::now(), platform::git::program());
    // The versions the tour shows, only when the demo has a vault for them.
    if (made && shell::keepsVersions(tool.environment()) && tool.isInstalled()) keepVersions(tool, designTokensFolder());
    return made;
}

// Refills the sandbox from nothing, so it can run again on the same folder. The ownership check
// comes before the first deletion.
platform::Status DemoProjects::make(platform::TimePoint now, const std::string& git) {
    if (!isOurSandbox(base_))
        return platform::fail(L::t("The demo folder is not one this app made, so it was left alone.",
                                   "مجلد العرض التجريبي لم ينشئه هذا التطبيق، لذا تُرك كما هو."));
    // The mark has to survive: without it the folder would no longer count as ours, and a sweep
    // would pass it by.
    for (const auto& name : platform::files::names(base_))
        if (name != markName) (void)platform::files::removeTree(base_ + "/" + name);

    // Declared outside the block below because the threads hold references to it, to `dev` and to
    // `base_`. The jthreads join at the end of that block, before any of these goes away.
    Builder b(now, git);
    const std::string dev = home() + "/Developer";
    const std::string docs = home() + "/Documents";
    (void)platform::files::makeFolders(dev);
    (void)platform::files::makeFolders(docs);
    {
        // Each project is its own tree and its own git children, so they are
        // made side by side: a git child costs tens of milliseconds to start,
        // and one after another they kept the demo window waiting for seconds.
        // The copy of the storefront clones it, so the two go in one line.
        std::vector<std::jthread> makers;
        makers.emplace_back([&] {
            storefront(b, base_, dev);
            storefrontCopy(b, dev);
        });
        makers.emplace_back([&] { mlNotebooks(b, dev); });
        makers.emplace_back([&] { pathfinder(b, dev); });
        makers.emplace_back([&] { tidyNotes(b, dev); });
        makers.emplace_back([&] { apiGateway(b, dev); });
        makers.emplace_back([&] { androidCompanion(b, dev); });
        makers.emplace_back([&] { designTokens(b, dev); });
        // Starts no git child, so it runs on the calling thread while the makers work.
        oldPortfolio(b, docs);
        b.sparse(derivedData(), {{"TidyNotes-abcdef/Build/Intermediates.noindex/x.o", 2410},
                                 {"Phone-123456/Index.noindex/DataStore/records", 960}});
    }
    // Checked after the threads have joined. A stopped run leaves its half-made projects in place.
    if (stopping) return platform::stoppedError();
    (void)platform::files::makeFolders(saved());
    return {};
}

// Takes effect at the next Builder step; one already running is finished. Nothing here clears the
// flag, so a later make in this process reports stopped too.
void DemoProjects::stopMaking() { stopping = true; }
