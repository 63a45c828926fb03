/*
 * Shows the dialogs that save, list, compare, restore, start, link and import versions of project
 * folders, and feeds the project's versions row. A dialog that acts sets its action as the modal's
 * primary. Saving, going back, starting, linking and importing pass through runVersions, which
 * runs a job on a worker, shows a WorkingView meanwhile and reads the VersionsEnd it returns.
 * Failures go to explainVersions, whose title depends on whether the job reported a change.
 * Dialogs can close while a worker runs, so answers check their QPointers before touching a
 * widget.
 */
#include "ui/versions/VersionsFlow.h"

#include "git/GitHub.h"
#include "git/GitHubNames.h"
#include "git/OstrelGit.h"
#include "git/VersionCounts.h"
#include "language/L.h"
#include "language/PathText.h"
#include "platform/Files.h"
#include "projects/Bytes.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/DialogBody.h"
#include "ui/dialogs/DialogHost.h"
#include "ui/dialogs/FreeUpList.h"
#include "ui/dialogs/Modal.h"
#include "ui/kit/Background.h"
#include "ui/kit/Kit.h"
#include "ui/versions/Working.h"
#include "ui/views/DotView.h"
#include "ui/views/ProjectRow.h"
#include "ui/views/Theme.h"
#include "ui/views/Toast.h"
#include "ui/window/state/WindowModel.h"
#include "ui/window/state/WindowSources.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLocale>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

using Versions = std::vector<OstrelGit::Version>;

// The object name is a default shared by the dialogs' main buttons; a caller may replace it, as
// explainVersions does for its connect button. The button does nothing by itself: the caller
// connects its click.
OTButton* primaryButton(const std::string& title, const QString& symbol = {}) {
    auto* b = new OTButton(qs(title), OTButton::Kind::primary, OTButton::Size::regular, symbol);
    b->setObjectName(u"dialog.primary"_s);
    return b;
}

// A loading row: a small spinning orb and "Reading…".
QWidget* readingRow(double size) {
    auto* orb = new OTOrbLoader(16, OTOrbLoader::Mode::spin);
    return UI::row({orb, UI::label(L::t("Reading…", "جارٍ القراءة…"), size, QFont::Normal, Ink::text2)},
                   static_cast<int>(OTSpace::s));
}

// The first ten characters of a version's identifier: the form the go-back
// texts and a link's answer use.
std::string tenOf(const std::string& id) { return id.substr(0, std::min<std::size_t>(10, id.size())); }

// A count with its noun ("1 branch", "3 tags"); the Arabic sentences name
// their nouns themselves and take the number alone.
L::Value tally(std::int64_t n, std::string_view one, std::string_view many) {
    // The Arabic forms are left empty because the Arabic branch has already returned the bare
    // number.
    return L::isArabic() ? L::number(n) : L::word(L::count(n, one, many, {}, {}, {}, {}));
}

// Milliseconds are what QDateTime takes; the cast drops any finer part, and fromMSecsSinceEpoch
// gives local time. The day, month and year keep one fixed order in each language, with the
// month's name from the app's locale, while the time follows that locale's short format.
std::string shownDate(platform::TimePoint when) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(ms);
    const QLocale locale(qs(L::locale()));
    return (locale.toString(date.date(), u"d MMM yyyy"_s) + u", "_s + locale.toString(date.time(), QLocale::ShortFormat))
        .toStdString();
}

// A failure sentence of the driver that promises nothing changed, used
// where the tool did change something: it is replaced by the job's own
// account of what changed.
bool isUnreadable(const platform::Error& e) { return e.message == OstrelGit::unreadable().message; }

// The folders of `parent`, by name.
std::set<std::string> foldersIn(const std::string& parent) {
    // A set makes the lookup by name cheap and gives the names back sorted. The GitHub import
    // takes one set before the tool runs and another after a failure, and the difference is what
    // arrived.
    std::set<std::string> names;
    for (const auto& entry : platform::files::names(parent)) names.insert(entry);
    return names;
}


// A folder without versions reaches the row as this failure; the row words
// it for the user.
platform::Error notKept() { return platform::fail("not kept"); }

}  // namespace

VersionsFlow::VersionsFlow(const WindowModel& model, DialogHost& host, const WindowSources& sources, FlowWindow window,
                           ShowCard showCard)
    : model_(model), host_(&host), sources_(sources), window_(std::move(window)), showCard_(std::move(showCard)) {}

// ---- The job frame ------------------------------------------------------------

OstrelGit::Progress VersionsFlow::follow(WorkingView* panel) {
    // The panel may be deleted while the tool still writes lines, so the callback holds it weakly.
    // The pointer is only copied on the tool's thread; it is tested and used in the posted call,
    // which runs on the application object's thread. A line that arrives after the panel has gone
    // is dropped.
    QPointer<WorkingView> weak(panel);
    return [weak](const std::string& line) {
        // From the tool's reading thread; lines keep their order on the way.
        Background::post(QCoreApplication::instance(), [weak, line] {
            if (weak) weak->note(line);
        });
    };
}

// The frame shared by the changing actions: it swaps the dialog's content for a working panel,
// runs `job` on a worker and turns its VersionsEnd into a finished panel or an explanation. The
// job must not touch widgets; what it wants done on the GUI side goes into `end.then`. Callers
// must read their fields and tick boxes before calling, since the content that held them is
// replaced here.
void VersionsFlow::runVersions(const Project& project, DialogBody* body, Modal* modal, const std::string& heading,
                                       bool backToHistory, VersionsJob job) {
    // Busy lasts from here until the answer arrives. offerArchive also relies on it: it keeps
    // waiting as long as the modal says it is busy.
    modal->setBusy(true);
    auto* panel = new WorkingView;
    panel->setObjectName(u"versions.working"_s);
    body->set({panel});
    // This second text is the panel's line until the tool reports one through follow(). A job that
    // ignores its progress callback, as linking does, leaves it standing.
    panel->start(heading, L::t("Reading the folder", "جارٍ قراءة المجلد"));
    // The job can outlast the dialog, so the answer holds the panel, body and modal weakly and
    // tests each one where it is used. The card is refreshed even if all three have gone.
    QPointer<WorkingView> weakPanel(panel);
    QPointer<DialogBody> weakBody(body);
    QPointer<Modal> weakModal(modal);
    Background::run(
        this, [job = std::move(job), progress = follow(panel), stop = window_.stop()] { return job(progress, stop); },
        [this, project, weakPanel, weakBody, weakModal, backToHistory](VersionsEnd end) {
            if (weakModal) weakModal->setBusy(false);
            // Runs before the failure is looked at, so a job can ask for a follow-up on either
            // outcome. The GitHub import needs this: when it fails after some folders came in, its
            // `then` still starts the rescan that makes them show.
            if (end.then) end.then();
            if (end.failure) {
                // A stopped job returns before any explanation, card refresh or reread; the busy
                // state has been lifted by then.
                if (end.failure->stopped) return;  // the window is closing
                if (weakPanel) weakPanel->stop();
                // `end.changed` goes along so that the explanation doesn't claim that nothing
                // changed when the job knows better.
                if (weakBody && weakModal) explainVersions(*end.failure, weakBody, weakModal, end.changed);
                // The tool may have changed the folder before it failed: the
                // card and the window show it as it now is.
                refreshCard(project);
                window_.reread({project.url}, true);
                return;
            }
            if (weakPanel) weakPanel->finish(end.title, end.detail);
            if (weakBody && weakPanel) {
                // The same panel is placed again, now above a row with Done, so the result stays
                // visible. offerArchive depends on this order: the panel first and the buttons
                // last.
                weakBody->set({weakPanel.data(), Dialog::buttons({Dialog::closeButton(L::t("Done", "تم"), true)})});
            }
            if (weakModal) {
                // Until now the primary was the action that started the job. Replacing it means
                // that pressing the primary on the finished panel closes the dialog instead of
                // running the job a second time.
                host_->setPrimary(weakModal, [weakModal] {
                    if (weakModal) weakModal->closeModal();
                });
            }
            refreshCard(project);
            // Set by the actions that began in History, its save box and Go back. The others leave
            // the finished panel up until the user closes it.
            if (!backToHistory) return;
            QPointer<VersionsFlow> self(this);
            // The finished panel stays readable for the length of historyReturn before History
            // replaces it. In that time the user may have closed it or opened another dialog,
            // which is why the callback compares the host's current modal with the one this job
            // ran in.
            OTMotion::after(historyReturn, this, [self, weakModal, project] {
                // Only while the finished panel is still the dialog on screen.
                if (!self || !weakModal || self->host_->modal() != weakModal.data()) return;
                self->showHistory(project);
            });
        });
}

