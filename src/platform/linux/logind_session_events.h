#pragma once

// Wake and unlock on Linux, from systemd-logind's signals on the system bus (sd-bus, attached to
// the agent's sd-event main loop):
//   - Manager.PrepareForSleep(false): the machine woke up → WorkspaceEvent::wake;
//   - the user's session's Unlock signal, or its Active property becoming true (switched back
//     to from another session or a virtual terminal) → WorkspaceEvent::sessionActive.
// The session is the one this process runs in (GetSessionByPID), else $XDG_SESSION_ID's, else
// logind's "auto" session (the user's graphical session, for an agent started as a user service).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/workspace_events.h"

struct sd_bus;
struct sd_bus_slot;

namespace stowmere {

class SdEventLoop;

class LogindSessionEvents final : public WorkspaceEventNotifying {
 public:
  // Connects to the bus at `busAddress` ("unix:path=…"; the system bus when nothing) and
  // subscribes to logind's signals. Null when there is no such bus or no logind on it: the
  // desktop then simply has no wake and unlock events. Loop thread only; the object must be
  // destroyed before `loop`.
  static std::unique_ptr<LogindSessionEvents> connect(
      SdEventLoop& loop, const EnvironmentLookup& environment,
      const std::optional<std::string>& busAddress = std::nullopt);

  ~LogindSessionEvents() override;
  LogindSessionEvents(const LogindSessionEvents&) = delete;
  LogindSessionEvents& operator=(const LogindSessionEvents&) = delete;

  void start(std::function<void(WorkspaceEvent)> handler) override;
  void stop() override;

  // The session's object path whose unlock is watched; empty when logind knows no session for
  // this user (then only wake is reported).
  const std::string& sessionPath() const { return sessionPath_; }

 private:
  using Handler = std::function<void(WorkspaceEvent)>;

  LogindSessionEvents(SdEventLoop& loop, sd_bus* bus);
  void findSession(const EnvironmentLookup& environment);
  bool subscribe();
  // Hands the event to the main loop as a task, so that a handler's exception reaches the loop's
  // `run` instead of unwinding through sd-bus's C code.
  void deliver(WorkspaceEvent event);
  // sd-bus's signal callbacks.
  friend struct LogindSignals;

  SdEventLoop& loop_;
  sd_bus* bus_ = nullptr;
  std::vector<sd_bus_slot*> slots_;
  std::string sessionPath_;
  // The session's Active as last announced; nothing before the first announcement. Only a change
  // to true is news: logind may repeat the value along with other properties.
  std::optional<bool> active_;
  // Shared with delivery tasks still queued on the loop, which may outlive this object.
  std::shared_ptr<Handler> handler_ = std::make_shared<Handler>();
};

}  // namespace stowmere
