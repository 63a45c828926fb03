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
