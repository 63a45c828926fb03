/*
 * Makes the small widgets and strings that the versions dialogs share; the functions keep no state
 * between calls.
 */
#include "ui/versions/VersionsParts.h"

#include "git/OstrelGit.h"
#include "ui/kit/Kit.h"
#include "ui/views/Theme.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <chrono>

using namespace Qt::Literals::StringLiterals;

namespace VersionsParts {

OTButton* primaryButton(const std::string& title, const QString& symbol) {
    auto* b = new OTButton(qs(title), OTButton::Kind::primary, OTButton::Size::regular, symbol);
    b->setObjectName(u"dialog.primary"_s);
    return b;
}

QWidget* readingRow(double size) {
    auto* orb = new OTOrbLoader(16, OTOrbLoader::Mode::spin);
    return UI::row({orb, UI::label(L::t("Reading…", "جارٍ القراءة…"), size, QFont::Normal, Ink::text2)},
                   static_cast<int>(OTSpace::s));
}

// An identifier shorter than ten characters comes back whole, an empty one empty.
std::string tenOf(const std::string& id) { return id.substr(0, std::min<std::size_t>(10, id.size())); }

L::Value tally(std::int64_t n, std::string_view one, std::string_view many) {
    return L::isArabic() ? L::number(n) : L::word(L::count(n, one, many, {}, {}, {}, {}));
}

std::string shownDate(platform::TimePoint when) {
    // QDateTime counts whole milliseconds and, given no time zone, shows the moment in local time.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(ms);
    const QLocale locale(qs(L::locale()));
    // The order of day, month and year is fixed, while the month's name and the clock follow the
    // locale: "5 Mar 2024, 2:30 PM" in American English.
    return (locale.toString(date.date(), u"d MMM yyyy"_s) + u", "_s + locale.toString(date.time(), QLocale::ShortFormat))
        .toStdString();
}

// Compares the sentence itself, so an error whose message was reworded or added to no longer
// matches.
bool isUnreadable(const platform::Error& e) { return e.message == OstrelGit::unreadable().message; }

std::string unreadableAnswer() {
    return L::t("Zoru couldn't read the tool's answer.", "لم يستطع Zoru قراءة ردّ الأداة.");
}

}  // namespace VersionsParts
