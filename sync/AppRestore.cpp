#include "sync/AppRestore.h"

#include "language/L.h"
#include "projects/Bytes.h"

namespace ZoruSync {

namespace {

const SyncBody* find(const std::map<std::string, SyncBody>& all, const std::string& name) {
    auto found = all.find(name);
    return found == all.end() ? nullptr : &found->second;
}

// English counts carry no grouping here ("1200 settings"); Arabic takes its
// own plural forms and digits.
std::string part(int n, std::string_view one, std::string_view many, std::string_view arOne, std::string_view arTwo,
                 std::string_view arFew, std::string_view arMany) {
    if (L::isArabic()) return L::count(n, "", "", arOne, arTwo, arFew, arMany);
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

RestoreSummary summary(const std::map<std::string, SyncBody>& all, const std::string& home) {
    RestoreSummary out;
    if (const SyncBody* prefs = find(all, "preferences")) out.settings = prefs->count();
    if (const SyncBody* folders = find(all, "extraFolders"); folders && folders->asList()) {
        for (const auto& [path, item] : *folders->asList()) {
            if (item.deleted) continue;
            ++out.folders;
            if (!SyncPaths::exists(path, home)) out.missingFolders.push_back(path);
        }
    }
    if (const SyncBody* list = find(all, "gitProjects"); list && list->asList()) {
        for (auto& project : projects(*list->asList())) {
            ++out.projects;
            if (!SyncPaths::exists(project.path, home)) out.missingProjects.push_back(std::move(project));
        }
    }
    if (const SyncBody* history = find(all, "history")) out.historyDays = history->count();
    if (const SyncBody* freed = find(all, "bytesFreed")) out.freed = freed->total();
    return out;
}

std::string RestoreSummary::question() const {
    std::vector<std::string> parts;
    if (settings > 0)
        parts.push_back(part(settings, "setting", "settings", "إعداد واحد", "إعدادان", "إعدادات", "إعدادًا"));
    if (folders > 0) parts.push_back(part(folders, "folder", "folders", "مجلد واحد", "مجلدان", "مجلدات", "مجلدًا"));
    if (projects > 0)
        parts.push_back(part(projects, "project", "projects", "مشروع واحد", "مشروعان", "مشاريع", "مشروعًا"));
    if (historyDays > 0)
        parts.push_back(part(historyDays, "day of history", "days of history", "يوم واحد من السجل",
                             "يومان من السجل", "أيام من السجل", "يومًا من السجل"));
    if (parts.empty())
        return L::format("Restore the record of {bytes} freed on your other computers?",
                         "هل تريد استعادة سجل {bytes} حُرّرت على حاسوباتك الأخرى؟",
                         {{"bytes", L::word(Bytes::text(freed))}});
    std::string joined;
    for (const auto& p : parts) joined += (joined.empty() ? "" : L::t(", ", "، ")) + p;
    return L::format("Restore {parts}?", "هل تريد استعادة {parts}؟", {{"parts", L::word(joined)}});
}

bool hasOfferedRestore(const SyncStateStore* state) { return state && state->string("offered") == "1"; }

void setOfferedRestore(SyncStateStore* state, bool offered) {
    if (state) state->set(offered ? std::optional<std::string>("1") : std::nullopt, "offered");
}

}  // namespace ZoruSync
