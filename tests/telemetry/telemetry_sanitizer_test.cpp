// What the before-send check lets out of the machine, key by key and value by value.

#include "telemetry/telemetry_sanitizer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>

namespace stowmere {
namespace {

using nlohmann::json;

// One property sent alone under the event "layout_saved"; `kept` says whether the sanitizer should
// pass it through unchanged or drop the key entirely, and `what` labels the case in failure
// output.
struct PropertyCase {
  const char* what;
  std::string key;
  json value;
  bool kept;
};

class SanitizedPropertyTest : public ::testing::TestWithParam<PropertyCase> {};

// Each case builds a one-key object, so no other key can affect the result. A kept key must come
// back with exactly the value given, so these cases never expect a value to be rewritten. Several
// kept keys here (duration_ms, error_code, status) are not in allowedEventKeys("layout_saved"), so
// these cases expect the key-by-key rules to apply under this event all the same.
TEST_P(SanitizedPropertyTest, KeepsOnlyValuesOfTheKeysTypeAndCharacters) {
  const auto& given = GetParam();
  const auto sanitized =
      sanitizedTelemetryProperties("layout_saved", json{{given.key, given.value}});
  // ASSERT rather than EXPECT, because operator[] on a const json with a missing key is undefined
  // behaviour in nlohmann::json.
  if (given.kept) {
    ASSERT_TRUE(sanitized.contains(given.key)) << given.what;
    EXPECT_EQ(sanitized[given.key], given.value) << given.what;
  } else {
    EXPECT_FALSE(sanitized.contains(given.key)) << given.what;
  }
}

// Neither infinity nor NaN has a JSON number form, and the cases below expect both to be dropped
// rather than sent.
const double kInfinity = std::numeric_limits<double>::infinity();

// Each key has one accepted type. Counts must be JSON numbers (text "12" and boolean true are
// dropped), flags must be booleans (1 is dropped), and codes must be strings. A code string must
// be 1 to 200 characters long (200 'a's pass, 201 fail, "" fails) and drawn from ASCII letters,
// digits and _ . : $ - as in the fingerprint case, so spaces, slashes and "é" fail. Keys no rule
// names (title, path, display_uuid) go whatever their value. The exception list and steps are
// dropped outside an "$exception" event.
INSTANTIATE_TEST_SUITE_P(
    Rules, SanitizedPropertyTest,
    ::testing::Values(PropertyCase{"a count", "window_count", 12, true},
                      PropertyCase{"a finite float", "duration_ms", 12.5, true},
                      PropertyCase{"a negative system code", "system_error_code", -36, true},
                      PropertyCase{"an infinite number", "duration_ms", kInfinity, false},
                      PropertyCase{"not a number", "duration_ms", std::nan(""), false},
                      PropertyCase{"a count as text", "window_count", "12", false},
                      PropertyCase{"a count as boolean", "window_count", true, false},
                      PropertyCase{"a boolean", "automatic_enabled", false, true},
                      PropertyCase{"a boolean as number", "enabled", 1, false},
                      PropertyCase{"a code", "error_code", "profile_name_invalid", true},
                      PropertyCase{"every allowed sign", "$exception_fingerprint", "a_b.c:d$e-F9",
                                   true},
                      PropertyCase{"200 characters", "status", std::string(200, 'a'), true},
                      PropertyCase{"201 characters", "status", std::string(201, 'a'), false},
                      PropertyCase{"a space", "reason", "matched profile", false},
                      PropertyCase{"a slash", "release_version", "1.0/2", false},
                      PropertyCase{"letters outside ASCII", "mode", "manuél", false},
                      PropertyCase{"an empty string", "mode", "", false},
                      PropertyCase{"a string as number", "status", 7, false},
                      PropertyCase{"a layout name", "title", "Work", false},
                      PropertyCase{"a path under an unknown key", "path", "/home/ana", false},
                      PropertyCase{"a UUID under an unknown key", "display_uuid",
                                   "9A1B7F3C-0000-4000-8000-000000000001", false},
                      PropertyCase{"an exception list outside an exception", "$exception_list",
                                   json::array(), false},
                      PropertyCase{"operation steps", "$exception_steps",
                                   json::array({{{"message", "x"}}}), false}));

// Both privacy flags are forced to fixed values, overriding whatever the caller sent, and they are
// added even when the properties are not an object at all. In that case the result holds only
// these two keys.
TEST(SanitizedPropertiesTest, AlwaysAskNoLocationAndNoPersonProfile) {
  const auto sanitized = sanitizedTelemetryProperties(
      "app_opened", json{{"$geoip_disable", false}, {"$process_person_profile", true}});
  EXPECT_EQ(sanitized, (json{{"$geoip_disable", true}, {"$process_person_profile", false}}));
  EXPECT_EQ(sanitizedTelemetryProperties("app_opened", json("not an object")),
            (json{{"$geoip_disable", true}, {"$process_person_profile", false}}));
}

// Every entry carries the parts the sanitizer is expected to strip: a readable message with a name
// and a home path, a library path under "module", and a mechanism "source" containing a space.
json exceptionEntry(json type, json stacktrace) {
  return json{{"type", std::move(type)},
              {"value", "Could not rename “Work” in /home/ana"},
              {"module", "/usr/lib/libstowmere.so"},
              {"mechanism",
               {{"type", "generic"}, {"handled", true}, {"synthetic", false}, {"source", "x y"}}},
              {"stacktrace", std::move(stacktrace)}};
}

// The function name, source path and column are expected to disappear; the line number, image
// address and in_app flag are expected to survive.
json frame(json platform, json address) {
  return json{{"platform", std::move(platform)},
              {"instruction_addr", std::move(address)},
              {"image_addr", "0x1000"},
              {"function", "rename layout"},
              {"filename", "/Users/ana/src/a.cpp"},
              {"lineno", 12},
              {"colno", -1},
              {"in_app", true}};
}

// Of the five frames, only the first survives in the expected output. The others are dropped for
// an address with no hex digits, an address of 17 hex digits, a platform other than "apple", and
// an address without the "0x" prefix.
TEST(SanitizedExceptionTest, KeepsCodesAndCodeAddressesOnly) {
  json frames = json::array({frame("apple", "0x00000001a2b3c4d5"), frame("apple", "0x"),
                             frame("apple", "0x12345678901234567"), frame("linux", "0x10"),
                             frame("apple", "12")});
  // The first entry has a well-formed type and a raw stack trace. The second has a type containing
  // a space and a "resolved" stack trace. The third is a bare string rather than an object.
  json list = json::array(
      {exceptionEntry("Stowmere.ReportedError.1", json{{"type", "raw"}, {"frames", frames}}),
       exceptionEntry("My Error", json{{"type", "resolved"}, {"frames", frames}}), "not an entry"});
  const auto sanitized =
      sanitizedTelemetryProperties("$exception", json{{"$exception_list", list}});

  const auto& kept = sanitized.at("$exception_list");
  // No entry is dropped: even the bare string becomes a minimal entry, so the list keeps its
  // length of 3.
  ASSERT_EQ(kept.size(), 3u);
  // The message is replaced by the fixed "Stowmere error", "module" and the mechanism's "source"
  // are removed, and the frame keeps only platform, both addresses, lineno and in_app.
  EXPECT_EQ(kept[0],
            (json{{"type", "Stowmere.ReportedError.1"},
                  {"value", "Stowmere error"},
                  {"mechanism", {{"type", "generic"}, {"handled", true}, {"synthetic", false}}},
                  {"stacktrace",
                   {{"type", "raw"},
                    {"frames", json::array({{{"platform", "apple"},
                                             {"instruction_addr", "0x00000001a2b3c4d5"},
                                             {"image_addr", "0x1000"},
                                             {"lineno", 12},
                                             {"in_app", true}}})}}}}));
  // A type with a space falls back; a stack trace that is not raw goes.
  EXPECT_EQ(kept[1].at("type"), "Error");
  EXPECT_FALSE(kept[1].contains("stacktrace"));
  // A non-object entry gets the fallback type and the fixed message, and nothing else.
  EXPECT_EQ(kept[2], (json{{"type", "Error"}, {"value", "Stowmere error"}}));
}

// Nine entries and 130 frames put one and two items over the caps of 8 and 128, so any off-by-one
// in either limit shows up as a wrong size.
TEST(SanitizedExceptionTest, KeepsAtMostEightErrorsAnd128Frames) {
  json frames = json::array();
  for (int index = 0; index < 130; ++index) frames.push_back(frame("apple", "0x10"));
  json list = json::array();
  for (int index = 0; index < 9; ++index) {
    list.push_back(exceptionEntry("E", json{{"type", "raw"}, {"frames", frames}}));
  }
  const auto sanitized =
      sanitizedTelemetryProperties("$exception", json{{"$exception_list", list}});
  ASSERT_EQ(sanitized.at("$exception_list").size(), 8u);
  // Only the first entry's frames are counted; each entry is given the same 130 frames.
  EXPECT_EQ(sanitized.at("$exception_list")[0].at("stacktrace").at("frames").size(), 128u);
}

// `isEvent` chooses between the event table and the operation table for `name`.
struct AllowListCase {
  const char* name;
  bool isEvent;
  std::vector<std::string_view> keys;
};

class AllowListTest : public ::testing::TestWithParam<AllowListCase> {};

// UnorderedElementsAreArray demands the same set of keys with no extras and none missing; only the
// order is free.
TEST_P(AllowListTest, NamesExactlyTheKeysThatMayGo) {
  const auto& given = GetParam();
  const auto keys = given.isEvent ? allowedEventKeys(given.name) : allowedOperationKeys(given.name);
  ASSERT_TRUE(keys.has_value()) << given.name;
  EXPECT_THAT(std::vector<std::string_view>(keys->begin(), keys->end()),
              ::testing::UnorderedElementsAreArray(given.keys))
      << given.name;
}

// The profile-shape keys shared by the save, update and apply events.
const std::vector<std::string_view> kProfileKeys = {"display_count", "desktop_count",
                                                    "window_count", "profile_format_version",
                                                    "automatic_enabled"};
// Appends the profile keys to the given list, which is taken by value so the caller's vector is
// untouched.
std::vector<std::string_view> profileKeysAnd(std::vector<std::string_view> more) {
  more.insert(more.end(), kProfileKeys.begin(), kProfileKeys.end());
  return more;
}
const std::vector<std::string_view> kPhaseKeys = {
    "desktop_phase_duration_ms", "application_phase_duration_ms", "window_phase_duration_ms"};
// The event's own keys, then the three phase durations, then the five profile keys. For example,
// {"mode", "duration_ms"} grows to 10 keys for layout_apply_cancelled.
std::vector<std::string_view> applyEndKeys(std::vector<std::string_view> more) {
  more.insert(more.end(), kPhaseKeys.begin(), kPhaseKeys.end());
  return profileKeysAnd(std::move(more));
}

// An empty key list (runtime_refresh, save_layout, delete_layout) means a known name that may
// carry no properties. This differs from an unknown name, which the has_value assertion would
// catch. apply_layout shares layout_apply_completed's full key set.
INSTANTIATE_TEST_SUITE_P(
    EventsAndOperations, AllowListTest,
    ::testing::Values(
        AllowListCase{"app_opened", true, {"display_count", "profile_count"}},
        AllowListCase{"onboarding_completed",
                      true,
                      {"automation_enabled", "notifications_enabled", "open_at_login_enabled"}},
        AllowListCase{"layout_saved", true, kProfileKeys},
        AllowListCase{"layout_updated", true, kProfileKeys},
        AllowListCase{"automatic_apply_changed", true, {"enabled"}},
        AllowListCase{"automatic_apply_decision",
                      true,
                      {"result", "reason", "display_count", "automatic_profile_count",
                       "stabilization_duration_ms"}},
        AllowListCase{"layout_apply_started", true, profileKeysAnd({"mode"})},
        AllowListCase{"layout_apply_completed", true,
                      applyEndKeys({"mode", "status", "restored_count", "skipped_count",
                                    "failed_count", "created_desktop_count", "duration_ms"})},
        AllowListCase{"layout_apply_cancelled", true, applyEndKeys({"mode", "duration_ms"})},
        AllowListCase{"runtime_refresh", false, {}},
        AllowListCase{"open_at_login", false, {"requested_enabled"}},
        AllowListCase{"save_layout", false, {}}, AllowListCase{"delete_layout", false, {}},
        AllowListCase{"apply_layout", false,
                      applyEndKeys({"mode", "status", "restored_count", "skipped_count",
                                    "failed_count", "created_desktop_count", "duration_ms"})}));

// Unknown names yield nullopt. Lookup is exact and case-sensitive ("Rename_Layout"), and
// "$exception" is not among the events even though the sanitizer treats it specially.
TEST(AllowListTest, KnowsNoOtherEventOrOperation) {
  EXPECT_FALSE(allowedEventKeys("window_moved").has_value());
  EXPECT_FALSE(allowedEventKeys("$exception").has_value());
  EXPECT_FALSE(allowedOperationKeys("Rename_Layout").has_value());
}

}  // namespace
}  // namespace stowmere
