/*
 * Answers git's remote-helper commands by mapping them onto a vault repository's chain of changes.
 * serve reads the lines, answers simple commands at once and gathers fetch and push lines into a
 * batch that runs at the empty line. lookUp finds the repository and keeps it in repo_, which
 * list, fetch, push and the label of the unpacked note share; fetch relies on an earlier list
 * having set it. A fetch unbundles the changes this git directory hasn't noted yet, in chain
 * order. A push judges each update against a working copy of the vault's refs, bundles the missing
 * objects and sends both as one new change.
 */
#include "versions/hosting/Remote.h"

#include "platform/Files.h"
#include "platform/Text.h"
#include "versions/hosting/Unpacked.h"
#include "versions/store/Failure.h"
#include "versions/store/Git.h"
#include "versions/store/GitAPI.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace {


}  // namespace

Remote::Remote(std::string remoteName, std::string repoName, VaultGit vault, std::string gitDir,
               std::stop_token stop, ProgressText progress)
    : remoteName_(std::move(remoteName)), repoName_(std::move(repoName)), gitDir_(std::move(gitDir)),
      vault_(std::move(vault)), stop_(std::move(stop)), progress_(std::move(progress)) {}

platform::Result<Remote> Remote::make(std::string remoteName, std::string_view address, VaultGit vault,
                                      std::string gitDir, std::stop_token stop, ProgressText progress) {
    auto name = VaultGit::cleanName(address);
    if (name.empty()) return Failure("Which repository? Use ostrel://<name>.").error();
    // An empty gitDir means ".git" under the current folder. The path is made absolute so that
    // later file reads and git children don't depend on the folder they run in, and "/a/.git/" is
    // cut to "/a/.git" while "/" itself stays.
    auto dir = std::filesystem::absolute(gitDir.empty() ? std::string(".git") : gitDir).lexically_normal().string();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return Remote(std::move(remoteName), std::move(name), std::move(vault), std::move(dir), std::move(stop),
                  std::move(progress));
}

void Remote::progress(const std::string& line) const {
    if (progress_) progress_(line);
}

void Remote::out(std::string_view line) {
    std::string text(line);
    text += '\n';
    // write may take only part of the text: if 4 of 10 bytes went out, the next round goes on at
    // offset 4. An interrupted call is simply tried again.
    std::size_t done = 0;
    while (done < text.size()) {
        const auto n = ::write(outFd_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // git has gone; the next read ends the loop
        done += static_cast<std::size_t>(n);
    }
}

std::string Remote::quoted(std::string_view reason) {
    std::string text = "\"";
    for (const char c : reason) {
        // Where char is signed, a UTF-8 byte above 0x7f would be negative and pass for a control
        // character below 0x20. As unsigned it goes through unchanged.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': text += "\\\""; break;
        case '\\': text += "\\\\"; break;
        case '\n': text += "\\n"; break;
        case '\t': text += "\\t"; break;
        case '\r': text += "\\r"; break;
        default:
            if (u < 0x20 || u == 0x7f) {
                // Needs five bytes at most, a backslash, three digits and the terminator; byte
                // 0x1b becomes \033. The fixed three digits keep a digit that follows in the text
                // from being read as part of the escape.
                char octal[8];
                std::snprintf(octal, sizeof octal, "\\%03o", u);
                text += octal;
            } else {
                text += c;
            }
        }
    }
    return text + "\"";
}

