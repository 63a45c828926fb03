/*
 * Runs the archiver on throwaway projects and checks what it lists, zips, verifies, reports,
 * refuses and leaves behind. The first tests call its parts directly: secret names, zip names,
 * digests, the listing and the comparison of two trees. The rest go through a whole archive run,
 * which lists, zips, unpacks, checks, saves and, if asked, moves the original to the Trash. A
 * process runner placed between the archiver and the real zip and unzip lets a test look at a
 * request, ask for a stop or damage the result at a chosen step. Whole runs need the real zip and
 * unzip in /usr/bin.
 */
#include "cleanup/Archiver.h"

#include "cleanup/Journal.h"
#include "language/L.h"
#include "platform/Files.h"
#include "platform/Places.h"
#include "projects/SizeCache.h"
#include "testing/GitFixture.h"
#include "testing/Records.h"
#include "testing/ProcessFakes.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace files = platform::files;
using testing_support::FakeHome;
using testing_support::TempDir;

namespace {

// Takes the list by value, so the caller's stays as it was. Comparing sorted lists makes order
// irrelevant while a duplicate or a missing name still shows.
std::vector<std::string> sorted(std::vector<std::string> list) {
    std::sort(list.begin(), list.end());
    return list;
}

// Reads in binary so that zip bytes come through unchanged. A file that can't be opened gives an
// empty string, the same as an empty file.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Starts the real programs and lets a test look or meddle before and after;
// the runner to put in place is `runner`.
struct Meddling {
    // Either hook may be left empty. This one runs just before the real program starts, so the
    // files it will work on can still be looked at or changed.
    std::function<void(const platform::ProcessRequest&)> before;
    // Runs once the program has ended but before the archiver sees its output, so a hook can
    // change both the files on disk and the reported status.
    std::function<void(const platform::ProcessRequest&, platform::ProcessOutput&)> after;
    // Filled before the hook and the program run, so an empty list proves that the archiver didn't
    // try to start anything.
    std::vector<platform::ProcessRequest> requests;
    // The lambda holds `this`: a copied or moved Meddling would go on using the hooks and the list
    // of the first one. Tests therefore build it in place and hand on the address of `runner`.
    testing_support::ScriptedRunner runner{[this](const platform::ProcessRequest& request) {
        requests.push_back(request);
        if (before) before(request);
        auto out = platform::systemRunner().run(request);
        if (after) after(request, out);
        return std::optional(std::move(out));
    }};
};

// Compares the whole last component, not its ending, so "unzip" isn't taken for "zip" and the
// folder of the program doesn't matter.
bool isZip(const platform::ProcessRequest& r) { return files::lastComponent(r.executable) == "zip"; }
bool isUnzip(const platform::ProcessRequest& r) { return files::lastComponent(r.executable) == "unzip"; }

// The temporary folder of the run points at a folder of the test's own, so
// that what the archiver leaves there can be seen.
class ScopedTemp {
public:
    ScopedTemp() : inPlace_(dir_.path()) {}
    // Lists only the top level: a work folder left behind would show as one name, whatever it
    // holds.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        files::walk(dir_.path(), [&](const files::WalkEntry& e) {
            names.push_back(files::lastComponent(e.path));
            return files::WalkAction::skipChildren;
        });
        return names;
    }

private:
    // Must stay declared before `inPlace_`, which is built from its path. Members are destroyed in
    // reverse, so the redirection ends before the folder itself goes.
    TempDir dir_{"oz-tmpdir-"};
    testing_support::ScopedTmpdir inPlace_;
};

// One progress report. The defaulted comparison takes fractions exactly, which suits a literal
// such as 0.97; fractions that are worked out are compared with EXPECT_DOUBLE_EQ instead.
struct Step {
    std::string text;
    double fraction;
    bool operator==(const Step&) const = default;
};

// Gives each test its own home, temporary folder and destination, so a run can be judged by what
// is left in those places.
class ArchiverTest : public ::testing::Test {
protected:
    // The size cache is reached through static calls and so outlives a test. Clearing it on both
    // sides keeps a size measured in one test from turning up in another, where an unmeasured
    // worktree has to count 0.
    void SetUp() override { SizeCache::reset(); }
    void TearDown() override { SizeCache::reset(); }

    // A project with every kind of entry the listing tells apart.
    std::string makeProject(const std::string& name = "My Proj") {
        // Relative to the home folder and ending in a slash, so names can be appended directly;
        // the slash is cut off again in the returned path.
        const std::string p = "code/" + name + "/";
        const TempDir& d = home.dir();
        d.write(p + "README.md", "hello\n");
        d.write(p + "src/a b.txt", "spaces\n");
        // The "d" is written as \x64 because a hex escape takes every hex digit that follows:
        // "\xB6d" would be read as one oversized escape.
        d.write(p + "src/\xC3\xBCn\xC3\xAF c\xC3\xB6\x64\xC3\xA9.txt", "unicode\n");  // "ünï cödé.txt"
        // A name full of wildcard characters, which has to travel as plain text. The tests look
        // for exactly this name next to st.txt.
        d.write(p + "src/st*r?[x].txt", "wild\n");
        d.write(p + "src/st.txt", "not the wildcard match\n");
        d.mkdir(p + "empty");
        // Ten bytes: the 10 that the tests expect as the size of the clutter left out.
        d.write(p + "node_modules/pkg/index.js", "0123456789");
        d.write(p + ".git/config", "[core]\n");
        d.mkdir(p + ".git/objects");
        // Has a secret's name but lies under .git, where it counts as an ordinary file: leaving it
        // out would make the repository in the archive incomplete.
        d.write(p + ".git/hooks/.env", "under git\n");
        d.write(p + ".env", "TOKEN=1\n");
        d.write(p + ".env.example", "TOKEN=\n");
        d.write(p + "keys/server.pem", "-----BEGIN-----\n");
        d.write(p + "id_rsa.pub", "ssh-ed25519 AAAA\n");
        // Expected in none of the lists, and its four bytes aren't added to the clutter size,
        // which stays at 10.
        d.write(p + ".DS_Store", "junk");
        // Three links, pointing inside the project, outside it and at nothing. All are expected to
        // be kept as links, so a missing target is no error.
        d.symlink("src", p + "link-inside");
        d.symlink("/etc/hostname", p + "link-outside");
        d.symlink("nowhere/at/all", p + "dangling");
        return home.path() + "/" + p.substr(0, p.size() - 1);
    }

