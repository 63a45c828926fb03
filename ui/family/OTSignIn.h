#pragma once
// The family's sign-in panel: the app's name in the brand face, its icon in
// front of an orb, why to sign in, a main button, "Use another account", an
// optional later button and a status line. When the menu-bar app is signed
// in, its account is offered first ("Continue as …") and taken over the
// sign-on socket without the browser; otherwise, or when that fails, the
// browser sign-in is handed to the host through `onSignIn`. The view talks to
// no server and stores nothing; the host says when the browser sign-in is
// waiting, done or failed.

#include "family/core/ConnectAccount.h"
#include "language/SignInWords.h"

#include <QIcon>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class OTButton;
class OTOrbLoader;
class OTTextLabel;
class QLabel;
class QVBoxLayout;

namespace family {

// The language engine's namespace ::OTSignIn holds the view's texts (Words).
class OTSignIn : public QWidget {
public:
    using Words = ::OTSignIn::Words;

    // No icon: the application's own. No later title: no later button.
    OTSignIn(const QString& appName, const QString& why, const QIcon& icon = {},
             const std::optional<QString>& laterTitle = std::nullopt, std::optional<Words> words = std::nullopt,
             QWidget* parent = nullptr);

    const Words& words() const { return words_; }
    void setWords(Words words);
    bool isWaiting() const { return waiting_; }
    const std::optional<family::OTConnectAccount>& bar() const { return bar_; }
    void setBar(std::optional<family::OTConnectAccount> account);

    std::function<void()> onSignIn;
    std::function<void()> onLater;
    std::function<void()> onContinue;  // replaces the view's own continue step
    std::function<void(const std::string& email)> onBarSignedIn;

    // Offers the menu-bar app's account when there is one; asks once per view.
    void askBar();
    void play();
    void waiting(bool on);
    void signedIn(const std::optional<std::string>& email);
    void failed(const QString& message);

    OTButton* button() const { return button_; }
    OTButton* anotherButton() const { return another_; }
    OTButton* laterButton() const { return later_; }
    OTTextLabel* status() const { return status_; }
    OTOrbLoader* orb() const { return orb_; }
    QVBoxLayout* stack() const { return stack_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showBar();
    void relabel();
    void signInPressed();
    void setStatus(const QString& text, bool danger);

    Words words_;
    bool waiting_ = false;
    bool askedBar_ = false;
    bool pressOpensBrowser_ = false;
    std::optional<family::OTConnectAccount> bar_;
    OTOrbLoader* orb_;
    QLabel* icon_;
    OTTextLabel* name_;
    OTTextLabel* why_;
    OTTextLabel* status_;
    OTButton* button_;
    OTButton* another_;
    OTButton* later_ = nullptr;
    QVBoxLayout* stack_;
    const QWidget* playedIn_ = nullptr;
    int settleGeneration_ = 0;
};

}  // namespace family
