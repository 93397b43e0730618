/*
 * Checks how loadWindowServerSymbols fills a WindowServerSymbols table. Through a
 * DynamicLibraryLoading fake, it opens SkyLight and then ApplicationServices and looks each name
 * up in its own library, in table order. The default scope is asked for names the library did not
 * give. For a bridged function that SkyLight does not export, the address comes from SkyLight's
 * symbol table in the loaded images, with the image's slide added. sharedWindowServerSymbols must
 * hand back the same table on later calls without loading again, and a parameterised suite checks
 * that isWindowServerBindingAvailable needs every required function plus at least one complete
 * window-move technique.
 */
#include "windowsystem/macos/window_server_symbols.h"

#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "synthetic_mach_o.h"

namespace stowmere::testing {
namespace {

constexpr const char* kSkyLight = "/System/Library/PrivateFrameworks/SkyLight.framework/SkyLight";
constexpr const char* kApplicationServices =
    "/System/Library/Frameworks/ApplicationServices.framework/ApplicationServices";
// The name under which the synthetic SkyLight image keeps the bridged function in its symbol
// table. It differs from the exported name in kSkyLightNames, so only the symbol-table path can
// find it.
constexpr const char* kInternalBridgedName =
    "__ZL54SLSPerformAsynchronousBridgedWindowManagementOperationP47SLSAsynchronous"
    "BridgedWindowManagementOperation";

// Libraries that open or not, the symbols each exports, the default scope; records every
// lookup as "library-path:name" or "default:name".
class FakeLoader final : public DynamicLibraryLoading {
 public:
  // Paths that open() succeeds for. The handle it returns points at the element stored here, so an
  // entry must not be erased while its handle is in use.
  std::set<std::string> openable;
  // Per library path, the symbol names it exports and their addresses.
  std::map<std::string, std::map<std::string, SymbolAddress>> exported;
  std::map<std::string, SymbolAddress> defaultScope;
  // Every path passed to open(), failures included, in call order.
  std::vector<std::string> opened;
  std::vector<std::string> lookups;

  Library open(const std::string& path) override {
    opened.push_back(path);
    const auto found = openable.find(path);
    // The handle is the address of the path inside openable, so lookUp recovers the path by
    // casting back. The const_cast is needed because set elements are const, and nullptr marks a
    // library that does not open.
    return found == openable.end() ? nullptr : const_cast<std::string*>(&*found);
  }
  SymbolAddress lookUp(Library library, const std::string& name) override {
    const auto& path = *static_cast<const std::string*>(library);
    lookups.push_back(path + ":" + name);
    // operator[] adds an empty export map for a path with no entry, so such a library answers 0
    // for every name.
    return find(exported[path], name);
  }
  SymbolAddress lookUpDefault(const std::string& name) override {
    lookups.push_back("default:" + name);
    return find(defaultScope, name);
  }

