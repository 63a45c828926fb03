// The app's driver of ostrel-git, running the real built tool against the
// loopback vault: the commands' answers as the app reads them, progress as it
// arrives, failures with and without the tool's sentence, a stopped job, and
// what reaches the child.
#include "VersionsToolFixture.h"

#include "testing/GitHubEmulator.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <stop_token>

#include <sys/stat.h>

namespace {

using namespace versions_ui;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

class Driver : public VersionsTool {
protected:
    // Starts the work folder and saves `message`, failing the test on error.
    OstrelGit::Version startAndSave(const std::string& message) {
        auto started = tool.start(folder(), "work");
        EXPECT_TRUE(started) << started.error().message;
        auto saved = tool.save(folder(), message);
        EXPECT_TRUE(saved) << (saved ? "" : saved.error().message);
        return saved ? *saved : OstrelGit::Version{};
    }

    // `megabytes` of bytes that do not compress, so the tool has real work.
    void writeNoise(const std::string& path, int megabytes) {
        std::mt19937_64 random(7);
        std::ofstream out(folder() + "/" + path, std::ios::binary);
        std::vector<std::uint64_t> block(1 << 14);
        for (int written = 0; written < megabytes * 8; ++written) {
            for (auto& word : block) word = random();
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
        }
    }
};

TEST_F(Driver, FindsTheBuiltToolThroughTheSetting) {
    EXPECT_EQ(tool.program(), std::string(OSTREL_GIT_BINARY));
    EXPECT_TRUE(tool.isInstalled());
}

// An installed copy found first on PATH is never the one a test drives; the
// users' lookup still finds it first.
TEST_F(Driver, TestsRunTheBuiltToolEvenWithAnotherOnPath) {
    const std::string installed = temp.write("installed/bin/ostrel-git", "#!/bin/sh\necho installed\n");
    ASSERT_EQ(::chmod(installed.c_str(), 0755), 0);
    const char* path = std::getenv("PATH");
    const std::string saved = path ? path : "";
    ::setenv("PATH", (temp / "installed/bin" + ":" + saved).c_str(), 1);
    const auto program = tool.program();
    const auto places = tool.places();
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(program, std::string(OSTREL_GIT_BINARY));
    EXPECT_EQ(OstrelGit::findTool({"", places.path, places.setting}), installed);
}

TEST_F(Driver, SavesWithProgressAndReadsHistoryAndStatusBack) {
    write("index.html", "<h1>Hi</h1>\n");
    write("css/site.css", "body {}\n");
    ASSERT_TRUE(tool.start(folder(), "work"));
    EXPECT_TRUE(OstrelGit::isProject(folder()));

    std::vector<std::string> lines;
    auto saved = tool.save(folder(), "First version", [&](const std::string& line) { lines.push_back(line); });
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_EQ("First version", saved->message);
    EXPECT_EQ("Ana Lima", saved->author);
    EXPECT_EQ(64u, saved->id.size());
    EXPECT_EQ(saved->id.substr(0, 10), saved->shortID);
    EXPECT_EQ(2, saved->changed);
    ASSERT_TRUE(saved->time.has_value());
    EXPECT_LT(std::chrono::abs(*saved->time - platform::Clock::now()), std::chrono::minutes(5));

    // Each step reached the caller as it came, prefix gone, and each moves the bar forward.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ("Reading the folder", lines.front());
    EXPECT_THAT(lines, Contains(StartsWith("Packing ")));
    EXPECT_THAT(lines, Contains(StartsWith("Sending ")));
    double bar = 0;
    for (const auto& line : lines) {
        SCOPED_TRACE(line);
        EXPECT_THAT(line, Not(StartsWith("ostrel: ")));
        auto share = OstrelGit::fraction(line);
        ASSERT_TRUE(share.has_value());
        EXPECT_GT(*share, bar);
        bar = *share;
    }

    auto listed = tool.history(folder());
    ASSERT_TRUE(listed) << listed.error().message;
    ASSERT_EQ(1u, listed->size());
    EXPECT_EQ(*saved, listed->front());

    auto state = tool.status(folder());
    ASSERT_TRUE(state) << state.error().message;
    EXPECT_EQ("work", state->project);
    EXPECT_EQ(std::optional<std::string>("main"), state->branch);
    EXPECT_EQ(std::optional<OstrelGit::Version>(*saved), state->version);
    EXPECT_TRUE(state->clean);
    EXPECT_TRUE(state->changed.empty());
}

TEST_F(Driver, StatusAndCompareTellNewChangedAndRemovedFiles) {
    write("keep.txt", "one\n");
    write("edit.txt", "before\n");
    write("gone.txt", "bye\n");
    const auto first = startAndSave("First version");
    write("edit.txt", "after, longer\n");
    write("new.txt", "hello\n");
    ASSERT_TRUE(platform::files::removeTree(folder() + "/gone.txt"));

    auto state = tool.status(folder());
    ASSERT_TRUE(state) << state.error().message;
    EXPECT_FALSE(state->clean);
    ASSERT_EQ(2u, state->changed.size());
    EXPECT_EQ("edit.txt", state->changed[0].path);
    EXPECT_FALSE(state->changed[0].isNew());
    EXPECT_EQ(14, state->changed[0].size);
    EXPECT_EQ("new.txt", state->changed[1].path);
    EXPECT_TRUE(state->changed[1].isNew());
    EXPECT_THAT(state->removed, ElementsAre("gone.txt"));

    auto against = tool.compare(folder(), first.shortID);
    ASSERT_TRUE(against) << against.error().message;
    EXPECT_EQ(state->changed, against->changed);
    EXPECT_EQ(state->removed, against->removed);

    const auto second = tool.save(folder(), "Second");
    ASSERT_TRUE(second) << second.error().message;
    auto between = tool.compare(folder(), first.id, second->id);
    ASSERT_TRUE(between) << between.error().message;
    EXPECT_EQ(state->changed, between->changed);
    auto listed = tool.history(folder());
    ASSERT_TRUE(listed);
    ASSERT_EQ(2u, listed->size());
    EXPECT_EQ("Second", listed->front().message);  // newest first
    EXPECT_THAT(listed->front().parents, ElementsAre(first.id));
}

TEST_F(Driver, AFolderPutBackAtAnOlderVersionIsOnNoBranch) {
    write("a.txt", "one\n");
    const auto first = startAndSave("First version");
    write("a.txt", "two\n");
    ASSERT_TRUE(tool.save(folder(), "Second"));

    std::vector<std::string> lines;
    auto back = tool.restore(folder(), first.id, [&](const std::string& line) { lines.push_back(line); });
    ASSERT_TRUE(back) << back.error().message;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(std::optional<double>(1.0), OstrelGit::fraction(lines.back())) << lines.back();

    auto state = tool.status(folder());
    ASSERT_TRUE(state) << state.error().message;
    EXPECT_EQ(std::nullopt, state->branch);
    ASSERT_TRUE(state->version.has_value());
    EXPECT_EQ(first.id, state->version->id);
}

TEST_F(Driver, TextsThatLookLikeOptionsReachTheToolAsTexts) {
    write("a.txt", "one\n");
    // A project's name may not begin with "-" (it could not leave as a git
    // ref), and the tool says so rather than reading it as its option.
    auto refused = tool.start(folder(), "--json");
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error().message, HasSubstr("can't begin with"));
    ASSERT_TRUE(tool.start(folder(), "work"));
    auto saved = tool.save(folder(), "--json");
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_EQ("--json", saved->message);

