// The unpacked-changes note that spares a git directory a second download.
#include "platform/Files.h"
#include "testing/TempDir.h"
#include "versions/hosting/Unpacked.h"

#include <gtest/gtest.h>

namespace {

// Checks the note kept at ostrel/<name>.unpacked inside a git directory: one change id per line,
// extended by add, replaced by writeOnly and given back by read as a set. Both the set and the
// exact bytes on disk are compared, so the line format is fixed here too.
const std::string kOne = "0f8fad5b-d9cb-469f-a165-70867728950e";
const std::string kTwo = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

TEST(UnpackedNote, ReadsOnlyChangeIdsAndLowerCasesThem) {
    testing_support::TempDir temp{"oz-unpacked-"};
    const auto dir = temp.path() + "/.git";
    ASSERT_TRUE(platform::files::makeFolders(dir + "/ostrel"));
    const std::string upper = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";
    // Of these six lines two count: kOne, and the upper-case id that equals kTwo once lowered. An
    // id of 37 or 35 characters is dropped like the blank line and the words.
    ASSERT_TRUE(platform::files::writeAtomically(
        Unpacked::file(dir, "repo"), kOne + "\n\nnot an id\n" + kOne + "x\n" + upper + "\n" + kTwo.substr(1) + "\n"));
    EXPECT_EQ((std::set<std::string>{kOne, kTwo}), Unpacked::read(dir, "repo"));
    EXPECT_TRUE(Unpacked::read(dir, "other").empty());
}

TEST(UnpackedNote, AddsAtTheEndAndAnImportStartsItAfresh) {
    testing_support::TempDir temp{"oz-unpacked-"};
    const auto dir = temp.path() + "/bare.git";
    ASSERT_TRUE(Unpacked::add(dir, "repo", kOne));
    ASSERT_TRUE(Unpacked::add(dir, "repo", "7C9E6679-7425-40DE-944B-E07FC1F90AE7"));
    EXPECT_EQ(kOne + "\n" + kTwo + "\n", platform::files::readFile(dir + "/ostrel/repo.unpacked").valueOr(""));
    ASSERT_TRUE(Unpacked::writeOnly(dir, "repo", kTwo));
    EXPECT_EQ(kTwo + "\n", platform::files::readFile(dir + "/ostrel/repo.unpacked").valueOr(""));
    // A git directory that can't hold the note says so.
    ASSERT_TRUE(platform::files::writeAtomically(temp.path() + "/file", "x"));
    EXPECT_FALSE(Unpacked::add(temp.path() + "/file", "repo", kOne));
}

}  // namespace
