/*
 * Checks that symbol names resolve to drawings and that the drawings obey size, scale, tint, label
 * and weight. The names come from two sources, the fixed list below and a scan of the program's
 * own source text, and their union is drawn and searched for ink. A name written in the scanned
 * folders therefore fails here as soon as it has no drawing, without anyone adding it to the list.
 * The remaining tests render a few known names and read pixels back.
 */
#include "ui/kit/OTSymbol.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every symbol name the design uses anywhere in the app.
const QStringList designNames = {
    u"app.badge"_s, u"archivebox"_s, u"archivebox.fill"_s, u"arrow.clockwise"_s, u"arrow.down.circle"_s,
    u"arrow.left.arrow.right"_s, u"arrow.triangle.2.circlepath"_s, u"arrow.triangle.2.circlepath.circle.fill"_s,
    u"arrow.triangle.branch"_s, u"arrow.triangle.merge"_s, u"arrow.up.forward.app"_s, u"arrow.up.forward.square"_s,
    u"arrow.uturn.backward"_s, u"arrow.uturn.backward.circle.fill"_s, u"bird.fill"_s, u"bitcoinsign.circle.fill"_s,
    u"building.2.fill"_s, u"building.columns.fill"_s, u"checklist"_s, u"checkmark"_s, u"checkmark.circle"_s,
    u"checkmark.circle.fill"_s, u"checkmark.seal"_s, u"checkmark.seal.fill"_s, u"checkmark.shield"_s,
    u"checkmark.shield.fill"_s, u"chevron.left.forwardslash.chevron.right"_s, u"circle"_s, u"circle.grid.3x3.fill"_s,
    u"clock.arrow.circlepath"_s, u"cloud.fill"_s, u"creditcard.fill"_s, u"curlybraces"_s, u"cylinder.split.1x2"_s,
    u"cylinder.split.1x2.fill"_s, u"diamond.fill"_s, u"doc"_s, u"doc.badge.ellipsis"_s, u"doc.badge.minus"_s,
    u"doc.badge.plus"_s, u"doc.fill"_s, u"doc.on.doc"_s, u"doc.on.doc.fill"_s, u"doc.text.magnifyingglass"_s,
    u"ellipsis"_s, u"exclamationmark.octagon.fill"_s, u"exclamationmark.shield.fill"_s, u"exclamationmark.triangle"_s,
    u"exclamationmark.triangle.fill"_s, u"externaldrive"_s, u"folder"_s, u"folder.badge.plus"_s,
    u"folder.badge.questionmark"_s, u"gearshape.2.fill"_s, u"globe"_s, u"hammer"_s, u"hammer.fill"_s, u"hare.fill"_s,
    u"hourglass"_s, u"house.fill"_s, u"icloud"_s, u"icloud.and.arrow.down"_s, u"icloud.and.arrow.up"_s,
    u"icloud.fill"_s, u"icloud.slash"_s, u"info.circle"_s, u"info.circle.fill"_s, u"iphone.gen3"_s, u"key.fill"_s,
    u"key.horizontal.fill"_s, u"lifepreserver.fill"_s, u"link"_s, u"lock"_s, u"lock.circle.fill"_s, u"lock.fill"_s,
    u"lock.shield"_s, u"magnifyingglass"_s, u"menubar.dock.rectangle"_s, u"minus"_s, u"moon"_s, u"note.text"_s,
    u"pause.circle.fill"_s, u"pencil.circle"_s, u"person.crop.circle"_s, u"person.text.rectangle.fill"_s,
    u"point.3.connected.trianglepath.dotted"_s, u"rectangle.portrait.and.arrow.right"_s, u"server.rack"_s,
    u"shippingbox"_s, u"shippingbox.fill"_s, u"sparkles"_s, u"square.and.arrow.down"_s, u"square.on.square"_s,
    u"square.on.square.dashed"_s, u"square.on.square.fill"_s, u"square.stack.3d.up"_s, u"square.stack.3d.up.fill"_s,
    u"stop.fill"_s, u"swift"_s, u"terminal.fill"_s, u"trash"_s, u"wifi"_s, u"xmark"_s, u"xmark.octagon.fill"_s,
};

