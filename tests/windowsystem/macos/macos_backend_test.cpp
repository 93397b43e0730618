// The macOS backend as the composition builds it, on a Mac made of a described World: the window
// server's functions answer from the World, so the binding, the client and the wiring run
// together through the window-system contract. And the backend refuses a system that lacks the
// functions every reading and move needs.

#include "windowsystem/macos/macos_backend.h"

#include <gmock/gmock.h>

#include "platform/testing/fake_accessibility_elements.h"
#include "platform/testing/fake_screens.h"
#include "platform/testing/virtual_clock.h"
#include "restore/mission_control/mission_control_automation.h"
#include "windowsystem/macos/world_macos_system.h"
#include "windowsystem/window_system_contract.h"
#include "windowsystem/world/world_workspace.h"

namespace stowmere::testing {
namespace {

// The loaded functions, answered by the World's Mac. A remote token's element identifier is taken
// as the window number it reaches.
class WorldFunctions final : public WindowServerFunctionCalling {
 public:
  // Each function ignores its SymbolAddress and forwards to the World's Mac; the binding decides
  // which of them to call.
  explicit WorldFunctions(WorldMacosSystem& mac) : mac_(mac) {}

  WindowServerConnection mainConnectionID(SymbolAddress) override { return mac_.mainConnection(); }
  std::optional<nlohmann::json> copyManagedDisplaySpaces(SymbolAddress,
                                                         WindowServerConnection c) override {
    return mac_.managedDisplaySpaces(c);
  }
  std::optional<std::vector<SpaceIdentifier>> copySpacesForWindows(
      SymbolAddress, WindowServerConnection c, std::int32_t,
      const std::vector<WindowNumber>& windows) override {
    // Only a one-window list is answered, with that window's Spaces; a list of any other length
    // answers nothing.
    return windows.size() == 1 ? mac_.spacesOfWindow(c, windows[0]) : std::nullopt;
  }
  std::optional<std::vector<WindowNumber>> copyWindowsWithOptionsAndTags(
      SymbolAddress, WindowServerConnection c, std::int32_t,
      const std::vector<SpaceIdentifier>& spaces, std::int32_t, std::uint64_t,
      std::uint64_t) override {
    return mac_.copyWindowsForSpaces(c, spaces);
  }
  std::int32_t spaceGetType(SymbolAddress, WindowServerConnection c,
                            SpaceIdentifier space) override {
    return mac_.spaceType(c, space);
  }
  SpaceIdentifier managedDisplayGetCurrentSpace(SymbolAddress, WindowServerConnection c,
                                                const std::string& display) override {
    return mac_.currentSpaceOfDisplay(c, display);
  }
  std::optional<std::string> copyActiveMenuBarDisplayIdentifier(SymbolAddress,
                                                                WindowServerConnection c) override {
    return mac_.activeMenuBarDisplay(c);
  }
  std::int32_t setActiveMenuBarDisplayIdentifier(SymbolAddress, WindowServerConnection c,
                                                 const std::string& display,
                                                 const std::string&) override {
    // A refused switch answers kError, a nonzero result the binding reads as failure.
    return mac_.setActiveMenuBarDisplay(c, display) ? 0 : kError;
  }
  void moveWindowsToManagedSpace(SymbolAddress, WindowServerConnection,
                                 const std::vector<WindowNumber>&, SpaceIdentifier) override {
    // FixedVersion reports 14.5.0, a version that moves with a compatibility identifier, so the
    // binding should never reach this function.
    ADD_FAILURE() << "this system version moves with a compatibility identifier";
  }
  bool performBridgedMoveWindowsToManagedSpace(SymbolAddress, const std::vector<WindowNumber>&,
                                               SpaceIdentifier) override {
    // Answering false means the bridged operation wasn't handed over; with that operation's
    // address zeroed by everyFunction, the binding doesn't call this anyway.
    return false;
  }
  // A Space tagged with a compatibility identifier takes the windows listed with it; the window
  // server refuses to tag a Space it doesn't have.
  std::int32_t spaceSetCompatID(SymbolAddress, WindowServerConnection c, SpaceIdentifier space,
                                std::uint32_t compatID) override {
    // Compatibility identifier 0 clears every tag on that Space and always succeeds, as the
    // binding does after each tagged move.
    if (compatID == 0) {
      std::erase_if(tagged_, [&](const auto& tag) { return tag.second == space; });
      return 0;
    }
    // A negative type is taken as a Space that doesn't exist, which can't be tagged.
    if (mac_.spaceType(c, space) < 0) return kError;
    // Tagging again with the same identifier moves the tag to the new Space.
    tagged_[compatID] = space;
    return 0;
  }
  std::int32_t setWindowListWorkspace(SymbolAddress, WindowServerConnection,
                                      const std::vector<WindowNumber>& windows,
                                      std::uint32_t compatID) override {
    // Windows listed with an identifier that no Space carries aren't moved.
    const auto space = tagged_.find(compatID);
    if (space == tagged_.end()) return kError;
    bool moved = true;
    for (const auto window : windows)
      moved = mac_.moveWindowToManagedSpace(window, space->second) && moved;
    return moved ? 0 : kError;
  }
  std::int32_t accessibilityElementGetWindow(SymbolAddress, const AccessibilityElement& element,
                                             WindowNumber& number) override {
    const auto found = mac_.windowNumber(element);
    // The number is 0 when the element reaches no window, and the nonzero result marks that
    // failure.
    number = found.value_or(0);
    return found ? 0 : -25202;
  }
  std::optional<AccessibilityElement> accessibilityElementCreateWithRemoteToken(
      SymbolAddress, const RemoteToken& token) override {
    std::int32_t pid = 0;
    std::uint64_t element = 0;
    // Bytes 0 to 3 of the token hold the process identifier, least significant first: bytes 04 03
    // 02 01 give 0x01020304.
    for (int i = 3; i >= 0; --i) pid = pid << 8 | token[static_cast<std::size_t>(i)];
    // Bytes 12 to 19 hold the element identifier in the same order; the World's Mac reads it as a
    // window number.
    for (int i = 19; i >= 12; --i) element = element << 8 | token[static_cast<std::size_t>(i)];
    auto found = mac_.copyRemoteTokenElements(pid, {static_cast<WindowNumber>(element)});
    mac_.remoteTokenScans.pop_back();  // one try of the binding's scan, not a scan
    if (found.empty()) return std::nullopt;
    return found.front();
  }

