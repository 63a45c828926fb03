/*
 * Saves a folder's present state as a version, either from a dialog of its own or from the box
 * that sits in another dialog. open() and box() both build on action(), which reads the note when
 * the button is pressed and starts the job. saveJob() then turns the tool's answer into a result,
 * with a toast to show after a good save. The Save button in the box and the Return key go through
 * the host's primary action, so the box and the dialog save in the same way.
 */
#include "ui/versions/SaveScreen.h"

#include "git/VersionCounts.h"
#include "language/L.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/DialogBody.h"
#include "ui/dialogs/DialogHost.h"
#include "ui/dialogs/Modal.h"
#include "ui/kit/Kit.h"
#include "ui/model/WindowSources.h"
#include "ui/versions/VersionsJobs.h"
#include "ui/versions/VersionsParts.h"
#include "ui/views/Theme.h"
#include "ui/views/Toast.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::Literals::StringLiterals;
using namespace VersionsParts;

namespace {

// The note as typed, without the spaces and tabs around it; an empty one
// says when it was saved.
std::string noteOf(const std::string& typed) {
    // "  fix menu" followed by a tab has its first kept character at 2 and its last at 9, so 8
    // characters are taken: "fix menu". A note of blanks alone finds no first character and is
    // treated as empty.
    const auto first = typed.find_first_not_of(" \t");
    const auto last = typed.find_last_not_of(" \t");
    std::string note = first == std::string::npos ? "" : typed.substr(first, last - first + 1);
    if (note.empty())
        note = L::format("Saved {when}", "حُفظت {when}", {{"when", L::word(shownDate(platform::Clock::now()))}});
    return note;
}

// Saves `note` as a version of `folder`; `told` shows the toast of a saved one.
VersionsEnd saveJob(const OstrelGit::Tool& tool, const std::string& folder, const std::string& note,
                    const OstrelGit::Progress& progress, std::stop_token stop,
                    const std::function<void(std::string)>& told) {
    VersionsEnd end;
    // The note handed over is never empty, because noteOf() has put the date in place of a blank
    // one.
    auto saved = tool.save(folder, note, progress, stop);
    if (!saved) {
        end.failure = saved.error();
        // The general error set above is replaced in this case, and `changed` tells the user that
        // the save took effect. Without it the user might save the same thing twice.
        if (isUnreadable(saved.error())) {
            // The tool ended well, so the version is in the vault; only its
            // answer could not be read.
            end.failure = platform::fail(unreadableAnswer());
            end.changed = L::t("The version was saved to your Vault; History shows it.",
                               "حُفظت النسخة في Vault؛ يُظهرها السجل.");
        }
        return end;
    }
    const OstrelGit::Version v = *saved;
    end.title = L::format("Saved version {v}", "حُفظت النسخة {v}", {{"v", L::name(v.shortID)}});
    end.detail = L::format("{message} · {counts}. It's in your Vault, sealed.", "{message} • {counts}. إنها في Vault، مختومة.",
                           {{"message", L::name(v.message)},
                            {"counts", L::word(OstrelGit::allThree(OstrelGit::counts(v)))}});
    // Set on success alone, so a failed save shows no toast. The short ID is copied because the
    // local version ends with this function.
    end.then = [told, shortID = v.shortID] { told(shortID); };
    return end;
}

OTField* noteField() {
    auto* field = new OTField(qs(L::t("What changed, in a few words", "ما الذي تغيّر، في كلمات قليلة")));
    field->setObjectName(u"versions.note"_s);
    return field;
}

}  // namespace

// The host, sources and jobs are borrowed and must outlive this screen.
SaveScreen::SaveScreen(DialogHost& host, const WindowSources& sources, FlowWindow window, VersionsJobs& jobs)
    : host_(&host), sources_(sources), window_(std::move(window)), jobs_(jobs) {}

