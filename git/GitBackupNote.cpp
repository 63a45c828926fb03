// The note left beside the bundles: what is there and how to get it back.
#include "git/GitBackup.h"

#include "config/AppConfig.h"
#include "git/detail/BackupText.h"
#include "language/L.h"
#include "platform/Files.h"

#include <cstdint>

namespace GitBackup {
namespace {

std::string headline(std::size_t saved, platform::TimePoint date) {
    const auto n = static_cast<std::int64_t>(saved);
    const std::string app(AppConfig::appName);
    const std::string when = detail::longDateTime(date, L::locale());
    const std::string english = n == 1 ? "1 project" : std::to_string(n) + " projects";
    const std::string projects =
        L::isArabic() ? L::count(n, "project", "projects", "مشروع واحد", "مشروعين", "مشاريع", "مشروعًا") : english;
    return L::format("{app} saved the Git history of {projects} on {when}.", "حفظ {app} سجل Git لـ{projects} في {when}.",
                     {{"app", L::name(app)}, {"projects", L::word(projects)}, {"when", L::word(when)}});
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The folder each saved bundle was made from. `saved` follows the order of
// `projects`, so each entry is the next project of its name; two projects of
// one name each keep their own folder.
std::vector<std::string> sourceFolders(const Outcome& result, const std::vector<Project>& projects) {
    std::vector<std::string> folders;
    std::size_t next = 0;
    for (const auto& saved : result.saved) {
        std::size_t k = next;
        while (k < projects.size() && projects[k].name() != saved.name) ++k;
        if (k < projects.size()) {
            folders.push_back(projects[k].url);
            next = k + 1;
        } else {
            folders.emplace_back();  // not among the projects given: no folder to name
        }
    }
    return folders;
}

}  // namespace

std::string note(const Outcome& result, const std::vector<Project>& projects, platform::TimePoint date) {
    namespace files = platform::files;
    const bool any = !result.saved.empty();
    const std::string exampleFile = any ? files::lastComponent(result.saved.front().file) : "project.bundle";
    const std::string exampleName = any ? result.saved.front().name : "project";

    // Names, file names and paths are joined outside L::t so that their
    // digits stay as they are in Arabic too: they must match what is on disk.
    std::vector<std::string> lines = {
        headline(result.saved.size(), date),
        "",
        L::t("Each .bundle file holds every branch and tag of one project, checked by Git after it was made.",
             "يحتوي كل ملف \u200E.bundle على كل فروع مشروع واحد ووسومه، وقد تحقّق منه Git بعد إنشائه."),
        L::t("To get a project back, open Terminal in this folder and run, for example:",
             "لاستعادة مشروع، افتح Terminal في هذا المجلد وشغّل مثلًا:"),
        "",
        "    git clone " + quoted(exampleFile) + " " + quoted(exampleName),
        "",
        L::t("Then, to send it back to GitHub or another host:", "ثم لإرساله مجددًا إلى GitHub أو مضيف آخر:"),
        "",
        "    cd " + quoted(exampleName),
        "    git remote set-url origin <the address of your repository>",
        "    git push --all origin && git push --tags origin",
        "",
        L::t("A bundle holds commits only. Changes that weren't committed when it was made aren't in it.",
             "تحتوي الحزمة على الإيداعات فقط. التغييرات التي لم تكن مودَعة عند إنشائها ليست فيها."),
        "",
        L::t("What's here:", "المحتوى:"),
    };
    const auto folders = sourceFolders(result, projects);
    for (std::size_t i = 0; i < result.saved.size(); ++i)
        lines.push_back(L::format("  {file}    from {folder}", "  {file}    من {folder}",
                                  {{"file", L::name(files::lastComponent(result.saved[i].file))},
                                   {"folder", L::name(folders[i])}}));
    for (const auto& skipped : result.skipped)
        lines.push_back(L::format("  Not saved: {name} ({reason})", "  لم يُحفظ: {name} ({reason})",
                                  {{"name", L::name(skipped.name)}, {"reason", L::name(skipped.reason)}}));

    // A file a user copies names and commands from: no direction marks.
    std::string text;
    for (const auto& line : lines) text += L::plain(line) + "\n";
    return text;
}

}  // namespace GitBackup
