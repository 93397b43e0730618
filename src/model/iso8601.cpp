/*
 * Converts between Timestamps and RFC 3339 text in both directions, and both directions use the
 * same year range check, so any moment the reader accepts can be written back. The writer
 * truncates to whole seconds and always writes UTC with "Z". The reader first checks the
 * fixed-position date and time fields, then an optional fraction and a zone, and finally shifts
 * the result to UTC.
 */
#include "model/iso8601.h"

#include <fmt/format.h>

#include "model/errors.h"

namespace stowmere {
namespace {

using namespace std::chrono;

// Reads exactly `digits` decimal digits at `pos`.
std::optional<int> readNumber(std::string_view text, std::size_t pos, std::size_t digits) {
  // Text too short for the field yields nothing before any character is indexed, so short input
  // fails here rather than reading past the end.
  if (pos + digits > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = pos; i < pos + digits; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool isAt(std::string_view text, std::size_t pos, char c) {
  return pos < text.size() && text[pos] == c;
}

// The moments a four-digit year can write: 0000-01-01T00:00:00Z up to 9999-12-31T23:59:59Z.
bool isWritable(Timestamp time) {
  constexpr sys_days first{year{0} / January / 1};
  constexpr sys_days afterLast{year{10000} / January / 1};
  return time >= first && time < afterLast;
}

}  // namespace

std::string formatInternetDateTime(Timestamp time) {
  if (!isWritable(time)) {
    throw EncodingError(fmt::format("the date is outside the years 0000–9999 ({} µs from 1970)",
                                    time.time_since_epoch().count()));
  }
  // Flooring rather than truncating keeps moments before 1970 correct: -500 µs floors to -1 s and
  // is written as 1969-12-31T23:59:59Z.
  const auto wholeSeconds = floor<seconds>(time);
  const auto day = floor<days>(wholeSeconds);
  const year_month_day date{day};
  const hh_mm_ss clock{wholeSeconds - day};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     clock.hours().count(), clock.minutes().count(), clock.seconds().count());
}

std::optional<Timestamp> parseInternetDateTime(std::string_view text) {
  // All six numeric fields are read at their fixed offsets before the separators are checked; any
  // non-digit or short text fails the whole parse.
  const auto y = readNumber(text, 0, 4), mo = readNumber(text, 5, 2), d = readNumber(text, 8, 2);
  const auto h = readNumber(text, 11, 2), mi = readNumber(text, 14, 2), s = readNumber(text, 17, 2);
  if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
  if (!isAt(text, 4, '-') || !isAt(text, 7, '-') || !(isAt(text, 10, 'T') || isAt(text, 10, 't')) ||
      !isAt(text, 13, ':') || !isAt(text, 16, ':')) {
    return std::nullopt;
  }
  const year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)},
                            day{static_cast<unsigned>(*d)}};
  // ok() rejects days that don't exist, such as 2023-02-29; a leap second (:60) is refused as
  // well.
  if (!date.ok() || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;

  std::size_t pos = 19;
  microseconds fraction{0};
  if (isAt(text, pos, '.')) {
    ++pos;
    const std::size_t start = pos;
    // Each digit is weighted by a shrinking scale: ".25" adds 2×100000 + 5×10000 = 250000 µs.
    // After six digits the scale is 0, so further digits are consumed but add nothing.
    std::int64_t scale = 100'000;  // digits past the sixth are dropped (rounding down)
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      fraction += microseconds{(text[pos] - '0') * scale};
      scale /= 10;
      ++pos;
    }
    // A dot followed by no digits is malformed.
    if (pos == start) return std::nullopt;
  }

  minutes offset{0};
  if (isAt(text, pos, 'Z') || isAt(text, pos, 'z')) {
    ++pos;
  } else if (isAt(text, pos, '+') || isAt(text, pos, '-')) {
    const bool negative = text[pos] == '-';
    const auto oh = readNumber(text, pos + 1, 2), om = readNumber(text, pos + 4, 2);
    // "+05:30" gives an offset of 330 minutes; the colon must sit exactly three characters after
    // the sign.
    if (!oh || !om || !isAt(text, pos + 3, ':') || *oh > 23 || *om > 59) return std::nullopt;
    offset = hours{*oh} + minutes{*om};
    if (negative) offset = -offset;
    pos += 6;
  } else {
    return std::nullopt;
  }
  // Anything left after the zone, even a space, makes the text invalid.
  if (pos != text.size()) return std::nullopt;

  const Timestamp local = sys_days{date} + hours{*h} + minutes{*mi} + seconds{*s} + fraction;
  // Subtracting the offset turns local time into UTC: "2025-03-01T09:30:00+05:30" becomes
  // 04:00:00Z.
  const Timestamp utc = local - offset;
  // An offset may carry a moment of the year 0000 or 9999 past what the writer could write back.
  if (!isWritable(utc)) return std::nullopt;
  return utc;
}

}  // namespace stowmere
