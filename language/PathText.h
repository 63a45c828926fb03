#pragma once
// Folder paths written for people: the home folder reads "~".

#include <string>
#include <string_view>

namespace PathText {

// The home folder `short_` compares with: the user's home on first use;
// demo mode sets its sandbox home so sandbox paths read "~" too.
std::string home();
void setHome(std::string home);

// "~" for the home folder itself, "~/rest" for a path inside it, any other
// path unchanged (also one that only shares the home's letters, "/home/annex"
// for "/home/ann"). `short_`: "short" is a C++ keyword. Pure; never fails.
std::string short_(std::string_view path);

}  // namespace PathText
