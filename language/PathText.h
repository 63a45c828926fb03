#pragma once
// Folder paths written for people: the home folder reads "~".

#include <string>
#include <string_view>

namespace PathText {

// Against the installed environment's home (the sandbox's in demo mode, so
// sandbox paths read "~" too):
// "~" for the home folder itself, "~/rest" for a path inside it, any other
// path unchanged (also one that only shares the home's letters, "/home/annex"
// for "/home/ann"). `short_`: "short" is a C++ keyword. Pure; never fails.
std::string short_(std::string_view path);

}  // namespace PathText
