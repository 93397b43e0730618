// Where the settings window opens again: the kept form of a place, and whether a remembered place
// can still be reached on the screens there are now.

#include "ui/panel/window_place.h"

#include <cerrno>
#include <gtest/gtest.h>

#include "model/errors.h"

namespace stowmere::ui {
namespace {

TEST(WindowPlaceTest, OnlyFourWholeNumbersWithAreaAreAPlace) {
  // A place is exactly four integers separated by single spaces, with no space at either end, a
  // positive width and height, and no value too large to hold. Negative positions are allowed, and
  // formatWindowPlace writes what parseWindowPlace reads back.
  EXPECT_EQ(parseWindowPlace("40 -50 800 600"), (WindowPlace{40, -50, 800, 600}));
  EXPECT_EQ(parseWindowPlace(formatWindowPlace({-1920, 0, 780, 580})),
            (WindowPlace{-1920, 0, 780, 580}));
  for (const auto* broken :
       {"", "40 50 800", "40 50 800 600 1", "40  50 800 600", " 40 50 800 600", "40 50 0 600",
        "40 50 800 -1", "4x 50 800 600", "40 50 800 99999999999", "40.5 50 800 600"}) {
    EXPECT_EQ(parseWindowPlace(broken), std::nullopt) << '"' << broken << '"';
  }
}

TEST(WindowPlaceTest, APlaceIsUsedWhileTheTopOfItCanBeTakenHoldOfOnAScreen) {
  // The screens sit side by side; the second starts at x 1920 and ends at 3200.
  const std::vector<WindowPlace> screens = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case {
    const char* what;
    WindowPlace place;
    bool reachable;
  };
  // A 780-wide window at x 3120 keeps 80 pixels on the second screen and counts, while one pixel
  // further right leaves 79 and doesn't. A top above every screen fails. A top at 1070, 10 pixels
  // from the first screen's bottom, fails, while one at 1040 passes.
  const Case cases[] = {
      {"on the first screen", {100, 100, 780, 580}, true},
      {"on the second screen", {2000, 200, 780, 580}, true},
      {"across both", {1500, 100, 780, 580}, true},
      {"mostly off the right edge, 80 px left", {3120, 100, 780, 580}, true},
      {"mostly off the right edge, 79 px left", {3121, 100, 780, 580}, false},
      {"where an unplugged screen was", {-1500, 100, 780, 580}, false},
      {"title bar above every screen", {100, -10, 780, 580}, false},
      {"below every screen", {100, 1070, 780, 580}, false},
      {"below the second screen only, on the first", {1000, 1040, 780, 580}, true},
      {"far out of range", {2147483000, 2147483000, 780, 580}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reachablePlace(c.place, screens).has_value(), c.reachable) << c.what;
  }
}

TEST(WindowPlaceTest, TheMemoryKeepsThePlaceInThePreferencesAndIgnoresWhatIsNotOne) {
  InMemoryPreferences preferences;
  // The key constant holds the text settingsWindowFrame, which the later lines use directly.
  WindowPlaceMemory memory(preferences, std::string(kSettingsWindowPlaceKey));
  const std::vector<WindowPlace> screen = {{0, 0, 1920, 1080}};
  EXPECT_EQ(memory.recall(screen), std::nullopt);

  memory.remember({40, 50, 800, 600});
  // The place is stored as its formatted text.
  EXPECT_EQ(std::get<std::string>(preferences.values().at("settingsWindowFrame")), "40 50 800 600");
  // A later run reads it through a memory of its own.
  EXPECT_EQ(WindowPlaceMemory(preferences, "settingsWindowFrame").recall(screen),
            (WindowPlace{40, 50, 800, 600}));

  // A stored boolean, a number, or text that doesn't parse recalls nothing.
  for (const PreferenceValue& stored : {PreferenceValue{true}, PreferenceValue{std::int64_t{7}},
                                        PreferenceValue{std::string("somewhere")}}) {
    preferences.setValue("settingsWindowFrame", stored);
    EXPECT_EQ(memory.recall(screen), std::nullopt);
  }
}

// A full disk when the window closes costs the place, nothing more: the window still closes.
TEST(WindowPlaceTest, APlaceThatCantBeWrittenIsLostQuietly) {
  // Every write fails with a no-space system error, and nothing is ever read back.
  class FullDisk final : public PreferencesStoring {
   public:
    std::optional<PreferenceValue> value(std::string_view) override { return std::nullopt; }
    void setValue(std::string_view, PreferenceValue) override {
      throw SystemError::fromErrno(ENOSPC, "Writing", "preferences.json");
    }
  } preferences;
  WindowPlaceMemory memory(preferences, "settingsWindowFrame");
  // remember keeps the error to itself, and the place is simply not kept.
  EXPECT_NO_THROW(memory.remember({40, 50, 800, 600}));
  EXPECT_EQ(memory.recall({{0, 0, 1920, 1080}}), std::nullopt);
}

}  // namespace
}  // namespace stowmere::ui
