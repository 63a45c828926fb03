// The safekeeping section's versions row: what the versions tool knows of the
// shown project's folder, drawn into the page's versions column.

#include "ui/detail/DetailPanel.h"

#include "ui/detail/PaneParts.h"
#include "ui/kit/Kit.h"

#include "git/GitHub.h"
#include "git/GitHubNames.h"
#include "git/VersionCounts.h"
#include "language/L.h"
#include "platform/Ids.h"

#include <QHBoxLayout>
#include <QLayout>

#include <chrono>

using namespace Qt::Literals::StringLiterals;

namespace {

// Empty when the version carries no time. Anything under 60 seconds old reads "just now", and so
// does a time ahead of this computer's clock, since the difference is then negative: 59 seconds
// gives "just now", 60 seconds goes to L::ago.
std::string when(const OstrelGit::Version& v, platform::TimePoint now) {
    if (!v.time) return {};
    if (now - *v.time < std::chrono::seconds(60)) return L::t("just now", "الآن");
    return L::ago(*v.time, now);
}

// A button of the card: it calls the owner's closure through the pane's
// action entry of the same purpose.
OTButton* cardButton(DetailPanel& pane, const std::string& title, void (DetailPanel::*action)(), const QString& name) {
    // Made without a parent: the button belongs to nobody until fillVersions adds it to the row of
    // buttons, so a card that is built must also be placed.
    auto* button = new OTButton(QString::fromStdString(title), OTButton::Kind::secondary, OTButton::Size::small);
    button->setObjectName(name);
    // The pane is the connection's context object, so the connection ends with the pane and the
    // captured reference is not used after it. Going through a member function means the closure
    // is looked up at the press, not when the card is built.
    QObject::connect(button, &QAbstractButton::clicked, &pane, [&pane, action] { (pane.*action)(); });
    return button;
}

// What versionsCard hands to fillVersions: widgets still without a parent. The row is set on every
// path; an empty button list means no line of buttons is added under it.
struct Card {
    QWidget* row = nullptr;
    std::vector<OTButton*> buttons;
};

// The one row for an answer and the buttons it offers.
Card versionsCard(DetailPanel& pane, const std::optional<DetailPanel::VersionsAnswer>& answer, const Project& project,
                  bool linkable) {
    // The answer has two layers. An empty optional means the reading is still under way; a filled
    // one holds either a status or an error, and the error picks which offer is made.
    const auto title = L::t("Versions", "النسخ");
    if (!answer) return {PaneParts::keepRow(u"lock.shield"_s, false, title, L::t("Reading…", "جارٍ القراءة…")), {}};
    if (!*answer) {
        const auto& failure = answer->error();
        // The order of the tests decides the card: the two general states, coming soon and not
        // connected, come before the questions about this folder, so neither is mistaken for a
        // project that is merely not kept yet.
        if (OstrelGit::isComingSoon(failure))
            return {PaneParts::keepRow(u"lock.shield"_s, false, title,
                                       L::t("Coming soon: its place in your Vault isn't live yet.",
                                            "قريبًا: مكانه في Vault لم يُفعَّل بعد.")),
                    {}};
        if (OstrelGit::isNotConnected(failure))
            return {PaneParts::keepRow(u"lock.shield"_s, false, title,
                                       L::t("Connect this computer to your Vault once, and every version is kept there, sealed.",
                                            "اربط هذا الحاسوب بـ Vault مرة واحدة، فتُحفظ فيه كل نسخة مختومة.")),
                    {cardButton(pane, L::t("Connect to Vault…", "اربط بـ Vault…"), &DetailPanel::connectGitPressed,
                                u"versions.connect"_s)}};
        // A kept folder the tool could not read: its own sentence says why.
        if (OstrelGit::isProject(project.url))
            return {PaneParts::text(failure.message, OTType::system(11), Ink::warn), {}};
        Card card;
        // From here the folder is not a kept one, so the error is read as "not kept" and its
        // message is not shown. The linkable flag chooses between joining the copy already in the
        // Vault and starting a new one; the two buttons are never offered together.
        if (linkable) {
            card.row = PaneParts::keepRow(
                u"link"_s, false, L::t("Already in your Vault", "موجود في Vault بالفعل"),
                L::format("A project called {name} is there. Link this folder: nothing in it is touched.",
                          "فيه مشروع اسمه {name}. اربط هذا المجلد: لن يُمسّ شيء فيه.", {{"name", L::name(project.name())}}));
            card.buttons.push_back(cardButton(pane, L::t("Link to Vault copy…", "اربطه بنسخة Vault…"),
                                              &DetailPanel::linkVersionsPressed, u"versions.link"_s));
        } else {
            card.row = PaneParts::keepRow(
                u"lock.shield"_s, false, L::t("Not kept yet", "غير محفوظ بعد"),
                L::t("Versions keeps every version of this project in your Vault, sealed, with no git needed.",
                     "تحفظ «النسخ» كل نسخة من هذا المشروع في Vault مختومة، دون حاجة إلى git."));
            card.buttons.push_back(cardButton(pane, L::t("Keep versions…", "احفظ النسخ…"),
                                              &DetailPanel::startVersionsPressed, u"versions.start"_s));
        }
        // Offered only for a remote that names a repository on GitHub's host.
        if (project.git && project.git->remote && GitHubNames::fromRemote(*project.git->remote, GitHub::publicHost))
            card.buttons.push_back(cardButton(pane, L::t("Move from GitHub…", "انقل من GitHub…"),
                                              &DetailPanel::migratePressed, u"versions.migrate"_s));
        return card;
    }
    // The first star opens the optional and the second the result, both tested above. The status
    // is a reference into the caller's answer, so it must not be kept beyond this call.
    const OstrelGit::Status& status = **answer;
    // Both buttons go with any kept folder, including one with no version saved yet, which returns
    // just below.
    std::vector<OTButton*> buttons{
        cardButton(pane, L::t("Save a version…", "احفظ نسخة…"), &DetailPanel::saveVersionPressed, u"versions.save"_s),
        cardButton(pane, L::t("Compare…", "قارن…"), &DetailPanel::comparePressed, u"versions.compare"_s)};
    if (!status.version)
        return {PaneParts::keepRow(u"lock.shield"_s, true, title,
                                   L::t("No version saved yet. Save the first one.", "لم تُحفظ أي نسخة بعد. احفظ الأولى.")),
                buttons};
    const OstrelGit::Version& v = *status.version;
    // A clean folder gets the ok badge. Otherwise the badge spells out the counts taken from the
    // status, in the warning tone.
    const Page::Badge badge = status.clean ? Page::Badge{L::t("Here now", "هنا الآن"), Page::Tone::ok}
                                           : Page::Badge{OstrelGit::countsLine(OstrelGit::counts(status)), Page::Tone::warn};
    return {PaneParts::keepRow(
                u"lock.shield"_s, true, L::format("Versions · {id}", "النسخ • {id}", {{"id", L::name(v.shortID)}}),
                L::format("Sealed in your Vault · {when} · {message}", "مختوم في Vault • {when} • {message}",
                          {{"when", L::word(when(v, platform::Clock::now()))}, {"message", L::name(v.message)}}),
                PaneParts::badge(badge)),
            buttons};
}

}  // namespace

