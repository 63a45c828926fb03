/*
 * Replaces a dialog's content with a progress orb and status text while work runs in the
 * background. startBusy marks the dialog busy and returns two closures: say, which posts progress
 * to the widgets, and finish, which lifts the busy state. runBusyWork hands say to the work, which
 * returns a closure for its result; finish runs before that closure.
 */
#include "ui/window/MainWindowController.h"

#include "language/L.h"
#include "ui/dialogs/Modal.h"
#include "ui/kit/Background.h"
#include "ui/window/DialogBody.h"
#include "ui/window/state/DialogRules.h"
#include "ui/kit/OTOrbLoader.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

// The busy form's orb, centred in a row that spans the dialog: a known
// fraction shows as progress, work without a known end assembles.
class WorkOrb final : public QWidget {
public:
    WorkOrb(bool known, double start) : orb_(new OTOrbLoader(96, known ? OTOrbLoader::Mode::progress : OTOrbLoader::Mode::assemble)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        row->addWidget(orb_);
        row->addStretch(1);
        setValue(start);
    }
    void setValue(double value) { orb_->setProgress(value); }
    double value() const { return orb_->progress(); }

private:
    // The layout gives this widget ownership of the orb, so it needs no delete.
    OTOrbLoader* orb_;
};

}  // namespace

MainWindowController::Busy MainWindowController::startBusy(Modal* modal, DialogBody* body, const BusyForm& form) {
    if (modal) modal->setBusy(true);
    if (auto id = idOf(modal)) dialogs_.setBusy(*id, true);

    auto* orb = new WorkOrb(form.known, form.start);
    std::vector<QWidget*> views;
    if (form.heading) views.push_back(form.heading);
    views.push_back(orb);
    QLabel* status = nullptr;
    // Without a first status text no label is made, and texts sent later through say are dropped.
    if (form.status) {
        status = new QLabel(QString::fromStdString(L::digits(*form.status)));
        status->setAlignment(Qt::AlignCenter);
        status->setWordWrap(true);
        // The column lays its views from the leading edge: centred here.
        views.push_back(centred(status, 560));
    }
    body->set(views);
    if (form.bar && reportToBar_) reportToBar_(true, form.bar, std::nullopt);

    QPointer<WorkOrb> weakOrb(orb);
    QPointer<QLabel> weakStatus(status);
    const bool known = form.known;
    const double start = form.start;
    Busy busy;
    busy.say = [this, weakOrb, weakStatus, known, start](std::optional<std::string> text,
                                                        std::optional<double> fraction) {
        // Posted, because say is called from background work and widgets may only be touched on
        // the interface thread. The weak pointers cover a form replaced or closed before the post
        // arrives.
        Background::post(this, [weakOrb, weakStatus, known, start, text, fraction] {
            if (text && weakStatus) weakStatus->setText(QString::fromStdString(L::digits(*text)));
            // Fractions are ignored for work without a known end, whose orb does not show
            // progress.
            if (fraction && known && weakOrb) weakOrb->setValue(DialogRules::orbValue(start, *fraction));
        });
    };
    QPointer<Modal> weakModal(modal);
    // Remembered so that finish clears the bar only if this work had a text for it.
    const bool toldBar = form.bar.has_value();
    busy.finish = [this, weakModal, toldBar] {
        if (weakModal) {
            weakModal->setBusy(false);
            if (auto id = idOf(weakModal)) dialogs_.setBusy(*id, false);
        }
        if (toldBar && reportToBar_) reportToBar_(false, std::nullopt, std::nullopt);
    };
    return busy;
}

void MainWindowController::runBusyWork(std::function<std::function<void()>(const Say&)> work, const Busy& busy) {
    Say say = busy.say;
    std::function<void()> finish = busy.finish;
    Background::run(
        this, [work = std::move(work), say] { return work(say); },
        [finish](std::function<void()> done) {
            // The busy state is lifted first, because the result's closure may close the dialog or
            // give it new content.
            finish();
            done();
        });
}
