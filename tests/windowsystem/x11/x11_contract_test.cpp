// The window-system contract against the X11 window system on a real X server: Xvfb with two
// monitors and Openbox, started by scripts/x11-session.sh. The described world is made real and
// undone after each check:
// - displays: the world's displays must be the monitors the session set up (matched by frame);
//   their UUIDs are the backend's.
// - Desktops: the window manager's desktop count and current desktop are set as the world has
//   them (the same on every display, as EWMH desktops are shared), with wmctrl.
// - applications: each application with a bundle identifier gets a desktop entry of that id in a
//   folder of the test, so the id the backend finds from WM_CLASS and _NET_WM_PID is the world's;
//   each running application is one test client process that opens its windows with their title,
//   frame and desktop; the processes connect in the reverse order of their pids, so that sorting
//   by window number alone would not pass for sorting by process.
// - the display with the focus: the pointer is put on it.
// - windows the world closes at a given time are destroyed when the test's virtual clock passes
//   that time, before the next call of the window system.
// Windows, desktops and the pointer the harness reads with requests of its own; the displays,
// whose UUIDs are the backend's to give, it takes from the backend's reading.

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include <xcb/xcb_ewmh.h>

#include "platform/posix/system_clock.h"
#include "support/process.h"
#include "support/temporary_folder.h"
#include "windowsystem/testing/forwarding_window_system.h"
#include "windowsystem/window_system_contract.h"
#include "windowsystem/x11/x11_backend.h"
#include "windowsystem/x11/x11_connection.h"
#include "windowsystem/x11/x11_displays.h"

namespace stowmere {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::RunningProcess;
using testing::runProcess;

// The window manager answers within this; a slow, shared CI machine included.
constexpr auto kSettleLimit = 10s;

std::string unexpressible(const std::string& what) {
  return "the X11 harness can't express " + what;
}

// What of a world the harness makes real; anything else it refuses, so a check never runs on a
// world other than the one it describes.
void checkExpressible(const World& world) {
  if (!world.failures.empty()) throw std::logic_error(unexpressible("failing operations"));
  for (const auto& effect : world.effects) {
    if (effect.kind != PendingEffect::Kind::closeWindow)
      throw std::logic_error(unexpressible("effects other than closing a window"));
  }
  const WorldWindow plain;
  for (const auto& w : world.windows) {
    if (w.isMinimized || w.isSticky || !w.canMove || !w.canResize || w.role != plain.role ||
        w.subrole != plain.subrole || w.position != plain.position || w.size != plain.size ||
        w.snapSize || w.moveDelaySeconds != 0 || w.moveNeverLands || !w.hasAXReference ||
        w.accessibilityElementLost)
      throw std::logic_error(unexpressible("window " + std::to_string(w.id) + "'s behaviour"));
  }
  for (const auto& application : world.applications) {
    if (application.hidden) throw std::logic_error(unexpressible("hidden applications"));
  }
}

// The X server as the harness sees it: one connection of its own.
class X11Desktop {
 public:
  X11Desktop() : connection_("") {}

  x11::X11Connection& connection() { return connection_; }

  std::vector<xcb_window_t> clientList() {
    auto* e = connection_.ewmh();
    xcb_ewmh_get_windows_reply_t list{};
    if (!xcb_ewmh_get_client_list_reply(e, xcb_ewmh_get_client_list(e, connection_.screenNumber()),
                                        &list, nullptr))
      return {};
    std::vector<xcb_window_t> windows(list.windows, list.windows + list.windows_len);
    xcb_ewmh_get_windows_reply_wipe(&list);
    return windows;
  }

  std::optional<std::uint32_t> desktopOf(xcb_window_t window) {
    std::uint32_t desktop = 0;
    auto* e = connection_.ewmh();
    if (!xcb_ewmh_get_wm_desktop_reply(e, xcb_ewmh_get_wm_desktop(e, window), &desktop, nullptr))
      return std::nullopt;
    return desktop;
  }

  // The desktop count and the current desktop.
  std::pair<std::uint32_t, std::uint32_t> desktops() {
    auto* e = connection_.ewmh();
    const auto count = xcb_ewmh_get_number_of_desktops(e, connection_.screenNumber());
    const auto current = xcb_ewmh_get_current_desktop(e, connection_.screenNumber());
    std::uint32_t n = 0, c = 0;
    xcb_ewmh_get_number_of_desktops_reply(e, count, &n, nullptr);
    xcb_ewmh_get_current_desktop_reply(e, current, &c, nullptr);
    return {n, c};
  }

