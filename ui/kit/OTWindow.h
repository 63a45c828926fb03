#pragma once
// The kit's window frame and placeholder content.
//
// The desktop keeps its own title bar (no frameless windows): `style` only
// puts the kit's background behind the window's content and keeps it right
// across look changes; a window lays its top row out at `toolbarHeight`
// inside its content. `OTLabel` makes the kit's wrapping labels.

#include "ui/kit/OT.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include <QFont>
#include <QLabel>
#include <QMargins>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>

class QIcon;
class QVBoxLayout;

namespace OTWindow {
inline constexpr int toolbarHeight = 46;
// The kit's background behind the window's content, in both looks. Nothing
// else about the window (size, title, flags) is touched.
void style(QWidget* window);
}  // namespace OTWindow

// The heights a wrapping label had at its last few widths. A layout nested a
// few boxes deep asks each label its height at the same width several times
// in one pass, and each answer lays the whole text out again; a page of
// wrapped labels spent most of its layout there. Asked about more room than
// its maximum width, it answers for the width it will have. An answer holds
// while the label's text, font, wrapping and margins are those it was made
// with; the owner clears it when its style or direction changes.
class OTLabelHeights {
public:
    template <class Compute>
    int at(const QLabel& label, int width, Compute compute) const {
        // A layout asks at the room it has, also when the label may be no
        // wider than less: its lines break at the width it will get.
        width = std::min(width, label.maximumWidth());
        // A picture's height is not the text's: asked each time.
        if (label.textFormat() == Qt::RichText || !label.pixmap().isNull()) return compute(width);
        if (!sameAs(label)) remember(label);
        for (const auto& known : known_)
            if (known.width == width) return known.height;
        const int height = compute(width);
        known_[next_] = {width, height};
        next_ = (next_ + 1) % known_.size();
        return height;
    }
    void clear() const;

private:
    bool sameAs(const QLabel& label) const;
    void remember(const QLabel& label) const;
    struct Known {
        int width = -1;
        int height = 0;
    };
    mutable std::array<Known, 4> known_{};
    mutable std::size_t next_ = 0;
    mutable QString text_;
    mutable QFont font_;
    mutable bool wraps_ = false;
    mutable int margin_ = 0;
    mutable int indent_ = 0;
    mutable QMargins contents_;
};

// The width a label's text takes with each of its lines unbroken, margins
// included.
int OTOneLineWidth(const QLabel& label);

// A label whose text colour is a palette role, kept right across look changes.
class OTTextLabel : public QLabel {
public:
    OTTextLabel(const QString& text, const QFont& font, const OT::Pair& color, int lines, QWidget* parent = nullptr);
    const OT::Pair& color() const { return color_; }
    void setColor(const OT::Pair& color);
    int lines() const { return lines_; }
    // The widest it wraps to; 0 for no limit of its own.
    void setPreferredWidth(int width);
    int preferredWidth() const { return preferredWidth_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wordWrap(); }
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;

private:
    void applyColor();
    OT::Pair color_;
    int lines_;
    OTLabelHeights heights_;
    int preferredWidth_ = 0;
};

// A wrapping, non-selectable label; `lines` 0 means no limit, and a limited
// label clips at its last line rather than showing an ellipsis.
OTTextLabel* OTLabel(const QString& text, const QFont& font = {}, const OT::Pair& color = OT::text(), int lines = 0,
                     std::optional<int> width = std::nullopt, QWidget* parent = nullptr);

// The app's icon and name side by side; one accessible element named after the app.
class OTAppHeader : public QWidget {
public:
    OTAppHeader(const QString& name, const QIcon* icon = nullptr, int size = 20, QWidget* parent = nullptr);
};

// The centred placeholder of an empty list: a symbol on a soft tile, a
// heading, a message and an optional button.
class OTEmptyState : public QWidget {
public:
    static constexpr int maxWidth = 300;
    OTEmptyState(const QString& symbol, const QString& title, const QString& message, QWidget* action = nullptr,
                 QWidget* parent = nullptr);
    OTTextLabel* heading() const { return heading_; }
    OTTextLabel* body() const { return body_; }
    QWidget* tile() const { return tile_; }
    QWidget* action() const { return action_; }
    QVBoxLayout* stack() const { return stack_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    OTTextLabel* heading_;
    OTTextLabel* body_;
    QWidget* tile_;
    QWidget* action_;
    QVBoxLayout* stack_;
};
