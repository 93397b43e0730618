/*
 * A Logging that stores each error and info call as a category and message pair, in call order, in
 * public vectors that tests read and compare with Line's defaulted equality.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/logging.h"

namespace stowmere {

// Keeps every line it is given, for tests to read.
class RecordingLogging final : public Logging {
 public:
  struct Line {
    std::string category;
    std::string message;
    friend bool operator==(const Line&, const Line&) = default;
  };
  void error(std::string_view category, std::string_view message) override {
    errors.push_back({std::string(category), std::string(message)});
  }
  void info(std::string_view category, std::string_view message) override {
    infos.push_back({std::string(category), std::string(message)});
  }
  std::vector<Line> errors;
  std::vector<Line> infos;
};

}  // namespace stowmere
