/*
 * Builds the main window's top bar once, in the constructor, and afterwards only changes titles,
 * tooltips and enabled states. Presses and typed text go out through the public closures, which
 * are looked up at the moment of the event, so the owner may set or replace them after
 * construction and an unset one does nothing. State comes back in through `show`, `setScanning`
 * and `setUndo`; the bar decides none of it itself.
 */
#include "ui/views/TopBar.h"

#include "config/AppConfig.h"
#include "language/L.h"
#include "ui/kit/Kit.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QString tr2(std::string_view en, std::string_view ar) { return qs(L::t(en, ar)); }

// Runs the closure a press is wired to, when one is set.
void wire(QAbstractButton* button, const std::function<void()>& handler) {
    // The handler is captured by reference, so a closure assigned later is the one that runs. It
    // must therefore be a member that outlives the button's clicks, never a temporary.
    QObject::connect(button, &QAbstractButton::clicked, button, [&handler] {
        if (handler) handler();
    });
}

}  // namespace

TopBar::TopBar(QWidget* parent) : DragBar(OT::panel(), 0, parent) {
    using namespace OTSymbol::literals;
    setObjectName(QStringLiteral("topBar"));
    auto* header = new OTAppHeader(qs(std::string(AppConfig::appName)));
    header->setToolTip(qs(std::string(AppConfig::appName)));

    auto* search = new OTField(tr2("Search projects", "ابحث في المشاريع"));
    search->setToolTip(tr2("Search projects by name", "ابحث في المشاريع بالاسم"));
    search->setClearButtonEnabled(true);
    search->setFont(OTType::body());
    search->setFixedWidth(220);
    search_ = search;
    // textChanged also fires when the clear button empties the field or code sets the text, so the
    // owner hears of those changes too.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& typed) {
        if (onSearch) onSearch(typed);
    });

    auto* addFolder = new OTIconButton(u"folder.badge.plus"_sym, tr2("Add a folder to look in", "أضف مجلدًا للبحث فيه"), 30);
    rescan_ = new OTIconButton(u"arrow.clockwise"_sym, tr2("Look for projects again", "ابحث عن المشاريع مجددًا"), 30);
    undo_ = new OTIconButton(u"arrow.uturn.backward"_sym, tr2("Undo", "تراجع"), 30);
    // Set here, these count as the owner's tooltips, so `Tips::fill` leaves them alone while they
    // are not empty.
    for (OTIconButton* b : {addFolder, rescan_, undo_}) b->setToolTip(b->accessibleName());
    wire(addFolder, onAddFolder);
    wire(rescan_, onRescan);
    wire(undo_, onUndo);
    // The three icon buttons sit closer together than the rest of the row.
    auto* icons = new QWidget;
    auto* iconRow = new QHBoxLayout(icons);
    iconRow->setContentsMargins(0, 0, 0, 0);
    iconRow->setSpacing(static_cast<int>(OTSpace::xs));
    for (OTIconButton* b : {addFolder, rescan_, undo_}) iconRow->addWidget(b);

    auto* hairline = new OTDivider(true);
    hairline->setFixedHeight(18);

    backUp_ = new OTButton(tr2("Back up Git history", "انسخ سجل Git احتياطيًا"), OTButton::Kind::quiet,
                           OTButton::Size::regular, u"archivebox"_sym);
    backUp_->setToolTip(tr2("Save every branch and tag of each repository as a checked bundle",
                            "احفظ كل فرع ووسم من كل مستودع في حزمة مفحوصة"));
    free_ = new OTButton(tr2("Free up", "أفرغ"), OTButton::Kind::primary, OTButton::Size::regular, u"sparkles"_sym);
    free_->setToolTip(tr2("Move every rebuildable folder to the Trash, with Undo",
                          "انقل كل مجلد يمكن بناؤه مجددًا إلى سلة المهملات، مع التراجع"));
    wire(backUp_, onBackUp);
    wire(free_, onFree);

    // The desktop draws the window's own buttons in its title bar, above.
    // The window moves by this bar (the strip moves it too) and by the
    // desktop's title bar, never by its background.
    auto* strip = new OTToolbar({header}, {search, icons, hairline, backUp_, free_}, false);
    auto* inBar = new QVBoxLayout(this);
    inBar->setContentsMargins(0, 0, 0, 0);
    inBar->addWidget(strip);
}

// This overload hides QWidget::show() for callers holding a TopBar. Only the placeholder goes
// through L::digits; the button title is used as it comes.
void TopBar::show(const DashboardFigures& s) {
    free_->setTitle(qs(s.freeTitle));
    free_->setEnabled(s.freeEnabled);
    backUp_->setEnabled(s.backUpEnabled);
    search_->setPlaceholderText(qs(L::digits(s.searchPlaceholder)));
}

// The tooltip is replaced on every call, so the caller passes the idle text again when a scan
// ends.
void TopBar::setScanning(bool scanning, const std::string& tooltip) {
    rescan_->setToolTip(qs(tooltip));
    rescan_->setEnabled(!scanning);
}

// No tooltip keeps the current one, while an empty string clears it, and a later `Tips::fill`
// would then put the accessible name back.
void TopBar::setUndo(bool enabled, const std::optional<std::string>& tooltip) {
    undo_->setEnabled(enabled);
    if (tooltip) undo_->setToolTip(qs(*tooltip));
}

void TopBar::focusSearch() {
    search_->setFocus(Qt::ShortcutFocusReason);
    // With the old search selected, the next key typed replaces it; selecting alone does not
    // change the text, so `onSearch` is not called.
    search_->selectAll();
}
