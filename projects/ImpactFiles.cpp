/*
 * Looks through a project's file list for three kinds of file it may do without (committed build
 * output, big files nothing names, sources no import reaches) and turns each finding into a
 * Recommendation, or into a line of `kept` when something speaks against it. The evidence is a
 * word index, filled by indexNames() and asked through namedElsewhere(), so indexing has to come
 * before dataAndLargeFiles() and unusedSources(). The passes also share handled_: buildOutput()
 * and then dataAndLargeFiles() enter the files they offer, and later passes skip those. Run in the
 * order buildOutput, dataAndLargeFiles, unusedSources, they offer no file twice.
 */
#include "projects/detail/ImpactFiles.h"

#include "language/L.h"
#include "projects/Bytes.h"
#include "projects/ImpactReport.h"

#include <sys/stat.h>

#include <map>
#include <string_view>
#include <utility>

namespace projects::detail {

namespace {

std::string lastComponent(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The name without its extension; a leading "." does not start one.
std::string withoutExtension(const std::string& name) {
    // The last dot counts, so "user.test.ts" becomes "user.test", while ".env" stays whole.
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return name;
    return name.substr(0, dot);
}

// Counts UTF-8 characters, not bytes, by passing over continuation bytes (binary 10xxxxxx). A name
// of two Arabic letters takes four bytes and counts as 2, so the minimum length in
// namedElsewhere() means the same in every script.
std::size_t characters(std::string_view text) {
    std::size_t count = 0;
    for (const unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

// Decides where indexText() cuts words. "-", ".", "/" and "_" belong to a word so that a written
// path such as "./data/big-list.json" stays in one piece, while quotes, brackets and spaces end
// it. Bytes from 128 up are parts of multi-byte UTF-8 characters and must not be split.
bool isWordByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '/' || c == '_' || c >= 128;
}

bool endsWith(std::string_view text, std::string_view end) {
    // The length is compared first because the unsigned subtraction would wrap around for a text
    // shorter than `end`.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// "1 file" / "n files": English counts are plain decimal.
std::string english(std::int64_t n, std::string_view one, std::string_view many) {
    return n == 1 ? "1 " + std::string(one) : std::to_string(n) + " " + std::string(many);
}

bool shouldRead(const std::string& path) {
    const std::string extension = ProductionReader::lowercased(ProductionReader::pathExtension(path));
    if (ProductionReader::textExtensions().count(extension)) return true;
    // Files such as Dockerfile, Procfile or .env carry no extension.
    return path.find('.') == std::string::npos || lastComponent(path).starts_with('.');
}

// `f` is the bare folder name, such as "dist": the slash is added for display and for the single
// entry in `paths`, but left off in the git command. The evidence is fixed text, not checked here,
// so call this only for a folder in which no file is live, as buildOutput() does.
Recommendation buildOutputRecommendation(const std::string& f, std::int64_t n, std::int64_t bytes) {
    return Recommendation{
        .kind = Recommendation::Kind::buildOutput,
        .title = L::format("Stop keeping {slashed} in Git", "توقف عن حفظ {slashed} في Git", {{"slashed", L::name(f + "/")}}),
        .detail = L::format("{files} the build makes again, committed to the repository.",
                            "{count} يعيد البناء إنشاءها، مودَعة في المستودع.",
                            {{"files", L::word(english(n, "file", "files"))},
                             {"count", L::word(L::count(n, "file", "files", "ملف واحد", "ملفان", "ملفات", "ملفًا"))}}),
        .evidence = {L::format("{slashed} is where builds put their output", "{slashed} هو مكان مخرجات البناء",
                               {{"slashed", L::name(f + "/")}}),
                     L::t("No deploy file or package.json names it",
                          "لا يذكره أي ملف نشر أو package.json")},
        .paths = {f + "/"},
        .bytes = bytes,
        .risk = Recommendation::Risk::low,
        .action = L::format("Add {slashed} to .gitignore and remove it from Git with git rm -r --cached {folder} (the "
                            "files stay on disk).",
                            "أضف {slashed} إلى \u200E.gitignore وأزله من Git بالأمر git rm -r --cached {folder} (تبقى "
                            "الملفات على القرص).",
                            {{"slashed", L::name(f + "/")}, {"folder", L::name(f)}}),
    };
}

// Without a repository there is nothing to untrack: the file only moves out.
std::string fileAction(bool hasGit) {
    if (!hasGit)
        return L::t("Keep a copy in Vault or a cloud drive, then move it out of the project folder.",
                    "احتفظ بنسخة في Vault أو في خدمة تخزين سحابية، ثم انقله خارج مجلد المشروع.");
    return L::t("Keep a copy in Vault or a cloud drive, then remove it from Git with git rm "
                "--cached and add it to .gitignore.",
                "احتفظ بنسخة في Vault أو في خدمة تخزين سحابية، ثم أزله من Git بالأمر git rm "
                "--cached وأضفه إلى \u200E.gitignore.");
}

// The evidence lines are the same for every file, so the caller must have established them first;
// dataAndLargeFiles() does so with isLive() and namedElsewhere(). `data` picks the kind, the title
// and the risk: low for a data file, "check" for any other big file.
Recommendation fileRecommendation(const std::string& path, std::int64_t size, bool data, bool hasGit) {
    const std::string name = lastComponent(path);
    // The path keeps its own direction in an Arabic line, set off by the Arabic comma.
    const std::string detail =
        L::format("{path}, {size}.", "{path}، {size}.", {{"path", L::name(path)}, {"size", L::word(Bytes::text(size))}});
    return Recommendation{
        .kind = data ? Recommendation::Kind::dataFile : Recommendation::Kind::largeFile,
        .title = data ? L::format("Move {file} out of the code", "انقل {file} خارج الكود", {{"file", L::name(name)}})
                      : L::t("Big file nothing uses", "ملف كبير لا يستخدمه شيء"),
        .detail = detail,
        .evidence = {L::t("No code imports it", "لا يستورده أي كود"),
                     L::t("No other file names it", "لا يذكره أي ملف آخر"),
                     L::t("Not a file production loads", "ليس ملفًا يحمّله الإنتاج")},
        .paths = {path},
        .bytes = size,
        .risk = data ? Recommendation::Risk::low : Recommendation::Risk::check,
        .action = fileAction(hasGit),
    };
}

Recommendation unusedRecommendation(std::vector<std::string> paths, std::int64_t entries,
                                    std::int64_t bytes) {
    // Counted here because `paths` is moved into the result further down.
    const auto n = static_cast<std::int64_t>(paths.size());
    return Recommendation{
        .kind = Recommendation::Kind::unusedSource,
        .title = L::format("{files} nothing imports", "{count} لا يستوردها شيء",
                           {{"files", L::word(english(n, "source file", "source files"))},
                            {"count", L::word(L::count(n, "source file", "source files", "ملف مصدر واحد", "ملفا مصدر",
                                                       "ملفات مصدر", "ملف مصدر"))}}),
        .detail = L::format("Traced from {entries}; these were never reached.", "تتبّعنا من {count}؛ لم يُوصل إلى هذه قط.",
                            {{"entries", L::word(english(entries, "entry point", "entry points"))},
                             {"count", L::word(L::count(entries, "entry point", "entry points", "نقطة دخول واحدة",
                                                        "نقطتي دخول", "نقاط دخول", "نقطة دخول"))}}),
        .evidence = {L::t("No import or require reaches them", "لا يصل إليها أي import أو require"),
                     L::t("No other file mentions their names", "لا يذكر أسماءها أي ملف آخر"),
                     L::t("Not in a folder a framework loads by itself",
                          "ليست في مجلد يحمّله إطار العمل تلقائيًا"),
                     L::t("Not tests", "ليست اختبارات")},
        .paths = std::move(paths),
        .bytes = bytes,
        .risk = Recommendation::Risk::check,
        .action = L::t("Check each one (code can load files in ways that can't be read), then move them "
                       "to an archive branch or delete them in a pull request.",
                       "تحقّق من كل واحد (قد يحمّل الكود ملفات بطرق لا يمكن قراءتها)، ثم انقلها إلى فرع "
                       "أرشيف أو احذفها في طلب سحب."),
    };
}

// Said instead of the unreached-sources step when the trace could not read a
// reached file whole: anything that file imports would wrongly look unused.
std::string incompleteTrace(std::size_t unreached, const std::vector<std::string>& unread) {
    // `unread` must not be empty, since its first entry is named in the text; unusedSources()
    // checks that. The rest are only counted: with three unread files the line names the first and
    // adds "2 other files". The size is made signed before 1 is taken off.
    const auto others = static_cast<std::int64_t>(unread.size()) - 1;
    const L::Value file = L::name(unread.front());
    const L::Value count = L::number(static_cast<std::int64_t>(unreached));
    if (others <= 0)
        return L::format("Source files nothing seems to import ({count}): not offered, because {file} could not be "
                         "read to the end",
                         "ملفات مصدر لا يبدو أن شيئًا يستوردها ({count}): لم تُقترح، لأن {file} لم يُقرأ حتى آخره",
                         {{"count", count}, {"file", file}});
    return L::format("Source files nothing seems to import ({count}): not offered, because {file} and {others} "
                     "could not be read to the end",
                     "ملفات مصدر لا يبدو أن شيئًا يستوردها ({count}): لم تُقترح، لأن {file} و{others} لم تُقرأ حتى "
                     "آخرها",
                     {{"count", count},
                      {"file", file},
                      {"others", L::word(L::t(english(others, "other file", "other files"),
                                              L::count(others, "other file", "other files", "ملف آخر", "ملفان آخران",
                                                       "ملفات أخرى", "ملفًا آخر")))}});
}

}  // namespace

ImpactFiles::ImpactFiles(std::string folder, const ProductionMap& map, bool hasGit)
    : folder_(std::move(folder)), map_(map), hasGit_(hasGit), budget_(ImpactReport::textBudget) {}

// Records that `file` mentions `word`. Words must arrive in lower case, as indexText() gives them,
// because namedElsewhere() looks them up that way; `file` keeps its own spelling, which is
// compared with paths from the map.
void ImpactFiles::note(const std::string& word, const std::string& file) {
    if (word.empty()) return;
    auto& files = index_[word];
    // Two files per word are enough. The only question asked is whether a file other than the one
    // in hand mentions the word, and of two different files at least one is another. This keeps
    // common words from growing long lists.
    if (files.size() >= 2) return;
    // Without this check a file that mentions its own name twice would fill both places and hide a
    // real mention in another file.
    for (const auto& f : files)
        if (f == file) return;
    files.push_back(file);
}

// Returns a file other than `path` that mentions it, or nothing. For "src/Data/Big.json" it looks
// up "src/data/big.json", "./src/data/big.json" and "big.json", in that order, and the first hit
// wins. A relative mention such as "../data/big.json" is found through the last of these, because
// indexText() also records each part of a path.
std::optional<std::string> ImpactFiles::namedElsewhere(const std::string& path, bool alsoBareName) const {
    const std::string lower = ProductionReader::lowercased(path);
    const std::string name = lastComponent(lower);
    std::vector<std::string> words = {lower, "./" + lower, name};
    if (alsoBareName) {
        const std::string bare = withoutExtension(name);
        // Imports often leave the extension out, so "format.ts" is also sought as "format". Very
        // short names are not tried this way, as they turn up in unrelated text: "db.ts" gives
        // "db", two characters, and is sought only with its extension.
        if (characters(bare) >= 3) words.push_back(bare);
    }
    for (const auto& word : words) {
        const auto found = index_.find(word);
        if (found == index_.end()) continue;
        // A file's mention of itself is no evidence that anything uses it.
        for (const auto& file : found->second)
            if (file != path) return file;
    }
    return std::nullopt;
}

std::int64_t ImpactFiles::size(const std::string& path) const {
    // lstat does not follow symbolic links, so a link counts with its own small size and not its
    // target's. A file that can't be examined counts as 0 and adds nothing to a total.
    struct stat info {};
    if (::lstat((folder_ + "/" + path).c_str(), &info) != 0) return 0;
    return static_cast<std::int64_t>(info.st_size);
}

// Enters the words of one file into the index. The text require("./Src/lib/util.js") yields
// "require", the whole "./src/lib/util.js", then its parts "src", "lib" and "util.js", and also
// "util".
void ImpactFiles::indexText(const std::string& text, const std::string& file) {
    const std::string lower = ProductionReader::lowercased(text);
    std::size_t i = 0;
    while (i < lower.size()) {
        while (i < lower.size() && !isWordByte(static_cast<unsigned char>(lower[i]))) ++i;
        const std::size_t start = i;
        while (i < lower.size() && isWordByte(static_cast<unsigned char>(lower[i]))) ++i;
        // Reached when the text ends in separators: no word is left, and the outer loop then
        // stops.
        if (i == start) continue;
        const std::string word = lower.substr(start, i - start);
        note(word, file);
        // Each folder and file name of a written path counts as mentioned too.
        std::string_view rest(word);
        while (!rest.empty()) {
            const auto slash = rest.find('/');
            std::string_view part = rest.substr(0, slash);
            rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
            while (!part.empty() && part.front() == '.') part.remove_prefix(1);
            // Leading dots were just removed, so "." and ".." end up empty here, as do the gaps
            // around a leading or doubled slash.
            if (part.empty()) continue;
            note(std::string(part), file);
            // Cut at the first dot, so "chart.min.js" is also noted as "chart".
            if (const auto dot = part.find('.'); dot != std::string_view::npos)
                note(std::string(part.substr(0, dot)), file);
        }
    }
}

void ImpactFiles::indexNames() {
    for (const auto& file : map_.files) {
        // Tested before a file is read, not after, so the last one may overshoot: with 10 bytes
        // left, a text of 500 is still indexed whole and leaves -490. Files later in the map's
        // order are then not indexed.
        if (budget_ <= 0) return;
        if (!shouldRead(file)) continue;
        const auto text = ProductionReader::readInProject(folder_, file);
        // A file that can't be read is passed over and costs nothing from the budget.
        if (!text) continue;
        budget_ -= static_cast<std::int64_t>(text->size());
        indexText(*text, file);
    }
}

void ImpactFiles::buildOutput(std::vector<Recommendation>& recommendations,
                              std::vector<std::string>& kept) {
    // Untracking build output is advice for a repository only.
    if (!hasGit_) return;
    // Groups in the order their folders first appear, so reports repeat.
    std::vector<std::string> order;
    std::map<std::string, std::vector<std::string>> groups;
    for (const auto& file : map_.files) {
        const auto slash = file.find('/');
        // Only the first folder of a path is looked at: "dist/js/app.js" belongs to "dist",
        // "packages/web/dist/app.js" to "packages", and a file at the top level to no group.
        if (slash == std::string::npos) continue;
        const std::string top = file.substr(0, slash);
        if (!ImpactReport::buildFolders().count(top)) continue;
        auto& group = groups[top];
        // The group is empty only when its folder is met for the first time, so this has to come
        // before the push_back or `order` would stay empty.
        if (group.empty()) order.push_back(top);
        group.push_back(file);
    }
    for (const auto& folder : order) {
        const auto& group = groups[folder];
        bool live = false;
        for (const auto& file : group) live = live || isLive(file);
        // One live file keeps the whole folder. Its files are not entered in handled_, so the
        // later passes still judge them one by one.
        if (live) {
            kept.push_back(L::format("{slashed}: a deploy file or package.json uses it",
                                     "{slashed}: يستخدمه ملف نشر أو package.json", {{"slashed", L::name(folder + "/")}}));
            continue;
        }
        std::int64_t bytes = 0;
        for (const auto& file : group) {
            bytes += size(file);
            handled_.insert(file);
        }
        recommendations.push_back(
            buildOutputRecommendation(folder, static_cast<std::int64_t>(group.size()), bytes));
    }
}

void ImpactFiles::dataAndLargeFiles(std::vector<Recommendation>& recommendations,
                                    std::vector<std::string>& kept) {
    for (const auto& file : map_.files) {
        if (isHandled(file) || isLive(file)) continue;
        const std::int64_t bytes = size(file);
        const bool data = ProductionReader::isDataLike(ProductionReader::lowercased(file));
        // Data files and other files have separate limits, and a file of exactly the limit is
        // taken. Sizes are tested before names so that small files leave no line in `kept`.
        if (bytes < (data ? ImpactReport::dataFile : ImpactReport::largeFile)) continue;
        // The bare name is not tried here: for "users.csv" the plain word "users" in some text is
        // no sign that the file is used.
        if (const auto other = namedElsewhere(file, false)) {
            kept.push_back(L::format("{file}: named in {other}", "{file}: مذكور في {other}",
                                     {{"file", L::name(file)}, {"other", L::name(*other)}}));
            continue;
        }
        recommendations.push_back(fileRecommendation(file, bytes, data, hasGit_));
        // Keeps a big source file offered here from being offered again by unusedSources().
        handled_.insert(file);
    }
}

void ImpactFiles::unusedSources(std::vector<Recommendation>& recommendations,
                                std::vector<std::string>& kept) {
    // Unless imports were traced, a file that was not reached proves nothing.
    if (!map_.tracedImports) return;
    std::vector<std::string> unreached;
    for (const auto& file : map_.files) {
        if (isLive(file) || isHandled(file)) continue;
        const std::string extension = ProductionReader::lowercased(ProductionReader::pathExtension(file));
        if (!ProductionReader::sourceExtensions().count(extension)) continue;
        // Test runners find tests by themselves, and TypeScript can pick up declaration files
        // without an import, so a missing import says nothing about either.
        if (ProductionReader::isTest(file) || endsWith(file, ".d.ts")) continue;
        // The bare name counts here, since a source is often named without its extension. One
        // mention anywhere is enough to keep the file.
        if (const auto other = namedElsewhere(file, true)) {
            kept.push_back(L::format("{file}: {other} mentions it", "{file}: يذكره {other}",
                                     {{"file", L::name(file)}, {"other", L::name(*other)}}));
            continue;
        }
        unreached.push_back(file);
        // Ends the whole scan, so sources further down the list get neither a recommendation nor a
        // line in `kept`, and the count shown never passes the limit.
        if (unreached.size() >= ImpactReport::unreachedLimit) break;
    }
    if (unreached.empty()) return;
    // One source that was not read whole withdraws the entire recommendation, because any of the
    // unreached files might be imported in the part not seen. The reader gets the count and the
    // reason instead.
    if (!map_.unreadSources.empty()) {
        kept.push_back(incompleteTrace(unreached.size(), map_.unreadSources));
        return;
    }
    std::int64_t bytes = 0;
    // The sizes are added up before the list is moved into the recommendation below.
    for (const auto& file : unreached) bytes += size(file);
    recommendations.push_back(
        unusedRecommendation(std::move(unreached), static_cast<std::int64_t>(map_.entryPoints.size()), bytes));
}

}  // namespace projects::detail
