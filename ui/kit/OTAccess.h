#pragma once
// Spoken announcements (a toast, a finished job). Qt 6.4 has no announcement
// event, so the text goes to the focused widget's accessible description
// change, which screen readers on the desktop read, and to a replaceable
// hook that tests read.

#include <QAccessible>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace OTAccess {

// `from` names the widget the text belongs to (may be null).
void announce(const QString& text, QWidget* from = nullptr);

using Hook = std::function<void(const QString& text)>;
// Replaces where announcements go; an empty hook restores the default.
void setAnnounceHook(Hook hook);

// Gives a kit control the role a screen reader should announce (a chip is a
// check box, a segment a radio button, the segmented control a group). A
// checkable button reports its checked state; "press" clicks it.
void setRole(QWidget* widget, QAccessible::Role role);

// Tests: every announcement made while the recorder lives, in order.
class Recorder {
public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    const QStringList& texts() const { return texts_; }

private:
    QStringList texts_;
};

}  // namespace OTAccess
