#pragma once

// Ends the agent on SIGINT or SIGTERM, or when its user quits it, without leaving anything
// half-done: a running apply is cancelled through its token and `end` is called once the model is
// idle; a second request calls it at once (the background runner still waits for the cancelled
// apply). `stopping` is called at the first request.

#include <functional>

#include "app/app_model.h"
#include "platform/main_loop.h"

namespace stowmere::agent {

class AgentShutdown {
 public:
  AgentShutdown(MainLoop& loop, AppModel& model, std::function<void()> stopping,
                std::function<void()> end);
  AgentShutdown(const AgentShutdown&) = delete;
  AgentShutdown& operator=(const AgentShutdown&) = delete;

  // What a signal does.
  void requestStop();
  // Called after every change of the model's state.
  void modelChanged();

 private:
  AppModel& model_;
  std::function<void()> stopping_;
  std::function<void()> end_;
  bool requested_ = false;
  bool waiting_ = false;
};

}  // namespace stowmere::agent