// Replaces the dialog's content with the reason for a failure. Two errors get wording of their
// own, versions not switched on yet and a computer not connected, and the latter adds a button to
// connect; other errors show their own message. `changed` is the job's account of what it did
// before failing. History and Compare only read, so they pass none.
void VersionsFlow::explainVersions(const platform::Error& error, DialogBody* body, Modal* modal,
                                           const std::optional<std::string>& changed) {
    std::vector<QWidget*> buttons{Dialog::closeButton(L::t("Close", "أغلق"), false)};
    std::string message;
    if (OstrelGit::isComingSoon(error)) {
        message = L::t("Versions is coming soon: its place in your Vault isn't switched on yet.",
                       "«النسخ» قادمة قريبًا: مكانها في Vault لم يُفعَّل بعد.");
    } else if (OstrelGit::isNotConnected(error)) {
        message = L::t("This computer isn't connected to your Vault for versions yet. Connect once, and Ostrel Vault asks you to allow it.",
                       "هذا الحاسوب غير مرتبط بـ Vault للنسخ بعد. اربطه مرة واحدة، وسيطلب منك Ostrel Vault السماح بذلك.");
        auto* connectButton = primaryButton(L::t("Connect to Vault…", "اربط بـ Vault…"));
        connectButton->setObjectName(u"versions.connect"_s);
        QPointer<VersionsFlow> self(this);
        // This button has its own click handler and isn't the modal's primary, which is set to
        // close further down. Pressing the primary therefore never starts a connection.
        connect(connectButton, &OTButton::clicked, this, [self] {
            if (self) self->connectGitPressed();
        });
        buttons.push_back(connectButton);
    } else {
        message = error.message;
    }
    // "Nothing was changed" only when that is true: a job that changed
    // something before it failed says what.
    std::string title = L::t("Nothing was changed", "لم يتغيّر شيء");
    // An account of a change wins over the other cases. For a save whose answer couldn't be read,
    // the title becomes "Not everything was done" and the text reads "The version was saved to
    // your Vault; History shows it. Zoru couldn't read the tool's answer." Without an account the
    // title stays "Nothing was changed", and only the two errors worded here get that sentence
    // added to the text too.
    if (changed) {
        title = L::t("Not everything was done", "لم يكتمل كل شيء");
        message = *changed + " " + message;
    } else if (OstrelGit::isComingSoon(error) || OstrelGit::isNotConnected(error)) {
        message += L::t(" Nothing was changed.", " لم يتغيّر شيء.");
    }
    body->set({Dialog::heading(title, message, 560, u"clock.arrow.circlepath"_s), Dialog::buttons(buttons)});
    QPointer<Modal> weakModal(modal);
    // The old primary would run the failed job again from a dialog that no longer shows its
    // fields, so it is replaced by closing.
    host_->setPrimary(modal, [weakModal] {
        if (weakModal) weakModal->closeModal();
    });
}

void VersionsFlow::connectGitPressed() {
    // The explanation that offered the connection is closed first, since it would be out of date
    // once the tool answers. The outcome is then told by a toast on the window.
    host_->closeShown();
    QPointer<VersionsFlow> self(this);
    Background::run(
        this, [tool = sources_.versions, stop = window_.stop()] { return tool.connect(stop); },
        [self](platform::Status connected) {
            // Nothing is said when the flow has gone or the attempt was stopped; a real failure
            // gets a warning toast below.
            if (!self || connected.wasStopped()) return;
            if (!connected) {
                Toast::warn(connected.error().message, self->window_.widget);
                return;
            }
            Toast::show(L::t("Connected to your Vault. Versions are kept there now.", "تم الربط بـ Vault. تُحفظ النسخ هناك الآن."),
                        "checkmark.circle.fill", self->window_.widget);
            // The selection may have moved while the tool was connecting, so the card refreshed is
            // that of the project selected now, not of the one whose dialog offered the button.
            // The selection holds only an id, hence the search through the model's projects; an id
            // no longer among them refreshes nothing.
            const auto& selected = self->model_.selected();
            if (!selected) return;
            for (const auto& p : self->model_.result().projects)
                if (p.id() == *selected) {
                    self->refreshCard(p);
                    break;
                }
        });
}

// ---- Saving ---------------------------------------------------------------------

std::function<void()> VersionsFlow::saveAction(const Project& project, OTField* field, DialogBody* body,
                                                       Modal* modal, bool backToHistory) {
    // Builds the action that both save dialogs set as their primary; nothing is read or saved
    // until it is pressed. `body` is kept as a plain pointer beside the guarded ones, so it must
    // live as long as its modal.
    QPointer<VersionsFlow> self(this);
    QPointer<Modal> weakModal(modal);
    QPointer<OTField> weakField(field);
    return [self, weakModal, weakField, project, body, backToHistory] {
        // The field is tested as well as the modal: once a job has replaced the dialog's content
        // there is no note left to read.
        if (!self || !weakModal || !weakField) return;
        std::string note = weakField->text().toStdString();
        // Trims spaces and tabs at both ends. For "  fix tabs " the first kept character is at 2
        // and the last at 9, so substr(2, 8) gives "fix tabs". A note of blanks only finds no
        // first character and becomes empty, which the next step replaces.
        const auto first = note.find_first_not_of(" \t");
        const auto last = note.find_last_not_of(" \t");
        note = first == std::string::npos ? "" : note.substr(first, last - first + 1);
        // The moment is taken when the save is pressed, not when the dialog opened.
        if (note.empty())
            note = L::format("Saved {when}", "حُفظت {when}", {{"when", L::word(shownDate(platform::Clock::now()))}});
        // The job runs on a worker, so it carries copies of the tool, folder and note. `owner`
        // only passes through it: it is tested and used inside `then`, which runVersions calls
        // after the worker has answered.
        QPointer<VersionsFlow> owner(self);
        self->runVersions(
            project, body, weakModal, L::t("Saving a version", "جارٍ حفظ نسخة"), backToHistory,
            [tool = self->sources_.versions, folder = project.url, note, owner](const OstrelGit::Progress& progress,
                                                                                std::stop_token stop) {
                VersionsEnd end;
                auto saved = tool.save(folder, note, progress, stop);
                if (!saved) {
                    end.failure = saved.error();
                    if (isUnreadable(saved.error())) {
                        // The tool ended well, so the version is in the vault;
                        // only its answer could not be read.
                        end.failure = platform::fail(L::t("Zoru couldn't read the tool's answer.",
                                                          "لم يستطع Zoru قراءة ردّ الأداة."));
                        // Setting this is what turns the explanation's title away from "Nothing
                        // was changed". An ordinary save failure leaves it unset and keeps the
                        // tool's own message.
                        end.changed = L::t("The version was saved to your Vault; History shows it.",
                                           "حُفظت النسخة في Vault؛ يُظهرها السجل.");
                    }
                    return end;
                }
                // Copied out of the result so that the title, the detail line and the toast below
                // all name the same version.
                const OstrelGit::Version v = *saved;
                end.title = L::format("Saved version {v}", "حُفظت النسخة {v}", {{"v", L::name(v.shortID)}});
                end.detail = L::format("{message} · {counts}. It's in your Vault, sealed.",
                                       "{message} • {counts}. إنها في Vault، مختومة.",
                                       {{"message", L::name(v.message)},
                                        {"counts", L::word(OstrelGit::allThree(OstrelGit::counts(v)))}});
                // Called before the panel is finished, so the toast and the result appear
                // together. It captures only the short identifier, because the result itself ends
                // with the job. The host's current modal is handed to the toast along with the
                // window.
                end.then = [owner, shortID = v.shortID] {
                    if (owner)
                        Toast::show(L::format("Saved version {v}. It's in your Vault, sealed.",
                                              "حُفظت النسخة {v}. إنها في Vault، مختومة.", {{"v", L::name(shortID)}}),
                                    "checkmark.circle.fill", owner->window_.widget, owner->host_->modal());
                };
                return end;
            });
    };
}

