#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/uuid.h"

namespace stowmere {

// One line of an apply's report: one sentence about one window, application or Desktop.
struct RestoreEvent {
  enum class Kind { success, warning, failure, info };

  Uuid id;  // fresh for every event: its identity in lists
  Kind kind = Kind::info;
  std::string message;

  static RestoreEvent make(Kind kind, std::string message) {
    return RestoreEvent{Uuid::random(), kind, std::move(message)};
  }
  friend bool operator==(const RestoreEvent&, const RestoreEvent&) = default;
};

// The result of applying a layout, window by window.
struct RestoreReport {
  std::int64_t restored = 0;         // placements whose window ended on its saved Desktop
  std::int64_t skipped = 0;          // display, Desktop or window not found
  std::int64_t failed = 0;           // placements that couldn't be completed
  std::int64_t createdSpaces = 0;    // Desktops created during the apply
  std::vector<RestoreEvent> events;  // in the order they happened
  // Of `restored`, windows whose frame wasn't fully restored (each has its warning in `events`).
  std::int64_t restoredWithWarning = 0;

  friend bool operator==(const RestoreReport&, const RestoreReport&) = default;
};

}  // namespace stowmere
