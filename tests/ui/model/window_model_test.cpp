// The window's model tells its one listener what each change touched, so the
// views refresh from that call: a change the listener hears wrongly leaves a
// view showing old facts (or refreshes the whole list on every click).

#include "ui/model/WindowModel.h"

#include "testing/Records.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using testing_support::clutterAt;

namespace {

bool byName(const std::string& a, const std::string& b) { return a < b; }

Scan::Outcome twoProjects() {
    Scan::Outcome r;
    r.projects = {Project{.url = "/h/a", .clutter = {clutterAt("/h/a/node_modules", -1)}},
                  Project{.url = "/h/b", .clutter = {clutterAt("/h/b/node_modules", 5)}}};
    return r;
}

struct Heard {
    WindowModel::Touched touched;
    bool fresh;
};

TEST(WindowModel, TellsItsListenerWhatEachChangeTouched) {
    using T = WindowModel::Touched;
    struct Row {
        const char* name;
        std::function<void(WindowModel&)> change;
        T touched;
        bool fresh;
    };
    const Row rows[] = {
        {"a scan applied", [](WindowModel& m) { m.applyScan(twoProjects(), std::make_shared<ProjectList::Catalog>(), {}); }, T::shown, true},
        {"a result loaded", [](WindowModel& m) { m.load(twoProjects()); }, T::shown, false},
        {"sizes measured", [](WindowModel& m) { m.mergeSizes({{"/h/a/node_modules", 40}}); }, T::shown, false},
        {"projects re-read", [](WindowModel& m) { m.merge(Measuring::Reread{}); }, T::shown, true},
        {"a batch trashed", [](WindowModel& m) { m.applyTrashed(TrashBatch{}); }, T::shown, true},
        {"a section", [](WindowModel& m) { m.showSection(Sidebar::Section::notPushed); }, T::shown, false},
        {"a folder", [](WindowModel& m) { m.showFolder("/h"); }, T::shown, false},
        {"the search", [](WindowModel& m) { m.setSearch("web"); }, T::shown, false},
        {"GitHub's answer", [](WindowModel& m) { m.setGitHubRepos({GitHub::Repo{}}, true); }, T::shown, true},
        {"GitHub's rows gone", [](WindowModel& m) { m.setGitHubRepos({}); }, T::shown, false},
        {"Docker's figures", [](WindowModel& m) { m.setDocker(Docker::Leftovers{1, 2}); }, T::figures, false},
        {"measuring starts", [](WindowModel& m) { m.setMeasuring(true); }, T::figures, false},
        {"the disk's figures", [](WindowModel& m) { m.setDisk({{1, 2}, 3}); }, T::figures, false},
        {"the listing made", [](WindowModel& m) { m.list(); }, T::quiet, false},
        {"a selection", [](WindowModel& m) { m.select("/h/a"); }, T::selection, false},
        {"a report asked for", [](WindowModel& m) { (void)m.startReport("/h/a"); }, T::quiet, false},
        {"the attention bar's project", [](WindowModel& m) { m.setAttentionProject("/h/b"); }, T::quiet, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WindowModel model("/h/.cache", byName);
        model.load(twoProjects());
        std::vector<Heard> heard;
        model.setListener([&](T touched, bool fresh) { heard.push_back({touched, fresh}); });
        const auto before = model.version();
        row.change(model);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].touched, row.touched);
        EXPECT_EQ(heard[0].fresh, row.fresh);
        EXPECT_GT(model.version(), before);
    }
}

// A refresh lists and selects from inside the listener: the model is
// whole when it is called, and the moves it makes are heard as quiet (the
// listing) and as the selection.
TEST(WindowModel, ItsListenerMayReadAndChangeTheModel) {
    WindowModel model("/h/.cache", byName);
    std::vector<std::size_t> listedSizes;
    int quiet = 0;
    std::vector<std::optional<std::string>> selections;
    model.setListener([&](WindowModel::Touched touched, bool) {
        if (touched == WindowModel::Touched::quiet) {
            ++quiet;
            return;
        }
        if (touched == WindowModel::Touched::selection) {
            selections.push_back(model.selected());
            return;
        }
        listedSizes.push_back(model.list().keys.size());
        model.select(model.listed().keys.empty() ? std::nullopt : std::optional(model.listed().keys.front()));
    });
    model.load(twoProjects());
    model.setSearch("b");
    EXPECT_EQ(listedSizes, (std::vector<std::size_t>{2, 1}));
    EXPECT_EQ(quiet, 2);
    EXPECT_EQ(selections, (std::vector<std::optional<std::string>>{"/h/b", "/h/b"}));
    EXPECT_EQ(model.selected(), "/h/b");
}

// A reading that changes nothing moves nothing: a worker's answer that says
// again what is known refreshes no view.
TEST(WindowModel, TheSameDiskFiguresAgainAreNoChange) {
    WindowModel model("/h/.cache", byName);
    model.setDisk({{1}, 2});
    int heard = 0;
    model.setListener([&](WindowModel::Touched, bool) { ++heard; });
    model.setDisk({{1}, 2});
    model.setAttentionProject(std::nullopt);
    EXPECT_EQ(heard, 0);
}

}  // namespace
