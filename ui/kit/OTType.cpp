/*
 * Builds the kit's fonts and mirrors layout geometry for right-to-left widgets. The named styles
 * go through system() to make(), which rounds the pixel size and sets the rendering options, so a
 * change there reaches the whole scale. The script and digit tests steer brandName() and
 * overlineText(). Two separate process-wide flags guard font loading: one for the app's own
 * folder, one for the pinned Noto files. The mirroring functions turn left-to-right coordinates
 * into the ones a widget paints in.
 */
#include "ui/kit/OTType.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QWidget>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace OTType {

namespace {

bool registered = false;

QStringList systemFamilies() { return {u"Noto Sans"_s, u"Noto Sans Arabic"_s}; }

QFont make(const QStringList& families, double size, QFont::Weight weight) {
    QFont font;
    font.setFamilies(families);
    // Qt needs a pixel size above zero: 12.5 rounds to 13, while 0.4 rounds to 0 and is raised to
    // 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

bool familyExists(const QString& family) {
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

}  // namespace

QFont system(double size, QFont::Weight weight) { return make(systemFamilies(), size, weight); }

QFont hero() { return system(28, QFont::Bold); }
QFont page() { return system(22, QFont::DemiBold); }
QFont title() { return system(17, QFont::DemiBold); }
QFont heading() { return system(15, QFont::DemiBold); }
QFont lede() { return system(14); }
QFont body() { return system(13); }
QFont bodyStrong() { return system(13, QFont::DemiBold); }
QFont label() { return system(12, QFont::Medium); }
QFont small() { return system(11); }
QFont button() { return system(13, QFont::DemiBold); }
QFont buttonLarge() { return system(14, QFont::DemiBold); }
QFont overline() { return system(11, QFont::DemiBold); }

double size(Display display) {
    switch (display) {
    case Display::hero: return 46;
    case Display::page: return 38;
    case Display::section: return 30;
    case Display::card: return 24;
    }
    return 0;
}

std::optional<Display> displayFrom(double value) {
    for (Display d : {Display::hero, Display::page, Display::section, Display::card}) {
        if (size(d) == value) return d;
    }
    return std::nullopt;
}

// The text plays no part. The bands are tested from the largest down, so the Display sizes 46, 38,
// 30 and 24 give 28, 22, 20 and 17; below 22 the value is kept, so 21 stays 21.
QFont display(const QString&, double value) {
    double stepped = value;
    if (value >= 44) stepped = 28;
    else if (value >= 36) stepped = 22;
    else if (value >= 28) stepped = 20;
    else if (value >= 22) stepped = 17;
    return system(stepped, QFont::DemiBold);
}

QFont brandName(const QString& text, double value) {
    // Comes first so that the family lookup below can find a brand face from the app's folder.
    registerFonts();
    if (hasDigits(text) || isRightToLeft(text)) {
        // Pixel sizes are whole: 20 x 0.82 = 16.4 shows at 16.
        return system(value * 0.82, QFont::Medium);
    }
    for (const QString& family : {u"Italiana"_s, u"Didot"_s}) {
        if (familyExists(family)) return make({family}, value, QFont::Normal);
    }
    return system(value, QFont::Light);
}

Styled overlineText(const QString& text, const OT::Pair& color) {
    const bool rtl = isRightToLeft(text);
    QFont font = overline();
    font.setLetterSpacing(QFont::AbsoluteSpacing, rtl ? 0 : 0.9);
    return Styled{rtl ? text : text.toUpper(), font, color};
}

QFont mono(double value) { return make({u"Noto Sans Mono"_s}, value, QFont::Medium); }

QFont number(double value, QFont::Weight weight) { return system(value, weight); }

bool hasDigits(const QString& text) {
    // Read as whole code points, so digits beyond the 16-bit range count too, as do those of other
    // scripts such as Arabic-Indic.
    for (const char32_t c : text.toUcs4()) {
        if (QChar::isDigit(c)) return true;
    }
    return false;
}

bool isRightToLeft(const QString& text) {
    for (const char32_t c : text.toUcs4()) {
        // One such character is enough: mostly Latin text with a single Arabic letter counts as
        // right-to-left.
        if (c >= 0x0590 && c <= 0x08FF) return true;
    }
    return false;
}

QStringList registerFontsFrom(const QString& folder) {
    QStringList done;
    const QDir dir(folder);
    const auto entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QString ext = entry.suffix().toLower();
        if (ext != u"ttf"_s && ext != u"otf"_s) continue;
        // A damaged or duplicate file is skipped silently: the fallbacks cover it.
        (void)QFontDatabase::addApplicationFont(entry.absoluteFilePath());
        // Listed once handed to Qt, whether or not Qt accepted the file.
        done << entry.fileName();
    }
    return done;
}

void registerFonts() {
    if (registered) return;
    registered = true;  // before the work, so a failure is never retried
    // Call this with the application object in place: without one the lookup goes to a folder not
    // meant to exist, and the flag still ends later calls.
    const QString base = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                      : u"/nonexistent"_s;
    registerFontsFrom(base + u"/../share/ostrel-zoru/Fonts"_s);
}

void resetRegistrationForTesting() { registered = false; }

void pinFonts() {
    static bool pinned = false;
    if (pinned) return;
    pinned = true;
    const QString noto = u"/usr/share/fonts/truetype/noto/"_s;
    for (const char* file : {"NotoSans-Regular.ttf", "NotoSans-Bold.ttf", "NotoSansArabic-Regular.ttf",
                             "NotoSansArabic-Bold.ttf", "NotoSansMono-Regular.ttf", "NotoSansMono-Bold.ttf"}) {
        (void)QFontDatabase::addApplicationFont(noto + QString::fromLatin1(file));
    }
    // The default font belongs to a GUI application, so a plain core application skips this.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QGuiApplication::setFont(body());
}

}  // namespace OTType

namespace OTMirror {

bool isRightToLeft(const QWidget* widget) {
    return widget ? widget->layoutDirection() == Qt::RightToLeft
                  : QGuiApplication::layoutDirection() == Qt::RightToLeft;
}

QRectF rect(bool rightToLeft, double width, const QRectF& logical) {
    if (!rightToLeft) return logical;
    // In a widget 200 wide, a box at x 10 and 50 wide lands at 200 - 10 - 50 = 140. Mirroring
    // twice gives the first box back, so callers can undo it the same way.
    return QRectF(width - logical.x() - logical.width(), logical.y(), logical.width(), logical.height());
}

QRectF rect(const QWidget* widget, const QRectF& logical) {
    return rect(isRightToLeft(widget), widget ? widget->width() : 0, logical);
}

QRect rect(const QWidget* widget, const QRect& logical) {
    if (!isRightToLeft(widget) || !widget) return logical;
    return QRect(widget->width() - logical.x() - logical.width(), logical.y(), logical.width(), logical.height());
}

double x(const QWidget* widget, double logicalX) {
    // A point has no width to take off: x 10 in a width of 200 becomes 190.
    return isRightToLeft(widget) && widget ? widget->width() - logicalX : logicalX;
}

}  // namespace OTMirror
