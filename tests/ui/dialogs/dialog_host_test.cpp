// The dialog host's own guarantees, whatever flow uses it: a primary action
// pressed again while its work runs does nothing, by button, by key or in
// code, and presses count again once the work has ended.

#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/DialogBody.h"
#include "ui/dialogs/DialogHost.h"
#include "ui/dialogs/Modal.h"
#include "ui/kit/Background.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTField.h"
#include "ui/kit/OTMotion.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 10'000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

struct Still {
    Still() { OTMotion::setStillForTesting(true); }
    ~Still() { OTMotion::setStillForTesting(std::nullopt); }
};

TEST(DialogHostPresses, APrimaryPressedAgainWhileItsWorkRunsDoesNothing) {
    Still still;
    // Two ways work runs in a dialog: the host's busy form on the thread
    // pool, and a flow's own job that only marks the dialog busy.
    enum class Busy { hostsForm, markedDialog };
    for (Busy way : {Busy::hostsForm, Busy::markedDialog}) {
        SCOPED_TRACE(way == Busy::hostsForm ? "the host's busy form" : "a dialog marked busy");
        QWidget root;
        root.resize(900, 700);
        root.show();
        DialogHost host(&root, nullptr);
        auto* body = new DialogBody;
        auto* go = new OTButton(u"Go"_s, OTButton::Kind::primary);
        auto* field = new OTField;
        body->set({field, Dialog::buttons({Dialog::closeButton("Cancel", false), go})});
        Modal* modal = host.present(body);
        QObject::connect(go, &OTButton::clicked, &host, [&host] { host.pressPrimary(); });
        host.pressOnReturn(field);

        std::atomic<bool> release{false};
        std::atomic<bool> ended{false};
        int started = 0;
        host.setPrimary(modal, [&] {
            ++started;
            if (way == Busy::hostsForm) {
                DialogHost::BusyForm form;
                host.runBusy<int>(
                    modal, body, form,
                    [&release](const DialogHost::Say&) {
                        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        return 0;
                    },
                    [&ended](int) { ended = true; });
            } else {
                modal->setBusy(true);
            }
        });

        go->click();
        ASSERT_EQ(started, 1);
        // Again, each way a user or a flow can.
        go->click();
        host.pressPrimary();
        QTest::keyClick(modal, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(started, 1);
        EXPECT_TRUE(host.isOpen(modal));

        // Once the work has ended a press counts again.
        if (way == Busy::hostsForm) {
            release = true;
            ASSERT_TRUE(waitFor([&] { return ended.load(); }));
        } else {
            modal->setBusy(false);
        }
        host.pressPrimary();
        EXPECT_EQ(started, 2);
        release = true;
        Background::finishAll();
    }
}

}  // namespace
