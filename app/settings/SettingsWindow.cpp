#include "app/settings/SettingsWindow.h"

#include "app/settings/AccountCard.h"
#include "app/settings/GitHubCard.h"
#include "app/settings/ThisComputerCard.h"
#include "config/AppConfig.h"
#include "config/Preferences.h"
#include "family/core/Account.h"
#include "ui/family/OTRoomKeeper.h"
#include "language/L.h"
#include "platform/Notifications.h"
#include "ui/kit/Background.h"
#include "ui/kit/Kit.h"
#include "ui/views/Labels.h"
#include "ui/views/Theme.h"
#include "ui/views/Tips.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

QRect SettingsWindowController::grownFrame(const QRect& old, int contentHeight) {
    return {old.x(), old.y(), old.width(), OTWindow::toolbarHeight + contentHeight};
}

SettingsWindowController::SettingsWindowController(shell::LoginItem loginItem, Hooks hooks, QObject* parent)
    : QObject(parent), loginItem_(std::move(loginItem)), hooks_(std::move(hooks)) {
    auto* window = new FilledView(OT::background());
    window_ = window;
    window_->setWindowTitle(qs(L::t("Settings", "الإعدادات")));
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    OTWindow::style(window_);
    window_->setFixedWidth(width);
    window_->resize(width, 600);

    auto* outer = new QVBoxLayout(window_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(makeBar());

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    UI::selfHidingScrollBars(scroll);
    scroll->viewport()->setAutoFillBackground(false);
    // Painted, so the page pictures whole (the demo's shots) in either look.
    column_ = new FilledView(OT::background());
    columnLayout_ = new QVBoxLayout(column_);
    columnLayout_->setContentsMargins(static_cast<int>(OTSpace::xxl), static_cast<int>(OTSpace::l),
                                      static_cast<int>(OTSpace::xxl), static_cast<int>(OTSpace::xl));
    columnLayout_->setSpacing(static_cast<int>(OTSpace::m));
    scroll->setWidget(column_);
    outer->addWidget(scroll, 1);
    makeCards();

    if (QScreen* screen = QGuiApplication::primaryScreen())
        window_->move(screen->availableGeometry().center() - QPoint(width / 2, 300));
    // Kept clear of the screen columns the family's other apps claim.
    family::AppRoom::manage(window_, hooks_.room);

    watchNews();
    read_ = [sources = liveSources()] { return sources.read(); };
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) becameActive();
    });
    refresh(true);
    // The switches carry their row titles as names, and show them as tooltips.
    Tips::watch(window_);
}

SettingsWindowController::~SettingsWindowController() {
    for (auto token : watchers_) platform::NotificationCenter::shared().remove(token);
    // The cards stop their GitHub waits as they go.
    delete window_;
}

QWidget* SettingsWindowController::makeBar() {
    auto* bar = new FilledView(OT::panel(), edgeBottom);
    bar->setFixedHeight(OTWindow::toolbarHeight);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(static_cast<int>(OTSpace::l), 0, static_cast<int>(OTSpace::l), 0);
    const QIcon icon = QApplication::windowIcon();
    auto* header = new OTAppHeader(qs(std::string(AppConfig::appName)), &icon);
    header->setToolTip(qs(std::string(AppConfig::appName)));
    barRow->addWidget(header, 0, Qt::AlignVCenter);
    barRow->addStretch(1);
    return bar;
}

