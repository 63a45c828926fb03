/*
 * Lists the user's GitHub repositories, brings the ticked ones in beside the project's folder, and
 * then offers to archive the first one moved. open() shows a reading row while the list is
 * fetched, fill() swaps in the tick rows or a message that there are none, and moveIn() starts the
 * job. importJob() works out what really came in and leaves follow-up calls in the result, which
 * record the names and scan again. Meanwhile offerArchive() polls the dialog until the job is
 * over. Callbacks that come back later hold guarded pointers, since the dialog or the screen may
 * be gone by then.
 */
#include "ui/versions/MigrateScreen.h"

#include "git/GitHub.h"
#include "git/GitHubNames.h"
#include "git/OstrelGit.h"
#include "language/L.h"
#include "language/PathText.h"
#include "platform/Files.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/DialogBody.h"
#include "ui/dialogs/DialogHost.h"
#include "ui/dialogs/FreeUpList.h"
#include "ui/dialogs/Modal.h"
#include "ui/kit/Background.h"
#include "ui/kit/Kit.h"
#include "ui/model/WindowModel.h"
#include "ui/model/WindowSources.h"
#include "ui/versions/VersionsJobs.h"
#include "ui/versions/VersionsParts.h"
#include "ui/versions/Working.h"
#include "ui/views/Theme.h"
#include "ui/views/Toast.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <set>

using namespace Qt::Literals::StringLiterals;
using namespace VersionsParts;

