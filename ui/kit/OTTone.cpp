/*
 * Picks the colours and symbol for a tone, and draws small text marks with them. A pill is one
 * child label laid over a painted background: the base class measures, places and paints, while
 * the badge and key cap answer its virtual colour getters. Fill and rim are asked for at paint
 * time, but the text colour sits in the label's palette, so restyle() has to run when it may have
 * changed: at construction, on a new tone and on an appearance change.
 */
#include "ui/kit/OTTone.h"

#include "language/OTLanguage.h"
#include "ui/kit/OTSurfaces.h"
#include "ui/kit/OTSymbol.h"
#include "ui/kit/OTType.h"

#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QTextBoundaryFinder>

using namespace Qt::Literals::StringLiterals;
using namespace OTSymbol::literals;

namespace OTTones {

const OT::Pair& color(OTTone tone) {
    switch (tone) {
    case OTTone::neutral: return OT::text3();
    case OTTone::info: return OT::accent();
    case OTTone::ok: return OT::ok();
    case OTTone::warn: return OT::warn();
    case OTTone::danger: return OT::danger();
    }
    return OT::text3();
}

// The text counterpart of color(): neutral gets text2 here, where a mark gets text3. A value
// outside the enum leaves the switch and counts as neutral, as in color() and symbol().
const OT::Pair& ink(OTTone tone) {
    switch (tone) {
    case OTTone::neutral: return OT::text2();
    case OTTone::info: return OT::accentText();
    case OTTone::ok: return OT::okText();
    case OTTone::warn: return OT::warnText();
    case OTTone::danger: return OT::dangerText();
    }
    return OT::text2();
}

QString symbol(OTTone tone) {
    switch (tone) {
    case OTTone::neutral: return u"circle"_sym;
    case OTTone::info: return u"info.circle.fill"_sym;
    case OTTone::ok: return u"checkmark.circle.fill"_sym;
    case OTTone::warn: return u"exclamationmark.triangle.fill"_sym;
    case OTTone::danger: return u"xmark.octagon.fill"_sym;
    }
    return u"circle"_sym;
}

OT::Pair wash(OTTone tone) {
    if (tone == OTTone::neutral) return OT::fill();
    const OT::Pair& c = color(tone);
    // Copies, so the shared pair from color() stays as it is. The factor scales the alpha already
    // there: an opaque 1.0 becomes 0.10 in light, a half-transparent 0.5 becomes 0.05.
    QColor light = c.light, dark = c.dark;
    light.setAlphaF(light.alphaF() * 0.10f);
    dark.setAlphaF(dark.alphaF() * 0.14f);
    return OT::either(light, dark);
}

}  // namespace OTTones

namespace {
QString digits(const QString& text) { return QString::fromStdString(OTLanguage::digits(text.toStdString())); }
QString word(const char* key) { return QString::fromStdString(OTLanguage::localized(key)); }
}  // namespace

OTPill::OTPill(const QString& text, const QFont& font, double padding, double radius, QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)), padding_(padding), radius_(radius) {
    OTKit::adopt(this);
    label_->setText(digits(text));
    label_->setFont(font);
    label_->setAlignment(Qt::AlignCenter);
    // The label covers the whole pill, so it lets mouse events through to the pill, which holds
    // the tool tip.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(text);
    setAccessibleName(text);
    // During base construction this reaches OTPill::text(), not an override, so the derived
    // constructors call restyle() again for their own ink.
    restyle();
}

QString OTPill::stringValue() const { return label_->text(); }

void OTPill::setStringValue(const QString& text) {
    label_->setText(text);
    setAccessibleName(text);
    updateGeometry();
    label_->setGeometry(rect());
}

QSize OTPill::sizeHint() const {
    // With a badge's padding of 7, text 30 px wide asks for 44; text 4 px wide comes to 18 and is
    // raised to 20.
    const int w = QFontMetrics(label_->font()).horizontalAdvance(label_->text()) + static_cast<int>(2 * padding_);
    return {std::max(w, 20), 20};
}

