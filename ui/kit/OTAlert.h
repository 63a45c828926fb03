#pragma once
// The kit's alerts: one way to ask, warn and report, with the same words,
// button order and keys everywhere. The affirmative button is trailing and
// answers `firstButton`; the cancel button takes Escape. In a destructive alert
// Return and Escape both cancel, and only Ctrl+Backspace or a click confirms.
// Shown window-modal on a window when one is given, as a sheet at the top of
// its middle, else application-modal. The app's icon leads the words.

#include "ui/kit/OTTone.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class OTButton;
class OTField;
class QHBoxLayout;
class QVBoxLayout;

namespace OTAlert {

QString cancelWord();
QString tryAgainWord();
QString okWord();

enum class Style { warning, informational, critical };
// The response codes: the affirmative button, the cancel button.
inline constexpr int firstButton = 1000;
inline constexpr int secondButton = 1001;

class Dialog : public QDialog {
public:
    static constexpr int iconSize = 48;
    Dialog(const QString& message, const QString& detail, Style style, QWidget* parent = nullptr);
    // The affirmative button first; the cancel button (Escape) second.
    OTButton* addButton(const QString& title, bool destructive = false);
    void setDestructiveKeys(bool on) { destructiveKeys_ = on; }
    void setAccessory(QWidget* accessory);
    Style style() const { return style_; }
    const QString& message() const { return message_; }
    const QString& detail() const { return detail_; }
    OTButton* button(int index) const;
    int buttonCount() const { return static_cast<int>(buttons_.size()); }
    bool isDestructive() const { return destructive_; }
    // The Return/Escape rules in one place (tests drive them too).
    void keyPressEvent(QKeyEvent* event) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString message_;
    QString detail_;
    Style style_;
    QVBoxLayout* column_;
    QHBoxLayout* row_;
    std::vector<OTButton*> buttons_;
    bool destructiveKeys_ = false;
    bool destructive_ = false;
};

// Built, not shown; the caller runs it and reads `firstButton` (accepted).
Dialog* make(const QString& message, const std::optional<QString>& detail, const QString& action,
             const std::optional<QString>& cancel = cancelWord(), bool destructive = false, OTTone tone = OTTone::warn,
             QWidget* parent = nullptr);
// `done` runs exactly once: true when accepted. With a window it returns at
// once; without, it runs modally and calls `done` before returning.
void confirm(const QString& message, const std::optional<QString>& detail, const QString& action, const QString& cancel,
             bool destructive, QWidget* in, std::function<void(bool)> done);
// One "OK" button; with `retry`, "Try again" and "Cancel", and `retry` runs once when accepted.
void problem(const QString& message, const std::optional<QString>& detail, QWidget* in, std::function<void()> retry = {});
// `done` gets the text trimmed, or nothing when cancelled or blank.
void askForText(const QString& message, const std::optional<QString>& detail, const QString& placeholder, const QString& text,
                const QString& action, QWidget* in, std::function<void(std::optional<QString>)> done);

// Tests: the alert most recently shown by confirm, problem or askForText.
QPointer<Dialog> lastShown();

}  // namespace OTAlert
