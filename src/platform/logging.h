#pragma once

// The system's log. Almost everything is reported to the user through notices, notifications and
// telemetry; the log keeps only what has nowhere else to go, such as why the login item couldn't
// be changed.

#include <cstdio>
#include <string>
#include <string_view>

#include "model/text_folding.h"

namespace stowmere {

class Logging {
 public:
  virtual ~Logging() = default;
  // `category`: the part of the application the line is about ("LoginItem").
  virtual void error(std::string_view category, std::string_view message) = 0;
  // What the application decided on its own, for a user who wants to know why (the agent's
  // automatic apply).
  virtual void info(std::string_view category, std::string_view message) = 0;
};

// The command line's log: one line on standard error, which the terminal or the session's journal
// keeps. The message is escaped (`loggableText`): a layout's name in it can't start a line of its
// own or send the terminal escape codes.
class StandardErrorLogging final : public Logging {
 public:
  void error(std::string_view category, std::string_view message) override {
    write(category, "error: ", message);
  }
  void info(std::string_view category, std::string_view message) override {
    write(category, "", message);
  }

 private:
  static void write(std::string_view category, std::string_view level, std::string_view message) {
    const std::string line = "stowmere [" + std::string(category) + "] " + std::string(level) +
                             loggableText(message) + "\n";
    std::fputs(line.c_str(), stderr);
  }
};

}  // namespace stowmere
