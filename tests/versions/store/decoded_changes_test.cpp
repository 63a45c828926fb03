// The decoded form of change descriptions and this computer's cache of it: a
// load that takes a description from the cache must get exactly what decoding
// the record's text gives, whatever became of the cache file in between.

#include "versions/store/Binary.h"
#include "versions/store/DecodedChanges.h"
#include "versions/store/Json.h"

#include "platform/Files.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <unistd.h>
#include <limits>

namespace {

Version version(const std::string& message, double time, bool fromGit) {
    std::optional<std::map<std::string, std::string>> origin;
    if (fromGit) origin = std::map<std::string, std::string>{{"git", Model::sha256(message).substr(0, 40)}};
    const std::string piece = Model::sha256(message + "piece");
    return Version(Model::sha256(message + "tree"), {Model::sha256(message + "parent")}, Author{"Ad\xC3\xA1", "a@b.c"},
                   time, message,
                   Delta{{Entry("src/" + message + ".txt", Entry::Mode::file, 7, Model::sha256(message), {piece}),
                          Entry("run", Entry::Mode::exec, 0, Model::sha256(""), {}),
                          Entry("link", Entry::Mode::link, 3, Model::sha256("a/b"), {})},
                         {"gone.txt"}},
                   origin);
}

ChangeMeta meta(const std::string& name, int count) {
    ChangeMeta out;
    for (int i = 0; i < count; ++i) out.versions.push_back(version(name + std::to_string(i), 1000.25 * i, i % 2 == 1));
    if (!out.versions.empty()) out.names.branches = {{"main", out.versions.back().id}, {"\xD9\x81\xD8\xB1\xD8\xB9", "x"}};
    out.names.tags = {{"v1", "y"}};
    out.names.head = "main";
    out.pack = {{Model::sha256(name), 0, 10, 20}, {Model::sha256(name + "2"), 10, 5, 5}};
    return out;
}

std::string record(const ChangeMeta& meta) { return StoreJson::text(meta); }

std::string form(const ChangeMeta& meta) {
    std::string out;
    StoreBinary::append(out, meta);
    return out;
}

// ---- The compact form ---------------------------------------------------------

TEST(StoreBinaryTest, EveryDescriptionReadsBackAsItWas) {
    ChangeMeta odd = meta("odd", 2);
    odd.format = "";
    odd.names.head.reset();
    odd.versions[0].parents.clear();
    odd.versions[0].message = std::string("nul\0inside", 10);
    odd.versions[1].time = -0.5;
    odd.pack.push_back({"", std::numeric_limits<std::int64_t>::min(), -1, std::numeric_limits<std::int64_t>::max()});
    ChangeMeta tiny = meta("tiny", 1);
    tiny.versions[0].time = std::numeric_limits<double>::denorm_min();
    tiny.versions[0].origin = std::map<std::string, std::string>{};
    struct Row {
        const char* name;
        ChangeMeta meta;
    } rows[] = {
        {"nothing", ChangeMeta{}},
        {"names only", [] {
             ChangeMeta names;
             names.names.branches = {{"a", "b"}};
             return names;
         }()},
        {"several versions, some from git", meta("many", 5)},
        {"empty texts, no head, extreme numbers", odd},
        {"the smallest time, an empty origin", tiny},
        {"a long message", [] {
             ChangeMeta one = meta("long", 1);
             one.versions[0].message = std::string(70000, 'm');  // a length of three bytes
             return one;
         }()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto back = StoreBinary::changeMeta(form(row.meta));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, row.meta);

        // The versions apart, by id, into a map that held others.
        std::map<std::string, Version> versions{{"stale", Version()}};
        auto apart = StoreBinary::changeMeta(form(row.meta), versions);
        ASSERT_TRUE(apart);
        EXPECT_TRUE(apart->versions.empty());
        ChangeMeta joined = *apart;
        for (const auto& [id, version] : versions) {
            EXPECT_EQ(id, version.id);
            joined.versions.push_back(version);
        }
        std::sort(joined.versions.begin(), joined.versions.end(),
                  [](const Version& x, const Version& y) { return x.id < y.id; });
        ChangeMeta sorted = row.meta;
        std::sort(sorted.versions.begin(), sorted.versions.end(),
                  [](const Version& x, const Version& y) { return x.id < y.id; });
        EXPECT_EQ(joined, sorted);

        // The versions and pack rows left in their forms read back as they were.
        std::vector<StoreBinary::Framed> framed;
        std::string_view pack;
        const std::string whole = form(row.meta);
        auto unread = StoreBinary::changeMeta(whole, framed, pack);
        ASSERT_TRUE(unread);
        EXPECT_TRUE(unread->versions.empty());
        EXPECT_TRUE(unread->pack.empty());
        ASSERT_EQ(framed.size(), row.meta.versions.size());
        ChangeMeta read = *unread;
        for (const auto& one : framed) {
            auto version = StoreBinary::version(one.form);
            ASSERT_TRUE(version);
            EXPECT_EQ(one.id, version->id);
            read.versions.push_back(*version);
        }
        read.pack = StoreBinary::packRows(pack).value_or(std::vector<PackEntry>{{"unreadable", 0, 0, 0}});
        EXPECT_EQ(read, row.meta);
    }
}

TEST(StoreBinaryTest, BytesThatAreNotOneWholeFormReadAsNothing) {
    const std::string good = form(meta("cut", 2));
    std::map<std::string, Version> versions;
    for (std::size_t size = 0; size < good.size(); ++size) {
        EXPECT_FALSE(StoreBinary::changeMeta(good.substr(0, size))) << "cut to " << size << " bytes";
        EXPECT_FALSE(StoreBinary::changeMeta(good.substr(0, size), versions)) << "cut to " << size << " bytes";
        std::vector<StoreBinary::Framed> framed;
        std::string_view pack;
        EXPECT_FALSE(StoreBinary::changeMeta(good.substr(0, size), framed, pack)) << "cut to " << size << " bytes";
    }
    EXPECT_FALSE(StoreBinary::changeMeta(good + '\0'));

    // A count far beyond the bytes, as damage could make one: refused, not reserved.
    std::string huge;
    StoreBinary::append(huge, ChangeMeta{});
    huge.replace(huge.find("snapshot-1") + 10, 1, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F");
    EXPECT_FALSE(StoreBinary::changeMeta(huge));

    // A file mode no entry has.
    ChangeMeta one = meta("mode", 1);
    std::string bad = form(one);
    const std::string path = "src/mode0.txt";
    const std::size_t mode = bad.find(path) + path.size();
    ASSERT_EQ(bad[mode], '\0');
    bad[mode] = 3;
    EXPECT_FALSE(StoreBinary::changeMeta(bad));
}

// ---- The cache ----------------------------------------------------------------

class DecodedChangesTest : public ::testing::Test {
protected:
    testing_support::TempDir temp{"oz-decoded-"};
    const std::string file = temp / "history";
    const std::string a = record(meta("a", 3)), b = record(meta("b", 2)), c = record(meta("c", 1));

    // One load asking for these records in order: whether each answer is what
    // their text decodes to, and whether the load wrote the file.
    bool load(const std::vector<std::string>& records) {
        DecodedChanges decoded(file);
        for (const auto& one : records) {
            auto answer = decoded.decode(one);
            EXPECT_TRUE(answer);
            if (answer) {
                EXPECT_EQ(*answer, *StoreJson::changeMeta(one));
            }
        }
        return decoded.keep();
    }
};

TEST_F(DecodedChangesTest, ALoadKeepsWhatItDecodedAndTheNextTakesItFromTheFile) {
    EXPECT_TRUE(load({a, b}));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(load({a, b})) << "every description was in the file: nothing to write";
    EXPECT_FALSE(load({a, a, b})) << "a record asked twice is kept once";
    EXPECT_FALSE(DecodedChanges(file).decode("not a description"));
}

TEST_F(DecodedChangesTest, AChainThatMovedOnIsKeptAsItIsNow) {
    ASSERT_TRUE(load({a, b}));
    EXPECT_TRUE(load({a, b, c})) << "a new change";
    EXPECT_FALSE(load({a, b, c}));
    EXPECT_TRUE(load({a, c})) << "a change no longer in the chain is dropped";
    EXPECT_FALSE(load({a, c}));
    EXPECT_TRUE(load({a, c, b})) << "a dropped one comes back";
}

TEST_F(DecodedChangesTest, ARecordOfTheSameChangeWithOtherBytesIsDecodedFromThem) {
    ASSERT_TRUE(load({a}));
    ChangeMeta other = meta("a", 3);
    other.names.branches["main"] = other.versions.front().id;
    EXPECT_TRUE(load({record(other)}));
    // Another repository's file put in its place serves this one's records no less well.
    ASSERT_TRUE(platform::files::writeAtomically(temp / "elsewhere", platform::files::readFile(file).value(), 0600));
    ASSERT_TRUE(load({b}));
    ASSERT_EQ(::rename((temp / "elsewhere").c_str(), file.c_str()), 0);
    EXPECT_TRUE(load({b}));
}

TEST_F(DecodedChangesTest, ADamagedFileIsPassedOverAndWrittenAnew) {
    ASSERT_TRUE(load({a, b}));
    const std::string good = platform::files::readFile(file).value();
    // Inside the first description's form: a version id's first digit.
    const std::size_t digit = good.find(StoreJson::changeMeta(a)->versions[0].id);
    ASSERT_NE(digit, std::string::npos);
    struct Row {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"a byte of a description changed", [&] {
             std::string bad = good;
             bad[digit] = bad[digit] == '0' ? '1' : '0';
             return bad;
         }()},
        {"cut short", good.substr(0, good.size() / 2)},
        {"its check cut off", good.substr(0, good.size() - DecodedChanges::check("").size())},
        {"a byte added", good + "x"},
        {"empty", ""},
        {"another layout", "ostrel decoded changes 0\n" + good.substr(good.find('\n') + 1)},
        {"not this kind of file", "{\"versions\":[]}"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(platform::files::writeAtomically(file, row.bytes, 0600));
        EXPECT_TRUE(load({a, b})) << "the file was not taken for good";
        EXPECT_EQ(platform::files::readFile(file).value(), good);
    }
}

TEST_F(DecodedChangesTest, AFormThatDoesNotReadLeavesNoneOfItsVersionsInTheAnswer) {
    // A whole, checked file whose entry for `a` holds the form of another
    // description cut short: some of its versions read before it fails.
    ASSERT_TRUE(load({a}));
    const std::string good = platform::files::readFile(file).value();
    const std::string other = form(meta("junk", 4));
    const std::string cut = other.substr(0, other.size() * 3 / 4);
    const std::size_t head = good.find('\n') + 1;
    std::string bytes = good.substr(0, head + 1 + 64);
    for (int shift = 0; shift < 64; shift += 8) bytes.push_back(static_cast<char>(std::uint64_t(cut.size()) >> shift));
    bytes += cut;
    bytes += DecodedChanges::check(bytes);
    ASSERT_TRUE(platform::files::writeAtomically(file, bytes, 0600));

    DecodedChanges decoded(file);
    std::map<std::string, Version> versions;
    auto answer = decoded.decode(a, &versions);
    ASSERT_TRUE(answer);
    std::map<std::string, Version> expected;
    const auto whole = StoreJson::changeMeta(a);
    ASSERT_TRUE(whole);
    for (const auto& one : whole->versions) expected.emplace(one.id, one);
    EXPECT_EQ(versions, expected);
}

// ---- Records read from their files ---------------------------------------------

// Loads that take records from files of this computer's records, as a
// project's load does: each answer must be what the file's bytes decode to at
// that moment, whatever the cache noted of the file before.
class RecordFilesTest : public DecodedChangesTest {
protected:
    // One load of these files: whether the file was written.
    bool loadFiles(const std::vector<std::string>& paths) {
        DecodedChanges decoded(file);
        for (const auto& path : paths) {
            auto answer = decoded.decodeFile(path);
            EXPECT_TRUE(answer) << path;
            if (!answer) continue;
            EXPECT_EQ(*answer, StoreJson::changeMeta(platform::files::readFile(path).value())) << path;
        }
        return decoded.keep();
    }
    static void overwriteInPlace(const std::string& path, const std::string& bytes) {
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        std::FILE* out = std::fopen(path.c_str(), "r+b");
        ASSERT_TRUE(out);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
        std::fclose(out);
        // As a copy keeping times would leave it: only the change time tells.
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    // `a` with one version's message changed: the same size.
    std::string sameSizeAsA() const {
        ChangeMeta other = meta("a", 3);
        other.versions[1].message = "a9";
        std::string text = record(other);
        EXPECT_EQ(text.size(), a.size());
        return text;
    }
};

TEST_F(RecordFilesTest, AFileChangedJustBeforeItWasReadIsNotNoted) {
    // Written now, so a change in the same tick of a coarse clock could keep
    // all its times: the cache may hold its description but no note of it.
    const std::string path = temp / "fresh";
    ASSERT_TRUE(platform::files::writeAtomically(path, a, 0600));
    EXPECT_TRUE(loadFiles({path}));
    EXPECT_EQ(platform::files::readFile(file).value().find(path), std::string::npos);
    overwriteInPlace(path, sameSizeAsA());
    loadFiles({path});
}

TEST_F(RecordFilesTest, ANotedFileIsTakenAsNotedOnlyWhileItIsTheSameFile) {
    const std::string other = sameSizeAsA();
    struct Row {
        const char* name;
        std::function<void(const std::string& path)> change;
    } rows[] = {
        {"left as it was", [](const std::string&) {}},
        {"written again under its name", [&](const std::string& path) {
             ASSERT_TRUE(platform::files::writeAtomically(path, b, 0600));
         }},
        {"changed in place, same size, times put back", [&](const std::string& path) { overwriteInPlace(path, other); }},
        {"cut short", [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 10), 0); }},
        {"another file moved over it", [&](const std::string& path) {
             ASSERT_EQ(::rename((path + ".c").c_str(), path.c_str()), 0);
         }},
        {"the cache damaged", [&](const std::string&) {
             std::string bytes = platform::files::readFile(file).value();
             bytes[bytes.size() / 2] ^= 1;
             ASSERT_TRUE(platform::files::writeAtomically(file, bytes, 0600));
         }},
        {"the cache of another history put in its place", [&](const std::string&) {
             ASSERT_TRUE(platform::files::writeAtomically(temp / "elsewhere", "", 0600));
             DecodedChanges elsewhere(temp / "elsewhere");
             EXPECT_TRUE(elsewhere.decode(c));
             ASSERT_TRUE(elsewhere.keep());
             ASSERT_EQ(::rename((temp / "elsewhere").c_str(), file.c_str()), 0);
         }},
    };
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        paths.push_back(temp / ("record" + std::to_string(i)));
        ASSERT_TRUE(platform::files::writeAtomically(paths.back(), a, 0600));
        ASSERT_TRUE(platform::files::writeAtomically(paths.back() + ".c", c, 0600));
    }
    // Old enough that any later change shows in the change time.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        ::unlink(file.c_str());  // each row starts with no cache
        ASSERT_TRUE(loadFiles({paths[i]}));
        ASSERT_FALSE(loadFiles({paths[i]})) << "the note was not kept";
        rows[i].change(paths[i]);
        DecodedChanges decoded(file);
        auto answer = decoded.decodeFile(paths[i]);
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, StoreJson::changeMeta(platform::files::readFile(paths[i]).value()));
    }
}

