#pragma once
// The one way back to the GUI thread: core work runs on the global thread
// pool and its result comes back to the GUI thread as a piece of work on a
// turn of its own (OTTurns), guarded by a QPointer, so a window that has gone
// drops the result instead of crashing. The work gets values, never the
// window's fields; long work also gets a std::stop_token, so that it can end
// early when asked.

#include "ui/kit/OTTurns.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <memory>
#include <utility>

namespace Background {

template <class Work, class Done>
void run(QObject* guard, Work work, Done done) {
    QPointer<QObject> owner(guard);
    auto doneHere = std::make_shared<Done>(std::move(done));
    QThreadPool::globalInstance()->start([owner, work = std::move(work), doneHere]() mutable {
        auto result = std::make_shared<decltype(work())>(work());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [owner, doneHere, result] {
                // A piece of the GUI thread's work like any other: a result
                // arriving while the window applies another in steps waits
                // for the turn after the step under way and its frame.
                OTTurns::later(owner.data(), [doneHere, result] { (*doneHere)(std::move(*result)); });
            },
            Qt::QueuedConnection);
    });
}

// Waits until no work started here is left running. The quit path calls it
// (after asking the work to stop) before the process-wide caches the work
// writes to are torn down. GUI thread only; work must never wait for it.
inline void finishAll() { QThreadPool::globalInstance()->waitForDone(); }

// Runs `work` on the thread pool that finishAll waits for, with nothing to
// bring back. Safe from any thread.
template <class Work>
void start(Work work) {
    QThreadPool::globalInstance()->start(std::move(work));
}

// Runs `update` on the GUI thread later, for as long as the app runs. Safe
// from any thread.
template <class Update>
void post(Update update) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(update), Qt::QueuedConnection);
}

// Runs `update` on the GUI thread later, while `guard` lives. Safe from any thread.
template <class Update>
void post(QObject* guard, Update update) {
    QPointer<QObject> owner(guard);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [owner, update = std::move(update)]() mutable {
            if (owner) update();
        },
        Qt::QueuedConnection);
}

}  // namespace Background
