#pragma once
// Helpers for the kit's widget tests: a fixed look per test, hover by event,
// and colours read back from grab() at a point.

#include "ui/kit/OT.h"
#include "ui/kit/OTMotion.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QWidget>

namespace kit_test {

// A light desktop, no app look, motion allowed on a stepped clock.
class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        OT::setSystemDarkForTesting(false);
        OT::apply(OT::Look::system);
        OTMotion::setStillForTesting(false);
    }
    void TearDown() override {
        OT::apply(OT::Look::system);
        OT::setSystemDarkForTesting(std::nullopt);
        OTMotion::setStillForTesting(std::nullopt);
    }
    OTMotion::ScopedManualClock clock;
};

inline QColor at(QWidget& w, int x, int y) { return w.grab().toImage().pixelColor(x, y); }

// The colour a translucent fill shows over a backdrop, as grab() composes it
// (grab() starts from the window colour of the widget's palette).
inline QColor over(const QColor& fill, const QColor& backdrop) {
    const double a = fill.alphaF();
    auto mix = [a](int f, int b) { return static_cast<int>(std::lround(f * a + b * (1 - a))); };
    return QColor(mix(fill.red(), backdrop.red()), mix(fill.green(), backdrop.green()), mix(fill.blue(), backdrop.blue()));
}

inline bool near(const QColor& a, const QColor& b, int tolerance = 2) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

inline void hover(QWidget& w, bool inside) {
    if (inside) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(&w, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&w, &leave);
    }
}

// Paints `w` on a known opaque backdrop so translucent fills can be checked.
class Backdrop : public QWidget {
public:
    explicit Backdrop(QColor color) : color_(color) {
        QPalette p = palette();
        p.setColor(QPalette::Window, color);
        setPalette(p);
        setAutoFillBackground(true);
    }
    QColor color_;
};

}  // namespace kit_test

#define EXPECT_COLOR_NEAR(a, b) EXPECT_TRUE(kit_test::near((a), (b))) << (a).name().toStdString() << " vs " << (b).name().toStdString()
