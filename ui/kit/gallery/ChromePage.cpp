// A window as the kit frames it, and the kit's wrapping labels.

#include "GalleryParts.h"

using namespace Qt::Literals::StringLiterals;
using namespace OTSymbol::literals;

namespace gallery::detail {

namespace {

// The inside of a styled window: the desktop draws the title bar above it.
QWidget* styledWindow() {
    auto* frame = new OTTintedView(OT::line(), 10, std::nullopt);
    frame->setFixedSize(900, 330);
    // The one-pixel margin leaves a strip of the frame uncovered around the window, which serves
    // as its outline.
    auto* edge = new QVBoxLayout(frame);
    edge->setContentsMargins(1, 1, 1, 1);
    // An ordinary child widget, not a top-level window, so the desktop adds no title bar to it
    // here.
    auto* window = new QWidget;
    OTWindow::style(window);
    edge->addWidget(window);
    auto* column = new QVBoxLayout(window);
    // Without margins or spacing, the bar, the divider and the content meet each other and reach
    // the window's edges.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget;
    bar->setFixedHeight(OTWindow::toolbarHeight);
    auto* top = new QHBoxLayout(bar);
    top->setContentsMargins(OTSpace::l, 0, OTSpace::l, 0);
    top->setSpacing(OTSpace::s);
    top->addWidget(new OTAppHeader(u"Ostrel Zoru"_s));
    // Takes up the spare width, keeping the header at the leading end and the search field and
    // buttons at the trailing end.
    top->addStretch(1);
    auto* search = new OTField(tr2("Search projects", "ابحث في المشاريع"));
    search->setFixedWidth(220);
    top->addWidget(search);
    top->addWidget(new OTIconButton(u"arrow.clockwise"_sym, tr2("Scan again", "افحص مجددًا")));
    top->addWidget(new OTButton(tr2("Add a folder", "أضف مجلدًا"), OTButton::Kind::primary, OTButton::Size::regular,
                                u"folder.badge.plus"_sym));
    column->addWidget(bar);
    column->addWidget(new OTDivider);
    // The empty state takes the whole area and centres itself in it.
    auto* content = new QVBoxLayout;
    content->addWidget(new OTEmptyState(u"folder.badge.questionmark"_sym, tr2("No projects yet", "لا مشاريع بعد"),
                                        tr2("Add a folder where you keep your code and Ostrel Zoru will find the projects in it.",
                                            "أضف مجلدًا تحفظ فيه شيفرتك وسيجد Ostrel Zoru المشاريع التي فيه.")),
                       1);
    // Only now does the empty state get a parent: `content` belonged to no widget until it joined
    // the window's layout. The stretch gives it all the height left under the bar and divider.
    column->addLayout(content, 1);
    return frame;
}

QWidget* boxed(QWidget* label) {
    auto* card = new OTCard(10);
    // The labels passed in wrap at 246, so 270 leaves 24 px for the two side margins together.
    // Change the widths together, or the text will no longer fit the card exactly.
    card->setFixedWidth(270);
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(OTSpace::m, OTSpace::m, OTSpace::m, OTSpace::m);
    inside->addWidget(label);
    return card;
}

}  // namespace

QWidget* chromePage() {
    Sheet s;
    s.column->addWidget(caption(tr2("A styled window: the 46-px top row with the app header, then an empty list",
                                    "نافذة بطراز الحزمة: الصف العلوي بارتفاع ٤٦ بكسل مع ترويسة التطبيق، ثم قائمة فارغة")));
    s.column->addWidget(styledWindow());
    auto* labels = s.row(tr2("Wrapping labels: no limit, at most two lines, one line", "تسميات ملتفة: بلا حد، سطران على الأكثر، سطر واحد"));
    const QString text = tr2("Build products, dependency folders and caches can be made again, so moving them to the Trash is safe.",
                             "نواتج البناء ومجلدات الاعتماديات وذاكرات التخزين المؤقت يمكن صنعها من جديد، لذا فنقلها إلى سلة المهملات آمن.");
    // All three cards use the same text, so they differ in line limit and style alone. Aligning to
    // the top lets each card keep its own height instead of stretching to the tallest.
    labels->addWidget(boxed(OTLabel(text, OTType::body(), OT::text(), 0, 246)), 0, Qt::AlignTop);
    labels->addWidget(boxed(OTLabel(text, OTType::body(), OT::text2(), 2, 246)), 0, Qt::AlignTop);
    labels->addWidget(boxed(OTLabel(text, OTType::small(), OT::text3(), 1, 246)), 0, Qt::AlignTop);
    return s.done();
}

}  // namespace gallery::detail
