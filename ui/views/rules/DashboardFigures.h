#pragma once
// Every figure and sentence the dashboard, the top bar and the sidebar show at
// one time, as one plain value: the views take it whole and draw it; who
// computes it (the window's summary) is none of their business.

#include "ui/views/rules/SidebarRules.h"
#include "ui/views/rules/TreemapLayout.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct DashboardFigures {
    // A notice bar over the headline (Docker's leftovers, unsaved work).
    struct Bar {
        bool visible = false;
        std::string title, detail, button;
    };

    // Nothing of the projects is known yet: the figures below that come from
    // them are not to be shown (the sidebar has counts only for what is
    // known apart from them, the free-up button no size).
    bool looking = false;
    std::int64_t free = 0;
    int onlyHere = 0;
    std::vector<std::int64_t> history;
    double freed = 0;
    bool sparklineHidden = true;
    bool freedCardHidden = true;
    Bar docker;
    std::vector<TreemapLayout::Item> tiles;
    std::string heroOf;
    std::string heroOfShort;  // its first sentence, for a short window
    std::string heroDetail;
    std::string freeTitle;
    bool freeEnabled = false;
    bool backUpEnabled = false;
    int rebuild = 0, notPushed = 0, noRemote = 0, duplicates = 0;
    Bar attention;
    std::optional<std::string> attentionProject;  // none: keep the previous one
    std::map<Sidebar::Section, int> counts;
    std::string searchPlaceholder;
    std::string footer;
};