    // A version name that is an option of the tool is looked up as a name.
    auto back = tool.restore(folder(), "--all");
    ASSERT_FALSE(back);
    EXPECT_THAT(back.error().message, HasSubstr("--all"));
    auto compared = tool.compare(folder(), "--json");
    ASSERT_FALSE(compared);
    EXPECT_THAT(compared.error().message, HasSubstr("--json"));
}

TEST_F(Driver, AFailureIsTheToolsOwnLastSentence) {
    write("a.txt", "one\n");
    auto state = tool.status(folder());
    ASSERT_FALSE(state);
    EXPECT_EQ("work isn't an Ostrel project yet. Start one with: ostrel-git init", state.error().message);
    EXPECT_FALSE(OstrelGit::isNotConnected(state.error()));
    EXPECT_FALSE(state.wasStopped());
}

TEST_F(Driver, AFailureWithoutASentenceSaysSoInBothLanguages) {
    // The real tool always says why it failed; one that dies without a word
    // stands in for a crash: status 1, nothing on either stream.
    const std::string silent = temp.write("silent/ostrel-git", "#!/bin/sh\nexit 1\n");
    ASSERT_EQ(0, ::chmod(silent.c_str(), 0755));
    const OstrelGit::ScopedToolForTesting standIn(silent);
    ASSERT_EQ(tool.program(), silent);
    auto ran = tool.run({"status"}, folder());
    ASSERT_FALSE(ran);
    EXPECT_EQ("Versions stopped without saying why. Nothing was changed.", ran.error().message);
    EXPECT_EQ(1, ran.error().code);
}