    // The size is a made-up number, not the real one, so that a test can tell it was taken from
    // the project when it turns up in the Trash journal.
    Project projectAt(const std::string& url) { return Project{.url = url, .size = 1234}; }

    // Archives into the fixture's destination, with the real programs unless a runner is given.
    // Reports are added to `steps` without clearing it, so a test that runs more than once and
    // reads the steps has to clear them in between.
    platform::Result<Archiver::Outcome> run(const Project& project, const Archiver::Options& options = {},
                                           platform::ProcessRunner* runner = nullptr) {
        auto record = [this](const std::string& text, double fraction) { steps.push_back({text, fraction}); };
        return Archiver::archive(project, destination, runner ? *runner : platform::systemRunner(), options, record);
    }

    std::vector<std::string> zipEntries(const std::string& zip) {
        // The -Z1 option prints one entry name per line and nothing else. Folder entries end in a
        // slash, which is how the expected lists tell them from files.
        auto text = testing_support::run({"/usr/bin/unzip", "-Z1", zip});
        std::vector<std::string> names;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            // A last line without a line break still counts: for "a\nb" the second search finds
            // nothing, the end becomes 3 and "b" is taken.
            if (end == std::string::npos) end = text.size();
            if (end > start) names.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return sorted(names);
    }

    // Declared before `destination`, whose initialiser already asks for the home path.
    FakeHome home;
    ScopedTemp temp;
    // False selects English, so the expected messages don't depend on the language of the machine.
    // A test that needs Arabic puts a second scoped language on top.
    L::ScopedLanguageForTesting english{false};
    // Shared because the options take a shared pointer; there, null means that the original stays
    // where it is.
    std::shared_ptr<Trasher> desktop = std::make_shared<SystemTrash>();
    // Neither "Archives" nor "deep" exists at first. A run has to make them, and a refused run can
    // be recognised by their absence. The name "deep" also appears in the message about a failed
    // save.
    Destination destination{"Archives", Destination::Kind::folder, home.path() + "/Archives/deep"};
    std::vector<Step> steps;
};

// ---- names ----

