// kit-gallery [--shots DIR]: shows the kit's pages, or writes one PNG per
// page, look and language into DIR and exits.

#include "Gallery.h"

#include "language/OTLanguage.h"
#include "platform/Defaults.h"
#include "ui/kit/OT.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTSymbol.h"
#include "ui/kit/OTType.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QTabWidget>
#include <QTextStream>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace OTSymbol::literals;

namespace {

// Builds each page four times, for two languages and two looks, and names the file after all
// three: "buttons" in dark Arabic becomes buttons-dark-ar.png. The first failed save ends the run
// with 1 and leaves the pictures already written in place.
int writeShots(const QString& folder) {
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "kit-gallery: cannot create %s\n", qPrintable(folder));
        return 1;
    }
    // Pictures show the resting state: nothing mid-animation.
    OTMotion::setStillForTesting(true);
    int written = 0;
    for (bool arabic : {false, true}) {
        // Language and direction are set before makePage, because a page picks its texts while it
        // is built and would not follow a later change.
        OTLanguage::overrideArabicForTesting(arabic);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);
        for (bool dark : {false, true}) {
            for (const gallery::Page& page : gallery::pages()) {
                QWidget* shown = gallery::makePage(page, dark, arabic);
                shown->show();
                // The second pass gives events posted during the first, such as layout requests, a
                // chance to run before the page is grabbed.
                QApplication::processEvents();
                QApplication::processEvents();
                const QString file = QDir(folder).filePath(page.name + (dark ? u"-dark"_s : u"-light"_s) +
                                                           (arabic ? u"-ar.png"_s : u"-en.png"_s));
                if (!shown->grab().save(file)) {
                    std::fprintf(stderr, "kit-gallery: cannot write %s\n", qPrintable(file));
                    return 1;
                }
                ++written;
                // The page is finished with once saved. Deleting it here keeps one page alive at a
                // time.
                delete shown;
            }
        }
    }
    // Clears the override, so the language no longer stays forced to that of the last pass.
    OTLanguage::overrideArabicForTesting(std::nullopt);
    std::printf("kit-gallery: wrote %d pictures to %s\n", written, qPrintable(folder));
    return 0;
}

// The gallery has no icon of its own: a kit symbol on an accent tile stands
// in, so the app header shows something.
QIcon standInIcon() {
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(OT::accent().light);
    p.drawRoundedRect(QRectF(0, 0, 64, 64), 14, 14);
    // The 40 px square starts at 12, which centres it on the 64 px tile: 12 + 40 + 12.
    OTSymbol::paint(p, u"externaldrive"_sym, QRectF(12, 12, 40, 40), OTSymbol::Weight::semibold, Qt::white);
    return QIcon(pixmap);
}

}  // namespace

// The application object comes first because fonts, pixmaps and widgets need it. With --shots the
// function returns before any saved settings are applied, so the pictures follow only the loops in
// writeShots.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    OTType::pinFonts();
    QApplication::setWindowIcon(standInIcon());
    const QStringList args = app.arguments();
    const qsizetype shots = args.indexOf(u"--shots"_s);
    if (shots >= 0) {
        // A bare "--shots" sits at index 1 of 2 arguments, so 1 + 1 reaches the size and the usage
        // text is printed instead of reading past the end.
        if (shots + 1 >= args.size()) {
            std::fprintf(stderr, "usage: kit-gallery [--shots DIR]\n");
            return 2;
        }
        return writeShots(args[shots + 1]);
    }
    // Applied before the tabs are built, since each page is handed OT::isDark() once, when it is
    // made.
    OT::applyChosen(platform::Defaults::standard());
    // The process's own settings domain: the gallery has no bundle of services.
    OTMotion::readStillFrom(std::shared_ptr<const platform::Defaults>(&platform::Defaults::standard(),
                                                                      [](const platform::Defaults*) {}));
    const bool arabic = OTLanguage::isArabic();
    if (arabic) QApplication::setLayoutDirection(Qt::RightToLeft);
    QTabWidget tabs;
    // addTab makes each page a child of the tab widget, which is destroyed before the application
    // object.
    for (const gallery::Page& page : gallery::pages()) tabs.addTab(gallery::makePage(page, OT::isDark(), arabic), page.name);
    tabs.show();
    return app.exec();
}