 private:
  // Any nonzero result counts as failure to the binding.
  static constexpr std::int32_t kError = 1000;
  WorldMacosSystem& mac_;
  // Maps each compatibility identifier to the Space it tags, one Space per identifier, with a
  // later tag replacing an earlier one.
  std::map<std::uint32_t, SpaceIdentifier> tagged_;
};

class FixedVersion final : public OperatingSystemVersionReading {
 public:
  // 14.5.0 is a version that moves windows with a compatibility identifier.
  OperatingSystemVersion operatingSystemVersion() override { return {14, 5, 0}; }
};

class AlwaysTrusted final : public AccessibilityTrustChecking {
 public:
  bool isProcessTrusted() override { return true; }
};

class NoScripts final : public AppleScriptRunning {
 public:
  std::variant<AppleEventDescriptor, AppleScriptFailure> run(const std::string&) override {
    // Every script fails, so nothing here depends on AppleScript answering.
    return AppleScriptFailure{};
  }
};

// Every function gets a distinct nonzero address, since WorldFunctions ignores addresses and zero
// marks a function as absent. The exception is the bridged operation, which is left absent so
// moves go through the compatibility identifier.
WindowServerSymbols everyFunction() {
  WindowServerSymbols symbols;
  SymbolAddress address = 0x1000;
  for (const auto& entry : kWindowServerSymbolEntries) symbols.*entry.address = address++;
  symbols.performAsynchronousBridgedWindowManagementOperation = 0;
  return symbols;
}

// Everything the composition takes, over one World.
struct ComposedMac {
  // Members are initialized in declaration order. mac is declared before functions and the World
  // adapters, which take mac or its world, so it already exists when they are built.
  ComposedMac(const World& world, Clock& clock, WindowServerSymbols loaded = everyFunction())
      : symbols(loaded),
        mac(world, clock),
        functions(mac),
        workspace(mac.world()),
        folders(mac.world()),
        onlineDisplays() {}

