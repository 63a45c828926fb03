/*
 * Checks that a path inside the home folder is shown with a tilde, and that other paths come back
 * as they are. The fixture sets the home for the whole test, and a nested guard can replace it for
 * a block.
 */
#include "language/PathText.h"

#include "testing/Seams.h"

#include <gtest/gtest.h>

namespace {

class PathTextHome : public ::testing::Test {
protected:
    testing_support::ScopedHomePath home{"/home/ann"};
};

TEST_F(PathTextHome, HomeReadsAsTilde) {
    const std::pair<const char*, const char*> cases[] = {
        {"/home/ann", "~"},
        {"/home/ann/", "~/"},
        {"/home/ann/Projects/app", "~/Projects/app"},
        {"/home/annex/app", "/home/annex/app"},  // shares only the letters
        {"/home/bob/app", "/home/bob/app"},
        {"/media/usb/home/ann", "/media/usb/home/ann"},
        {"relative/home/ann", "relative/home/ann"},
        {"", ""},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(PathText::short_(path), expected) << path;
}

TEST_F(PathTextHome, ReplaceableHome) {
    {
        // The slash at the end of this home must not swallow the one after the tilde.
        testing_support::ScopedHomePath demo("/tmp/demo-home/");
        EXPECT_EQ(PathText::short_("/tmp/demo-home/Projects"), "~/Projects");
        EXPECT_EQ(PathText::short_("/home/ann/Projects"), "/home/ann/Projects");
    }
    // An empty home is a prefix of all paths, so it has to be treated as no home at all.
    testing_support::ScopedHomePath none("");
    EXPECT_EQ(PathText::short_("/home/ann/Projects"), "/home/ann/Projects");
}

}  // namespace
