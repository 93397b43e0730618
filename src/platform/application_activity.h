#pragma once

// Tells when the user turned to the application: it became the active application, or one of its
// windows became the key window. The setup monitor re-checks the setup conditions then.

#include <functional>

namespace stowmere {

class ApplicationActivityNotifying {
 public:
  virtual ~ApplicationActivityNotifying() = default;
  // Calls `activated` on the main loop each time, until `stop`. Starting again replaces it.
  virtual void start(std::function<void()> activated) = 0;
  virtual void stop() = 0;
};

}  // namespace stowmere