// Names the GUI code asks for, written as u"name"_sym (see OTSymbol.h).
QSet<QString> namesInCode() {
    QSet<QString> found;
    // The raw string needs its own delimiter because the pattern itself contains )", which would
    // end a plain one. The group captures the bare name, so u"trash"_sym yields trash; a name with
    // characters outside a-z, 0-9 and the dot does not match.
    static const QRegularExpression literal(uR"re(u"([a-z0-9.]+)"_sym)re"_s);
    const QString root = QString::fromUtf8(OZ_SOURCE_DIR);
    for (const char* folder : {"ui", "app", "family"}) {
        QDirIterator it(root + u'/' + QString::fromLatin1(folder), {u"*.cpp"_s, u"*.h"_s}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly)) continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (auto m = literal.globalMatch(text); m.hasNext();) found.insert(m.next().captured(1));
        }
    }
    return found;
}

TEST(Symbols, EveryNameTheDesignAndTheCodeUseHasADrawing) {
    QSet<QString> wanted(designNames.begin(), designNames.end());
    const QSet<QString> inCode = namesInCode();
    wanted.unite(inCode);
    for (const QString& name : wanted) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(OTSymbol::has(name));
        const QImage img = OTSymbol::image(name, 24);
        // A null image ends the whole test here, since there is nothing to scan; the EXPECT checks
        // let the loop go on to further names.
        ASSERT_FALSE(img.isNull());
        // More than half opaque counts as ink, so a faint edge alone does not pass. Both loops
        // stop at the first such pixel.
        bool inked = false;
        for (int y = 0; y < img.height() && !inked; ++y)
            for (int x = 0; x < img.width() && !inked; ++x) inked = qAlpha(img.pixel(x, y)) > 128;
        EXPECT_TRUE(inked) << "draws something";
    }
}

TEST(Symbols, AnUnknownNameGivesNoImage) {
    // A real name with path parts around it must be as unknown as an invented one, and so must a
    // null string.
    for (const QString& name : {u"no.such.symbol"_s, QString(), u"../symbols/trash"_s, u"trash/"_s}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(OTSymbol::has(name));
        EXPECT_TRUE(OTSymbol::image(name).isNull());
    }
}

TEST(Symbols, SizeScaleTintAndLabel) {
    const QImage img = OTSymbol::image(u"trash"_s, 15, OTSymbol::Weight::regular, QColor(0x4F, 0x5B, 0xFF), u"Delete"_s);
    EXPECT_EQ(img.size(), QSize(15, 15));
    EXPECT_EQ(img.text(u"Description"_s), u"Delete"_s);
    // The last argument multiplies the pixels: 15 at scale 2 gives 30 by 30.
    const QImage sharp = OTSymbol::image(u"trash"_s, 15, OTSymbol::Weight::regular, Qt::black, {}, 2);
    EXPECT_EQ(sharp.size(), QSize(30, 30));
    bool tinted = false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Edge pixels are partly transparent and their stored colour may be rounded, so only
            // fully opaque ones are compared. The flag proves that at least one was, otherwise the
            // loop could pass without checking.
            if (c.alpha() == 255) {
                EXPECT_EQ(c.rgb(), QColor(0x4F, 0x5B, 0xFF).rgb());
                tinted = true;
            }
        }
    EXPECT_TRUE(tinted);
}

TEST(Symbols, TheInnerGlyphOfAFilledSymbolIsCutOut) {
    // On a 24-unit grid the check's corner moves to 12 + 0.6 × (10 − 12) = 10.8 and 12 + 0.6 × (17
    // − 12) = 15, and at 48 pixels that doubles to about (22, 30).
    const QImage img = OTSymbol::image(u"checkmark.circle.fill"_s, 48, OTSymbol::Weight::regular, Qt::red);
    EXPECT_EQ(img.pixelColor(6, 24).alpha(), 255) << "the disc";
    // The check's corner, (10, 17) on the glyph's grid, scaled 0.6 about the centre.
    EXPECT_LT(img.pixelColor(22, 30).alpha(), 60) << "the check shows through";
    EXPECT_EQ(img.pixelColor(1, 1).alpha(), 0) << "outside the disc";
}

TEST(Symbols, HeavierWeightsDrawThickerLines) {
    // Summing alpha rather than counting pixels lets partly covered edges count, so a small gain
    // in line thickness still raises the total.
    auto ink = [](OTSymbol::Weight w) {
        const QImage img = OTSymbol::image(u"minus"_s, 48, w);
        int sum = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) sum += qAlpha(img.pixel(x, y));
        return sum;
    };
    EXPECT_LT(ink(OTSymbol::Weight::thin), ink(OTSymbol::Weight::regular));
    EXPECT_LT(ink(OTSymbol::Weight::regular), ink(OTSymbol::Weight::bold));
}

}  // namespace
