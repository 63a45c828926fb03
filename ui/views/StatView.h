#pragma once
// The dashboard's figures.

#include "ui/views/CountingLabel.h"

#include <QWidget>

#include <optional>
#include <string>

// One dashboard figure: a counting number over its caption.
class StatView : public QWidget {
    Q_OBJECT
public:
    explicit StatView(const std::string& caption, QWidget* parent = nullptr);
    void set(double value, bool animated = true);
    CountingLabel* number() const { return number_; }
    InkLabel* caption() const { return caption_; }
    std::optional<double> value() const { return value_; }

private:
    CountingLabel* number_;
    InkLabel* caption_;
    std::optional<double> value_;
};
