// Rows in their states, and a popover panel holding a picker of rows.

#include "GalleryParts.h"

#include "ui/kit/OTPopoverPanel.h"
#include "ui/kit/OTRow.h"

#include <QPainter>

using namespace Qt::Literals::StringLiterals;
using namespace OTSymbol::literals;

namespace gallery::detail {

namespace {

// Draws a 44 px picture in code, so the page needs no image file. The head is a 16 px circle
// centred at x 22. The body ellipse runs from y 27 to 49, past the bottom edge at 44, so the image
// cuts it off flat.
QImage avatar() {
    QImage img(44, 44, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it must be cleared before painting or the
    // corners outside the disc would show noise.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x5b, 0x9d, 0xff));
    p.drawEllipse(QRectF(0, 0, 44, 44));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(14, 8, 16, 16));
    p.drawEllipse(QRectF(8, 27, 28, 22));
    return img;
}

// The layout makes the card the parent of the rows, so they live and die with it. At a width of
// 340 the 6 px side margins leave 328 for a row, which is what forces the long title to wrap.
QWidget* listOf(const std::vector<OTRow*>& rows, int width) {
    auto* card = new OTCard(12);
    card->setFixedWidth(width);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(2);
    for (OTRow* r : rows) column->addWidget(r);
    return card;
}

}  // namespace

QWidget* rowsPage() {
    Sheet s;
    auto* line = s.row(tr2("Resting, hovered, selected; with an image; without a symbol; a long title",
                           "عادي، تحت المؤشر، مختار؛ مع صورة؛ بلا رمز؛ عنوان طويل"));
    auto* resting = new OTRow(u"folder"_sym, tr2("Website", "الموقع"), tr2("main · 3 branches", "main • ٣ فروع"), u"2.4 GB"_s, {});
    auto* hovered = new OTRow(u"shippingbox"_sym, tr2("Shop backend", "الواجهة الخلفية للمتجر"), tr2("Node", "Node"), u"812 MB"_s, {});
    // sendEvent delivers at once, so the row has handled its enter event before the page is put
    // together, with no real pointer involved.
    hoverOn(hovered);
    auto* selected = new OTRow(u"swift"_sym, tr2("Notes app", "تطبيق الملاحظات"), tr2("Swift · not pushed", "Swift • غير مرفوع"), u"5.1 GB"_s, {});
    selected->setSelected(true);
    auto* pictured = new OTRow(u"person.crop.circle"_sym, tr2("Sara Haddad", "سارة حداد"), tr2("Signed in", "مسجّلة الدخول"), std::nullopt, avatar());
    auto* plain = new OTRow(std::nullopt, tr2("No symbol", "بلا رمز"), std::nullopt, u"12"_s, {});
    auto* longTitle = new OTRow(u"doc.text.magnifyingglass"_sym,
                                tr2("A project whose name is long enough to wrap onto a second line and no further",
                                    "مشروع اسمه طويل بما يكفي ليلتف إلى سطر ثانٍ ولا أكثر من ذلك أبدًا مهما طال"),
                                std::nullopt, std::nullopt, {});
    // AlignTop keeps the card at the height its rows need instead of filling the height of the
    // line.
    line->addWidget(listOf({resting, hovered, selected, pictured, plain, longTitle}, 340), 0, Qt::AlignTop);

    // The panel as a plain child, so the page can show it.
    auto* panel = new OTPopoverPanel(QSize(300, 188));
    // Qt::Widget drops the window type, so the panel takes part in the page's layout instead of
    // opening on its own.
    panel->setWindowFlags(Qt::Widget);
    panel->setFixedSize(300, 188);
    // The layout belongs to the panel's surface, not to the panel itself, so the rows are placed
    // within that inner widget.
    auto* inside = new QVBoxLayout(panel->surface());
    inside->setContentsMargins(8, 10, 8, 8);
    inside->setSpacing(2);
    inside->addWidget(caption(tr2("Open in", "افتح في")));
    auto* first = new OTRow(u"terminal.fill"_sym, tr2("Terminal", "الطرفية"), std::nullopt, std::nullopt, {});
    first->setSelected(true);
    inside->addWidget(first);
    inside->addWidget(new OTRow(u"folder"_sym, tr2("File manager", "مدير الملفات"), std::nullopt, std::nullopt, {}));
    inside->addWidget(new OTRow(u"chevron.left.forwardslash.chevron.right"_sym, tr2("Code editor", "محرر الشيفرة"),
                                std::nullopt, u"Ctrl+E"_s, {}));
    // The stretch takes the spare height of the 188 px panel, keeping the rows packed at the top.
    inside->addStretch(1);
    auto* panelBox = new QVBoxLayout;
    panelBox->addWidget(caption(tr2("Popover panel", "لوحة منبثقة")));
    panelBox->addWidget(panel);
    panelBox->addStretch(1);
    line->addSpacing(OTSpace::xl);
    line->addLayout(panelBox);
    return s.done();
}

}  // namespace gallery::detail