  // Asks the window manager for `count` desktops, `current` shown, and waits until it has them.
  void setDesktops(std::uint32_t count, std::uint32_t current) {
    if (desktops() == std::pair{count, current}) return;
    runProcess(WMCTRL_PROGRAM, {"-n", std::to_string(count)});
    runProcess(WMCTRL_PROGRAM, {"-s", std::to_string(current)});
    if (!testing::eventually([&] { return desktops() == std::pair{count, current}; }, kSettleLimit))
      throw std::runtime_error("the window manager did not take " + std::to_string(count) +
                               " desktops");
  }

  x11::Point pointer() {
    x11::Reply<xcb_query_pointer_reply_t> reply{xcb_query_pointer_reply(
        connection_.get(), xcb_query_pointer(connection_.get(), connection_.root()), nullptr)};
    return reply ? x11::Point{reply->root_x, reply->root_y} : x11::Point{};
  }

  void warpPointer(x11::Point to) {
    xcb_warp_pointer(connection_.get(), XCB_NONE, connection_.root(), 0, 0, 0, 0,
                     static_cast<std::int16_t>(to.x), static_cast<std::int16_t>(to.y));
    pointer();  // a round trip: the pointer is there before anyone asks
  }

  // The window a client window was put in: the window manager's frame.
  xcb_window_t parentOf(xcb_window_t window) {
    x11::Reply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(
        connection_.get(), xcb_query_tree(connection_.get(), window), nullptr)};
    return tree ? tree->parent : XCB_NONE;
  }

  // Withdraws a client window as its application would, by unmapping it.
  void unmap(xcb_window_t window) {
    xcb_unmap_window(connection_.get(), window);
    xcb_flush(connection_.get());
  }

  void destroy(xcb_window_t window) {
    xcb_destroy_window(connection_.get(), window);
    pointer();  // a round trip: the window is gone before anyone asks
    connection_.discardEvents();
  }

 private:
  x11::X11Connection connection_;
};

// Closes the world's windows when their time comes, before the next call.
class DueEffects final : public ForwardingWindowSystem {
 public:
  DueEffects(WindowSystemControlling& inner, std::vector<PendingEffect> effects, Clock& clock,
             X11Desktop& desktop, std::function<std::int64_t(std::int64_t)> number)
      : ForwardingWindowSystem(inner),
        effects_(std::move(effects)),
        clock_(clock),
        desktop_(desktop),
        number_(std::move(number)) {}

 protected:
  void before(WorldOperation) override {
    const auto now = clock_.wallTime();
    std::erase_if(effects_, [&](const PendingEffect& effect) {
      if (effect.due > now) return false;
      desktop_.destroy(static_cast<xcb_window_t>(number_(effect.window)));
      return true;
    });
  }

 private:
  std::vector<PendingEffect> effects_;
  Clock& clock_;
  X11Desktop& desktop_;
  std::function<std::int64_t(std::int64_t)> number_;
};

class X11BackendUnderTest final : public testing::BackendUnderTest {
 public:
  X11BackendUnderTest(const World& world, Clock& testClock) {
    checkExpressible(world);
    writeDesktopEntries(world);
    const auto environment = processEnvironment();
    const auto data = folder_.path() / "data", none = folder_.path() / "none";
    backend_ =
        connectX11("", X11BackendServices{clock_,
                                          [=](std::string_view name) -> std::optional<std::string> {
                                            if (name == "XDG_DATA_HOME") return data.string();
                                            if (name == "XDG_DATA_DIRS") return none.string();
                                            return environment(name);
                                          },
                                          nullptr, nullptr});
    originalDesktops_ = desktop_.desktops();
    originalPointer_ = desktop_.pointer();
    try {
      realize(world);
    } catch (...) {
      restore();
      throw;
    }
    effects_ =
        std::make_unique<DueEffects>(*backend_.windowSystem, world.effects, testClock, desktop_,
                                     [this](std::int64_t w) { return windowNumber(w); });
  }

  ~X11BackendUnderTest() override { restore(); }

