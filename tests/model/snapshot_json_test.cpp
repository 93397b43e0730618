#include "model/snapshot_json.h"

#include <gtest/gtest.h>

#include "model/errors.h"
#include "model/json_fields.h"

namespace stowmere {
namespace {

using nlohmann::json;

const json minimalWindow = {{"id", 7},     {"app", "Notes"},
                            {"title", ""}, {"display", 1},
                            {"space", 2},  {"frame", {{"x", 1}, {"y", 2}, {"w", 300}, {"h", 200}}}};

ManagedWindow defaultsFor() {
  ManagedWindow expected;
  expected.id = 7;
  expected.app = "Notes";
  expected.display = 1;
  expected.space = 2;
  expected.frame = {1, 2, 300, 200};
  return expected;
}

struct WindowCase {
  std::string description;
  json extra;  // merged into the minimal window
  std::function<void(ManagedWindow&)> expect;
};
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.description; }

class ManagedWindowFromJsonTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(ManagedWindowFromJsonTest, ReadsWithDefaults) {
  json object = minimalWindow;
  object.update(GetParam().extra);
  ManagedWindow expected = defaultsFor();
  GetParam().expect(expected);
  EXPECT_EQ(managedWindowFromJson(object), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManagedWindowFromJsonTest,
    ::testing::Values(WindowCase{"OnlyRequiredKeys", json::object(), [](ManagedWindow&) {}},
                      WindowCase{"InvisibleKeepsOtherDefaults",
                                 {{"is-visible", false}},
                                 [](ManagedWindow& w) { w.isVisible = false; }},
                      WindowCase{
                          "CamelCaseKeyIsIgnored", {{"rootWindow", false}}, [](ManagedWindow&) {}},
                      WindowCase{"EveryOptionalKey",
                                 {{"pid", 88},
                                  {"role", "AXSheet"},
                                  {"subrole", "AXDialog"},
                                  {"root-window", false},
                                  {"can-move", false},
                                  {"can-resize", false},
                                  {"has-ax-reference", false},
                                  {"is-native-fullscreen", true},
                                  {"is-minimized", true},
                                  {"is-hidden", true},
                                  {"is-sticky", true},
                                  {"document-url", "file:///tmp/"}},
                                 [](ManagedWindow& w) {
                                   w.pid = 88;
                                   w.role = "AXSheet";
                                   w.subrole = "AXDialog";
                                   w.rootWindow = w.canMove = w.canResize = w.hasAXReference =
                                       false;
                                   w.isNativeFullscreen = w.isMinimized = w.isHidden = w.isSticky =
                                       true;
                                   w.documentURL = "file:///tmp/";
                                 }}),
    [](const auto& c) { return c.param.description; });

TEST(ManagedWindowFromJsonTest, RequiredKeysAndTypesAreEnforced) {
  for (const char* key : {"id", "app", "title", "display", "space", "frame"}) {
    json object = minimalWindow;
    object.erase(key);
    EXPECT_THROW(managedWindowFromJson(object), DecodingError) << key;
  }
  json wrongType = minimalWindow;
  wrongType["can-move"] = "yes";
  EXPECT_THROW(managedWindowFromJson(wrongType), DecodingError);
}

TEST(ManagedWindowToJsonTest, WritesEveryKeyAndReadsBackEqual) {
  ManagedWindow window = defaultsFor();
  window.isSticky = true;
  window.documentURL = "file:///Users/demo/";
  const json object = managedWindowToJson(window);
  EXPECT_EQ(object.size(), 19u);
  EXPECT_EQ(managedWindowFromJson(object), window);
  window.documentURL.reset();
  EXPECT_FALSE(managedWindowToJson(window).contains("document-url"));
}

TEST(ManagedSpaceJsonTest, RoundTripsIncludingAnEmptyWindowList) {
  ManagedSpace space{42, "space-42", 3, 1, {}, true, true, false};
  const json object = managedSpaceToJson(space);
  EXPECT_TRUE(object.at("windows").is_array());
  EXPECT_EQ(managedSpaceFromJson(object), space);
  space.windows = {101, 102};
  space.isNativeFullscreen = true;
  EXPECT_EQ(managedSpaceFromJson(managedSpaceToJson(space)), space);
}

TEST(ManagedDisplayJsonTest, RoundTripsAndRequiresEveryKey) {
  const ManagedDisplay display{
      2, "37D8832A-2D66-02CA-B9F7-8F30A301B230", 1, {0, 0, 1728, 1117}, {1, 2}, true};
  const json object = managedDisplayToJson(display);
  EXPECT_EQ(managedDisplayFromJson(object), display);
  for (const auto& [key, value] : object.items()) {
    json missing = object;
    missing.erase(key);
    EXPECT_THROW(managedDisplayFromJson(missing), DecodingError) << key;
  }
  json withUnknown = object;
  withUnknown["brightness"] = 0.5;
  EXPECT_EQ(managedDisplayFromJson(withUnknown), display);
}

TEST(WindowFrameJsonTest, NonFiniteNumbersCannotBeWritten) {
  EXPECT_THROW(windowFrameToJson({0, 0, std::numeric_limits<double>::infinity(), 1}),
               EncodingError);
}

}  // namespace
}  // namespace stowmere
