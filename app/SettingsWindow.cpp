#include "app/SettingsWindow.h"

#include "cleanup/Preferences.h"
#include "language/AppConfig.h"
#include "language/L.h"
#include "language/OTLanguage.h"
#include "ui/kit/Kit.h"
#include "ui/views/Toast.h"

#include <cstdlib>

using namespace OTSymbol::literals;

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }
QString tr2(std::string_view en, std::string_view ar) { return qs(L::t(en, ar)); }

// The desktop's preferred languages, as the app reads them at launch.
std::vector<std::string> desktopLanguages() {
    return OTLanguage::preferredLocalizations(std::nullopt, [](const char* name) { return std::getenv(name); });
}

OTSettingRow* switchRow(const QString& title, const QString& help, bool on, std::function<void(bool)> changed) {
    return new OTSettingRow(title, help, OTSettingRow::toggle(on, title, std::move(changed)));
}

}  // namespace

SettingsWindowController::SettingsWindowController(shell::LoginItem loginItem, QObject* parent)
    : QObject(parent), loginItem_(std::move(loginItem)) {
    QPointer<SettingsWindowController> self(this);
    std::vector<OTSettingsPage> pages{
        {QStringLiteral("mac"), tr2("On this Mac", "على هذا الماك"), u"menubar.dock.rectangle"_sym, std::nullopt,
         [self] { return self ? self->thisMacViews() : QList<QWidget*>{}; }},
    };
    window_ = new OTSettingsWindow(qs(std::string(AppConfig::appName)), QStringLiteral("zoru"), std::move(pages));
}

SettingsWindowController::~SettingsWindowController() { delete window_; }

void SettingsWindowController::showWindow() { window_->present(window_->current()); }

QList<QWidget*> SettingsWindowController::thisMacViews() {
    QPointer<SettingsWindowController> self(this);
    auto* card = new OTSettingsSection(QString());
    card->add(switchRow(tr2("Show in the menu bar", "اعرض في شريط القوائم"),
                        tr2("How much is safe to free, one click away. Closing the window keeps it there.",
                            "ما يمكن إفراغه بأمان، على بُعد نقرة. ويبقى هناك عند إغلاق النافذة."),
                        Preferences::showsInMenuBar(), [](bool on) { Preferences::setShowsInMenuBar(on); }));
    card->add(switchRow(tr2("Check every week", "افحص كل أسبوع"),
                        tr2("Looks again by itself while it's open, and tells you when 5 GB or more can go.",
                            "يفحص مجددًا تلقائيًا وهو مفتوح، ويخبرك حين يمكن إفراغ 5 GB أو أكثر."),
                        Preferences::checksWeekly(), [](bool on) { Preferences::setChecksWeekly(on); }));
    card->add(switchRow(tr2("Open at login", "افتح عند تسجيل الدخول"),
                        tr2("Starts quietly in the menu bar when you log in.",
                            "يبدأ بهدوء في شريط القوائم عند تسجيل دخولك."),
                        loginItem_.isEnabled(), [self](bool on) {
                            if (self) self->loginToggled(on);
                        }));
    auto* language = new OTSegmented({tr2("Mac's language", "لغة الماك"), QStringLiteral("English"),
                                      QStringLiteral("العربية")},
                                     std::nullopt, shell::languageSegment(L::choice()));
    language->setAccessibleName(tr2("Language", "اللغة"));
    language->onChange = [self](int segment) {
        if (self) self->languageChosen(segment);
    };
    card->add(new OTSettingRow(tr2("Language", "اللغة"),
                               tr2("Arabic reads right to left.", "العربية تُقرأ من اليمين إلى اليسار."), language));
    return {card};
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
