/*
 * Builds the sign-in panel and moves it between offering, waiting, signed in and failed. A press
 * on the main button goes to the host's onSignIn or, when a bar account is offered, to onContinue
 * or a worker that tries that account and falls back to onSignIn. The host answers through
 * waiting, signedIn and failed, which set the status line and the orb. What the main button says
 * and does hangs on bar_, waiting_ and pressOpensBrowser_ together, so a change to one has to be
 * checked against the others.
 */
#include "ui/family/OTSignIn.h"

#include "config/AppConfig.h"
#include "family/core/BarSSO.h"
#include "ui/kit/Kit.h"
#include "ui/kit/Background.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace OTSymbol::literals;

namespace family {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

QString filled(const std::string& text, const std::string& value) {
    return q(::OTSignIn::Words::fill(text, value));
}

}  // namespace

OTSignIn::OTSignIn(const QString& appName, const QString& why, const QIcon& icon,
                   const std::optional<QString>& laterTitle, std::optional<Words> words, QWidget* parent)
    : QWidget(parent),
      words_(words ? std::move(*words) : Words::english(::OTSignIn::domainOf(AppConfig::builtInWebsite))) {
    resize(520, 560);

    auto* stage = new QWidget;
    stage->setFixedSize(240, 240);
    orb_ = new OTOrbLoader(240, OTOrbLoader::Mode::assemble, stage);
    orb_->move(0, 0);
    icon_ = new QLabel(stage);
    const QIcon shown = icon.isNull() ? QApplication::windowIcon() : icon;
    icon_->setPixmap(shown.pixmap(128, 128));
    icon_->setFixedSize(128, 128);
    icon_->setAlignment(Qt::AlignCenter);
    // Centres the icon on the stage: (240 - 128) / 2 = 56. Created after the orb as its sibling,
    // it is drawn on top.
    icon_->move(56, 56);
    icon_->setAccessibleName(QString());
    OTMotion::floatUp(icon_, 3);

    name_ = OTLabel(appName, OTType::brandName(appName, 40), OT::text(), 1);
    name_->setAlignment(Qt::AlignCenter);
    why_ = OTLabel(why, OTType::lede(), OT::text2(), 0, 380);
    why_->setAlignment(Qt::AlignCenter);
    status_ = OTLabel(QString(), OTType::small(), OT::text3(), 0, 380);
    status_->setAlignment(Qt::AlignCenter);
    status_->hide();

    button_ = new OTButton(q(words_.signIn), OTButton::Kind::primary, OTButton::Size::large, u"person.crop.circle"_sym);
    button_->setToolTip(q(words_.signInTip));
    button_->setMinimumWidth(260);
    connect(button_, &QAbstractButton::clicked, this, [this] { signInPressed(); });
    another_ = new OTButton(q(words_.useAnother), OTButton::Kind::secondary, OTButton::Size::large);
    another_->setToolTip(q(words_.useAnotherTip));
    another_->setMinimumWidth(260);
    another_->hide();
    // Goes past the offered account straight to the host. The callback is looked up at the press,
    // so it may be set after construction.
    connect(another_, &QAbstractButton::clicked, this, [this] {
        if (onSignIn) onSignIn();
    });

    stack_ = new QVBoxLayout;
    stack_->setSpacing(12);
    stack_->addWidget(stage, 0, Qt::AlignHCenter);
    stack_->addSpacing(4);
    stack_->addWidget(name_, 0, Qt::AlignHCenter);
    stack_->addSpacing(-6);
    stack_->addWidget(why_, 0, Qt::AlignHCenter);
    stack_->addSpacing(12);
    stack_->addWidget(button_, 0, Qt::AlignHCenter);
    stack_->addWidget(another_, 0, Qt::AlignHCenter);
    // Without a title later_ stays null, and so does what laterButton() returns.
    if (laterTitle) {
        later_ = new OTButton(*laterTitle, OTButton::Kind::quiet, OTButton::Size::regular);
        later_->setToolTip(*laterTitle);
        connect(later_, &QAbstractButton::clicked, this, [this] {
            if (onLater) onLater();
        });
        stack_->addWidget(later_, 0, Qt::AlignHCenter);
    }
    stack_->addWidget(status_, 0, Qt::AlignHCenter);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    outer->addLayout(stack_);
    outer->addStretch(1);
    setAccessibleName(appName);
}

// The app name, the reason and the later title come from the constructor and keep their text.
void OTSignIn::setWords(Words words) {
    words_ = std::move(words);
    relabel();
}

void OTSignIn::setBar(std::optional<OTConnectAccount> account) {
    bar_ = std::move(account);
    showBar();
}

