/*
 * Builds a consent panel for connecting two apps and carries the user's yes or no back to the
 * caller. The constructor lays out the whole sheet from small helper widgets and wires the buttons
 * and keys to answer, the one place where a choice leaves the sheet. There the choice goes to
 * onAnswer and, when runModal is active, also ends its dialog. runModal lends the sheet to a
 * temporary dialog and takes it back afterwards, so the sheet outlives the dialog. size supplies
 * the fitted measure for both runModal and picture.
 */
#include "ui/family/OTConnectSheet.h"

#include "family/core/Trust.h"
#include "ui/family/OTRoomKeeper.h"
#include "language/L.h"
#include "language/SharedWords.h"
#include "ui/kit/Kit.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace OTSymbol::literals;

namespace family {

namespace {

// q and s convert between Qt strings and the std::string that the language functions take.
QString q(const std::string& text) { return QString::fromStdString(text); }
std::string s(const QString& text) { return text.toStdString(); }

// A symbol centred on a soft square; an unknown symbol leaves the square empty.
QWidget* badge(const QString& symbol, const QString& label, double side, double radius, double symbolSize,
               OTSymbol::Weight weight) {
    auto* tile = new OTTintedView(OT::accentSoft(), radius, std::nullopt);
    tile->setFixedSize(int(side), int(side));
    auto* layout = new QVBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    // The symbol, weight and size are captured by value because painting happens after badge has
    // returned. The colour is read inside the painter, at each paint. In a 36 tile a 15 symbol
    // spans 10.5 to 25.5.
    auto* mark = new OTPaintedView([symbol, weight, symbolSize](QPainter& p, const QRectF& r) {
        const QRectF box(r.center().x() - symbolSize / 2, r.center().y() - symbolSize / 2, symbolSize, symbolSize);
        OTSymbol::paint(p, symbol, box, weight, OT::accentText().now());
    });
    mark->setAccessibleName(label);
    layout->addWidget(mark);
    return tile;
}

QWidget* appIcon(const QIcon& icon) {
    auto* view = new QLabel;
    view->setFixedSize(76, 76);
    view->setPixmap(icon.pixmap(76, 76));
    // QIcon::pixmap may return something smaller than asked, so the label scales it to fill the 76
    // square.
    view->setScaledContents(true);
    return view;
}

QWidget* dots() {
    auto* view = new OTDots;
    view->setFixedSize(34, 4);
    return view;
}

QWidget* accountChip(const OTConnectAccount& account) {
    // A missing name and an empty one are treated alike: the chip is then one line high and the
    // email takes the strong style.
    const bool named = account.name && !account.name->empty();
    const int height = named ? 48 : 42;
    // A radius of half the height gives fully round ends.
    auto* chip = new OTTintedView(OT::fill(), height / 2.0, OT::line());
    chip->setFixedHeight(height);
    auto* avatar = new OTTintedView(OT::accentSoft(), 15, std::nullopt);
    avatar->setFixedSize(30, 30);
    auto* letters = OTLabel(q(account.initials()), OTType::system(12, QFont::Bold), OT::accentText(), 1);
    letters->setAlignment(Qt::AlignCenter);
    auto* avatarLayout = new QVBoxLayout(avatar);
    avatarLayout->setContentsMargins(0, 0, 0, 0);
    avatarLayout->addWidget(letters);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    if (named) {
        texts->addWidget(OTLabel(q(L::digits(*account.name)), OTType::bodyStrong(), OT::text(), 0, 360));
        texts->addWidget(OTLabel(q(account.email), OTType::small(), OT::text2(), 0, 360));
    } else {
        texts->addWidget(OTLabel(q(account.email), OTType::bodyStrong(), OT::text(), 0, 360));
    }
    auto* row = new QHBoxLayout(chip);
    // The left inset equals the gap above and below the 30-high avatar: 9 in a 48 chip, 6 in a 42
    // one.
    row->setContentsMargins((height - 30) / 2, 0, 16, 0);
    row->setSpacing(8);
    row->addWidget(avatar, 0, Qt::AlignVCenter);
    row->addLayout(texts);
    const QString tip = q(L::format("Connecting as {email}, your Ostrel account", "الاتصال باسم {email}، حسابك في Ostrel",
                                    {{"email", L::name(account.email)}}));
    chip->setToolTip(tip);
    chip->setAccessibleName(tip);
    return chip;
}

// Only displays the claim; no signature is examined here, so build it only once the caller has
// vouched for the app.
QWidget* sealLine(const QString& fromName) {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto* mark = new OTPaintedView([](QPainter& p, const QRectF& r) {
        OTSymbol::paint(p, u"checkmark.seal.fill"_sym, r, OTSymbol::Weight::semibold, OT::ok().now());
    });
    mark->setFixedSize(13, 13);
    mark->setAccessibleName(q(L::t("Checked", "تم التحقق")));
    row->addStretch(1);
    row->addWidget(mark);
    row->addWidget(OTLabel(q(L::t("Checked: signed by Ostrel", "تم التحقق: موقّع من Ostrel")), OTType::small(),
                           OT::text2(), 1));
    row->addStretch(1);
    line->setToolTip(q(L::format("This computer checked that {app} is signed by Ostrel",
                                 "تحقق هذا الحاسوب من أن {app} موقّع من Ostrel", {{"app", L::name(s(fromName))}})));
    return line;
}

QWidget* permissionLine(const OTPermission& permission) {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const bool hasDetail = permission.detail.has_value();
    // With a detail line the badge lines up with the top of the text; beside a lone title it is
    // centred.
    row->addWidget(badge(permission.symbol, permission.title, 30, 8, 14, OTSymbol::Weight::semibold), 0,
                   hasDetail ? Qt::AlignTop : Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // 462 is what remains of the sheet's 536 inner width after the card's margins (32), the badge
    // (30) and the gap (12).
    texts->addWidget(OTLabel(permission.title, OTType::bodyStrong(), OT::text(), 0, 462));
    if (hasDetail) texts->addWidget(OTLabel(*permission.detail, OTType::small(), OT::text2(), 0, 462));
    row->addLayout(texts, 1);
    // Title and detail are joined so the row has one accessible name covering both.
    line->setAccessibleName(hasDetail ? permission.title + u", "_s + *permission.detail : permission.title);
    return line;
}

}  // namespace

OTConnectApp OTConnectApp::self() {
    QString name = QGuiApplication::applicationDisplayName();
    if (name.isEmpty()) name = QCoreApplication::applicationName();
    return {name, QApplication::windowIcon()};
}

OTConnectApp OTConnectApp::installed(const std::string& bundleID, const std::optional<QString>& name) {
    QString shown = name ? *name : q(OTTrust::name(bundleID).value_or(bundleID));
    const std::string prefix = "com.ostrel.";
    // The prefix counts only at the very start: com.ostrel.notes looks up the theme icon
    // ostrel-notes, while an identifier without the prefix is used whole.
    std::string shortName = bundleID.rfind(prefix, 0) == 0 ? bundleID.substr(prefix.size()) : bundleID;
    QIcon icon = QIcon::fromTheme(q("ostrel-" + shortName));
    // Not installed here: the kit's generic app mark.
    if (icon.isNull())
        icon = QIcon(QPixmap::fromImage(OTSymbol::image(u"app.badge"_sym, 76, OTSymbol::Weight::light, OT::text3().light)));
    return {shown, icon};
}

OTConnectSheet::OTConnectSheet(OTConnectApp from, OTConnectApp to, const std::vector<OTPermission>& permissions,
                               std::optional<OTConnectAccount> account, bool verified, QWidget* parent)
    : QWidget(parent), from_(std::move(from)), to_(std::move(to)), account_(std::move(account)) {
    // The arguments were moved into the members, so everything below must read from_, to_ and
    // account_, which carry the trailing underscore.
    setFixedWidth(width);
    setAutoFillBackground(false);
    auto* column = new QVBoxLayout(this);
    // Side margins of 32 leave 536 of the 600 width, the limit given to the full-width labels
    // below.
    column->setContentsMargins(32, 32, 32, 24);
    column->setSpacing(16);

    // Header: chip, icons joined by the link, seal, title.
    auto* header = new QVBoxLayout;
    header->setSpacing(12);
    // Without an account chip_ stays null, and the connect button further down falls back to its
    // plain title.
    if (account_) {
        chip_ = accountChip(*account_);
        header->addWidget(chip_, 0, Qt::AlignHCenter);
        header->addSpacing(12);
    }
    auto* icons = new QHBoxLayout;
    icons->setSpacing(8);
    icons->addStretch(1);
    icons->addWidget(appIcon(from_.icon), 0, Qt::AlignVCenter);
    icons->addWidget(dots(), 0, Qt::AlignVCenter);
    icons->addWidget(badge(u"link"_sym, q(L::t("Connected", "متصل")), 36, 18, 15, OTSymbol::Weight::bold), 0,
                     Qt::AlignVCenter);
    icons->addWidget(dots(), 0, Qt::AlignVCenter);
    icons->addWidget(appIcon(to_.icon), 0, Qt::AlignVCenter);
    icons->addStretch(1);
    header->addLayout(icons);
    // seal_ stays null unless verified was passed as true, so the seal never appears by default.
    if (verified) {
        seal_ = sealLine(from_.name);
        header->addWidget(seal_);
    }
    auto* titleText = OTLabel(title(), OTType::system(22, QFont::Bold), OT::text(), 0, 536);
    titleText->setAlignment(Qt::AlignCenter);
    titleLabel_ = titleText;
    header->addWidget(titleText);
    column->addLayout(header);
    column->addSpacing(8);

    column->addWidget(OTLabel(q(L::format("{app} will be able to:", "سيتمكن {app} من:", {{"app", L::name(s(from_.name))}})),
                              OTType::bodyStrong(), OT::text2(), 0, 536));
    // The negative spacer takes back part of the column's 16 spacing and draws the card closer to
    // the sentence that introduces it.
    column->addSpacing(-8);

    auto* card = new OTCard(14);
    card->setTone(OTCard::Tone::sunken);
    auto* lines = new QVBoxLayout(card);
    lines->setContentsMargins(16, 16, 16, 16);
    lines->setSpacing(12);
    for (const auto& permission : permissions) lines->addWidget(permissionLine(permission));
    column->addWidget(card);
    column->addSpacing(8);

    later_ = new OTButton(q(OTWords::notNow()), OTButton::Kind::secondary, OTButton::Size::large);
    later_->setToolTip(q(L::format("Don't connect {app} now. It can ask again later.",
                                   "لا تربط {app} الآن. يمكنه أن يسأل مرة أخرى لاحقًا.", {{"app", L::name(s(from_.name))}})));
    const QString connectTitle =
        account_ ? q(L::format("Continue as {name}", "المتابعة باسم {name}", {{"name", L::name(account_->shown())}}))
                 : q(L::t("Connect", "اربط"));
    connect_ = new OTButton(connectTitle, OTButton::Kind::primary, OTButton::Size::large);
    connect_->setToolTip(q(L::format("Connect {from} to {to}, so it's let in from now on without asking",
                                     "اربط {from} بـ{to}، ليُسمح له بالدخول من الآن دون سؤال",
                                     {{"from", L::name(s(from_.name))}, {"to", L::name(s(to_.name))}})));
    connect(later_, &QAbstractButton::clicked, this, [this] { answer(false); });
    connect(connect_, &QAbstractButton::clicked, this, [this] { answer(true); });
    // The shortcut receives Escape before QDialog's own key handling, so the refusal passes
    // through answer and onAnswer hears it.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { answer(false); });
    // Qt reports the main Return key and the keypad's Enter as different keys, so each needs its
    // own shortcut.
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), this);
        connect(enter, &QShortcut::activated, this, [this] { answer(true); });
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(later_);
    buttons->addWidget(connect_);
    column->addLayout(buttons);
    column->addSpacing(-4);

