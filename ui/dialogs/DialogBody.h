#pragma once
// The body of the main window's one dialog: the dialog's views in a scrolling
// column, with a last view marked as the button row kept fixed under it. The
// column's height is capped from the screen so a long dialog never grows past
// it. Main thread only.

#include <QWidget>

#include <optional>
#include <vector>

class QScrollArea;

class DialogBody : public QWidget {
    Q_OBJECT
public:
    DialogBody();

    // Replaces everything shown with `views` (ownership passes to the body).
    // A last view named Dialog::buttonsID becomes the fixed footer.
    void set(const std::vector<QWidget*>& views);
    // Recomputes the column's cap from the screen and the footer.
    void updateCap();

    QWidget* buttonsRow() const { return footer_; }
    QWidget* column() const { return column_; }
    const std::vector<QWidget*>& shown() const { return shown_; }
    int cap() const { return cap_; }

    // The tallest a dialog card may be, from the window's screen (else the
    // main screen, else a 900-point one).
    static double tallest(const QWidget* window = nullptr);
    // A screen height used instead of the real one when set; the app never sets it.
    static std::optional<double> screenHeightOverride;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::optional<double> screenHeight() const;

    QWidget* column_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* footer_ = nullptr;
    std::vector<QWidget*> shown_;
    int cap_ = 600;
};