TEST(ArchiverSecrets, NamesThatLookLikeSecrets) {
    struct Case {
        const char* name;
        bool secret;
    };
    // Case is ignored, and endings such as .example or .sample make an .env name harmless. A key
    // ending counts only at the very end and only with something before it: "server.pem" is
    // secret, "x.pem.bak" and ".pem" are not. The .pub half of a key pair isn't secret either.
    const Case cases[] = {
        {".env", true}, {".ENV", true}, {".env.local", true}, {".env.production", true},
        {"prod.env", true}, {"x.env.example", false}, {".env.example", false},
        {".env.sample", false}, {".env.template", false}, {".env.dist", false},
        {".env.defaults", false}, {".Env.Example", false}, {".npmrc", true}, {".pypirc", true},
        {".netrc", true}, {".htpasswd", true}, {"credentials.json", true},
        {"service-account.json", true}, {"secrets.json", true}, {"secrets.yml", true},
        {"secrets.yaml", true}, {"id_rsa", true}, {"ID_RSA", true}, {"id_ed25519", true},
        {"id_ecdsa", true}, {"id_dsa", true}, {"id_rsa.pub", false}, {"server.pem", true},
        {"SERVER.PEM", true}, {"tls.key", true}, {"cert.p12", true}, {"cert.pfx", true},
        {"app.keystore", true}, {"store.jks", true}, {"dev.mobileprovision", true},
        {"release.p8", true}, {".pem", false}, {"pem", false}, {"key", false},
        {"monkey", false}, {"keys.txt", false}, {"x.pem.bak", false}, {"environment", false},
        {"secrets.toml", false}, {"README.md", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Archiver::isSecret(c.name), c.secret) << c.name;
}

TEST_F(ArchiverTest, ZipNameIsDatedAndFreeIgnoringCase) {
    const std::string folder = home.dir().mkdir("dest");
    const auto date = platform::parseISO8601("2026-03-07T12:00:00Z").value();
    // Pins the time zone, since noon UTC already falls on the next day in the zones furthest east
    // and the expected name would then carry another date.
    setenv("TZ", "UTC", 1);
    EXPECT_EQ(Archiver::zipName("/x/My Proj", folder, date), folder + "/My Proj 2026-03-07.zip");
    // Differs from the wanted name only in case, ending included, yet it makes the name count as
    // taken, so the number 2 is added.
    home.dir().write("dest/MY PROJ 2026-03-07.ZIP");
    EXPECT_EQ(Archiver::zipName("/x/My Proj", folder, date), folder + "/My Proj 2026-03-07 2.zip");
    // Now the plain name and number 2 are both taken, so the search goes on to 3. The slash at the
    // end of the project path below must not change the name.
    home.dir().write("dest/My Proj 2026-03-07 2.zip");
    EXPECT_EQ(Archiver::zipName("/x/My Proj/", folder, date), folder + "/My Proj 2026-03-07 3.zip");
    unsetenv("TZ");
}

// ---- digests ----

TEST(ArchiverDigest, MatchesAnIndependentTool) {
    TempDir dir;
    // Around the 1 MiB read size: one piece and an empty read, one byte over.
    const std::size_t sizes[] = {0, 3, (1u << 20) - 1, 1u << 20, (1u << 20) + 1, 3u << 20};
    for (std::size_t size : sizes) {
        std::string data(size, '\0');
        // The bytes depend on both position and size, so a piece read twice, skipped or swapped is
        // likely to change the digest. For size 3 they are 3, 134 and 9, the last being 265 cut to
        // eight bits.
        for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + size) & 0xff);
        const std::string path = dir.write("f" + std::to_string(size), data);
        // sha256sum prints 64 hex digits, then the file name; only the digits are compared.
        std::string expected = testing_support::run({"/usr/bin/sha256sum", path}).substr(0, 64);
        EXPECT_EQ(Archiver::sha256(path), expected) << size;
    }
    // The well-known digests of "abc" and of no bytes at all, as a check that needs no other
    // program.
    EXPECT_EQ(Archiver::sha256(dir.write("abc", "abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Archiver::sha256(dir.write("empty", "")),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(ArchiverDigest, NothingForWhatIsNotARegularFile) {
    TempDir dir;
    EXPECT_EQ(Archiver::sha256(dir / "missing"), std::nullopt);
    EXPECT_EQ(Archiver::sha256(dir.mkdir("folder")), std::nullopt) << "a folder must not pass for an empty file";
    const std::string fifo = dir / "fifo";
    // Nobody writes to this pipe, so an ordinary open for reading would wait for ever. The file
    // type has to be looked at without waiting.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(Archiver::sha256(fifo), std::nullopt) << "a pipe would block the check";
    dir.write("target", "abc");
    // A digest follows links, so by itself it can't tell a link from its target. That is why links
    // are compared separately, by their text.
    EXPECT_EQ(Archiver::sha256(dir.symlink("target", "link")), Archiver::sha256(dir / "target"));
}

// ---- listing ----

TEST_F(ArchiverTest, ListsWhatGoesInAndLeavesOutClutterAndSecrets) {
    const std::string root = makeProject();
    auto listing = Archiver::contents(root, false);

    // "keys" stays although its only file is a secret and left out, and "empty" is listed too, so
    // bare folders survive the round trip. The node_modules folder is missing because it is
    // clutter.
    EXPECT_EQ(sorted(listing.folders),
              sorted({".git", ".git/hooks", ".git/objects", "empty", "keys", "src"}));
    EXPECT_EQ(sorted(listing.files),
              sorted({".env.example", ".git/config", ".git/hooks/.env", "README.md", "id_rsa.pub",
                      "src/a b.txt", "src/st*r?[x].txt", "src/st.txt",
                      "src/\xC3\xBCn\xC3\xAF c\xC3\xB6\x64\xC3\xA9.txt"}));
    EXPECT_EQ(sorted(listing.links), sorted({"dangling", "link-inside", "link-outside"}));
    // Only two names: the .env under .git and the .env.example are in the list of files above.
    EXPECT_EQ(sorted(listing.secrets), sorted({".env", "keys/server.pem"}));
    EXPECT_EQ(listing.clutterSize, 10) << "node_modules measured and left out";

    // Asking for secrets doesn't empty the list of secrets. The two are still reported, and are
    // added to the files as well, which makes 11 instead of 9.
    auto withSecrets = Archiver::contents(root, true);
    EXPECT_EQ(sorted(withSecrets.secrets), sorted(listing.secrets));
    EXPECT_EQ(withSecrets.files.size(), listing.files.size() + 2);
}

TEST_F(ArchiverTest, WorktreeCheckoutsAreLeftOutWithTheirCachedSize) {
    const TempDir& d = home.dir();
    d.write("p/README.md", "x");
    // A .git that is a file with a "gitdir:" line, rather than a folder, marks a linked worktree.
    d.write("p/wt-cached/.git", "gitdir: /elsewhere/.git/worktrees/wt-cached\n");
    d.write("p/wt-cached/file.txt", std::string(500, 'a'));
    d.write("p/wt-new/.git", "gitdir: /elsewhere/.git/worktrees/wt-new\n");
    d.write("p/wt-new/file.txt", std::string(700, 'a'));
    // Measuring fills the cache for this worktree only; wt-new is left unmeasured on purpose. The
    // result has to be above 500 because the .git file counts on top of the 500 bytes of text.
    const std::int64_t cached = SizeCache::size(home.path() + "/p/wt-cached");
    ASSERT_GT(cached, 500);

    auto listing = Archiver::contents(home.path() + "/p", false);
    // Neither worktree appears, not even as an empty folder.
    EXPECT_EQ(listing.folders, std::vector<std::string>{});
    EXPECT_EQ(listing.files, std::vector<std::string>{"README.md"});
    EXPECT_EQ(listing.clutterSize, cached) << "an unmeasured worktree counts 0";
}

TEST(ArchiverListing, AMissingFolderListsNothing) {
    auto listing = Archiver::contents("/nonexistent/oz-archiver", false);
    // Equal to a default Contents in every field, so a missing folder gives no error here; the
    // archive run has its own refusal for it.
    EXPECT_EQ(listing, Archiver::Contents{});
}

// ---- checking a copy ----

TEST(ArchiverVerify, ReportsMismatchesInOrderAndProgressEvery25) {
    TempDir source, copy;
    Archiver::Contents contents;
    for (int i = 0; i < 60; ++i) {
        std::string name = "f" + std::to_string(i);
        contents.files.push_back(name);
        source.write(name, name);
        // Three differences among 60 files: f7 and f30 are missing from the copy and f12 has other
        // bytes. Every other file holds its own name.
        if (i != 7 && i != 30) copy.write(name, i == 12 ? "changed" : name);
    }
    contents.links = {"same", "other", "missing"};
    // Both links point at a "target" that doesn't exist. Equal text is enough for them to match.
    for (const auto* dir : {&source, &copy}) dir->symlink("target", "same");
    source.symlink("a", "other");
    copy.symlink("b", "other");
    source.symlink("x", "missing");
    contents.folders = {"kept", "lost"};
    source.mkdir("kept");
    source.mkdir("lost");
    copy.mkdir("kept");

    std::vector<std::pair<int, int>> reports;
    auto mismatches = Archiver::verify(contents, source.path(), copy.path(),
                                       [&](int done, int of) { reports.emplace_back(done, of); });

    // Files come first, then links, then folders, and within each group the order of the listing
    // is kept: f12 stands after f7 although plain sorting would put it before.
    EXPECT_EQ(mismatches, (std::vector<std::string>{"f7", "f12", "f30", "other", "missing", "lost"}));
    // A report is made for the first file, every 25th after it and the last: 1, 26, 51, 60. Links
    // and folders aren't counted in either number.
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{1, 60}, {26, 60}, {51, 60}, {60, 60}}));
}

TEST(ArchiverVerify, ALinkIsComparedByItsTextNeverByItsTarget) {
    TempDir source, copy;
    source.write("t", "one");
    copy.write("t", "two");
    source.symlink("t", "link");
    copy.symlink("t", "link");
    // A regular file where the link was is not the same entry.
    source.symlink("t", "was-link");
    // The file's content equals the text of the link, so only the kind of entry tells the two
    // apart.
    copy.write("was-link", "t");
    Archiver::Contents contents{.folders = {}, .files = {}, .links = {"link", "was-link"}, .secrets = {}};
    EXPECT_EQ(Archiver::verify(contents, source.path(), copy.path()), std::vector<std::string>{"was-link"});
}

// ---- whole runs ----

