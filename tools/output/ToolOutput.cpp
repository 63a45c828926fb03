#include "tools/output/ToolOutput.h"

#include "versions/store/Words.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <ctime>
#include <iostream>
#include <streambuf>

namespace {

// Hands every character to the stream's own buffer, a control character as
// its escape.
class ShownBuffer : public std::streambuf {
public:
    explicit ShownBuffer(std::streambuf* to) : to_(to) {}

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char one = traits_type::to_char_type(c);
        const std::string text = Words::shown(std::string_view(&one, 1));
        return to_->sputn(text.data(), std::streamsize(text.size())) == std::streamsize(text.size())
                   ? c
                   : traits_type::eof();
    }
    std::streamsize xsputn(const char* data, std::streamsize count) override {
        const std::string text = Words::shown(std::string_view(data, std::size_t(count)));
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
    std::string line = Words::shown(text);
    line += '\n';
    std::string_view rest = line;
    while (!rest.empty()) {
        ssize_t wrote = ::write(STDERR_FILENO, rest.data(), rest.size());
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return;
        rest.remove_prefix(static_cast<std::size_t>(wrote));
    }
}
