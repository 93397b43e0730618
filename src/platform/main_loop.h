#pragma once

// The main loop of this system: sd-event where libsystemd is (Linux), a poll(2) loop over plain
// POSIX elsewhere (macOS). Both keep one contract: tasks, timers, descriptor watches, signals, and
// a descriptor and a round of ready work for a host loop (Qt's) that drives them.

#if defined(__linux__)
#include "platform/linux/sd_event_loop.h"
namespace stowmere {
using MainLoop = SdEventLoop;
}
#else
#include "platform/posix/poll_event_loop.h"
namespace stowmere {
using MainLoop = PollEventLoop;
}
#endif
