/*
 * Shows the Settings page as a column of cards and makes the whole page anew when what it shows
 * has changed. build() takes a state snapshot from read_, which asks the live hooks or gives a
 * preview's fixed state, and then fits the window's height. GitHub requests and waits run on a
 * worker; their answers come back through a weak pointer, change fields such as gitHubCode_,
 * chosen_ and choosing_, and lead to another build(). The wait for a sign-in and the wait for a
 * choice of repositories each have a shared stop flag.
 */
#include "app/SettingsWindow.h"

#include "config/AppConfig.h"
#include "config/Preferences.h"
#include "config/Relaunch.h"
#include "family/core/Account.h"
#include "ui/family/OTRoomKeeper.h"
#include "ui/family/OTSignIn.h"
#include "language/L.h"
#include "language/OTLanguage.h"
#include "platform/Files.h"
#include "platform/Notifications.h"
#include "ui/kit/Kit.h"
#include "ui/views/GitHubBadge.h"
#include "ui/views/Labels.h"
#include "ui/views/Glass.h"
#include "ui/views/TagFlow.h"
#include "ui/views/Theme.h"
#include "ui/views/Tips.h"
#include "ui/views/Toast.h"
#include "ui/kit/Background.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

QString tr2(std::string_view en, std::string_view ar) { return qs(L::t(en, ar)); }
std::string t(std::string_view en, std::string_view ar) { return L::t(en, ar); }

// The desktop's preferred languages, as the app reads them at launch.
std::vector<std::string> desktopLanguages() {
    return OTLanguage::preferredLocalizations(std::nullopt, [](const char* name) { return std::getenv(name); });
}

// A section's card: the family's glass surface with the views in a column.
QWidget* card(const QList<QWidget*>& views) {
    // The layout makes the views children of the glass, so deleting the card deletes them too;
    // build() relies on that and drops just the column's top widgets.
    auto* glass = new GlassView(OTRadius::card, true);
    auto* column = new QVBoxLayout(glass);
    const int inset = static_cast<int>(OTSpace::l);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(static_cast<int>(OTSpace::s));
    // Buttons keep their own width at the leading edge; the rest fill the card.
    for (QWidget* view : views) {
        if (dynamic_cast<OTButton*>(view)) column->addWidget(view, 0, Qt::AlignLeading);
        else column->addWidget(view);
    }
    return glass;
}

OTSettingRow* switchRow(const QString& title, const QString& help, bool on, std::function<void(bool)> changed) {
    return new OTSettingRow(title, help, OTSettingRow::toggle(on, title, std::move(changed)));
}

// A quiet text button standing in for a link.
OTButton* link(const QString& title, const QString& symbol, std::function<void()> pressed) {
    auto* button = new OTButton(title, OTButton::Kind::quiet, OTButton::Size::small, symbol);
    QObject::connect(button, &QAbstractButton::clicked, button, [pressed = std::move(pressed)] { pressed(); });
    return button;
}

OTButton* button(const QString& title, OTButton::Kind kind, const QString& symbol, std::function<void()> pressed) {
    auto* made = new OTButton(title, kind, OTButton::Size::regular, symbol);
    QObject::connect(made, &QAbstractButton::clicked, made, [pressed = std::move(pressed)] { pressed(); });
    return made;
}

QWidget* spacer() {
    auto* space = new QWidget;
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return space;
}

// A label that keeps to one line while its row has room for it.
InkLabel* line(const std::string& text, double size, QFont::Weight weight, Ink ink) {
    auto* label = UI::label(text, size, weight, ink);
    label->setPrefersOneLine(true);
    return label;
}

// Takes the room its row has left; still as tall as its wrapped lines.
InkLabel* filling(InkLabel* label) {
    // The policy is changed, not replaced: its vertical part and its height-for-width flag have to
    // survive, or wrapped lines would lose their height.
    QSizePolicy policy = label->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Expanding);
    label->setSizePolicy(policy);
    return label;
}

OTOrbLoader* spinner() { return new OTOrbLoader(16, OTOrbLoader::Mode::spin); }

std::string chosenCount(std::size_t count) {
    const auto n = static_cast<std::int64_t>(count);
    return L::count(n, "repository", "repositories", "مستودع واحد", "مستودعان", "مستودعات", "مستودعًا");
}

// A screen reader reads the code one character at a time.
std::string spokenCode(const std::string& code) {
    std::string spaced;
    // "AB-12" becomes "A B - 1 2": a space goes before each character but the first. The loop
    // steps through bytes, so it expects a plain ASCII code.
    for (char c : code) {
        if (!spaced.empty()) spaced += ' ';
        spaced += c;
    }
    return L::format("Sign-in code {code}", "رمز تسجيل الدخول {code}", {{"code", L::name(spaced)}});
}

}  // namespace

// The top left corner and the width stay, so the window grows or shrinks at its bottom edge. A
// content height of 500 gives toolbarHeight + 500, whatever the old height was.
QRect SettingsWindowController::grownFrame(const QRect& old, int contentHeight) {
    return {old.x(), old.y(), old.width(), OTWindow::toolbarHeight + contentHeight};
}

