#pragma once

// WindowSystemControlling over an EWMH window manager: the client windows of
// `_NET_CLIENT_LIST`, read with all their properties in one pipelined batch (every request for
// every window first, then the replies), so a desktop with hundreds of windows reads in a few
// round trips; moves and resizes asked of the window manager with EWMH client messages.
//
// What the records say on X11:
// - `app` is the class part of WM_CLASS (the client leader's when the window has none, else the
//   program of WM_COMMAND); the title is `_NET_WM_NAME`, else WM_NAME.
// - `pid` is `_NET_WM_PID`. Most Xt and Motif programs (xcalc, xeyes, xclock …) don't publish it:
//   their windows get a stand-in, negative so that it is never a real process, unique to the X
//   client that owns the window (`processOf`), so two such programs are never taken for one.
// - role and subrole come from `_NET_WM_WINDOW_TYPE` and WM_TRANSIENT_FOR (`roleOf`); panels and
//   the desktop background are no application's windows and are left out.
// - canMove and canResize from `_NET_WM_ALLOWED_ACTIONS` (all allowed without it); a window whose
//   minimum and maximum size are the same can't be resized.
// - A window on all desktops (`_NET_WM_DESKTOP` 0xFFFFFFFF) is sticky and counted on the current
//   desktop's Space. `_NET_WM_STATE_HIDDEN` is minimized (X11 has no hidden applications);
//   `_NET_WM_STATE_FULLSCREEN` is full screen, reported as isNativeFullscreen, while no Space is
//   ever a full-screen Space. `_NET_WM_STATE_MAXIMIZED_VERT` and `_HORZ` are the maximized states,
//   given back after the frame by setWindowStates (with ICCCM's WM_CHANGE_STATE to minimize).
// - A client-side decorated window (GTK's) draws an invisible shadow around its visible frame
//   and says how wide in `_GTK_FRAME_EXTENTS`: frames are the visible ones, without the shadow,
//   so a layout saved under a compositor lands right without one.
// - The window's display is the one under its frame's centre; its Space is its desktop there.
// - The display with the focus (the "menu bar" elsewhere) is the one under the pointer;
//   focusDisplay warps the pointer to a display's centre.

#include <functional>
#include <map>
#include <mutex>

#include "windowsystem/window_system_controlling.h"
#include "windowsystem/x11/x11_connection.h"
#include "windowsystem/x11/x11_displays.h"
#include "windowsystem/x11/x11_layout.h"

namespace stowmere::x11 {

// What one client window says about itself, as read.
struct ClientWindow {
  xcb_window_t id = 0;
  bool exists = false;  // false for a window gone before its geometry was read
  std::int64_t pid = 0;  // `_NET_WM_PID`, 0 when the window doesn't say
  std::string title;
  // WM_CLASS's class and instance parts ("Gnome-text-editor", "gnome-text-editor"). A window
  // without one has its client leader's, else the program name from WM_COMMAND in both.
  std::string windowClass;
  std::string windowInstance;
  xcb_window_t leader = 0;           // WM_CLIENT_LEADER, 0 without one
  std::vector<std::string> command;  // WM_COMMAND (the window's, else its leader's); read only
                                     // for windows without `_NET_WM_PID`
  WindowRole role;
  std::optional<std::uint32_t> desktop;
  bool hidden = false;
  bool fullscreen = false;
  bool maximizedVertically = false;
  bool maximizedHorizontally = false;
  bool canMove = true;
  bool canResize = true;
  // From the client's edge to its visible frame's: the window manager's frame
  // (`_NET_FRAME_EXTENTS`) less the client's own shadow (`_GTK_FRAME_EXTENTS`, in `shadow`).
  FrameExtents extents;
  FrameExtents shadow;
  ClientGeometry geometry;
};

// The process a window's records name: `_NET_WM_PID` when the window gives it, else a stand-in
// for the X client that owns the window: its client leader's id (the window's own without a
// leader), negated. Window ids have at most 29 bits, so the stand-in fits a process identifier.
std::int64_t processOf(const ClientWindow& client);

// The client windows in `_NET_CLIENT_LIST` order; fails with “Connected displays couldn’t be
// read.” when the window manager publishes no list.
std::vector<xcb_window_t> readClientList(X11Connection& connection);
std::vector<ClientWindow> readClientWindows(X11Connection& connection,
                                            const std::vector<xcb_window_t>& windows);

class X11WindowSystem final : public WindowSystemControlling {
 public:
  // Which application a client window belongs to, as application identity names it; the
  // window class until told otherwise.
  using ClientIdentity = std::function<std::optional<std::string>(const ClientWindow&)>;

  explicit X11WindowSystem(X11Connection& connection)
      : connection_(connection), identity_([](const ClientWindow& client) {
          return client.windowClass.empty() ? std::nullopt
                                            : std::optional<std::string>(client.windowClass);
        }) {}
  // `readWindows` with a set of applications keeps the windows whose identity is in it.
  void setClientIdentity(ClientIdentity identity) { identity_ = std::move(identity); }
  // Told the client windows of every reading of windows, so that what was just read need not be
  // read again (application identity asks about the processes of the windows it was given).
  using ClientsObserver = std::function<void(const std::vector<ClientWindow>&)>;
  void setClientsObserver(ClientsObserver observer) { observer_ = std::move(observer); }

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
  bool keepsWindowStates() const override { return true; }
  void setWindowStates(std::int64_t windowNumber, const WindowStates& states) override;
  // Reads the windows, the monitors and the desktop count in one pipelined batch; questions about
  // those windows are answered from it until a request changes the window.
  void readAhead(const std::vector<std::int64_t>& windowNumbers) override;

 private:
  // A batch read ahead: what the server said when it was taken.
  struct ReadingAhead {
    MonitorReading monitors;
    std::optional<std::int64_t> desktopCount;
    std::map<xcb_window_t, ClientWindow> clients;  // only the window manager's client windows
  };

  // One client window, from the reading ahead when it holds the window, else read fresh;
  // windowNotFound when it is gone or the window manager doesn't list it as a client window.
  ClientWindow readClient(std::int64_t windowNumber);
  // The monitors and desktop count from the reading ahead while there is one, else fresh.
  MonitorReading monitors();
  std::optional<std::int64_t> desktopCount();
  // A request changed the window: later questions about it read it fresh.
  void forgetAhead(xcb_window_t window);
  // The records of `windows`, those that `keep` accepts when given.
  std::vector<ManagedWindow> readRecords(
      const std::vector<xcb_window_t>& windows,
      const std::function<bool(const ClientWindow&)>& keep = nullptr);
  // Queues `_NET_MOVERESIZE_WINDOW` with the position and the size; `send` writes it out.
  void moveResize(xcb_window_t window, const MoveResize& request);
  // The request that gives `client` the visible frame `frame`.
  MoveResize moveResizeOf(const ClientWindow& client, const WindowFrame& frame, Point at);
  // Queues `_NET_WM_STATE` adding (or removing) the maximized states asked for.
  void changeMaximized(xcb_window_t window, bool vertically, bool horizontally, bool add);
  // Writes the queued requests to the server; false when the connection failed.
  bool send();
  Point origin();

  X11Connection& connection_;
  ClientIdentity identity_;
  ClientsObserver observer_;
  std::mutex mutex_;  // guards origin_ and ahead_
  std::optional<Point> origin_;
  std::optional<ReadingAhead> ahead_;
};

}  // namespace stowmere::x11
