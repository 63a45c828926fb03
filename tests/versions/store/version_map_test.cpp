// Versions read from their compact forms only when asked for must be exactly
// the versions an eager read of every description gives, however and in
// whatever order they are asked for.

#include "versions/store/Binary.h"
#include "versions/store/VersionMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {

Entry file(const std::string& path, const std::string& content) {
    return Entry(path, Entry::Mode::file, std::int64_t(content.size()), Model::sha256(content),
                 {Model::sha256(content)});
}

Version made(const std::string& message, std::vector<std::string> parents, Delta delta, double time,
             bool fromGit = false) {
    std::optional<std::map<std::string, std::string>> origin;
    if (fromGit) origin = std::map<std::string, std::string>{{"git", Model::sha256(message).substr(0, 40)}};
    return Version(Model::sha256(message + "tree"), std::move(parents), Author{"Ana", "ana@example.com"}, time,
                   message, std::move(delta), origin);
}

// Three changes of one history: a first version and a branch off it, a
// rename and a merge of both lines, and a last change that gives one id of
// the first change again with other content (a later change's version of an
// id replaces the earlier one).
std::vector<ChangeMeta> history() {
    const Version root = made("root", {}, Delta{{file("a.txt", "a"), file("b.txt", "b")}, {}}, 10);
    const Version main1 = made("main 1", {root.id}, Delta{{file("a.txt", "a2")}, {}}, 20, true);
    const Version side = made("side", {root.id}, Delta{{Entry("run", Entry::Mode::exec, 0, Model::sha256(""), {})}, {}}, 20);
    const Version renamed = made("renamed", {main1.id}, Delta{{file("c.txt", "b")}, {"b.txt"}}, 30);
    const Version merge = made("merge", {renamed.id, side.id}, Delta{{Entry("run", Entry::Mode::exec, 0, Model::sha256(""), {})}, {}}, 40);
    Version again = main1;
    again.message = "main 1, said again";
    ChangeMeta first, second, third;
    first.versions = {root, main1, side};
    second.versions = {renamed, merge};
    third.versions = {again};
    third.names.branches = {{"main", merge.id}, {"side", side.id}};
    return {first, second, third};
}

struct Loaded {
    VersionMap lazy;
    std::map<std::string, Version> eager;
    std::vector<std::string> ids;  // every id, in the order first given
};

std::unique_ptr<Loaded> load(const std::vector<ChangeMeta>& metas) {
    auto out = std::make_unique<Loaded>();
    auto forms = std::make_shared<std::vector<std::string>>();
    for (const auto& meta : metas) StoreBinary::append(forms->emplace_back(), meta);
    for (const auto& form : *forms) {
        std::vector<StoreBinary::Framed> framed;
        EXPECT_TRUE(StoreBinary::changeMeta(form, framed));
        out->lazy.addForms(framed, forms);
        std::map<std::string, Version> read;
        EXPECT_TRUE(StoreBinary::changeMeta(form, read));
        for (auto& [id, version] : read) {
            if (!out->eager.count(id)) out->ids.push_back(id);
            out->eager.insert_or_assign(id, version);
        }
    }
    return out;
}

TEST(VersionMapTest, VersionsReadWhenAskedForAreThoseOfAnEagerRead) {
    using Ask = std::function<std::map<std::string, Version>(Loaded&)>;
    struct Case {
        const char* name;
        Ask ask;
    };
    auto eachFound = [](bool reversed) {
        return [reversed](Loaded& loaded) {
            auto ids = loaded.ids;
            if (reversed) std::reverse(ids.begin(), ids.end());
            std::map<std::string, Version> out;
            for (const auto& id : ids) {
                auto found = std::as_const(loaded.lazy).find(id);
                EXPECT_NE(found, loaded.lazy.end()) << id;
                if (found != loaded.lazy.end()) out.emplace(id, found->second);
            }
            return out;
        };
    };
    const std::vector<Case> cases{
        {"found one by one, oldest first", eachFound(false)},
        {"found one by one, newest first", eachFound(true)},
        {"through at and []",
         [](Loaded& loaded) {
             std::map<std::string, Version> out;
             for (std::size_t i = 0; i < loaded.ids.size(); ++i)
                 out.emplace(loaded.ids[i], i % 2 ? loaded.lazy.at(loaded.ids[i]) : loaded.lazy[loaded.ids[i]]);
             return out;
         }},
        {"iterated",
         [](Loaded& loaded) {
             std::map<std::string, Version> out;
             for (const auto& [id, version] : loaded.lazy) out.emplace(id, version);
             return out;
         }},
        {"asked about many times, the first asks looking through the forms",
         [](Loaded& loaded) {
             std::map<std::string, Version> out;
             for (int round = 0; round < 3; ++round)
                 for (std::size_t i = round; i < loaded.ids.size(); ++i) {
                     EXPECT_EQ(loaded.lazy.count(loaded.ids[i]), 1u);
                     out.insert_or_assign(loaded.ids[i], loaded.lazy.at(loaded.ids[i]));
                 }
             return out;
         }},
        {"some found, then iterated",
         [](Loaded& loaded) {
             (void)loaded.lazy.find(loaded.ids[1]);
             (void)loaded.lazy.find(loaded.ids[3]);
             std::map<std::string, Version> out(loaded.lazy.begin(), loaded.lazy.end());
             return out;
         }},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        auto loaded = load(history());
        ASSERT_EQ(loaded->eager.size(), 5u);
        EXPECT_EQ(loaded->lazy.size(), 5u);
        EXPECT_EQ(one.ask(*loaded), loaded->eager);
        EXPECT_EQ(loaded->lazy.size(), 5u);
    }
    // The id given twice holds the later change's version.
    auto loaded = load(history());
    const auto metas = history();
    EXPECT_EQ(loaded->lazy.at(metas[2].versions[0].id).message, "main 1, said again");
}

