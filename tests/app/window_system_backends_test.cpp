// The backend table: how a window system is named on the command line and which one runs when
// none is named.

#include "app/window_system_backends.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace stowmere {
namespace {

using ::testing::HasSubstr;

EnvironmentLookup environmentWith(std::optional<std::string> display) {
  return [display](std::string_view name) -> std::optional<std::string> {
    return name == "DISPLAY" ? display : std::nullopt;
  };
}

TEST(WindowSystemBackendsTest, TheCommandLineNamesEachRowOfTheTable) {
  const auto table = windowSystemBackends();
  EXPECT_EQ(backendSyntax(table), "macos, x11 or sim:PATH");
  struct Case {
    const char* given;
    const char* identifier;  // nullptr: no row
    const char* path;
  };
  for (const auto& [given, identifier, path] : {
           Case{"x11", "x11", ""},
           Case{"macos", "macos", ""},
           Case{"sim:/tmp/w.json", "sim", "/tmp/w.json"},
           Case{"sim:relative/w.json", "sim", "relative/w.json"},
           Case{"sim:", nullptr, ""},
           Case{"sim", nullptr, ""},
           Case{"x11:/tmp", nullptr, ""},
           Case{"wayland", nullptr, ""},
           Case{"", nullptr, ""},
       }) {
    const auto request = findBackend(given, table);
    if (identifier == nullptr) {
      EXPECT_FALSE(request) << given;
      continue;
    }
    ASSERT_TRUE(request) << given;
    EXPECT_EQ(request->backend.identifier, identifier) << given;
    EXPECT_EQ(request->path, path) << given;
  }
}

TEST(WindowSystemBackendsTest, TheGivenChoiceWinsThenDisplayThenAClearReason) {
  const auto table = windowSystemBackends();
  const auto given = chooseWindowSystem("sim:/tmp/w.json", environmentWith(":0"), table);
  ASSERT_TRUE(given.request);
  EXPECT_EQ(given.request->backend.identifier, "sim");
  EXPECT_EQ(given.name(), "the simulated desktop “/tmp/w.json”");
  EXPECT_EQ(given.reason, "given with “--window-system”");

  const auto fromDisplay = chooseWindowSystem("", environmentWith(":0"), table);
  ASSERT_TRUE(fromDisplay.request);
  EXPECT_EQ(fromDisplay.request->backend.identifier, "x11");
  EXPECT_EQ(fromDisplay.name(), "X11");
  EXPECT_EQ(fromDisplay.reason, "DISPLAY is set");

  for (const auto& display : {std::optional<std::string>(), std::optional<std::string>("")}) {
    const auto none = chooseWindowSystem("", environmentWith(display), table);
    EXPECT_FALSE(none.request);
    EXPECT_EQ(none.name(), std::nullopt);
    EXPECT_THAT(none.reason, HasSubstr("--window-system sim:PATH"));
  }
}

}  // namespace
}  // namespace stowmere