  // mac fills several of the roles at once; 4242 is the process identifier the backend reports as
  // its own.
  MacosSystemServices services() {
    return MacosSystemServices{symbols,
                               functions,
                               version,
                               mac,
                               mac,
                               mac,
                               mac,
                               mac,
                               trust,
                               keys,
                               onlineDisplays,
                               workspace,
                               folders,
                               scripts,
                               screens,
                               mac.world().clock(),
                               nullptr,
                               nullptr,
                               4242,
                               nullptr};
  }

  WindowServerSymbols symbols;
  WorldMacosSystem mac;
  WorldFunctions functions;
  FixedVersion version;
  AlwaysTrusted trust;
  WorldWorkspace workspace;
  WorldFolders folders;
  RecordingKeyEvents keys;
  FixedOnlineDisplays onlineDisplays;
  NoScripts scripts;
  FakeScreens screens;
};

class ComposedMacosBackend final : public BackendUnderTest {
 public:
  // mac is declared before backend, so the services exist when connectMacOS builds the backend
  // from them.
  ComposedMacosBackend(const World& world, Clock& clock)
      : mac(world, clock), backend(connectMacOS(mac.services())) {}
  WindowSystemControlling& windowSystem() override { return *backend.windowSystem; }

  ComposedMac mac;
  WindowSystemBackend backend;
};

// Runs the shared window-system contract tests against this composed backend.
STOWMERE_INSTANTIATE_WINDOW_SYSTEM_CONTRACT(
    MacosBackend, contractFactory<ComposedMacosBackend>("ComposedMacOSBackend"));

TEST(MacosBackend, IsMadeOfTheMacServices) {
  VirtualClock clock;
  World world;
  world.addDisplay({0, 0, 1440, 900}, 2);
  ComposedMacosBackend composed(world, clock);
  const auto& backend = composed.backend;
  // The Mac creates Spaces through Mission Control automation.
  EXPECT_NE(dynamic_cast<MissionControlAutomation*>(backend.spaceCreator), nullptr);
  EXPECT_NE(backend.finderDocuments, nullptr);
  EXPECT_EQ(backend.screens, &composed.mac.screens);
  EXPECT_EQ(backend.ownProcessIdentifier, 4242);
  EXPECT_FALSE(backend.windowManager) << "a Mac has no window manager to name";
}

TEST(MacosBackend, RefusesASystemWithoutTheFunctionsEveryMoveNeeds) {
  VirtualClock clock;
  World world;
  world.addDisplay({0, 0, 1440, 900}, 2);
  // With the bridged operation already absent, zeroing the older move and the Space tagging leaves
  // no way to move a window to another Space.
  auto symbols = everyFunction();
  symbols.moveWindowsToManagedSpace = 0;
  symbols.spaceSetCompatID = 0;
  ComposedMac mac(world, clock, symbols);
  // connectMacOS must throw this error; any other exception escapes and fails the test.
  try {
    connectMacOS(mac.services());
    ADD_FAILURE() << "connected without a way to move windows";
  } catch (const WindowSystemUnavailableError& error) {
    EXPECT_STREQ(error.what(), "Stowmere can’t manage windows on this version of macOS.");
  }
}

}  // namespace
}  // namespace stowmere::testing
