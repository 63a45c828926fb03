/*
 * Shows a project's saved versions in a dialog and takes its folder back to a chosen one. open
 * reads the history and then the folder's status in the background, and fill builds the dialog
 * from both: a save box when something is unsaved, the place line, the list and the footer. A
 * row's button leads through confirmGoBack to goBack, which hands goBackJob to the shared jobs
 * object; after a success the window is asked to re-read the folder. The status is optional
 * throughout, so the list still appears when only the history could be read.
 */
#include "ui/versions/HistoryScreen.h"

#include "git/VersionCounts.h"
#include "language/L.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/DialogBody.h"
#include "ui/dialogs/DialogHost.h"
#include "ui/dialogs/Modal.h"
#include "ui/kit/Background.h"
#include "ui/kit/Kit.h"
#include "ui/model/WindowSources.h"
#include "ui/versions/SaveScreen.h"
#include "ui/versions/VersionsJobs.h"
#include "ui/versions/VersionsParts.h"
#include "ui/views/DotView.h"
#include "ui/views/Theme.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::Literals::StringLiterals;
using namespace VersionsParts;

namespace {

// The version's message over its date, identifier and counts.
QWidget* versionText(const OstrelGit::Version& v) {
    auto* message = UI::label(v.message, 13, QFont::Medium, Ink::text);
    // The version's own counts by the one rule; one with none still says "0 changed".
    const OstrelGit::Counts own = OstrelGit::counts(v);
    const std::string counted = own.total() > 0 ? OstrelGit::countsLine(own) : OstrelGit::changedText(0);
    // A version without a time passes an empty string for the date; the identifier and the counts
    // are filled in all the same.
    std::string meta = L::format("{when} · {v} · {counts}", "{when} • {v} • {counts}",
                                 {{"when", L::word(v.time ? shownDate(*v.time) : std::string())},
                                  {"v", L::name(v.shortID)},
                                  {"counts", L::word(counted)}});
    auto* metaLabel = UI::label(meta, OTType::number(11, QFont::Normal), Ink::text3);
    metaLabel->setWordWrap(false);
    message->setPrefersOneLine(true);
    // A note in Latin letters sits above its line in an Arabic list too.
    for (QLabel* line : {static_cast<QLabel*>(message), static_cast<QLabel*>(metaLabel)}) line->setAlignment(UI::leading());
    auto* text = new QWidget;
    auto* lines = new QVBoxLayout(text);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(1);
    lines->addWidget(message);
    lines->addWidget(metaLabel);
    return text;
}

// Goes back to `version`; `done` re-reads the folder and says so.
VersionsEnd goBackJob(const OstrelGit::Tool& tool, const std::string& folder, const std::string& version,
                      const OstrelGit::Progress& progress, std::stop_token stop,
                      const std::function<void(std::string)>& done) {
    VersionsEnd end;
    // The shortened identifier is for the texts only; restore gets the full one.
    const std::string v = tenOf(version);
    // The newest version before: a failed go back may already have saved the
    // folder's unsaved work as a version.
    const auto before = tool.history(folder, false, stop);
    // The history has to be read before this call, since restore itself can add a version and
    // there would be nothing left to compare with.
    auto restored = tool.restore(folder, version, progress, stop);
    if (!restored) {
        end.failure = restored.error();
        const auto after = tool.history(folder, false, stop);
        // The histories are newest first, so a different front means a version was added during
        // the attempt. With A in front before and B after, the message names B; with no versions
        // before and one after, it names that one. If both fronts are A, or either history
        // couldn't be read, nothing is claimed and only the failure is reported.
        if (before && after && !after->empty() && (before->empty() || before->front().id != after->front().id))
            end.changed = L::format(
                "What was in the folder is saved as version {v}, and some files may be in the Trash; the folder didn't finish going back.",
                "حُفظ ما كان في المجلد كنسخة {v}، وقد تكون بعض الملفات في سلة المهملات؛ لم يكتمل رجوع المجلد.",
                {{"v", L::name(after->front().shortID)}});
        return end;
    }
    end.title = L::format("Back at version {v}", "عدت إلى النسخة {v}", {{"v", L::name(v)}});
    end.detail = L::t("The folder matches it now. What was here before is saved as its own version.",
                      "المجلد يطابقها الآن. حُفظ ما كان هنا من قبل كنسخة مستقلة.");
    // The follow-up is stored in the result rather than called here, and only the successful path
    // sets it, so a failed go back doesn't trigger this re-read.
    end.then = [done, v] { done(v); };
    return end;
}

}  // namespace

