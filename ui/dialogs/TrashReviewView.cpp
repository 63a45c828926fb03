/*
 * Rebuilds the pane's whole column each time showChecking() or show() is called; show() first
 * copies the items it is given. The ticks live in ticked_, keyed by an item's inTrash, and aren't
 * read back from the boxes: a box reports to tick(), which changes the set and lets
 * refreshButton() rewrite the button and the summary. chosen() matches that set against items_ and
 * feeds both the button's count and onDelete, so the two agree. deleteButton_ and summary_ are set
 * only while a list with items is up.
 */
#include "ui/dialogs/TrashReviewView.h"

#include "language/L.h"
#include "projects/Bytes.h"
#include "ui/dialogs/Dialog.h"
#include "ui/dialogs/FreeUpList.h"
#include "ui/kit/OTButton.h"
#include "ui/kit/OTMotion.h"
#include "ui/kit/OTOrbLoader.h"
#include "ui/kit/OTSymbol.h"
#include "ui/kit/OTWindow.h"
#include "ui/kit/OTSurfaces.h"
#include "ui/kit/OTType.h"
#include "ui/views/Labels.h"
#include "ui/views/Theme.h"
#include "ui/dialogs/rules/ActionWords.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace OTSymbol::literals;

namespace {

InkLabel* text(const std::string& s, const QFont& font, Ink ink, bool wraps = false) {
    auto* label = new InkLabel(qs(s), ink);
    label->setFont(font);
    label->setWordWrap(wraps);
    return label;
}

// Lays the views side by side in a new holder, which becomes their parent through its layout; the
// caller must place the holder in turn. The view at index stretchAt takes the spare width. With -1
// an empty stretch at the end takes it, so the views stay together at the leading side.
QWidget* row(const std::vector<QWidget*>& views, int spacing, int stretchAt = -1) {
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (int i = 0; i < static_cast<int>(views.size()); ++i) layout->addWidget(views[static_cast<std::size_t>(i)], i == stretchAt ? 1 : 0);
    if (stretchAt < 0) layout->addStretch(1);
    return holder;
}

}  // namespace

TrashReviewView::TrashReviewView() {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    auto* page = new QWidget;
    // In a place 1280 wide the page stops at 880 and the stretches get 200 each; in one 800 wide
    // the weights 1, 1000 and 1 leave it nearly everything.
    page->setMaximumWidth(greatestWidth);
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    column_ = new QVBoxLayout(page);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(8);
    // The page takes the room up to its width; the two stretches share the rest.
    line->addStretch(1);
    line->addWidget(page, 1000);
    line->addStretch(1);
}

void TrashReviewView::clear() {
    // Later, not now: a Put back button may be the sender of the call that
    // brought the pane here. Hidden at once, so nothing old shows meanwhile.
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        // takeAt() hands over the layout item alone. Deleting it frees the slot, not the widget,
        // which lives on until its deleteLater() runs.
        delete item;
    }
    // Both go together: refreshButton() tests only deleteButton_ and then uses summary_ as well.
    deleteButton_ = nullptr;
    summary_ = nullptr;
}

void TrashReviewView::showChecking() {
    clear();
    auto* orb = new OTOrbLoader(16, OTOrbLoader::Mode::spin);
    orb->setFixedSize(16, 16);
    auto* line = text(L::t("Checking each item in the Trash…", "جارٍ التحقق من كل عنصر في سلة المهملات…"), OTType::body(),
                      Ink::text2, true);
    column_->addWidget(row({orb, line}, 8, 1));
    column_->addStretch(1);
}

