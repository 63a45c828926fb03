/*
 * Checks how reclaimable Docker space is measured and cleared through the docker command line
 * tool. firstTool picks an executable from a list of places, leftovers runs it and passes the
 * output to read, and read uses size to turn amounts into bytes; clear runs two prune commands
 * instead. The parsing tests work on plain text. The running tests use either FakeDocker, a real
 * shell script started through the system runner, or a RecordingRunner that starts nothing and
 * shows what was asked for.
 */
#include "cleanup/Docker.h"

#include "platform/Files.h"
#include "testing/ProcessFakes.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <stop_token>
#include <sys/stat.h>

namespace files = platform::files;
using testing_support::TempDir;
using Docker::Leftovers;

namespace {

// One JSON object to a line, as docker prints with a json format. Containers and volumes are
// included so that the tests can show their space is left out, such as the 350.5MB of volumes.
const char* const kSystemDf =
    R"j({"Active":"2","Reclaimable":"1.2GB (45%)","Size":"2.6GB","TotalCount":"5","Type":"Images"})j" "\n"
    R"j({"Active":"1","Reclaimable":"0B (0%)","Size":"12kB","TotalCount":"1","Type":"Containers"})j" "\n"
    R"j({"Active":"0","Reclaimable":"350.5MB","Size":"350.5MB","TotalCount":"3","Type":"Local Volumes"})j" "\n"
    R"j({"Active":"0","Reclaimable":"845.3MB","Size":"845.3MB","TotalCount":"40","Type":"Build Cache"})j" "\n";

TEST(DockerSize, AmountsInDecimalUnits) {
    struct Case {
        const char* text;
        std::int64_t bytes;
    };
    // Units are powers of 1000, so 1.5kB is 1500. The unit must follow the number directly and be
    // spelled as docker does, with KB also accepted; a missing unit, a space, gb or MiB gives 0.
    // Parts of a byte are cut off, so 0.9B is 0. 1e300TB still fits a double and is held at the
    // largest 64-bit value, whereas 1e999 is too large even for a double and gives 0, as do nan
    // and inf.
    const Case cases[] = {
        {"0B", 0}, {"1.5kB", 1500}, {"1.5KB", 1500}, {"1.2GB", 1200000000}, {"2.5TB", 2500000000000},
        {"845.3MB", 845300000}, {"17B", 17}, {"12", 0}, {"MB", 0}, {"", 0}, {"1.5 GB", 0},
        {"abcGB", 0}, {"1.5gb", 0}, {"1.5MiB", 0}, {"0.9B", 0}, {"-2kB", -2000},
        {"1e300TB", std::numeric_limits<std::int64_t>::max()}, {"nanGB", 0}, {"infTB", 0},
        {"1e999GB", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Docker::size(c.text), c.bytes) << c.text;
}

TEST(DockerRead, TakesImagesAndBuildCacheOnly) {
    EXPECT_EQ(Docker::read(kSystemDf), (Leftovers{1200000000, 845300000}));
    // 1,200,000,000 for images and 845,300,000 for build cache.
    EXPECT_EQ(Docker::read(kSystemDf)->total(), 2045300000);
}

TEST(DockerRead, Answers) {
    struct Case {
        const char* what;
        std::string text;
        std::optional<Leftovers> expected;
    };
    // Two kinds of nothing are kept apart. nullopt means that no line could be read as an answer,
    // so the space is unknown; zeros mean docker did answer but listed nothing that counts, as
    // with containers alone. Unreadable lines are passed over without spoiling the good ones, and
    // a repeated type replaces the earlier amount instead of adding to it.
    const Case cases[] = {
        {"empty", "", std::nullopt},
        {"blank lines", "\n\n", std::nullopt},
        {"no JSON", "Cannot connect to the Docker daemon\n", std::nullopt},
        {"not objects", "[1,2]\n\"Images\"\n", std::nullopt},
        {"Reclaimable not a string", R"j({"Type":"Images","Reclaimable":5})j", std::nullopt},
        {"Type missing", R"j({"Reclaimable":"1GB"})j", std::nullopt},
        {"only containers", R"j({"Type":"Containers","Reclaimable":"3GB"})j", Leftovers{0, 0}},
        {"later line wins", R"j({"Type":"Images","Reclaimable":"1GB"})j" "\n" R"j({"Type":"Images","Reclaimable":"2GB"})j",
         Leftovers{2000000000, 0}},
        {"leading space before the amount", R"j({"Type":"Build Cache","Reclaimable":"  3kB (10%)"})j",
         Leftovers{0, 3000}},
        {"empty amount", R"j({"Type":"Images","Reclaimable":""})j", Leftovers{0, 0}},
        {"carriage returns", "{\"Type\":\"Images\",\"Reclaimable\":\"1kB\"}\r\n", Leftovers{1000, 0}},
        {"junk between", std::string("garbage\n") + kSystemDf + "{oops\n", Leftovers{1200000000, 845300000}},
    };
    for (const auto& c : cases) EXPECT_EQ(Docker::read(c.text), c.expected) << c.what;
}

TEST(DockerLeftovers, TotalStopsAtTheEndOfTheRange) {
    const auto max = std::numeric_limits<std::int64_t>::max();
    // The sum is held at the maximum, since overflowing a signed integer is undefined behaviour.
    EXPECT_EQ((Leftovers{max, 5}.total()), max);
    EXPECT_EQ((Leftovers{3, 4}.total()), 7);
}

TEST(DockerTool, TheFirstExecutablePlaceWins) {
    TempDir dir;
    const std::string notExecutable = dir.write("a/docker", "#!/bin/sh\n");
    // A folder normally has its execute bits set, so a check of permissions alone would accept it.
    // It has to be ruled out as a folder.
    const std::string folder = dir.mkdir("b/docker");
    const std::string fourth = dir.write("home/.orbstack/bin/docker", "#!/bin/sh\n");
    ASSERT_EQ(::chmod(fourth.c_str(), 0755), 0);
    const std::vector<std::string> places = {notExecutable, dir / "missing/docker", folder, fourth};
    EXPECT_EQ(Docker::firstTool(places), fourth);
    EXPECT_EQ(Docker::firstTool({notExecutable, folder}), std::nullopt);
}

TEST(DockerTool, PlacesAreTheUsualFourUnderThisHome) {
    const auto& places = Docker::places();
    ASSERT_EQ(places.size(), 4u);
    EXPECT_EQ(places[0], "/opt/homebrew/bin/docker");
    EXPECT_EQ(places[1], "/usr/local/bin/docker");
    EXPECT_EQ(places[2], "/Applications/Docker.app/Contents/Resources/bin/docker");
    // Going up twice from .orbstack/bin/docker leaves the folder name. The home in front of it
    // differs between machines, so it is not compared.
    EXPECT_EQ(files::lastComponent(files::parent(files::parent(places[3]))), ".orbstack");
}

// A docker stand-in: prints the answer kept beside it, exits with the status
// kept beside it for each command, and logs every command line.
class FakeDocker {
public:
    FakeDocker() {
        // The command line is logged before anything else, so a run that hangs or fails is
        // recorded too. exec lets sleep take over the shell's process, so stopping the tool stops
        // the sleep and leaves no child behind. A command the script does not know ends with 64.
        tool_ = dir_.write("docker",
                           "#!/bin/sh\n"
                           "here=$(dirname \"$0\")\n"
                           "echo \"$*\" >> \"$here/log\"\n"
                           "case \"$1 $2\" in\n"
                           "  'system df') [ -f \"$here/hang\" ] && exec sleep 30; cat \"$here/df\"; exit $(cat \"$here/df.status\");;\n"
                           "  'builder prune') echo 'Total reclaimed space: 0B'; exit $(cat \"$here/builder.status\");;\n"
                           "  'image prune') echo 'Total reclaimed space: 1GB'; exit $(cat \"$here/image.status\");;\n"
                           "esac\n"
                           "exit 64\n");
        EXPECT_EQ(::chmod(tool_.c_str(), 0755), 0);
        // The script reads these files when it runs, so a new FakeDocker works at once and a test
        // overrides just the part it wants to break.
        answer(kSystemDf);
        status("df", 0);
        status("builder", 0);
        status("image", 0);
    }
    // const, because what changes is a file and not a member. A test can therefore give a new
    // answer between two runs of the same tool.
    void answer(const std::string& text) const { dir_.write("df", text); }
    void status(const std::string& command, int code) const { dir_.write(command + ".status", std::to_string(code)); }
    // The script checks that the file exists and ignores what is in it.
    void hang() const { dir_.write("hang", ""); }
    // A log that was not written cannot be opened and reads as an empty string, which here means
    // that the tool did not run.
    std::string log() const {
        std::ifstream in(dir_ / "log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    const std::string& tool() const { return tool_; }

private:
    TempDir dir_;
    std::string tool_;
};

TEST(DockerRun, MeasuresWithTheTool) {
    FakeDocker docker;
    EXPECT_EQ(Docker::leftovers(docker.tool(), platform::systemRunner()), (Leftovers{1200000000, 845300000}));
    // The braces arrive as one plain argument with no quotes around them, since no shell stands
    // between the runner and the tool.
    EXPECT_EQ(docker.log(), "system df --format {{json .}}\n");
}

TEST(DockerRun, NothingWhenTheToolFailsOrIsMissing) {
    FakeDocker docker;
    // The output is still the good answer, so the failing status alone must be enough to reject
    // it.
    docker.status("df", 1);
    EXPECT_EQ(Docker::leftovers(docker.tool(), platform::systemRunner()), std::nullopt);
    docker.status("df", 0);
    docker.answer("Cannot connect to the Docker daemon\n");
    EXPECT_EQ(Docker::leftovers(docker.tool(), platform::systemRunner()), std::nullopt);
    EXPECT_EQ(Docker::leftovers(std::nullopt, platform::systemRunner()), std::nullopt);
    EXPECT_FALSE(Docker::clear(std::nullopt, platform::systemRunner()));
    // A path can be given and still not start. That has to end as no answer, not as an error
    // thrown at the caller.
    EXPECT_EQ(Docker::leftovers(std::string("/nonexistent/docker"), platform::systemRunner()), std::nullopt);
    EXPECT_FALSE(Docker::clear(std::string("/nonexistent/docker"), platform::systemRunner()));
}

TEST(DockerRun, AHangingToolIsStoppedAtItsTimeOut) {
    FakeDocker docker;
    docker.hang();
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Docker::leftovers(docker.tool(), platform::systemRunner(), std::chrono::milliseconds(300)),
              std::nullopt);
    // The script would sleep for 30 seconds. The limit of 10 leaves a slow machine plenty of room
    // over the 300 ms time-out and still shows that the sleep was cut short.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(DockerRun, ClearRunsBothPrunesWhateverTheFirstGives) {
    struct Case {
        int builder, image;
        bool cleared;
    };
    // The result is true when both prunes succeed. The log is the same in all four cases, so a
    // failing builder prune must not keep the image prune from running.
    const Case cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}, {1, 1, false}};
    for (const auto& c : cases) {
        FakeDocker docker;
        docker.status("builder", c.builder);
        docker.status("image", c.image);
        EXPECT_EQ(Docker::clear(docker.tool(), platform::systemRunner()), c.cleared) << c.builder << " " << c.image;
        EXPECT_EQ(docker.log(), "builder prune --force\nimage prune --all --force\n");
    }
}

// Records what would run and answers as told.
using testing_support::RecordingRunner;

TEST(DockerRun, TimeOutsAndOutputHandling) {
    RecordingRunner runner;
    runner.answer.status = 0;
    // The bad byte follows the unit, so after replacement the amount no longer ends in a known
    // unit and counts as 0. A result of zeros instead of nullopt shows that the line was still
    // read as JSON.
    runner.answer.output = std::string(R"j({"Type":"Images","Reclaimable":"1kB)j" "\xff" R"j("})j");
    EXPECT_EQ(Docker::leftovers(std::string("/x/docker"), runner), (Leftovers{0, 0}))
        << "invalid UTF-8 is replaced, the line still reads";
    ASSERT_EQ(runner.requests().size(), 1u);
    EXPECT_EQ(runner.requests()[0].executable, "/x/docker");
    EXPECT_EQ(runner.requests()[0].timeout, std::chrono::milliseconds(8000));
    EXPECT_FALSE(runner.requests()[0].captureError);

    // Drops the measuring request, so the two counted below are the prunes. Each of them gets five
    // minutes, against eight seconds for measuring.
    runner.clear();
    EXPECT_TRUE(Docker::clear(std::string("/x/docker"), runner));
    ASSERT_EQ(runner.requests().size(), 2u);
    for (const auto& r : runner.requests()) EXPECT_EQ(r.timeout, std::chrono::milliseconds(300000));

    runner.answer.timedOut = true;
    // The status is still 0, so it is the time-out that turns the run into no answer.
    EXPECT_EQ(Docker::run("/x/docker", {"version"}, std::chrono::seconds(1), runner), std::nullopt);
}

// The window hands its stop to the measuring: it must reach the tool's run,
// and a run that ended because of it tells nothing, whatever it printed.
TEST(DockerRun, TheStopReachesTheToolAndAStoppedAnswerCountsForNothing) {
    RecordingRunner runner;
    runner.answer.status = 0;
    runner.answer.output = kSystemDf;
    // Status and output are those of a good run, which leaves this flag as the one reason for the
    // missing answer.
    runner.answer.stopped = true;
    std::stop_source source;
    EXPECT_EQ(Docker::leftovers(std::string("/x/docker"), runner, Docker::measureTimeout, source.get_token()),
              std::nullopt);
    ASSERT_EQ(runner.requests().size(), 1u);
    // Stop tokens compare equal when they share the same stop state, so this shows that the
    // caller's own token was passed on and not a new one.
    EXPECT_TRUE(runner.requests()[0].stop == source.get_token());
}

}  // namespace
