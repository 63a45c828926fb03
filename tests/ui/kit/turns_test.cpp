#include "kit_test_support.h"

#include "ui/kit/OTTurns.h"

#include <QPaintEvent>
#include <QTimer>

#include <string>
#include <vector>

using namespace kit_test;

namespace {

using Turns = KitTest;

class Counted : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

void runUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i) QApplication::processEvents();
}

// Each piece that changes the window finds the frame the piece before it
// made dirty already drawn: pieces never share a turn. (Pieces on zero
// timers of their own all ran in one turn, before any frame.)
TEST_F(Turns, EachPieceRunsAfterTheFrameOfThePieceBefore) {
    Counted view;
    view.resize(40, 40);
    view.show();
    runUntil([&] { return view.paints > 0; });
    QObject owner;
    std::vector<int> paintsSeen;
    for (int i = 0; i < 4; ++i)
        OTTurns::later(&owner, [&] {
            paintsSeen.push_back(view.paints);
            view.update();
        });
    runUntil([&] { return paintsSeen.size() == 4 && OTTurns::waiting() == 0; });
    ASSERT_EQ(paintsSeen.size(), 4U);
    for (std::size_t i = 1; i < paintsSeen.size(); ++i) EXPECT_GT(paintsSeen[i], paintsSeen[i - 1]) << "piece " << i;
}

// Pieces run in the order asked, also those asked by a running piece, which
// wait for those asked before them; a piece whose guard has gone is dropped.
TEST_F(Turns, PiecesRunInOrderWhileTheirGuardLives) {
    QObject kept;
    auto* dropped = new QObject;
    std::string ran;
    OTTurns::later(&kept, [&] {
        ran += 'a';
        OTTurns::later(&kept, [&] { ran += 'd'; });
    });
    OTTurns::later(dropped, [&] { ran += 'x'; });
    OTTurns::later(&kept, [&] { ran += 'b'; });
    OTTurns::later(&kept, [&] { ran += 'c'; });
    delete dropped;
    OTTurns::later(nullptr, [&] { ran += 'y'; });
    runUntil([&] { return OTTurns::waiting() == 0; });
    EXPECT_EQ(ran, "abcd");
}

// A zero timer started by other code still gets its turn between pieces:
// the queue does not hold the event loop to itself.
TEST_F(Turns, OtherTimersRunBetweenPieces) {
    QObject owner;
    std::string ran;
    OTTurns::later(&owner, [&] {
        ran += '1';
        QTimer::singleShot(0, &owner, [&] { ran += 't'; });
    });
    for (char c : std::string("234")) OTTurns::later(&owner, [&ran, c] { ran += c; });
    runUntil([&] { return OTTurns::waiting() == 0 && ran.size() == 5; });
    ASSERT_EQ(ran.size(), 5U);
    EXPECT_EQ(ran.front(), '1');
    EXPECT_NE(ran.back(), 't') << ran;
}

}  // namespace
