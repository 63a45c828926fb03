#pragma once
// The app's own check box and the list of the free-up dialog: one row per
// folder that can go to the Trash, each ticked at first, with its name, a
// detail line and its size; "Show all" past the seventh row. A long list
// shown whole grows to the room its dialog has in the window and scrolls
// past that, under a header that stays. The owner reads the ticked folders,
// their count and bytes. Main thread only.

#include "ui/dialogs/rules/FreeUpModel.h"

#include <QAbstractButton>
#include <QWidget>

class QScrollArea;

#include <functional>
#include <set>
#include <string>
#include <vector>

// A 16-point rounded square drawn by the app: filled with the accent and a
// tick when on (at 40 % when disabled), an outline when off.
class TickBox : public QAbstractButton {
    Q_OBJECT
public:
    explicit TickBox(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class FreeUpList : public QWidget {
    Q_OBJECT
public:
    explicit FreeUpList(std::vector<FreeUp::Item> items);

    const FreeUp::ListModel& model() const { return model_; }
    const std::set<std::string>& ticked() const { return model_.ticked(); }
    void setTicked(std::set<std::string> ticked);
    std::int64_t tickedBytes() const { return model_.tickedBytes(); }
    int tickedCount() const { return model_.tickedCount(); }

    // After each tick or untick by the user.
    std::function<void()> onChange;

    // The tick boxes on screen, in row order (tests).
    std::vector<TickBox*> boxes() const { return boxes_; }
    void showAllPressed();
    // The box the rows scroll in, once all are shown and they are many.
    QScrollArea* rowsBox() const { return rowsBox_; }
    // Outside a dialog, the tallest the box grows.
    static constexpr int standaloneHeight = 360;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void fitRows();

    FreeUp::ListModel model_;
    QWidget* holder_ = nullptr;
    QScrollArea* rowsBox_ = nullptr;
    QObject* watched_ = nullptr;
    std::vector<TickBox*> boxes_;
};
