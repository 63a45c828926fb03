#include "ui/window/MainWindowController.h"

#include "language/L.h"
#include "ui/detail/Modal.h"
#include "ui/window/Background.h"
#include "ui/window/DialogBody.h"
#include "ui/window/state/DialogRules.h"

#include <QLabel>
#include <QProgressBar>

namespace {

// The orb of the busy form: a bar until the views' progress orb replaces it.
// Values are 0 to 1; without a known end it runs without one.
QProgressBar* makeOrb(bool known, double start) {
    auto* orb = new QProgressBar;
    orb->setTextVisible(false);
    orb->setFixedHeight(8);
    if (known) {
        orb->setRange(0, 1000);
        orb->setValue(static_cast<int>(start * 1000));
    } else {
        orb->setRange(0, 0);
    }
    return orb;
}

}  // namespace

MainWindowController::Busy MainWindowController::startBusy(Modal* modal, DialogBody* body, const BusyForm& form) {
    if (modal) modal->setBusy(true);
    if (auto id = idOf(modal)) dialogs_.setBusy(*id, true);

    QProgressBar* orb = makeOrb(form.known, form.start);
    std::vector<QWidget*> views;
    if (form.heading) views.push_back(form.heading);
    views.push_back(orb);
    QLabel* status = nullptr;
    if (form.status) {
        status = new QLabel(QString::fromStdString(L::digits(*form.status)));
        status->setAlignment(Qt::AlignCenter);
        status->setWordWrap(true);
        views.push_back(status);
    }
    body->set(views);
    if (form.bar && reportToBar) reportToBar(form.bar);

    QPointer<QProgressBar> weakOrb(orb);
    QPointer<QLabel> weakStatus(status);
    const bool known = form.known;
    const double start = form.start;
    Busy busy;
    busy.say = [this, weakOrb, weakStatus, known, start](std::optional<std::string> text,
                                                        std::optional<double> fraction) {
        background::post(this, [weakOrb, weakStatus, known, start, text, fraction] {
            if (text && weakStatus) weakStatus->setText(QString::fromStdString(L::digits(*text)));
            if (fraction && known && weakOrb)
                weakOrb->setValue(static_cast<int>(dialog_rules::orbValue(start, *fraction) * 1000));
        });
    };
    QPointer<Modal> weakModal(modal);
    const bool toldBar = form.bar.has_value();
    busy.finish = [this, weakModal, toldBar] {
        if (weakModal) {
            weakModal->setBusy(false);
            if (auto id = idOf(weakModal)) dialogs_.setBusy(*id, false);
        }
        if (toldBar && reportToBar) reportToBar(std::nullopt);
    };
    return busy;
}

void MainWindowController::runBusyWork(std::function<std::function<void()>(const Say&)> work, const Busy& busy) {
    Say say = busy.say;
    std::function<void()> finish = busy.finish;
    background::run(
        this, [work = std::move(work), say] { return work(say); },
        [finish](std::function<void()> done) {
            finish();
            done();
        });
}
