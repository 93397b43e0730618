#pragma once

// Long work (capture and saving, applying and undoing a layout) runs away from the main loop, one
// task at a time, and its result is handed back to the main loop before anything acts on it.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace stowmere {

class BackgroundRunning {
 public:
  using Continuation = std::function<void()>;
  virtual ~BackgroundRunning() = default;
  // Runs `work` off the main loop; the continuation it returns is then posted to the main loop.
  // `work` must not throw (use `runInBackground`, which carries failures across).
  virtual void run(std::function<Continuation()> work) = 0;
};

// The result of background work: a value or the failure it raised.
template <typename T>
class Outcome {
 public:
  static Outcome of(T value) { return Outcome(std::move(value), nullptr); }
  static Outcome failure(std::exception_ptr error) {
    return Outcome(std::nullopt, std::move(error));
  }

  bool succeeded() const { return !error_; }
  // The value, or the failure rethrown.
  T& get() {
    if (error_) std::rethrow_exception(error_);
    return *value_;
  }
  const std::exception_ptr& error() const { return error_; }

 private:
  Outcome(std::optional<T> value, std::exception_ptr error)
      : value_(std::move(value)), error_(std::move(error)) {}
  std::optional<T> value_;
  std::exception_ptr error_;
};

// Runs `work` in the background and calls `done` with its outcome on the main loop.
template <typename T>
void runInBackground(BackgroundRunning& runner, std::function<T()> work,
                     std::function<void(Outcome<T>)> done) {
  runner.run([work = std::move(work), done = std::move(done)]() -> BackgroundRunning::Continuation {
    auto outcome = [&] {
      try {
        return std::make_shared<Outcome<T>>(Outcome<T>::of(work()));
      } catch (...) {
        return std::make_shared<Outcome<T>>(Outcome<T>::failure(std::current_exception()));
      }
    }();
    return [done, outcome] { done(std::move(*outcome)); };
  });
}

}  // namespace stowmere