// host, sources, jobs and save are borrowed and must outlive this screen, while window and the
// compare callback are moved in and owned. The callback lets the footer open a comparison without
// this class knowing the screen behind it.
HistoryScreen::HistoryScreen(DialogHost& host, const WindowSources& sources, FlowWindow window, VersionsJobs& jobs,
                             SaveScreen& save, std::function<void(const Project&)> compare)
    : host_(&host), sources_(sources), window_(std::move(window)), jobs_(jobs), save_(save), compare_(std::move(compare)) {}

// Presents the dialog with a reading row at once, so the window isn't held up by the two reads,
// and leaves the rest to the handler below. The same title and detail are carried along to fill,
// which keeps the heading unchanged when the content arrives.
void HistoryScreen::open(const Project& project) {
    const std::string title = L::format("History of {name}", "سجل {name}", {{"name", L::name(project.name())}});
    const std::string detail = L::t("Every version kept in your Vault, newest first.", "كل نسخة محفوظة في Vault، الأحدث أولًا.");
    auto* body = new DialogBody;
    body->set({Dialog::heading(title, detail, 560, u"clock.arrow.circlepath"_s), readingRow(13)});
    Modal* modal = host_->present(body, 560);
    // Closing the dialog or destroying this screen during the read sets these to null, and the
    // handler then returns without touching either.
    QPointer<HistoryScreen> self(this);
    QPointer<DialogBody> weakBody(body);
    QPointer<Modal> weakModal(modal);
    // Carries both results in one value, each with its own success or failure, because the handler
    // treats them differently: a failed history ends the dialog's loading with an explanation, a
    // failed status only leaves details out.
    struct Read {
        platform::Result<Versions> history;
        platform::Result<OstrelGit::Status> status;
    };
    Background::run(
        this,
        [tool = sources_.versions, folder = project.url, stop = window_.stop()] {
            auto history = tool.history(folder, false, stop);
            // The status is read only after the history succeeded. The "not read" failure merely
            // fills the field: the handler returns on a failed history before it looks at the
            // status, so this text isn't shown.
            auto status = history ? tool.status(folder, stop)
                                  : platform::Result<OstrelGit::Status>(platform::fail("not read"));
            return Read{std::move(history), std::move(status)};
        },
        [self, weakBody, weakModal, project, title, detail](Read read) {
            if (!self || !weakBody || !weakModal || read.history.wasStopped()) return;
            if (!read.history) {
                self->jobs_.explain(read.history.error(), weakBody, weakModal);
                return;
            }
            // Every action of this dialog acts on `project`, the one it was
            // opened for, whatever another History dialog read meanwhile.
            self->fill(project, *read.history, read.status ? std::optional(*read.status) : std::nullopt, title, detail,
                       weakBody, weakModal);
        });
}

// Builds the final content into the body that showed the reading row. Without a status there is no
// save box, the place line falls back to its plain heading and no row is marked as the current
// one.
void HistoryScreen::fill(const Project& project, const Versions& versions, const std::optional<OstrelGit::Status>& status,
                         const std::string& title, const std::string& detail, DialogBody* body, Modal* modal) {
    std::vector<QWidget*> views{Dialog::heading(title, detail, 560, u"clock.arrow.circlepath"_s)};
    if (status && !status->clean) views.push_back(save_.box(project, *status, body, modal));
    views.push_back(placeLine(versions, status));
    // Empty when the status or its version is unknown; versionList takes that as "no current
    // version".
    const std::string here = status && status->version ? status->version->id : std::string();
    views.push_back(versionList(project, versions, here));
    views.push_back(Dialog::note(L::t("Go back never loses anything: what's in the folder now is saved first, and files that go are moved to the Trash.",
                                      "«ارجع» لا يُضيع شيئًا: يُحفظ ما في المجلد الآن أولًا، وتُنقل الملفات التي تذهب إلى سلة المهملات.")));
    views.push_back(footerButtons(project));
    body->set(views);
}

