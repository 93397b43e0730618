// libFuzzer entry point: every generated input goes through the same check the unit tests replay.
#include "run_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return stowmere::fuzz::runCheck(stowmere::fuzz::checkAgentRequest, data, size);
}