// fetch and push lines only join the batch and get no answer until the empty line that closes it;
// the other commands are answered straight away.
platform::Status Remote::serve(std::istream& in, int outFd) {
    outFd_ = outFd;
    std::vector<std::string> batch;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) {
            if (batch.empty()) continue;
            auto done = runBatch(batch);
            // Emptied before the result is looked at, so the next batch starts clean and the check
            // after the loop sees only lines that no empty line closed.
            batch.clear();
            if (!done) return done;
            continue;
        }
        std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos)
            return Failure("git sent a line of blanks only; this helper doesn't know what it means.").error();
        const auto end = line.find(' ', start);
        const std::string word = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Splits at the first blank after the word: "option verbosity 1" gives "option" and
        // "verbosity 1", while a bare "list" gives no rest at all.
        const std::optional<std::string> rest =
            end == std::string::npos ? std::nullopt : std::optional<std::string>(line.substr(end + 1));
        if (word == "capabilities") {
            out("fetch");
            out("push");
            out("option");
            out("");
        } else if (word == "option") {
            out(option(rest.value_or("")));
        } else if (word == "list") {
            if (auto listed = list(rest && *rest == "for-push"); !listed) return listed;
        } else if (word == "fetch" || word == "push") {
            // The whole line is kept, since runBatch and the check at the end of input tell fetch
            // from push by how the first line begins.
            batch.push_back(line);
        } else {
            return Failure("git asked for something this helper doesn't do: " + word).error();
        }
    }
    if (batch.empty()) return {};
    // A fetch only brings objects in, so it is answered at the end of the
    // input; a push whose batch git never closed is not sent.
    if (batch.front().rfind("fetch", 0) == 0) return runBatch(batch);
    return Failure("git stopped in the middle of a push; nothing was sent to your Vault.").error();
}

