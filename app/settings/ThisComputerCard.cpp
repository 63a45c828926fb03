/*
 * Draws this computer's settings as rows and carries out what the user changes in them. Each show
 * makes new rows from the given state and hands them to fill, so the controls keep no state across
 * a rebuild. The tray and weekly switches write straight to the store, while open at login and the
 * language go through methods of the card because they may need an answer on screen: a refusal or
 * a question about reopening.
 */
#include "app/settings/ThisComputerCard.h"

#include "config/Preferences.h"
#include "config/Relaunch.h"
#include "language/L.h"
#include "language/OTLanguage.h"
#include "ui/views/Toast.h"

#include <QPointer>

#include <cstdlib>

using namespace SettingsParts;

namespace {

// The desktop's preferred languages, as the app reads them at launch.
std::vector<std::string> desktopLanguages() {
    return OTLanguage::preferredLocalizations(std::nullopt, [](const char* name) { return std::getenv(name); });
}

// The title is given twice, once as the row's text and once to the toggle itself.
OTSettingRow* switchRow(const QString& title, const QString& help, bool on, std::function<void(bool)> changed) {
    return new OTSettingRow(title, help, OTSettingRow::toggle(on, title, std::move(changed)));
}

}  // namespace

ThisComputerCard::ThisComputerCard(shell::LoginItem loginItem, std::shared_ptr<platform::Defaults> preferences,
                                   QWidget* parent)
    : SettingsCard(parent), loginItem_(std::move(loginItem)), preferences_(std::move(preferences)) {}

void ThisComputerCard::show(const SettingsState& state) {
    const ThisComputerSettings& here = state.thisComputer;
    // The login and language handlers reach the card through this pointer, which turns null once
    // the card is destroyed, so a late call does nothing. The other two switches capture the
    // shared store instead and need no card.
    QPointer<ThisComputerCard> self(this);
    QList<QWidget*> rows;
    rows.push_back(switchRow(tr2("Show in the tray", "اعرض في علبة النظام"),
                             tr2("How much is safe to free, one click away. Closing the window keeps it there.",
                                 "ما يمكن إفراغه بأمان، على بُعد نقرة. ويبقى هناك عند إغلاق النافذة."),
                             here.showsInTray,
                             [store = preferences_](bool on) { Preferences::setShowsInMenuBar(*store, on); }));
    rows.push_back(switchRow(tr2("Check every week", "افحص كل أسبوع"),
                             tr2("Looks again by itself while it's open, and tells you when 5 GB or more can go.",
                                 "يفحص مجددًا تلقائيًا وهو مفتوح، ويخبرك حين يمكن إفراغ 5 غيغابايت أو أكثر."),
                             here.checksWeekly,
                             [store = preferences_](bool on) { Preferences::setChecksWeekly(*store, on); }));
    rows.push_back(switchRow(tr2("Open at login", "افتح عند تسجيل الدخول"),
                             tr2("Starts quietly in the tray when you log in.",
                                 "يبدأ بهدوء في علبة النظام عند تسجيل دخولك."),
                             here.opensAtLogin, [self](bool on) {
                                 if (self) self->loginToggled(on);
                             }));
    auto* language = new OTSegmented({tr2("System language", "لغة النظام"), QStringLiteral("English"),
                                      QStringLiteral("العربية")},
                                     std::nullopt, shell::languageSegment(here.language));
    language->setAccessibleName(tr2("Language", "اللغة"));
    // The segment's index is looked up in shell::languageChoices, so the labels above must keep
    // the order of that list.
    language->onChange = [self](int segment) {
        if (self) self->languageChosen(segment);
    };
    rows.push_back(new OTSettingRow(tr2("Language", "اللغة"),
                                    tr2("Arabic reads right to left.", "العربية تُقرأ من اليمين إلى اليسار."), language));
    fill(rows);
}

void ThisComputerCard::loginToggled(bool on) {
    // Success needs no rebuild, as the switch already shows the new state. On a refusal the
    // rebuild makes a new switch from the state read again; the card itself survives that, so
    // window() still holds for the toast.
    if (loginItem_.setEnabled(on)) return;
    // The switch never shows a state the desktop does not have; why it
    // refused is not the user's to read.
    askRebuild();
    Toast::warn(L::t("The desktop didn't allow that just now. You can change it in its startup applications.",
                     "لم يسمح سطح المكتب بذلك الآن. يمكنك تغييره في تطبيقات بدء التشغيل لديه."),
                window());
}

void ThisComputerCard::languageChosen(int segment) {
    const auto& choices = shell::languageChoices();
    // The size is cast to int so that a negative segment is not compared as a huge unsigned
    // number. With three choices, 0 to 2 pass, and -1 or 3 changes nothing.
    if (segment < 0 || segment >= static_cast<int>(choices.size())) return;
    const std::string& choice = choices[static_cast<std::size_t>(segment)];
    // Stored before the question below, so answering Later still keeps the choice.
    L::setChoice(choice);
    // Compares the choice with the language the app is running in. The desktop's languages are
    // passed along because the system choice names no language of its own.
    if (!shell::languageDiffers(choice, L::isArabic(), desktopLanguages())) return;
    OTAlert::confirm(tr2("Reopen Ostrel Zoru now?", "أعيد فتح Ostrel Zoru الآن؟"),
                     tr2("The new language shows when Zoru opens again.", "تظهر اللغة الجديدة عند فتح Zoru مرة أخرى."),
                     tr2("Reopen", "أعد الفتح"), tr2("Later", "لاحقًا"), false, window(), [](bool reopen) {
                         if (reopen) Relaunch::reopen();
                     });
}
