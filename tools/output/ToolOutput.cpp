#include "tools/output/ToolOutput.h"

#include "platform/FileErrors.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <iterator>
#include <streambuf>

namespace {

std::string escaped(std::string_view text, bool lineFeeds) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 || (c == '\n' && !lineFeeds)) {
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", u);
            out += octal;
        }
    }
    return out;
}

// Hands every character to the stream's own buffer, a control character as
// its escape.
class ShownBuffer : public std::streambuf {
public:
    explicit ShownBuffer(std::streambuf* to) : to_(to) {}

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char one = traits_type::to_char_type(c);
        const std::string text = shown(std::string_view(&one, 1));
        return to_->sputn(text.data(), std::streamsize(text.size())) == std::streamsize(text.size())
                   ? c
                   : traits_type::eof();
    }
    std::streamsize xsputn(const char* data, std::streamsize count) override {
        const std::string text = shown(std::string_view(data, std::size_t(count)));
        return to_->sputn(text.data(), std::streamsize(text.size())) == std::streamsize(text.size()) ? count : 0;
    }
    int sync() override { return to_->pubsync(); }

private:
    std::streambuf* to_;
};

}  // namespace

void showStandardOutput() {
    // Never freed: std::cout is flushed at exit, after every static is gone.
    static ShownBuffer* const buffer = [] {
        auto* made = new ShownBuffer(std::cout.rdbuf());
        std::cout.rdbuf(made);
        return made;
    }();
    (void)buffer;
}

std::string shown(std::string_view text) { return escaped(text, false); }

std::string shownLine(std::string_view text) { return escaped(text, true); }

std::string localTime(double unixSeconds) {
    // 10000-01-01 less a day each way, so no time zone takes it past a
    // four-digit year; beyond it (or NaN) the cast to time_t would be undefined.
    constexpr double limit = 253402214400.0;
    if (!(unixSeconds > -limit && unixSeconds < limit)) return "an unknown time";
    const auto seconds = static_cast<std::time_t>(std::floor(unixSeconds));
    std::tm local{};
    if (!::localtime_r(&seconds, &local)) return "an unknown time";
    char text[64];
    std::strftime(text, sizeof text, "%b %e, %Y %H:%M", &local);
    return text;
}

void say(std::string_view text) {
    // Sentences carry names from outside: a control character in one must
    // not reach the terminal as a command.
    std::string line = shown(text);
    line += '\n';
    std::string_view rest = line;
    while (!rest.empty()) {
        ssize_t wrote = ::write(STDERR_FILENO, rest.data(), rest.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;
        rest.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

std::string words(std::int64_t bytes) {
    if (bytes < 1000) return std::to_string(bytes) + " bytes";
    static constexpr const char* units[] = {"KB", "MB", "GB"};
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    while (value >= 1000.0 && unit + 1 < std::size(units)) {
        value /= 1000.0;
        ++unit;
    }
    char text[64];
    std::snprintf(text, sizeof text, value < 10.0 ? "%.1f %s" : "%.0f %s", value, units[unit]);
    return text;
}

std::string counted(std::int64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string reason(int code) { return platform::englishReason(code); }
