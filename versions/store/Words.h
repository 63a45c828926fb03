#pragma once
// The versions libraries' words for the tools' English sentences: sizes,
// counts, system errors and text from outside made safe to show. Only texts:
// the libraries never write anything themselves; lines for the user leave
// through the progress callbacks their callers give.

#include <cstdint>
#include <string>
#include <string_view>

namespace Words {

// Size text in decimal units: "999 bytes", "1.0 KB", "10 KB", "1.5 MB", up to GB.
std::string bytes(std::int64_t count);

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

}  // namespace Words
