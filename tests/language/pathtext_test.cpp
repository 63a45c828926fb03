#include "language/PathText.h"

#include <gtest/gtest.h>

namespace {

class PathTextHome : public ::testing::Test {
protected:
    void SetUp() override {
        saved = PathText::home();
        PathText::setHome("/home/ann");
    }
    void TearDown() override { PathText::setHome(saved); }
    std::string saved;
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
    PathText::setHome("/tmp/demo-home/");
    EXPECT_EQ(PathText::short_("/tmp/demo-home/Projects"), "~/Projects");
    EXPECT_EQ(PathText::short_("/home/ann/Projects"), "/home/ann/Projects");
    PathText::setHome("");
    EXPECT_EQ(PathText::short_("/home/ann/Projects"), "/home/ann/Projects");
}

}  // namespace
