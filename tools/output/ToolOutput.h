#pragma once
// What the two command-line programs alone write: one line to standard
// error, a moment in local time, and standard output made safe to show.
// English only, as the tools are. The words inside their sentences (sizes,
// counts, system errors, text from outside) are the versions store's
// (versions/store/Words.h), which the libraries use as well.

#include <string>
#include <string_view>

// The text and one line feed, written at once to standard error, unbuffered
// and without prefix (callers put "ostrel: " in front of their own texts).
void say(std::string_view text);

// A moment given as seconds since 1970 in this computer's time zone
// ("Mar  4, 2026 09:30"); "an unknown time" for a value no calendar holds
// (not a number, or past the year 9999 either way).
std::string localTime(double unixSeconds);

// From now on what goes to std::cout is passed through `Words::shown` (JSON
// answers carry no raw control character, so they pass unchanged). For the
// rest of the process; calling it again changes nothing.
void showStandardOutput();
