/*
 * Shows how syncing stands and what other computers have that this one lacks, and brings a missing
 * project back. A press on a row goes to bringBackPressed(), which looks the project up in the
 * state last shown and settles on a folder, asking the user if need be; bringBackInto() then
 * starts the hook and reports its result. Two fields tie this together: shown_, the copy of the
 * last page state, and bringing_, the repos under way, which keeps a second bring-back of the same
 * repo from starting.
 */
#include "app/settings/OtherComputersCard.h"

#include "language/L.h"
#include "platform/Files.h"
#include "ui/dialogs/FolderChooser.h"
#include "ui/views/Theme.h"
#include "ui/views/Toast.h"

#include <QPointer>

#include <algorithm>

using namespace SettingsParts;

OtherComputersCard::OtherComputersCard(Hooks hooks, QWidget* parent) : SettingsCard(parent), hooks_(std::move(hooks)) {}

void OtherComputersCard::show(const SettingsState& page) {
    // Copied because presses come later: a row's link passes only the repo, and the project is
    // looked up here.
    shown_ = page;
    const OtherComputers& state = page.others;
    const int s = static_cast<int>(OTSpace::s);
    QString symbol = QStringLiteral("lock.shield");
    Ink symbolInk = Ink::text3, textInk = Ink::text;
    // Paused is tested first, so a connection that is paused shows the warning colours and not the
    // green symbol.
    if (state.paused) {
        symbol = QStringLiteral("pause.circle.fill");
        symbolInk = textInk = Ink::warn;
    } else if (state.connected) {
        symbol = QStringLiteral("arrow.triangle.2.circlepath.circle.fill");
        symbolInk = Ink::ok;
    }
    QList<QWidget*> views;
    views << UI::row({UI::symbol(symbol, symbolInk, 14), UI::wrapping(state.line, 13, textInk, 400)}, s);
    views << UI::wrapping(L::t("Folders you added, preferences, the space history and what's been freed, sealed with "
                               "your Vault key. Journal, caches and sign-ins stay on this computer.",
                               "المجلدات التي أضفتها والتفضيلات وسجل المساحة وما أُفرغ، مختومة بمفتاح Vault لديك. "
                               "يبقى السجل والذاكرات المؤقتة وتسجيلات الدخول على هذا الحاسوب."),
                          12, Ink::text3, 420);
    // Needs somewhere to connect to and a live page, so a preview doesn't offer the button.
    if (!state.connected && state.hasDestination && page.live)
        views << button(tr2("Connect Ostrel Vault", "اربط Ostrel Vault"), OTButton::Kind::primary,
                        QStringLiteral("lock.shield"), [this] { connectVaultPressed(); });
    for (const auto& folder : state.missingFolders)
        views << UI::row({UI::symbol(QStringLiteral("folder.badge.questionmark"), Ink::text3, 13),
                          UI::wrapping(L::format("{folder} · not on this computer", "{folder} • ليس على هذا الحاسوب",
                                                 {{"folder", L::name(folder)}}),
                                       12.5, Ink::text2, 400)},
                         s);
    for (const auto& project : state.missingProjects) views << projectRow(project, page.live);
    fill(views);
}

QWidget* OtherComputersCard::projectRow(const ZoruSync::GitProject& project, bool mayAct) {
    // The repo is captured by value, since the project belongs to a state that may be replaced
    // while the link is still on screen.
    auto* back = link(tr2("Bring back", "أعد"), QStringLiteral("arrow.down.circle"),
                      [this, repo = project.repo] { bringBackPressed(repo); });
    // Fixed when the row is built, so every change to bringing_ is followed by a rebuild.
    // bringBackPressed() tests the same conditions again.
    back->setEnabled(!bringing_.count(project.repo) && hooks_.others.bringBack && mayAct);
    back->setToolTip(qs(L::format("Brings {name} from your Vault into {path}", "يعيد {name} من Vault إلى {path}",
                                  {{"name", L::name(project.name)}, {"path", L::name(project.path)}})));
    // The text takes the row's room and wraps only past it; the link keeps the trailing end.
    auto* text = filling(line(L::format("{name} · {path} · versions kept on another computer",
                                        "{name} • {path} • نسخه محفوظة على حاسوب آخر",
                                        {{"name", L::name(project.name)}, {"path", L::name(project.path)}}),
                              12.5, QFont::Normal, Ink::text2));
    return UI::row({UI::symbol(QStringLiteral("clock.arrow.circlepath"), Ink::accentText, 13), text, back},
                   static_cast<int>(OTSpace::s));
}

void OtherComputersCard::connectVaultPressed() {
    // Without a hook nothing opens, so no message may claim that it does.
    if (!hooks_.others.connectVault) return;
    hooks_.others.connectVault();
    Toast::show(L::t("Ostrel Vault opens and asks you once.", "يُفتح Ostrel Vault ويسألك مرة واحدة."),
                "checkmark.circle.fill", window());
}

