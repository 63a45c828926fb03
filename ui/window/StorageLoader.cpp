/*
 * Gathers the storage page's figures on a worker and shows them in up to two passes. The first
 * pass measures this computer; the second carries the same facts along, adds the GitHub numbers
 * and shows the whole set again. When `storageFigures` is set it adjusts the first pass's facts
 * and the GitHub pass is left out.
 */
#include "ui/window/StorageLoader.h"

#include "git/GitHub.h"
#include "platform/Places.h"
#include "ui/kit/Background.h"
#include "ui/views/Storage.h"
#include "ui/model/WindowModel.h"
#include "ui/model/WindowSources.h"

StorageLoader::StorageLoader(const WindowModel& model, const WindowSources& sources, FlowWindow window, StorageView& view)
    : model_(model), sources_(sources), window_(std::move(window)), view_(view) {}

void StorageLoader::load() {
    const auto projects = model_.result().projects;
    const std::int64_t unused = model_.docker() ? model_.docker()->total() : 0;
    const auto fixed = sources_.storageFigures;
    const std::string home = platform::places::home();
    // The worker gets copies taken here on the GUI thread, so it never reads the model while a new
    // result goes in.
    Background::run(
        this,
        [projects, unused, fixed, home, trash = sources_.trash] {
            StorageFacts facts = StorageFacts::local(projects, home, *trash);
            facts.dockerUnused = unused;
            if (fixed) fixed(facts);
            return facts;
        },
        [this, asksGitHub = !fixed](StorageFacts facts) {
            view_.show(facts);
            if (asksGitHub) addGitHubFacts(std::move(facts));
        });
}

void StorageLoader::addGitHubFacts(StorageFacts facts) {
    struct Numbers {
        std::optional<GitHub::Account> account;
        int repos = 0;
        std::int64_t bytes = 0;
    };
    // Without a stop source the default token never asks for a stop.
    const std::stop_token stop = window_.stop ? window_.stop() : std::stop_token();
    Background::run(
        this,
        [github = sources_.github, stop] {
            Numbers n;
            if (!github.isConnected()) return n;
            n.account = github.account(stop);
            if (auto repos = github.repositories(stop)) {  // a failure counts as none
                n.repos = static_cast<int>(repos->size());
                // Sizes come in KB: 3 becomes 3072 bytes.
                for (const auto& r : *repos) n.bytes += r.sizeKB * 1024;
            }
            // Cut off part way, the numbers would show as true: none are given.
            if (stop.stop_requested()) return Numbers{};
            return n;
        },
        [this, facts = std::move(facts)](Numbers n) mutable {
            // Not connected and stopped both arrive as empty numbers, which leave the first pass
            // on the page.
            if (!n.account && n.repos == 0) return;
            if (model_.section() != Sidebar::Section::storage) return;
            facts.gitHub = n.account;
            facts.gitHubRepos = n.repos;
            facts.gitHubSize = n.bytes;
            view_.show(facts);
        });
}