// Builds the callback for a press on Save without running anything. `backToHistory` is passed
// through to the jobs: open() gives false, the box gives true.
std::function<void(DialogBody*, Modal*)> SaveScreen::action(const Project& project, OTField* field,
                                                            bool backToHistory) {
    QPointer<SaveScreen> self(this);
    // The field belongs to the dialog and may be deleted before the callback runs, so it is held
    // weakly. Without the field there is no note to read, and nothing is saved.
    QPointer<OTField> weakField(field);
    return [self, weakField, project, backToHistory](DialogBody* body, Modal* modal) {
        if (!self || !weakField) return;
        // The text is read here, at the press, so it is what the user last typed and not what the
        // field held when the callback was made.
        const std::string note = noteOf(weakField->text().toStdString());
        QPointer<SaveScreen> owner(self);
        // Runs after the job, when this screen may be gone, so it checks its own guarded pointer.
        // The modal is asked for at that moment, since the one open at the press may have been
        // replaced.
        auto told = [owner](const std::string& shortID) {
            if (owner)
                Toast::show(L::format("Saved version {v}. It's in your Vault, sealed.", "حُفظت النسخة {v}. إنها في Vault، مختومة.",
                                      {{"v", L::name(shortID)}}),
                            "checkmark.circle.fill", owner->window_.widget, owner->host_->modal());
        };
        self->jobs_.run(project, body, modal, L::t("Saving a version", "جارٍ حفظ نسخة"), backToHistory,
                        [tool = self->sources_.versions, folder = project.url, note, told](
                            const OstrelGit::Progress& progress, std::stop_token stop) {
                            return saveJob(tool, folder, note, progress, stop, told);
                        });
    };
}

// A click and the Return key both lead to the host's primary action, so there is one place that
// decides what saving does. box() sets that action with setPrimary().
void SaveScreen::pressWith(OTButton* save, OTField* field) {
    QPointer<SaveScreen> self(this);
    connect(save, &OTButton::clicked, this, [self] {
        if (self) self->host_->pressPrimary();
    });
    host_->pressOnReturn(field);
}

void SaveScreen::open(const Project& project) {
    auto* field = noteField();
    // The placeholder is the field's only caption in this dialog, so it doubles as the name for
    // screen readers.
    field->setAccessibleName(field->placeholderText());
    DialogHost::Confirm confirm;
    confirm.primary = primaryButton(L::t("Save version", "احفظ النسخة"));
    confirm.views = {Dialog::heading(L::format("Save a version of {name}", "احفظ نسخة من {name}", {{"name", L::name(project.name())}}),
                                     L::t("Only what changed is sent, locked on this computer first. Nothing in the folder is touched.",
                                          "يُرسل ما تغيّر فقط، مقفلًا على هذا الحاسوب أولًا. لن يُمسّ شيء في المجلد."),
                                     560, u"square.and.arrow.down"_s),
                     field};
    confirm.action = action(project, field, false);
    // The dialog is set up first; the field then gets its Return key and the focus, so the user
    // can type a note and save without the mouse.
    host_->confirm(std::move(confirm));
    host_->pressOnReturn(field);
    field->setFocus();
}

QWidget* SaveScreen::boxHead(const OstrelGit::Status& status) {
    const OstrelGit::Counts n = OstrelGit::counts(status);
    // Makes one symbol with its number text, used for the changed, added and removed counts so the
    // three look alike.
    auto count = [](const QString& symbol, const std::string& text) {
        auto* label = UI::label(text, OTType::number(11, QFont::Normal), Ink::text2);
        return UI::row({UI::symbol(symbol, Ink::text2, 11), label}, 4);
    };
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
    // The stretch takes the spare width, keeping the title at one end of the row and the counts at
    // the other.
    headRow->addStretch(1);
    headRow->addWidget(counts);
    return head;
}

// Returns the card without placing it, so the caller must add it to the dialog. `body` and `modal`
// are those of the dialog that will hold it, and the save runs in them.
QWidget* SaveScreen::box(const Project& project, const OstrelGit::Status& status, DialogBody* body, Modal* modal) {
    auto* head = boxHead(status);
    auto* field = noteField();
    auto* save = primaryButton(L::t("Save version", "احفظ النسخة"), u"square.and.arrow.down"_s);
    auto* entry = new QWidget;
    auto* entryRow = new QHBoxLayout(entry);
    entryRow->setContentsMargins(0, 0, 0, 0);
    entryRow->setSpacing(static_cast<int>(OTSpace::s));
    // The stretch factor lets the field take the spare width while the button keeps its own size.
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
    pressWith(save, field);
    QPointer<Modal> weakModal(modal);
    // Makes saving the primary action of the surrounding dialog, which is what pressWith()
    // triggers. The modal is held weakly and checked, so a press after the dialog has gone does
    // nothing.
    host_->setPrimary(modal, [saveNote = action(project, field, true), body, weakModal] {
        if (weakModal) saveNote(body, weakModal);
    });
    return card;
}
