#pragma once
// The dashboard's figures, and the grid that holds them.

#include "ui/views/CountingLabel.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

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

// The figures in one row when every caption keeps its one line there, else
// in as few rows as let them, lined up in columns; leading-aligned and
// mirrored in right-to-left. Its height follows its width.
class StatGridView : public QWidget {
    Q_OBJECT
public:
    explicit StatGridView(QWidget* parent = nullptr);
    // Takes the figure (a StatView, or any widget holding one).
    void add(QWidget* figure);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::vector<QWidget*> shown() const;
    int perRow(int width) const;
    // Lays the figures out at `width` (moving them when `apply`); the height taken.
    int place(int width, bool apply) const;
    std::vector<QWidget*> figures_;
};
