#pragma once
// A round dot in a palette role: a key beside a figure or a state.

#include "ui/views/rules/Ink.h"

#include <QWidget>

class DotView : public QWidget {
    Q_OBJECT
public:
    explicit DotView(Ink ink, int size = 6, QWidget* parent = nullptr);
    void setInk(Ink ink);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Ink ink_;
};