    auto* footnote = OTLabel(q(L::t("You can turn this off any time in Settings.",
                                    "يمكنك إيقاف هذا في أي وقت من الإعدادات.")),
                             OTType::small(), OT::text3(), 0, 536);
    footnote->setAlignment(Qt::AlignCenter);
    column->addWidget(footnote);
    setAccessibleName(title());
}

QString OTConnectSheet::title() const {
    return q(L::format("Connect {from} to {to}", "اربط {from} بـ{to}",
                       {{"from", L::name(s(from_.name))}, {"to", L::name(s(to_.name))}}));
}

QSize OTConnectSheet::size() {
    // Activating the layout first brings pending changes into the measurement. heightForWidth
    // gives no positive value when the height does not depend on the width, and then the size hint
    // is used.
    if (layout()) layout()->activate();
    return QSize(width, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
}

QImage OTConnectSheet::picture(bool dark) {
    // The look is set and the sheet resized before the image is created, because the image takes
    // its dimensions from the widget.
    OT::setLook(this, dark ? OT::Look::dark : OT::Look::light);
    resize(size());
    // QWidget::size is spelled out because this class's own size hides it and would measure again.
    QImage image(QWidget::size(), QImage::Format_ARGB32_Premultiplied);
    {
        // The panel colour must be resolved while this object is alive; its scope ends before the
        // sheet renders.
        OT::Drawing drawing(dark);
        image.fill(OT::panel().now());
    }
    // DrawChildren alone leaves out the widget's window background, so the panel colour filled in
    // above stays behind the contents.
    render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool OTConnectSheet::runModal(const OTRoomScreens::Claims& claims) {
    QDialog dialog;
    dialog_ = &dialog;
    dialog.setWindowTitle(title());
    OTWindow::style(&dialog);
    auto* holder = new QVBoxLayout(&dialog);
    holder->setContentsMargins(0, 0, 0, 0);
    // Adding the sheet to the dialog's layout changes its parent, so the old one is remembered for
    // the way back.
    QWidget* previousParent = parentWidget();
    holder->addWidget(this);
    const QSize fitting = size();
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    const QRect free = OTRoomScreens::free(screen, claims);
    // QRect's centre rounds down: in a free area 1000 wide from 0 it is 499, so the 600-wide sheet
    // starts at 199.
    QRect frame(QPoint(free.center().x() - fitting.width() / 2, free.center().y() - fitting.height() / 2), fitting);
    // Centring alone would start a sheet taller than the free area above its top edge, so the
    // frame goes through OTRoom::fit before use.
    const auto fitted = OTRoom::fit({double(frame.x()), double(frame.y()), double(frame.width()), double(frame.height())},
                                    {double(free.x()), double(free.y()), double(free.width()), double(free.height())})
                            .integral();
    dialog.setGeometry(int(fitted.x), int(fitted.y), int(fitted.width), int(fitted.height));
    connect_->setFocus();
    // Closing the window itself also ends in Rejected, so it counts as no.
    const bool yes = dialog.exec() == QDialog::Accepted;
    // The dialog lives on the stack and deletes its children when it goes, so the sheet must be
    // handed back to its former parent before this function returns. Qt hides a widget whose
    // parent changes.
    holder->removeWidget(this);
    setParent(previousParent);
    // Cleared so that a later answer does not reach a dialog that is gone.
    dialog_ = nullptr;
    return yes;
}

void OTConnectSheet::answer(bool yes) {
    // The callback runs while the dialog is still open, and dialog_ is read after it, so the
    // callback must not delete the sheet. A sheet placed elsewhere has no dialog_ and only the
    // callback runs.
    if (onAnswer) onAnswer(yes);
    if (dialog_) dialog_->done(yes ? QDialog::Accepted : QDialog::Rejected);
}

}  // namespace family
