/*
 * Runs the GitHub work on workers and redraws the card from the results. A sign-in goes from
 * connectPressed() through waitForSignIn() to signedIn(); a choice goes from choosePressed() to
 * finishChoosing(), reached either by the watch or by becameActive(). Each wait has its own shared
 * stop flag: the card raises it, the worker checks it, and the callback checks it again before
 * touching the card. Worker code captures copies of the client and the flag, not the card, while
 * callbacks hold a QPointer. Fields are set before askRebuild(), since show() picks what to draw
 * from them.
 */
#include "app/settings/GitHubCard.h"

#include "language/L.h"
#include "platform/Notifications.h"
#include "ui/kit/Background.h"
#include "ui/views/GitHubBadge.h"
#include "ui/views/TagFlow.h"
#include "ui/views/Theme.h"
#include "ui/views/Toast.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>

#include <chrono>
#include <set>
#include <thread>

using namespace SettingsParts;

namespace {

std::string t(std::string_view en, std::string_view ar) { return L::t(en, ar); }

std::string chosenCount(std::size_t count) {
    const auto n = static_cast<std::int64_t>(count);
    return L::count(n, "repository", "repositories", "مستودع واحد", "مستودعان", "مستودعات", "مستودعًا");
}

// A screen reader reads the code one character at a time.
std::string spokenCode(const std::string& code) {
    // Works byte by byte, which suits a code made of ASCII characters: "AB-1" becomes "A B - 1".
    // The check for an empty string keeps a space from coming first.
    std::string spaced;
    for (char c : code) {
        if (!spaced.empty()) spaced += ' ';
        spaced += c;
    }
    return L::format("Sign-in code {code}", "رمز تسجيل الدخول {code}", {{"code", L::name(spaced)}});
}

}  // namespace

GitHubCard::GitHubCard(Hooks hooks, QWidget* parent) : SettingsCard(parent), hooks_(std::move(hooks)) {}

// Raises both flags so that workers still waiting can end early. They share ownership of the flags
// and can read them after the card is gone.
GitHubCard::~GitHubCard() {
    stopWaiting();
    stopWatching();
}

// --- What it shows

void GitHubCard::show(const SettingsState& state) {
    // Kept for readChosen(), whose answer arrives later and must know whether a preview is on show
    // by then.
    live_ = state.live;
    // Being connected wins over a pending code, so a leftover code can't hide the connected view.
    if (state.gitHubConnected) fill(connectedViews(state));
    else if (code_) fill({signingInView()});
    else fill(connectViews());
}

// Only stores the two values and draws nothing; they appear at the next show(). Passing two empty
// optionals clears them.
void GitHubCard::preview(std::optional<GitHub::DeviceCode> code, std::optional<std::vector<GitHub::Repo>> chosen) {
    code_ = std::move(code);
    chosen_ = std::move(chosen);
}

QList<QWidget*> GitHubCard::connectedViews(const SettingsState& state) {
    QList<QWidget*> views{connectedHeader(state)};
    // While a choice is awaited the header's spinner stands alone: the old list may be about to
    // change, and a second choose button would start the same thing again.
    if (choosing_) return views;
    // A list not read yet and an empty list look the same here: both offer the button instead of
    // an empty tag area.
    if (chosen_ && !chosen_->empty()) {
        std::vector<std::string> names;
        for (const auto& repo : *chosen_) names.push_back(repo.name);
        views << new TagFlow(names, 430, false, 8);
    } else {
        views << button(tr2("Choose repositories…", "اختر المستودعات…"), OTButton::Kind::primary,
                        QStringLiteral("checklist"), [this] { choosePressed(); });
    }
    return views;
}

QList<QWidget*> GitHubCard::connectViews() {
    QList<QWidget*> views;
    views << UI::row({new GitHubBadge(18),
                      UI::wrapping(t("Optional. Connect GitHub to check repositories that aren't cloned on this "
                                     "computer: old branches, merged branches and what's live. Read-only.",
                                     "اختياري. اربط GitHub لتفحص المستودعات غير المنسوخة على هذا الحاسوب: الفروع "
                                     "القديمة والمدموجة وما هو منشور. للقراءة فقط."),
                                   12.5, Ink::text2, 400)},
                     static_cast<int>(OTSpace::m));
    if (problem_) views << UI::wrapping(*problem_, 12, Ink::warn, 420);
    views << button(tr2("Connect GitHub", "اربط GitHub"), OTButton::Kind::secondary, QStringLiteral("link"),
                    [this] { connectPressed(); });
    return views;
}

