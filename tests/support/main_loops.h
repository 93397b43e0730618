#pragma once

// The main loops this build has, for tests that check one contract on each of them: the poll(2)
// loop everywhere, the sd-event loop where libsystemd is (Linux).

#include <gtest/gtest.h>
#include <string>
#include <type_traits>

#include "platform/posix/poll_event_loop.h"
#ifdef __linux__
#include "platform/linux/sd_event_loop.h"
#endif

namespace stowmere::testing {

#ifdef __linux__
using MainLoops = ::testing::Types<PollEventLoop, SdEventLoop>;
#else
using MainLoops = ::testing::Types<PollEventLoop>;
#endif

// Names the typed tests' instances after the loop: "Poll", "SdEvent".
class MainLoopNames {
 public:
  template <typename Loop>
  static std::string GetName(int) {
    return std::is_same_v<Loop, PollEventLoop> ? "Poll" : "SdEvent";
  }
};

}  // namespace stowmere::testing
