#pragma once
// Where things live on this desktop, and the command line of this run.

#include <optional>
#include <string>
#include <vector>

namespace platform::places {

std::string home();          // $HOME, else the password database
std::string dataHome();      // $XDG_DATA_HOME, else ~/.local/share
std::string configHome();    // $XDG_CONFIG_HOME, else ~/.config
std::string cacheHome();     // $XDG_CACHE_HOME, else ~/.cache
std::string runtimeDir();    // $XDG_RUNTIME_DIR, else the temporary folder
std::string tempDir();       // $TMPDIR, else /tmp

// The app's own folder of data files: dataHome()/"Ostrel Zoru", unless an
// override is set (demo mode points it into its sandbox).
std::string supportFolder();
void setSupportFolderOverride(std::optional<std::string> folder);

// The folder of user-defaults files: configHome()/"ostrel".
std::string defaultsFolder();

// The command line this process was started with, captured once at start.
void captureArguments(int argc, const char* const* argv);
const std::vector<std::string>& arguments();
bool hasArgument(const std::string& switchText);

}  // namespace platform::places
