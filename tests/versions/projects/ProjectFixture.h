#pragma once
// A project folder against the loopback vault: the cache root and the Trash
// of writing out point into the test's own folder.

#include "platform/Files.h"
#include "versions/projects/Project.h"
#include "../VaultTestSupport.h"
#include "../store/ToolTestSupport.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include <fstream>
#include <memory>
#include <stdexcept>

namespace project_tests {

inline std::string contentsOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline const Author kAna{"Ana", "ana@example.com"};

// Every file, link and folder below `folder` (".ostrel" left out) with what
// tells them apart: "f 644 <content>", "x 755 <content>", "l -> <target>", "d".
inline std::map<std::string, std::string> treeOf(const std::string& folder) {
    std::map<std::string, std::string> out;
    platform::files::walk(folder, [&](const platform::files::WalkEntry& item) {
        std::string relative = item.path.substr(folder.size() + 1);
        if (relative == ".ostrel") return platform::files::WalkAction::skipChildren;
        if (S_ISDIR(item.info.st_mode)) {
            out[relative] = "d";
        } else if (S_ISLNK(item.info.st_mode)) {
            char target[4096];
            auto n = ::readlink(item.path.c_str(), target, sizeof target);
            out[relative] = "l -> " + std::string(target, n > 0 ? std::size_t(n) : 0);
        } else {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%o", unsigned(item.info.st_mode & 0777));
            out[relative] = std::string(item.info.st_mode & 0100 ? "x " : "f ") + mode + " " + contentsOf(item.path);
        }
        return platform::files::WalkAction::proceed;
    });
    return out;
}

class ProjectTest : public tool_tests::VaultTest {
protected:
    tool_tests::ScopedVariable cacheVariable{"OSTREL_GIT_CACHE", temp / "cache"};
    tool_tests::ScopedVariable trashVariable{"OSTREL_TRASH_FOLDER", temp / "trash"};
    std::shared_ptr<const VaultGit> shared = std::make_shared<VaultGit>(grant);

    // A started project in temp/<name>, with the given files written first.
    versions::Project started(const std::string& name, const std::map<std::string, std::string>& files = {}) {
        for (const auto& [path, content] : files) temp.write(name + "/" + path, content);
        EXPECT_TRUE(platform::files::makeFolders(temp / name));
        auto project = versions::Project::start(temp / name, std::nullopt, shared);
        if (!project) throw std::runtime_error(project.error().message);
        return std::move(*project);
    }

    Version saved(versions::Project& project, const std::string& message, double time = 1000) {
        auto version = project.save(message, kAna, time);
        EXPECT_TRUE(version) << (version ? "" : version.error().message);
        return version ? *version : Version{};
    }

    std::vector<std::string> trashed() { return platform::files::names(temp / "trash"); }

    // Waits until the file system's clock has moved past the last change of
    // every file below temp/<relative>: a scan from then on is not racing any
    // of them, so the index it writes vouches for them. Waits for the clock,
    // never for a fixed time.
    void settle(const std::string& relative) {
        std::int64_t newest = 0;
        platform::files::walk(temp / relative, [&](const platform::files::WalkEntry& item) {
            newest = std::max<std::int64_t>(newest, std::int64_t(item.info.st_ctim.tv_sec) * 1'000'000'000 +
                                                        item.info.st_ctim.tv_nsec);
            return platform::files::WalkAction::proceed;
        });
        for (;;) {
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
            if (std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec > newest) return;
            ::usleep(1000);
        }
    }
};

}  // namespace project_tests
