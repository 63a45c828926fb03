/*
 * Turns a plan's ticked steps into one confirmed run. The runnable steps are copied into the
 * dialog's action, which hands them to the host's worker; there each step runs in turn and adds
 * its sentence and any Trash batch to a shared `Tidied`. Back on the GUI thread the batches are
 * recorded, Undo and the project are refreshed, and the dialog shows the sentences. The records
 * are made before the dialog is looked at, because the moves stand even when it has closed.
 */
#include "ui/window/TidyFlow.h"

#include "cleanup/Cleaner.h"
#include "config/AppConfig.h"
#include "git/GitActions.h"
#include "language/L.h"
#include "projects/Bytes.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/Modal.h"
#include "ui/kit/OTButton.h"
#include "ui/views/Theme.h"
#include "ui/dialogs/DialogBody.h"
#include "ui/dialogs/rules/ActionWords.h"
#include "ui/model/WindowModel.h"
#include "ui/model/WindowSources.h"

#include <QPointer>

#include <variant>

using namespace Qt::Literals::StringLiterals;

namespace {

// Notes inform and waiting steps cannot run: neither is ever run.
bool runnable(const PlanStep& step) {
    return !std::holds_alternative<PlanStep::Note>(step.action) && !step.waitingFor.has_value();
}

// What the worker brings back: one sentence for each step that had something to say, in step
// order, and the batches that hold at least one moved folder. An empty `batches` means there is
// nothing for Undo to put back.
struct Tidied {
    std::vector<std::string> lines;
    std::vector<TrashBatch> batches;
};

// `openFiles`: which programs have files open now (the window's source; empty:
// nothing holds the folders). `trash`: where freed folders go.
std::string runStep(const PlanStep& step, const Project& project,
                    const std::function<std::vector<Cleaner::Usage>()>& openFiles, Trasher& trash, Tidied& out) {
    // The push uses the plan the user confirmed, not a new one. Its progress text is dropped,
    // since the dialog shows the step's own title meanwhile.
    if (auto* push = std::get_if<PlanStep::Push>(&step.action)) {
        auto result = GitActions::push(push->plan, project.url, [](const std::string&) {});
        return ActionWords::pushWords(result, push->plan).words;
    }
    if (auto* free = std::get_if<PlanStep::FreeUp>(&step.action)) {
        // Open files are asked for when this step's turn comes, not when the dialog opened:
        // earlier steps can take a while, and a program may have started using a folder since.
        std::vector<std::string> busy;
        if (openFiles)
            for (auto& usage : openFiles()) busy.push_back(std::move(usage.path));
        const std::string title = L::format("Tidy {name}", "رتّب {name}", {{"name", L::name(project.name())}});
        auto moved = Cleaner::freeUpSome(trash, free->clutter, title, busy);
        // An empty batch gives a sentence but is not kept, so it brings no Undo button and no
        // freed size.
        if (moved.batch.entries.empty())
            return L::t("Nothing was moved to the Trash: those folders had changed.",
                        "لم يُنقل شيء إلى سلة المهملات: تغيّرت تلك المجلدات.");
        out.batches.push_back(moved.batch);
        return L::format("Moved {size} to the Trash.", "نُقل {size} إلى سلة المهملات.", {{"size", L::word(Bytes::text(moved.batch.size()))}});
    }
    if (std::holds_alternative<PlanStep::SwitchToMain>(step.action)) {
        // The switch plan is made now, from the repository as the earlier steps left it. When none
        // can be made the empty text tells the caller to add no line.
        auto fresh = GitActions::switchPlan(project.url);
        if (!fresh) return {};
        return GitActions::switchToMain(*fresh, project.url).message;
    }
    return {};
}

}  // namespace

TidyFlow::TidyFlow(WindowModel& model, DialogHost& host, const WindowSources& sources, FlowWindow window)
    : model_(model), host_(&host), sources_(sources), window_(std::move(window)) {}

