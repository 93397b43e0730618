// The backend table: how a window system is named on the command line and which one runs when
// none is named.

#include "app/window_system_backends.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace stowmere {
namespace {

using ::testing::HasSubstr;

// A lookup that knows only DISPLAY: nullopt leaves it unset, while an empty string sets it to
// empty.
EnvironmentLookup environmentWith(std::optional<std::string> display) {
  return [display](std::string_view name) -> std::optional<std::string> {
    return name == "DISPLAY" ? display : std::nullopt;
  };
}

// A name alone selects a row that takes no path; "sim" needs a non-empty path after the colon, and
// a path after a row that takes none, like "x11:/tmp", selects nothing.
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
    // The path is exactly what follows "sim:", relative paths included.
    EXPECT_EQ(request->backend.identifier, identifier) << given;
    EXPECT_EQ(request->path, path) << given;
  }
}

// A backend given on the command line is used even when DISPLAY is set; without one, a non-empty
// DISPLAY picks X11; with neither, nothing is chosen and the reason points to the simulated
// desktop.
TEST(WindowSystemBackendsTest, TheGivenChoiceWinsThenDisplayThenAClearReason) {
  const auto table = windowSystemBackends();
  const auto given = chooseWindowSystem("sim:/tmp/w.json", environmentWith(":0"), table);
  ASSERT_TRUE(given.request);
  EXPECT_EQ(given.request->backend.identifier, "sim");
  // name() puts the simulated desktop's path in curly quotes.
  EXPECT_EQ(given.name(), "the simulated desktop “/tmp/w.json”");
  EXPECT_EQ(given.reason, "given with “--window-system”");

  const auto fromDisplay = chooseWindowSystem("", environmentWith(":0"), table);
  ASSERT_TRUE(fromDisplay.request);
  EXPECT_EQ(fromDisplay.request->backend.identifier, "x11");
  EXPECT_EQ(fromDisplay.name(), "X11");
  EXPECT_EQ(fromDisplay.reason, "DISPLAY is set");

  // An unset DISPLAY and an empty one are treated alike: neither chooses X11.
  for (const auto& display : {std::optional<std::string>(), std::optional<std::string>("")}) {
    const auto none = chooseWindowSystem("", environmentWith(display), table);
    EXPECT_FALSE(none.request);
    EXPECT_EQ(none.name(), std::nullopt);
    EXPECT_THAT(none.reason, HasSubstr("--window-system sim:PATH"));
  }
}

// In a Wayland session DISPLAY is Xwayland's: X11 would see only some of the windows, so it isn't
// picked by itself, and the reason names Wayland and what works; given on purpose, it runs, and
// what it can't see is said where its reason is shown (`status`).
TEST(WindowSystemBackendsTest, AWaylandSessionIsNotTakenForX11) {
  const auto table = windowSystemBackends();
  struct Case {
    const char* what;
    std::map<std::string, std::string> variables;
    bool wayland;
  };
  // A non-empty WAYLAND_DISPLAY or XDG_SESSION_TYPE set to "wayland" marks a Wayland session; an
  // empty WAYLAND_DISPLAY or an "x11" session type does not.
  for (const auto& [what, variables, wayland] : {
           Case{"Xwayland's DISPLAY beside WAYLAND_DISPLAY",
                {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}},
                true},
           Case{"the session type", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "wayland"}}, true},
           Case{"Wayland without Xwayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, true},
           Case{"an X11 session", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, false},
           Case{"an empty WAYLAND_DISPLAY", {{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", ""}}, false},
       }) {
    // Variables missing from the case's map read as unset.
    const EnvironmentLookup environment =
        [&variables](std::string_view name) -> std::optional<std::string> {
      const auto found = variables.find(std::string(name));
      if (found == variables.end()) return std::nullopt;
      return found->second;
    };
    const auto chosen = chooseWindowSystem("", environment, table);
    // The same environment is also tried with "x11" given, which must be chosen in every case.
    const auto given = chooseWindowSystem("x11", environment, table);
    ASSERT_TRUE(given.request) << what;
    EXPECT_EQ(given.request->backend.identifier, "x11") << what;
    if (wayland) {
      EXPECT_FALSE(chosen.request) << what;
      EXPECT_EQ(chosen.reason,
                "This is a Wayland session, and Stowmere can’t see or move Wayland windows yet. "
                "Log in to an X11 session to use it; “--window-system x11” works on the windows "
                "of X11 applications only.")
          << what;
      // In a Wayland session the given X11 keeps its usual reason, with the limitation appended
      // after a semicolon.
      EXPECT_EQ(given.reason,
                "given with “--window-system”; this is a Wayland session: only the windows of "
                "X11 applications are seen, native Wayland windows are invisible")
          << what;
    } else {
      ASSERT_TRUE(chosen.request) << what;
      EXPECT_EQ(chosen.request->backend.identifier, "x11") << what;
      EXPECT_EQ(chosen.reason, "DISPLAY is set") << what;
      EXPECT_EQ(given.reason, "given with “--window-system”") << what;
    }
  }
}

}  // namespace
}  // namespace stowmere
