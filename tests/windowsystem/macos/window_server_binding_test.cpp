/*
 * Tests WindowServerBinding against FakeFunctions, which records each call under the name of the
 * table entry whose address it came through. everyFunction gives every entry its own address, and
 * tests zero entries to make functions absent. FixedVersion sets the system version that chooses
 * how windows move. The tests cover what absent functions answer, the arguments the wrappers pass,
 * and how a window number is read. They also cover which move technique each version and set of
 * functions uses and what it calls, and the remote-token scan that finds a process's windows by
 * element identifier.
 */
#include "windowsystem/macos/window_server_binding.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/testing/fake_accessibility_elements.h"
#include "platform/testing/virtual_clock.h"

namespace stowmere::testing {
namespace {

constexpr WindowServerConnection kConnection = 7;

// Every function of the table at its own address, so that a call through the wrong entry shows.
WindowServerSymbols everyFunction() {
  WindowServerSymbols symbols;
  SymbolAddress address = 0x1000;
  // Steps of 0x1000 keep each address distinct and nonzero, so a call through the wrong entry logs
  // another name.
  for (const auto& entry : kWindowServerSymbolEntries) {
    symbols.*entry.address = address;
    address += 0x1000;
  }
  return symbols;
}

// The loaded functions: answers set by the test; every call logged with the name of the
// function its address belongs to. Remote tokens are kept apart from the log, as a scan makes
// thousands of them.
class FakeFunctions final : public WindowServerFunctionCalling {
 public:
  explicit FakeFunctions(AccessibilityElementAccessing& accessibility)
      : accessibility_(accessibility) {}

  // Tests change this table, and binding() passes it to each new binding.
  WindowServerSymbols symbols = everyFunction();
  std::vector<std::string> log;
  // Each token passed to accessibilityElementCreateWithRemoteToken, in call order.
  std::vector<RemoteToken> tokens;

  // Results that later calls of each function answer; 0 is success.
  std::int32_t setCompatIDResult = 0;
  std::int32_t setWindowListResult = 0;
  // Whether the bridged move operation is handed over.
  bool bridgedOperationCreated = true;
  std::int32_t setMenuBarResult = 0;
  std::int32_t getWindowResult = 0;
  // Elements that tokens reach, by element identifier.
  std::map<std::uint64_t, AccessibilityElement> remoteElements;

