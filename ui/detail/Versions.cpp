// The safekeeping section's versions row: what the versions tool knows of the
// shown project's folder, drawn into the page's versions column.

#include "ui/detail/DetailPanel.h"

#include "ui/detail/PaneParts.h"
#include "ui/kit/Kit.h"

#include "language/L.h"
#include "platform/Ids.h"

#include <QLayout>

#include <chrono>

using namespace Qt::Literals::StringLiterals;

namespace {

std::string when(const OstrelGit::Version& v, platform::TimePoint now) {
    if (!v.time) return {};
    if (now - *v.time < std::chrono::seconds(60)) return L::t("just now", "الآن");
    return L::ago(*v.time, now);
}

// The one row for an answer.
QWidget* versionsRow(const std::optional<DetailPanel::VersionsAnswer>& answer, const Project& project, bool linkable) {
    const auto title = L::t("Versions", "النسخ");
    if (!answer) return PaneParts::keepRow(u"lock.shield"_s, false, title, L::t("Reading…", "جارٍ القراءة…"));
    if (!*answer) {
        const auto& failure = answer->error();
        if (OstrelGit::isComingSoon(failure))
            return PaneParts::keepRow(u"lock.shield"_s, false, title,
                                      L::t("Coming soon: its place in your Vault isn't live yet.",
                                           "قريبًا: مكانه في Vault لم يُفعَّل بعد."));
        if (OstrelGit::isNotConnected(failure))
            return PaneParts::keepRow(u"lock.shield"_s, false, title,
                                      L::t("Connect this computer to your Vault once, and every version is kept there, sealed.",
                                           "اربط هذا الحاسوب بـ Vault مرة واحدة، فتُحفظ فيه كل نسخة مختومة."));
        // A kept folder the tool could not read: its own sentence says why.
        if (OstrelGit::isProject(project.url)) return PaneParts::text(failure.message, OTType::system(11), Ink::warn);
        if (linkable)
            return PaneParts::keepRow(
                u"link"_s, false, L::t("Already in your Vault", "موجود في Vault بالفعل"),
                L::format("A project called {name} is there. Link this folder: nothing in it is touched.",
                          "فيه مشروع اسمه {name}. اربط هذا المجلد: لن يُمسّ شيء فيه.", {{"name", L::name(project.name())}}));
        return PaneParts::keepRow(u"lock.shield"_s, false, L::t("Not kept yet", "غير محفوظ بعد"),
                                  L::t("Versions keeps every version of this project in your Vault, sealed, with no git needed.",
                                       "تحفظ «النسخ» كل نسخة من هذا المشروع في Vault مختومة، دون حاجة إلى git."));
    }
    const OstrelGit::Status& status = **answer;
    if (!status.version)
        return PaneParts::keepRow(u"lock.shield"_s, true, title,
                                  L::t("No version saved yet. Save the first one.", "لم تُحفظ أي نسخة بعد. احفظ الأولى."));
    const OstrelGit::Version& v = *status.version;
    const auto changed = static_cast<std::int64_t>(status.changed.size() + status.removed.size());
    const Page::Badge badge = status.clean
                                  ? Page::Badge{L::t("Here now", "هنا الآن"), Page::Tone::ok}
                                  : Page::Badge{L::format("{0} changed", "{0} متغيّر", {L::number(changed)}), Page::Tone::warn};
    return PaneParts::keepRow(
        u"lock.shield"_s, true, L::format("Versions · {id}", "النسخ · {id}", {{"id", L::name(v.shortID)}}),
        L::format("Sealed in your Vault · {when} · {message}", "مختوم في Vault · {when} · {message}",
                  {{"when", L::word(when(v, platform::Clock::now()))}, {"message", L::name(v.message)}}),
        PaneParts::badge(badge));
}

}  // namespace

void DetailPanel::showVersions(const std::optional<VersionsAnswer>& answer, const Project& project, bool linkable) {
    if (answer) versionsKnown_.insert_or_assign(project.id(), std::pair{*answer, linkable});
    fillVersions(answer, project, linkable);
}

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
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    QWidget* row = versionsRow(answer, project, linkable);
    column->addWidget(row);
    if (answer) OTMotion::stagger({row}, 6);
}