// The stand-alone save dialog, which Compare also leads to. Its action is the one saveBox uses,
// but it stays on the finished panel afterwards instead of returning to History.
void VersionsFlow::saveVersion(const Project& project) {
    auto* body = new DialogBody;
    auto* field = new OTField(qs(L::t("What changed, in a few words", "ما الذي تغيّر، في كلمات قليلة")));
    field->setObjectName(u"versions.note"_s);
    field->setAccessibleName(field->placeholderText());
    auto* save = primaryButton(L::t("Save version", "احفظ النسخة"));
    body->set({Dialog::heading(L::format("Save a version of {name}", "احفظ نسخة من {name}", {{"name", L::name(project.name())}}),
                               L::t("Only what changed is sent, locked on this computer first. Nothing in the folder is touched.",
                                    "يُرسل ما تغيّر فقط، مقفلًا على هذا الحاسوب أولًا. لن يُمسّ شيء في المجلد."),
                               560, u"square.and.arrow.down"_s),
               field, Dialog::buttons({Dialog::closeButton(L::t("Cancel", "إلغاء"), false), save})});
    // The dialog has to be presented before its primary can be set, because saveAction and
    // setPrimary both need the modal that present() returns.
    Modal* modal = host_->present(body);
    QPointer<VersionsFlow> self(this);
    // The click and Return both press the primary instead of calling the save directly. The action
    // is thus held in one place, and whatever later replaces the primary takes effect for both.
    connect(save, &OTButton::clicked, this, [self] {
        if (self) self->host_->pressPrimary();
    });
    connect(field, &QLineEdit::returnPressed, this, [self] {
        if (self) self->host_->pressPrimary();
    });
    // `false` leaves the finished panel on screen until the user closes it.
    host_->setPrimary(modal, saveAction(project, field, body, modal, false));
    field->setFocus();
}

// Builds the save box and, as a side effect, makes saving the primary of the History modal it will
// sit in. fillHistory calls it only for a folder that differs from its version, so for a matching
// folder no save is set as History's primary. The caller must place the returned card in `body`.
QWidget* VersionsFlow::saveBox(const Project& project, const OstrelGit::Status& status, DialogBody* body,
                                       Modal* modal) {
    const OstrelGit::Counts n = OstrelGit::counts(status);
    auto count = [](const QString& symbol, const std::string& text) {
        auto* label = UI::label(text, OTType::number(11, QFont::Normal), Ink::text2);
        return UI::row({UI::symbol(symbol, Ink::text2, 11), label}, 4);
    };
    // The three counts are built in every case, so a kind with nothing in it keeps its place in
    // the line.
    auto* counts = UI::row({count(u"doc.badge.ellipsis"_s, OstrelGit::changedText(n.changed)),
                            count(u"doc.badge.plus"_s, OstrelGit::addedText(n.added)),
                            count(u"doc.badge.minus"_s, OstrelGit::removedText(n.removed))},
                           static_cast<int>(OTSpace::m));
    counts->setObjectName(u"versions.counts"_s);
    auto* title = UI::label(L::t("Save a version", "احفظ نسخة"), OTType::label(), Ink::text);
    auto* head = new QWidget;
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->addWidget(title);
    headRow->addStretch(1);
    headRow->addWidget(counts);

    auto* field = new OTField(qs(L::t("What changed, in a few words", "ما الذي تغيّر، في كلمات قليلة")));
    field->setObjectName(u"versions.note"_s);
    auto* save = primaryButton(L::t("Save version", "احفظ النسخة"), u"square.and.arrow.down"_s);
    auto* entry = new QWidget;
    auto* entryRow = new QHBoxLayout(entry);
    entryRow->setContentsMargins(0, 0, 0, 0);
    entryRow->setSpacing(static_cast<int>(OTSpace::s));
    // Stretch 1 gives the spare width to the note field; the button beside it keeps its own width.
    entryRow->addWidget(field, 1);
    entryRow->addWidget(save);

    auto* card = new FilledView(OT::sunken());
    card->setObjectName(u"versions.saveBox"_s);
    auto* stack = new QVBoxLayout(card);
    const int m = static_cast<int>(OTSpace::m);
    stack->setContentsMargins(m, m, m, m);
    stack->setSpacing(static_cast<int>(OTSpace::s));
    stack->addWidget(head);
    stack->addWidget(entry);
    stack->addWidget(UI::label(L::t("Only what changed is sent, locked on this computer first. Nothing in the folder is touched.",
                                    "يُرسل ما تغيّر فقط، مقفلًا على هذا الحاسوب أولًا. لن يُمسّ شيء في المجلد."),
                               11, QFont::Normal, Ink::text3));
    QPointer<VersionsFlow> self(this);
    connect(save, &OTButton::clicked, this, [self] {
        if (self) self->host_->pressPrimary();
    });
    connect(field, &QLineEdit::returnPressed, this, [self] {
        if (self) self->host_->pressPrimary();
    });
    // `true` brings History back after the save, read afresh, so the new version appears in the
    // list and the box goes if the folder then matches.
    host_->setPrimary(modal, saveAction(project, field, body, modal, true));
    return card;
}

// ---- History and going back -------------------------------------------------------

void VersionsFlow::showHistory(const Project& project) {
    // Presents the dialog at once with a reading row, then replaces its content when the worker
    // answers: fillHistory on success, explainVersions on failure. The title and detail are kept
    // because the filled dialog repeats the same heading.
    const std::string title = L::format("History of {name}", "سجل {name}", {{"name", L::name(project.name())}});
    const std::string detail = L::t("Every version kept in your Vault, newest first.", "كل نسخة محفوظة في Vault، الأحدث أولًا.");
    auto* body = new DialogBody;
    body->set({Dialog::heading(title, detail, 560, u"clock.arrow.circlepath"_s), readingRow(13)});
    Modal* modal = host_->present(body, 560);
    QPointer<VersionsFlow> self(this);
    QPointer<DialogBody> weakBody(body);
    QPointer<Modal> weakModal(modal);
    // Both answers travel back together, so the dialog is filled once and the save box never has
    // to be added to a list already on screen.
    struct Read {
        platform::Result<Versions> history;
        platform::Result<OstrelGit::Status> status;
    };
    Background::run(
        this,
        [tool = sources_.versions, folder = project.url, stop = window_.stop()] {
            // The status is asked for only when the history could be read. Otherwise its place is
            // taken by a failure that no one sees, since the answer below explains the history's
            // own error and returns.
            auto history = tool.history(folder, false, stop);
            auto status = history ? tool.status(folder, stop)
                                  : platform::Result<OstrelGit::Status>(platform::fail("not read"));
            return Read{std::move(history), std::move(status)};
        },
        [self, weakBody, weakModal, project, title, detail](Read read) {
            // A closed dialog or a stopped read leaves nothing to fill. A status that failed by
            // itself doesn't stop the list: it is passed on as absent, and fillHistory leaves out
            // what depends on it.
            if (!self || !weakBody || !weakModal || read.history.wasStopped()) return;
            if (!read.history) {
                self->explainVersions(read.history.error(), weakBody, weakModal);
                return;
            }
            // Every action of this dialog acts on `project`, the one it was
            // opened for, whatever another History dialog read meanwhile.
            self->fillHistory(project, *read.history, read.status ? std::optional(*read.status) : std::nullopt, title,
                              detail, weakBody, weakModal);
        });
}