  WindowServerConnection mainConnectionID(SymbolAddress function) override {
    record(function, "");
    return kConnection;
  }
  std::optional<nlohmann::json> copyManagedDisplaySpaces(SymbolAddress function,
                                                         WindowServerConnection c) override {
    record(function, fmt::format("{}", c));
    // One display, named Main.
    return nlohmann::json::array({{{"Display Identifier", "Main"}}});
  }
  std::optional<std::vector<SpaceIdentifier>> copySpacesForWindows(
      SymbolAddress function, WindowServerConnection c, std::int32_t mask,
      const std::vector<WindowNumber>& windows) override {
    record(function, fmt::format("{}, {}, [{}]", c, mask, fmt::join(windows, ", ")));
    // Every window is on Space 11.
    return std::vector<SpaceIdentifier>{11};
  }
  std::optional<std::vector<WindowNumber>> copyWindowsWithOptionsAndTags(
      SymbolAddress function, WindowServerConnection c, std::int32_t owner,
      const std::vector<SpaceIdentifier>& spaces, std::int32_t options, std::uint64_t setTags,
      std::uint64_t clearTags) override {
    record(function, fmt::format("{}, {}, [{}], {}, {}, {}", c, owner, fmt::join(spaces, ", "),
                                 options, setTags, clearTags));
    return std::vector<WindowNumber>{501, 502};
  }
  std::int32_t spaceGetType(SymbolAddress function, WindowServerConnection c,
                            SpaceIdentifier space) override {
    record(function, fmt::format("{}, {}", c, space));
    return kFullScreenSpaceType;
  }
  SpaceIdentifier managedDisplayGetCurrentSpace(SymbolAddress function, WindowServerConnection c,
                                                const std::string& display) override {
    record(function, fmt::format("{}, {}", c, display));
    return 12;
  }
  std::optional<std::string> copyActiveMenuBarDisplayIdentifier(SymbolAddress function,
                                                                WindowServerConnection c) override {
    record(function, fmt::format("{}", c));
    return "Main";
  }
  std::int32_t setActiveMenuBarDisplayIdentifier(SymbolAddress function, WindowServerConnection c,
                                                 const std::string& display,
                                                 const std::string& sameDisplay) override {
    record(function, fmt::format("{}, {}, {}", c, display, sameDisplay));
    return setMenuBarResult;
  }
  void moveWindowsToManagedSpace(SymbolAddress function, WindowServerConnection c,
                                 const std::vector<WindowNumber>& windows,
                                 SpaceIdentifier space) override {
    record(function, fmt::format("{}, [{}], {}", c, fmt::join(windows, ", "), space));
  }
  bool performBridgedMoveWindowsToManagedSpace(SymbolAddress function,
                                               const std::vector<WindowNumber>& windows,
                                               SpaceIdentifier space) override {
    record(function, fmt::format("move [{}], {}", fmt::join(windows, ", "), space));
    return bridgedOperationCreated;
  }
  std::int32_t spaceSetCompatID(SymbolAddress function, WindowServerConnection c,
                                SpaceIdentifier space, std::uint32_t compatID) override {
    record(function, fmt::format("{}, {}, {:#x}", c, space, compatID));
    // Clearing a tag with 0 always succeeds, so a failed list move still shows the clear in the
    // log.
    return compatID == 0 ? 0 : setCompatIDResult;
  }
  std::int32_t setWindowListWorkspace(SymbolAddress function, WindowServerConnection c,
                                      const std::vector<WindowNumber>& windows,
                                      std::uint32_t compatID) override {
    record(function, fmt::format("{}, [{}], {:#x}", c, fmt::join(windows, ", "), compatID));
    return setWindowListResult;
  }
  std::int32_t accessibilityElementGetWindow(SymbolAddress function,
                                             const AccessibilityElement& element,
                                             WindowNumber& number) override {
    // This function and the next aren't logged; each instead checks that it was called through its
    // own entry.
    EXPECT_EQ(function, symbols.accessibilityElementGetWindow);
    const auto value = accessibility_.attribute(element, "number");
    // The number is set only when the element has one, so a missing number leaves the caller's
    // value untouched.
    if (value) number = static_cast<WindowNumber>(std::get<std::int64_t>(*value));
    return getWindowResult;
  }
  std::optional<AccessibilityElement> accessibilityElementCreateWithRemoteToken(
      SymbolAddress function, const RemoteToken& token) override {
    EXPECT_EQ(function, symbols.accessibilityElementCreateWithRemoteToken);
    tokens.push_back(token);
    std::uint64_t identifier = 0;
    // Element identifier from bytes 12 to 19, least significant first, as remoteToken lays it out.
    for (int i = 7; i >= 0; --i) identifier = identifier << 8 | token[12 + i];
    const auto found = remoteElements.find(identifier);
    if (found == remoteElements.end()) return std::nullopt;
    return found->second;
  }

 private:
  // Names the call after the entry holding its address, or ? if none does; with several matches,
  // the last one wins.
  void record(SymbolAddress function, const std::string& arguments) {
    std::string name = "?";
    for (const auto& entry : kWindowServerSymbolEntries) {
      if (symbols.*entry.address == function) name = entry.name;
    }
    log.push_back(fmt::format("{}({})", name, arguments));
  }

  AccessibilityElementAccessing& accessibility_;
};

class FixedVersion final : public OperatingSystemVersionReading {
 public:
  OperatingSystemVersion version{14, 5, 0};
  OperatingSystemVersion operatingSystemVersion() override { return version; }
};

class WindowServerBindingTest : public ::testing::Test {
 protected:
  WindowServerBinding binding() {
    // A new binding over the current table, the fake functions, the fake accessibility elements
    // and the fixed version.
    return WindowServerBinding(functions.symbols, functions, accessibility, system);
  }