QColor OTPill::text() const { return OT::text().in(this); }

void OTPill::restyle() {
    QPalette p = label_->palette();
    p.setColor(QPalette::WindowText, text());
    label_->setPalette(p);
    update();
}

bool OTPill::event(QEvent* event) {
    if (OT::isAppearanceChange(event)) restyle();
    if (event->type() == QEvent::Resize || event->type() == QEvent::Polish) label_->setGeometry(rect());
    return QWidget::event(event);
}

void OTPill::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An invalid colour, the base class's answer, means that part isn't painted.
    const QColor f = fill(), r = rim();
    if (f.isValid()) p.fillPath(OTKit::rounded(rect(), radius_), f);
    if (r.isValid()) {
        p.setPen(QPen(r, 1));
        p.drawPath(OTKit::rounded(rect(), radius_, 0.5));
    }
}

OTBadge::OTBadge(const QString& text, OTTone tone, QWidget* parent)
    : OTPill(text, OTType::system(11, QFont::DemiBold), 7, 6, parent), tone_(tone) {
    restyle();
}

void OTBadge::setTone(OTTone tone) {
    tone_ = tone;
    restyle();
}

QColor OTBadge::fill() const { return OTTones::wash(tone_).in(this); }
QColor OTBadge::text() const { return OTTones::ink(tone_).in(this); }

OTKeyCap::OTKeyCap(const QString& text, QWidget* parent) : OTPill(text, OTType::system(11, QFont::Medium), 6, 5, parent) {
    // A shortcut reads left to right in every language.
    label()->setLayoutDirection(Qt::LeftToRight);
    const QString said = spoken(text);
    // Replaces the raw signs that the base constructor set.
    setAccessibleName(said);
    setToolTip(said);
    restyle();
}

QColor OTKeyCap::fill() const { return OT::fill().in(this); }
QColor OTKeyCap::rim() const { return OT::line2().in(this); }
QColor OTKeyCap::text() const { return OT::text2().in(this); }

QString OTKeyCap::keys(const QString& key, int modifiers) {
    QString out;
    if (modifiers & control) out += QChar(0x2303);
    if (modifiers & option) out += QChar(0x2325);
    if (modifiers & shift) out += QChar(0x21E7);
    if (modifiers & command) out += QChar(0x2318);
    out += key == u" "_s ? QString(QChar(0x2423)) : key.toUpper();
    return out;
}

QString OTKeyCap::spoken(const QString& text) {
    struct Sign {
        char16_t sign;
        const char* name;
    };
    static constexpr Sign signs[] = {
        {0x2303, "Control"}, {0x2325, "Option"}, {0x21E7, "Shift"},  {0x2318, "Command"}, {0x23CE, "Return"},
        {0x21A9, "Return"},  {0x232B, "Delete"}, {0x238B, "Escape"}, {0x2423, "Space"},   {0x21E5, "Tab"},
    };
    QStringList words;
    QString rest;
    // Walks whole grapheme clusters, so a letter with a combining mark stays in one piece and goes
    // to the rest. ⇧⌘K yields Shift and Command, leaves K over and joins to Shift-Command-K, with
    // the sign names localized.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype from = 0;
    while (finder.toNextBoundary() != -1) {
        const QString cluster = text.mid(from, finder.position() - from);
        from = finder.position();
        const Sign* found = nullptr;
        for (const Sign& s : signs)
            if (cluster.size() == 1 && cluster[0].unicode() == s.sign) found = &s;
        if (found)
            words << word(found->name);
        else
            rest += cluster;
    }
    // A plain space is named here; the sign that keys() writes for a space is found in the table
    // instead.
    if (!rest.isEmpty()) words << (rest == u" "_s ? word("Space") : rest.toUpper());
    return words.join(u'-');
}