  WindowSystemControlling& windowSystem() override { return *effects_; }
  std::int64_t windowNumber(std::int64_t worldNumber) override {
    return translated(windows_, worldNumber, "window");
  }
  std::int64_t processIdentifier(std::int64_t worldPid) override {
    return translated(pids_, worldPid, "process");
  }
  std::string displayUUID(const std::string& worldUUID) override {
    const auto found = uuids_.find(worldUUID);
    if (found == uuids_.end()) throw std::logic_error("no display " + worldUUID + " was made");
    return found->second;
  }
  // The root window, the window manager's frame around a client, and a window its application
  // withdrew (as one hidden behind a tray icon is): X windows that exist, but no client window.
  std::vector<std::int64_t> numbersOfNoWindow() override {
    std::vector<std::int64_t> numbers = {desktop_.connection().root()};
    if (!windows_.empty())
      numbers.push_back(desktop_.parentOf(static_cast<xcb_window_t>(windows_.begin()->second)));
    clients_.push_back(std::make_unique<RunningProcess>(
        X11_TEST_CLIENT,
        std::vector<std::string>{"--windows", "Withdrawn", "Withdrawn", "300", "300", "400", "300",
                                 "0"},
        folder_.path()));
    auto& client = *clients_.back();
    if (!client.waitForOutput("window ", kSettleLimit)) throw std::runtime_error(client.err());
    const auto window = static_cast<xcb_window_t>(std::stoll(client.out().substr(7)));
    const auto listed = [&] {
      const auto list = desktop_.clientList();
      return std::find(list.begin(), list.end(), window) != list.end();
    };
    if (!testing::eventually(listed, kSettleLimit))
      throw std::runtime_error("the window manager did not take the window to withdraw");
    desktop_.unmap(window);
    if (!testing::eventually([&] { return !listed(); }, kSettleLimit))
      throw std::runtime_error("the window manager kept a withdrawn window");
    numbers.push_back(window);
    return numbers;
  }
  bool eventually(const std::function<bool()>& condition) override {
    return testing::eventually(condition, kSettleLimit);
  }

 private:
  static std::int64_t translated(const std::map<std::int64_t, std::int64_t>& map,
                                 std::int64_t number, const char* what) {
    const auto found = map.find(number);
    if (found == map.end())
      throw std::logic_error(std::string("no ") + what + " " + std::to_string(number) +
                             " was made");
    return found->second;
  }

  // A desktop entry for every application with a bundle identifier, matched by its window class;
  // its program is none that runs, so only the class identifies it.
  void writeDesktopEntries(const World& world) {
    const auto folder = folder_.path() / "data" / "applications";
    std::filesystem::create_directories(folder);
    for (const auto& application : world.applications) {
      if (application.bundleIdentifier.empty()) continue;
      std::ofstream(folder / (application.bundleIdentifier + ".desktop"))
          << "[Desktop Entry]\nType=Application\nName=" << application.name
          << "\nExec=stowmere-contract-absent-program\nStartupWMClass=" << application.name << "\n";
    }
  }

