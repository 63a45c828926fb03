#include "app/shell/ThisComputer.h"

#include "language/L.h"
#include "platform/Files.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace shell {

const std::vector<std::string>& languageChoices() {
    static const std::vector<std::string> all{"auto", "en", "ar"};
    return all;
}

int languageSegment(const std::string& choice) {
    const auto& all = languageChoices();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == choice) return static_cast<int>(i);
    return 0;
}

bool languageDiffers(const std::string& choice, bool showsArabic, const std::vector<std::string>& preferred) {
    if (choice == "ar") return !showsArabic;
    if (choice == "en") return showsArabic;
    if (preferred.empty()) return showsArabic;
    return (preferred.front().rfind("ar", 0) == 0) != showsArabic;
}

namespace {

// The program as one argument of the entry's Exec key: quoted, with the
// characters the desktop entry format reserves inside quotes escaped, then
// escaped once more as the key's string value; "%" is doubled so no field
// code is read into it.
std::string execArgument(const std::string& program) {
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string out;
    for (char c : quoted) {
        if (c == '\\') out += '\\';
        if (c == '%') out += '%';
        out += c;
    }
    return out;
}

}  // namespace

LoginItem::LoginItem(std::string configHome, std::string program)
    : configHome_(std::move(configHome)), program_(std::move(program)) {}

std::string LoginItem::path() const { return configHome_ + "/autostart/ostrel-zoru.desktop"; }

bool LoginItem::isEnabled() const { return ::access(path().c_str(), F_OK) == 0; }

platform::Status LoginItem::setEnabled(bool on) {
    if (!on) {
        if (::unlink(path().c_str()) != 0 && errno != ENOENT)
            return platform::fileError(platform::FileStep::remove, path(), errno);
        return {};
    }
    // A line break would end the key early and start another.
    if (program_.empty() || program_.find_first_of("\n\r") != std::string::npos)
        return platform::fail(L::t("The program's path can't be written into a start-up entry.",
                                     "لا يمكن كتابة مسار البرنامج في مُدخل بدء التشغيل."));
    if (auto made = platform::files::makeFolders(configHome_ + "/autostart"); !made) return made;
    const std::string entry = "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=Ostrel Zoru\n"
                              "Exec=" + execArgument(program_) + "\n"
                              "X-GNOME-Autostart-enabled=true\n";
    return platform::files::writeAtomically(path(), entry);
}

}  // namespace shell
