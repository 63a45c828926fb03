/*
 * Makes and checks UUID text, and converts moments between ISO 8601 text, clock time points and
 * seconds counted from 1970 or 2001. Both parsers go through parseMoment, which keeps whole
 * seconds and fraction apart: one sums them into a double, the other into clock ticks. Numbers of
 * seconds beyond kEarliestSecond or kLatestSecond are clamped to them, while parseISO8601 refuses
 * text out of range. No state is kept between calls.
 */
#include "platform/Ids.h"
#include "platform/DateRange.h"

#include <openssl/rand.h>

#include <cctype>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace platform {

namespace {

using namespace std::chrono;

// 2001-01-01T00:00:00Z in seconds since 1970.
constexpr double kReferenceEpoch = 978307200.0;

// Reads exactly `count` ASCII digits, with no sign or blank allowed. On false, `out` may hold a
// partial number, so callers use it only after true.
bool digitsAt(const std::string& s, size_t at, size_t count, int& out) {
    if (at + count > s.size()) return false;
    out = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

}  // namespace

std::string newUUID() {
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1) throw std::runtime_error("no secure random bytes");
    // The high half of byte 6 becomes 4, the version; the top bits of byte 8 become 10, the
    // variant, so that group starts with 8, 9, A or B.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    char out[37];
    std::snprintf(out, sizeof out,
                  "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11],
                  b[12], b[13], b[14], b[15]);
    return out;
}

// Checks the shape alone: either letter case passes, and so does any version or variant.
bool isUUID(const std::string& text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (text[i] == '-')) return false;
        if (!dash && !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

std::string iso8601(TimePoint when, bool fraction) {
    auto ms = round<milliseconds>(when.time_since_epoch()).count();
    std::int64_t seconds = ms / 1000;
    std::int64_t rest = ms % 1000;
    // Division truncates towards zero, so times before 1970 need a borrow: -1 ms gives seconds 0
    // and rest -1, which become -1 and 999, written as 23:59:59.999 on 1969-12-31.
    if (rest < 0) {
        rest += 1000;
        seconds -= 1;
    }
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char out[64];
    if (fraction)
        std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(rest));
    else
        std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return out;
}

namespace {

// Kept in two parts because a double holding seconds since 1970 has too few digits left for
// nanoseconds.
struct Moment {
    long long wholeSeconds;  // since 1970, the offset applied
    double fraction;         // below the second
};

std::optional<Moment> parseMoment(const std::string& s) {
    int year, month, day, hour, minute, second;
    // The first test and the size test come before any s[...] here, so short text is refused
    // without reading past its end.
    if (!digitsAt(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !digitsAt(s, 5, 2, month) ||
        s[7] != '-' || !digitsAt(s, 8, 2, day) || (s[10] != 'T' && s[10] != 't') ||
        !digitsAt(s, 11, 2, hour) || s[13] != ':' || !digitsAt(s, 14, 2, minute) || s[16] != ':' ||
        !digitsAt(s, 17, 2, second))
        return std::nullopt;
    // Second 60 is let through for leap seconds; timegm carries it into the next minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    size_t at = 19;
    double fractionSeconds = 0;
    if (at < s.size() && s[at] == '.') {
        size_t begin = ++at;
        double scale = 0.1;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
            // Each digit weighs a tenth of the one before: ".25" adds 2 * 0.1 and 5 * 0.01. A
            // point with no digit after it is refused below.
            fractionSeconds += (s[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == begin) return std::nullopt;
    }
    int offsetSeconds = 0;
    if (at < s.size() && (s[at] == 'Z' || s[at] == 'z')) {
        ++at;
    } else if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
        int oh, om;
        // The offset may be "+02:00" or "+0200"; the colon moves the minutes from at + 3 to at +
        // 4.
        bool colon = at + 3 < s.size() && s[at + 3] == ':';
        if (!digitsAt(s, at + 1, 2, oh) || !digitsAt(s, at + (colon ? 4 : 3), 2, om)) return std::nullopt;
        offsetSeconds = (oh * 3600 + om * 60) * (s[at] == '-' ? -1 : 1);
        at += colon ? 6 : 5;
    } else {
        return std::nullopt;
    }
    if (at != s.size()) return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    std::time_t t = ::timegm(&tm);
    // Local time minus offset is UTC: 12:30 at +02:00 is 10:30Z.
    return Moment{static_cast<long long>(t) - offsetSeconds, fractionSeconds};
}

}  // namespace

std::optional<double> parseISO8601Seconds(const std::string& s) {
    auto moment = parseMoment(s);
    if (!moment) return std::nullopt;
    return static_cast<double>(moment->wholeSeconds) + moment->fraction;
}

std::optional<TimePoint> parseISO8601(const std::string& s) {
    auto moment = parseMoment(s);
    if (!moment || moment->wholeSeconds >= kLatestSecond || moment->wholeSeconds < kEarliestSecond)
        return std::nullopt;
    return fromUnixTime(moment->wholeSeconds) + duration_cast<Clock::duration>(duration<double>(moment->fraction));
}

double secondsSince1970(TimePoint when) {
    return duration_cast<duration<double>>(when.time_since_epoch()).count();
}

TimePoint fromSecondsSince1970(double value) {
    // NaN would pass through the clamp, so it becomes the 1970 epoch here; infinities end at the
    // bounds.
    if (std::isnan(value)) return TimePoint();
    value = std::clamp(value, double(kEarliestSecond), double(kLatestSecond));
    return TimePoint(round<Clock::duration>(duration<double>(value)));
}

TimePoint fromUnixTime(long long secondsSince, long nanoseconds) {
    // The bounds are checked while the value is still in whole seconds, before the conversion to
    // finer clock ticks multiplies it.
    if (secondsSince > kLatestSecond) return TimePoint(duration_cast<Clock::duration>(seconds(kLatestSecond)));
    if (secondsSince < kEarliestSecond) return TimePoint(duration_cast<Clock::duration>(seconds(kEarliestSecond)));
    return TimePoint(duration_cast<Clock::duration>(seconds(secondsSince) + std::chrono::nanoseconds(nanoseconds)));
}

double secondsSinceReferenceDate(TimePoint when) { return secondsSince1970(when) - kReferenceEpoch; }

// 0 maps to 978307200, and the clamp applies after the shift; NaN still gives 1970, not 2001.
TimePoint fromSecondsSinceReferenceDate(double value) { return fromSecondsSince1970(value + kReferenceEpoch); }

}  // namespace platform
