// The versions tool's commands as the app issues them, and the readers of
// their JSON answers.
#include "git/OstrelGit.h"

#include "language/L.h"
#include "platform/Files.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <filesystem>

namespace OstrelGit {
namespace {

using Args = std::vector<std::string>;

// ---- Reading a field: only a value of the expected kind counts.

const Json* member(const Json& object, const char* key) {
    // A value that is no object, a missing key and a JSON null all come back as a null pointer, so
    // the readers below need one test. The pointer leads into `object` and is good only while that
    // lives unchanged.
    if (!object.is_object()) return nullptr;
    auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// An empty string in the answer counts as present and comes back as "", so a caller's value_or
// steps in only for a missing key or another kind.
std::optional<std::string> text(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// A float gives 0 here even without a fraction (3.0), unlike in byteCount, and a negative whole
// number passes through.
std::int64_t whole(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value || !value->is_number_integer()) return 0;
    return value->get<std::int64_t>();
}

// A count of bytes: a whole number from 0 to the largest 64-bit one, which a
// float with no fraction may stand for too. Anything else is refused, not
// cast: a float past the range has no integer value at all.
std::optional<std::int64_t> byteCount(const Json& value) {
    // Must come before the signed test, because the JSON library's is_number_integer is true for
    // unsigned numbers as well. The range is checked before the cast: 9223372036854775808 is
    // refused, one less is kept.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > std::uint64_t(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return std::int64_t(n);
    }
    if (value.is_number_integer()) {
        const auto n = value.get<std::int64_t>();
        return n < 0 ? std::nullopt : std::optional<std::int64_t>(n);
    }
    if (!value.is_number_float()) return std::nullopt;
    // The negated comparison below also refuses NaN, for which every ordered comparison is false.
    // So 1024.0 gives 1024, while 1.5 and -1.0 give none.
    const double n = value.get<double>();
    // 2^63 is the first double past the range; every one below it converts.
    if (!(n >= 0.0) || n >= 9223372036854775808.0 || std::trunc(n) != n) return std::nullopt;
    return std::int64_t(n);
}

// Only a JSON true counts; the string "true" or the number 1 reads as false.
bool flag(const Json& object, const char* key) {
    const Json* value = member(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

std::vector<std::string> texts(const Json& object, const char* key) {
    std::vector<std::string> out;
    const Json* value = member(object, key);
    if (!value || !value->is_array()) return out;
    // Items of another kind are skipped one by one and the order is kept, while arrayOfObjects
    // refuses the whole array for one wrong item.
    for (const auto& item : *value)
        if (item.is_string()) out.push_back(item.get<std::string>());
    return out;
}

// An array whose members are all objects; none for anything else.
std::optional<std::vector<Json>> arrayOfObjects(const Json& value) {
    // An empty array is a valid, empty list and not a refusal; entries depends on the difference.
    if (!value.is_array()) return std::nullopt;
    std::vector<Json> out;
    for (const auto& item : value) {
        if (!item.is_object()) return std::nullopt;
        out.push_back(item);
    }
    return out;
}

std::optional<Json> parsed(std::string_view bytes) {
    // The false turns exceptions off: broken JSON comes back as a discarded value, which the next
    // line turns into none. The word null is valid JSON and passes as a value, so callers still
    // check the kind.
    Json value = Json::parse(bytes, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

// A list answer that is not a list of objects reads as an empty list.
std::vector<Json> listOrNothing(std::string_view bytes) {
    // More lenient than entries: history and projects show an empty list where entries would
    // report an unreadable answer.
    auto value = parsed(bytes);
    if (!value) return {};
    return arrayOfObjects(*value).value_or(std::vector<Json>{});
}

// A path the tool can never take for a word of its own ("github") or an
// option: always absolute.
std::string absolute(const std::string& path) {
    // A relative path is resolved against the app's current folder: in /home/x, "a/../b" becomes
    // /home/x/b. The tidying works on the text alone and follows no symbolic links. If the current
    // folder can't be found, the path goes on as it was given.
    std::error_code error;
    auto full = std::filesystem::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

// For commands whose output isn't needed: success drops the text, while a failure or a stop is
// passed on unchanged.
platform::Status done(const platform::Result<std::string>& ran) {
    if (!ran) return ran.error();
    return {};
}

// Shared by both imports. A failed run and an unreadable answer each keep their own error; only a
// readable list is summed up.
platform::Result<Report> importReport(const platform::Result<std::string>& ran) {
    if (!ran) return ran.error();
    auto list = entries(*ran);
    if (!list) return list.error();
    return report(*list);
}

}  // namespace

// ---- Readers ----------------------------------------------------------------------

platform::Result<Json> object(std::string_view bytes) {
    // Broken JSON and valid JSON of another kind, such as an array, get the same error, so callers
    // may look up keys right away.
    auto value = parsed(bytes);
    if (!value || !value->is_object()) return unreadable();
    return std::move(*value);
}

platform::Result<std::vector<Json>> entries(std::string_view bytes) {
    auto value = parsed(bytes);
    if (!value) return unreadable();
    // One object is wrapped so that report can loop over it like a list.
    if (value->is_object()) return std::vector<Json>{std::move(*value)};
    auto list = arrayOfObjects(*value);
    if (!list) return unreadable();
    return std::move(*list);
}

// The "T" must be at index 10, right after a date written as YYYY-MM-DD. This turns away other
// layouts before the general parser, which may accept more, sees them.
std::optional<platform::TimePoint> parseTime(std::string_view text) {
    // The tool writes whole seconds; anything finer is not its form.
    if (text.find('.') != std::string_view::npos || text.find('T') != 10) return std::nullopt;
    return platform::parseISO8601(std::string(text));
}

// Only the id is required. Any other field that is missing or of the wrong kind falls back to its
// default, so one odd field doesn't cost the whole version.
std::optional<Version> version(const Json& object) {
    auto id = text(object, "id");
    if (!id) return std::nullopt;
    Version out;
    out.id = *id;
    if (const Json* author = member(object, "author")) out.author = text(*author, "name").value_or("");
    // Without a "short" field the first ten characters of the id stand in; substr stops at the
    // end, so a shorter id is used whole.
    out.shortID = text(object, "short").value_or(id->substr(0, 10));
    out.message = text(object, "message").value_or("");
    // A time in another form leaves `time` empty but keeps the version.
    if (auto time = text(object, "time")) out.time = parseTime(*time);
    out.changed = whole(object, "changed");
    out.removed = whole(object, "removed");
    out.added = whole(object, "added");
    out.parents = texts(object, "parents");
    return out;
}

std::vector<Change> changes(const Json& value) {
    std::vector<Change> out;
    if (!value.is_array()) return out;
    for (const auto& item : value) {
        auto path = text(item, "path");
        // An item without a path, or one that is no object at all, is dropped without failing the
        // rest.
        if (!path) continue;
        // A missing or null "before" stays absent, and that is what makes isNew() true.
        Change change{*path, 0, text(item, "before")};
        // A size that byteCount refuses becomes 0; the change itself is still listed.
        if (const Json* size = member(item, "size")) change.size = byteCount(*size).value_or(0);
        out.push_back(std::move(change));
    }
    return out;
}

Report report(const std::vector<Json>& list) {
    Report out;
    for (const auto& entry : list) {
        // The first of these keys that is present names the entry.
        for (const char* key : {"repository", "project", "name"}) {
            // A null counts as absent, so the next key is tried. A value of another kind still
            // ends the search: {"project": 5, "name": "x"} adds no name. So `repositories` may be
            // shorter than the list of entries.
            if (!member(entry, key)) continue;
            if (auto name = text(entry, key)) out.repositories.push_back(*name);
            break;
        }
        // A missing count adds 0, so a report of names only leaves the totals at zero.
        out.versions += whole(entry, "versions");
        out.branches += whole(entry, "branches");
        out.tags += whole(entry, "tags");
        out.files += whole(entry, "files");
        // Repeats stay in `skipped`, while `kept` below takes a name only once, in the order first
        // met, even across entries.
        for (auto& path : texts(entry, "skipped")) out.skipped.push_back(std::move(path));
        for (auto& name : texts(entry, "kept"))
            if (std::find(out.kept.begin(), out.kept.end(), name) == out.kept.end()) out.kept.push_back(std::move(name));
        if (auto folder = text(entry, "folder")) out.folders.push_back(*folder);
    }
    return out;
}

std::pair<std::string, std::string> read(std::string_view line) {
    // Leading spaces and tabs are cut, but only a space ends the first word: "  Sending 3 of 5"
    // gives "Sending" and "3 of 5". A line of blanks alone comes back unchanged as the first word.
    auto first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {std::string(line), ""};
    line.remove_prefix(first);
    auto blank = line.find(' ');
    if (blank == std::string_view::npos) return {std::string(line), ""};
    // Exactly one space is dropped between the two parts; a second one would open the rest, and
    // fraction would then miss its closing line.
    return {std::string(line.substr(0, blank)), std::string(line.substr(blank + 1))};
}

std::optional<double> fraction(std::string_view line) {
    // Only the tool's progress words move the bar. Its failure sentences and
    // notes begin with other words, and some with "The", so the closing line
    // of going back counts only in full.
    static const std::vector<std::pair<std::string_view, double>> steps = {
        {"Reading", 0.1}, {"Fetching", 0.2}, {"Importing", 0.2}, {"Packing", 0.35}, {"Locking", 0.55},
        {"Sending", 0.75}, {"Writing", 0.9}, {"Kept", 0.95}, {"Saved", 1.0}};
    // The first word must match a step exactly, case included: "Reading a" gives 0.1, "Reading: a"
    // gives none.
    const auto [verb, rest] = read(line);
    for (const auto& [word, share] : steps)
        if (verb == word) return share;
    if (verb == "The" && rest.rfind("folder is now at ", 0) == 0) return 1.0;
    return std::nullopt;
}

// ---- Commands --------------------------------------------------------------------

platform::Status Tool::start(const std::string& folder, const std::string& name, std::stop_token stop) const {
    // The name follows an option that takes a value, so one that begins with a dash is still a
    // name.
    return done(run({"init", "--name", name}, folder, {}, std::move(stop)));
}

platform::Result<Status> Tool::status(const std::string& folder, std::stop_token stop) const {
    auto ran = run({"status", "--json"}, folder, {}, std::move(stop));
    if (!ran) return ran.error();
    auto answer = object(*ran);
    if (!answer) return answer.error();
    Status out;
    // An answer without a project name shows the last part of the folder's path instead.
    out.project = text(*answer, "project").value_or(platform::files::lastComponent(folder));
    out.branch = text(*answer, "branch");
    // Stays empty both when the answer has no version and when the version has no id.
    if (const Json* head = member(*answer, "version")) out.version = version(*head);
    if (const Json* changed = member(*answer, "changed")) out.changed = changes(*changed);
    out.removed = texts(*answer, "removed");
    out.clean = flag(*answer, "clean");
    return out;
}

platform::Result<std::vector<Version>> Tool::history(const std::string& folder, bool all, std::stop_token stop) const {
    Args args = {"history", "--json"};
    // Only widens what the tool lists; the answer is read the same way either way.
    if (all) args.push_back("--all");
    auto ran = run(args, folder, {}, std::move(stop));
    if (!ran) return ran.error();
    std::vector<Version> out;
    // An entry without an id is left out, and an answer that isn't a list gives an empty history
    // rather than an error.
    for (const auto& item : listOrNothing(*ran))
        if (auto one = version(item)) out.push_back(std::move(*one));
    return out;
}

platform::Result<Version> Tool::save(const std::string& folder, const std::string& message, const Progress& progress,
                               std::stop_token stop) const {
    // "-m" takes the next item whatever it is: a message "--json" stays a message.
    auto ran = run({"save", "-m", message, "--json"}, folder, progress, std::move(stop));
    if (!ran) return ran.error();
    auto answer = object(*ran);
    if (!answer) return answer.error();
    // From here the tool has ended with status 0, so an answer without an id is told as a saved
    // version that couldn't be read, not as a failed save.
    auto saved = version(*answer);
    if (!saved)
        return platform::fail(L::t("The version was saved, but couldn't be read back.",
                                   "حُفظت النسخة، لكن تعذّرت قراءتها مجددًا."));
    return std::move(*saved);
}

platform::Status Tool::restore(const std::string& folder, const std::string& name, const Progress& progress,
                         std::stop_token stop) const {
    // The "--" ends the options, so a name that begins with a dash is still taken as a name.
    return done(run({"restore", "--", name}, folder, progress, std::move(stop)));
}

platform::Result<Comparison> Tool::compare(const std::string& folder, const std::string& first,
                                     const std::optional<std::string>& second, std::stop_token stop) const {
    // "--json" has to stand before "--", since what follows is read as names. With `second` the
    // tool gets two names, without it just `first`.
    Args args = {"compare", "--json", "--", first};
    if (second) args.push_back(*second);
    auto ran = run(args, folder, {}, std::move(stop));
    if (!ran) return ran.error();
    auto answer = object(*ran);
    if (!answer) return answer.error();
    Comparison out;
    if (const Json* changed = member(*answer, "changed")) out.changed = changes(*changed);
    out.removed = texts(*answer, "removed");
    return out;
}

platform::Result<Link> Tool::link(const std::string& folder, const std::string& project, std::stop_token stop) const {
    auto ran = run({"link", "--json", "--", project}, folder, {}, std::move(stop));
    if (!ran) return ran.error();
    auto answer = object(*ran);
    if (!answer) return answer.error();
    Link out;
    // When the answer doesn't name the project, the one that was asked for is reported.
    out.project = text(*answer, "project").value_or(project);
    out.branch = text(*answer, "branch");
    // Here the answer's version is an object too, but only its id is kept; without one the field
    // is an empty string.
    if (const Json* head = member(*answer, "version")) out.version = text(*head, "id").value_or("");
    out.exact = flag(*answer, "exact");
    return out;
}

platform::Status Tool::clone(const std::string& project, const std::string& folder, std::stop_token stop) const {
    // The run gets no project folder, so the target is made absolute first and its meaning is
    // settled in the app, not in the child.
    return done(run({"clone", "--", project, absolute(folder)}, std::nullopt, {}, std::move(stop)));
}

platform::Result<std::vector<Project>> Tool::projects(std::stop_token stop) const {
    auto ran = run({"projects", "--json"}, std::nullopt, {}, std::move(stop));
    if (!ran) return ran.error();
    std::vector<Project> out;
    for (const auto& item : listOrNothing(*ran)) {
        auto id = text(item, "id");
        auto name = text(item, "name");
        // Both the id and the name are needed. Projects in the trash are returned with their flag
        // set, so a caller that wants only live ones must filter.
        if (id && name) out.push_back({*id, *name, flag(item, "trashed")});
    }
    return out;
}

platform::Result<Report> Tool::importFolder(const std::string& folder, const Progress& progress,
                                            std::stop_token stop) const {
    // The folder goes in as an absolute path, so a folder called "github" can't be mistaken for
    // the word that starts the other kind of import.
    return importReport(run({"import", "--json", "--", absolute(folder)}, std::nullopt, progress, std::move(stop)));
}

platform::Result<Report> Tool::importGitHub(const std::vector<std::string>& repositories, const std::string& folder,
                                      const std::string& token, const Progress& progress, std::stop_token stop) const {
    Args args = {"import", "github", "--into", absolute(folder), "--json"};
    // Added only when names follow. One repository "a/b" gives: import github --into, the folder,
    // --json, --, a/b. With no names the arguments end at --json.
    if (!repositories.empty()) args.push_back("--");
    args.insert(args.end(), repositories.begin(), repositories.end());
    Variables secrets;
    // run applies `secrets` last, so this token wins over one of the same name in environment().
    // An empty token adds no entry, so the variable isn't set to an empty value.
    if (!token.empty()) secrets["GITHUB_TOKEN"] = token;
    return importReport(run(args, std::nullopt, progress, std::move(stop), secrets));
}

// Concerns the computer and not a project, so it runs in no particular folder; the tool's output
// is dropped and only success or the error comes back.
platform::Status Tool::connect(std::stop_token stop) const {
    return done(run({"connect"}, std::nullopt, {}, std::move(stop)));
}

}  // namespace OstrelGit