void TidyFlow::confirmDoAll(const std::string& projectPath, const std::vector<PlanStep>& given) {
    const Project* found = model_.projectAt(projectPath);
    if (!found) return;
    // A copy, because the action and the worker use the project long after this call returns, when
    // a new scan result may have replaced what the model holds.
    const Project project = *found;
    std::vector<PlanStep> steps;
    for (const auto& s : given)
        if (runnable(s)) steps.push_back(s);
    if (steps.empty()) return;

    std::vector<Dialog::Item> items;
    std::vector<std::string> notInDoAll;
    // Numbers count the steps that will run, not the places in the given plan: if a note comes
    // first and two pushes follow, the pushes are listed as 1 and 2. A step that frees less than
    // one byte shows no size.
    for (std::size_t k = 0; k < steps.size(); ++k) {
        items.push_back({L::n(static_cast<std::int64_t>(k + 1)) + ". " + steps[k].title, "",
                         steps[k].bytes >= 1 ? Bytes::text(steps[k].bytes) : std::string()});
        if (!steps[k].inDoAll) notInDoAll.push_back(steps[k].title);
    }
    // One ticked step from outside "Do all" is enough to swap the reassuring text for a warning
    // that names each such step.
    QWidget* safety =
        notInDoAll.empty()
            ? Dialog::warning(L::t("Nothing live is touched. The main version is never sent online here. Anything removed goes to the Trash, with Undo. Files that aren't in Git stay where they are.",
                                   "لا يُمس شيء منشور. لا تُرسل النسخة الرئيسية إلى الإنترنت هنا. كل ما يُزال يذهب إلى سلة المهملات، مع إمكانية التراجع. والملفات غير الموجودة في Git تبقى في مكانها."),
                              OT::ok(), u"checkmark.shield.fill"_s)
            : Dialog::warning(ActionWords::tidyWarning(notInDoAll), OT::warn(), u"exclamationmark.shield.fill"_s);
    auto* run = new OTButton(qs(ActionWords::doAllButton(steps.size())), OTButton::Kind::primary);
    run->setObjectName(u"tidy.run"_s);
    // The dialog's callbacks can run after this object is gone, so each one tests this pointer
    // before it touches a member.
    QPointer<TidyFlow> self(this);
    DialogHost::Confirm confirm;
    confirm.views = {Dialog::heading(ActionWords::tidyTitle(project.name()),
                                     L::t("These steps run in order. Work that's only on this computer is saved online first, so nothing after it can lose anything.",
                                          "تُنفَّذ هذه الخطوات بالترتيب. يُحفظ العمل الموجود على هذا الحاسوب فقط على الإنترنت أولًا، فلا تُفقد الخطوات التالية شيئًا."),
                                     560, u"checklist"_s),
                     Dialog::itemList(items, 8), safety};
    confirm.primary = run;
    confirm.width = 600;
    confirm.action = [self, steps, project](DialogBody* body, Modal* modal) {
        if (!self) return;
        BusyForm form;
        form.heading = Dialog::heading(L::format("Tidying {name}", "جارٍ ترتيب {name}", {{"name", L::name(project.name())}}), L::t("One step at a time.", "خطوة بخطوة."),
                                       560, u"checklist"_s);
        form.known = true;
        form.status = L::t("Starting", "جارٍ البدء");
        form.bar = L::format("Tidying {name}", "جارٍ ترتيب {name}", {{"name", L::name(project.name())}});
        // `openFiles` and `trash` are copied out of the sources here, on the GUI thread, so the
        // worker never goes through `self`.
        self->host_->work<Tidied>(
            modal, body, form,
            [steps, project, openFiles = self->sources_.openFiles, trash = self->sources_.trash](const Say& say) {
                Tidied out;
                // The bar shows the share of steps finished before the current one: four steps
                // report 0, 0.25, 0.5 and 0.75. `steps` cannot be empty here, as that case
                // returned before the dialog was built, so the division holds.
                const double n = static_cast<double>(steps.size());
                for (std::size_t i = 0; i < steps.size(); ++i) {
                    say(steps[i].title, static_cast<double>(i) / n);
                    auto words = runStep(steps[i], project, openFiles, *trash, out);
                    if (!words.empty()) out.lines.push_back(std::move(words));
                }
                return out;
            },
            [self, project](Tidied tidied, DialogBody* body, Modal* modal) {
                if (!self) return;
                // Comes before the test for an open dialog: the folders are in the Trash either
                // way, and the freed total and Undo must know of them. The batch's id is stored
                // with its size so that a later Undo can name the same batch.
                for (const auto& batch : tidied.batches) {
                    AppDefaults::noteFreed(*self->sources_.defaults, batch.size(), batch.id, self->sources_.syncNotes);
                    self->window_.trashed(batch);
                }
                self->window_.refreshUndo();
                // The flag asks for the git state too, because a push or a switch changes it
                // without changing the folder's path.
                self->window_.reread({project.url}, true);
                if (!modal) return;
                std::vector<QWidget*> buttons;
                // Pushes and switches leave no batch, so a run made only of those offers just the
                // Done button.
                if (!tidied.batches.empty()) {
                    auto* undo = new OTButton(qs(L::t("Undo Trash", "تراجع عن النقل")), OTButton::Kind::secondary);
                    QObject::connect(undo, &OTButton::clicked, self, [self] {
                        if (self) self->window_.undo();
                    });
                    buttons.push_back(undo);
                }
                buttons.push_back(Dialog::closeButton(L::t("Done", "تم"), true));
                std::string detail;
                // Sentences are joined by one space with none in front: "A." and "B." become "A.
                // B.".
                for (const auto& line : tidied.lines) detail += (detail.empty() ? "" : " ") + line;
                const std::string title = L::isArabic() ? project.name() + " مرتّب" : project.name() + " is tidy";
                self->host_->showResult(modal, body,
                                        {DialogHost::successMark(), Dialog::heading(title, detail, 560, QString()), Dialog::buttons(buttons)});
            });
    };
    host_->confirm(std::move(confirm));
}

