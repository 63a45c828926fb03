#pragma once
// A dashboard number that counts to its new value.

#include "ui/views/Labels.h"
#include "ui/views/rules/ViewRules.h"

#include <QTimer>

#include <functional>
#include <string>

// A number that counts to its new value over 0.9 s (at once when motion is
// reduced or not asked for).
class CountingLabel : public InkLabel {
    Q_OBJECT
public:
    explicit CountingLabel(const QFont& font, Ink ink = Ink::text, QWidget* parent = nullptr);
    void set(double target, bool animated);
    double value() const { return value_; }
    std::function<std::string(double)> format = [](double v) { return Counting::plain(v); };
    bool counting() const { return timer_.isActive(); }

private:
    void step();
    void show(double v);
    QTimer timer_;
    double value_ = 0;
    double start_ = 0, target_ = 0, startedAt_ = 0;
};