// Builds the line above the list, with the place on the left and the total on the right. On branch
// main at version abc it reads "ON main · VERSION abc"; with a status but no version the second
// half is dropped, and without a status it is just "VERSIONS".
QWidget* HistoryScreen::placeLine(const Versions& versions, const std::optional<OstrelGit::Status>& status) {
    // The heading's own words are written in capitals here rather than
    // upper-cased whole: a branch name and a version's id keep their case.
    std::string place = L::t("VERSIONS", "النسخ");
    if (status) {
        // A folder put back at an older version has no branch of its own;
        // the versions it shows are still main's.
        place = L::format("ON {branch}", "على {branch}", {{"branch", L::name(status->branch.value_or("main"))}});
        if (status->version)
            place += L::format(" · VERSION {v}", " • النسخة {v}", {{"v", L::name(status->version->shortID)}});
    }
    auto* placeLabel = UI::label(place, OTType::overlineText(qs(place)).font, Ink::text3);
    placeLabel->setWordWrap(false);
    // Counts all versions read, including those the list below cuts off.
    auto* total = UI::label(L::count(static_cast<std::int64_t>(versions.size()), "version", "versions", "نسخة واحدة", "نسختان",
                                     "نسخ", "نسخة"),
                            OTType::number(11, QFont::Normal), Ink::text3);
    total->setObjectName(u"versions.total"_s);
    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->addWidget(placeLabel);
    headerRow->addStretch(1);
    headerRow->addWidget(total);
    return header;
}

// Lists at most `shown` versions from the front, so the newest ones stay visible. With three more
// than the limit, the footer says "and 3 more"; at exactly the limit there is no footer.
QWidget* HistoryScreen::versionList(const Project& project, const Versions& versions, const std::string& here) {
    std::vector<QWidget*> rows;
    for (std::size_t i = 0; i < versions.size() && i < shown; ++i) {
        const auto& v = versions[i];
        // The test for an empty `here` keeps a version from being marked as current when the
        // current one isn't known.
        rows.push_back(versionRow(project, v, !here.empty() && v.id == here));
    }
    if (rows.empty())
        rows.push_back(UI::label(L::t("No versions yet. Save the first one.", "لا نسخ بعد. احفظ الأولى."), 13,
                                 QFont::Normal, Ink::text2));
    std::optional<std::vector<QWidget*>> footer;
    // This condition also guards the subtraction below: both sizes are unsigned, and a shorter
    // history would wrap round to a huge number.
    if (versions.size() > shown)
        footer = std::vector<QWidget*>{UI::label(
            L::format("and {0} more", "و{0} غيرها", {L::number(static_cast<std::int64_t>(versions.size() - shown))}),
            11, QFont::Normal, Ink::text3)};
    return Dialog::group(rows, std::nullopt, footer);
}

