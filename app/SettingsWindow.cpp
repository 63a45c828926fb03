#include "app/SettingsWindow.h"

#include "cleanup/Preferences.h"
#include "language/AppConfig.h"
#include "language/L.h"
#include "language/OTLanguage.h"
#include "ui/kit/Kit.h"
#include "ui/views/Glass.h"
#include "ui/views/Tips.h"
#include "ui/views/Toast.h"

#include <QVBoxLayout>

#include <cstdlib>

using namespace OTSymbol::literals;

namespace {

QString tr2(std::string_view en, std::string_view ar) { return qs(L::t(en, ar)); }

// The desktop's preferred languages, as the app reads them at launch.
std::vector<std::string> desktopLanguages() {
    return OTLanguage::preferredLocalizations(std::nullopt, [](const char* name) { return std::getenv(name); });
}

// A section's card: the family's glass surface with the rows in a column.
QWidget* card(const QList<QWidget*>& views) {
    auto* glass = new GlassView(OTRadius::card, true);
    auto* column = new QVBoxLayout(glass);
    const int inset = static_cast<int>(OTSpace::l);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(static_cast<int>(OTSpace::s));
    for (QWidget* view : views) column->addWidget(view);
    return glass;
}

OTSettingRow* switchRow(const QString& title, const QString& help, bool on, std::function<void(bool)> changed) {
    return new OTSettingRow(title, help, OTSettingRow::toggle(on, title, std::move(changed)));
}

}  // namespace

SettingsWindowController::SettingsWindowController(shell::LoginItem loginItem, QObject* parent)
    : QObject(parent), loginItem_(std::move(loginItem)) {
    QPointer<SettingsWindowController> self(this);
    std::vector<OTSettingsPage> pages{
        {QStringLiteral("mac"), tr2("On this computer", "على هذا الحاسوب"), u"menubar.dock.rectangle"_sym, std::nullopt,
         [self] { return self ? self->thisMacViews() : QList<QWidget*>{}; }},
    };
    window_ = new OTSettingsWindow(qs(std::string(AppConfig::appName)), QStringLiteral("zoru"), std::move(pages));
    // The switches carry their row titles as names, and show them as tooltips.
    Tips::watch(window_);
}

SettingsWindowController::~SettingsWindowController() { delete window_; }

void SettingsWindowController::showWindow() { window_->present(window_->current()); }

QList<QWidget*> SettingsWindowController::thisMacViews() {
    QPointer<SettingsWindowController> self(this);
    QList<QWidget*> rows;
    rows.push_back(switchRow(tr2("Show in the menu bar", "اعرض في شريط القوائم"),
                        tr2("How much is safe to free, one click away. Closing the window keeps it there.",
                            "ما يمكن إفراغه بأمان، على بُعد نقرة. ويبقى هناك عند إغلاق النافذة."),
                        Preferences::showsInMenuBar(), [](bool on) { Preferences::setShowsInMenuBar(on); }));
    rows.push_back(switchRow(tr2("Check every week", "افحص كل أسبوع"),
                        tr2("Looks again by itself while it's open, and tells you when 5 GB or more can go.",
                            "يفحص مجددًا تلقائيًا وهو مفتوح، ويخبرك حين يمكن إفراغ 5 GB أو أكثر."),
                        Preferences::checksWeekly(), [](bool on) { Preferences::setChecksWeekly(on); }));
    rows.push_back(switchRow(tr2("Open at login", "افتح عند تسجيل الدخول"),
                        tr2("Starts quietly in the menu bar when you log in.",
                            "يبدأ بهدوء في شريط القوائم عند تسجيل دخولك."),
                        loginItem_.isEnabled(), [self](bool on) {
                            if (self) self->loginToggled(on);
                        }));
    auto* language = new OTSegmented({tr2("System language", "لغة النظام"), QStringLiteral("English"),
                                      QStringLiteral("العربية")},
                                     std::nullopt, shell::languageSegment(L::choice()));
    language->setAccessibleName(tr2("Language", "اللغة"));
    language->onChange = [self](int segment) {
        if (self) self->languageChosen(segment);
    };
    rows.push_back(new OTSettingRow(tr2("Language", "اللغة"),
                               tr2("Arabic reads right to left.", "العربية تُقرأ من اليمين إلى اليسار."), language));
    return {card(rows)};
}

void SettingsWindowController::loginToggled(bool on) {
    if (loginItem_.setEnabled(on)) return;
    // The switch never shows a state the desktop does not have; why it
    // refused is not the user's to read.
    window_->show(window_->current());
    Toast::warn(L::t("The desktop didn't allow that just now. You can change it in its startup applications.",
                     "لم يسمح سطح المكتب بذلك الآن. يمكنك تغييره في تطبيقات بدء التشغيل لديه."),
                window_);
}

void SettingsWindowController::languageChosen(int segment) {
    const auto& choices = shell::languageChoices();
    if (segment < 0 || segment >= static_cast<int>(choices.size())) return;
    const std::string& choice = choices[static_cast<std::size_t>(segment)];
    L::setChoice(choice);
    if (!shell::languageDiffers(choice, L::isArabic(), desktopLanguages())) return;
    OTAlert::confirm(tr2("Reopen Ostrel Zoru now?", "أعيد فتح Ostrel Zoru الآن؟"),
                     tr2("The new language shows when Zoru opens again.", "تظهر اللغة الجديدة عند فتح Zoru مرة أخرى."),
                     tr2("Reopen", "أعد الفتح"), tr2("Later", "لاحقًا"), false, window_, [](bool reopen) {
                         if (reopen) L::reopen();
                     });
}
