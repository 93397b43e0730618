#pragma once

// The one flag through which an apply or undo is stopped: the model, the overlay's cancel action
// and the engine share it across threads. A token is never reset; every run gets a new one.

#include <mutex>

namespace stowmere {

class RestoreCancellationToken {
 public:
  void cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  bool isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
  }

 private:
  mutable std::mutex mutex_;
  bool cancelled_ = false;
};

}  // namespace stowmere