void OtherComputersCard::bringBackPressed(const std::string& repo) {
    // Checked again here because the method can be called without the link, and the link may have
    // been drawn before things changed. An empty repo can't serve as the key in bringing_.
    if (repo.empty() || bringing_.count(repo) || !hooks_.others.bringBack || !shown_.live) return;
    const auto& missing = shown_.others.missingProjects;
    auto found = std::find_if(missing.begin(), missing.end(),
                              [&](const ZoruSync::GitProject& p) { return p.repo == repo; });
    // The project may have left the list since the row was drawn; the press is then ignored.
    if (found == missing.end()) return;
    // A copy, because the folder dialog and the hook may answer after shown_ has been replaced.
    const ZoruSync::GitProject project = *found;
    // The path came from another computer: a place outside home, hidden, or
    // where programs start by themselves is never used without asking.
    auto where = ZoruSync::bringBackFolder(project, hooks_.home);
    // An error means the recorded path may not be used unasked, so the reason is shown and the
    // user picks a folder. A success may still hold no folder, and then the project's own path
    // within home is used.
    if (!where) {
        Toast::warn(L::format("{name} couldn't be brought back. {reason}", "تعذّرت إعادة {name}. {reason}",
                              {{"name", L::name(project.name)}, {"reason", L::Value{where.error().message, true, false}}}),
                    window());
        QPointer<OtherComputersCard> self(this);
        chooseFolder(L::format("Choose where {name} should go", "اختر أين يوضع {name}", {{"name", L::name(project.name)}}),
                     [self, project](std::optional<std::string> chosen) {
                         // No folder means the user cancelled. bringing_ is tested again because
                         // the same project may have been started while the dialog was open.
                         if (self && chosen && !self->bringing_.count(project.repo))
                             self->bringBackInto(project, chosenPlace(project, *chosen));
                     });
        return;
    }
    // Nothing to clone when something is there already: the source says so at once.
    bringBackInto(project, where->value_or(*ZoruSync::folderInHome(project.path, hooks_.home)));
}

// Puts the project in a new folder inside the chosen one, named after the last part of its old
// path. For ~/code/.tools and a choice of /data, the leaf .tools loses its dot and the result is
// /data/tools.
std::string OtherComputersCard::chosenPlace(const ZoruSync::GitProject& project, const std::string& chosen) {
    std::string leaf = platform::files::lastComponent(platform::files::standardize(project.path));
    // Strips leading dots so that the folder isn't hidden. For a name of dots alone the search
    // returns npos, and erase then removes the whole name.
    leaf.erase(0, leaf.find_first_not_of('.'));
    // Covers paths that leave no usable name, such as one of dots alone or a bare home sign.
    if (leaf.empty() || leaf == "~") leaf = "project";
    return platform::files::join(chosen, leaf);
}

void OtherComputersCard::chooseFolder(const std::string& title, std::function<void(std::optional<std::string>)> chosen) {
    // A supplied chooser replaces the dialog completely and must answer in the same way, with an
    // empty optional for no choice.
    if (hooks_.chooseFolder) {
        hooks_.chooseFolder(title, std::move(chosen));
        return;
    }
    FolderChooser::choose(window(), {qs(title), qs(L::t("Choose", "اختر")), false, {}},
                          [self = QPointer<OtherComputersCard>(this), chosen](std::vector<std::string> folders) {
                              // The dialog gives a list; an empty one becomes an empty optional,
                              // and otherwise the first folder is taken.
                              if (self) chosen(folders.empty() ? std::nullopt : std::optional(folders.front()));
                          });
}

// Needs the bringBack hook to be set, as it is called unchecked; both ways here pass through
// bringBackPressed(), which tests it.
void OtherComputersCard::bringBackInto(const ZoruSync::GitProject& project, const std::string& folder) {
    // Marked before the rebuild, so the new row's link is disabled, and before the hook, so that
    // even an immediate answer finds the mark to erase.
    bringing_.insert(project.repo);
    askRebuild();
    Toast::show(L::format("Bringing {name} back", "جارٍ إعادة {name}", {{"name", L::name(project.name)}}),
                "checkmark.circle.fill", window());
    QPointer<OtherComputersCard> self(this);
    hooks_.others.bringBack(project, folder, [self, project](platform::Result<std::string> done) {
        if (!self) return;
        // Erased on success and on failure alike; otherwise a failed project could not be tried
        // again.
        self->bringing_.erase(project.repo);
        // The result holds the full path, but the message names only its last part:
        // /home/me/code/site is shown as site.
        if (done)
            Toast::show(L::format("{name} is back in {folder}.", "عاد {name} إلى {folder}.",
                                  {{"name", L::name(project.name)},
                                   {"folder", L::name(platform::files::lastComponent(*done))}}),
                        "checkmark.circle.fill", self->window());
        else
            Toast::warn(L::format("{name} couldn't be brought back. {reason}", "تعذّرت إعادة {name}. {reason}",
                                  {{"name", L::name(project.name)},
                                   {"reason", L::Value{done.error().message, true, false}}}),
                        self->window());
        // Comes after the erase, so a project still listed as missing gets a working link again.
        self->askRebuild();
    });
}
