#pragma once
// Work the GUI thread does a piece at a time. Pieces asked for with `later`
// run one per turn of the event loop, in the order asked, each after the
// frame the one before made dirty has been drawn: however many parts of the
// window have pieces waiting (a page built in parts, a result applied in
// steps, workers' answers), no turn runs more than one of them, so the window
// never holds for the sum of several. GUI thread only.

#include <QPointer>

#include <functional>

namespace OTTurns {

// Runs `work` on a later turn, unless `guard` is gone by then.
void later(QObject* guard, std::function<void()> work);
// Pieces waiting (for tests).
int waiting();

}  // namespace OTTurns
