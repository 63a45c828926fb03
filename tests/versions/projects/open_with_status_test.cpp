// Opening a project and scanning its folder side by side must answer exactly
// as opening it and then asking its status does, and fail the same way: what
// the vault says comes first, whatever the scan found.

#include "ProjectFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using project_tests::ProjectTest;
using versions::Project;

class OpenWithStatusTest : public ProjectTest {};

void expectSameStatus(const Project::Status& got, const Project::Status& want) {
    EXPECT_EQ(got.base, want.base);
    EXPECT_EQ(got.now, want.now);
    EXPECT_EQ(got.delta, want.delta);
    EXPECT_EQ(got.changing, want.changing);
}

TEST_F(OpenWithStatusTest, AnswersAsOpeningAndThenAskingDoes) {
    Project fresh = started("fresh", {{"a.txt", "alpha"}});
    Project project = started("shop", {{"a.txt", "alpha"}, {"b.txt", "beta"}, {"src/c.txt", "gamma"}});
    saved(project, "First");
    temp.write("shop/a.txt", "alpha, longer");
    temp.write("shop/d.txt", "delta");
    ASSERT_EQ(::unlink((temp / "shop/src/c.txt").c_str()), 0);
    ASSERT_EQ(::symlink("a.txt", (temp / "shop/e").c_str()), 0);

    struct Row {
        std::string folder;
        std::set<std::string> changed;
        std::vector<std::string> removed;
    };
    const std::vector<Row> rows = {
        {"shop", {"a.txt", "d.txt", "e"}, {"src/c.txt"}},
        {"fresh", {"a.txt"}, {}},  // no version yet: everything is new
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.folder);
        auto both = Project::openWithStatus(temp / row.folder, shared, Project::ScanFor::comparing);
        ASSERT_TRUE(both) << both.error().message;
        std::set<std::string> changed;
        for (const auto& entry : both->status.delta.changed) changed.insert(entry.path);
        EXPECT_EQ(changed, row.changed);
        EXPECT_EQ(both->status.delta.removed, row.removed);

        auto opened = Project::open(temp / row.folder, shared);
        ASSERT_TRUE(opened) << opened.error().message;
        auto asked = opened->status(Project::ScanFor::comparing);
        ASSERT_TRUE(asked) << asked.error().message;
        expectSameStatus(both->status, *asked);
        EXPECT_EQ(both->project.head, opened->head);
        EXPECT_EQ(both->project.repo.label(), opened->repo.label());
        EXPECT_EQ(both->project.versions.size(), opened->versions.size());
    }
}

TEST_F(OpenWithStatusTest, FailsAsOpeningDoesWhateverTheScanFinds) {
    // Every folder holds a name the scan refuses; only an open that succeeds
    // may say so.
    const std::string badName = "bad\xFF.txt";
    const std::string scanRefusal = "The name bad\\xFF.txt isn't UTF-8 text";

    Project project = started("shop", {{"a.txt", "alpha"}});
    saved(project, "First");
    temp.write("shop/" + badName, "x");
    Project gone = started("gone", {{"a.txt", "alpha"}});
    temp.write("gone/" + badName, "x");
    ASSERT_TRUE(vault.trash(gone.repo));
    temp.write("plain/" + badName, "x");
    temp.write("lost/" + badName, "x");
    temp.write("lost/.ostrel/state.json",
               R"({"project": "0f8fad5b-d9cb-469f-a165-70867728950e", "name": "n", "head": {}, "have": []})");

    struct Row {
        std::string name;
        std::string folder;
        std::function<void()> before;  // what goes wrong outside, just before the run
    };
    const std::vector<Row> rows = {
        {"not a project", "plain", {}},
        {"a repository that is gone", "lost", {}},
        {"a trashed project", "gone", {}},
        {"the vault fails", "shop", [&] { git().answerNext("repos", 500, R"({"error": "down"})"); }},
        {"an open that succeeds", "shop", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const bool opens = row.name == "an open that succeeds";
        if (row.before) row.before();
        auto opened = Project::open(temp / row.folder, shared);
        ASSERT_EQ(bool(opened), opens);
        if (row.before) row.before();  // the injected answer was used up by that open
        auto both = Project::openWithStatus(temp / row.folder, shared, Project::ScanFor::comparing);
        ASSERT_FALSE(both);
        if (opens) EXPECT_EQ(both.error().message.rfind(scanRefusal, 0), 0u) << both.error().message;
        else EXPECT_EQ(both.error().message, opened.error().message);
    }
    // A folder that is no project was not scanned: nothing was written in it.
    EXPECT_FALSE(platform::files::exists(temp / "plain/.ostrel"));
}

}  // namespace
