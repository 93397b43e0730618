/*
 * Turns what RandR reports about a monitor into a stable identity. parseEdid pulls the
 * manufacturer, product code, serial and display name out of a raw EDID block. identifyDisplay
 * builds a name from those, or from the RandR and connector names. nameBasedUuid then hashes that
 * name with SHA-1, after a fixed namespace, into a version-5 UUID. Each function depends only on
 * its input, so reading the same monitor again gives the same UUID.
 */
#include "windowsystem/x11/display_identity.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fmt/format.h>

#include "model/uuid.h"

namespace stowmere::x11 {
namespace {

// SHA-1 (FIPS 180-4), only for deriving name-based UUIDs: the digest of a short name.
std::array<std::uint8_t, 20> sha1(const std::vector<std::uint8_t>& message) {
  std::uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::vector<std::uint8_t> data = message;
  const std::uint64_t bitLength = static_cast<std::uint64_t>(message.size()) * 8;
  // Padding is a 0x80 byte, then zeros until the length is 56 modulo 64, then the bit length in 8
  // big-endian bytes. A 26-byte message (16 namespace bytes and a 10-byte name) grows to 27, pads
  // to 56 and ends at exactly 64 bytes, which is one chunk.
  data.push_back(0x80);
  while (data.size() % 64 != 56) data.push_back(0);
  for (int i = 7; i >= 0; --i) data.push_back(static_cast<std::uint8_t>(bitLength >> (i * 8)));
  const auto rotate = [](std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); };
  for (std::size_t chunk = 0; chunk < data.size(); chunk += 64) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
      const auto* p = &data[chunk + static_cast<std::size_t>(i) * 4];
      w[i] = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
             (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
    }
    // Expands the chunk's 16 big-endian words into the 80-word schedule that the rounds consume.
    for (int i = 16; i < 80; ++i) w[i] = rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      std::uint32_t f, k;
      if (i < 20) {
        f = (b & c) | (~b & d), k = 0x5A827999;
      } else if (i < 40) {
        f = b ^ c ^ d, k = 0x6ED9EBA1;
      } else if (i < 60) {
        f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d, k = 0xCA62C1D6;
      }
      const std::uint32_t t = rotate(a, 5) + f + e + k + w[i];
      e = d, d = c, c = rotate(b, 30), b = a, a = t;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
  }
  std::array<std::uint8_t, 20> digest{};
  for (std::size_t i = 0; i < 20; ++i)
    digest[i] = static_cast<std::uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
  return digest;
}

// Stowmere's own namespace for display names, fixed forever: changing it changes every UUID.
constexpr std::array<std::uint8_t, 16> displayNamespace = {
    0x5B, 0x0E, 0x6C, 0x3A, 0x91, 0x24, 0x4F, 0x7D, 0xA8, 0x1B, 0x33, 0xC2, 0x6E, 0x90, 0x47, 0xD5};

std::string edidName(const EdidIdentity& edid) {
  return fmt::format("edid:{}:{:04X}:{:08X}", edid.manufacturer, edid.product, edid.serial);
}

std::string trimmedDescriptorText(const std::uint8_t* text) {
  // The text is 13 bytes, ended by a line feed and padded with spaces.
  std::string value(reinterpret_cast<const char*>(text), 13);
  // Cuts at the first line feed, then drops trailing spaces and NULs, so "Name\n" followed by
  // spaces gives "Name".
  if (const auto end = value.find('\n'); end != std::string::npos) value.resize(end);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\0')) value.pop_back();
  return value;
}

}  // namespace

std::optional<EdidIdentity> parseEdid(std::span<const std::uint8_t> edid) {
  static constexpr std::uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  if (edid.size() < 128 || std::memcmp(edid.data(), header, sizeof header) != 0)
    return std::nullopt;
  EdidIdentity identity;
  // Bytes 8–9: three 5-bit letters, 'A' = 1, big-endian.
  const unsigned packed = (unsigned{edid[8]} << 8) | edid[9];
  // Bytes 0x10 0xAC pack to 0x10AC; shifts 10, 5 and 0 give 4, 5 and 12, which is "DEL". A value
  // of 0 or 27–31 becomes '?'.
  for (const int shift : {10, 5, 0}) {
    const unsigned letter = (packed >> shift) & 0x1F;
    identity.manufacturer +=
        static_cast<char>(letter >= 1 && letter <= 26 ? 'A' + letter - 1 : '?');
  }
  // The product code and serial are little-endian, unlike the packed letters.
  identity.product = static_cast<std::uint16_t>(edid[10] | (edid[11] << 8));
  identity.serial = std::uint32_t{edid[12]} | (std::uint32_t{edid[13]} << 8) |
                    (std::uint32_t{edid[14]} << 16) | (std::uint32_t{edid[15]} << 24);
  // Four 18-byte descriptors from byte 54; a display descriptor starts with 0 0 0 TAG.
  for (std::size_t offset = 54; offset + 18 <= 126; offset += 18) {
    const auto* d = edid.data() + offset;
    // Descriptors sit at 54, 72, 90 and 108, and the name text is bytes 5–17 of one. A later
    // non-empty name replaces an earlier one, and an empty one leaves monitorName unset.
    if (d[0] == 0 && d[1] == 0 && d[2] == 0 && d[3] == 0xFC) {
      auto name = trimmedDescriptorText(d + 5);
      if (!name.empty()) identity.monitorName = std::move(name);
    }
  }
  return identity;
}

std::string nameBasedUuid(const std::string& name) {
  std::vector<std::uint8_t> message(displayNamespace.begin(), displayNamespace.end());
  message.insert(message.end(), name.begin(), name.end());
  const auto digest = sha1(message);
  Uuid uuid;
  // Only the first 16 of the 20 digest bytes are kept; the version nibble and variant bits are
  // overwritten next.
  std::copy_n(digest.begin(), 16, uuid.bytes.begin());
  uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0F) | 0x50);  // version 5
  uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return uuid.toString();
}

DisplayIdentity identifyDisplay(const DisplaySource& display) {
  std::string name;
  if (!display.edid) {
    name = "output:" + display.monitorName;
  } else {
    name = edidName(*display.edid);
    // Without a serial, the connector's name tells equal monitors apart, as in
    // "edid:DEL:40A0:00000000@HDMI-1". A monitor without an output falls back to its RandR name.
    if (display.edid->serial == 0)
      name += "@" + (display.connectorName.empty() ? display.monitorName : display.connectorName);
  }
  DisplayIdentity identity;
  identity.uuid = nameBasedUuid(name);
  identity.name =
      display.edid && display.edid->monitorName ? *display.edid->monitorName : display.monitorName;
  return identity;
}

}  // namespace stowmere::x11