// The answer to one "option" line; "force" is the one option that changes
// anything.
std::string Remote::option(std::string_view rest) {
    // Runs of blanks count as one separator because empty pieces are dropped; "force  true" still
    // gives two words.
    std::vector<std::string> words;
    std::string piece;
    for (const char c : rest) {
        if (c == ' ') {
            if (!piece.empty()) words.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) words.push_back(piece);
    const std::string name = words.empty() ? "" : words[0];
    if (name == "force") {
        // Stays in force for later pushes of this conversation until another "option force" line
        // changes it; parse adds it to every update.
        force_ = words.size() > 1 && words[1] == "true";
        return "ok";
    }
    if (name == "verbosity" || name == "progress" || name == "followtags" || name == "atomic") return "ok";
    return "unsupported";
}

// The first line decides for the whole batch. The fetch lines themselves aren't passed on, because
// fetch brings in the chain and not single refs.
platform::Status Remote::runBatch(const std::vector<std::string>& batch) {
    if (batch.front().rfind("fetch", 0) == 0) return fetch();
    std::vector<std::string> lines;
    // Five is the length of "push ", so "push +a:b" becomes "+a:b". A bare "push" becomes an empty
    // string, which parse refuses for its missing colon.
    for (const auto& one : batch) lines.push_back(one.size() > 5 ? one.substr(5) : std::string());
    return push(lines);
}

platform::Result<std::optional<Repository>> Remote::lookUp(bool forPush) {
    // A repository once found is reused for the rest of the conversation. A missing one isn't
    // remembered, so the vault is asked again by the next call.
    if (repo_) return repo_;
    auto found = vault_.find(repoName_, true);
    if (!found) return found.error();
    repo_ = *found;
    // No tip means no change was ever recorded in it. One with a tip stays in the Trash even for a
    // push, and the user is told how to restore it.
    if (repo_ && repo_->trashed && forPush && !repo_->tip) {
        // Put away empty by a stopped push: nothing in it to lose.
        if (auto back = vault_.restore(*repo_); !back) return back.error();
        repo_->trashed = false;
    }
    if (repo_ && repo_->trashed)
        return Failure(repo_->name + " is in your Vault's Trash. Put it back with: git-remote-ostrel restore " +
                       repo_->name)
            .error();
    return repo_;
}

// A single change in another format refuses the whole chain. Callers check this before they use
// the chain's refs or unbundle anything, since the git steps here understand bundles only.
platform::Status Remote::onlyBundles(const std::vector<Change>& changes) const {
    for (const auto& change : changes)
        if (change.format != "git-bundle")
            return Failure(repoName_ + " is kept as Ostrel versions. Use: ostrel-git clone \"" + repoName_ + "\"")
                .error();
    return {};
}

platform::Status Remote::list(bool forPush) {
    auto found = lookUp(forPush);
    if (!found) return found.error();
    if (!*found) {
        if (forPush) {
            // An empty list tells git that the remote has no refs yet, so it goes on to send its
            // push lines. The repository itself is made later, in push.
            out("");
            return {};
        }
        return Failure("No repository called " + repoName_ + " in your Vault. Make it by pushing: git push " +
                       remoteName_ + " main")
            .error();
    }
    auto chain = vault_.chain(**found, unpacked());
    if (!chain) return chain.error();
    // Keeps the repository as the chain returned it, so a fetch that follows starts from the state
    // whose refs were just listed.
    repo_ = chain->repository;
    if (auto only = onlyBundles(chain->changes); !only) return only;
    Refs refs;
    // Each push sends its complete ref map, so the last change alone describes the present state
    // and earlier ones needn't be merged. A chain without changes lists no refs.
    if (!chain->changes.empty()) {
        auto read = chain->changes.back().refs();
        if (!read) return read.error();
        refs = *read;
    }
    for (const auto& line : listing(refs)) out(line);
    return {};
}

std::vector<std::string> Remote::listing(const Refs& refs) {
    std::vector<std::string> lines;
    for (const auto& [name, id] : refs.refs) lines.push_back(id + " " + name);
    // A head that isn't among the refs is left out, as git would otherwise be pointed at a branch
    // it was never given.
    if (refs.head && refs.refs.count(*refs.head)) lines.push_back("@" + *refs.head + " HEAD");
    lines.emplace_back();
    return lines;
}

// "none" is the label until lookUp or push has set repo_, so the unpacked note read before then
// belongs to no repository.
std::string Remote::label() const { return repo_ ? repo_->label() : std::string("none"); }

std::set<std::string> Remote::unpacked() const { return Unpacked::read(gitDir_, label()); }

platform::Status Remote::markUnpacked(const std::string& change) const {
    return Unpacked::add(gitDir_, label(), change);
}

platform::Status Remote::fetch() {
    // Without a repository there is nothing to bring in, but git still waits for the empty line
    // that ends a fetch.
    if (!repo_) {
        out("");
        return {};
    }
    const auto have = unpacked();
    auto chain = vault_.chain(*repo_, have);
    if (!chain) return chain.error();
    if (auto only = onlyBundles(chain->changes); !only) return only;
    // The order matters: a later bundle can name commits from earlier ones as prerequisites, and
    // git refuses to unbundle it while those are missing.
    for (const auto& change : chain->changes) {
        if (have.count(platform::text::lowerASCII(change.id))) continue;
        // A change of size 0 has no bundle to unpack, as when a push only deleted refs, and is
        // just marked.
        if (change.size > 0) {
            const auto file = Work::folder() + "/" + platform::text::upperASCII(change.id) + ".bundle";
            if (auto got = vault_.unlock(change, chain->repository, file, progress_, stop_); !got) return got;
            Git::Options unbundle = gitOptions(true);
            unbundle.env["GLIBC_TUNABLES"] = Git::keptHeap();
            // "bundle unbundle" stores the objects and leaves the refs alone; git sets them itself
            // once the helper has answered.
            auto ran = Git::run({"bundle", "unbundle", file}, unbundle);
            // Removed before the result is checked, so the unlocked bundle doesn't stay in the
            // work folder when git fails.
            std::remove(file.c_str());
            if (!ran) return ran.error();
            if (ran->status != 0) return Failure("A bundle from your Vault couldn't be unpacked.").error();
        }
        // Marked one by one, and only after its objects are in. If the third of three changes
        // fails, the next fetch skips the first two and starts at the third.
        if (auto marked = markUnpacked(change.id); !marked) return marked;
    }
    out("");
    return {};
}

// "+refs/heads/a:refs/heads/b" gives source a and target b with force set; ":refs/heads/old" has
// an empty source, which decide takes as a deletion. Ref names can't hold a colon, so the first
// one is the separator. One line without a colon fails the whole push.
platform::Result<std::vector<Remote::Update>> Remote::parse(const std::vector<std::string>& lines) const {
    std::vector<Update> updates;
    for (auto line : lines) {
        Update update;
        if (!line.empty() && line[0] == '+') {
            update.force = true;
            line.erase(0, 1);
        }
        const auto colon = line.find(':');
        if (colon == std::string::npos) return Failure("Bad push: " + line).error();
        update.src = line.substr(0, colon);
        update.dst = line.substr(colon + 1);
        update.force = update.force || force_;
        updates.push_back(update);
    }
    return updates;
}

// Empty stands both for a failed git and for one that printed nothing, so callers may use this
// only where the two mean the same.
std::string Remote::gitOut(const std::vector<std::string>& args) const {
    auto ran = Git::run(args, gitOptions(true));
    if (!ran || ran->status != 0) return {};
    return std::string(platform::text::trim(ran->out));
}

Git::Options Remote::gitOptions(bool quiet) const {
    Git::Options options;
    // The repository is named by GIT_DIR and not by a folder to run in, so these commands also
    // work for a bare repository.
    options.env["GIT_DIR"] = gitDir_;
    options.quiet = quiet;
    options.stop = stop_;
    return options;
}

// One update against the working refs: none when accepted (the working refs
// and the pushed list then carry it), else the reason for git.
std::optional<std::string> Remote::decide(const Update& update, std::map<std::string, std::string>& working,
                                          std::vector<std::pair<std::string, std::string>>& pushed) const {
    if (update.src.empty()) {
        // erase returns how many entries it removed, so 0 means the ref wasn't in the vault, or an
        // earlier line of the same push already deleted it.
        if (working.erase(update.dst)) return std::nullopt;
        return "it isn't in your Vault";
    }
    // "^{}" follows a tag to what it points at. For an annotated tag, peeled is the commit and
    // object the tag's own id: the commit is what gets tested, the tag is what gets stored. For a
    // branch both are the same.
    const auto peeled = gitOut({"rev-parse", "--verify", "--quiet", update.src + "^{}"});
    auto object = gitOut({"rev-parse", "--verify", "--quiet", update.src});
    if (object.empty()) object = peeled;
    // 40 and 64 are the hex lengths of SHA-1 and SHA-256 ids. A tag of a tree or a file has a full
    // id too, so its type is asked as well.
    const bool commit = (peeled.size() == 40 || peeled.size() == 64) && gitOut({"cat-file", "-t", peeled}) == "commit";
    if (!commit) return update.src + " isn't a commit here";
    const auto there = working.find(update.dst);
    // A new ref, an unchanged one and a forced one skip the history checks.
    if (there != working.end() && there->second != object && !update.force) {
        bool present = Git::hasObject(there->second, gitDir_);
        if (!present) {
            auto ran = Git::run({"cat-file", "-e", there->second}, gitOptions(true));
            present = ran && ran->status == 0;
        }
        // Ancestry can't be judged without the vault's object, so this test has to come before
        // isAncestor, and the user is told to fetch instead of being told the histories differ.
        if (!present) return "fetch first: your Vault has changes this computer hasn't seen";
        if (!Git::isAncestor(there->second, peeled, gitDir_)) return "non-fast-forward: pull first, or push with --force";
    }
    // Later updates of the same push are judged against this new value and no longer against what
    // the vault holds.
    working[update.dst] = object;
    pushed.emplace_back(update.dst, object);
    return std::nullopt;
}

// Prefers the vault's own head, then the branch checked out here, then the first branch by name.
// If the vault's main is deleted, dev and fix remain and the checkout is on a branch the vault
// lacks, dev becomes the head.
std::optional<std::string> Remote::newHead(const Refs& old, const std::map<std::string, std::string>& working) const {
    if (old.head && working.count(*old.head)) return old.head;
    if (auto here = Git::head(gitDir_); here && working.count(*here)) return here;
    for (const auto& [name, id] : working)
        if (name.rfind("refs/heads/", 0) == 0) return name;
    return std::nullopt;
}

// The bundle of what the pushed objects bring that the vault's refs don't
// reach, through temporary refs that are gone again whatever happens. No
// file when the vault lacks no object; a bundle step that fails while
// objects are owed is a reason for every accepted ref, since refs sent
// without their objects would break every other clone's fetch.
platform::Result<Remote::Bundle> Remote::bundle(const std::vector<std::pair<std::string, std::string>>& pushed,
                                                const Refs& old) const {
    Bundle made;
    std::vector<std::string> temporary;
    platform::Status status;
    for (std::size_t i = 0; i < pushed.size() && status; ++i) {
        // git bundle records refs and refuses to make a bundle from bare ids, so each pushed
        // object gets a numbered name: the first is refs/ostrel/push/0.
        const auto name = "refs/ostrel/push/" + std::to_string(i);
        auto set = Git::must({"update-ref", name, pushed[i].second}, gitOptions(false));
        if (set) temporary.push_back(name);
        else status = set.error();
    }
    std::vector<std::string> known;
    // Only objects present here may follow "--not", because git fails on an id it can't find. An
    // unknown one is left out, which can make the bundle larger but never incomplete. Ids shared
    // by several refs are listed once.
    for (const auto& [name, id] : old.refs)
        if (Git::hasObject(id, gitDir_) && std::find(known.begin(), known.end(), id) == known.end())
            known.push_back(id);
    // With one pushed ref and one known id, {"rev-list"} becomes: rev-list refs/ostrel/push/0
    // --not <id>. Sharing this between the count, the shallow check and the bundle makes them
    // speak of the same objects.
    const auto withKnown = [&](std::vector<std::string> args) {
        args.insert(args.end(), temporary.begin(), temporary.end());
        if (!known.empty()) {
            args.push_back("--not");
            args.insert(args.end(), known.begin(), known.end());
        }
        return args;
    };
    if (status) {
        // A new branch at a commit the vault already reaches counts 0. Then neither file nor
        // failure is set and the push sends refs only; git would refuse to write an empty bundle.
        auto counted = Git::run(withKnown({"rev-list", "--count", "--objects"}), gitOptions(true));
        if (!counted) {
            status = counted.error();
        } else if (counted->status != 0) {
            // failure turns into an error line for each accepted ref and the conversation goes on,
            // whereas status ends it.
            made.failure = "git rev-list --count failed.";
        } else if (platform::text::trim(counted->out) != "0" && cutsHistory(withKnown({"rev-list"}))) {
            made.failure = "this is a shallow clone and your Vault lacks the history it leaves out. Run: git "
                           "fetch --unshallow, then push again.";
        } else if (platform::text::trim(counted->out) != "0") {
            const auto path = Work::folder() + "/push.bundle";
            auto bundled = Git::run(withKnown({"bundle", "create", "--quiet", path}), gitOptions(true));
            if (!bundled) status = bundled.error();
            else if (bundled->status != 0) made.failure = "git bundle create failed.";
            else made.file = path;
        }
    }
    // Runs after failures too, and its own result is dropped so that it can't hide the earlier
    // one.
    for (const auto& name : temporary) (void)Git::run({"update-ref", "-d", name}, gitOptions(true));
    if (!status) return status.error();
    return made;
}

// Whether the commits a bundle would carry include a shallow clone's cut-off
// commit: the bundle would then hold it without its parents and name no
// prerequisite for them, and every clone from the vault would fail.
bool Remote::cutsHistory(const std::vector<std::string>& revList) const {
    // git lists the cut-off commits in this file, one id a line. No file, or an empty one, means
    // the history is whole.
    auto shallow = platform::files::readFile(gitDir_ + "/shallow");
    if (!shallow || shallow->empty()) return false;
    std::set<std::string> cut;
    std::size_t start = 0;
    while (start < shallow->size()) {
        auto end = shallow->find('\n', start);
        if (end == std::string::npos) end = shallow->size();
        if (end > start) cut.insert(shallow->substr(start, end - start));
        start = end + 1;
    }
    auto listed = Git::run(revList, gitOptions(true));
    if (!listed || listed->status != 0) return true;  // unknown: never risk it
    // Without --objects, rev-list prints one commit id a line, so whole lines can be looked up in
    // the set. A cut-off commit the vault already reaches is excluded by "--not" and doesn't stop
    // the push.
    start = 0;
    const auto& out = listed->out;
    while (start < out.size()) {
        auto end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        if (cut.count(out.substr(start, end - start))) return true;
        start = end + 1;
    }
    return false;
}

// results runs parallel to updates, and an update's own reason comes before the shared one. With
// everyAccepted set, a refused ref keeps its reason and the others get the shared reason instead
// of "ok".
void Remote::answer(const std::vector<Update>& updates, const std::vector<std::optional<std::string>>& results,
                    const std::optional<std::string>& everyAccepted) {
    for (std::size_t i = 0; i < updates.size(); ++i) {
        const auto& reason = results[i] ? results[i] : everyAccepted;
        if (reason) out("error " + updates[i].dst + " " + quoted(*reason));
        else out("ok " + updates[i].dst);
    }
    out("");
}

platform::Status Remote::push(const std::vector<std::string>& lines) {
    auto updates = parse(lines);
    if (!updates) return updates.error();

    auto found = lookUp(true);
    if (!found) return found.error();
    // A new repository is made only once its first bundle is ready, so a
    // push stopped while bundling leaves nothing in the vault.
    std::optional<VaultGit::Chain> chain;
    if (*found) {
        auto fetched = vault_.chain(*repo_, unpacked());
        if (!fetched) return fetched.error();
        chain = std::move(*fetched);
        if (auto only = onlyBundles(chain->changes); !only) return only;
    } else {
        // An empty chain lets a repository that doesn't exist yet take the same path: old has no
        // refs, so each pushed ref is new.
        chain = VaultGit::Chain{Repository{}, {}};
    }
    Refs old;
    if (!chain->changes.empty()) {
        auto read = chain->changes.back().refs();
        if (!read) return read.error();
        old = *read;
    }

    auto working = old.refs;
    std::vector<std::optional<std::string>> results;
    std::vector<std::pair<std::string, std::string>> pushed;
    // Taken in git's order, since each decision changes the working refs that the next one sees.
    for (const auto& update : *updates) results.push_back(decide(update, working, pushed));
    const Refs fresh{working, newHead(old, working)};
    // Nothing would change, as when every update was refused or is already in the vault, so no
    // bundle is made and no change added.
    if (fresh == old) {
        answer(*updates, results, std::nullopt);
        return {};
    }

    Bundle made;
    // Deletions don't enter pushed, so a push of deletions alone skips the bundle and sends just
    // the smaller ref map.
    if (!pushed.empty()) {
        auto bundled = bundle(pushed, old);
        if (!bundled) return bundled.error();
        made = *bundled;
        if (made.failure) {
            answer(*updates, results, made.failure);
            return {};
        }
    }
    const bool making = !*found;
    if (making) {
        progress("Making " + repoName_ + " in your Vault");
        auto created = vault_.create(repoName_);
        if (!created) {
            if (made.file) std::remove(made.file->c_str());
            return created.error();
        }
        repo_ = *created;
        // The push below takes its repository and tip from chain, which until now held an empty
        // one.
        chain->repository = *created;
    }
    // Passes the tip that the chain was read with, so the new change names the state that the
    // updates were decided against.
    auto sent = vault_.push(chain->repository, made.file, fresh, chain->repository.tip, progress_, stop_);
    if (made.file) std::remove(made.file->c_str());
    // Has to come before the general failure check: a stop ends the conversation, while other
    // failures are answered ref by ref and git may go on.
    if (sent.wasStopped()) {
        // Stopped before its first change: the repository made above would
        // stay behind empty. Into the Trash with it; the next push to the
        // name takes it back out.
        if (making) (void)vault_.trash(*repo_);
        return sent.error();
    }
    if (!sent) {
        answer(*updates, results, sent.error().message);
        return {};
    }
    // This git directory supplied the objects, so noting the change spares the next fetch from
    // downloading its own push. It needs repo_ to be set, as the note is filed under its label.
    if (auto marked = markUnpacked(*sent); !marked) {
        answer(*updates, results, marked.error().message);
        return {};
    }
    answer(*updates, results, std::nullopt);
    return {};
}