void TrashReviewView::show(const std::vector<TrashItem>& items) {
    items_ = items;
    // Ticks start afresh at every show(): the user's earlier choices are dropped and the items
    // marked safe are ticked again.
    ticked_.clear();
    for (const auto& item : items_)
        if (item.safe) ticked_.insert(item.entry.inTrash);
    clear();
    if (items_.empty()) {
        auto* empty = new OTEmptyState(u"trash"_sym, qs(L::t("Nothing in the Trash", "لا شيء في سلة المهملات")),
                                       qs(L::t("Nothing Ostrel Zoru moved is in the Trash.",
                                               "لا شيء مما نقله Ostrel Zoru موجود في سلة المهملات.")));
        // Spanning the pane's width, a little down from its top.
        column_->addSpacing(48);
        column_->addWidget(empty);
        column_->addStretch(1);
        OTMotion::popIn(empty, 0.5, 0.5);
        return;
    }
    // The headline's total covers every item, ticked or not, so it stays put as ticks change;
    // refreshButton() adds up the ticked ones.
    std::int64_t total = 0;
    std::size_t unsafe = 0;
    for (const auto& item : items_) {
        total += item.entry.size;
        if (!item.safe) ++unsafe;
    }
    auto* card = new OTCard(14);
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(16, 16, 16, 16);
    inside->setSpacing(8);
    inside->addWidget(UI::section(L::t("From Ostrel Zoru", "من Ostrel Zoru")));
    inside->addWidget(text(ActionWords::trashHeadline(total), OTType::number(22), Ink::text));
    auto* explanation = text(ActionWords::trashExplanation(unsafe), OTType::body(), Ink::text2, true);
    explanation->setMaximumWidth(600);
    inside->addWidget(explanation);
    inside->addSpacing(4);
    deleteButton_ = new OTButton(QString(), OTButton::Kind::danger, OTButton::Size::regular, u"trash"_s);
    deleteButton_->setObjectName(u"trash.delete"_s);
    connect(deleteButton_, &OTButton::clicked, this, &TrashReviewView::deletePressed);
    summary_ = text("", OTType::small(), Ink::text3);
    inside->addWidget(row({deleteButton_, summary_}, 12));
    column_->addWidget(card);
    column_->addSpacing(8);

    std::vector<QWidget*> rows;
    for (const auto& item : items_) {
        // A copy for the lambdas below to capture: they run long after this loop, when a reference
        // into items_ could be stale.
        const std::string id = item.entry.inTrash;
        auto* box = new TickBox;
        // Set before the connect, so the starting state doesn't come back through tick().
        box->setChecked(ticked_.count(id) > 0);
        box->setObjectName(qs(id));
        box->setAccessibleName(qs(L::plain(L::format("Delete {name} for good", "احذف {name} نهائيًا", {{"name", L::name(item.name())}}))));
        connect(box, &TickBox::toggled, this, [this, id](bool on) { tick(id, on); });
        auto* name = text(item.name(), OTType::bodyStrong(), Ink::text);
        // The row's one line that gives way in a narrow pane: the name, the
        // size and Put back stay whole.
        auto* detail = new ElidedLabel(Ink::text3);
        detail->setFont(OTType::small());
        detail->setAlignment(UI::leading());  // beside the name in Arabic too
        detail->setFullText(qs(item.project + L::separator() + item.kind));
        auto* verdict = text(item.why, OTType::small(), item.safe ? Ink::text3 : Ink::warn, true);
        auto* mark = UI::symbol(item.safe ? u"checkmark"_s : u"exclamationmark.triangle"_s, item.safe ? Ink::ok : Ink::warn, 10);
        auto* texts = new QWidget;
        auto* col = new QVBoxLayout(texts);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(2);
        col->addWidget(row({name, detail}, 8, 1));
        col->addWidget(row({mark, verdict}, 4, 1));
        auto* size = text(Bytes::text(item.entry.size), OTType::number(12, QFont::Medium), Ink::text2);
        auto* back = new OTButton(qs(L::t("Put back", "أعد إلى مكانه")), OTButton::Kind::quiet, OTButton::Size::small,
                                  u"arrow.uturn.backward"_s);
        back->setObjectName(qs(id));
        connect(back, &OTButton::clicked, this, [this, id] { putBack(id); });
        rows.push_back(row({box, texts, size, back}, 12, 1));
    }
    column_->addWidget(Dialog::group(rows, Dialog::Header{L::t("Item", "العنصر"), L::t("Size", "الحجم")}));
    column_->addStretch(1);
    OTMotion::stagger({card});
    refreshButton();
}

// Keeps the order of items_, not the set's. An id in ticked_ that matches no item adds nothing.
std::vector<TrashItem> TrashReviewView::chosen() const {
    std::vector<TrashItem> out;
    for (const auto& item : items_)
        if (ticked_.count(item.entry.inTrash)) out.push_back(item);
    return out;
}

// Changes the set and the button's words only; called from code, it leaves the row's box as it
// was.
void TrashReviewView::tick(const std::string& inTrash, bool on) {
    if (on) ticked_.insert(inTrash);
    else ticked_.erase(inTrash);
    refreshButton();
}

void TrashReviewView::putBack(const std::string& inTrash) {
    for (const auto& item : items_)
        if (item.entry.inTrash == inTrash) {
            // The callback gets its own copy of the item, and the loop ends right after it. Both
            // matter because the owner may call show() from inside, which replaces the items_
            // being walked here.
            if (onPutBack) onPutBack(item);
            return;
        }
}

void TrashReviewView::deletePressed() {
    if (onDelete) onDelete(chosen());
}

// Does nothing while the pane is checking or empty. With three items and two ticked, of 100 and 50
// bytes, the button is given 2 and 150, the summary 2 and 1. The subtraction can't wrap, as picked
// is drawn from items_.
void TrashReviewView::refreshButton() {
    if (!deleteButton_) return;
    const auto picked = chosen();
    std::int64_t bytes = 0;
    for (const auto& item : picked) bytes += item.entry.size;
    deleteButton_->setTitle(qs(ActionWords::trashDeleteButton(picked.size(), bytes)));
    deleteButton_->setEnabled(!picked.empty());
    summary_->setText(qs(ActionWords::trashSummary(picked.size(), items_.size() - picked.size())));
}
