#pragma once
// A dialog's yes/no choice drawn with the kit: the tick box beside its
// sentence, which wraps within the dialog. A click on the sentence ticks as
// a click on the box does; while disabled the sentence is dimmed and neither
// answers. Main thread only.

#include <QWidget>

class InkLabel;
class QSpacerItem;
class TickBox;

class TickOption : public QWidget {
    Q_OBJECT
public:
    explicit TickOption(const QString& text, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    bool isChecked() const;
    void setChecked(bool on);
    TickBox* box() const { return box_; }
    InkLabel* label() const { return label_; }

signals:
    // After every change of the tick, by the user or in code.
    void toggled(bool on);

protected:
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void placeBox();
    TickBox* box_;
    InkLabel* label_;
    QSpacerItem* aboveBox_;
};
