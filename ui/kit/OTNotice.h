#pragma once
// Small composite views that report a state in a tone: an inline notice
// banner, a status line, a one-pixel divider and a stat tile whose number
// can count up.

#include "ui/kit/OTSurfaces.h"
#include "ui/kit/OTTone.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class OTButton;
class OTIconButton;
class OTOrbLoader;
class OTTextLabel;

// A tone symbol, an optional bold title, a wrapping message, an optional
// action and close button, on the tone's wash with a hairline rim.
class OTNotice : public QWidget {
public:
    explicit OTNotice(const QString& message, OTTone tone = OTTone::info, const std::optional<QString>& title = std::nullopt,
                      const std::optional<QString>& action = std::nullopt, bool closable = false, QWidget* parent = nullptr);
    OTTone tone() const { return tone_; }
    OTTextLabel* message() const { return message_; }
    OTButton* actionButton() const { return actionButton_; }
    OTIconButton* closeButton() const { return closeButton_; }
    // Each press of the action; the notice stays.
    std::function<void()> onAction;
    // Once, when the close button is first pressed, before the notice fades out
    // and leaves its parent. Further presses during the fade do nothing.
    std::function<void()> onClose;
    void close();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    OTTone tone_;
    OTTextLabel* message_;
    OTButton* actionButton_ = nullptr;
    OTIconButton* closeButton_ = nullptr;
    bool closing_ = false;
};

// One or two lines of status led by a tone dot, or by a small spinning orb
// while the tone is `info` (work in progress).
class OTStatusLine : public QWidget {
public:
    explicit OTStatusLine(const QString& text = {}, OTTone tone = OTTone::neutral, QWidget* parent = nullptr);
    // Shows the text (the language's digits) in the tone; the tool tip and
    // accessible name keep the text as given.
    void set(const QString& text, OTTone tone = OTTone::neutral);
    OTTone tone() const { return tone_; }
    OTTextLabel* label() const { return label_; }
    OTTintedView* dot() const { return dot_; }
    OTOrbLoader* spinner() const { return spinner_; }

private:
    OTTintedView* dot_;
    OTOrbLoader* spinner_;
    OTTextLabel* label_;
    OTTone tone_ = OTTone::neutral;
};

// A `line` hairline, 1 px high (or wide when vertical); the length is the layout's.
class OTDivider : public QWidget {
public:
    explicit OTDivider(bool vertical = false, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A card with a large number and a caption, optionally led by a tone symbol.
class OTStatTile : public OTCard {
public:
    OTStatTile(const QString& value, const QString& caption, const std::optional<QString>& symbol = std::nullopt,
               OTTone tone = OTTone::neutral, QWidget* parent = nullptr);
    OTTextLabel* value() const { return value_; }
    OTTextLabel* caption() const { return caption_; }
    // Counts the number up over 0.7 s; the accessible name says the final
    // number at once.
    void set(double number, std::function<QString(double)> format);

private:
    OTTextLabel* value_;
    OTTextLabel* caption_;
    QString rawCaption_;
};
