#include "ui/kit/OTTurns.h"

#include <QCoreApplication>
#include <QTimer>

#include <deque>
#include <utility>

namespace {

// One timer for every piece. Qt runs every timer that is due in one go, so
// pieces on timers of their own would all run in the same turn; this one
// timer is due again only after it has run, by which time the frame is drawn.
class Queue : public QObject {
public:
    Queue() : QObject(QCoreApplication::instance()) {
        timer_.setSingleShot(true);
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, [this] { runOne(); });
    }

    void add(QObject* guard, std::function<void()> work) {
        pieces_.push_back({QPointer<QObject>(guard), std::move(work)});
        if (!timer_.isActive()) timer_.start();
    }

    int size() const { return static_cast<int>(pieces_.size()); }

private:
    struct Piece {
        QPointer<QObject> guard;
        std::function<void()> work;
    };

    void runOne() {
        // Pieces whose owner has gone are dropped without taking a turn.
        while (!pieces_.empty() && !pieces_.front().guard) pieces_.pop_front();
        if (pieces_.empty()) return;
        Piece piece = std::move(pieces_.front());
        pieces_.pop_front();
        // Started first: a piece may ask for more, or run a nested event loop.
        if (!pieces_.empty()) timer_.start();
        piece.work();
        if (!pieces_.empty() && !timer_.isActive()) timer_.start();
    }

    QTimer timer_;
    std::deque<Piece> pieces_;
};

Queue& queue() {
    // Owned by the application object, so it goes with it; made again for
    // a later application (tests make several).
    static QPointer<Queue> shared;
    if (!shared) shared = new Queue;
    return *shared;
}

}  // namespace

namespace OTTurns {

void later(QObject* guard, std::function<void()> work) {
    if (!guard) return;
    queue().add(guard, std::move(work));
}

int waiting() { return queue().size(); }

}  // namespace OTTurns
