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
    explicit OTScoreRing(QWidget* parent = nullptr);
    // Every assignment repaints and renews the accessible name.
    void setScore(std::optional<int> score);
    QSize sizeHint() const override { return {96, 96}; }
    static const OT::Pair& color(int score);
    // Replaceable texts for every ring: "Score %d out of 100", "No score yet".
    static std::function<QString(int)> spoken;
    static std::function<QString()> noScore;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<int> score_;
};