// Builds the whole dialog anew: heading, save box if there is something to save, a line with place
// and total, the versions, and the buttons. `status` may be absent; then there is no save box, no
// branch name and no row marked as the current one, but the versions can still be listed and gone
// back to.
void VersionsFlow::fillHistory(const Project& project, const Versions& versions,
                                       const std::optional<OstrelGit::Status>& status, const std::string& title,
                                       const std::string& detail, DialogBody* body, Modal* modal) {
    std::vector<QWidget*> views{Dialog::heading(title, detail, 560, u"clock.arrow.circlepath"_s)};
    // An unknown status is treated like a clean one here: without known differences there is
    // nothing to offer for saving.
    if (status && !status->clean) views.push_back(saveBox(project, *status, body, modal));

    // The heading's own words are written in capitals here rather than
    // upper-cased whole: a branch name and a version's id keep their case.
    std::string place = L::t("VERSIONS", "النسخ");
    // With branch "main" and a version whose short identifier is "3fa9c1", the line reads "ON main
    // · VERSION 3fa9c1". A status without a version stops after the branch, and no status at all
    // leaves plain "VERSIONS".
    if (status) {
        // A folder put back at an older version has no branch of its own;
        // the versions it shows are still main's.
        place = L::format("ON {branch}", "على {branch}", {{"branch", L::name(status->branch.value_or("main"))}});
        if (status->version)
            place += L::format(" · VERSION {v}", " • النسخة {v}", {{"v", L::name(status->version->shortID)}});
    }
    // Only the font is taken from overlineText; the label is given `place` itself, so its letters
    // stay as written above.
    auto* placeLabel = UI::label(place, OTType::overlineText(qs(place)).font, Ink::text3);
    placeLabel->setWordWrap(false);
    // Counts the versions that were read, not the rows shown, which stop at historyShown.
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
    views.push_back(header);

    // Compared by full identifier, not by the short one shown. It stays empty when the folder's
    // version is unknown, and `isHere` tests for that, so no row is then marked and each one shown
    // offers Go back.
    const std::string here = status && status->version ? status->version->id : std::string();
    std::vector<QWidget*> rows;
    QPointer<VersionsFlow> self(this);
    for (std::size_t i = 0; i < versions.size() && i < historyShown; ++i) {
        const auto& v = versions[i];
        const bool isHere = !here.empty() && v.id == here;
        auto* message = UI::label(v.message, 13, QFont::Medium, Ink::text);
        // The version's own counts by the one rule; one with none still says "0 changed".
        const OstrelGit::Counts own = OstrelGit::counts(v);
        const std::string counted = own.total() > 0 ? OstrelGit::countsLine(own) : OstrelGit::changedText(0);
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
        QWidget* trailing = nullptr;
        if (isHere) {
            // The current version gets a disabled chip in place of the button, since going back to
            // it would lead nowhere.
            auto* chip = new OTChip(qs(L::t("Here now", "هنا الآن")));
            chip->setOn(true);
            chip->setEnabled(false);
            chip->setObjectName(u"versions.here"_s);
            trailing = chip;
        } else {
            auto* back = new OTButton(qs(L::t("Go back", "ارجع")), OTButton::Kind::quiet, OTButton::Size::small,
                                      u"arrow.uturn.backward"_s);
            back->setObjectName(u"versions.goBack"_s);
            // The row shows the short identifier, so the full one is kept on the button as a
            // property.
            back->setProperty("version", qs(v.id));
            // The identifier and the project are copied into the handler, because `v` refers into
            // a list that doesn't outlive the filling of this dialog.
            connect(back, &OTButton::clicked, this, [self, project, id = v.id] {
                if (self) self->confirmGoBack(project, id);
            });
            trailing = back;
        }
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        // The stretch on the text column keeps the chips and buttons lined up at the far edge,
        // whatever the length of a note.
        line->addWidget(new DotView(isHere ? Ink::accent : Ink::line2, 9), 0, Qt::AlignVCenter);
        line->addWidget(text, 1);
        line->addWidget(trailing, 0, Qt::AlignVCenter);
        rows.push_back(row);
    }
    if (rows.empty())
        rows.push_back(UI::label(L::t("No versions yet. Save the first one.", "لا نسخ بعد. احفظ الأولى."), 13,
                                 QFont::Normal, Ink::text2));
    std::optional<std::vector<QWidget*>> footer;
    // The check also keeps the unsigned subtraction from wrapping. With three versions more than
    // historyShown, the footer reads "and 3 more".
    if (versions.size() > historyShown)
        footer = std::vector<QWidget*>{UI::label(
            L::format("and {0} more", "و{0} غيرها", {L::number(static_cast<std::int64_t>(versions.size() - historyShown))}),
            11, QFont::Normal, Ink::text3)};
    views.push_back(Dialog::group(rows, std::nullopt, footer));
    views.push_back(Dialog::note(L::t("Go back never loses anything: what's in the folder now is saved first, and files that go are moved to the Trash.",
                                      "«ارجع» لا يُضيع شيئًا: يُحفظ ما في المجلد الآن أولًا، وتُنقل الملفات التي تذهب إلى سلة المهملات.")));
    auto* compare = new OTButton(qs(L::t("Compare…", "قارن…")), OTButton::Kind::quiet, OTButton::Size::regular,
                                 u"arrow.left.arrow.right"_s);
    compare->setObjectName(u"versions.compare"_s);
    // History is closed before Compare is presented, and the project is captured by value so that
    // it survives that.
    connect(compare, &OTButton::clicked, this, [self, project] {
        if (!self) return;
        self->host_->closeShown();
        self->showCompare(project);
    });
    views.push_back(Dialog::buttons({Dialog::closeButton(L::t("Done", "تم"), false)}, compare));
    // Takes the place of the heading and reading row that showHistory put up.
    body->set(views);
}

