// The window's state after a batch went to the Trash.

#include "ui/model/Trashed.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

Clutter folder(const std::string& path, std::int64_t size, Clutter::Kind kind = Clutter::Kind::nodeModules) {
    Clutter c;
    c.url = path;
    c.size = size;
    c.kind = kind;
    return c;
}

TEST(Trashed, MovedFoldersAndTheProjectsInsideThemLeave) {
    Scan::Outcome result;
    Project shop;
    shop.url = "/h/code/shop";
    shop.size = 100;
    shop.clutter = {folder("/h/code/shop/node_modules", 60), folder("/h/code/shop/.next", 10, Clutter::Kind::next)};
    Project nested;  // a project found inside a folder that moves
    nested.url = "/h/code/old/inner";
    Project old;
    old.url = "/h/code/old";
    Project keep;
    keep.url = "/h/code/oldish";  // shares a prefix, not a folder
    result.projects = {shop, nested, old, keep};
    result.derivedData = folder("/h/.xcode/DerivedData", 5, Clutter::Kind::derivedData);
    result.caches = {folder("/h/.cache/pip", 9, Clutter::Kind::toolCache)};
    // Every project starts with a report, so the count at the end shows which reports were
    // dropped.
    std::map<std::string, ImpactReport::Outcome> reports{
        {"/h/code/shop", {}}, {"/h/code/old", {}}, {"/h/code/old/inner", {}}, {"/h/code/oldish", {}}};

    TrashBatch batch;
    // One entry for each case: a clutter folder inside a project that stays, a whole project
    // folder, and a tool cache.
    batch.entries = {{"/h/code/shop/node_modules", "/t/1", 60}, {"/h/code/old", "/t/2", 0}, {"/h/.cache/pip", "/t/3", 9}};
    Trashed::apply(result, reports, batch);

    ASSERT_EQ(result.projects.size(), 2u);
    EXPECT_EQ(result.projects[0].url, "/h/code/shop");
    // The project's size falls by the folder that left, 100 - 60 = 40, and .next remains as its
    // one clutter entry.
    EXPECT_EQ(result.projects[0].size, 40);
    ASSERT_EQ(result.projects[0].clutter.size(), 1u);
    EXPECT_EQ(result.projects[1].url, "/h/code/oldish");
    EXPECT_TRUE(result.caches.empty());
    // The batch does not name this folder, so it must survive the clearing of the caches.
    EXPECT_TRUE(result.derivedData.has_value());
    // The report for shop goes too, although the project stays, because its contents changed. A
    // report kept there would still describe the moved folder.
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.count("/h/code/oldish"), 1u);
}

}  // namespace
