#pragma once

// Running an AppleScript and reading its reply, the way the scripting bridge hands it back: a
// descriptor that is a list of items, each read as a string or a 32-bit integer.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace stowmere {

struct AppleEventDescriptor {
  std::optional<std::string> stringValue;  // absent when it has no string form
  std::int32_t int32Value = 0;  // its integer form; 0 when it has none, as the bridge answers
  std::vector<AppleEventDescriptor> items;  // the elements of a list, 1-based in AppleScript

  // A string element (whose integer form is 0) and an integer element (whose string form is
  // its decimal text), as replies carry them.
  static AppleEventDescriptor string(std::string value) { return {std::move(value), 0, {}}; }
  static AppleEventDescriptor integer(std::int32_t value) {
    return {std::to_string(value), value, {}};
  }
  static AppleEventDescriptor list(std::vector<AppleEventDescriptor> items) {
    return {std::nullopt, 0, std::move(items)};
  }
  friend bool operator==(const AppleEventDescriptor&, const AppleEventDescriptor&) = default;
};

struct AppleScriptFailure {
  enum class Kind { scriptNotCreated, executionFailed };
  Kind kind = Kind::executionFailed;
  std::optional<std::int64_t> errorNumber;  // the script error's number, when it has one
  friend bool operator==(const AppleScriptFailure&, const AppleScriptFailure&) = default;
};

class AppleScriptRunning {
 public:
  virtual ~AppleScriptRunning() = default;
  // Compiles and runs `source`, blocking until the script ends; its reply or why it failed.
  virtual std::variant<AppleEventDescriptor, AppleScriptFailure> run(const std::string& source) = 0;
};

}  // namespace stowmere