// Needs code_ to be set, since it is dereferenced unchecked; show() calls this only in the branch
// where it is.
QWidget* GitHubCard::signingInView() {
    const std::string& code = code_->userCode;
    auto* codeLabel = UI::label(code, OTType::mono(26), Ink::text);
    codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    codeLabel->setAccessibleName(qs(spokenCode(code)));
    auto* again = button(tr2("Open GitHub again", "افتح GitHub مجددًا"), OTButton::Kind::secondary,
                         QStringLiteral("arrow.up.forward.app"), [this] { openPressed(); });
    auto* cancel = link(tr2("Cancel", "إلغاء"), {}, [this] { cancelPressed(); });
    const int s = static_cast<int>(OTSpace::s);
    return UI::column(
        {UI::row({new GitHubBadge(18), line(t("Your code", "رمزك"), 14, QFont::DemiBold, Ink::text)}, s),
         codeLabel,
         UI::row({UI::symbol(QStringLiteral("checkmark.circle.fill"), Ink::ok, 13),
                  line(t("Copied. Paste it on the GitHub page, then press Authorize.",
                         "نُسخ. ألصقه في صفحة GitHub، ثم اضغط Authorize."),
                       12.5, QFont::Normal, Ink::ok)},
                 s),
         UI::row({again, cancel}, static_cast<int>(OTSpace::m)),
         UI::row({spinner(), line(t("Waiting for GitHub. This window comes back by itself when you're done.",
                                    "في انتظار GitHub. تعود هذه النافذة من تلقاء نفسها حين تنتهي."),
                                  12, QFont::Normal, Ink::text2)},
                 s)},
        s);
}

QWidget* GitHubCard::connectedHeader(const SettingsState& state) {
    const std::optional<std::string>& login = state.gitHubLogin;
    const std::string title = login ? "@" + *login : std::string("GitHub");
    QWidget* subtitle = nullptr;
    // Same test as in connectedViews(), so the header's count and the tags below it appear
    // together.
    const bool listed = chosen_ && !chosen_->empty();
    if (choosing_) {
        subtitle = UI::row({spinner(), line(t("Waiting for your choice on GitHub…", "في انتظار اختيارك على GitHub…"),
                                            12, QFont::Normal, Ink::text2)},
                           static_cast<int>(OTSpace::s));
    } else if (listed) {
        subtitle = line(L::format("{count} · read-only", "{count} • للقراءة فقط",
                                  {{"count", L::word(chosenCount(chosen_->size()))}}),
                        12, QFont::Normal, Ink::text3);
    } else {
        subtitle = line(t("Connected. Choose what it may see.", "متصل. اختر ما يمكنه رؤيته."), 12, QFont::Normal,
                        Ink::text3);
    }
    std::vector<QWidget*> row{new GitHubBadge(40),
                              UI::column({line(title, 15, QFont::DemiBold, Ink::text), subtitle}, 3), spacer()};
    // Offered only beside a list. Without one, connectedViews() already has the large choose
    // button, and during a choice there is nothing to change yet.
    if (listed && !choosing_) row.push_back(link(tr2("Change", "غيّر"), {}, [this] { choosePressed(); }));
    row.push_back(link(tr2("Disconnect", "افصل"), {}, [this] { disconnectPressed(); }));
    return UI::row(row, static_cast<int>(OTSpace::m));
}

// --- Signing in

