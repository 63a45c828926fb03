#pragma once
// A score from 0 to 100 as a ring that fills clockwise from twelve o'clock,
// the number in its centre: red-toned up to 39, amber to 69, green from 70.
// Without a score only the empty track shows.

#include "ui/kit/OT.h"

#include <QWidget>

#include <functional>
#include <optional>

class OTScoreRing : public QWidget {
public:
    // What a ring says: its score ("Score 73 out of 100") and that it has
    // none yet; asked at every assignment, so the language of the moment.
    struct Words {
        std::function<QString(int score)> score;
        std::function<QString()> none;
    };
    // The kit's own words.
    static Words standardWords();

    explicit OTScoreRing(QWidget* parent = nullptr);
    explicit OTScoreRing(Words words, QWidget* parent = nullptr);
    // Every assignment repaints and renews the accessible name.
    void setScore(std::optional<int> score);
    QSize sizeHint() const override { return {96, 96}; }
    static const OT::Pair& color(int score);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Words words_;
    std::optional<int> score_;
};