namespace {

// GitHub treats names that differ just in case as the same repository, so "Me/App" and "me/app"
// must match here.
bool sameName(const std::string& a, const std::string& b) {
    return QString::compare(qs(a), qs(b), Qt::CaseInsensitive) == 0;
}

// The folders of `parent`, by name.
std::set<std::string> foldersIn(const std::string& parent) {
    // A set gives cameIn() a quick lookup and names in sorted order.
    std::set<std::string> names;
    for (const auto& entry : platform::files::names(parent)) names.insert(entry);
    return names;
}

// The repositories' strict full names, the folder's own first even when
// GitHub did not list it.
std::vector<std::string> offeredNames(const std::vector<GitHub::Repo>& repos, const std::optional<std::string>& current) {
    // Listed names that are not strict full names are dropped. The folder's own repository is put
    // in front when no listed name matches it, ignoring case: "Me/App" in the list and "me/app" as
    // the current one give a single row, in the spelling of the list.
    std::vector<std::string> names;
    for (const auto& r : repos)
        if (GitHubNames::isFullName(r.fullName)) names.push_back(r.fullName);
    if (current && std::none_of(names.begin(), names.end(), [&](const std::string& n) { return sameName(n, *current); }))
        names.insert(names.begin(), *current);
    return names;
}

// The folders that came into `parent` since `before`, as a sentence; none
// when none did.
std::optional<std::string> cameIn(const std::set<std::string>& before, const std::string& parent) {
    // The comparison is by name alone. With {app, docs} before and {app, docs, site} now, only
    // "site" is reported; new content inside a folder that was already there is not noticed.
    std::vector<std::string> arrived;
    for (const auto& name : foldersIn(parent))
        if (!before.count(name)) arrived.push_back(name);
    if (arrived.empty()) return std::nullopt;
    std::string list;
    for (const auto& a : arrived) list += (list.empty() ? "" : L::t(", ", "، ")) + L::isolate(a);
    return L::format("Some came in before it stopped, in {folder}: {names}.", "دخل بعضها قبل أن يتوقف، في {folder}: {names}.",
                     {{"folder", L::name(PathText::short_(parent))}, {"names", L::word(list)}});
}

// What the tool kept beside the history, in words, capitalised; empty when nothing.
std::string keptWords(const std::vector<std::string>& kept) {
    // {"issues", "pulls"} becomes "Issues, pull requests" in English. A kind without a translation
    // here goes in as the tool wrote it.
    std::string words;
    for (const auto& k : kept) {
        std::string word = k;
        if (k == "pulls") word = L::t("pull requests", "طلبات الدمج");
        else if (k == "issues") word = L::t("issues", "المشكلات");
        else if (k == "releases") word = L::t("releases", "الإصدارات");
        words += (words.empty() ? "" : L::t(", ", "، ")) + word;
    }
    // Only an ASCII letter is raised. The first byte of an Arabic word lies outside a to z, so its
    // UTF-8 text is left whole.
    if (!words.empty() && words[0] >= 'a' && words[0] <= 'z') words[0] = static_cast<char>(words[0] - 'a' + 'A');
    return words;
}

// The finished panel's title and detail of a move that brought `moved` of `ticked` in.
void describeMove(VersionsEnd& end, const OstrelGit::Report& report, std::size_t ticked, std::size_t moved) {
    // A single repository is named in the title; otherwise the title gives their number.
    end.title = report.repositories.size() == 1
                    ? L::format("{name} in your Vault", "{name} في Vault", {{"name", L::name(report.repositories[0])}})
                    : L::format("{0} repositories in your Vault", "{0} من المستودعات في Vault",
                                {L::number(static_cast<std::int64_t>(report.repositories.size()))});
    end.detail = L::format("{versions}, {branches}, {tags} and {files}, sealed.",
                           "النسخ: {versions}، الفروع: {branches}، الوسوم: {tags}، الملفات: {files}، مختومة.",
                           {{"versions", tally(report.versions, "version", "versions")},
                            {"branches", tally(report.branches, "branch", "branches")},
                            {"tags", tally(report.tags, "tag", "tags")},
                            {"files", tally(report.files, "file", "files")}});
    if (!report.kept.empty()) {
        const std::string words = keptWords(report.kept);
        end.detail += " " + L::format("{words} came along, kept in each folder's .ostrel/github.json.",
                                      "{words} جاءت معها، محفوظة في .ostrel/github.json في كل مجلد.", {{"words", L::word(words)}});
    }
    // The tool's skipped list and the gap between ticked and moved can differ, so the larger one
    // is told. With 5 ticked, 3 moved and 1 listed as skipped, the text says 2. The subtraction
    // can't wrap below zero, because importJob() takes the moved names from the ticked ones.
    const auto left = std::max(report.skipped.size(), ticked - moved);
    if (left > 0) end.detail += " " + L::format("{0} skipped.", "تُخطّي {0}.", {L::number(static_cast<std::int64_t>(left))});
}

// What the window does after a move: scan again, and keep the moved names.
struct MoveHooks {
    // Used when the move failed but some folders had already come in. No names are recorded on
    // that path.
    std::function<void()> rescan;
    // Takes the names that came in, spelled as they were ticked.
    std::function<void(std::vector<std::string>)> moved;
};

VersionsEnd importJob(const OstrelGit::Tool& tool, const std::vector<std::string>& ticked, const std::string& parent,
                      const std::string& token, const OstrelGit::Progress& progress, std::stop_token stop,
                      const MoveHooks& hooks) {
    VersionsEnd end;
    // This must be taken before the import starts; afterwards the new folders could not be told
    // from the old ones.
    const auto before = foldersIn(parent);
    // The tool names a repository it could not bring in on a line of its own
    // and goes on with the others.
    auto last = std::make_shared<std::string>();
    // The progress callback is wrapped to remember the latest line as well as pass it on. The
    // string is shared because the callback holds its own copy of the pointer while the code below
    // reads the same text.
    auto report = tool.importGitHub(
        ticked, parent, token,
        [progress, last](const std::string& line) {
            *last = line;
            progress(line);
        },
        stop);
    if (!report) {
        end.failure = report.error();
        // Folders that came in before it failed stay: say which, and scan so
        // they show.
        end.changed = cameIn(before, parent);
        // A scan is asked for only when something arrived; with no new folder there is nothing
        // more to show.
        if (end.changed) end.then = hooks.rescan;
        return end;
    }
    // Only what came in counts, and only it may be archived on GitHub: a
    // repository left out is still only there.
    std::vector<std::string> moved;
    // The report's names are matched to the ticked ones without regard to case, and the ticked
    // spelling is kept. The result keeps the order of the rows, which decides the repository
    // offered for archiving.
    for (const auto& name : ticked)
        if (std::any_of(report->repositories.begin(), report->repositories.end(),
                        [&](const std::string& r) { return sameName(r, name); }))
            moved.push_back(name);
    // The tool can end well and still have brought in none of the ticked repositories. That is
    // turned into a failure here, worded with the last progress line if there was one, since that
    // line may name the reason.
    if (moved.empty()) {
        end.failure = platform::fail(last->empty() ? L::t("None of them came in from GitHub.", "لم يدخل أي منها من GitHub.")
                                                   : *last);
        return end;
    }
    // The names are copied into the callback, which is left in the result to be called later and
    // not run here.
    end.then = [moved = hooks.moved, names = moved] { moved(names); };
    describeMove(end, *report, ticked.size(), moved.size());
    return end;
}

}  // namespace

