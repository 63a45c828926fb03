#include "versions/hosting/Remote.h"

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

std::string lower(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string upper(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string trimmed(std::string text) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && blank(static_cast<unsigned char>(text.back()))) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && blank(static_cast<unsigned char>(text[start]))) ++start;
    return text.substr(start);
}

void progress(const std::string& text) { say("ostrel: " + text); }

}  // namespace

Remote::Remote(std::string remoteName, std::string repoName, VaultGit vault, std::string gitDir)
    : remoteName_(std::move(remoteName)), repoName_(std::move(repoName)), gitDir_(std::move(gitDir)),
      vault_(std::move(vault)) {}

platform::Result<Remote> Remote::make(std::string remoteName, std::string_view address, VaultGit vault,
                                      std::string gitDir) {
    auto name = VaultGit::cleanName(address);
    if (name.empty()) return Failure("Which repository? Use ostrel://<name>.").error();
    auto dir = std::filesystem::absolute(gitDir.empty() ? std::string(".git") : gitDir).lexically_normal().string();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return Remote(std::move(remoteName), std::move(name), std::move(vault), std::move(dir));
}

void Remote::out(std::string_view line) {
    std::string text(line);
    text += '\n';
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
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': text += "\\\""; break;
        case '\\': text += "\\\\"; break;
        case '\n': text += "\\n"; break;
        case '\t': text += "\\t"; break;
        case '\r': text += "\\r"; break;
        default:
            if (u < 0x20 || u == 0x7f) {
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

platform::Status Remote::serve(std::istream& in, int outFd) {
    outFd_ = outFd;
    std::vector<std::string> batch;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) {
            if (batch.empty()) continue;
            auto done = runBatch(batch);
            batch.clear();
            if (!done) return done;
            continue;
        }
        std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos)
            return Failure("git sent a line of blanks only; this helper doesn't know what it means.").error();
        const auto end = line.find(' ', start);
        const std::string word = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::optional<std::string> rest =
            end == std::string::npos ? std::nullopt : std::optional<std::string>(line.substr(end + 1));
        if (word == "capabilities") {
            out("fetch");
            out("push");
            out("option");
            out("");
        } else if (word == "option") {
            std::vector<std::string> words;
            std::string piece;
            for (const char c : rest.value_or("")) {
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
                force_ = words.size() > 1 && words[1] == "true";
                out("ok");
            } else if (name == "verbosity" || name == "progress" || name == "followtags" || name == "atomic") {
                out("ok");
            } else {
                out("unsupported");
            }
        } else if (word == "list") {
            if (auto listed = list(rest && *rest == "for-push"); !listed) return listed;
        } else if (word == "fetch" || word == "push") {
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

platform::Status Remote::runBatch(const std::vector<std::string>& batch) {
    if (batch.front().rfind("fetch", 0) == 0) return fetch();
    std::vector<std::string> lines;
    for (const auto& one : batch) lines.push_back(one.size() > 5 ? one.substr(5) : std::string());
    return push(lines);
}

platform::Result<std::optional<Repository>> Remote::lookUp() {
    if (repo_) return repo_;
    auto found = vault_.find(repoName_, true);
    if (!found) return found.error();
    repo_ = *found;
    if (repo_ && repo_->trashed)
        return Failure(repo_->name + " is in your Vault's Trash. Put it back with: git-remote-ostrel restore " +
                       repo_->name)
            .error();
    return repo_;
}

platform::Status Remote::onlyBundles(const std::vector<Change>& changes) const {
    for (const auto& change : changes)
        if (change.format != "git-bundle")
            return Failure(repoName_ + " is kept as Ostrel versions. Use: ostrel-git clone \"" + repoName_ + "\"")
                .error();
    return {};
}

platform::Status Remote::list(bool forPush) {
    auto found = lookUp();
    if (!found) return found.error();
    if (!*found) {
        if (forPush) {
            out("");
            return {};
        }
        return Failure("No repository called " + repoName_ + " in your Vault. Make it by pushing: git push " +
                       remoteName_ + " main")
            .error();
    }
    auto chain = vault_.chain(**found, unpacked());
    if (!chain) return chain.error();
    repo_ = chain->repository;
    if (auto only = onlyBundles(chain->changes); !only) return only;
    Refs refs;
    if (!chain->changes.empty()) {
        auto read = chain->changes.back().refs();
        if (!read) return read.error();
        refs = *read;
    }
    for (const auto& [name, id] : refs.refs) out(id + " " + name);
    if (refs.head && refs.refs.count(*refs.head)) out("@" + *refs.head + " HEAD");
    out("");
    return {};
}

std::string Remote::label() const { return repo_ ? repo_->label() : std::string("none"); }

std::set<std::string> Remote::unpacked() const { return Unpacked::read(gitDir_, label()); }

platform::Status Remote::markUnpacked(const std::string& change) const {
    return Unpacked::add(gitDir_, label(), change);
}

platform::Status Remote::fetch() {
    if (!repo_) {
        out("");
        return {};
    }
    const auto have = unpacked();
    auto chain = vault_.chain(*repo_, have);
    if (!chain) return chain.error();
    if (auto only = onlyBundles(chain->changes); !only) return only;
    Git::Options withDir;
    withDir.env["GIT_DIR"] = gitDir_;
    withDir.quiet = true;
    for (const auto& change : chain->changes) {
        if (have.count(lower(change.id))) continue;
        if (change.size > 0) {
            const auto file = Work::folder() + "/" + upper(change.id) + ".bundle";
            if (auto got = vault_.unlock(change, chain->repository, file, progress); !got) return got;
            auto ran = Git::run({"bundle", "unbundle", file}, withDir);
            std::remove(file.c_str());
            if (!ran) return ran.error();
            if (ran->status != 0) return Failure("A bundle from your Vault couldn't be unpacked.").error();
        }
        if (auto marked = markUnpacked(change.id); !marked) return marked;
    }
    out("");
    return {};
}

platform::Status Remote::push(const std::vector<std::string>& lines) {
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

    auto found = lookUp();
    if (!found) return found.error();
    if (!*found) {
        say("ostrel: Making " + repoName_ + " in your Vault");
        auto made = vault_.create(repoName_);
        if (!made) return made.error();
        repo_ = *made;
    }
    auto chain = vault_.chain(*repo_, unpacked());
    if (!chain) return chain.error();
    if (auto only = onlyBundles(chain->changes); !only) return only;
    Refs old;
    if (!chain->changes.empty()) {
        auto read = chain->changes.back().refs();
        if (!read) return read.error();
        old = *read;
    }

    Git::Options quiet;
    quiet.env["GIT_DIR"] = gitDir_;
    quiet.quiet = true;
    Git::Options loud = quiet;
    loud.quiet = false;
    const auto output = [&](std::vector<std::string> args) -> std::string {
        auto ran = Git::run(args, quiet);
        if (!ran || ran->status != 0) return {};
        return trimmed(ran->out);
    };

    auto working = old.refs;
    std::vector<std::optional<std::string>> results;
    std::vector<std::pair<std::string, std::string>> pushed;
    std::vector<std::string> peeledCommits;
    for (const auto& update : updates) {
        if (update.src.empty()) {
            if (working.erase(update.dst)) results.push_back(std::nullopt);
            else results.push_back("it isn't in your Vault");
            continue;
        }
        const auto peeled = output({"rev-parse", "--verify", "--quiet", update.src + "^{}"});
        auto object = output({"rev-parse", "--verify", "--quiet", update.src});
        if (object.empty()) object = peeled;
        const bool commit = (peeled.size() == 40 || peeled.size() == 64) &&
                            output({"cat-file", "-t", peeled}) == "commit";
        if (!commit) {
            results.push_back(update.src + " isn't a commit here");
            continue;
        }
        const auto there = working.find(update.dst);
        if (there != working.end() && there->second != object && !update.force) {
            bool present = Git::hasObject(there->second, gitDir_);
            if (!present) {
                auto ran = Git::run({"cat-file", "-e", there->second}, quiet);
                present = ran && ran->status == 0;
            }
            if (!present) {
                results.push_back("fetch first: your Vault has changes this Mac hasn't seen");
                continue;
            }
            if (!Git::isAncestor(there->second, peeled, gitDir_)) {
                results.push_back("non-fast-forward: pull first, or push with --force");
                continue;
            }
        }
        working[update.dst] = object;
        pushed.emplace_back(update.dst, object);
        results.push_back(std::nullopt);
    }

    std::optional<std::string> head;
    if (old.head && working.count(*old.head)) {
        head = old.head;
    } else if (auto here = Git::head(gitDir_); here && working.count(*here)) {
        head = here;
    } else {
        for (const auto& [name, id] : working)
            if (name.rfind("refs/heads/", 0) == 0) {
                head = name;
                break;
            }
    }
    const Refs fresh{working, head};

    const auto answer = [&](const std::optional<std::string>& everyAccepted) {
        for (std::size_t i = 0; i < updates.size(); ++i) {
            const auto& reason = results[i] ? results[i] : everyAccepted;
            if (reason) out("error " + updates[i].dst + " " + quoted(*reason));
            else out("ok " + updates[i].dst);
        }
        out("");
    };
    if (fresh == old) {
        answer(std::nullopt);
        return {};
    }

    std::optional<std::string> file;
    if (!pushed.empty()) {
        std::vector<std::string> temporary;
        platform::Status made;
        for (std::size_t i = 0; i < pushed.size(); ++i) {
            const auto name = "refs/ostrel/push/" + std::to_string(i);
            auto set = Git::must({"update-ref", name, pushed[i].second}, loud);
            if (!set) {
                made = set.error();
                break;
            }
            temporary.push_back(name);
        }
        std::vector<std::string> known;
        for (const auto& [name, id] : old.refs)
            if (Git::hasObject(id, gitDir_) && std::find(known.begin(), known.end(), id) == known.end())
                known.push_back(id);
        std::optional<std::string> bundleFailure;
        if (made) {
            // Whether the vault lacks any object at all (a new tag on a pushed
            // commit counts): only then is a bundle owed, and only then may a
            // failing bundle step fail the push.
            std::vector<std::string> count{"rev-list", "--count", "--objects"};
            count.insert(count.end(), temporary.begin(), temporary.end());
            if (!known.empty()) {
                count.push_back("--not");
                count.insert(count.end(), known.begin(), known.end());
            }
            auto counted = Git::run(count, quiet);
            if (!counted) {
                made = counted.error();
            } else if (counted->status != 0) {
                bundleFailure = "git rev-list --count failed.";
            } else if (trimmed(counted->out) != "0") {
                const auto path = Work::folder() + "/push.bundle";
                std::vector<std::string> args{"bundle", "create", "--quiet", path};
                args.insert(args.end(), temporary.begin(), temporary.end());
                if (!known.empty()) {
                    args.push_back("--not");
                    args.insert(args.end(), known.begin(), known.end());
                }
                auto bundled = Git::run(args, quiet);
                if (!bundled) made = bundled.error();
                else if (bundled->status != 0) bundleFailure = "git bundle create failed.";
                else file = path;
            }
        }
        for (const auto& name : temporary) (void)Git::run({"update-ref", "-d", name}, quiet);
        if (!made) return made;
        if (bundleFailure) {
            answer(bundleFailure);
            return {};
        }
    }

    auto sent = vault_.push(chain->repository, file, fresh, chain->repository.tip, progress);
    if (file) std::remove(file->c_str());
    if (!sent) {
        answer(sent.error().message);
        return {};
    }
    if (auto marked = markUnpacked(*sent); !marked) {
        answer(marked.error().message);
        return {};
    }
    answer(std::nullopt);
    return {};
}