// The page: the title, then each section's heading over its card. The cards
// stay for the window's life and refill themselves at each rebuild.
void SettingsWindowController::makeCards() {
    account_ = new AccountCard({hooks_.account.signIn, hooks_.account.signOut, hooks_.preferences});
    GitHubCard::Hooks gitHub{hooks_.github};
    gitHub.open = hooks_.open;
    gitHub.sleep = hooks_.sleep;
    gitHub.comeForward = [this] { comeForward(); };
    gitHub.chose = [this](const std::vector<GitHub::Repo>& chosen) { handChosen(chosen); };
    gitHub_ = new GitHubCard(std::move(gitHub));
    thisComputer_ = new ThisComputerCard(loginItem_, hooks_.preferences);
    others_ = new OtherComputersCard({hooks_.others, hooks_.chooseFolder, hooks_.home});

    // Shown at once, so the page is measured before the window first shows.
    auto add = [this](QWidget* view) {
        columnLayout_->addWidget(view);
        view->show();
    };
    add(UI::label(L::t("Settings", "الإعدادات"), OTType::page(), Ink::text));
    const std::pair<std::string, SettingsCard*> sections[] = {
        {L::t("Ostrel Account", "حساب Ostrel"), account_},
        {"GitHub", gitHub_},
        {L::t("On this computer", "على هذا الحاسوب"), thisComputer_},
        {L::t("Your other computers", "حاسوباتك الأخرى"), others_},
    };
    for (const auto& [heading, card] : sections) {
        card->changed = [this] { build(); };
        add(UI::section(heading));
        add(card);
    }
    columnLayout_->addStretch(1);
}

// Posted from whichever thread ended the work: each hops to this thread.
// Sync's own changes rebuild only a page on show; the account's and GitHub's
// always do, and re-read what GitHub lets the app see.
void SettingsWindowController::watchNews() {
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
}

void SettingsWindowController::showWindow() {
    comeForward();
    refresh(true);
}

SettingsSources SettingsWindowController::liveSources() const {
    SettingsSources sources;
    sources.signedIn = [account = hooks_.account] { return account.signedIn(); };
    sources.email = hooks_.account.accountEmail;
    sources.gitHubConnected = [github = hooks_.github] { return github.isConnected(); };
    sources.gitHubLogin = [github = hooks_.github] { return github.login(); };
    sources.others = hooks_.others.read;
    sources.thisComputer = [store = hooks_.preferences, login = loginItem_] {
        return ThisComputerSettings{Preferences::showsInMenuBar(*store), Preferences::checksWeekly(*store),
                                    login.isEnabled(), L::choice()};
    };
    return sources;
}

// The preview's fixed account, GitHub and sync, with this computer's own
// settings as they are.
std::function<SettingsState()> SettingsWindowController::previewReader(const Preview& preview) const {
    return [fixed = preview.state(), thisComputer = liveSources().thisComputer] {
        SettingsState state = fixed;
        state.thisComputer = thisComputer();
        return state;
    };
}

void SettingsWindowController::refresh(bool fetch) {
    if (fetch && state_.live) gitHub_->readChosen();
    build();
}

void SettingsWindowController::setPreview(std::optional<Preview> preview) {
    if (preview) {
        read_ = previewReader(*preview);
        gitHub_->preview(preview->code, preview->chosen);
    } else {
        read_ = [sources = liveSources()] { return sources.read(); };
        gitHub_->preview(std::nullopt, std::nullopt);
    }
    build();
}

void SettingsWindowController::build() {
    state_ = read_();
    account_->show(state_);
    gitHub_->show(state_);
    thisComputer_->show(state_);
    others_->show(state_);
    resize();
}

void SettingsWindowController::resize() {
    columnLayout_->activate();
    const int content = column_->hasHeightForWidth() ? column_->heightForWidth(width) : column_->sizeHint().height();
    window_->setGeometry(grownFrame(window_->geometry(), std::max(content, column_->minimumSizeHint().height())));
    // Fitted to the free part of the screen; a page taller than that scrolls.
    family::AppRoom::remember(window_);
}

void SettingsWindowController::becameActive() { gitHub_->becameActive(); }

void SettingsWindowController::comeForward() {
    window_->show();
    window_->raise();
    window_->activateWindow();
}

// The main window takes over with what was chosen; without one, the page
// shows the list itself.
void SettingsWindowController::handChosen(const std::vector<GitHub::Repo>& chosen) {
    if (!hooks_.showChosen) {
        build();
        return;
    }
    window_->close();
    hooks_.showChosen(chosen);
}
