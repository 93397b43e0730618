#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "checks.h"

namespace stowmere::fuzz {

// Stops the fuzzer at the first finding, so that it keeps the input that caused it.
template <typename Check>
int runCheck(Check check, const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (const auto finding = check(input)) {
    std::fprintf(stderr, "finding: %s\n", finding->c_str());
    std::abort();
  }
  return 0;
}

}  // namespace stowmere::fuzz
