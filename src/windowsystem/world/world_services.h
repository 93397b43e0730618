#pragma once

// The window-system ports answered from a World: the same code serves the in-memory fake and
// the simulated desktop. Each call is one transaction on the world; an operation told to fail
// (World::failNext) raises the error the real implementation raises in that place.

#include "platform/screens.h"
#include "windowsystem/application_identifying.h"
#include "windowsystem/finder_window_document_providing.h"
#include "windowsystem/space_creating.h"
#include "windowsystem/window_system_controlling.h"
#include "windowsystem/workspace_application_launcher.h"
#include "windowsystem/world/world_access.h"
#include "windowsystem/world/world_workspace.h"

namespace stowmere {

class WorldWindowSystem final : public WindowSystemControlling {
 public:
  explicit WorldWindowSystem(WorldAccessing& world) : world_(world) {}

  std::vector<DisplayDescriptor> readDisplays() override;
  std::vector<ManagedSpace> readSpaces(const std::vector<DisplayDescriptor>& displays) override;
  std::vector<ManagedDisplay> makeManagedDisplays(const std::vector<DisplayDescriptor>& displays,
                                                  const std::vector<ManagedSpace>& spaces) override;
  std::vector<ManagedWindow> readWindows(
      const std::optional<std::set<std::string>>& bundleIdentifiers) override;
  ManagedWindow readWindow(std::int64_t windowNumber) override;
  WindowFrame readWindowFrame(std::int64_t windowNumber) override;
  bool isWindowOnSpace(std::int64_t windowNumber, std::int64_t spaceId) override;
  void moveWindowToSpace(std::int64_t windowNumber, std::int64_t spaceId) override;
  void setWindowFrame(std::int64_t windowNumber, std::int64_t x, std::int64_t y, std::int64_t width,
                      std::int64_t height) override;
  void focusDisplay(std::int64_t displayIndex) override;

 private:
  WorldAccessing& world_;
};

// New Desktops appear after the world's desktop-creation delay (or never, when so scripted).
class WorldSpaceCreator final : public SpaceCreating {
 public:
  explicit WorldSpaceCreator(WorldAccessing& world) : world_(world) {}
  void createDesktop(const ManagedDisplay& display,
                     const RestoreCancellationToken& cancellation) override;

 private:
  WorldAccessing& world_;
};

class WorldApplicationIdentifier final : public ApplicationIdentifying {
 public:
  explicit WorldApplicationIdentifier(WorldAccessing& world) : world_(world) {}
  std::optional<std::string> bundleIdentifierForProcess(std::int32_t processIdentifier) override;

 private:
  WorldAccessing& world_;
};

// Finder's answers: every running Finder window that has a folder, in window-number order.
class WorldFinderDocuments final : public FinderWindowDocumentProviding {
 public:
  explicit WorldFinderDocuments(WorldAccessing& world) : world_(world) {}
  std::vector<FinderWindowDocument> finderWindowDocuments() override;

 private:
  WorldAccessing& world_;
};

// The screens the world's connected displays show, main display first.
class WorldScreens final : public ScreenReading {
 public:
  explicit WorldScreens(WorldAccessing& world) : world_(world) {}
  std::vector<ScreenDescription> screens() override;
  bool displaysHaveSeparateSpaces() override { return true; }

 private:
  WorldAccessing& world_;
};

// All the services over one world. The launcher is the one that ships, over the world's
// workspace and folders; its clock hands out the workspace's answers as it sleeps.
struct WorldServices {
  explicit WorldServices(WorldAccessing& world)
      : windowSystem(world),
        workspace(world),
        folders(world),
        launcherClock(world.clock(), workspace),
        launcher(workspace, folders, launcherClock),
        spaceCreator(world),
        applicationIdentifier(world),
        finderDocuments(world),
        screens(world) {}
  WorldServices(const WorldServices&) = delete;
  WorldServices& operator=(const WorldServices&) = delete;

  WorldWindowSystem windowSystem;
  WorldWorkspace workspace;
  WorldFolders folders;
  WorkspaceCompletionClock launcherClock;
  WorkspaceApplicationLauncher launcher;
  WorldSpaceCreator spaceCreator;
  WorldApplicationIdentifier applicationIdentifier;
  WorldFinderDocuments finderDocuments;
  WorldScreens screens;
};

}  // namespace stowmere