GitHub::Sleep GitHubCard::sleepUnless(std::shared_ptr<std::atomic<bool>> stop) const {
    // A supplied sleep is used as it is and isn't given the stop flag, so a stop takes effect at
    // the caller's next check after it returns.
    if (hooks_.sleep) return hooks_.sleep;
    return [stop](std::int64_t seconds) {
        // Three seconds become 30 steps of 100 ms with the flag read before each, so a stopped
        // wait ends after about a tenth of a second. Zero or negative seconds return at once.
        for (std::int64_t step = 0; step < seconds * 10 && !*stop; ++step)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
}

// Fills the clipboard before opening the page, so the code is ready to paste when the browser
// comes up.
void GitHubCard::copyAndOpen(const GitHub::DeviceCode& code) {
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setText(qs(code.userCode));
    if (hooks_.open) hooks_.open(code.verificationURL);
}

void GitHubCard::connectPressed() {
    problem_.reset();
    QPointer<GitHubCard> self(this);
    Background::run(
        this, [github = hooks_.github] { return github.startSignIn(); },
        [self](platform::Result<GitHub::DeviceCode> code) {
            if (!self) return;
            if (!code) {
                self->problem_ = code.error().message;
                self->askRebuild();
                return;
            }
            // The code must be stored before the rebuild, or show() would draw the connect button
            // again. The wait starts last, when the user already has the code and the page.
            self->code_ = *code;
            self->askRebuild();
            self->copyAndOpen(*code);
            self->waitForSignIn(*code);
        });
}

void GitHubCard::waitForSignIn(const GitHub::DeviceCode& code) {
    // Ends an earlier wait first, so that at most one wait has a flag still down.
    stopWaiting();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    waiting_ = stop;
    GitHub::Sleep sleep = sleepUnless(stop);
    GitHub::Check check = [stop, github = hooks_.github](const GitHub::DeviceCode& c) {
        // Once stopped, no further request is sent. The denied answer made up here isn't shown to
        // the user, because the callback below returns first when the flag is up.
        if (*stop) return GitHub::Poll{GitHub::Poll::Kind::denied, {}};
        return github.poll(c, github.clientID());
    };
    QPointer<GitHubCard> self(this);
    Background::run(
        this, [code, sleep, check] { return GitHub::waitForSignIn(code, sleep, check); },
        [self, stop](GitHub::Poll answer) {
            // After a cancel or a newer attempt this wait's flag is up. Without the check, a late
            // answer would clear the code that belongs to the newer attempt.
            if (!self || *stop) return;
            self->waiting_.reset();
            self->code_.reset();
            using Kind = GitHub::Poll::Kind;
            switch (answer.kind) {
            // Returns without a rebuild, because signedIn() asks for one itself after the token
            // has been kept.
            case Kind::signedIn: self->signedIn(answer.text); return;
            case Kind::failed: self->problem_ = answer.text; break;
            case Kind::expired:
                self->problem_ = t("The code ran out. Connect again for a new one.",
                                   "انتهت صلاحية الرمز. اربط مجددًا للحصول على رمز جديد.");
                break;
            case Kind::denied: self->problem_ = t("GitHub sign-in was cancelled.", "أُلغي تسجيل الدخول إلى GitHub."); break;
            // These two carry no message, so the card just goes back to the connect button.
            case Kind::waiting:
            case Kind::slowDown: break;
            }
            self->askRebuild();
        });
}

void GitHubCard::signedIn(const std::string& token) {
    QPointer<GitHubCard> self(this);
    // Keeping reads the login from GitHub: a request, so on a worker.
    Background::run(
        this,
        [github = hooks_.github, token] {
            github.keep(token);
            return github.login();
        },
        [self](std::optional<std::string> login) {
            if (!self) return;
            self->askRebuild();
            if (self->hooks_.comeForward) self->hooks_.comeForward();
            // A missing login isn't treated as a failed connection: the message only leaves the
            // name out.
            const std::string text =
                login ? L::format("Connected to GitHub as {login}.", "تم الربط بـ GitHub باسم {login}.",
                                  {{"login", L::name("@" + *login)}})
                      : t("Connected to GitHub.", "تم الربط بـ GitHub.");
            Toast::show(text, "checkmark.circle.fill", self->window());
        });
}

void GitHubCard::openPressed() {
    // The code may have been used up or cancelled by the time of the press.
    if (!code_) return;
    copyAndOpen(*code_);
    Toast::show(t("Code copied. Paste it on GitHub.", "نُسخ الرمز. ألصقه في GitHub."), "checkmark.circle.fill",
                window());
}

void GitHubCard::cancelPressed() {
    // The flag goes up before the code is dropped, so an answer already on its way is ignored and
    // can't report a problem for a sign-in the user gave up.
    stopWaiting();
    code_.reset();
    askRebuild();
}

void GitHubCard::stopWaiting() {
    // The reset drops only the card's share of the flag; the worker's copy still reads true. The
    // next wait makes a new flag, so it can't bring an old worker back to life.
    if (waiting_) *waiting_ = true;
    waiting_.reset();
}

void GitHubCard::stopWatching() {
    if (watching_) *watching_ = true;
    watching_.reset();
}

// --- The repositories chosen on GitHub

void GitHubCard::choosePressed() {
    choosing_ = true;
    askRebuild();
    std::set<std::string> before;
    // Sets of full names make the comparison blind to order: a/x, a/y equals a/y, a/x, while
    // adding a/z is a change. With no list read yet the set is empty, so the first listing with a
    // repository in it counts as a change.
    if (chosen_)
        for (const auto& repo : *chosen_) before.insert(repo.fullName);
    if (hooks_.open) hooks_.open(hooks_.github.chooseRepositoriesLink());
    stopWatching();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    watching_ = stop;
    GitHub::Sleep sleep = sleepUnless(stop);
    QPointer<GitHubCard> self(this);
    // At most 200 looks, 3 s apart (about ten minutes); a failed listing is
    // tried again at the next look.
    Background::run(
        this,
        [github = hooks_.github, stop, sleep, before]() -> std::optional<std::vector<GitHub::Repo>> {
            for (int look = 0; look < 200 && !*stop; ++look) {
                sleep(3);
                // A stop usually arrives during the sleep, so this second check saves a request
                // whose result would be thrown away.
                if (*stop) break;
                auto listed = github.repositories();
                // A failed look still counts towards the 200, so lasting network trouble can't
                // keep the worker going forever.
                if (!listed) continue;
                std::set<std::string> now;
                for (const auto& repo : *listed) now.insert(repo.fullName);
                if (now != before) return *listed;
            }
            return std::nullopt;
        },
        [self, stop](std::optional<std::vector<GitHub::Repo>> changed) {
            // An empty result means stopped or out of looks. In the second case choosing_ stays
            // set, so coming back to the app can still end the choice.
            if (!self || *stop || !changed || !self->choosing_) return;
            self->chosen_ = std::move(*changed);
            self->finishChoosing();
        });
}

void GitHubCard::becameActive() {
    if (!choosing_) return;
    QPointer<GitHubCard> self(this);
    // Coming back ends the choice even when the listing is the same as before, since the user may
    // have changed nothing. If the read fails, the callback isn't run and the watch carries on.
    readChosen([self](const std::vector<GitHub::Repo>&) {
        if (self && self->choosing_) self->finishChoosing();
    });
}

void GitHubCard::readChosen(std::function<void(const std::vector<GitHub::Repo>&)> then) {
    // Without a connection the old list is dropped, and `then` isn't called.
    if (!hooks_.github.isConnected()) {
        chosen_.reset();
        return;
    }
    QPointer<GitHubCard> self(this);
    Background::run(this, [github = hooks_.github] { return github.repositories(); },
                    [self, then](platform::Result<std::vector<GitHub::Repo>> listed) {
                        // A failed read keeps the list already held. live_ is read now and not at
                        // the start, so a preview opened in the meantime keeps its own list.
                        if (!self || !listed || !self->live_) return;
                        self->chosen_ = *listed;
                        // chosen_ is set first because finishChoosing(), run through `then`, reads
                        // it. The pointer is checked again afterwards, as the callback could lead
                        // to the card being deleted.
                        if (then) then(*listed);
                        if (self) self->askRebuild();
                    });
}

void GitHubCard::finishChoosing() {
    // Cleared first because the watch and becameActive() can both get here for one choice. Each
    // checks choosing_ before calling, so whichever comes second does nothing.
    choosing_ = false;
    stopWatching();
    platform::NotificationCenter::shared().post(GitHub::changed);
    // Rebuilds here only when there is no list or no hook to hand it to.
    if (!chosen_ || !hooks_.chose) {
        askRebuild();
        return;
    }
    hooks_.chose(*chosen_);
}

void GitHubCard::disconnectPressed() {
    // The awaited choice is ended before disconnecting, so a late listing from the watch can't
    // fill the card again.
    choosing_ = false;
    stopWatching();
    hooks_.github.disconnect();
    Toast::show(t("Disconnected from GitHub. To remove access completely, uninstall Ostrel Zoru in your GitHub "
                  "settings.",
                  "تم الفصل عن GitHub. لإزالة الوصول تمامًا، ألغِ تثبيت Ostrel Zoru من إعدادات GitHub."),
                "checkmark.circle.fill", window());
}