TEST_F(Driver, AStoppedSaveEndsTheToolAndLeavesTheFolderWhole) {
    write("a.txt", "one\n");
    const auto first = startAndSave("First version");
    writeNoise("noise.bin", 48);

    std::stop_source stop;
    auto saved = tool.save(folder(), "Big", [&](const std::string&) { stop.request_stop(); }, stop.get_token());
    ASSERT_TRUE(saved.wasStopped()) << (saved ? "saved before the stop" : saved.error().message);

    // Nothing of the tool is left running and the folder reads as before the save.
    EXPECT_TRUE(platform::files::exists(folder() + "/noise.bin"));
    auto state = tool.status(folder());
    ASSERT_TRUE(state) << state.error().message;
    ASSERT_TRUE(state->version.has_value());
    EXPECT_EQ(first.id, state->version->id);
    EXPECT_EQ(1u, state->changed.size());
    auto listed = tool.history(folder());
    ASSERT_TRUE(listed);
    EXPECT_EQ(1u, listed->size());
}

TEST_F(Driver, AStopAskedBeforeStartsNothing) {
    std::stop_source stop;
    stop.request_stop();
    auto listed = tool.projects(stop.get_token());
    EXPECT_TRUE(listed.wasStopped());
}

TEST_F(Driver, ImportingAFolderWithoutGitHistoryIsASuccess) {
    temp.write("plain/notes.md", "# Notes\n");
    temp.write("plain/docs/a.txt", "a\n");
    std::vector<std::string> lines;
    auto brought = tool.importFolder(folder("plain"), [&](const std::string& line) { lines.push_back(line); });
    ASSERT_TRUE(brought) << brought.error().message;
    EXPECT_THAT(brought->repositories, ElementsAre("plain"));
    EXPECT_EQ(1, brought->versions);
    EXPECT_EQ(2, brought->files);
    EXPECT_THAT(lines, Contains("Reading the folder"));
    EXPECT_TRUE(OstrelGit::isProject(folder("plain")));

    auto listed = tool.projects();
    ASSERT_TRUE(listed) << listed.error().message;
    ASSERT_EQ(1u, listed->size());
    EXPECT_EQ("plain", listed->front().name);
    EXPECT_FALSE(listed->front().trashed);
}

TEST_F(Driver, LinkAndCloneReachTheSameProject) {
    write("a.txt", "one\n");
    const auto first = startAndSave("First version");
    ASSERT_TRUE(tool.clone("work", folder("copy")));
    EXPECT_EQ("one\n", platform::files::readFile(folder("copy") + "/a.txt").valueOr(""));

    temp.write("other/a.txt", "one\n");
    auto linked = tool.link(folder("other"), "work");
    ASSERT_TRUE(linked) << linked.error().message;
    EXPECT_EQ("work", linked->project);
    EXPECT_EQ(std::optional<std::string>("main"), linked->branch);
    EXPECT_EQ(first.id, linked->version);
    EXPECT_TRUE(linked->exact);
}

TEST_F(Driver, TheGitHubTokenReachesTheToolInItsEnvironmentOnly) {
    testing_support::GitHubEmulator github;
    github.setUserRepos(nlohmann::json::array({{{"full_name", "ana/web"}, {"name", "web"}, {"private", true}}}));
    auto extra = tool.environment();
    extra["OSTREL_GITHUB_API"] = github.address();
    tool = OstrelGit::Tool(defaults, runner, extra);

    // No names: the tool lists what the sign-in sees, which it can only do with the token.
    auto listed = tool.importGitHub({}, folder("brought"), github.token());
    ASSERT_TRUE(listed) << listed.error().message;
    EXPECT_THAT(listed->repositories, ElementsAre("ana/web"));
    EXPECT_EQ(0, listed->versions);

    const auto requests = runner->requests();
    ASSERT_FALSE(requests.empty());
    const auto& request = requests.back();
    EXPECT_THAT(request.arguments, ElementsAre("import", "github", "--into", folder("brought"), "--json"));
    for (const auto& argument : request.arguments) EXPECT_THAT(argument, Not(HasSubstr(github.token())));
    EXPECT_EQ(github.token(), request.environment.at("GITHUB_TOKEN"));
    EXPECT_EQ("0", request.environment.at("GIT_TERMINAL_PROMPT"));
}

TEST_F(Driver, WithoutTheToolEveryCommandSaysItIsMissing) {
    auto settings = std::make_shared<platform::Defaults>("com.ostrel.zoru", temp / "defaults-none");
    settings->setVolatile(OstrelGit::toolSettingKey, temp / "nothing-here");
    const OstrelGit::ScopedToolForTesting missing(temp / "nothing-here");
    const OstrelGit::Tool none(settings, runner);
    if (none.isInstalled()) GTEST_SKIP() << "a versions tool is installed on PATH here";

    auto state = none.status(folder());
    ASSERT_FALSE(state);
    EXPECT_EQ("Versions is missing from this copy of Ostrel Zoru. Download Ostrel Zoru again from ostrel.com.",
              state.error().message);
}

}  // namespace
