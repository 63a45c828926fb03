// Gallery pages of the window furniture: the settings window, the toolbar
// and the main menu.

#include "Gallery.h"

#include "language/L.h"
#include "platform/Defaults.h"
#include "ui/kit/Kit.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using namespace OTSymbol::literals;

namespace gallery {

namespace {

// The words are picked when this is called and handed back as a plain string. A widget built
// earlier keeps its old words if the language changes later, so pages have to be built again. The
// result is read as UTF-8.
QString tr2(const char* en, const char* ar) { return QString::fromStdString(L::t(en, ar)); }

// Text, font and colour are taken from one styled result, so a caption has to use the three
// together and not mix in the raw text.
QWidget* caption(const QString& text) {
    const auto styled = OTType::overlineText(text);
    return OTLabel(styled.text, styled.font, styled.color, 1);
}

// A window laid into the page inside a hairline frame.
QWidget* framed(QWidget* window, QSize size) {
    // A top-level window would open by itself; with plain widget flags it can be laid out as a
    // child of the frame.
    window->setWindowFlags(Qt::Widget);
    window->setFixedSize(size);
    auto* frame = new OTTintedView(OT::line(), 0, std::nullopt);
    auto* inside = new QVBoxLayout(frame);
    // The one pixel margin is what lets the line colour show around the window, and it is why the
    // frame is two pixels larger each way: 880 by 580 becomes 882 by 582.
    inside->setContentsMargins(1, 1, 1, 1);
    inside->addWidget(window);
    frame->setFixedSize(size + QSize(2, 2));
    return frame;
}

// The pictures must not depend on what an earlier run remembered.
platform::Defaults& scratchDefaults() {
    // Static because a reference is returned, so one store serves every build of the page. It
    // lives under the temporary folder, apart from the standard defaults.
    static platform::Defaults defaults(u"gallery.settings"_s.toStdString(),
                                       QDir::temp().filePath(u"oz-kit-gallery"_s).toStdString());
    // Runs on each call, not just the first, so a second settings window in the same run does not
    // start from the page the first one remembered.
    defaults.remove(OTSettingsWindow::rememberKey);
    return defaults;
}

// Handed to the settings window as a function. It returns fresh sections in the order they are to
// appear, with no parent yet, so whoever calls it has to take them over.
QList<QWidget*> generalPage() {
    auto* mac = new OTSettingsSection(tr2("On this computer", "على هذا الجهاز"));
    // The title is given twice, once to the row and once to its toggle; change both together.
    mac->add(new OTSettingRow(tr2("Show in the tray", "اعرض في علبة النظام"),
                              tr2("How much is safe to free, one click away.", "ما يمكن إفراغه بأمان، على بُعد نقرة."),
                              OTSettingRow::toggle(true, tr2("Show in the tray", "اعرض في علبة النظام"))));
    mac->add(new OTSettingRow(tr2("Check every week", "افحص كل أسبوع"),
                              tr2("Tells you when 5 GB or more can go.", "يخبرك حين يمكن إفراغ 5 غيغابايت أو أكثر."),
                              OTSettingRow::toggle(false, tr2("Check every week", "افحص كل أسبوع"))));
    // The two language names are written in their own language whichever one the gallery uses;
    // only the automatic choice is translated. Index 0 starts on that one.
    auto* language = new OTSegmented({tr2("Automatic", "تلقائي"), u"English"_s, u"العربية"_s}, std::nullopt, 0);
    mac->add(new OTSettingRow(tr2("Language", "اللغة"), tr2("Arabic reads right to left.", "العربية تُقرأ من اليمين إلى اليسار."),
                              language));
    auto* more = new OTSettingsSection(tr2("Privacy", "الخصوصية"),
                                       tr2("Nothing leaves this computer unless you turn it on.",
                                           "لا يغادر شيء هذا الجهاز ما لم تشغّله."));
    more->add(new OTSettingRow(tr2("Send crash reports", "أرسل تقارير الأعطال"), std::nullopt,
                               OTSettingRow::toggle(false, tr2("Send crash reports", "أرسل تقارير الأعطال"))));
    return {mac, more};
}

// The list holds plain widgets, so a header with its own button can stand before a section.
QList<QWidget*> accountPage() {
    auto* header = new OTSectionHeader(tr2("Signed in", "مسجّل الدخول"),
                                       new OTButton(tr2("Sign out", "سجّل الخروج"), OTButton::Kind::quiet, OTButton::Size::small));
    auto* who = new OTSettingsSection(tr2("Account", "الحساب"));
    who->add(new OTSettingRow(u"sam@example.com"_s, tr2("Ostrel account", "حساب Ostrel")));
    return {header, who};
}

QWidget* settingsPage() {
    // Each entry ends with a function, not with built widgets. Two entries return an empty list:
    // they are here for their items in the window, and one of them is needed for the hover below.
    std::vector<OTSettingsPage> pages{
        {u"general"_s, tr2("General", "عام"), u"gearshape.2.fill"_sym,
         tr2("Preferences that belong to this computer.", "تفضيلات تخص هذا الجهاز."), generalPage},
        {u"account"_s, tr2("Account", "الحساب"), u"person.crop.circle"_sym, std::nullopt, accountPage},
        {u"vault"_s, tr2("Vault", "Vault"), u"lock.shield"_sym, std::nullopt, [] { return QList<QWidget*>{}; }},
        {u"about"_s, tr2("About", "حول"), u"info.circle"_sym, std::nullopt, [] { return QList<QWidget*>{}; }},
    };
    // The list is moved into the window, so pages must not be read after this line.
    auto* window = new OTSettingsWindow(u"Ostrel Zoru"_s, std::nullopt, std::move(pages), scratchDefaults());
    // Hovered, not chosen: the second look of an item.
    if (auto* vault = window->item(u"vault"_s)) {
        // Enter events normally need a real pointer, so one is made by hand with the same point
        // for its local, window and global positions. It is sent, not posted: delivery is over
        // before the call returns, so an event on the stack is enough.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(vault, &enter);
    }
    auto* page = new QWidget;
    OTWindow::style(page);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(OTSpace::xl, OTSpace::xl, OTSpace::xl, OTSpace::xl);
    column->setSpacing(OTSpace::m);
    column->addWidget(caption(tr2("Settings window, first page, a hovered item", "نافذة الإعدادات، الصفحة الأولى، عنصر تحت المؤشر")));
    column->addWidget(framed(window, QSize(880, 580)), 0, Qt::AlignLeading);
    // Takes up the spare height, so the caption and the frame stay together at the top.
    column->addStretch(1);
    return page;
}

// Makes a new field each time, since a widget can sit in one toolbar only. It refuses focus, so a
// picture does not change with where the keyboard focus lands.
QWidget* searchStandIn() {
    auto* field = new OTField(tr2("Search projects", "ابحث في المشاريع"));
    field->setFixedWidth(200);
    field->setFocusPolicy(Qt::NoFocus);
    return field;
}

QWidget* menuPage() {
    auto* page = new QWidget;
    OTWindow::style(page);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(OTSpace::xl, OTSpace::xl, OTSpace::xl, OTSpace::xl);
    column->setSpacing(OTSpace::m);

    column->addWidget(caption(tr2("Toolbar with room for window buttons", "شريط أدوات مع مكان لأزرار النافذة")));
    column->addWidget(new OTToolbar({new OTAppHeader(u"Ostrel Zoru"_s)},
                                    {searchStandIn(), new OTIconButton(u"folder.badge.plus"_sym, tr2("Add", "أضف"), 30),
                                     new OTButton(tr2("Free up", "أفرغ"), OTButton::Kind::primary, OTButton::Size::regular,
                                                  u"sparkles"_sym)}));
    column->addWidget(caption(tr2("Without window buttons, long rows", "بلا أزرار نافذة، صفوف طويلة")));
    // The final false is what leaves out the room for window buttons; the toolbar above relies on
    // the default. The fixed 640 pixels below then make its long rows compete for space.
    auto* tight = new OTToolbar({new OTAppHeader(u"Ostrel Zoru"_s),
                                 new OTButton(tr2("Back up Git history", "انسخ سجل Git احتياطيًا"), OTButton::Kind::quiet)},
                                {searchStandIn(), new OTButton(tr2("Free up", "أفرغ"), OTButton::Kind::primary)}, false);
    tight->setFixedWidth(640);
    column->addWidget(tight, 0, Qt::AlignLeading);

    column->addWidget(caption(tr2("Main menu: the app, Edit, the app's own, Window", "القائمة الرئيسية: التطبيق، تحرير، قوائم التطبيق، نافذة")));
    // Kept in a variable because it is used twice: it goes into the bar, and the loop below
    // compares against it. The empty handler means that choosing the item does nothing.
    QMenu* file = OTMainMenu::menu(tr2("File", "ملف"),
                                   {OTMainMenu::item(tr2("Scan Again", "افحص مجددًا"), u"r"_s, OTMainMenu::command, [] {})});
    QMenuBar* bar = OTMainMenu::make(u"Ostrel Zoru"_s, [] {}, [] {}, {file});
    column->addWidget(bar);
    auto* menus = new QHBoxLayout;
    menus->setSpacing(OTSpace::l);
    menus->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    for (QAction* top : bar->actions()) {
        QMenu* shown = top->menu();
        // An entry without a menu has nothing to lay out, and the gallery's own File menu is
        // passed over, so the copies are of the menus that make() adds itself.
        if (!shown || shown == file) continue;
        // A copy laid into the page: menus are pop-ups and would not show in a picture.
        auto* copy = new QMenu;
        // Shares the same action objects and does not clone or own them, so the bar's menus must
        // live as long as the copies. Both are placed on this page.
        copy->addActions(shown->actions());
        copy->setWindowFlags(Qt::Widget);
        menus->addWidget(copy, 0, Qt::AlignTop);
    }
    column->addLayout(menus);
    column->addStretch(1);
    return page;
}

}  // namespace

// The builders above are local to this file; these two functions are what the page table can refer
// to.
QWidget* buildSettingsPage() { return settingsPage(); }
QWidget* buildMenuPage() { return menuPage(); }

}  // namespace gallery