// Remembers the answer before trying to draw it, because fillVersions returns early when the page
// shows another project. A call without an answer only draws "Reading…" and leaves the earlier
// answer in versionsKnown_, so a page rebuilt meanwhile can still show that one. Errors are
// remembered just like statuses.
void DetailPanel::showVersions(const std::optional<VersionsAnswer>& answer, const Project& project, bool linkable) {
    if (answer) versionsKnown_.insert_or_assign(project.id(), std::pair{*answer, linkable});
    fillVersions(answer, project, linkable);
}

// Fills a newly made versions column from memory, so a rebuilt page shows the last answer for its
// project without waiting for another reading. The linkable flag was stored with the answer, since
// the same error gives a different card with and without it. With nothing remembered the column is
// left as it is.
void DetailPanel::versionsRowMade() {
    if (!project_) return;
    const auto known = versionsKnown_.find(project_->id());
    if (known != versionsKnown_.end()) fillVersions(known->second.first, *project_, known->second.second);
}

void DetailPanel::fillVersions(const std::optional<VersionsAnswer>& answer, const Project& project, bool linkable) {
    // An answer for another project (the user moved on while it was read)
    // stays remembered but never lands on this page.
    if (!versionsBox_ || !project_ || project_->id() != project.id()) return;
    QLayout* column = versionsBox_->layout();
    // takeAt hands over the layout item but not its widget, so both need disposing of. The widget
    // is hidden at once because deleteLater waits for the event loop, and the old row would
    // otherwise show beside the new one until then. The delay also keeps a button alive whose
    // click is still being handled.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const Card card = versionsCard(*this, answer, project, linkable);
    column->addWidget(card.row);
    std::vector<QWidget*> rows{card.row};
    if (!card.buttons.empty()) {
        auto* buttons = new QWidget;
        buttons->setObjectName(QStringLiteral("versions.buttons"));
        auto* line = new QHBoxLayout(buttons);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(static_cast<int>(OTSpace::s));
        // The layout is already installed on the holder widget, so adding a button also gives it
        // its parent and owner.
        for (auto* b : card.buttons) line->addWidget(b);
        line->addStretch(1);
        column->addWidget(buttons);
        rows.push_back(buttons);
    }
    // Only a real answer is animated in; the "Reading…" row simply appears.
    if (answer) OTMotion::stagger(rows, 6);
}

// The card's action entries: each hands the shown project to its closure.
void DetailPanel::saveVersionPressed() {
    // The closure is optional: when the owner has not set it, or no project is shown, the press
    // does nothing. The entries below follow the same rule.
    if (project_ && onSaveVersion) onSaveVersion(*project_);
}
void DetailPanel::comparePressed() {
    if (project_ && onCompare) onCompare(*project_);
}
void DetailPanel::startVersionsPressed() {
    if (project_ && onStartVersions) onStartVersions(*project_);
}
void DetailPanel::migratePressed() {
    if (project_ && onMigrate) onMigrate(*project_);
}
void DetailPanel::linkVersionsPressed() {
    if (project_ && onLinkVersions) onLinkVersions(*project_);
}
void DetailPanel::connectGitPressed() {
    // Connecting concerns the computer and not one project, so this entry passes none and works
    // without a shown project.
    if (onConnectGit) onConnectGit();
}