 private:
  static SymbolAddress find(const std::map<std::string, SymbolAddress>& symbols,
                            const std::string& name) {
    const auto found = symbols.find(name);
    // 0 stands for a name that is not there.
    return found == symbols.end() ? 0 : found->second;
  }
};

// Order matters: completeLoader hands out addresses by position, and the first test expects
// lookups in exactly this order.
const std::vector<std::string> kSkyLightNames = {
    "SLSMainConnectionID",
    "SLSCopyManagedDisplaySpaces",
    "SLSCopySpacesForWindows",
    "SLSCopyWindowsWithOptionsAndTags",
    "SLSSpaceGetType",
    "SLSManagedDisplayGetCurrentSpace",
    "SLSCopyActiveMenuBarDisplayIdentifier",
    "SLSSetActiveMenuBarDisplayIdentifier",
    "SLSMoveWindowsToManagedSpace",
    "SLSPerformAsynchronousBridgedWindowManagementOperation",
    "SLSSpaceSetCompatID",
    "SLSSetWindowListWorkspace",
};
const std::vector<std::string> kAccessibilityNames = {"_AXUIElementGetWindow",
                                                      "_AXUIElementCreateWithRemoteToken"};

// A loader where both libraries open and export every symbol, at 0x1000, 0x2000, … in order.
FakeLoader completeLoader() {
  FakeLoader loader;
  loader.openable = {kSkyLight, kApplicationServices};
  // SkyLight names take 0x1000 through 0xC000 and the two accessibility names take 0xD000 and
  // 0xE000; the first test's expected addresses rest on this numbering.
  SymbolAddress address = 0x1000;
  for (const auto& name : kSkyLightNames) {
    loader.exported[kSkyLight][name] = address;
    address += 0x1000;
  }
  for (const auto& name : kAccessibilityNames) {
    loader.exported[kApplicationServices][name] = address;
    address += 0x1000;
  }
  return loader;
}

// A loaded SkyLight image that keeps the bridged function under its internal name.
FakeLoadedImages skyLightImageWithBridgedFunction(std::uint64_t value, std::int64_t slide) {
  SyntheticMachO image;
  // The image carries a symbol table command, a link-edit command and one symbol: the bridged
  // function under its internal name at the given unslid value. Loading it with a slide lets a
  // test check that the slide is added.
  image.commands = {SyntheticMachO::symbolTable(), SyntheticMachO::linkEdit()};
  image.symbols = {{.name = kInternalBridgedName, .value = value}};
  FakeLoadedImages images;
  images.load(kSkyLightImagePath, image.bytes(), slide);
  return images;
}

TEST(WindowServerSymbols, EverySymbolIsLookedUpInItsLibraryInTableOrder) {
  FakeLoader loader = completeLoader();
  FakeLoadedImages images;
  const WindowServerSymbols symbols = loadWindowServerSymbols(loader, images);

  // Each library is opened once, SkyLight first.
  EXPECT_EQ(loader.opened, (std::vector<std::string>{kSkyLight, kApplicationServices}));
  std::vector<std::string> expected;
  for (const auto& name : kSkyLightNames) expected.push_back(std::string(kSkyLight) + ":" + name);
  for (const auto& name : kAccessibilityNames) {
    expected.push_back(std::string(kApplicationServices) + ":" + name);
  }
  EXPECT_EQ(loader.lookups, expected);
  EXPECT_EQ(symbols.mainConnectionID, 0x1000u);
  // The bridged function is the tenth name, so 0xA000. setWindowListWorkspace is twelfth (0xC000),
  // and the accessibility pair follow at 0xD000 and 0xE000.
  EXPECT_EQ(symbols.performAsynchronousBridgedWindowManagementOperation, 0xA000u);
  EXPECT_EQ(symbols.setWindowListWorkspace, 0xC000u);
  EXPECT_EQ(symbols.accessibilityElementGetWindow, 0xD000u);
  EXPECT_EQ(symbols.accessibilityElementCreateWithRemoteToken, 0xE000u);
}

TEST(WindowServerSymbols, DefaultScopeAnswersWhatTheLibraryDoesNot) {
  FakeLoader loader;
  loader.openable = {kApplicationServices};  // SkyLight doesn't open
  loader.exported[kApplicationServices] = {{"_AXUIElementGetWindow", 0x10}};
  loader.defaultScope = {{"SLSMainConnectionID", 0x20},
                         {"_AXUIElementCreateWithRemoteToken", 0x30}};
  FakeLoadedImages images;
  const WindowServerSymbols symbols = loadWindowServerSymbols(loader, images);

  // With no SkyLight handle, every SkyLight name goes straight to the default scope, starting with
  // the first table entry.
  EXPECT_EQ(loader.lookups.front(), "default:SLSMainConnectionID");
  // Both accessibility names are asked of ApplicationServices, and only the one it does not export
  // is then asked of the default scope.
  EXPECT_EQ(std::vector<std::string>(loader.lookups.end() - 3, loader.lookups.end()),
            (std::vector<std::string>{
                std::string(kApplicationServices) + ":_AXUIElementGetWindow",
                std::string(kApplicationServices) + ":_AXUIElementCreateWithRemoteToken",
                "default:_AXUIElementCreateWithRemoteToken"}));
  // Twelve default lookups for the SkyLight names plus these three, so no name is asked of the
  // same source twice.
  EXPECT_EQ(loader.lookups.size(), kSkyLightNames.size() + 3);
  EXPECT_EQ(symbols.mainConnectionID, 0x20u);
  EXPECT_EQ(symbols.accessibilityElementGetWindow, 0x10u);
  EXPECT_EQ(symbols.accessibilityElementCreateWithRemoteToken, 0x30u);
  // A name found nowhere stays 0.
  EXPECT_EQ(symbols.copyManagedDisplaySpaces, 0u);
}

TEST(WindowServerSymbols, UnexportedBridgedFunctionComesFromSkyLightsSymbolTable) {
  FakeLoader loader = completeLoader();
  loader.exported[kSkyLight].erase("SLSPerformAsynchronousBridgedWindowManagementOperation");
  // The symbol's value 0x100004560 plus the slide 0x8000 gives 0x10000C560, the address expected
  // below.
  FakeLoadedImages images = skyLightImageWithBridgedFunction(0x100004560, 0x8000);
  EXPECT_EQ(
      loadWindowServerSymbols(loader, images).performAsynchronousBridgedWindowManagementOperation,
      0x10000C560u);

  // An exported function wins over the symbol table.
  FakeLoader exporting = completeLoader();
  // Same images, but here the name is exported, so the loader's 0xA000 is what comes back.
  EXPECT_EQ(loadWindowServerSymbols(exporting, images)
                .performAsynchronousBridgedWindowManagementOperation,
            0xA000u);
}

TEST(WindowServerSymbols, TheProcessTableIsLoadedOnce) {
  FakeLoader first = completeLoader();
  FakeLoadedImages images;
  const WindowServerSymbols& loaded = sharedWindowServerSymbols(first, images);
  FakeLoader second = completeLoader();
  // The second loader exports nothing, so a reload through it would leave zeros.
  second.exported.clear();
  const WindowServerSymbols& again = sharedWindowServerSymbols(second, images);
  EXPECT_EQ(&loaded, &again);
  EXPECT_EQ(again.mainConnectionID, 0x1000u);
  // Nothing was opened through the second loader, and the table built from the first is returned
  // unchanged.
  EXPECT_TRUE(second.opened.empty());
}

// One row of the availability suite: which table members to zero, and the expected verdict.
struct AvailabilityCase {
  const char* label;
  // Pointers to the members set to 0 for this row; every other entry keeps a non-zero address.
  std::vector<SymbolAddress WindowServerSymbols::*> absent;
  bool available;
};

// Lets googletest print a row by its label in failure messages.
void PrintTo(const AvailabilityCase& row, std::ostream* out) { *out << row.label; }

class BindingAvailability : public ::testing::TestWithParam<AvailabilityCase> {};

TEST_P(BindingAvailability, FollowsTheRequiredFunctionsAndMoveTechniques) {
  WindowServerSymbols symbols;
  // Starts from a complete table by giving every entry of kWindowServerSymbolEntries an address,
  // then zeroes the row's absent members.
  for (const auto& entry : kWindowServerSymbolEntries) symbols.*entry.address = 0x1000;
  for (const auto member : GetParam().absent) symbols.*member = 0;
  EXPECT_EQ(isWindowServerBindingAvailable(symbols), GetParam().available);
}

using S = WindowServerSymbols;
// Rows cover three move techniques: the bridged operation alone, the pair spaceSetCompatID plus
// setWindowListWorkspace, and moveWindowsToManagedSpace alone. Any one technique suffices and half
// of the pair does not; losing any required function fails regardless. The last argument names
// each instantiated test after its label.
INSTANTIATE_TEST_SUITE_P(
    Symbols, BindingAvailability,
    ::testing::Values(
        AvailabilityCase{"everything", {}, true},
        AvailabilityCase{"optionalFunctionsAbsent",
                         {&S::copyWindowsWithOptionsAndTags, &S::copyActiveMenuBarDisplayIdentifier,
                          &S::accessibilityElementCreateWithRemoteToken},
                         true},
        AvailabilityCase{
            "onlyTheBridgedMove",
            {&S::spaceSetCompatID, &S::setWindowListWorkspace, &S::moveWindowsToManagedSpace},
            true},
        AvailabilityCase{"onlyTheCompatibilityMove",
                         {&S::performAsynchronousBridgedWindowManagementOperation,
                          &S::moveWindowsToManagedSpace},
                         true},
        AvailabilityCase{"onlyTheOlderMove",
                         {&S::performAsynchronousBridgedWindowManagementOperation,
                          &S::spaceSetCompatID, &S::setWindowListWorkspace},
                         true},
        AvailabilityCase{"halfTheCompatibilityMove",
                         {&S::performAsynchronousBridgedWindowManagementOperation,
                          &S::setWindowListWorkspace, &S::moveWindowsToManagedSpace},
                         false},
        AvailabilityCase{
            "noMove",
            {&S::performAsynchronousBridgedWindowManagementOperation, &S::spaceSetCompatID,
             &S::setWindowListWorkspace, &S::moveWindowsToManagedSpace},
            false},
        AvailabilityCase{"noConnection", {&S::mainConnectionID}, false},
        AvailabilityCase{"noDisplaySpaces", {&S::copyManagedDisplaySpaces}, false},
        AvailabilityCase{"noSpacesForWindows", {&S::copySpacesForWindows}, false},
        AvailabilityCase{"noSpaceType", {&S::spaceGetType}, false},
        AvailabilityCase{"noCurrentSpace", {&S::managedDisplayGetCurrentSpace}, false},
        AvailabilityCase{"noMenuBarSwitch", {&S::setActiveMenuBarDisplayIdentifier}, false},
        AvailabilityCase{"noElementWindowNumber", {&S::accessibilityElementGetWindow}, false}),
    [](const auto& row) { return std::string(row.param.label); });

}  // namespace
}  // namespace stowmere::testing