TEST_F(ArchiverTest, RoundTripKeepsEveryNameAndLeavesNoWorkFolder) {
    const std::string root = makeProject();
    const Project project = projectAt(root);

    Meddling meddling;
    mode_t workMode = 0;
    std::string workName;
    meddling.before = [&](const platform::ProcessRequest& r) {
        if (!isZip(r)) return;
        // Argument 4, after the four flags, is the path of the zip, so its parent is the work
        // folder. It has to be looked at here because it's gone when the run returns.
        const std::string work = files::parent(r.arguments.at(4));
        struct stat info {};
        if (::stat(work.c_str(), &info) == 0) workMode = info.st_mode & 07777;
        workName = files::lastComponent(work);
    };
    auto result = run(project, {}, &meddling.runner);

    ASSERT_TRUE(result.ok()) << result.error().message;
    // Only the owner may enter the work folder, which holds a full unpacked copy of the project.
    EXPECT_EQ(workMode, 0700u);
    // The prefix is 11 characters long, so what follows from position 11 must be a UUID.
    EXPECT_TRUE(workName.rfind("OstrelZoru-", 0) == 0 && platform::isUUID(workName.substr(11))) << workName;
    EXPECT_EQ(temp.entries(), std::vector<std::string>{}) << "the work folder is removed";

    EXPECT_EQ(files::parent(result->zip), destination.folder);
    // Asks for a name in a folder that doesn't exist, where nothing can be taken, and so gets
    // today's name without a number.
    EXPECT_EQ(files::lastComponent(result->zip), files::lastComponent(Archiver::zipName(root, "/nowhere")));
    EXPECT_EQ(result->fileCount, 9);
    // The 9 files and the 3 links. Folders are compared too but aren't in this count.
    EXPECT_EQ(result->checkedCount, 12);
    EXPECT_EQ(result->zipSize, static_cast<std::int64_t>(slurp(result->zip).size()));
    EXPECT_EQ(result->leftOutClutter, 10);
    EXPECT_EQ(sorted(result->leftOutSecrets), sorted({".env", "keys/server.pem"}));
    EXPECT_FALSE(result->trashed.has_value());
    EXPECT_TRUE(files::isDirectory(root)) << "the project is only read";

    const std::string P = "My Proj/";
    // The 19 entries are the project folder itself, 6 folders, 9 files and 3 links. "keys/" is
    // there although its file was left out.
    EXPECT_EQ(zipEntries(result->zip),
              sorted({P, P + ".env.example", P + ".git/", P + ".git/config", P + ".git/hooks/",
                      P + ".git/hooks/.env", P + ".git/objects/", P + "README.md", P + "dangling",
                      P + "empty/", P + "id_rsa.pub", P + "keys/", P + "link-inside", P + "link-outside",
                      P + "src/", P + "src/a b.txt", P + "src/st*r?[x].txt", P + "src/st.txt",
                      P + "src/\xC3\xBCn\xC3\xAF c\xC3\xB6\x64\xC3\xA9.txt"}));
}

TEST_F(ArchiverTest, LinksComeBackAsLinksWithTheirOwnText) {
    const std::string root = makeProject();
    auto result = run(projectAt(root));
    ASSERT_TRUE(result.ok()) << result.error().message;

    TempDir out;
    // Unpacks the saved zip once more, independently of the archiver's own check.
    testing_support::run({"/usr/bin/unzip", "-q", result->zip, "-d", out.path()});
    char target[256] = {};
    const std::string dangling = out.path() + "/My Proj/dangling";
    ASSERT_TRUE(files::isSymlink(dangling));
    // Reads at most one byte less than the buffer holds: readlink adds no closing zero, so the
    // zeroed last byte has to end the string.
    ASSERT_GT(::readlink(dangling.c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "nowhere/at/all");
    EXPECT_TRUE(files::isSymlink(out.path() + "/My Proj/link-outside"));
    EXPECT_TRUE(files::isDirectory(out.path() + "/My Proj/empty"));
}

TEST_F(ArchiverTest, ProgressTextsAndFractions) {
    const TempDir& d = home.dir();
    for (int i = 0; i < 30; ++i) d.write("p/f" + std::to_string(i), std::to_string(i));
    auto result = run(projectAt(home.path() + "/p"));
    ASSERT_TRUE(result.ok()) << result.error().message;

    // Checking covers the stretch from 0.5 to 0.9 in proportion to the files done: 26 of 30 gives
    // 0.5 + 0.4 * 26 / 30, about 0.847. With 30 files the reports come at 1, 26 and 30.
    std::vector<Step> expected = {{"Listing files", 0.02}, {"Zipping 30 files", 0.1},
                                  {"Unpacking to check every file", 0.45},
                                  {"Checking file 1 of 30", 0.5 + 0.4 * 1 / 30},
                                  {"Checking file 26 of 30", 0.5 + 0.4 * 26 / 30},
                                  {"Checking file 30 of 30", 0.9}, {"Saving the archive", 0.92},
                                  {"Done", 1.0}};
    ASSERT_EQ(steps.size(), expected.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].text, expected[i].text);
        EXPECT_DOUBLE_EQ(steps[i].fraction, expected[i].fraction) << steps[i].text;
    }
}

TEST_F(ArchiverTest, ArabicProgressCountsFilesWithTheArabicForms) {
    L::ScopedLanguageForTesting arabic(true);
    struct Case {
        int files;
        std::string zipping;
    };
    // Arabic has separate forms for one, two and a few, so 1 and 2 are told by the noun alone and
    // only 5 shows a digit.
    const Case cases[] = {{1, "جارٍ ضغط ملف واحد"}, {2, "جارٍ ضغط ملفين"}, {5, "جارٍ ضغط ٥ ملفات"}};
    for (const auto& c : cases) {
        const std::string name = "p" + std::to_string(c.files);
        for (int i = 0; i < c.files; ++i) home.dir().write(name + "/f" + std::to_string(i), "x");
        // Drops the reports of the case before, since the indexes below count from the start of
        // this run.
        steps.clear();
        auto result = run(projectAt(home.path() + "/" + name));
        ASSERT_TRUE(result.ok()) << result.error().message;
        ASSERT_GE(steps.size(), 4u);
        EXPECT_EQ(steps[0].text, "جارٍ سرد الملفات");
        EXPECT_EQ(steps[1].text, c.zipping);
        // The listing, zipping and unpacking texts take the indexes 0 to 2, so the first check is
        // at 3. Its numbers use Arabic digits as well.
        EXPECT_EQ(steps[3].text, "جارٍ فحص الملف ١ من " + L::digits(std::to_string(c.files)));
        EXPECT_EQ(steps.back().text, "تم");
    }
}

