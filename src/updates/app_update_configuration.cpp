/*
 * Enables update checks only when the bundle information passes every test. The checks are four
 * flags with exact values (updates on, a signed feed, verification before extraction, no automatic
 * updates), a Base64 signing key of 32 bytes that are not all the same byte, and a feed address
 * that is plain https on the product host and equal to updateFeedURL. Download addresses are
 * checked separately against the product download host and a versioned disk-image path.
 */
#include "updates/app_update_configuration.h"

#include <algorithm>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

namespace stowmere {
namespace {

template <typename Kind>
const Kind* setting(const BundleInformation& information, std::string_view key) {
  const auto found = information.find(key);
  // A missing key and a value of another variant type both give nullptr, so a string "true" under
  // a flag key does not count as true.
  return found == information.end() ? nullptr : std::get_if<Kind>(&found->second);
}

bool flagIs(const BundleInformation& information, std::string_view key, bool expected) {
  const auto* flag = setting<bool>(information, key);
  // A missing flag fails whether true or false is expected, so allowsAutomaticUpdates must be
  // present and false.
  return flag != nullptr && *flag == expected;
}

int base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Standard Base64 with its padding; any other character (a line break, a space, the URL-safe
// alphabet) makes the text no key at all rather than being skipped.
std::optional<std::vector<std::uint8_t>> decodedBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  const auto digits = text.substr(0, text.size() - padding);
  std::vector<std::uint8_t> bytes;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (const char c : digits) {
    const int digit = base64Digit(c);
    if (digit < 0) return std::nullopt;
    // Example: a 44-character key with one '=' has 43 digits, 258 bits, which give 32 bytes with 2
    // bits left over.
    buffer = (buffer << 6) | static_cast<std::uint32_t>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<std::uint8_t>(buffer >> bits));
      // Only the bits not yet emitted are kept, so the buffer never holds more than 13 bits.
      buffer &= (1u << bits) - 1;
    }
  }
  // The leftover bits are dropped without checking that they are zero.
  return bytes;
}

bool isSigningKey(const BundleInformation& information) {
  const auto* text = setting<std::string>(information, updateSettingKeys::publicSigningKey);
  if (text == nullptr) return false;
  // adjacent_find with not_equal_to finds the first neighbouring pair that differs and returns
  // end() only when all 32 bytes are equal.
  const auto key = decodedBase64(*text);
  // An Ed25519 public key is 32 bytes; one byte repeated is a placeholder, not a key.
  return key && key->size() == 32 &&
         std::adjacent_find(key->begin(), key->end(), std::not_equal_to<>()) != key->end();
}

// https on `host` and nothing but a path: no user, password, port, query or fragment.
bool isPlainHttpsAddress(const Url& url, std::string_view host) {
  return url.scheme == "https" && url.host == host && !url.userInfo && !url.port && !url.query &&
         !url.fragment;
}

}  // namespace

std::optional<AppUpdateConfiguration> appUpdateConfiguration(const BundleInformation& information) {
  namespace keys = updateSettingKeys;
  if (information.empty() || !flagIs(information, keys::updatesEnabled, true) ||
      !flagIs(information, keys::requiresSignedFeed, true) ||
      !flagIs(information, keys::verifiesBeforeExtraction, true) ||
      !flagIs(information, keys::allowsAutomaticUpdates, false) || !isSigningKey(information)) {
    return std::nullopt;
  }
  const auto* feed = setting<std::string>(information, keys::feedURL);
  const auto url = feed != nullptr ? Url::parse(*feed) : std::nullopt;
  // The parsed address must pass the host and shape test, and its full string must also match
  // updateFeedURL exactly.
  if (!url || !isPlainHttpsAddress(*url, productWebsiteHost) ||
      url->absoluteString != updateFeedURL)
    return std::nullopt;
  return AppUpdateConfiguration{*url};
}

bool isExpectedDownloadAddress(std::string_view address) {
  // The pattern is compiled once and requires the whole path to be a three-part numeric version,
  // such as /Stowmere-1.2.3.dmg.
  static const std::regex diskImage(R"(^/Stowmere-[0-9]+\.[0-9]+\.[0-9]+\.dmg$)");
  const auto url = Url::parse(address);
  return url && isPlainHttpsAddress(*url, productDownloadHost) &&
         std::regex_match(url->path, diskImage);
}

}  // namespace stowmere
