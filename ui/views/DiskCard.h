#pragma once
// The startup disk's use and free space, at the foot of the sidebar.

#include "ui/views/Bars.h"

#include <QWidget>

#include <cstdint>
#include <optional>

class InkLabel;

// The startup disk at the foot of the sidebar.
class DiskCard : public QWidget {
    Q_OBJECT
public:
    explicit DiskCard(QWidget* parent = nullptr);
    // `toFree` none: not known yet (no scan has answered).
    void show(std::optional<std::int64_t> toFree);
    // For callers that already know the disk (tests, the demo).
    void show(std::int64_t total, std::int64_t free, std::optional<std::int64_t> toFree);
    SpaceBar* bar() const { return bar_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SpaceBar* bar_;
    InkLabel* used_;
    InkLabel* free_;
};
