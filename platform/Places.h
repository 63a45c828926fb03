#pragma once
// Where things live on this desktop, as the installed environment says
// (platform/Environment.h), and the command line of this run.

#include <string>
#include <vector>

namespace platform::places {

std::string home();
std::string dataHome();
std::string configHome();
std::string cacheHome();
std::string runtimeDir();
std::string tempDir();

// The app's own folder of data files: dataHome()/"Ostrel Zoru" unless the
// environment puts it elsewhere (demo mode points it into its sandbox).
std::string supportFolder();

// The folder of user-defaults files: configHome()/"ostrel".
std::string defaultsFolder();

// The command line this process was started with, captured once at start.
void captureArguments(int argc, const char* const* argv);
const std::vector<std::string>& arguments();
bool hasArgument(const std::string& switchText);

}  // namespace platform::places