TEST_F(RecordFilesTest, ARecordFileWrittenAgainJustNowDoesNotMakeEveryLoadWriteTheCache) {
    // As after a save: a record file noted before is written again, and the
    // loads of the next second or two may not note it yet. Its old note can
    // never match again, so it is no reason to write the whole cache anew.
    const std::string path = temp / "record";
    ASSERT_TRUE(platform::files::writeAtomically(path, a, 0600));
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    ASSERT_TRUE(loadFiles({path}));
    ASSERT_FALSE(loadFiles({path}));
    // Loads within the clock's second after the write, else it is tried again.
    for (int attempt = 0;; ++attempt) {
        ASSERT_LT(attempt, 5) << "the machine never loaded within a second of the write";
        ASSERT_TRUE(platform::files::writeAtomically(path, a, 0600));
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        const bool wrote = loadFiles({path}) || loadFiles({path});
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        if (now.tv_sec > info.st_ctim.tv_sec + 1) continue;  // late enough to be noted: not this case
        EXPECT_FALSE(wrote);
        break;
    }
}

TEST_F(RecordFilesTest, AFileThatIsGoneIsAFailureNotAnAnswer) {
    DecodedChanges decoded(file);
    auto answer = decoded.decodeFile(temp / "missing");
    ASSERT_FALSE(answer);
    EXPECT_NE(answer.error().message.find("missing"), std::string::npos);
}

}  // namespace