// Makes the parts that last as long as the controller, hooks up the events and fills the column
// last. read_ and columnLayout_ must be set before refresh(), because build() uses both.
SettingsWindowController::SettingsWindowController(shell::LoginItem loginItem, Hooks hooks, QObject* parent)
    : QObject(parent), loginItem_(std::move(loginItem)), hooks_(std::move(hooks)) {
    auto* window = new FilledView(OT::background());
    window_ = window;
    window_->setWindowTitle(tr2("Settings", "الإعدادات"));
    // Closing hides the window and keeps it, so showWindow() can show it again and window_ stays
    // valid; the destructor deletes it.
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    OTWindow::style(window_);
    // resize() measures the page at this same width, so the two must stay equal or wrapped lines
    // would be measured wrongly.
    window_->setFixedWidth(width);
    window_->resize(width, 600);

    auto* outer = new QVBoxLayout(window_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bar = new FilledView(OT::panel(), edgeBottom);
    bar->setFixedHeight(OTWindow::toolbarHeight);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(static_cast<int>(OTSpace::l), 0, static_cast<int>(OTSpace::l), 0);
    const QIcon icon = QApplication::windowIcon();
    auto* header = new OTAppHeader(qs(std::string(AppConfig::appName)), &icon);
    header->setToolTip(qs(std::string(AppConfig::appName)));
    barRow->addWidget(header, 0, Qt::AlignVCenter);
    barRow->addStretch(1);
    outer->addWidget(bar);

    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    UI::selfHidingScrollBars(scroll_);
    scroll_->viewport()->setAutoFillBackground(false);
    // Painted, so the page pictures whole (the demo's shots) in either look.
    column_ = new FilledView(OT::background());
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setContentsMargins(static_cast<int>(OTSpace::xxl), static_cast<int>(OTSpace::l),
                                      static_cast<int>(OTSpace::xxl), static_cast<int>(OTSpace::xl));
    columnLayout_->setSpacing(static_cast<int>(OTSpace::m));
    scroll_->setWidget(column_);
    outer->addWidget(scroll_, 1);

    if (QScreen* screen = QGuiApplication::primaryScreen())
        window_->move(screen->availableGeometry().center() - QPoint(width / 2, 300));
    // Kept clear of the screen columns the family's other apps claim.
    family::AppRoom::manage(window_);

    // Posted from whichever thread ended the work: each hops to this thread.
    // Sync's own changes rebuild only a page on show; the account's and
    // GitHub's always do, and re-read what GitHub lets the app see.
    QPointer<SettingsWindowController> self(this);
    auto watch = [self](const char* name, bool fetch) {
        return platform::NotificationCenter::shared().observe(name, [self, fetch](const platform::Notification&) {
            Background::post(self.data(), [self, fetch] {
                if (fetch || self->window_->isVisible()) self->refresh(fetch);
            });
        });
    };
    watchers_ = {watch(family::OstrelAccount::changed, true), watch(GitHub::changed, true),
                 watch(ZoruSync::changedNote, false)};
    read_ = [sources = liveSources()] { return sources.read(); };
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) becameActive();
    });
    refresh(true);
    // The switches carry their row titles as names, and show them as tooltips.
    Tips::watch(window_);
}

// The observers are removed first, then the flags tell the workers to end. The workers hold their
// own shares of the flags, so they may outlive this object. The window is deleted by hand because
// a widget can't be the child of a plain QObject.
SettingsWindowController::~SettingsWindowController() {
    for (auto token : watchers_) platform::NotificationCenter::shared().remove(token);
    stopWaiting();
    stopWatching();
    delete window_;
}

void SettingsWindowController::showWindow() {
    window_->show();
    window_->raise();
    window_->activateWindow();
    refresh(true);
}

SettingsSources SettingsWindowController::liveSources() const {
    SettingsSources sources;
    sources.signedIn = [account = hooks_.account] { return account.signedIn(); };
    sources.email = hooks_.account.accountEmail;
    sources.gitHubConnected = [github = hooks_.github] { return github.isConnected(); };
    sources.gitHubLogin = [github = hooks_.github] { return github.login(); };
    sources.others = hooks_.others.read;
    return sources;
}

void SettingsWindowController::refresh(bool fetch) {
    // state_ is still the last build's here, so a page showing a preview starts no request. This
    // runs before build() because it drops chosen_ at once when GitHub isn't connected; otherwise
    // its answer comes later and builds the page again.
    if (fetch && state_.live) readChosen(nullptr);
    build();
}

// A preview swaps read_ for one fixed state and sets the code and the repositories to match.
// Without one, read_ goes back to the hooks and both fields are emptied; nothing is fetched here,
// so the repositories return with a later refresh(true).
void SettingsWindowController::setPreview(std::optional<Preview> preview) {
    if (preview) {
        read_ = [fixed = preview->state()] { return fixed; };
        gitHubCode_ = preview->code;
        chosen_ = preview->chosen;
    } else {
        read_ = [sources = liveSources()] { return sources.read(); };
        gitHubCode_.reset();
        chosen_.reset();
    }
    build();
}

