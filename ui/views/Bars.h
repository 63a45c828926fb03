#pragma once
// Thin bars that show shares of space: one share, or bytes split by kind.

#include "ui/views/rules/ViewRules.h"

#include <QWidget>

#include <vector>

// A thin rounded bar filled to a share.
class ShareBar : public QWidget {
    Q_OBJECT
public:
    explicit ShareBar(QWidget* parent = nullptr);
    void setShare(double share);
    double share() const { return share_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double share_ = 0;
};

// A bar split into coloured parts by bytes.
class SpaceBar : public QWidget {
    Q_OBJECT
public:
    explicit SpaceBar(QWidget* parent = nullptr);
    void setShares(std::vector<SpaceShare> shares);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<SpaceShare> shares_;
};