  void realize(const World& world) {
    // Displays: exactly the monitors there are, matched by frame.
    const auto displays = backend_.windowSystem->readDisplays();
    std::vector<const WorldDisplay*> connected;
    for (const auto& display : world.displays)
      if (display.connected) connected.push_back(&display);
    if (connected.size() != displays.size())
      throw std::logic_error(unexpressible("other displays than the X server's monitors"));
    for (const auto* display : connected) {
      const auto same = std::find_if(displays.begin(), displays.end(),
                                     [&](const auto& d) { return d.frame == display->frame; });
      if (same == displays.end())
        throw std::logic_error(unexpressible("a display at another place than a monitor"));
      uuids_[display->uuid] = same->uuid;
      monitorFrames_[display->uuid] = same->frame;
    }
    // Desktops: shared by every display.
    const auto& first = *connected.front();
    const auto currentOf = [](const WorldDisplay& display) {
      for (std::size_t i = 0; i < display.spaces.size(); ++i)
        if (display.spaces[i].id == display.currentSpace) return static_cast<std::uint32_t>(i);
      return std::uint32_t{0};
    };
    for (const auto* display : connected) {
      if (display->spaces.size() != first.spaces.size() || currentOf(*display) != currentOf(first))
        throw std::logic_error(unexpressible("displays with Desktops of their own"));
      for (const auto& space : display->spaces)
        if (space.isNativeFullscreen) throw std::logic_error(unexpressible("full-screen Spaces"));
    }
    desktop_.setDesktops(static_cast<std::uint32_t>(first.spaces.size()), currentOf(first));

    // Global coordinates start at the main display's top-left; X's at the root window's.
    const auto origin = x11::readMonitors(desktop_.connection()).origin;
    const auto focused =
        world.menuBarDisplayUUID.empty() ? world.mainDisplayUUID : world.menuBarDisplayUUID;
    const auto& focus = monitorFrames_.at(focused);
    desktop_.warpPointer({static_cast<std::int64_t>(focus.x + focus.w / 2) + origin.x,
                          static_cast<std::int64_t>(focus.y + focus.h / 2) + origin.y});

    // Applications, each one process with its windows, started in the world's order of
    // processes (so pids follow it) but connected in the reverse order, so that window numbers
    // do not follow pids: the first process gets the largest numbers.
    struct Started {
      RunningProcess* process;
      std::int64_t worldPid;
      std::vector<std::int64_t> numbers;
      std::vector<std::uint32_t> desktops;
    };
    std::vector<Started> started;
    for (const auto& application : world.applications) {
      if (!application.running) continue;
      std::vector<std::string> args = {"--on-signal", "--windows", application.name};
      Started one{nullptr, application.pid, {}, {}};
      for (const auto& window : world.windows) {
        if (window.pid != application.pid) continue;
        const auto* display = world.displayOfSpace(window.space);
        if (display == nullptr || !display->connected)
          throw std::logic_error(unexpressible("windows on no connected display"));
        const auto at = std::find_if(display->spaces.begin(), display->spaces.end(),
                                     [&](const auto& s) { return s.id == window.space; });
        const auto desktop = static_cast<std::uint32_t>(at - display->spaces.begin());
        const auto& f = window.frame;
        args.push_back(window.title);
        for (const auto value :
             {static_cast<std::int64_t>(f.x) + origin.x, static_cast<std::int64_t>(f.y) + origin.y,
              static_cast<std::int64_t>(f.w), static_cast<std::int64_t>(f.h),
              static_cast<std::int64_t>(desktop)})
          args.push_back(std::to_string(value));
        one.numbers.push_back(window.id);
        one.desktops.push_back(desktop);
      }
      if (one.numbers.empty()) continue;
      clients_.push_back(std::make_unique<RunningProcess>(X11_TEST_CLIENT, args, folder_.path()));
      one.process = clients_.back().get();
      if (!one.process->waitForOutput("waiting", kSettleLimit))
        throw std::runtime_error("the test client did not start: " + one.process->err());
      pids_[application.pid] = one.process->pid();
      started.push_back(std::move(one));
    }
    std::map<xcb_window_t, std::uint32_t> expected;  // window → desktop
    for (auto one = started.rbegin(); one != started.rend(); ++one) {
      one->process->signal(SIGUSR1);
      if (!one->process->waitForOutput("window ", kSettleLimit,
                                       static_cast<int>(one->numbers.size())))
        throw std::runtime_error("the test client opened no windows: " + one->process->err());
      std::istringstream words(one->process->out());
      std::string word;
      for (std::size_t i = 0; i < one->numbers.size() && words >> word;) {
        if (word != "window") continue;
        words >> windows_[one->numbers[i]];
        expected[static_cast<xcb_window_t>(windows_[one->numbers[i]])] = one->desktops[i];
        ++i;
      }
    }
    // The window manager has taken a window once it lists it on its desktop.
    if (!testing::eventually(
            [&] {
              const auto listed = desktop_.clientList();
              return std::all_of(expected.begin(), expected.end(), [&](const auto& window) {
                return std::find(listed.begin(), listed.end(), window.first) != listed.end() &&
                       desktop_.desktopOf(window.first) == window.second;
              });
            },
            kSettleLimit))
      throw std::runtime_error("the window manager did not take every window");
  }

  // Leaves the X server as it was: no windows of ours, the desktops and the pointer as they were.
  void restore() {
    std::vector<xcb_window_t> ours;
    for (const auto& [world, number] : windows_) ours.push_back(static_cast<xcb_window_t>(number));
    for (auto& client : clients_) client->signal(SIGKILL);
    clients_.clear();  // reaps them
    const bool gone = testing::eventually(
        [&] {
          const auto listed = desktop_.clientList();
          return std::none_of(ours.begin(), ours.end(), [&](xcb_window_t w) {
            return std::find(listed.begin(), listed.end(), w) != listed.end();
          });
        },
        kSettleLimit);
    EXPECT_TRUE(gone) << "the window manager still lists windows of this test";
    try {
      desktop_.setDesktops(originalDesktops_.first, originalDesktops_.second);
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
    }
    desktop_.warpPointer(originalPointer_);
  }

  testing::TemporaryFolder folder_;
  SystemClock clock_;
  X11Desktop desktop_;
  WindowSystemBackend backend_;
  std::unique_ptr<DueEffects> effects_;
  std::vector<std::unique_ptr<RunningProcess>> clients_;
  std::map<std::int64_t, std::int64_t> windows_, pids_;
  std::map<std::string, std::string> uuids_;
  std::map<std::string, WindowFrame> monitorFrames_;
  std::pair<std::uint32_t, std::uint32_t> originalDesktops_;
  x11::Point originalPointer_;
};

}  // namespace

namespace testing {
STOWMERE_INSTANTIATE_WINDOW_SYSTEM_CONTRACT(
    X11, contractFactory<X11BackendUnderTest>("X11", {.desktopsPerDisplay = false,
                                                      .displaysAnywhere = false}));
}  // namespace testing

}  // namespace stowmere