// Reads the state once and makes the page from it. The account, GitHub and other computers' cards
// share that snapshot, so they agree with each other.
void SettingsWindowController::build() {
    state_ = read_();
    // takeAt() hands over the layout item, which must be deleted here; the stretch at the end has
    // no widget. The old widget is deleted later because build() can run from a click on a button
    // in this very page, whose signal is still being delivered. Until then it is hidden, so it
    // doesn't show over the new page.
    while (QLayoutItem* item = columnLayout_->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    // Shown at once, so the new page is measured (and found) right away.
    auto add = [this](QWidget* view) {
        columnLayout_->addWidget(view);
        view->show();
    };
    add(UI::label(t("Settings", "الإعدادات"), OTType::page(), Ink::text));
    add(UI::section(t("Ostrel Account", "حساب Ostrel")));
    add(card(accountViews(state_)));
    add(UI::section("GitHub"));
    add(card(gitHubViews(state_)));
    add(UI::section(t("On this computer", "على هذا الحاسوب")));
    add(card(thisComputerViews()));
    add(UI::section(t("Your other computers", "حاسوباتك الأخرى")));
    add(card(otherComputersViews(state_)));
    columnLayout_->addStretch(1);
    resize();
}

void SettingsWindowController::resize() {
    columnLayout_->activate();
    // Wrapped labels make the height depend on the width, so the page is asked for its height at
    // the window's fixed width; otherwise the size hint serves. The minimum height is the floor:
    // 480 with a minimum of 520 gives 520, and grownFrame() adds the bar.
    const int content = column_->hasHeightForWidth() ? column_->heightForWidth(width) : column_->sizeHint().height();
    window_->setGeometry(grownFrame(window_->geometry(), std::max(content, column_->minimumSizeHint().height())));
    // Fitted to the free part of the screen; a page taller than that scrolls.
    family::AppRoom::remember(window_);
}

// --- Account

QList<QWidget*> SettingsWindowController::accountViews(const SettingsState& state) {
    if (!state.signedIn) {
        const std::string app(AppConfig::appName);
        const QString why = qs(L::format("Signing in is optional. {app} works just the same without it.",
                                         "تسجيل الدخول اختياري. يعمل {app} كما هو تمامًا من دونه.",
                                         {{"app", L::name(app)}}));
        auto* view = new family::OTSignIn(qs(app), why, QApplication::windowIcon(), std::nullopt,
                                          L::signInWords(AppConfig::websiteDomain(*hooks_.preferences)));
        view->setFixedHeight(470);
        view->setMinimumWidth(440);
        // The handler holds the view weakly and the hook by copy, so it needs nothing of the
        // controller. waiting(true) comes first, so the view shows the wait before the sign-in
        // begins. The constructor's watch rebuilds the page once the account has changed.
        QPointer<family::OTSignIn> held(view);
        view->onSignIn = [held, signIn = hooks_.account.signIn] {
            if (held) held->waiting(true);
            if (signIn) signIn();
        };
        return {view};
    }
    const std::optional<std::string>& email = state.email;
    const std::string who = email && !email->empty()
                                ? L::format("Signed in as {email}", "تم تسجيل الدخول باسم {email}", {{"email", L::name(*email)}})
                                : t("Signed in as your Ostrel Account", "تم تسجيل الدخول باسم حسابك في Ostrel");
    auto* out = link(tr2("Sign out", "سجّل الخروج"), QStringLiteral("rectangle.portrait.and.arrow.right"),
                     [this] { signOutPressed(); });
    auto* label = filling(line(who, 14, QFont::DemiBold, Ink::text));
    return {UI::row({UI::symbol(QStringLiteral("person.crop.circle"), Ink::accentText, 16), label, out},
                    static_cast<int>(OTSpace::s))};
}

void SettingsWindowController::signOutPressed() {
    if (!hooks_.account.signOut) return;
    QPointer<SettingsWindowController> self(this);
    hooks_.account.signOut([self] {
        if (!self) return;
        self->build();
        Toast::show(t("Signed out of your Ostrel Account.", "تم تسجيل الخروج من حسابك في Ostrel."),
                    "checkmark.circle.fill", self->window_);
    });
}

// --- GitHub

QList<QWidget*> SettingsWindowController::gitHubViews(const SettingsState& state) {
    // The order of the tests decides what shows: a connection wins over a code, and a code over
    // the Connect button. While a choice is awaited the header stands alone. A list not read yet
    // and an empty one are treated alike: both bring the Choose button.
    if (state.gitHubConnected) {
        QList<QWidget*> views{connectedHeader(state)};
        if (choosing_) return views;
        if (chosen_ && !chosen_->empty()) {
            std::vector<std::string> names;
            for (const auto& repo : *chosen_) names.push_back(repo.name);
            views << new TagFlow(names, 430, false, 8);
        } else {
            views << button(tr2("Choose repositories…", "اختر المستودعات…"), OTButton::Kind::primary,
                            QStringLiteral("checklist"), [this] { chooseRepositoriesPressed(); });
        }
        return views;
    }
    if (gitHubCode_) return {signingInCard()};
    QList<QWidget*> views;
    views << UI::row({new GitHubBadge(18),
                      UI::wrapping(t("Optional. Connect GitHub to check repositories that aren't cloned on this "
                                     "computer: old branches, merged branches and what's live. Read-only.",
                                     "اختياري. اربط GitHub لتفحص المستودعات غير المنسوخة على هذا الحاسوب: الفروع "
                                     "القديمة والمدموجة وما هو منشور. للقراءة فقط."),
                                   12.5, Ink::text2, 400)},
                     static_cast<int>(OTSpace::m));
    // Stays through rebuilds until Connect GitHub is pressed again, which clears it.
    if (gitHubProblem_) views << UI::wrapping(*gitHubProblem_, 12, Ink::warn, 420);
    views << button(tr2("Connect GitHub", "اربط GitHub"), OTButton::Kind::secondary, QStringLiteral("link"),
                    [this] { connectGitHubPressed(); });
    return views;
}

QWidget* SettingsWindowController::signingInCard() {
    const std::string& code = gitHubCode_->userCode;
    auto* codeLabel = UI::label(code, OTType::mono(26), Ink::text);
    codeLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    codeLabel->setAccessibleName(qs(spokenCode(code)));
    auto* again = button(tr2("Open GitHub again", "افتح GitHub مجددًا"), OTButton::Kind::secondary,
                         QStringLiteral("arrow.up.forward.app"), [this] { openGitHubPressed(); });
    auto* cancel = link(tr2("Cancel", "إلغاء"), {}, [this] { cancelGitHubPressed(); });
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

QWidget* SettingsWindowController::connectedHeader(const SettingsState& state) {
    const std::optional<std::string>& login = state.gitHubLogin;
    const std::string title = login ? "@" + *login : std::string("GitHub");
    QWidget* subtitle = nullptr;
    const bool listed = chosen_ && !chosen_->empty();
    // Tested before `listed`, since chosen_ still holds the old list while a new choice is
    // awaited.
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
    // No Change link during a wait, so a second press can't start another round; Disconnect stays,
    // as a way out of the wait.
    if (listed && !choosing_) row.push_back(link(tr2("Change", "غيّر"), {}, [this] { chooseRepositoriesPressed(); }));
    row.push_back(link(tr2("Disconnect", "افصل"), {}, [this] { disconnectGitHubPressed(); }));
    return UI::row(row, static_cast<int>(OTSpace::m));
}

void SettingsWindowController::copyAndOpen(const GitHub::DeviceCode& code) {
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setText(qs(code.userCode));
    if (hooks_.open) hooks_.open(code.verificationURL);
}

// Asks GitHub for a device code on a worker. On failure the message goes to gitHubProblem_ and
// shows above the Connect button. On success the code is stored before build(), since that makes
// gitHubViews() choose the code's card; then it is copied, GitHub's page is opened and the polling
// starts.
void SettingsWindowController::connectGitHubPressed() {
    gitHubProblem_.reset();
    QPointer<SettingsWindowController> self(this);
    Background::run(
        this, [github = hooks_.github] { return github.startSignIn(); },
        [self](platform::Result<GitHub::DeviceCode> code) {
            if (!self) return;
            if (!code) {
                self->gitHubProblem_ = code.error().message;
                self->build();
                return;
            }
            self->gitHubCode_ = *code;
            self->build();
            self->copyAndOpen(*code);
            self->waitForSignIn(*code);
        });
}

// Polls on a worker until the sign-in is answered. The flag belongs to this attempt alone: a new
// attempt sets the old flag and makes its own, so starting again can't revive an old worker.
void SettingsWindowController::waitForSignIn(const GitHub::DeviceCode& code) {
    stopWaiting();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    gitHubWaiting_ = stop;
    GitHub::Sleep sleep = hooks_.sleep;
    if (!sleep)
        // In short steps, so a cancelled wait ends soon instead of polling on.
        sleep = [stop](std::int64_t seconds) {
            // Five seconds become 50 naps of 100 ms, with the flag read before each, so a cancel
            // is noticed after about a tenth of a second.
            for (std::int64_t step = 0; step < seconds * 10 && !*stop; ++step)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        };
    // A stopped attempt is answered as denied without asking GitHub. That answer isn't shown,
    // because the handler below drops the result once the flag is set.
    GitHub::Check check = [stop, github = hooks_.github](const GitHub::DeviceCode& c) {
        if (*stop) return GitHub::Poll{GitHub::Poll::Kind::denied, {}};
        return github.poll(c, github.clientID());
    };
    QPointer<SettingsWindowController> self(this);
    Background::run(
        this, [code, sleep, check] { return GitHub::waitForSignIn(code, sleep, check); },
        [self, stop](GitHub::Poll answer) {
            // A stopped attempt must leave the fields alone: by now they may hold the code and the
            // flag of a newer one.
            if (!self || *stop) return;
            self->gitHubWaiting_.reset();
            self->gitHubCode_.reset();
            using Kind = GitHub::Poll::Kind;
            switch (answer.kind) {
            case Kind::signedIn: self->signedInToGitHub(answer.text); return;
            case Kind::failed: self->gitHubProblem_ = answer.text; break;
            case Kind::expired:
                self->gitHubProblem_ = t("The code ran out. Connect again for a new one.",
                                         "انتهت صلاحية الرمز. اربط مجددًا للحصول على رمز جديد.");
                break;
            case Kind::denied:
                self->gitHubProblem_ = t("GitHub sign-in was cancelled.", "أُلغي تسجيل الدخول إلى GitHub.");
                break;
            case Kind::waiting:
            case Kind::slowDown: break;
            }
            self->build();
        });
}

// The page is built once the token is kept and the login is known, so until then the old page
// stays. The window is then brought to the front, because the browser may be covering it. Without
// a login the toast just says that GitHub is connected.
void SettingsWindowController::signedInToGitHub(const std::string& token) {
    QPointer<SettingsWindowController> self(this);
    // Keeping reads the login from GitHub: a request, so on a worker.
    Background::run(
        this,
        [github = hooks_.github, token] {
            github.keep(token);
            return github.login();
        },
        [self](std::optional<std::string> login) {
            if (!self) return;
            self->build();
            self->window_->show();
            self->window_->raise();
            self->window_->activateWindow();
            const std::string text =
                login ? L::format("Connected to GitHub as {login}.", "تم الربط بـ GitHub باسم {login}.",
                                  {{"login", L::name("@" + *login)}})
                      : t("Connected to GitHub.", "تم الربط بـ GitHub.");
            Toast::show(text, "checkmark.circle.fill", self->window_);
        });
}

void SettingsWindowController::openGitHubPressed() {
    if (!gitHubCode_) return;
    copyAndOpen(*gitHubCode_);
    Toast::show(t("Code copied. Paste it on GitHub.", "نُسخ الرمز. ألصقه في GitHub."), "checkmark.circle.fill",
                window_);
}

// The flag is set first, so an answer already on its way is dropped and can't put a message on the
// page; clearing the code then takes build() back to the Connect button.
void SettingsWindowController::cancelGitHubPressed() {
    stopWaiting();
    gitHubCode_.reset();
    build();
}

// Does nothing when no wait is running. The reset drops this side's share of the flag; the worker
// keeps its own and still sees it set.
void SettingsWindowController::stopWaiting() {
    if (gitHubWaiting_) *gitHubWaiting_ = true;
    gitHubWaiting_.reset();
}

void SettingsWindowController::stopWatching() {
    if (choosingWatch_) *choosingWatch_ = true;
    choosingWatch_.reset();
}

// Sends the user to GitHub and waits for the choice. Either the watch below ends the wait, by
// comparing listings, or becameActive() does when the user comes back.
void SettingsWindowController::chooseRepositoriesPressed() {
    choosing_ = true;
    build();
    // Later listings are compared with these names, as sets, so their order doesn't matter: {a/x}
    // before and a listing of a/y and a/x counts as a change. With nothing read yet the set is
    // empty, so the first listing with a repository in it counts.
    std::set<std::string> before;
    if (chosen_)
        for (const auto& repo : *chosen_) before.insert(repo.fullName);
    if (hooks_.open) hooks_.open(hooks_.github.chooseRepositoriesLink());
    stopWatching();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    choosingWatch_ = stop;
    GitHub::Sleep sleep = hooks_.sleep ? hooks_.sleep : [stop](std::int64_t seconds) {
        for (std::int64_t step = 0; step < seconds * 10 && !*stop; ++step)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    QPointer<SettingsWindowController> self(this);
    // At most 200 looks, 3 s apart (about ten minutes); a failed listing is
    // tried again at the next look.
    Background::run(
        this,
        [github = hooks_.github, stop, sleep, before]() -> std::optional<std::vector<GitHub::Repo>> {
            for (int look = 0; look < 200 && !*stop; ++look) {
                sleep(3);
                if (*stop) break;
                auto listed = github.repositories();
                if (!listed) continue;
                std::set<std::string> now;
                for (const auto& repo : *listed) now.insert(repo.fullName);
                if (now != before) return *listed;
            }
            return std::nullopt;
        },
        [self, stop](std::optional<std::vector<GitHub::Repo>> changed) {
            // No listing means the watch was stopped or saw no change in its looks; the wait then
            // stays on and becameActive() can still end it. choosing_ is tested because
            // becameActive() may have finished the choice already.
            if (!self || *stop || !changed || !self->choosing_) return;
            self->chosen_ = std::move(*changed);
            self->finishChoosing();
        });
}

// Coming back to the app ends the wait even when the choice is unchanged, which the watch would
// not notice. A failed listing doesn't call back, so the wait goes on. choosing_ is tested again
// because the watch may finish during the request.
void SettingsWindowController::becameActive() {
    if (!choosing_) return;
    QPointer<SettingsWindowController> self(this);
    readChosen([self](const std::vector<GitHub::Repo>&) {
        if (self && self->choosing_) self->finishChoosing();
    });
}

// Lists the repositories on a worker, then stores them, calls `then` if there is one, and
// rebuilds. Without a connection the list is dropped at once, with no callback and no build. A
// failed listing keeps the old list.
void SettingsWindowController::readChosen(std::function<void(const std::vector<GitHub::Repo>&)> then) {
    if (!hooks_.github.isConnected()) {
        chosen_.reset();
        return;
    }
    QPointer<SettingsWindowController> self(this);
    Background::run(this, [github = hooks_.github] { return github.repositories(); },
                    [self, then](platform::Result<std::vector<GitHub::Repo>> listed) {
                        // A preview set during the request has made state_ not live, and its fixed
                        // repositories must not be overwritten by this answer.
                        if (!self || !listed || !self->state_.live) return;
                        self->chosen_ = *listed;
                        if (then) then(*listed);
                        // `then` may close the window and run a hook, so whether the controller
                        // still exists is asked again before it is used.
                        if (self) self->build();
                    });
}

// Both ends of the wait come here with chosen_ already set. choosing_ is cleared first, so a late
// answer from the other end finds the wait over and does nothing. The notice posted here reaches
// this controller's own watch too, which fetches and rebuilds the page.
void SettingsWindowController::finishChoosing() {
    choosing_ = false;
    stopWatching();
    platform::NotificationCenter::shared().post(GitHub::changed);
    if (!hooks_.showChosen || !chosen_) {
        build();
        return;
    }
    window_->close();
    hooks_.showChosen(*chosen_);
}

// The wait ends before the connection does, so a listing still on its way can't finish a choice
// afterwards. chosen_ isn't touched here; readChosen() drops it when it next finds no connection.
void SettingsWindowController::disconnectGitHubPressed() {
    choosing_ = false;
    stopWatching();
    hooks_.github.disconnect();
    Toast::show(t("Disconnected from GitHub. To remove access completely, uninstall Ostrel Zoru in your GitHub "
                  "settings.",
                  "تم الفصل عن GitHub. لإزالة الوصول تمامًا، ألغِ تثبيت Ostrel Zoru من إعدادات GitHub."),
                "checkmark.circle.fill", window_);
}

// --- This computer

QList<QWidget*> SettingsWindowController::thisComputerViews() {
    // The first two switches write straight to the store and hold it themselves, so they don't
    // need the controller. The login switch and the language go through `self`, because they may
    // have to rebuild the page or ask a question.
    QPointer<SettingsWindowController> self(this);
    QList<QWidget*> rows;
    rows.push_back(switchRow(tr2("Show in the tray", "اعرض في علبة النظام"),
                             tr2("How much is safe to free, one click away. Closing the window keeps it there.",
                                 "ما يمكن إفراغه بأمان، على بُعد نقرة. ويبقى هناك عند إغلاق النافذة."),
                             Preferences::showsInMenuBar(*hooks_.preferences),
                             [store = hooks_.preferences](bool on) { Preferences::setShowsInMenuBar(*store, on); }));
    rows.push_back(switchRow(tr2("Check every week", "افحص كل أسبوع"),
                             tr2("Looks again by itself while it's open, and tells you when 5 GB or more can go.",
                                 "يفحص مجددًا تلقائيًا وهو مفتوح، ويخبرك حين يمكن إفراغ 5 غيغابايت أو أكثر."),
                             Preferences::checksWeekly(*hooks_.preferences),
                             [store = hooks_.preferences](bool on) { Preferences::setChecksWeekly(*store, on); }));
    rows.push_back(switchRow(tr2("Open at login", "افتح عند تسجيل الدخول"),
                             tr2("Starts quietly in the tray when you log in.",
                                 "يبدأ بهدوء في علبة النظام عند تسجيل دخولك."),
                             loginItem_.isEnabled(), [self](bool on) {
                                 if (self) self->loginToggled(on);
                             }));
    // The segments must stay in the order of shell::languageChoices(), since languageChosen() uses
    // the segment's number as an index into that list. The two languages are named in their own
    // words, so readers find theirs whatever the app is set to.
    auto* language = new OTSegmented({tr2("System language", "لغة النظام"), QStringLiteral("English"),
                                      QStringLiteral("العربية")},
                                     std::nullopt, shell::languageSegment(L::choice()));
    language->setAccessibleName(tr2("Language", "اللغة"));
    language->onChange = [self](int segment) {
        if (self) self->languageChosen(segment);
    };
    rows.push_back(new OTSettingRow(tr2("Language", "اللغة"),
                                    tr2("Arabic reads right to left.", "العربية تُقرأ من اليمين إلى اليسار."), language));
    return rows;
}

void SettingsWindowController::loginToggled(bool on) {
    if (loginItem_.setEnabled(on)) return;
    // The switch never shows a state the desktop does not have; why it
    // refused is not the user's to read.
    build();
    Toast::warn(L::t("The desktop didn't allow that just now. You can change it in its startup applications.",
                     "لم يسمح سطح المكتب بذلك الآن. يمكنك تغييره في تطبيقات بدء التشغيل لديه."),
                window_);
}

void SettingsWindowController::languageChosen(int segment) {
    const auto& choices = shell::languageChoices();
    if (segment < 0 || segment >= static_cast<int>(choices.size())) return;
    const std::string& choice = choices[static_cast<std::size_t>(segment)];
    // Saved before the question, so answering Later keeps the choice for the next start.
    L::setChoice(choice);
    // No question when the choice leads to the language already on show, as the system's language
    // may.
    if (!shell::languageDiffers(choice, L::isArabic(), desktopLanguages())) return;
    OTAlert::confirm(tr2("Reopen Ostrel Zoru now?", "أعيد فتح Ostrel Zoru الآن؟"),
                     tr2("The new language shows when Zoru opens again.", "تظهر اللغة الجديدة عند فتح Zoru مرة أخرى."),
                     tr2("Reopen", "أعد الفتح"), tr2("Later", "لاحقًا"), false, window_, [](bool reopen) {
                         if (reopen) Relaunch::reopen();
                     });
}

// --- Other computers

QList<QWidget*> SettingsWindowController::otherComputersViews(const SettingsState& page) {
    const OtherComputers& state = page.others;
    const int s = static_cast<int>(OTSpace::s);
    QString symbol = QStringLiteral("lock.shield");
    Ink symbolInk = Ink::text3, textInk = Ink::text;
    // Paused is tested first and wins over connected, in both symbol and colour. With neither, the
    // lock set above stays.
    if (state.paused) {
        symbol = QStringLiteral("pause.circle.fill");
        symbolInk = textInk = Ink::warn;
    } else if (state.connected) {
        symbol = QStringLiteral("arrow.triangle.2.circlepath.circle.fill");
        symbolInk = Ink::ok;
    }
    QList<QWidget*> views;
    views << UI::row({UI::symbol(symbol, symbolInk, 14), UI::wrapping(state.line, 13, textInk, 400)}, s);
    views << UI::wrapping(t("Folders you added, preferences, the space history and what's been freed, sealed with "
                            "your Vault key. Journal, caches and sign-ins stay on this computer.",
                            "المجلدات التي أضفتها والتفضيلات وسجل المساحة وما أُفرغ، مختومة بمفتاح Vault لديك. "
                            "يبقى السجل والذاكرات المؤقتة وتسجيلات الدخول على هذا الحاسوب."),
                          12, Ink::text3, 420);
    if (!state.connected && state.hasDestination && page.live)
        views << button(tr2("Connect Ostrel Vault", "اربط Ostrel Vault"), OTButton::Kind::primary,
                        QStringLiteral("lock.shield"), [this] { connectVaultPressed(); });
    for (const auto& folder : state.missingFolders)
        views << UI::row({UI::symbol(QStringLiteral("folder.badge.questionmark"), Ink::text3, 13),
                          UI::wrapping(L::format("{folder} · not on this computer", "{folder} • ليس على هذا الحاسوب",
                                                 {{"folder", L::name(folder)}}),
                                       12.5, Ink::text2, 400)},
                         s);
    for (const auto& project : state.missingProjects) {
        // The repo is captured by copy: `project` refers into the state that the next build()
        // replaces, while the link may be pressed much later.
        auto* back = link(tr2("Bring back", "أعد"), QStringLiteral("arrow.down.circle"),
                          [this, repo = project.repo] { bringBackPressed(repo); });
        back->setEnabled(!bringing_.count(project.repo) && hooks_.others.bringBack && page.live);
        back->setToolTip(qs(L::format("Brings {name} from your Vault into {path}", "يعيد {name} من Vault إلى {path}",
                                      {{"name", L::name(project.name)}, {"path", L::name(project.path)}})));
        // The text takes the row's room and wraps only past it; the link keeps the trailing end.
        auto* text = filling(line(L::format("{name} · {path} · versions kept on another computer",
                                    "{name} • {path} • نسخه محفوظة على حاسوب آخر",
                                    {{"name", L::name(project.name)}, {"path", L::name(project.path)}}),
                          12.5, QFont::Normal, Ink::text2));
        views << UI::row({UI::symbol(QStringLiteral("clock.arrow.circlepath"), Ink::accentText, 13), text, back}, s);
    }
    return views;
}

void SettingsWindowController::connectVaultPressed() {
    if (!hooks_.others.connectVault) return;
    hooks_.others.connectVault();
    Toast::show(t("Ostrel Vault opens and asks you once.", "يُفتح Ostrel Vault ويسألك مرة واحدة."),
                "checkmark.circle.fill", window_);
}

// Looks the repo up in a fresh state, so a press on an outdated page can't act on a project that
// is no longer missing. The project goes to the folder its own path leads to, or to one the user
// picks when that path is refused.
void SettingsWindowController::bringBackPressed(const std::string& repo) {
    if (repo.empty() || bringing_.count(repo) || !hooks_.others.bringBack) return;
    const SettingsState page = read_();
    if (!page.live) return;
    const OtherComputers& state = page.others;
    auto found = std::find_if(state.missingProjects.begin(), state.missingProjects.end(),
                              [&](const ZoruSync::GitProject& p) { return p.repo == repo; });
    if (found == state.missingProjects.end()) return;
    const ZoruSync::GitProject project = *found;
    // The path came from another computer: a place outside home, hidden, or
    // where programs start by themselves is never used without asking.
    auto where = ZoruSync::bringBackFolder(project, hooks_.home);
    if (!where) {
        Toast::warn(L::format("{name} couldn't be brought back. {reason}", "تعذّرت إعادة {name}. {reason}",
                              {{"name", L::name(project.name)}, {"reason", L::Value{where.error().message, true, false}}}),
                    window_);
        QPointer<SettingsWindowController> self(this);
        chooseFolder(L::format("Choose where {name} should go", "اختر أين يوضع {name}", {{"name", L::name(project.name)}}),
                     [self, project](std::optional<std::string> chosen) {
                         // Backing out of the dialog gives no folder, and nothing happens.
                         // bringing_ is tested again because the same project may have been
                         // started while the dialog was open.
                         if (self && chosen && !self->bringing_.count(project.repo))
                             self->bringBackInto(project, chosenPlace(project, *chosen));
                     });
        return;
    }
    // Nothing to clone when something is there already: the source says so at once.
    bringBackInto(project, where->value_or(*ZoruSync::folderInHome(project.path, hooks_.home)));
}

// Names the folder inside the chosen one after the last part of the project's path, without
// leading dots, so it isn't hidden. A path ending in .tools with /home/me/Work chosen gives
// /home/me/Work/tools. A name of dots alone is emptied by the erase and, like "~", becomes
// "project".
std::string SettingsWindowController::chosenPlace(const ZoruSync::GitProject& project, const std::string& chosen) {
    std::string leaf = platform::files::lastComponent(platform::files::standardize(project.path));
    leaf.erase(0, leaf.find_first_not_of('.'));
    if (leaf.empty() || leaf == "~") leaf = "project";
    return platform::files::join(chosen, leaf);
}

// Answers through `chosen`, with nothing when the user backs out of the dialog. A hook, when
// given, takes the dialog's place, and the answer is then its to give.
void SettingsWindowController::chooseFolder(const std::string& title,
                                            std::function<void(std::optional<std::string>)> chosen) {
    if (hooks_.chooseFolder) {
        hooks_.chooseFolder(title, std::move(chosen));
        return;
    }
    auto* dialog = new QFileDialog(window_, qs(title), qs(hooks_.home));
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this,
            [chosen](const QString& folder) { chosen(folder.toStdString()); });
    connect(dialog, &QFileDialog::rejected, this, [chosen] { chosen(std::nullopt); });
    // open() returns at once and blocks just the settings window; exec() would run a nested event
    // loop, in which the controller could go away under this call.
    dialog->open();
}

// bringing_ is filled before build(), so the new page has this project's link off while others can
// still be pressed. The bringBack hook must be set, which bringBackPressed() has tested, and its
// answer has to arrive on the GUI thread, as it builds widgets.
void SettingsWindowController::bringBackInto(const ZoruSync::GitProject& project, const std::string& folder) {
    bringing_.insert(project.repo);
    build();
    Toast::show(L::format("Bringing {name} back", "جارٍ إعادة {name}", {{"name", L::name(project.name)}}),
                "checkmark.circle.fill", window_);
    QPointer<SettingsWindowController> self(this);
    hooks_.others.bringBack(project, folder, [self, project](platform::Result<std::string> done) {
        if (!self) return;
        // Taken out for success and failure alike, before the build, so that after a failure the
        // link can be pressed again.
        self->bringing_.erase(project.repo);
        if (done)
            Toast::show(L::format("{name} is back in {folder}.", "عاد {name} إلى {folder}.",
                                  {{"name", L::name(project.name)},
                                   {"folder", L::name(platform::files::lastComponent(*done))}}),
                        "checkmark.circle.fill", self->window_);
        else
            Toast::warn(L::format("{name} couldn't be brought back. {reason}", "تعذّرت إعادة {name}. {reason}",
                                  {{"name", L::name(project.name)},
                                   {"reason", L::Value{done.error().message, true, false}}}),
                        self->window_);
        self->build();
    });
}
