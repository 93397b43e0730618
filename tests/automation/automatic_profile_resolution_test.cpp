/*
 * Checks which stored layout is applied automatically for a set of connected displays, and how
 * changes in the connected displays are classified and announced. A layout matches only if it is
 * automatic and its displays are exactly the connected ones, and the first such layout in the list
 * wins. The resolution coordinator keeps a retry count across calls, which one test drives through
 * its limit, while the connection coordinator keeps the last stable and last observed display
 * sets, both replaced by each recording.
 */
#include "automation/automatic_profile_resolution.h"

#include <gtest/gtest.h>

namespace stowmere {
namespace {

using Kind = AutomaticProfileResolution::Kind;
using UUIDs = std::set<std::string>;

// Builds a profile with one display layout per UUID; automatic sets autoRestoreEnabled, which
// decides whether resolution may pick it.
StowmereProfile layout(std::string name, const UUIDs& displays, bool automatic = true) {
  StowmereProfile profile;
  profile.name = std::move(name);
  for (const auto& uuid : displays) profile.displayLayouts.push_back({uuid, 1, {}, {}});
  profile.autoRestoreEnabled = automatic;
  return profile;
}

struct ResolutionCase {
  const char* name;
  std::vector<StowmereProfile> profiles;
  UUIDs connected;
  Kind kind;
  std::string profile;  // the matched layout's name
};

// Displays are compared as sets, so "older" listed as B, A matches too and "newer" wins only by
// coming first. An automatic layout covering the connected displays and more gives retry; a manual
// wider layout, or connected displays beyond every layout, gives unmatched.
TEST(AutomaticProfileResolutionTest, PicksTheFirstAutomaticLayoutForExactlyTheseDisplays) {
  const std::vector<ResolutionCase> cases = {
      {"the first of two for the same displays",
       {layout("newer", {"A", "B"}), layout("older", {"B", "A"})},
       {"A", "B"},
       Kind::matched,
       "newer"},
      {"an exact match over an earlier wider layout",
       {layout("wide", {"A", "B"}), layout("laptop", {"A"})},
       {"A"},
       Kind::matched,
       "laptop"},
      {"a manual layout is never applied",
       {layout("manual", {"A"}, false)},
       {"A"},
       Kind::unmatched,
       ""},
      {"a manual wider layout is not waited for",
       {layout("manual", {"A", "B"}, false)},
       {"A"},
       Kind::unmatched,
       ""},
      {"more displays than any layout covers",
       {layout("pair", {"A", "B"})},
       {"A", "B", "C"},
       Kind::unmatched,
       ""},
      {"no displays", {layout("pair", {"A", "B"})}, {}, Kind::unmatched, ""},
      {"no layouts", {}, {"A"}, Kind::unmatched, ""},
      {"a wider layout may still get its displays",
       {layout("pair", {"A", "B"})},
       {"A"},
       Kind::retry,
       ""},
  };
  // A fresh coordinator for each case, so no retry count carries over between cases.
  for (const auto& c : cases) {
    AutomaticProfileResolutionCoordinator coordinator;
    const auto resolution = coordinator.resolve(c.profiles, c.connected);
    EXPECT_EQ(resolution.kind, c.kind) << c.name;
    EXPECT_EQ(resolution.profile ? resolution.profile->name : "", c.profile) << c.name;
  }
}

// Four retries in a row are allowed: the fifth call with A alone gives unmatched and resets
// retryAttempts to 0, so the next call counts from one again.
TEST(AutomaticProfileResolutionTest, WaitsForMoreDisplaysFourTimesThenGivesUpAndStartsOver) {
  const std::vector<StowmereProfile> profiles = {layout("pair", {"A", "B"})};
  AutomaticProfileResolutionCoordinator coordinator;
  for (int attempt = 1; attempt <= 4; ++attempt) {
    EXPECT_EQ(coordinator.resolve(profiles, {"A"}).kind, Kind::retry) << attempt;
    EXPECT_EQ(coordinator.retryAttempts, attempt);
  }
  EXPECT_EQ(coordinator.resolve(profiles, {"A"}).kind, Kind::unmatched);
  EXPECT_EQ(coordinator.retryAttempts, 0);
  EXPECT_EQ(coordinator.resolve(profiles, {"A"}).kind, Kind::retry);

  // The missing display arrives: the match resets the count.
  EXPECT_EQ(coordinator.resolve(profiles, {"A", "B"}).kind, Kind::matched);
  EXPECT_EQ(coordinator.retryAttempts, 0);
}

// stable and current are the display sets before and after; change and description are the
// expected outcome.
struct ConnectionCase {
  UUIDs stable;
  UUIDs current;
  DisplayConnectionChange change;
  ConnectionChangeDescription description;
};

// Added and removed displays come from the difference of the two sets: A, B to A, C, D adds two
// and removes one, which is changed rather than connected or disconnected. One display gives a
// singular title and more put the count in front; equal sets give an empty change and an empty
// description.
TEST(StableDisplayConnectionTest, TellsWhatChangedAndHowToAnnounceIt) {
  using Change = DisplayConnectionChange::Kind;
  const std::string applied = "A matching layout will be applied automatically when available.";
  const std::vector<ConnectionCase> cases = {
      {{"A"}, {"A", "B"}, {Change::connected, 1, 0}, {"External Display Connected", applied}},
      {{}, {"A", "B", "C"}, {Change::connected, 3, 0}, {"3 External Displays Connected", applied}},
      {{"A", "B"}, {"A"}, {Change::disconnected, 0, 1}, {"External Display Disconnected", applied}},
      {{"A", "B", "C"},
       {"A"},
       {Change::disconnected, 0, 2},
       {"2 External Displays Disconnected", applied}},
      {{"A", "B"},
       {"A", "C", "D"},
       {Change::changed, 2, 1},
       {"Connected Displays Changed", "Looking for a layout that matches the new display setup."}},
      {{"A"}, {"A"}, {}, {}},
  };
  for (const auto& c : cases) {
    StableDisplayConnectionCoordinator coordinator;
    coordinator.stableDisplayUUIDs = c.stable;
    // Set to a value no case uses, so the check below shows that recordStableDisplays overwrites
    // it with the current set.
    coordinator.latestObservedDisplayUUIDs = {"Z"};
    const auto change = coordinator.recordStableDisplays(c.current);
    EXPECT_EQ(change, c.change) << c.description.title;
    EXPECT_EQ(describeConnectionChange(change), c.description);
    EXPECT_EQ(coordinator.stableDisplayUUIDs, c.current);
    EXPECT_EQ(coordinator.latestObservedDisplayUUIDs, c.current);
  }
}

}  // namespace
}  // namespace stowmere
