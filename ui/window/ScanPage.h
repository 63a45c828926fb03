#pragma once
// The scanning page: a ring that fills with the scan's progress, the count
// line and the name line.

#include "ui/views/Theme.h"

#include <QWidget>

class ScanPage : public QWidget {
    Q_OBJECT
public:
    explicit ScanPage(QWidget* parent = nullptr);
    void show(const std::string& count, const std::string& name, double fraction);
    QString countText() const { return count_->text(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    InkLabel* count_;
    InkLabel* name_;
    double fraction_ = 0;
};