TEST_F(ArchiverTest, AProjectOfOnlyFoldersChecksTheFolders) {
    home.dir().mkdir("p/a/b");
    home.dir().mkdir("p/c");
    auto result = run(projectAt(home.path() + "/p"));
    ASSERT_TRUE(result.ok()) << result.error().message;
    // The folders are checked but not counted, so both counts are 0 and no "Checking file" text
    // may appear, as "1 of 0" would make no sense.
    EXPECT_EQ(result->fileCount, 0);
    EXPECT_EQ(result->checkedCount, 0);
    for (const auto& s : steps) EXPECT_EQ(s.text.rfind("Checking file", 0), std::string::npos) << s.text;
    EXPECT_EQ(zipEntries(result->zip), sorted({"p/", "p/a/", "p/a/b/", "p/c/"}));
}

TEST_F(ArchiverTest, ASecondArchiveTheSameDayGetsANumber) {
    const std::string root = makeProject();
    auto first = run(projectAt(root));
    auto second = run(projectAt(root));
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_NE(first->zip, second->zip);
    // The date comes before the number, so the last six characters are enough to see it.
    EXPECT_EQ(second->zip.substr(second->zip.size() - 6), " 2.zip");
    EXPECT_EQ(slurp(first->zip).empty(), false);
}

TEST_F(ArchiverTest, SecretsGoInWhenAsked) {
    const std::string root = makeProject();
    auto result = run(projectAt(root), {.includeSecrets = true});
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_TRUE(result->leftOutSecrets.empty());
    // The 9 ordinary files plus .env and keys/server.pem.
    EXPECT_EQ(result->fileCount, 11);
    auto names = zipEntries(result->zip);
    EXPECT_TRUE(std::count(names.begin(), names.end(), "My Proj/.env"));
    EXPECT_TRUE(std::count(names.begin(), names.end(), "My Proj/keys/server.pem"));
}

TEST_F(ArchiverTest, TrashingTheOriginalIsOneJournalBatchThatUndoReverses) {
    const std::string root = makeProject();
    auto result = run(projectAt(root), {.trashOriginal = desktop});
    ASSERT_TRUE(result.ok()) << result.error().message;

    ASSERT_TRUE(result->trashed.has_value());
    EXPECT_EQ(result->trashed->title, "Archived My Proj");
    ASSERT_EQ(result->trashed->entries.size(), 1u);
    EXPECT_EQ(result->trashed->entries[0].original, root);
    // The size is copied from the project's record, here the made-up 1234, and not measured again.
    EXPECT_EQ(result->trashed->entries[0].size, 1234);
    EXPECT_FALSE(files::exists(root));
    EXPECT_TRUE(files::isRegularFile(result->zip));
    ASSERT_GE(steps.size(), 2u);
    // Moving to the Trash is the last step before "Done", when the zip has already been checked
    // and saved.
    EXPECT_EQ(steps[steps.size() - 2], (Step{"Moving the original to the Trash", 0.97}));

    // The undo works from the journal alone, which shows that the batch was written there and not
    // just returned.
    auto undone = Journal::undo(*Journal::lastUndoable(), *desktop);
    EXPECT_EQ(undone.restored, 1);
    EXPECT_TRUE(files::isRegularFile(root + "/README.md"));
}

// ---- refusals: nothing is written ----

TEST_F(ArchiverTest, RefusalsComeBeforeAnythingIsWritten) {
    const std::string root = makeProject();
    // A second way to the project: "via-link/out" lies inside it although the path doesn't start
    // with the project's own, so links have to be resolved before comparing.
    home.dir().symlink(root, "via-link");
    Project localOnly = projectAt(root);
    // Gives the project changes that exist only here. They rule out the Trash but not the
    // archiving itself.
    localOnly.git = testing_support::gitReportWithChanges(2);

    struct Case {
        const char* what;
        Project project;
        Destination to;
        // A plain flag, not the options: GCC 12 reports the stop token inside
        // a table of options as maybe uninitialised (a false report).
        bool trashOriginal;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"gone", projectAt(home.path() + "/code/Gone"), destination, false,
         "Gone isn't there any more."},
        {"into itself", projectAt(root), Destination::forFolder(root), false,
         "Choose a place outside the project to keep its archive."},
        {"inside", projectAt(root), Destination::forFolder(root + "/sub/archives"), false,
         "Choose a place outside the project to keep its archive."},
        {"inside through a link", projectAt(root), Destination::forFolder(home.path() + "/via-link/out"), false,
         "Choose a place outside the project to keep its archive."},
        {"local-only work", localOnly, destination, true,
         "My Proj has work that's only on this computer, so it can't be moved to the Trash."},
    };
    for (const auto& c : cases) {
        auto result = Archiver::archive(c.project, c.to, platform::systemRunner(),
                                        {.trashOriginal = c.trashOriginal ? desktop : nullptr});
        ASSERT_FALSE(result.ok()) << c.what;
        EXPECT_EQ(result.error().message, c.message) << c.what;
        // Looked at after every case, also those with another destination: a refusal has to come
        // before any folder is made.
        EXPECT_FALSE(files::exists(destination.folder)) << c.what;
        EXPECT_FALSE(files::exists(root + "/sub")) << c.what;
    }
    // Has to come last because it succeeds and makes the destination folder, which the loop
    // expects to be absent.
    EXPECT_TRUE(run(localOnly).ok()) << "without trashOriginal the same project is archived";
}

TEST_F(ArchiverTest, RefusalsInArabic) {
    L::ScopedLanguageForTesting arabic(true);
    const std::string root = makeProject();
    Project localOnly = projectAt(root);
    localOnly.git = testing_support::gitReportWithChanges(1);
    // The marks U+2068 and U+2069 around a name isolate its direction, so that a Latin name
    // doesn't reorder the Arabic text around it.
    EXPECT_EQ(Archiver::archive(projectAt(home.path() + "/Gone"), destination, platform::systemRunner())
                  .error()
                  .message,
              "\u2068Gone\u2069 لم يعد موجودًا.");
    EXPECT_EQ(Archiver::archive(projectAt(root), Destination::forFolder(root), platform::systemRunner())
                  .error()
                  .message,
              "اختر مكانًا خارج المشروع لحفظ أرشيفه.");
    EXPECT_EQ(Archiver::archive(localOnly, destination, platform::systemRunner(), {.trashOriginal = desktop})
                  .error()
                  .message,
              "في \u2068My Proj\u2069 عمل موجود على هذا الحاسوب فقط، لذا لا يمكن نقله إلى سلة المهملات.");
}