// Asks before going back, then restores through runVersions and returns to History. The
// ten-character form is only for the texts; the tool is given the full identifier.
void VersionsFlow::confirmGoBack(const Project& project, const std::string& version) {
    // Go back is offered only from a dialog, so a press that arrives when none is shown is
    // ignored, as is an empty identifier.
    if (version.empty() || !host_->modal()) return;
    const std::string v = tenOf(version);
    auto* body = new DialogBody;
    auto* goBack = primaryButton(L::t("Go back", "ارجع"));
    body->set({Dialog::heading(L::format("Go back to version {v}?", "أترجع إلى النسخة {v}؟", {{"v", L::name(v)}}),
                               L::t("The folder becomes that version. Anything unsaved here is saved first as its own version, and files that go are moved to the Trash, so Undo is one more Go back.",
                                    "يصبح المجلد تلك النسخة. يُحفظ أولًا كل ما لم يُحفظ هنا كنسخة مستقلة، وتُنقل الملفات التي تذهب إلى سلة المهملات، فالتراجع مجرد «ارجع» أخرى."),
                               560, u"arrow.uturn.backward"_s),
               Dialog::buttons({Dialog::closeButton(L::t("Cancel", "إلغاء"), false), goBack})});
    Modal* modal = host_->present(body);  // the History dialog goes at once
    QPointer<VersionsFlow> self(this);
    connect(goBack, &OTButton::clicked, this, [self] {
        if (self) self->host_->pressPrimary();
    });
    QPointer<Modal> weakModal(modal);
    // Replaces nothing of History's, since the confirmation has a modal of its own. The full
    // `version` is captured by value for the job.
    host_->setPrimary(modal, [self, weakModal, project, version, body] {
        if (!self || !weakModal) return;
        QPointer<VersionsFlow> owner(self);
        self->runVersions(
            project, body, weakModal, L::t("Going back", "جارٍ الرجوع"), true,
            [tool = self->sources_.versions, folder = project.url, version, owner](const OstrelGit::Progress& progress,
                                                                                   std::stop_token stop) {
                VersionsEnd end;
                const std::string v = tenOf(version);
                // The newest version before: a failed go back may already
                // have saved the folder's unsaved work as a version.
                const auto before = tool.history(folder, false, stop);
                auto restored = tool.restore(folder, version, progress, stop);
                if (!restored) {
                    end.failure = restored.error();
                    // Read again only after a failure, to compare the newest version with the one
                    // from before the attempt.
                    const auto after = tool.history(folder, false, stop);
                    // A different newest version means that the folder's contents were saved
                    // before the attempt failed: if the front was A and is now B, B is named in
                    // the account. The same front on both sides adds none. If either reading
                    // failed, nothing is claimed; a history that was empty before and has a
                    // version now counts as a save.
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
                // The finished panel says it; a toast besides only repeated it.
                end.then = [owner, folder] {
                    // Going back changes files on disk, so the window must read the folder again.
                    // A plain save leaves the files alone and asks for no such reread, and after a
                    // failure runVersions does it itself.
                    if (owner) owner->window_.reread({folder}, true);
                };
                return end;
            });
    });
}

// ---- Comparing ----------------------------------------------------------------------

void VersionsFlow::showCompare(const Project& project) {
    // Lists how the folder differs from its version, using the tool's status alone. Like History
    // it appears at once with a reading row and is filled when the worker answers; a failure goes
    // to explainVersions without an account of changes, since nothing but reading was done.
    const std::string title = L::format("What changed in {name}", "ما الذي تغيّر في {name}", {{"name", L::name(project.name())}});
    auto* body = new DialogBody;
    body->set({Dialog::heading(title, L::t("Since the version the folder is on.", "منذ النسخة التي عليها المجلد."), 560,
                               u"arrow.left.arrow.right"_s),
               readingRow(12.5)});
    Modal* modal = host_->present(body, 560);
    QPointer<VersionsFlow> self(this);
    QPointer<DialogBody> weakBody(body);
    QPointer<Modal> weakModal(modal);
    Background::run(
        this, [tool = sources_.versions, folder = project.url, stop = window_.stop()] { return tool.status(folder, stop); },
        [self, weakBody, weakModal, project, title](platform::Result<OstrelGit::Status> status) {
            // The status is of use only while this dialog exists, so an answer that comes after it
            // closed is dropped.
            if (!self || !weakBody || !weakModal || status.wasStopped()) return;
            if (!status) {
                self->explainVersions(status.error(), weakBody, weakModal);
                return;
            }
            std::vector<Dialog::Item> items;
            for (const auto& c : status->changed)
                items.push_back({c.path, OstrelGit::kindWord(c), Bytes::text(c.size)});
            // Removed files follow the changed ones and have an empty size, because the file is no
            // longer there to measure.
            for (const auto& path : status->removed) items.push_back({path, OstrelGit::removedWord(), ""});
            const std::string shortID = status->version ? status->version->shortID : std::string();
            // A matching folder gets a sentence naming its version; otherwise the counts are
            // worded against that version. Both use the short identifier, which is empty when the
            // status names no version.
            const std::string line =
                status->clean ? L::format("Nothing. The folder matches version {v}.", "لا شيء. المجلد يطابق النسخة {v}.",
                                          {{"v", L::name(shortID)}})
                              : OstrelGit::sinceVersion(OstrelGit::counts(*status), shortID);
            std::vector<QWidget*> views{Dialog::heading(title, line, 560, u"arrow.left.arrow.right"_s)};
            if (!items.empty())
                views.push_back(Dialog::itemList(items, 10, {}, Dialog::Header{L::t("File", "الملف"), L::t("Size", "الحجم")}));
            std::vector<QWidget*> buttons{Dialog::closeButton(L::t("Done", "تم"), false)};
            // Saving is offered only when there are differences. For a clean folder the dialog has
            // Done alone, and no new primary is set here.
            if (!status->clean) {
                auto* save = primaryButton(L::t("Save a version…", "احفظ نسخة…"));
                connect(save, &OTButton::clicked, self, [self] {
                    if (self) self->host_->pressPrimary();
                });
                buttons.push_back(save);
                // The primary doesn't save by itself: it closes Compare and opens the save dialog,
                // where the user can write a note.
                self->host_->setPrimary(weakModal, [self, project] {
                    if (!self) return;
                    self->host_->closeShown();
                    self->saveVersion(project);
                });
            }
            views.push_back(Dialog::buttons(buttons));
            weakBody->set(views);
        });
}

// ---- Starting and linking --------------------------------------------------------------

void VersionsFlow::startVersions(const Project& project) {
    // Taken once when the dialog opens, so the text the user agrees to and the work done later
    // follow the same choice: a git folder is imported with its history, another is started and
    // given a first version.
    const bool hasGit = project.hasGit;
    auto* body = new DialogBody;
    auto* keep = primaryButton(L::t("Keep versions", "احفظ النسخ"));
    body->set({Dialog::heading(L::format("Keep versions of {name}?", "أتحفظ نسخ {name}؟", {{"name", L::name(project.name())}}),
                               hasGit ? L::t("Its whole git history comes in as versions, sealed in your Vault. The folder and its git stay as they are.",
                                             "يدخل سجل git كاملًا نسخًا مختومة في Vault. يبقى المجلد وgit الخاص به كما هما.")
                                      : L::t("Every version you save is kept in your Vault, sealed. Nothing in the folder is touched.",
                                             "كل نسخة تحفظها تبقى في Vault مختومة. لن يُمسّ شيء في المجلد."),
                               560, u"lock.shield"_s),
               Dialog::buttons({Dialog::closeButton(L::t("Cancel", "إلغاء"), false), keep})});
    Modal* modal = host_->present(body);
    QPointer<VersionsFlow> self(this);
    connect(keep, &OTButton::clicked, this, [self] {
        if (self) self->host_->pressPrimary();
    });
    QPointer<Modal> weakModal(modal);
    // The project and `hasGit` are copied into the action, which may run long after this method
    // has returned.
    host_->setPrimary(modal, [self, weakModal, project, body, hasGit] {
        if (!self || !weakModal) return;
        const std::string name = project.name();
        // The first version's note, in the language of the moment it starts.
        const std::string firstNote = L::t("First version", "النسخة الأولى");
        self->runVersions(
            project, body, weakModal, L::format("Bringing {name} in", "جارٍ إدخال {name}", {{"name", L::name(name)}}), false,
            [tool = self->sources_.versions, folder = project.url, name, hasGit, firstNote](
                const OstrelGit::Progress& progress, std::stop_token stop) {
                VersionsEnd end;
                // Set ahead of both branches; it is shown only if the job ends without a failure,
                // as runVersions doesn't read the title otherwise.
                end.title = L::format("{name} is in your Vault", "{name} في Vault", {{"name", L::name(name)}});
                if (hasGit) {
                    // The import is a single call to the tool, and its failure is passed on
                    // without an account of changes. No separate first save follows, as the
                    // history itself supplies the versions.
                    auto report = tool.importFolder(folder, progress, stop);
                    if (!report) {
                        end.failure = report.error();
                        return end;
                    }
                    // With 12 versions, 1 branch and 3 tags the English line reads "12 versions, 1
                    // branch and 3 tags, sealed."
                    end.detail = L::format("{versions}, {branches} and {tags}, sealed.",
                                           "النسخ: {versions}، الفروع: {branches}، الوسوم: {tags}، مختومة.",
                                           {{"versions", tally(report->versions, "version", "versions")},
                                            {"branches", tally(report->branches, "branch", "branches")},
                                            {"tags", tally(report->tags, "tag", "tags")}});
                    return end;
                }
                // Starting must succeed before anything can be saved into the project. If it
                // fails, the job ends here without an account of changes, unlike a failure of the
                // save that follows.
                if (auto started = tool.start(folder, name, stop); !started) {
                    end.failure = started.error();
                    return end;
                }
                auto first = tool.save(folder, firstNote, progress, stop);
                if (!first) {
                    // Versions are started; say so rather than "nothing changed".
                    end.failure = isUnreadable(first.error())
                                      ? platform::fail(L::t("Zoru couldn't read the tool's answer.", "لم يستطع Zoru قراءة ردّ الأداة."))
                                      : first.error();
                    // Two outcomes are told apart here. An unreadable answer means that the first
                    // version was saved and only the reply was lost; any other error means that
                    // versions are started but nothing is saved in them yet. Both set an account,
                    // so the title doesn't say that nothing was changed.
                    end.changed = isUnreadable(first.error())
                                      ? L::t("Versions are started for this folder and its first version was saved; History shows it.",
                                             "بدأت النسخ لهذا المجلد وحُفظت نسخته الأولى؛ يُظهرها السجل.")
                                      : L::t("Versions are started for this folder, but its first version wasn't saved: Save a version tries again.",
                                             "بدأت النسخ لهذا المجلد، لكن نسخته الأولى لم تُحفظ: «احفظ نسخة» يحاول مجددًا.");
                    return end;
                }
                end.detail = L::format("First version {v}: {changed} files, sealed.", "النسخة الأولى {v}: {changed} من الملفات، مختومة.",
                                       {{"v", L::name(first->shortID)}, {"changed", L::number(first->changed)}});
                return end;
            });
    });
}

// Joins the folder to a project already in the vault under the same name, the match that
// showNotKept looks for when it calls a folder linkable. It runs through runVersions like the
// other actions, so a successful link refreshes the card too.
void VersionsFlow::linkVersions(const Project& project) {
    auto* body = new DialogBody;
    auto* linkButton = primaryButton(L::t("Link", "اربط"));
    body->set({Dialog::heading(L::format("Link {name} to your Vault copy?", "أتربط {name} بنسخته في Vault؟",
                                         {{"name", L::name(project.name())}}),
                               L::t("The folder joins the project already in your Vault. Nothing in the folder is touched: if its files differ from the newest version, Compare shows what, ready to save.",
                                    "ينضم المجلد إلى المشروع الموجود في Vault. لن يُمسّ شيء في المجلد: إن اختلفت ملفاته عن أحدث نسخة، فستُظهر «قارن» الفرق، جاهزًا للحفظ."),
                               560, u"link"_s),
               Dialog::buttons({Dialog::closeButton(L::t("Cancel", "إلغاء"), false), linkButton})});
    Modal* modal = host_->present(body);
    QPointer<VersionsFlow> self(this);
    connect(linkButton, &OTButton::clicked, this, [self] {
        if (self) self->host_->pressPrimary();
    });
    QPointer<Modal> weakModal(modal);
    host_->setPrimary(modal, [self, weakModal, project, body] {
        if (!self || !weakModal) return;
        const std::string name = project.name();
        // Linking doesn't return to History. The project's name is both what the panel shows and
        // what the tool is asked to link to.
        self->runVersions(
            project, body, weakModal, L::format("Linking {name}", "جارٍ ربط {name}", {{"name", L::name(name)}}), false,
            [tool = self->sources_.versions, folder = project.url, name](const OstrelGit::Progress&,
                                                                          std::stop_token stop) {
                VersionsEnd end;
                // The name is the only thing that picks the vault's project; the tool's answer
                // then says which project, branch and version it joined.
                auto linked = tool.link(folder, name, stop);
                if (!linked) {
                    end.failure = linked.error();
                    return end;
                }
                // A link without a branch leaves this empty in the sentences below.
                const std::string branch = linked->branch.value_or("");
                const std::string v = tenOf(linked->version);
                end.title = L::format("Linked to {project}", "رُبط بـ {project}", {{"project", L::name(linked->project)}});
                // `exact` chooses between a plain confirmation and one that points to Compare for
                // the differences.
                end.detail = linked->exact
                                 ? L::format("The folder matches the newest version on {branch}, {v}.",
                                             "المجلد يطابق أحدث نسخة على {branch}، {v}.",
                                             {{"branch", L::name(branch)}, {"v", L::name(v)}})
                                 : L::format("The folder differs from version {v} on {branch}. Compare shows what, ready to save.",
                                             "المجلد يختلف عن النسخة {v} على {branch}. تُظهر «قارن» الفرق، جاهزًا للحفظ.",
                                             {{"branch", L::name(branch)}, {"v", L::name(v)}});
                return end;
            });
    });
}

// ---- Moving from GitHub ------------------------------------------------------------------

void VersionsFlow::migrateFromGitHub(const Project& project) {
    // Without a connection no dialog is opened: a toast gives the reason and Settings opens where
    // the window provides a way to it. This comes first because the list of repositories and the
    // import both need GitHub.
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
    // Shown before the list is known, as reading it may take a call to GitHub; fillMigrate
    // replaces the content.
    Modal* modal = host_->present(body, 560);
    // Only a strict owner/name on GitHub's own host counts as the folder's
    // repository: it becomes a tool argument.
    std::optional<std::string> current;
    // Needs both git data and a remote; without them `current` stays empty, and no repository is
    // ticked in advance.
    if (project.git && project.git->remote) current = GitHubNames::fromRemote(*project.git->remote, GitHub::publicHost);

    // The list is taken from the nearest place that has it: the model's if it isn't empty, then
    // the one in the window's sources, and only then GitHub itself. An empty list in the model
    // counts as not read yet, while one in the sources is accepted as it is.
    std::optional<std::vector<GitHub::Repo>> known;
    if (!model_.gitHubRepos().empty()) known = model_.gitHubRepos();
    else if (sources_.gitHubRepos) known = *sources_.gitHubRepos;
    QPointer<VersionsFlow> self(this);
    QPointer<DialogBody> weakBody(body);
    QPointer<Modal> weakModal(modal);
    Background::run(
        this,
        [github = sources_.github, known, stop = window_.stop()] {
            // A list already known takes the same way through the worker, so there is one path
            // that fills the dialog and it runs only after this method has returned.
            if (known) return *known;
            auto listed = github.repositories(stop);
            return listed ? *listed : std::vector<GitHub::Repo>{};  // a failed list counts as empty
        },
        [self, weakBody, weakModal, project, current, title](std::vector<GitHub::Repo> repos) {
            if (!self || !weakBody || !weakModal) return;
            self->fillMigrate(project, repos, current, title, weakBody, weakModal);
        });
}

// Fills the dialog with one tick box for each repository up to migrateShown and sets the import as
// its primary. Names come from `repos`, with `current` added if the list lacks it. The action then
// imports the ticked ones into the folder that holds the project, so they arrive beside it.
void VersionsFlow::fillMigrate(const Project& project, const std::vector<GitHub::Repo>& repos,
                                       const std::optional<std::string>& current, const std::string& title,
                                       DialogBody* body, Modal* modal) {
    // GitHub treats names that differ only in case as the same repository, so a remote written
    // "Me/App" has to match a listed "me/app".
    auto same = [](const std::string& a, const std::string& b) {
        return QString::compare(qs(a), qs(b), Qt::CaseInsensitive) == 0;
    };
    std::vector<std::string> names;
    // The names become tool arguments later, so those that aren't a full name are left out here,
    // before a box can be made for them.
    for (const auto& r : repos)
        if (GitHubNames::isFullName(r.fullName)) names.push_back(r.fullName);
    // The folder's own repository goes first when the list lacks it: with {a/x} listed and b/y as
    // current, the result is {b/y, a/x}. With A/X as current nothing is added.
    if (current && std::none_of(names.begin(), names.end(), [&](const std::string& n) { return same(n, *current); }))
        names.insert(names.begin(), *current);
    // Reached only if the folder has no usable repository of its own either. The dialog ends here
    // with Close, and no import is set as its primary.
    if (names.empty()) {
        body->set({Dialog::heading(title,
                                   L::t("GitHub shows no repositories for Ostrel Zoru. Choose some in Settings first.",
                                        "لا يُظهر GitHub أي مستودعات لـ Ostrel Zoru. اختر بعضها في الإعدادات أولًا."),
                                   560, u"arrow.down.circle"_s),
                   Dialog::buttons({Dialog::closeButton(L::t("Close", "أغلق"), false)})});
        return;
    }
    // Shared because the primary action outlives this method. The boxes themselves belong to the
    // dialog and are held as plain pointers, so they may be read only while its content stands,
    // that is, before runVersions replaces it.
    auto boxes = std::make_shared<std::vector<std::pair<TickBox*, std::string>>>();
    std::vector<QWidget*> rows;
    for (std::size_t i = 0; i < names.size() && i < migrateShown; ++i) {
        auto* box = new TickBox;
        box->setObjectName(u"versions.repository"_s);
        box->setText(qs(names[i]));
        box->setAccessibleName(qs(names[i]));
        // Ticks just the folder's own repository in advance; the others wait for the user's
        // choice.
        box->setChecked(current && same(names[i], *current));
        boxes->push_back({box, names[i]});
        rows.push_back(UI::row({box, UI::label(L::isolate(names[i]), 13)}, 10));
    }
    const std::string parent = platform::files::parent(project.url);
    auto* move = primaryButton(L::t("Move them in", "انقلها"));
    body->set({Dialog::heading(title,
                               L::t("Each one comes in with its whole history: versions, branches and tags, sealed in your Vault. Issues, pull requests and releases are kept beside it. GitHub isn't changed.",
                                    "يدخل كل واحد بسجله كاملًا: النسخ والفروع والوسوم، مختومة في Vault. تُحفظ المشكلات وطلبات الدمج والإصدارات بجانبه. لا يتغيّر GitHub."),
                               560, u"arrow.down.circle"_s),
               Dialog::group(rows, Dialog::Header{L::t("Repository", "المستودع"), ""}),
               UI::label(L::format("Into {folder}", "إلى {folder}", {{"folder", L::name(PathText::short_(parent))}}), 11.5,
                         QFont::Normal, Ink::text3),
               Dialog::buttons({Dialog::closeButton(L::t("Cancel", "إلغاء"), false), move})});
    QPointer<VersionsFlow> self(this);
    connect(move, &OTButton::clicked, this, [self] {
        if (self) self->host_->pressPrimary();
    });
    QPointer<Modal> weakModal(modal);
    host_->setPrimary(modal, [self, weakModal, boxes, project, body, parent] {
        if (!self || !weakModal) return;
        // The ticks are turned into names here, before runVersions swaps the boxes for its panel.
        // The names keep the order of the list, which later decides the repository that may be
        // archived.
        std::vector<std::string> ticked;
        for (const auto& [box, name] : *boxes)
            if (box->isChecked()) ticked.push_back(name);
        // Returns with the dialog untouched, so the user can tick a box and press again.
        if (ticked.empty()) {
            Toast::warn(L::t("Tick at least one repository.", "حدّد مستودعًا واحدًا على الأقل."), self->window_.widget);
            return;
        }
        QPointer<VersionsFlow> owner(self);
        // Read when the import starts and given to the job by value, so the worker doesn't go back
        // to the window's sources. If there is no token, the tool gets an empty string.
        const std::string token = self->sources_.github.token().value_or("");
        self->runVersions(
            project, body, weakModal, L::t("Moving from GitHub", "جارٍ النقل من GitHub"), false,
            [tool = self->sources_.versions, ticked, parent, token, owner](const OstrelGit::Progress& progress,
                                                                            std::stop_token stop) {
                VersionsEnd end;
                // Has to be taken before the tool runs: it is the only record of which folders
                // were there already.
                const auto before = foldersIn(parent);
                // The tool names a repository it could not bring in on a
                // line of its own and goes on with the others.
                auto last = std::make_shared<std::string>();
                // Each line the tool writes is remembered and then passed on to the panel. Only
                // the latest is kept, and it serves as the explanation if the tool ends well but
                // none of the chosen repositories came in.
                auto report = tool.importGitHub(
                    ticked, parent, token,
                    [progress, last](const std::string& line) {
                        *last = line;
                        progress(line);
                    },
                    stop);
                if (!report) {
                    end.failure = report.error();
                    // Folders that came in before it failed stay: say which,
                    // and scan so they show.
                    std::vector<std::string> arrived;
                    // Whatever is in the parent now but wasn't before counts as arrived. With {a}
                    // before and {a, b, c} after, the account names "b, c". If nothing is new,
                    // there is no account and no rescan is asked for.
                    for (const auto& name : foldersIn(parent))
                        if (!before.count(name)) arrived.push_back(name);
                    if (!arrived.empty()) {
                        std::string list;
                        for (const auto& a : arrived) list += (list.empty() ? "" : L::t(", ", "، ")) + L::isolate(a);
                        end.changed = L::format("Some came in before it stopped, in {folder}: {names}.",
                                                "دخل بعضها قبل أن يتوقف، في {folder}: {names}.",
                                                {{"folder", L::name(PathText::short_(parent))}, {"names", L::word(list)}});
                        // runVersions calls this even though the job failed, and so the new
                        // folders reach the window.
                        end.then = [owner] {
                            if (owner) owner->window_.rescan();
                        };
                    }
                    return end;
                }
                // Only what came in counts, and only it may be archived on
                // GitHub: a repository left out is still only there.
                std::vector<std::string> moved;
                // Keeps the ticked names that the report confirms, in the order they were ticked
                // and in the spelling shown to the user. The comparison ignores case because the
                // tool may write a name differently.
                for (const auto& name : ticked)
                    if (std::any_of(report->repositories.begin(), report->repositories.end(), [&](const std::string& r) {
                            return QString::compare(qs(r), qs(name), Qt::CaseInsensitive) == 0;
                        }))
                        moved.push_back(name);
                // The tool's own success isn't enough: with none of the chosen repositories
                // confirmed, the job is turned into a failure. Its message is the tool's last
                // line, or a general sentence if it wrote none.
                if (moved.empty()) {
                    end.failure = platform::fail(last->empty() ? L::t("None of them came in from GitHub.",
                                                                      "لم يدخل أي منها من GitHub.")
                                                               : *last);
                    return end;
                }
                // The names are stored from here, not from the worker, because offerArchive reads
                // them on the GUI side. They are in place before the finished panel appears, and
                // the rescan then brings in the new folders.
                end.then = [owner, moved] {
                    if (!owner) return;
                    owner->migrated_ = moved;
                    owner->window_.rescan();
                };
                // One repository is named; several are only counted.
                end.title = report->repositories.size() == 1
                                ? L::format("{name} in your Vault", "{name} في Vault", {{"name", L::name(report->repositories[0])}})
                                : L::format("{0} repositories in your Vault", "{0} من المستودعات في Vault",
                                            {L::number(static_cast<std::int64_t>(report->repositories.size()))});
                end.detail = L::format("{versions}, {branches}, {tags} and {files}, sealed.",
                                       "النسخ: {versions}، الفروع: {branches}، الوسوم: {tags}، الملفات: {files}، مختومة.",
                                       {{"versions", tally(report->versions, "version", "versions")},
                                        {"branches", tally(report->branches, "branch", "branches")},
                                        {"tags", tally(report->tags, "tag", "tags")},
                                        {"files", tally(report->files, "file", "files")}});
                if (!report->kept.empty()) {
                    std::string words;
                    // The three known kinds are put into the user's language, and any other word
                    // is passed through as the tool wrote it.
                    for (const auto& k : report->kept) {
                        std::string word = k;
                        if (k == "pulls") word = L::t("pull requests", "طلبات الدمج");
                        else if (k == "issues") word = L::t("issues", "المشكلات");
                        else if (k == "releases") word = L::t("releases", "الإصدارات");
                        words += (words.empty() ? "" : L::t(", ", "، ")) + word;
                    }
                    // The list opens a sentence, so "issues, pull requests" becomes "Issues, pull
                    // requests". Only a leading a to z is changed; the first byte of an Arabic
                    // word is outside that range and stays as it is.
                    if (!words.empty() && words[0] >= 'a' && words[0] <= 'z') words[0] = static_cast<char>(words[0] - 'a' + 'A');
                    end.detail += " " + L::format("{words} came along, kept in each folder's .ostrel/github.json.",
                                                  "{words} جاءت معها، محفوظة في .ostrel/github.json في كل مجلد.",
                                                  {{"words", L::word(words)}});
                }
                // The larger of two counts, not their sum, since a repository the tool lists as
                // skipped is usually also one missing from `moved`. With 5 ticked, 3 moved and 1
                // listed as skipped, the result is 2. The subtraction can't wrap, because `moved`
                // holds only names taken from `ticked`.
                const auto left = std::max(report->skipped.size(), ticked.size() - moved.size());
                if (left > 0)
                    end.detail += " " + L::format("{0} skipped.", "تُخطّي {0}.", {L::number(static_cast<std::int64_t>(left))});
                return end;
            });
        // runVersions has only started the job when it returns, so this begins the wait for its
        // end.
        self->offerArchive(body, weakModal);
    });
}

// Waits for the import to end and then adds an archive button to its result. It looks at the
// dialog after a delay and, while the modal is busy, calls itself to look again. Each call only
// sets a timer and returns, so the calls don't pile up, and the wait ends by itself once the
// dialog or the flow has gone.
void VersionsFlow::offerArchive(DialogBody* body, Modal* modal) {
    QPointer<VersionsFlow> self(this);
    QPointer<DialogBody> weakBody(body);
    QPointer<Modal> weakModal(modal);
    OTMotion::after(0.5, this, [self, weakBody, weakModal] {
        if (!self || !weakBody || !weakModal) return;
        if (weakModal->isBusy()) {
            self->offerArchive(weakBody, weakModal);
            return;
        }
        const auto& shown = weakBody->shown();
        // After a failure explainVersions has put a heading where the panel was, so the first
        // widget is no longer a WorkingView and no button is offered. The empty check must come
        // before front().
        if (!self->migrated_ || self->migrated_->empty() || shown.empty() ||
            !qobject_cast<WorkingView*>(shown.front()))
            return;
        // Ended with its result panel: the first moved repository can be
        // archived on GitHub.
        auto* working = qobject_cast<WorkingView*>(shown.front());
        // A panel of the right type isn't enough: it must also show its tile with this symbol, or
        // the dialog is left as it is.
        if (working->symbolName() != u"checkmark.shield"_s || !working->tileShown()) return;
        auto* archive = new OTButton(qs(L::t("Archive on GitHub…", "أرشف على GitHub…")), OTButton::Kind::secondary);
        archive->setObjectName(u"versions.archive"_s);
        // Copied, together with the web base below, so that the click doesn't depend on migrated_,
        // which a later import overwrites.
        const std::string first = self->migrated_->front();
        QObject::connect(archive, &OTButton::clicked, self, [first, web = self->sources_.github.web()] {
            // The name and the web base are checked as the address is made.
            if (const auto address = GitHubNames::page(web, first, "/settings#danger-zone"))
                QDesktopServices::openUrl(QUrl(qs(*address), QUrl::StrictMode));
        });
        // Keeps everything but the last widget, the row with Done, and puts a row with both
        // buttons in its place: {panel, buttons} becomes {panel, new buttons}. The pointers are
        // copied first because set() replaces the content that `shown` refers to.
        std::vector<QWidget*> views(shown.begin(), shown.end() - 1);
        views.push_back(Dialog::buttons({archive, Dialog::closeButton(L::t("Done", "تم"), true)}));
        weakBody->set(views);
    });
}

// ---- The detail pane's versions row --------------------------------------------------


void VersionsFlow::refreshCard(const Project& project) {
    // Without the tool the row isn't shown or changed at all.
    if (!sources_.versions.isInstalled()) return;
    // A folder with versions needs only its own status and is never linkable, so the vault's list
    // isn't consulted for it.
    if (OstrelGit::isProject(project.url)) {
        Background::run(
            this, [tool = sources_.versions, folder = project.url, stop = window_.stop()] { return tool.status(folder, stop); },
            [this, project](platform::Result<OstrelGit::Status> status) {
                // Failures other than a stop are handed on too, since the row is meant to word
                // them.
                if (status.wasStopped()) return;
                showCard_(std::move(status), project, false);
            });
        return;
    }
    // Shown at once so the row doesn't wait for the vault. If the list isn't known yet, the same
    // project is shown a second time when it arrives, this time with the right answer about
    // linking.
    showNotKept(project);
    // Tests whether the list has been read, not whether it has names: an empty list counts as read
    // and isn't asked for again.
    if (vaultProjects_) return;
    waitingForVault_.push_back(project);
    // The project is queued before this test. The first makes the size 1 and starts the read; a
    // second makes it 2 and leaves, to be served by the same answer.
    if (waitingForVault_.size() > 1) return;  // the list is being read
    Background::run(
        this, [tool = sources_.versions, stop = window_.stop()] { return tool.projects(stop); },
        [this](platform::Result<std::vector<OstrelGit::Project>> listed) {
            // The queue is emptied before anything else, even if the read was stopped. Left full,
            // it would make the test on its size turn away each later project, and the list would
            // never be read again.
            const auto waiting = std::exchange(waitingForVault_, {});
            if (listed.wasStopped()) return;
            // A failed list offers no folder for linking until the next scan.
            std::vector<std::string> names;
            if (listed)
                for (const auto& p : *listed)
                    if (!p.trashed) names.push_back(p.name);
            // Stored before the loop, because showNotKept looks the names up in it.
            vaultProjects_ = std::move(names);
            for (const auto& project : waiting) showNotKept(project);
        });
}

// Used both before and after the list is known. Until then the folder counts as not linkable;
// afterwards it is linkable if a vault project outside the trash has exactly its name, with case
// taken into account.
void VersionsFlow::showNotKept(const Project& project) {
    const bool linkable =
        vaultProjects_ && std::find(vaultProjects_->begin(), vaultProjects_->end(), project.name()) != vaultProjects_->end();
    showCard_(platform::Result<OstrelGit::Status>(notKept()), project, linkable);
}