// The model, host, sources and jobs are borrowed and must outlive this screen; the window's
// callbacks are kept as its own copy.
MigrateScreen::MigrateScreen(const WindowModel& model, DialogHost& host, const WindowSources& sources,
                             FlowWindow window, VersionsJobs& jobs)
    : model_(model), host_(&host), sources_(sources), window_(std::move(window)), jobs_(jobs) {}

void MigrateScreen::open(const Project& project) {
    // Without a connection no dialog opens: the user gets a toast and, if the window offers a way
    // there, Settings.
    if (!sources_.github.isConnected()) {
        Toast::show(L::t("Connect GitHub in Settings first, so Ostrel Zoru can read your repositories.",
                         "اربط GitHub في الإعدادات أولًا، ليتمكن Ostrel Zoru من قراءة مستودعاتك."),
                    "checkmark.circle.fill", window_.widget);
        if (window_.openSettings) window_.openSettings();
        return;
    }
    const std::string title = L::t("Move from GitHub", "انقل من GitHub");
    auto* body = new DialogBody;
    body->set({Dialog::heading(title, L::t("Reading your repositories…", "جارٍ قراءة مستودعاتك…"), 560, u"arrow.down.circle"_s),
               readingRow(12.5)});
    Modal* modal = host_->present(body, 560);
    // Only a strict owner/name on GitHub's own host counts as the folder's
    // repository: it becomes a tool argument.
    std::optional<std::string> current;
    if (project.git && project.git->remote) current = GitHubNames::fromRemote(*project.git->remote, GitHub::publicHost);

    // A list already at hand saves a request: the model's comes first, then the one in the
    // sources. An empty model list counts as not known, so it does not stop the search.
    std::optional<std::vector<GitHub::Repo>> known;
    if (!model_.gitHubRepos().empty()) known = model_.gitHubRepos();
    else if (sources_.gitHubRepos) known = *sources_.gitHubRepos;
    // Reading can take a while and the user may close the dialog meanwhile. The result is dropped
    // if the screen, the body or the modal is gone.
    QPointer<MigrateScreen> self(this);
    QPointer<DialogBody> weakBody(body);
    QPointer<Modal> weakModal(modal);
    // The reading gets copies of the GitHub access and the known list, and the window's stop
    // token, so it does not touch this screen. Only the second callback does, after its check.
    Background::run(
        this,
        [github = sources_.github, known, stop = window_.stop()] {
            if (known) return *known;
            auto listed = github.repositories(stop);
            return listed ? *listed : std::vector<GitHub::Repo>{};  // a failed list counts as empty
        },
        [self, weakBody, weakModal, project, current, title](std::vector<GitHub::Repo> repos) {
            if (!self || !weakBody || !weakModal) return;
            self->fill(project, repos, current, title, weakBody, weakModal);
        });
}

