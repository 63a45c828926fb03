#pragma once
// The command-line programs' two output helpers: one line to standard error,
// and the short size text of progress and result lines. English only, as the
// tools are.

#include <cstdint>
#include <string>
#include <string_view>

// The text and one line feed, written at once to standard error, unbuffered
// and without prefix (callers put "ostrel: " in front of their own texts).
void say(std::string_view text);

// Size text in decimal units: "999 bytes", "1.0 KB", "10 KB", "1.5 MB", up to GB.
std::string words(std::int64_t bytes);

// A count and its noun: "1 branch", "2 branches", "0 branches".
std::string counted(std::int64_t count, std::string_view one, std::string_view many);

// What a failed system call's error number means, in the tools' own words
// (the C library's text depends on its locale and version), for the end of
// a sentence: "the disk is full".
std::string reason(int code);

// Text from outside (names and messages from the vault, file names) as a
// terminal shows it without acting on it: every control character below the
// blank but the line feed becomes a C-style escape ("\t", "\r", "\033"), the
// way git quotes odd file names.
std::string shown(std::string_view text);

// `shown` for a whole line: the line feed escaped too ("\n"), so that text
// from outside can't start a line of its own either.
std::string shownLine(std::string_view text);

// A moment given as seconds since 1970 in this computer's time zone
// ("Mar  4, 2026 09:30"); "an unknown time" for a value no calendar holds
// (not a number, or past the year 9999 either way).
std::string localTime(double unixSeconds);

// From now on what goes to std::cout is passed through `shown` (JSON answers
// carry no raw control character, so they pass unchanged). For the rest of
// the process; calling it again changes nothing.
void showStandardOutput();