TEST(VersionMapTest, EditsAndQuestionsWithoutReadingAnswerAsTheMapWould) {
    auto loaded = load(history());
    VersionMap& map = loaded->lazy;
    const auto& ids = loaded->ids;
    std::vector<std::string> listed;
    map.forEachID([&](std::string_view id) { listed.emplace_back(id); });
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(listed, sorted);

    EXPECT_EQ(map.count(ids[0]), 1u);
    EXPECT_EQ(map.count("not an id"), 0u);
    EXPECT_EQ(map.find("not an id"), map.end());
    EXPECT_THROW((void)map.at("not an id"), std::out_of_range);

    // An erased id is gone whether or not it was read; a version put in
    // replaces the one waiting in its form.
    (void)map.find(ids[0]);
    EXPECT_EQ(map.erase(ids[0]), 1u);
    EXPECT_EQ(map.erase(ids[1]), 1u);
    EXPECT_EQ(map.count(ids[0]) + map.count(ids[1]), 0u);
    Version replaced = loaded->eager.at(ids[2]);
    replaced.message = "put in by hand";
    map.insert_or_assign(ids[2], replaced);
    EXPECT_EQ(map.size(), 3u);
    auto expected = loaded->eager;
    expected.erase(ids[0]);
    expected.erase(ids[1]);
    expected[ids[2]] = replaced;
    const std::map<std::string, Version> now(map.begin(), map.end());
    EXPECT_EQ(now, expected);

    // Ids read or erased before the map indexes its forms (size() counts
    // them all) stay out of the index, and one erased after it goes too.
    EXPECT_EQ(loaded->lazy.size(), 3u);
    auto fresh = load(history());
    EXPECT_EQ(fresh->lazy.erase(ids[3]), 1u);
    (void)fresh->lazy.find(ids[4]);
    EXPECT_EQ(fresh->lazy.erase(ids[4]), 1u);
    (void)fresh->lazy.find(ids[0]);
    EXPECT_EQ(fresh->lazy.size(), 3u);
    EXPECT_EQ(fresh->lazy.erase(ids[4]), 0u);
    EXPECT_EQ(fresh->lazy.erase(ids[1]), 1u);
    EXPECT_EQ(fresh->lazy.size(), 2u);
    EXPECT_EQ(fresh->lazy.count(ids[1]) + fresh->lazy.count(ids[3]) + fresh->lazy.count(ids[4]), 0u);
    auto left = fresh->eager;
    for (const auto i : {1, 3, 4}) left.erase(ids[i]);
    const std::map<std::string, Version> all(fresh->lazy.begin(), fresh->lazy.end());
    EXPECT_EQ(all, left);

    // Two maps of the same versions are equal however much each has read.
    auto other = load(history());
    auto again = load(history());
    (void)other->lazy.find(ids[4]);
    EXPECT_TRUE(other->lazy == again->lazy);
    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.begin(), map.end());
}

TEST(VersionMapTest, AFormThatDoesNotReadIsAMissingVersionNotAWrongOne) {
    // The second version's form keeps its length and id but holds a mode no
    // entry has: framing it passes, reading it fails.
    ChangeMeta meta = history()[0];
    auto forms = std::make_shared<std::vector<std::string>>(1);
    StoreBinary::append(forms->front(), meta);
    std::vector<StoreBinary::Framed> framed;
    ASSERT_TRUE(StoreBinary::changeMeta(forms->front(), framed));
    ASSERT_EQ(framed.size(), 3u);
    const std::size_t at = std::size_t(framed[1].form.data() - forms->front().data());
    const std::string& path = meta.versions[1].delta.changed[0].path;
    const std::size_t mode = forms->front().find(path, at) + path.size();
    forms->front()[mode] = 7;
    ASSERT_TRUE(StoreBinary::changeMeta(forms->front(), framed));
    EXPECT_FALSE(StoreBinary::version(framed[1].form));

    VersionMap map;
    map.addForms(framed, forms);
    EXPECT_EQ(map.find(meta.versions[1].id), map.end());
    EXPECT_EQ(map.at(meta.versions[0].id), meta.versions[0]);
    EXPECT_EQ(map.at(meta.versions[2].id), meta.versions[2]);
}

}  // namespace
