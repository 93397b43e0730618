/*
 * Makes random version 4 UUIDs from a per-thread 64-bit Mersenne Twister, then sets the version
 * and variant bits, and writes them as 36 upper-case hexadecimal characters with dashes.
 */
#include "model/uuid.h"

#include <random>

namespace stowmere {

Uuid Uuid::random() {
  // One generator per thread, seeded from the system's entropy source.
  thread_local std::mt19937_64 generator{[] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }()};
  Uuid uuid;
  // Each 64-bit draw fills eight bytes, lowest byte first, so two draws cover all 16.
  for (std::size_t i = 0; i < uuid.bytes.size(); i += 8) {
    std::uint64_t word = generator();
    for (std::size_t j = 0; j < 8; ++j)
      uuid.bytes[i + j] = static_cast<std::uint8_t>(word >> (8 * j));
  }
  uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0F) | 0x40);  // version 4
  uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return uuid;
}

std::string Uuid::toString() const {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return out;
}

}  // namespace stowmere
