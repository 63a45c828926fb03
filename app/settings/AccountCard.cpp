/*
 * Builds the card afresh from the page state on every show(): the sign-in view, or one row with
 * the address and a sign-out link. Both presses pass the work to a hook, and the card keeps no
 * record of the sign-in itself. A finished sign-out comes back through a callback, which calls
 * askRebuild().
 */
#include "app/settings/AccountCard.h"

#include "config/AppConfig.h"
#include "ui/family/OTSignIn.h"
#include "language/L.h"
#include "ui/views/Theme.h"
#include "ui/views/Toast.h"

#include <QApplication>
#include <QPointer>

using namespace SettingsParts;

AccountCard::AccountCard(Hooks hooks, QWidget* parent) : SettingsCard(parent), hooks_(std::move(hooks)) {}

void AccountCard::show(const SettingsState& state) {
    if (!state.signedIn) {
        fill({signInView()});
        return;
    }
    const std::optional<std::string>& email = state.email;
    // A missing address and an empty one are treated alike, so the row can't end in a blank after
    // "Signed in as".
    const std::string who = email && !email->empty()
                                ? L::format("Signed in as {email}", "تم تسجيل الدخول باسم {email}", {{"email", L::name(*email)}})
                                : L::t("Signed in as your Ostrel Account", "تم تسجيل الدخول باسم حسابك في Ostrel");
    auto* out = link(tr2("Sign out", "سجّل الخروج"), QStringLiteral("rectangle.portrait.and.arrow.right"),
                     [this] { signOutPressed(); });
    auto* label = filling(line(who, 14, QFont::DemiBold, Ink::text));
    fill({UI::row({UI::symbol(QStringLiteral("person.crop.circle"), Ink::accentText, 16), label, out},
                  static_cast<int>(OTSpace::s))});
}

QWidget* AccountCard::signInView() {
    const std::string app(AppConfig::appName);
    const QString why = qs(L::format("Signing in is optional. {app} works just the same without it.",
                                     "تسجيل الدخول اختياري. يعمل {app} كما هو تمامًا من دونه.", {{"app", L::name(app)}}));
    auto* view = new family::OTSignIn(qs(app), why, QApplication::windowIcon(), std::nullopt,
                                      L::signInWords(AppConfig::websiteDomain(*hooks_.preferences)));
    view->setFixedHeight(470);
    view->setMinimumWidth(440);
    QPointer<family::OTSignIn> held(view);
    // Captures a copy of the hook and a guarded pointer to the view instead of this. The waiting
    // look is set before the hook runs.
    view->onSignIn = [held, signIn = hooks_.signIn] {
        if (held) held->waiting(true);
        if (signIn) signIn();
    };
    return view;
}

void AccountCard::signOutPressed() {
    if (!hooks_.signOut) return;
    // The hook may answer later, when the card is already gone; the QPointer is null then and the
    // answer is dropped.
    QPointer<AccountCard> self(this);
    hooks_.signOut([self] {
        if (!self) return;
        self->askRebuild();
        Toast::show(L::t("Signed out of your Ostrel Account.", "تم تسجيل الخروج من حسابك في Ostrel."),
                    "checkmark.circle.fill", self->window());
    });
}
