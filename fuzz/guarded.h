#pragma once

// Runs one check body and turns any exception that is not one of the system's own failures into a
// finding: a reader must answer bad data with a `Failure`, never with a library's exception.

#include <exception>
#include <fmt/format.h>
#include <utility>

#include "checks.h"
#include "model/errors.h"

namespace stowmere::fuzz {

template <typename Body>
Finding guarded(Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (const Failure&) {
    return std::nullopt;
  } catch (const std::exception& error) {
    return fmt::format("an exception that is not a Failure escaped: {}", error.what());
  } catch (...) {
    return std::string("an exception of unknown type escaped");
  }
}

}  // namespace stowmere::fuzz