// ---- stopping ----

// A stop at each point of the run, with the original meant for the Trash:
// the outcome says stopped, no zip is left in the destination nor in the
// temporary folder, and the project is still there, whole, and not in the
// Trash's journal.
TEST_F(ArchiverTest, AStopAtAnyPointLeavesNoZipAndTheProjectWhole) {
    enum class At { beforeStart, zipping, unpacking, checking, saving };
    struct Row {
        const char* name;
        At at;
    };
    const Row rows[] = {{"before it starts", At::beforeStart}, {"while zip runs", At::zipping},
                        {"while unzip runs", At::unpacking},   {"while files are checked", At::checking},
                        {"while the archive is saved", At::saving}};
    // One project serves all the rows, so each row also depends on the one before having left it
    // whole.
    const std::string root = makeProject();
    const std::string readme = slurp(root + "/README.md");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::stop_source source;
        if (row.at == At::beforeStart) source.request_stop();
        Meddling meddling;
        // The stop is asked before the program starts, so the request goes out with its stop
        // already set.
        meddling.before = [&](const platform::ProcessRequest& request) {
            if ((row.at == At::zipping && isZip(request)) || (row.at == At::unpacking && isUnzip(request)))
                source.request_stop();
        };
        // The last two points have no program of their own to hook into, so the stop is asked from
        // the progress report. Asking again at a later report does no harm.
        auto progress = [&](const std::string& text, double) {
            if ((row.at == At::checking && text.starts_with("Checking file")) ||
                (row.at == At::saving && text == "Saving the archive"))
                source.request_stop();
        };
        auto result = Archiver::archive(projectAt(root), destination, meddling.runner,
                                        {.trashOriginal = desktop, .stop = source.get_token()}, progress);

        // A stop isn't an error: the result is ok, with `stopped` set and no zip path. Callers
        // have to look at `stopped` before they use the zip.
        ASSERT_TRUE(result.ok()) << result.error().message;
        EXPECT_TRUE(result->stopped);
        EXPECT_TRUE(result->zip.empty());
        EXPECT_FALSE(result->trashed.has_value());
        EXPECT_EQ(testing_support::namesIn(destination.folder), std::vector<std::string>{});
        EXPECT_EQ(temp.entries(), std::vector<std::string>{});
        EXPECT_EQ(slurp(root + "/README.md"), readme);
        EXPECT_FALSE(Journal::lastUndoable().has_value());
    }
    // The same run left alone keeps its zip and trashes the project.
    auto done = Archiver::archive(projectAt(root), destination, platform::systemRunner(), {.trashOriginal = desktop});
    ASSERT_TRUE(done.ok()) << done.error().message;
    EXPECT_FALSE(done->stopped);
    EXPECT_TRUE(files::isRegularFile(done->zip));
    EXPECT_FALSE(files::exists(root));
}

// zip and unzip stand in for slow ones: each says it started and would go
// on for half a minute. The stop is asked once it has spoken, so it is asked
// while the child runs; the child must end then, and the run leaves nothing.
TEST_F(ArchiverTest, AStopEndsTheZipOrUnzipThatIsRunning) {
    const std::string root = makeProject();
    for (const bool duringUnzip : {false, true}) {
        SCOPED_TRACE(duringUnzip ? "unzip" : "zip");
        std::stop_source source;
        std::vector<platform::ProcessOutput> slowOnes;
        const auto isSlow = duringUnzip ? isUnzip : isZip;
        testing_support::ScriptedRunner runner([&](const platform::ProcessRequest& request) {
            // Gives no answer for the other program: in the unzip round zip still has to make its
            // archive, or unzip would not be reached.
            if (!isSlow(request)) return std::optional<platform::ProcessOutput>();
            // Starts from the archiver's own request because the stop reaches the child only
            // through what the archiver put in it. Just the command and the output handler are
            // replaced.
            platform::ProcessRequest slow = request;
            slow.executable = "/bin/sh";
            slow.arguments = {"-c", "echo started; sleep 30"};
            slow.onOutput = [&source](std::string_view chunk) {
                if (chunk.find("started") != std::string_view::npos) source.request_stop();
            };
            slowOnes.push_back(platform::systemRunner().run(slow));
            return std::optional(slowOnes.back());
        });

        auto result = Archiver::archive(projectAt(root), destination, runner, {.stop = source.get_token()});

        ASSERT_TRUE(result.ok()) << result.error().message;
        EXPECT_TRUE(result->stopped);
        ASSERT_EQ(slowOnes.size(), 1u);
        // Tells that the child was ended early and didn't simply run out its 30 seconds.
        EXPECT_TRUE(slowOnes.front().stopped);
        EXPECT_EQ(testing_support::namesIn(destination.folder), std::vector<std::string>{});
        EXPECT_EQ(temp.entries(), std::vector<std::string>{});
        EXPECT_TRUE(files::isRegularFile(root + "/README.md"));
    }
}

TEST_F(ArchiverTest, ALineBreakInTheFolderNameItselfStopsTheRun) {
    // Each line of zip's name list starts with the folder name; a break in it
    // would hand zip the names of other things beside the project.
    home.dir().write("code/a/other.txt", "not part of the project");
    // Written one name per line, this project would become "a" and "b/file.txt", and "a" is the
    // neighbouring folder.
    home.dir().write("code/a\nb/file.txt", "x");
    Meddling meddling;
    auto result = run(projectAt(home.path() + "/code/a\nb"), {}, &meddling.runner);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "A file name in a\nb has a line break in it, which zip can't take.");
    EXPECT_TRUE(meddling.requests.empty());
}

TEST_F(ArchiverTest, ALineBreakInANameStopsBeforeTheWorkFolder) {
    // A carriage return is refused like a line feed. The message names the project but not the
    // file, whose name would break the line.
    for (const char* name : {"bad\nname.txt", "bad\rname.txt"}) {
        const std::string project = home.path() + "/p";
        home.dir().write("p/ok.txt", "x");
        home.dir().write(std::string("p/sub/") + name, "x");
        Meddling meddling;
        auto result = run(projectAt(project), {}, &meddling.runner);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message, "A file name in p has a line break in it, which zip can't take.");
        EXPECT_TRUE(meddling.requests.empty());
        EXPECT_EQ(temp.entries(), std::vector<std::string>{});
        EXPECT_TRUE(files::isDirectory(destination.folder)) << "the destination, once made, stays";
        // Clears the project so that the next round meets only its own bad name.
        ASSERT_TRUE(files::removeTree(project).ok());
    }
}

