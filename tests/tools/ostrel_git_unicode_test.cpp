// Without a working Unicode library the tool still serves ASCII text, and
// text it cannot convert ends the run with one sentence and status 1, said
// by the tool's front end (never by the library from under it).

#include "tests/tools/OstrelGitRun.h"

#include <unicode/uvernum.h>

#include <gmock/gmock.h>

namespace {

using tool_tests::OstrelGitTest;
using tool_tests::Ran;
using ::testing::HasSubstr;
using ::testing::StartsWith;

#define OZ_TEST_TEXT_OF(x) #x
#define OZ_TEST_TEXT(x) OZ_TEST_TEXT_OF(x)

TEST_F(OstrelGitTest, ABrokenUnicodeLibraryIsSaidAndEndsTheRunWithOne) {
    // A file by the library's name that is no library: first in the loader's path.
    const std::string broken = "libicuuc.so." OZ_TEST_TEXT(U_ICU_VERSION_MAJOR_NUM);
    temp.write("broken-icu/" + broken, "");
    extra["LD_LIBRARY_PATH"] = temp / "broken-icu";

    Ran ascii = run({"init", "--name", "Web site"});
    EXPECT_EQ(ascii.status, 0) << ascii.last();

    ASSERT_TRUE(platform::files::makeFolders(temp / "other"));
    Ran accented = run({"init", "--name", "Caf\xC3\xA9"}, "other");
    EXPECT_EQ(accented.status, 1);
    EXPECT_THAT(accented.last(), StartsWith("ostrel: Unicode text cannot be handled: "));
    EXPECT_THAT(accented.last(), HasSubstr(broken));
    EXPECT_EQ(accented.last().back(), '.');
}

}  // namespace