std::vector<QWidget*> MigrateScreen::tickRows(const std::vector<std::string>& names,
                                              const std::optional<std::string>& current, const Boxes& boxes) {
    std::vector<QWidget*> rows;
    // Rows stop at `shown`, and so do the boxes: 45 names give 30 rows and 30 boxes. A name past
    // the limit can't be ticked.
    for (std::size_t i = 0; i < names.size() && i < shown; ++i) {
        auto* box = new TickBox;
        box->setObjectName(u"versions.repository"_s);
        box->setText(qs(names[i]));
        box->setAccessibleName(qs(names[i]));
        box->setChecked(current && sameName(names[i], *current));
        // The full name is stored beside its box, so moveIn() takes the name from here and not
        // from the text on screen.
        boxes->push_back({box, names[i]});
        rows.push_back(UI::row({box, UI::label(L::isolate(names[i]), 13)}, 10));
    }
    return rows;
}

void MigrateScreen::fill(const Project& project, const std::vector<GitHub::Repo>& repos,
                         const std::optional<std::string>& current, const std::string& title, DialogBody* body,
                         Modal* modal) {
    const std::vector<std::string> names = offeredNames(repos, current);
    // This is reached when no strict name was listed and the folder has no repository of its own.
    // A failed reading arrives as an empty list too, so it ends here as well.
    if (names.empty()) {
        body->set({Dialog::heading(title,
                                   L::t("GitHub shows no repositories for Ostrel Zoru. Choose some in Settings first.",
                                        "لا يُظهر GitHub أي مستودعات لـ Ostrel Zoru. اختر بعضها في الإعدادات أولًا."),
                                   560, u"arrow.down.circle"_s),
                   Dialog::buttons({Dialog::closeButton(L::t("Close", "أغلق"), false)})});
        return;
    }
    // Shared, because the boxes are filled now but read when the button is pressed, after this
    // method has returned.
    auto boxes = std::make_shared<std::vector<std::pair<TickBox*, std::string>>>();
    const std::vector<QWidget*> rows = tickRows(names, current, boxes);
    // The repositories land beside the project, not in it: for a project at /home/me/app they go
    // into /home/me.
    const std::string parent = platform::files::parent(project.url);
    DialogHost::Confirm confirm;
    confirm.primary = primaryButton(L::t("Move them in", "انقلها"));
    confirm.views = {
        Dialog::heading(title,
                        L::t("Each one comes in with its whole history: versions, branches and tags, sealed in your Vault. Issues, pull requests and releases are kept beside it. GitHub isn't changed.",
                             "يدخل كل واحد بسجله كاملًا: النسخ والفروع والوسوم، مختومة في Vault. تُحفظ المشكلات وطلبات الدمج والإصدارات بجانبه. لا يتغيّر GitHub."),
                        560, u"arrow.down.circle"_s),
        Dialog::group(rows, Dialog::Header{L::t("Repository", "المستودع"), ""}),
        UI::label(L::format("Into {folder}", "إلى {folder}", {{"folder", L::name(PathText::short_(parent))}}), 11.5,
                  QFont::Normal, Ink::text3)};
    QPointer<MigrateScreen> self(this);
    confirm.action = [self, boxes, project, parent](DialogBody* into, Modal* frame) {
        if (self) self->moveIn(project, boxes, parent, into, frame);
    };
    // The question takes over the dialog that showed the reading row, instead of opening a second
    // one.
    host_->confirmIn(modal, body, std::move(confirm));
}