// ---- failures after the work folder: nothing kept, nothing moved ----

TEST_F(ArchiverTest, ADamagedArchiveIsNotKept) {
    const std::string root = makeProject();
    home.dir().write("code/My Proj/big.bin", std::string(200000, 'z'));
    Meddling meddling;
    meddling.after = [](const platform::ProcessRequest& r, platform::ProcessOutput&) {
        if (!isZip(r)) return;
        const std::string zip = r.arguments.at(4);
        // A zip keeps its directory of entries at the end, so cutting the file to 400 bytes takes
        // that away and unzip can't read it. The big file added above is there to make the archive
        // large enough to lose something.
        ASSERT_EQ(::truncate(zip.c_str(), 400), 0);
    };
    auto result = run(projectAt(root), {.trashOriginal = desktop}, &meddling.runner);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "The archive of My Proj couldn't be unpacked, so it wasn't kept.");
    EXPECT_TRUE(files::isDirectory(root));
    // The -A option also shows names that start with a dot, so a hidden partial file would be
    // noticed.
    EXPECT_EQ(testing_support::run({"/bin/ls", "-A", destination.folder}), "");
    EXPECT_EQ(temp.entries(), std::vector<std::string>{});
    EXPECT_FALSE(Journal::lastUndoable().has_value());
}

TEST_F(ArchiverTest, ACopyThatDiffersAfterUnpackingIsCaughtByTheCheck) {
    const std::string root = makeProject();
    Meddling meddling;
    meddling.after = [](const platform::ProcessRequest& r, platform::ProcessOutput&) {
        if (!isUnzip(r)) return;
        // Argument 3 is the folder unzip writes to; the project's own folder lies inside it.
        const std::string copy = r.arguments.at(3) + "/My Proj";
        // Three differences of three kinds follow: changed bytes, a link with another text and a
        // missing folder. The message counts all of them as files and names README.md because
        // files are compared before links and folders.
        std::ofstream(copy + "/README.md", std::ios::app) << "tampered";
        ::unlink((copy + "/dangling").c_str());
        ::symlink("elsewhere", (copy + "/dangling").c_str());
        ::rmdir((copy + "/empty").c_str());
    };
    // The count takes the language's digits; the path keeps its own characters.
    const struct {
        bool arabic;
        const char* said;
    } cases[] = {
        {false, "3 files didn't match after unpacking (such as README.md), so nothing was kept or moved."},
        {true, "٣ ملفات لم تتطابق بعد الفك (مثل README.md)، فلم يُحفظ أو يُنقل شيء."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arabic ? "Arabic" : "English");
        L::ScopedLanguageForTesting language(c.arabic);
        auto result = run(projectAt(root), {.trashOriginal = desktop}, &meddling.runner);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(L::plain(result.error().message), c.said);
        EXPECT_TRUE(files::isDirectory(root));
        EXPECT_EQ(testing_support::run({"/bin/ls", "-A", destination.folder}), "");
        EXPECT_EQ(temp.entries(), std::vector<std::string>{});
    }
}

// Feeds `bytes` once to whoever opens the pipe at `path` for reading, then
// closes it; gives up when no reader comes within ten seconds.
class PipeFeeder {
public:
    // The thread owns its path and bytes, so the caller's strings may go at once and the
    // constructor returns without waiting for a reader.
    PipeFeeder(std::string path, std::string bytes)
        : thread_([path = std::move(path), bytes = std::move(bytes)] {
              int fd = -1;
              // Up to 10000 tries a millisecond apart, so a run that never opens the pipe ends the
              // thread instead of hanging the test.
              for (int tries = 0; fd < 0 && tries < 10000; ++tries) {
                  fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);  // ENXIO until a reader opens
                  if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
              if (fd < 0) return;
              ::fcntl(fd, F_SETFL, 0);
              // A pipe holds less than a large zip, so one write may take only part of the bytes.
              // The pipe is blocking by now, so each write waits for the reader to make room.
              for (std::size_t done = 0; done < bytes.size();) {
                  const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                  if (n <= 0) break;
                  done += static_cast<std::size_t>(n);
              }
              ::close(fd);
          }) {}

private:
    // Joins when destroyed: dropping a feeder waits until the bytes are handed over or the tries
    // have run out.
    std::jthread thread_;
};

// The saved copy fails its check: after unzip, the checked zip is swapped for
// a pipe that hands the copy the same bytes once, so the copy is written in
// full but the zip it is compared with no longer reads as a file. The bad copy
// is removed, and only it: an archive of the same name kept before stays.
TEST_F(ArchiverTest, ASavedCopyThatFailsItsCheckIsRemovedAndNothingElse) {
    struct Row {
        const char* name;
        bool earlierArchive;
    };
    const std::string root = makeProject();
    for (const Row& row : {Row{"into an empty destination", false},
                           Row{"beside an archive of the same name kept before", true}}) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(files::makeFolders(destination.folder).ok());
        // Taken before the run, while the name is still free. If an archive is put there, the run
        // has to pick the next number, and only that one may be removed.
        const std::string earlier = Archiver::zipName(root, destination.folder);
        if (row.earlierArchive) {
            ASSERT_TRUE(files::writeAtomically(earlier, "kept before", 0644).ok());
        }
        // Lives outside the hook because the pipe is read only after the hook has returned.
        std::optional<PipeFeeder> feeder;
        Meddling meddling;
        meddling.after = [&](const platform::ProcessRequest& r, platform::ProcessOutput&) {
            if (!isUnzip(r)) return;
            // The checked zip lies in unzip's working directory. Its bytes have to be read before
            // the unlink, since the pipe then takes over the same path.
            const std::string zip = files::join(r.workingDirectory.value_or(""), "archive.zip");
            const std::string bytes = slurp(zip);
            ASSERT_EQ(::unlink(zip.c_str()), 0);
            ASSERT_EQ(::mkfifo(zip.c_str(), 0600), 0);
            feeder.emplace(zip, bytes);
        };
        auto result = run(projectAt(root), {.trashOriginal = desktop}, &meddling.runner);
        // Waits for the feeding thread, so nothing is still at work on the pipe when the folders
        // are examined.
        feeder.reset();

        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().message, "The archive saved in deep doesn't match the one that was checked.");
        // With an earlier archive exactly that one name may be left, otherwise nothing.
        const auto left = row.earlierArchive ? std::vector<std::string>{files::lastComponent(earlier)}
                                             : std::vector<std::string>{};
        EXPECT_EQ(testing_support::namesIn(destination.folder), left);
        if (row.earlierArchive) {
            EXPECT_EQ(slurp(earlier), "kept before");
        }
        EXPECT_TRUE(files::isDirectory(root));
        EXPECT_FALSE(Journal::lastUndoable().has_value());
        EXPECT_EQ(temp.entries(), std::vector<std::string>{});
        // The next row has to start without this row's archive, or its own name would get a
        // number.
        ASSERT_TRUE(files::removeTree(destination.folder).ok());
    }
}

