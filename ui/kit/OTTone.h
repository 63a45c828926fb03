#pragma once
// Tones colour every status mark of the kit (notices, toasts, badges, stat
// tiles, alerts); pills are the kit's smallest text marks: a badge in a
// tone's colours, and a key cap that shows a shortcut and speaks it in words.

#include "ui/kit/OT.h"

#include <QFont>
#include <QString>
#include <QWidget>

class QLabel;

enum class OTTone { neutral, info, ok, warn, danger };

namespace OTTones {
const OT::Pair& color(OTTone tone);  // marks, icons, dots
const OT::Pair& ink(OTTone tone);    // text
QString symbol(OTTone tone);         // a kit symbol name
// The tone's colour at alpha 0.10 (light) / 0.14 (dark); neutral: `fill`.
OT::Pair wash(OTTone tone);
}  // namespace OTTones

// A capsule 20 px high with one line of text; at least 20 px wide. The text
// shown takes the language's digits; the tool tip and the accessible name
// keep the text as given.
class OTPill : public QWidget {
public:
    OTPill(const QString& text, const QFont& font, double padding, double radius, QWidget* parent = nullptr);
    QLabel* label() const { return label_; }
    QString stringValue() const;
    // Shown unchanged (no digit conversion); the tool tip keeps the first text.
    void setStringValue(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The fill and rim the pill paints, under its look; a bare pill paints none.
    virtual QColor fill() const { return {}; }
    virtual QColor rim() const { return {}; }
    virtual QColor text() const;
    void restyle();
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* label_;
    double padding_;
    double radius_;
};

class OTBadge : public OTPill {
public:
    explicit OTBadge(const QString& text, OTTone tone = OTTone::neutral, QWidget* parent = nullptr);
    OTTone tone() const { return tone_; }
    void setTone(OTTone tone);

protected:
    QColor fill() const override;
    QColor text() const override;

private:
    OTTone tone_;
};

class OTKeyCap : public OTPill {
public:
    enum Modifier { control = 1, option = 2, shift = 4, command = 8, capsLock = 16, function = 32 };
    explicit OTKeyCap(const QString& text, QWidget* parent = nullptr);
    // "⌃⌥⇧⌘" in that order for the flags present, then the key upper-cased
    // (one space: "␣"). Other flags add nothing.
    static QString keys(const QString& key, int modifiers);
    // "Command-Shift-K": signs in the order they stand, the rest last.
    static QString spoken(const QString& text);

protected:
    QColor fill() const override;
    QColor rim() const override;
    QColor text() const override;
};