QWidget* HistoryScreen::versionRow(const Project& project, const OstrelGit::Version& v, bool isHere) {
    auto* text = versionText(v);
    QWidget* trailing = rowEnd(project, v, isHere);
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(new DotView(isHere ? Ink::accent : Ink::line2, 9), 0, Qt::AlignVCenter);
    // The text takes all the spare width, which keeps the chips and buttons lined up at the row's
    // end.
    line->addWidget(text, 1);
    line->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

// The version the folder is on gets a chip instead of a button, so there is no going back to where
// the folder already is.
QWidget* HistoryScreen::rowEnd(const Project& project, const OstrelGit::Version& v, bool isHere) {
    if (isHere) {
        auto* chip = new OTChip(qs(L::t("Here now", "هنا الآن")));
        chip->setOn(true);
        // The chip is a mark and not a control, so it takes no clicks.
        chip->setEnabled(false);
        chip->setObjectName(u"versions.here"_s);
        return chip;
    }
    auto* back = new OTButton(qs(L::t("Go back", "ارجع")), OTButton::Kind::quiet, OTButton::Size::small,
                              u"arrow.uturn.backward"_s);
    back->setObjectName(u"versions.goBack"_s);
    // Holds the full identifier, so a button can be told from the others that share its object
    // name.
    back->setProperty("version", qs(v.id));
    QPointer<HistoryScreen> self(this);
    // The identifier and project are copied because `v` refers into the history result, which is
    // gone by the time the button is clicked.
    connect(back, &OTButton::clicked, this, [self, project, id = v.id] {
        if (self) self->confirmGoBack(project, id);
    });
    return back;
}

QWidget* HistoryScreen::footerButtons(const Project& project) {
    auto* compare = new OTButton(qs(L::t("Compare…", "قارن…")), OTButton::Kind::quiet, OTButton::Size::regular,
                                 u"arrow.left.arrow.right"_s);
    compare->setObjectName(u"versions.compare"_s);
    QPointer<HistoryScreen> self(this);
    connect(compare, &OTButton::clicked, this, [self, project] {
        if (!self) return;
        // Closes this dialog before calling compare_, so that closeShown acts on the History
        // dialog and not on one the callback puts up.
        self->host_->closeShown();
        self->compare_(project);
    });
    return Dialog::buttons({Dialog::closeButton(L::t("Done", "تم"), false)}, compare);
}

// Asks before anything in the folder is touched. It does nothing for an empty identifier or when
// the host has no dialog up, as with a click that arrives after the dialog has gone.
void HistoryScreen::confirmGoBack(const Project& project, const std::string& version) {
    if (version.empty() || !host_->modal()) return;
    const std::string v = tenOf(version);
    DialogHost::Confirm confirm;
    confirm.primary = primaryButton(L::t("Go back", "ارجع"));
    confirm.views = {Dialog::heading(L::format("Go back to version {v}?", "أترجع إلى النسخة {v}؟", {{"v", L::name(v)}}),
                                     L::t("The folder becomes that version. Anything unsaved here is saved first as its own version, and files that go are moved to the Trash, so Undo is one more Go back.",
                                          "يصبح المجلد تلك النسخة. يُحفظ أولًا كل ما لم يُحفظ هنا كنسخة مستقلة، وتُنقل الملفات التي تذهب إلى سلة المهملات، فالتراجع مجرد «ارجع» أخرى."),
                                     560, u"arrow.uturn.backward"_s)};
    QPointer<HistoryScreen> self(this);
    // The body and modal are the ones handed over when the button is pressed, not ones captured
    // from the History dialog, which is gone by then. goBack passes them on to the job.
    confirm.action = [self, project, version](DialogBody* body, Modal* modal) {
        if (self) self->goBack(project, version, body, modal);
    };
    host_->confirm(std::move(confirm));  // the History dialog goes at once
}

// Starts the restore through jobs_. The work captures its own copies of the tool, folder and
// version and uses nothing of this screen directly; only `done` refers back to it, through a
// guarded pointer, so the screen may be destroyed before the job ends.
void HistoryScreen::goBack(const Project& project, const std::string& version, DialogBody* body, Modal* modal) {
    QPointer<HistoryScreen> owner(this);
    // The finished panel says it; a toast besides only repeated it.
    auto done = [owner, folder = project.url](const std::string&) {
        // Without the re-read the window would go on showing the folder as it was before the
        // restore.
        if (owner) owner->window_.reread({folder}, true);
    };
    jobs_.run(project, body, modal, L::t("Going back", "جارٍ الرجوع"), true,
              [tool = sources_.versions, folder = project.url, version, done](const OstrelGit::Progress& progress,
                                                                              std::stop_token stop) {
                  return goBackJob(tool, folder, version, progress, stop, done);
              });
}
