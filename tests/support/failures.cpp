/*
 * Runs the call and returns the description of any Failure it raises; other exceptions pass
 * through.
 */
#include "support/failures.h"

#include "model/errors.h"

namespace stowmere::testing {

std::string failureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Failure& failure) {
    return failure.errorDescription();
  }
  return "(no failure)";
}

}  // namespace stowmere::testing