// unzip leaves control characters out of the names it unpacks, so such a
// file would only fail the comparison after everything was zipped: the name
// is refused first, shown with the control character made visible.
TEST_F(ArchiverTest, AControlCharacterInANameStopsBeforeTheWorkFolder) {
    struct Case {
        std::string name;
        std::string shown;
    };
    // Each control character is shown by its picture, found by adding its code to U+2400: tab,
    // 0x09, gives U+2409 and escape, 0x1B, gives U+241B. Delete, 0x7F, lies outside that row and
    // has its own picture, U+2421.
    const std::vector<Case> cases = {
        {"sub/tab\there.txt", "sub/tab\u2409here.txt"},
        {"sub/esc\x1b[31m.txt", "sub/esc\u241b[31m.txt"},
        {"bell\x07", "bell\u2407"},
        {"del\x7f.txt", "del\u2421.txt"},
    };
    for (const auto& c : cases) {
        const std::string project = home.path() + "/p";
        home.dir().write("p/ok.txt", "x");
        home.dir().write("p/" + c.name, "x");
        Meddling meddling;
        auto result = run(projectAt(project), {}, &meddling.runner);
        ASSERT_FALSE(result.ok()) << c.shown;
        // Unlike the message about line breaks, this one names the file with its path inside the
        // project, which is possible because the character has been replaced.
        EXPECT_EQ(result.error().message, c.shown + " in p has a control character in its name, which zip can't keep.");
        EXPECT_TRUE(meddling.requests.empty()) << c.shown;
        EXPECT_EQ(temp.entries(), std::vector<std::string>{});
        {
            // The inner block ends the Arabic before the next case, which expects English again.
            L::ScopedLanguageForTesting arabic(true);
            EXPECT_EQ(run(projectAt(project), {}, &meddling.runner).error().message,
                      "اسم \u2068" + c.shown + "\u2069 في \u2068p\u2069 يحتوي على محرف تحكم، ولا يحتفظ به zip.");
        }
        ASSERT_TRUE(files::removeTree(project).ok());
    }
}

// Characters that only look like line ends or controls elsewhere (U+0085,
// U+2028) come back whole, so they are archived.
TEST_F(ArchiverTest, OtherUnusualCharactersAreArchived) {
    // Written as UTF-8 bytes: C2 85 is U+0085 and, below, E2 80 A8 is U+2028. Both hold bytes
    // above 0x7F only, so a check for single control bytes must not stop at them.
    home.dir().write("p/nel\xC2\x85.txt", "x");
    home.dir().write("p/line\xE2\x80\xA8sep.txt", "x");
    auto result = run(projectAt(home.path() + "/p"));
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(result->fileCount, 2);
}

TEST_F(ArchiverTest, ZipFailingIsAChangeErrorAndLaunchFailuresArePassedOn) {
    const std::string root = makeProject();
    Meddling meddling;
    meddling.after = [](const platform::ProcessRequest& r, platform::ProcessOutput& out) {
        // The real zip has run and made a good archive; only its status is changed. That alone
        // must be enough to give up.
        if (isZip(r)) out.status = 12;
    };
    auto result = run(projectAt(root), {}, &meddling.runner);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "zip couldn't finish making the archive of My Proj.");

    meddling.after = [](const platform::ProcessRequest& r, platform::ProcessOutput& out) {
        // An empty output stands for a program that didn't start, which gets a message of its own
        // instead of the one about an archive that couldn't be unpacked.
        if (isUnzip(r)) out = platform::ProcessOutput{};  // did not start
    };
    result = run(projectAt(root), {}, &meddling.runner);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, "unzip couldn't be started.");
    EXPECT_EQ(temp.entries(), std::vector<std::string>{});
    EXPECT_EQ(testing_support::run({"/bin/ls", "-A", destination.folder}), "");
}

TEST_F(ArchiverTest, ZipGetsItsNamesOnStandardInputWithoutAShell) {
    const std::string root = makeProject();
    Meddling meddling;
    auto result = run(projectAt(root), {}, &meddling.runner);
    ASSERT_TRUE(result.ok()) << result.error().message;
    // Zip comes first and unzip second; the run starts no other program through the runner.
    ASSERT_EQ(meddling.requests.size(), 2u);
    const auto& zip = meddling.requests[0];
    EXPECT_EQ(zip.executable, "/usr/bin/zip");
    EXPECT_EQ(zip.arguments.size(), 6u);
    // Quiet, links stored as links, no wildcard matching and no extra file attributes. Without -y
    // the targets of links would be stored, and without -nw a name like "st*r?[x].txt" could be
    // taken as a pattern.
    EXPECT_EQ(std::vector<std::string>(zip.arguments.begin(), zip.arguments.begin() + 4),
              (std::vector<std::string>{"-q", "-y", "-nw", "-X"}));
    // Makes zip read the names from its standard input, so their number isn't bound by the limit
    // on a command line.
    EXPECT_EQ(zip.arguments[5], "-@");
    // Started in the project's parent, so that the entries begin with "My Proj/" and unpack into
    // one folder.
    EXPECT_EQ(zip.workingDirectory, home.path() + "/code");
    // The project folder itself is the first name, which gives the archive its top entry.
    EXPECT_EQ(zip.input.substr(0, 8), "My Proj\n");
    // Line breaks stand between names and not after the last one.
    EXPECT_NE(zip.input.back(), '\n');
    EXPECT_EQ(zip.input.find("node_modules"), std::string::npos);
    EXPECT_EQ(meddling.requests[1].executable, "/usr/bin/unzip");
}

}  // namespace
