#pragma once
// What the "On this computer" settings decide without widgets: whether a newly
// chosen language differs from the one the running app shows (the app keeps
// its language until it opens again), and the login item, which on the
// desktop is an autostart entry in the user's configuration folder.

#include "platform/Result.h"

#include <string>
#include <vector>

namespace shell {

// The language choices in the order of the settings' segments.
const std::vector<std::string>& languageChoices();  // "auto", "en", "ar"
// The segment of a stored choice; anything else is the first.
int languageSegment(const std::string& choice);

// True when the running app (Arabic or not) would show another language
// under `choice`. "auto" follows the first of the desktop's preferred
// languages; with none, English.
bool languageDiffers(const std::string& choice, bool showsArabic, const std::vector<std::string>& preferred);

// The desktop entry that starts the app at login.
class LoginItem {
public:
    // `configHome` is $XDG_CONFIG_HOME; `program` the path the entry starts.
    LoginItem(std::string configHome, std::string program);
    std::string path() const;  // configHome/autostart/ostrel-zoru.desktop
    bool isEnabled() const;
    // Writes or removes the entry; an error says what the desktop refused.
    platform::Status setEnabled(bool on);

private:
    std::string configHome_;
    std::string program_;
};

}  // namespace shell