void MigrateScreen::moveIn(const Project& project, const Boxes& boxes, const std::string& parent, DialogBody* body,
                           Modal* modal) {
    // Ticks are read at the moment of the press, so later changes to the boxes don't affect a move
    // under way.
    std::vector<std::string> ticked;
    for (const auto& [box, name] : *boxes)
        if (box->isChecked()) ticked.push_back(name);
    if (ticked.empty()) {
        Toast::warn(L::t("Tick at least one repository.", "حدّد مستودعًا واحدًا على الأقل."), window_.widget);
        return;
    }
    // The hooks travel with the job and may be called after this screen is gone, so they hold a
    // guarded pointer and check it first.
    QPointer<MigrateScreen> owner(this);
    MoveHooks hooks{[owner] {
                        if (owner) owner->window_.rescan();
                    },
                    [owner](std::vector<std::string> moved) {
                        if (!owner) return;
                        // The names are stored before the scan is asked for, so a reader of
                        // migrated() during that scan gets the new ones.
                        owner->migrated_ = std::move(moved);
                        owner->window_.rescan();
                    }};
    const std::string token = sources_.github.token().value_or("");
    // Everything the job needs is captured by value, the token included, so a later change in
    // Settings does not reach a move already started.
    jobs_.run(project, body, modal, L::t("Moving from GitHub", "جارٍ النقل من GitHub"), false,
              [tool = sources_.versions, ticked, parent, token, hooks](const OstrelGit::Progress& progress,
                                                                       std::stop_token stop) {
                  return importJob(tool, ticked, parent, token, progress, stop, hooks);
              });
    // The job has just been started, not finished, so this sets up a wait for its end.
    offerArchive(body, modal);
}

void MigrateScreen::offerArchive(DialogBody* body, Modal* modal) {
    QPointer<MigrateScreen> self(this);
    QPointer<DialogBody> weakBody(body);
    QPointer<Modal> weakModal(modal);
    // Looks again every half second by calling itself while the modal is busy. A move that takes
    // 1.2 seconds is seen as ended at about 1.5. The chain stops by itself when the screen, the
    // body or the modal is gone.
    OTMotion::after(0.5, this, [self, weakBody, weakModal] {
        if (!self || !weakBody || !weakModal) return;
        if (weakModal->isBusy()) {
            self->offerArchive(weakBody, weakModal);
            return;
        }
        // The button is added only if a move has recorded names and the first view is still the
        // working panel. If the dialog has gone on to show something else, it is left alone.
        const auto& shown = weakBody->shown();
        if (!self->migrated_ || self->migrated_->empty() || shown.empty() || !qobject_cast<WorkingView*>(shown.front()))
            return;
        // Ended with its result panel: the first moved repository can be
        // archived on GitHub.
        auto* working = qobject_cast<WorkingView*>(shown.front());
        // The success panel is recognised by its symbol and its shown tile. If the panel's symbol
        // is changed elsewhere, this test must change with it, or the Archive button stops
        // appearing.
        if (working->symbolName() != u"checkmark.shield"_s || !working->tileShown()) return;
        self->addArchive(weakBody);
    });
}

void MigrateScreen::addArchive(DialogBody* body) {
    const auto& shown = body->shown();
    auto* archive = new OTButton(qs(L::t("Archive on GitHub…", "أرشف على GitHub…")), OTButton::Kind::secondary);
    archive->setObjectName(u"versions.archive"_s);
    // offerArchive() has checked that there is at least one name. It is copied, so a later move
    // that replaces the list does not change where this button leads.
    const std::string first = migrated_->front();
    QObject::connect(archive, &OTButton::clicked, this, [first, web = sources_.github.web()] {
        // The name and the web base are checked as the address is made.
        if (const auto address = GitHubNames::page(web, first, "/settings#danger-zone"))
            QDesktopServices::openUrl(QUrl(qs(*address), QUrl::StrictMode));
    });
    // Keeps the views except the last, the row of buttons, which is replaced by one with Archive
    // and Done. offerArchive() has made sure there is a view to drop. The pointers are copied out
    // first, because set() changes what the body shows.
    std::vector<QWidget*> views(shown.begin(), shown.end() - 1);
    views.push_back(Dialog::buttons({archive, Dialog::closeButton(L::t("Done", "تم"), true)}));
    body->set(views);
}