void OTSignIn::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each window the view is put into plays the entrance again.
    if (window() == playedIn_) return;
    // Kept only for comparing, never dereferenced. Hiding and showing the view in the same window
    // plays nothing again.
    playedIn_ = window();
    play();
    askBar();
}

void OTSignIn::play() {
    orb_->restart();
    OTMotion::popIn(icon_, 0.5, 0.5, 0.55);
    OTMotion::enter(name_, 0, -8);
    OTMotion::enter(why_, 0, -8);
    // Makes the timers of earlier plays stale: played at 0 and 2 s, the first fires at 3.2 s with
    // number 1 against 2 and does nothing; the second may pause the orb at 5.2 s. A status line
    // that is showing also leaves the orb alone, as waiting needs it spinning.
    const int generation = ++settleGeneration_;
    OTMotion::after(3.2, this, [this, generation] {
        if (generation == settleGeneration_ && status_->isHidden()) orb_->pause();
    });
}

void OTSignIn::askBar() {
    if (!OstrelBarSSO::isStarted() || bar_ || askedBar_) return;
    // Set only once the sign-on has started, so a call made too early doesn't use up the one
    // question.
    askedBar_ = true;
    Background::run(this, [] { return OstrelBarSSO::barAccount(); },
                    [this](std::optional<OstrelBarSSO::BarAccount> account) {
                        if (account) setBar(OTConnectAccount{account->name, account->email});
                    });
}

void OTSignIn::showBar() {
    another_->setVisible(bar_.has_value() && !waiting_);
    if (bar_) {
        button_->setTitle(filled(words_.continueAs, bar_->shown()));
        button_->setToolTip(filled(words_.continueTip, bar_->email));
        button_->setKind(OTButton::Kind::primary);
    } else {
        button_->setTitle(q(words_.signIn));
        button_->setToolTip(q(words_.signInTip));
    }
}

void OTSignIn::relabel() {
    another_->setTitle(q(words_.useAnother));
    another_->setToolTip(q(words_.useAnotherTip));
    // While waiting, showBar would replace the open-again title, so that case sets its own texts.
    if (!waiting_) {
        showBar();
    } else {
        status_->setText(q(words_.waiting));
        button_->setTitle(q(words_.openAgain));
    }
}

void OTSignIn::setStatus(const QString& text, bool danger) {
    status_->setText(text);
    // A failure's colour never outlives it: the next text is plain again.
    status_->setColor(danger ? OT::danger() : OT::text3());
}

void OTSignIn::waiting(bool on) {
    // Set before showBar reads it. The plain title below also goes on first, and showBar then
    // replaces it when an account is offered.
    waiting_ = on;
    status_->setVisible(on);
    setStatus(q(words_.waiting), false);
    button_->setTitle(on ? q(words_.openAgain) : q(words_.signIn));
    button_->setKind(on ? OTButton::Kind::secondary : OTButton::Kind::primary);
    if (on) {
        another_->hide();
        // While waiting, a press calls onSignIn again even when an account is offered.
        pressOpensBrowser_ = true;
        orb_->setMode(OTOrbLoader::Mode::spin);
        orb_->resume();
    } else {
        pressOpensBrowser_ = false;
        showBar();
        orb_->setMode(OTOrbLoader::Mode::assemble);
        orb_->pause();
    }
}

void OTSignIn::signedIn(const std::optional<std::string>& email) {
    status_->show();
    waiting_ = false;
    // A missing or empty email gets the wording without an address.
    setStatus(email && !email->empty() ? filled(words_.signedInAs, *email) : q(words_.signedIn), false);
    orb_->setMode(OTOrbLoader::Mode::assemble);
    orb_->pause();
    OTMotion::success(this, 56);
}

void OTSignIn::failed(const QString& message) {
    // Must come first: it hides the status line and writes the waiting text into it. It also
    // clears pressOpensBrowser_, so the next press tries an offered account again.
    waiting(false);
    status_->show();
    setStatus(message, true);
    OTMotion::shake(button_);
}

void OTSignIn::signInPressed() {
    if (!bar_ || pressOpensBrowser_) {
        if (onSignIn) onSignIn();
        return;
    }
    // A host that sets onContinue has to report the result through signedIn or failed itself, as
    // nothing below runs.
    if (onContinue) {
        onContinue();
        return;
    }
    Background::run(this, [] { return OstrelBarSSO::continueWithBar(); },
                    [this](OstrelBarSSO::Outcome outcome) {
                        // Without a grant the panel shows no error and goes on to the host's
                        // sign-in.
                        if (outcome.grant) {
                            signedIn(outcome.grant->email);
                            if (onBarSignedIn) onBarSignedIn(outcome.grant->email);
                        } else if (onSignIn) {
                            onSignIn();
                        }
                    });
}

}  // namespace family
