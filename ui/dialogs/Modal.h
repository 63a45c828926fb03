#pragma once
// The main window's dialog frame: a dimmed overlay over the window's content
// with one card in its centre holding the dialog. An ordinary child widget,
// not a separate window. Escape and a click outside the card close it unless
// it is busy; a close asked for in code or by a button always closes it.
// While it is up the window's keyboard focus stays inside it, so Return and
// Escape answer wherever the focus was left. Main thread only.

#include <QWidget>

#include <functional>

class Modal : public QWidget {
    Q_OBJECT
public:
    // `width`: the card's exact width.
    explicit Modal(QWidget* content, double width = 620);

    // Covers `host` (following its size) and takes the keyboard focus.
    void present(QWidget* host);
    // Calls onClose first (once), then fades the overlay out and removes it
    // (at once when motion is reduced).
    Q_SLOT void closeModal();
    // Busy: work runs that one of its buttons started. The buttons on the
    // card then press nothing more (a second click of the same gesture, or
    // another action of the same dialog, would start work beside it); the
    // busy form that replaces them brings its own.
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }

    std::function<void()> onClose;
    QWidget* card() const { return card_; }
    // The tallest the card may be now, from its window and screen.
    int cardRoom() const { return room_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitToHost();
    void keepFocus(QWidget* now);
    bool answers(QKeyEvent* event);

    QWidget* dim_;
    QWidget* card_;
    bool busy_ = false;
    bool closing_ = false;
    int room_ = 0;
    QMetaObject::Connection focusWatch_;
};