// The rows are fixed text and do not depend on the project or its plan, so a change to what the
// steps do has to be carried over here by hand.
void TidyFlow::whySafe() {
    const std::vector<Dialog::Item> rows{
        {L::t("The live site", "الموقع المنشور"), L::t("Never sent online by these steps", "لا تنشر هذه الخطوات شيئًا إليه"),
         L::t("Never touched", "لا يُمس")},
        {L::t("Your commits", "إيداعاتك"), L::t("Saved online before anything else", "تُحفظ على الإنترنت قبل أي شيء آخر"),
         L::t("Saved first", "تُحفظ أولًا")},
        {L::t("Removed folders", "المجلدات المزالة"), L::t("Spare copies and downloads", "النسخ الزائدة والتنزيلات"),
         L::t("Trash, with Undo", "سلة المهملات، مع التراجع")},
        {L::t("Files not in Git", "الملفات خارج Git"), L::t("Notes, screenshots and the like", "الملاحظات ولقطات الشاشة وما شابه"),
         L::t("Left alone", "تبقى كما هي")},
    };
    host_->inform({Dialog::heading(L::t("Why it's safe", "لماذا هذا آمن"),
                               L::t("Ostrel Zoru only does what can't lose your work, in an order that keeps it that way.",
                                    "لا يفعل Ostrel Zoru إلا ما لا يُضيّع عملك، وبترتيب يُبقيه كذلك."),
                               560, QStringLiteral("checkmark.shield")),
                   Dialog::itemList(rows, 4), Dialog::buttons({Dialog::closeButton(L::t("Got it", "فهمت"), true)})},
                  560);
}