  // The windows of one application as the accessibility interface shows them, by name.
  std::map<std::string, AccessibilityElement> showWindows(const nlohmann::json& windows) {
    // One application, com.example.app, whose children are the given windows in order.
    accessibility.show({{"applications",
                         {{{"bundleIdentifier", "com.example.app"},
                           {"element", {{"AXRole", "AXApplication"}, {"AXChildren", windows}}}}}}});
    const auto application = accessibility.applicationElements("com.example.app").at(0);
    const auto children = std::get<std::vector<AccessibilityElement>>(
        *accessibility.attribute(application, "AXChildren"));
    std::map<std::string, AccessibilityElement> byName;
    for (std::size_t i = 0; i < children.size(); ++i) {
      // Children are matched to the given windows by position, so each element is keyed by its
      // window's name.
      byName.emplace(windows[i]["name"].get<std::string>(), children[i]);
    }
    return byName;
  }

  VirtualClock clock;
  FakeAccessibilityElements accessibility{clock};
  FakeFunctions functions{accessibility};
  FixedVersion system;
};

TEST_F(WindowServerBindingTest, AbsentFunctionsGiveNeutralValuesWithoutCalls) {
  // A zeroed table makes every function absent.
  functions.symbols = {};
  const auto element = showWindows({{{"name", "w"}, {"AXRole", "AXWindow"}, {"number", 501}}});
  WindowServerBinding absent = binding();
  // Each absent function answers a neutral value and calls nothing: connection 0, no data, Space
  // type -1, current Space 0, false and no elements.
  EXPECT_EQ(absent.mainConnection(), 0);
  EXPECT_EQ(absent.managedDisplaySpaces(kConnection), std::nullopt);
  EXPECT_EQ(absent.spacesOfWindow(kConnection, 501), std::nullopt);
  EXPECT_EQ(absent.copyWindowsForSpaces(kConnection, {11}), std::nullopt);
  EXPECT_EQ(absent.spaceType(kConnection, 11), -1);
  EXPECT_EQ(absent.currentSpaceOfDisplay(kConnection, "Main"), 0u);
  EXPECT_EQ(absent.activeMenuBarDisplay(kConnection), std::nullopt);
  EXPECT_FALSE(absent.setActiveMenuBarDisplay(kConnection, "Main"));
  EXPECT_EQ(absent.windowNumber(element.at("w")), std::nullopt);
  EXPECT_TRUE(absent.copyRemoteTokenElements(300, {501}).empty());
  EXPECT_FALSE(absent.moveWindowToManagedSpace(501, 11));
  EXPECT_TRUE(functions.log.empty());
  EXPECT_TRUE(functions.tokens.empty());
}

TEST_F(WindowServerBindingTest, WrappersPassTheirArgumentsAndAnswers) {
  WindowServerBinding wrappers = binding();
  EXPECT_EQ(wrappers.mainConnection(), kConnection);
  EXPECT_EQ(wrappers.managedDisplaySpaces(kConnection),
            nlohmann::json::array({{{"Display Identifier", "Main"}}}));
  EXPECT_EQ(wrappers.spacesOfWindow(kConnection, 501), std::vector<SpaceIdentifier>{11});
  // An empty Space list answers nothing without a call; the log below has just one
  // SLSCopyWindowsWithOptionsAndTags, for [11, 12].
  EXPECT_EQ(wrappers.copyWindowsForSpaces(kConnection, {}), std::nullopt);
  EXPECT_EQ(wrappers.copyWindowsForSpaces(kConnection, {11, 12}),
            (std::vector<WindowNumber>{501, 502}));
  EXPECT_EQ(wrappers.spaceType(kConnection, 11), kFullScreenSpaceType);
  EXPECT_EQ(wrappers.currentSpaceOfDisplay(kConnection, "Main"), 12u);
  EXPECT_EQ(wrappers.activeMenuBarDisplay(kConnection), "Main");
  // The display is passed twice; a 0 result means success, and the 1000 below makes it false.
  EXPECT_TRUE(wrappers.setActiveMenuBarDisplay(kConnection, "Side"));
  functions.setMenuBarResult = 1000;
  EXPECT_FALSE(wrappers.setActiveMenuBarDisplay(kConnection, "Side"));
  // The log shows the fixed arguments: mask 7 for the Spaces of a window, and owner 0, options 7
  // and both tags 0 for the windows of Spaces.
  EXPECT_EQ(functions.log, (std::vector<std::string>{
                               "SLSMainConnectionID()",
                               "SLSCopyManagedDisplaySpaces(7)",
                               "SLSCopySpacesForWindows(7, 7, [501])",
                               "SLSCopyWindowsWithOptionsAndTags(7, 0, [11, 12], 7, 0, 0)",
                               "SLSSpaceGetType(7, 11)",
                               "SLSManagedDisplayGetCurrentSpace(7, Main)",
                               "SLSCopyActiveMenuBarDisplayIdentifier(7)",
                               "SLSSetActiveMenuBarDisplayIdentifier(7, Side, Side)",
                               "SLSSetActiveMenuBarDisplayIdentifier(7, Side, Side)",
                           }));
}

TEST_F(WindowServerBindingTest, WindowNumberNeedsSuccessAndANumber) {
  const auto windows =
      showWindows({{{"name", "numbered"}, {"number", 501}}, {{"name", "zero"}, {"number", 0}}});
  struct Case {
    const char* element;
    std::int32_t result;
    std::optional<WindowNumber> expected;
  };
  // A window number needs a 0 result and a nonzero number: 501 with success counts, 0 with success
  // doesn't, and 501 with a failing result doesn't.
  for (const Case& c : {Case{"numbered", 0, 501}, Case{"zero", 0, std::nullopt},
                        Case{"numbered", -25205, std::nullopt}}) {
    functions.getWindowResult = c.result;
    EXPECT_EQ(binding().windowNumber(windows.at(c.element)), c.expected)
        << c.element << " " << c.result;
  }
}

// Per these rows, versions before 12 never use a compatibility identifier, while 12, 13 and 14
// start using it at minor 7, 6 and 5, and 15 and later always do.
TEST(MoveTechnique, CompatibilityIdentifierFromTheVersionGates) {
  struct Case {
    OperatingSystemVersion version;
    bool compatibility;
  };
  for (const Case& c : {Case{{11, 7, 10}, false}, Case{{12, 6, 9}, false}, Case{{12, 7, 0}, true},
                        Case{{12, 9, 1}, true}, Case{{13, 5, 2}, false}, Case{{13, 6, 0}, true},
                        Case{{14, 4, 1}, false}, Case{{14, 5, 0}, true}, Case{{15, 0, 0}, true},
                        Case{{26, 1, 0}, true}}) {
    EXPECT_EQ(movesWithCompatibilityIdentifier(c.version), c.compatibility)
        << c.version.major << "." << c.version.minor;
  }
}

// One move case: the version, the table members zeroed, what the fake answers, whether the move
// reports success and the calls it makes.
struct MoveCase {
  const char* label;
  OperatingSystemVersion version;
  std::vector<SymbolAddress WindowServerSymbols::*> absent = {};
  bool bridgedOperationCreated = true;
  std::int32_t setCompatIDResult = 0;
  std::int32_t setWindowListResult = 0;
  bool moved = false;
  std::vector<std::string> calls = {};
};

void PrintTo(const MoveCase& row, std::ostream* out) { *out << row.label; }

// Tag Space 42 with an identifier, move the window list to that identifier, then clear the tag
// with 0.
const std::vector<std::string> kCompatibilityMove = {
    "SLSMainConnectionID()",
    "SLSSpaceSetCompatID(7, 42, 0x79616265)",
    "SLSSetWindowListWorkspace(7, [501], 0x79616265)",
    "SLSSpaceSetCompatID(7, 42, 0x0)",
};
// The older move hands the windows straight to Space 42.
const std::vector<std::string> kOlderMove = {
    "SLSMainConnectionID()",
    "SLSMoveWindowsToManagedSpace(7, [501], 42)",
};
// The bridged move makes this one call and doesn't ask for a connection.
const char* const kBridged =
    "SLSPerformAsynchronousBridgedWindowManagementOperation(move [501], 42)";

// The bridged attempt, followed by the technique it falls back to.
std::vector<std::string> after(const char* first, std::vector<std::string> rest) {
  rest.insert(rest.begin(), first);
  return rest;
}

class MoveToManagedSpace : public WindowServerBindingTest,
                           public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveToManagedSpace, ChoosesTheTechniqueAndReportsTheHandOver) {
  const MoveCase& c = GetParam();
  // Zeroing a member makes that function absent for the binding.
  for (const auto member : c.absent) functions.symbols.*member = 0;
  functions.bridgedOperationCreated = c.bridgedOperationCreated;
  functions.setCompatIDResult = c.setCompatIDResult;
  functions.setWindowListResult = c.setWindowListResult;
  system.version = c.version;
  // Every case moves window 501 to Space 42.
  EXPECT_EQ(binding().moveWindowToManagedSpace(501, 42), c.moved);
  EXPECT_EQ(functions.log, c.calls);
}

using S = WindowServerSymbols;
// Zeroed in every case but the first two, so that the version alone picks the technique.
constexpr auto kNoBridged = &S::performAsynchronousBridgedWindowManagementOperation;
// The bridged operation is tried first on any version and is the only call when it is handed over;
// when it isn't, the version picks between the compatibility identifier and the older move. A
// technique missing one of its functions makes no call and doesn't fall back to the other. A
// failed tag stops before moving, and a failed list move still clears the tag.
INSTANTIATE_TEST_SUITE_P(
    Techniques, MoveToManagedSpace,
    ::testing::Values(MoveCase{.label = "bridgedOnAnyVersion",
                               .version = {14, 4, 0},
                               .moved = true,
                               .calls = {kBridged}},
                      MoveCase{.label = "bridgedOperationMissingFallsBackToCompatibility",
                               .version = {14, 5, 0},
                               .bridgedOperationCreated = false,
                               .moved = true,
                               .calls = after(kBridged, kCompatibilityMove)},
                      MoveCase{.label = "compatibilityOn14_5",
                               .version = {14, 5, 0},
                               .absent = {kNoBridged},
                               .moved = true,
                               .calls = kCompatibilityMove},
                      MoveCase{.label = "olderMoveOn14_4",
                               .version = {14, 4, 0},
                               .absent = {kNoBridged},
                               .moved = true,
                               .calls = kOlderMove},
                      MoveCase{.label = "olderMoveAbsentOn14_4",
                               .version = {14, 4, 0},
                               .absent = {kNoBridged, &S::moveWindowsToManagedSpace},
                               .moved = false,
                               .calls = {}},
                      MoveCase{.label = "compatibilityHalfAbsentDoesNotFallBack",
                               .version = {15, 0, 0},
                               .absent = {kNoBridged, &S::setWindowListWorkspace},
                               .moved = false,
                               .calls = {}},
                      MoveCase{.label = "taggingTheSpaceFailsChangesNothing",
                               .version = {13, 6, 0},
                               .absent = {kNoBridged},
                               .setCompatIDResult = 1000,
                               .moved = false,
                               .calls = {"SLSMainConnectionID()",
                                         "SLSSpaceSetCompatID(7, 42, 0x79616265)"}},
                      MoveCase{.label = "failedListMoveStillClearsTheTag",
                               .version = {12, 7, 0},
                               .absent = {kNoBridged},
                               .setWindowListResult = 1001,
                               .moved = false,
                               .calls = kCompatibilityMove}),
    [](const auto& row) { return std::string(row.param.label); });

// Bytes 0 to 3 carry the process, least significant first; 4 to 7 are zero; 8 to 11 hold a fixed
// marker; 12 to 19 hold the element identifier, least significant first.
TEST(RemoteToken, LaysOutProcessMarkerAndElement) {
  EXPECT_EQ(WindowServerBinding::remoteToken(0x01020304, 0x1122334455667788),
            (RemoteToken{0x04, 0x03, 0x02, 0x01, 0,    0,    0,    0,    0x6F, 0x63,
                         0x6F, 0x63, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
}

TEST_F(WindowServerBindingTest, RemoteTokenScanKeepsWantedWindowsAndStopsWhenAllAreFound) {
  const auto windows = showWindows({
      {{"name", "unwanted"}, {"AXRole", "AXWindow"}, {"number", 500}},
      {{"name", "sheet"}, {"AXRole", "AXSheet"}, {"number", 502}},
      {{"name", "noRole"}, {"number", 502}},
      {{"name", "second"}, {"AXRole", "AXWindow"}, {"number", 502}},
      {{"name", "secondAgain"}, {"AXRole", "AXWindow"}, {"number", 502}},
      {{"name", "first"}, {"AXRole", "AXWindow"}, {"number", 501}},
      {{"name", "beyond"}, {"AXRole", "AXWindow"}, {"number", 503}},
  });
  // Identifiers 1, 2, 7 and 8 reach nothing. The scan keeps AXWindow elements whose numbers are
  // wanted, so the sheet and the element without a role are skipped. second at 5 is kept for 502,
  // and secondAgain at 6 is skipped because 502 is already found. first at 9 is kept for 501.
  functions.remoteElements = {{0, windows.at("unwanted")},    {3, windows.at("sheet")},
                              {4, windows.at("noRole")},      {5, windows.at("second")},
                              {6, windows.at("secondAgain")}, {9, windows.at("first")},
                              {10, windows.at("beyond")}};
  const auto found = binding().copyRemoteTokenElements(300, {501, 502});
  // Elements come back in the order found, not the order asked for.
  EXPECT_EQ(found, (std::vector<AccessibilityElement>{windows.at("second"), windows.at("first")}));
  // Both numbers are found by identifier 9, so the scan stops there: ten tokens for identifiers 0
  // to 9, and beyond at 10 is never tried.
  ASSERT_EQ(functions.tokens.size(), 10u);
  for (std::size_t i = 0; i < functions.tokens.size(); ++i) {
    EXPECT_EQ(functions.tokens[i], WindowServerBinding::remoteToken(300, i));
  }
}

TEST_F(WindowServerBindingTest, RemoteTokenScanTriesAtMost32767Identifiers) {
  const auto windows = showWindows({{{"name", "late"}, {"AXRole", "AXWindow"}, {"number", 501}}});
  // An element at identifier 32767 lies just past the last one tried.
  functions.remoteElements = {{32767, windows.at("late")}};
  EXPECT_TRUE(binding().copyRemoteTokenElements(300, {501}).empty());
  ASSERT_EQ(functions.tokens.size(), 32767u);
  // Identifiers 0 to 32766 are tried.
  EXPECT_EQ(functions.tokens.back(), WindowServerBinding::remoteToken(300, 32766));
}

TEST_F(WindowServerBindingTest, RemoteTokenScanNeedsAProcessBothFunctionsAndWindows) {
  const auto windows = showWindows({{{"name", "w"}, {"AXRole", "AXWindow"}, {"number", 501}}});
  functions.remoteElements = {{0, windows.at("w")}};
  struct Case {
    const char* label;
    std::int32_t process;
    std::vector<WindowNumber> windows;
    SymbolAddress WindowServerSymbols::*absent;
  };
  // Process 0 or negative, no windows, or either accessibility function absent: nothing is found
  // and no token is made.
  for (const Case& c :
       {Case{"process 0", 0, {501}, nullptr}, Case{"negative process", -1, {501}, nullptr},
        Case{"no windows", 300, {}, nullptr},
        Case{"no remote tokens", 300, {501}, &S::accessibilityElementCreateWithRemoteToken},
        Case{"no window numbers", 300, {501}, &S::accessibilityElementGetWindow}}) {
    // Restores the whole table, so only this case's function is absent.
    functions.symbols = everyFunction();
    if (c.absent != nullptr) functions.symbols.*c.absent = 0;
    EXPECT_TRUE(binding().copyRemoteTokenElements(c.process, c.windows).empty()) << c.label;
    // tokens isn't cleared between cases, so it stays empty only if no case scanned.
    EXPECT_TRUE(functions.tokens.empty()) << c.label;
  }
  functions.symbols = everyFunction();
  // With every function present, process 300 and window 501 find the element at identifier 0.
  EXPECT_EQ(binding().copyRemoteTokenElements(300, {501}).size(), 1u);
}

}  // namespace
}  // namespace stowmere::testing
