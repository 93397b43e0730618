#include <charconv>
#include <chrono>
#include <nlohmann/json.hpp>

#include "checks.h"
#include "guarded.h"
#include "model/iso8601.h"
#include "model/profile_json.h"

namespace stowmere::fuzz {
namespace {

// The four digits a date's text starts with; nothing when it doesn't start with a year.
std::optional<int> leadingYear(std::string_view text) {
  int year = 0;
  if (text.size() < 4) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + 4, year);
  if (error != std::errc() || end != text.data() + 4) return std::nullopt;
  return year;
}

Finding compareLayouts(const StowmereProfile& decoded, StowmereProfile again) {
  // The file keeps whole seconds only.
  auto expected = decoded;
  expected.capturedAt = std::chrono::floor<std::chrono::seconds>(decoded.capturedAt);
  if (again.capturedAt != expected.capturedAt) {
    return "the date changed through encoding: " + formatInternetDateTime(decoded.capturedAt) +
           " became " + formatInternetDateTime(again.capturedAt);
  }
  if (!(again == expected)) return std::string("the layout changed through encoding");
  return std::nullopt;
}

}  // namespace

Finding checkLayoutFile(std::string_view input) {
  return guarded([&]() -> Finding {
    const auto decoded = decodeProfile(input);
    std::string encoded;
    try {
      encoded = encodeProfile(decoded);
    } catch (const Failure& failure) {
      return std::string("a decoded layout could not be encoded: ") + failure.what();
    }
    StowmereProfile again;
    try {
      again = decodeProfile(encoded);
    } catch (const Failure& failure) {
      return std::string("an encoded layout could not be decoded: ") + failure.what() + "\n" +
             encoded;
    }
    if (auto finding = compareLayouts(decoded, again)) return finding;
    if (encodeProfile(again) != encoded) return std::string("encoding is not stable");

    // The written date must name the year that was read (an offset moves it by a day at most).
    const auto written = leadingYear(formatInternetDateTime(decoded.capturedAt));
    const auto read = leadingYear(nlohmann::json::parse(input).at("capturedAt").get<std::string>());
    if (!written || !read || *written < *read - 1 || *written > *read + 1) {
      return "the date's year changed: " + std::to_string(read.value_or(-1)) + " was read as " +
             formatInternetDateTime(decoded.capturedAt);
    }
    return std::nullopt;
  });
}

}  // namespace stowmere::fuzz
