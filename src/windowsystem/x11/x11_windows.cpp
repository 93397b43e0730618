/*
 * Reads the windows an EWMH window manager lists into the program's window records, and asks that
 * window manager to move, resize, maximize, minimize and re-desktop them. Reading is batched:
 * requestWindow sends every property request for a window, collectWindow waits on the replies, two
 * follow-up batches fill titles from WM_NAME and program names from WM_COMMAND or the client
 * leader, and the errors of windows found gone are dropped from the event queue. X11WindowSystem
 * keeps origin_ and an optional read-ahead batch ahead_ under mutex_; readAhead fills it,
 * monitors, desktopCount and readClient answer from it, and setWindowStates, moveWindowToSpace and
 * setWindowFrame call forgetAhead once they have read their window. Requests that change windows
 * are flushed by send, which reports whether the connection still works.
 */
#include "windowsystem/x11/x11_windows.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

#include <xcb/xcb_icccm.h>

#include "model/errors.h"
#include "model/text_folding.h"
#include "windowsystem/x11/x11_desktops.h"
#include "windowsystem/x11/x11_displays.h"

namespace stowmere::x11 {
namespace {

// The `_NET_WM_DESKTOP` value EWMH gives a window shown on all desktops; collectWindow also stores
// it for a sticky state, and readRecords and isWindowOnSpace read it as sticky.
constexpr std::uint32_t allDesktops = 0xFFFFFFFF;

// Builds the error only; each caller throws it.
StowmereError operationFailed(std::string sentence) {
  return StowmereError::windowSystemOperationFailed(std::move(sentence));
}

// Linear search of the reply's atom list; an empty list gives false.
bool contains(const xcb_ewmh_get_atoms_reply_t& atoms, xcb_atom_t atom) {
  return std::find(atoms.atoms, atoms.atoms + atoms.atoms_len, atom) !=
         atoms.atoms + atoms.atoms_len;
}

// Compares against the atoms the EWMH connection interned; any type outside these eight maps to
// other, so an unknown type still counts in the list roleOf receives.
WindowType typeOf(xcb_ewmh_connection_t* e, xcb_atom_t atom) {
  if (atom == e->_NET_WM_WINDOW_TYPE_NORMAL) return WindowType::normal;
  if (atom == e->_NET_WM_WINDOW_TYPE_DIALOG) return WindowType::dialog;
  if (atom == e->_NET_WM_WINDOW_TYPE_UTILITY) return WindowType::utility;
  if (atom == e->_NET_WM_WINDOW_TYPE_TOOLBAR) return WindowType::toolbar;
  if (atom == e->_NET_WM_WINDOW_TYPE_MENU) return WindowType::menu;
  if (atom == e->_NET_WM_WINDOW_TYPE_SPLASH) return WindowType::splash;
  if (atom == e->_NET_WM_WINDOW_TYPE_DOCK) return WindowType::dock;
  if (atom == e->_NET_WM_WINDOW_TYPE_DESKTOP) return WindowType::desktop;
  return WindowType::other;
}

// Clamps into the 32-bit range before the callers cast to unsigned: 3000000000 becomes 2147483647
// and -3000000000 becomes -2147483648.
std::int32_t asSigned(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// All requests about one window, issued before any reply is waited for.
struct WindowCookies {
  // requestWindow fills this by aggregate initialisation, so the field order here must match the
  // order of its calls.
  xcb_get_property_cookie_t pid, netName, windowClass, types, transient, desktop, state, allowed,
      hints, extents, leader, shadow;
  xcb_get_geometry_cookie_t geometry;
  xcb_translate_coordinates_cookie_t position;
};

// Sends fourteen requests and waits for none. The leader request asks for one 32-bit WINDOW value
// and the shadow request for four 32-bit CARDINALs; translating (0, 0) to the root gives the
// window's top-left in root coordinates.
WindowCookies requestWindow(X11Connection& connection, xcb_window_t window) {
  auto* c = connection.get();
  auto* e = connection.ewmh();
  return {xcb_ewmh_get_wm_pid(e, window),
          xcb_ewmh_get_wm_name(e, window),
          xcb_icccm_get_wm_class(c, window),
          xcb_ewmh_get_wm_window_type(e, window),
          xcb_icccm_get_wm_transient_for(c, window),
          xcb_ewmh_get_wm_desktop(e, window),
          xcb_ewmh_get_wm_state(e, window),
          xcb_ewmh_get_wm_allowed_actions(e, window),
          xcb_icccm_get_wm_normal_hints(c, window),
          xcb_ewmh_get_frame_extents(e, window),
          xcb_get_property(c, 0, window, connection.clientLeaderAtom(), XCB_ATOM_WINDOW, 0, 1),
          xcb_get_property(c, 0, window, connection.gtkFrameExtentsAtom(), XCB_ATOM_CARDINAL, 0, 4),
          xcb_get_geometry(c, window),
          xcb_translate_coordinates(c, window, connection.root(), 0, 0)};
}

// Collects every reply, even for a window found gone, so none is left waiting in xcb.
ClientWindow collectWindow(X11Connection& connection, xcb_window_t window,
                           const WindowCookies& cookies) {
  // Every field whose reply is missing or fails keeps ClientWindow's default.
  auto* c = connection.get();
  auto* e = connection.ewmh();
  ClientWindow client;
  client.id = window;

  std::uint32_t pid = 0;
  if (xcb_ewmh_get_wm_pid_reply(e, cookies.pid, &pid, nullptr)) client.pid = pid;

  xcb_ewmh_get_utf8_strings_reply_t netName{};
  if (xcb_ewmh_get_wm_name_reply(e, cookies.netName, &netName, nullptr)) {
    // The reply's strings are a byte run of strings_len, not NUL-terminated, so the length is
    // passed explicitly.
    client.title = validUTF8({netName.strings, netName.strings_len});
    xcb_ewmh_get_utf8_strings_reply_wipe(&netName);
  }
  xcb_icccm_get_wm_class_reply_t windowClass{};
  if (xcb_icccm_get_wm_class_reply(c, cookies.windowClass, &windowClass, nullptr)) {
    if (windowClass.class_name != nullptr) client.windowClass = validUTF8(windowClass.class_name);
    if (windowClass.instance_name != nullptr)
      client.windowInstance = validUTF8(windowClass.instance_name);
    xcb_icccm_get_wm_class_reply_wipe(&windowClass);
  }

  // Every listed type is kept in order, unknown ones as other, and roleOf decides from the whole
  // list together with the transient flag.
  std::vector<WindowType> types;
  xcb_ewmh_get_atoms_reply_t typeAtoms{};
  if (xcb_ewmh_get_wm_window_type_reply(e, cookies.types, &typeAtoms, nullptr)) {
    for (std::uint32_t i = 0; i < typeAtoms.atoms_len; ++i)
      types.push_back(typeOf(e, typeAtoms.atoms[i]));
    xcb_ewmh_get_atoms_reply_wipe(&typeAtoms);
  }
  xcb_window_t transientFor = XCB_NONE;
  // Only a WM_TRANSIENT_FOR naming an actual window makes the window transient; a property holding
  // none does not.
  const bool transient =
      xcb_icccm_get_wm_transient_for_reply(c, cookies.transient, &transientFor, nullptr) &&
      transientFor != XCB_NONE;
  client.role = roleOf(types, transient);

  // client.desktop stays empty when the property is missing, which readRecords treats as the
  // current desktop.
  std::uint32_t desktop = 0;
  if (xcb_ewmh_get_wm_desktop_reply(e, cookies.desktop, &desktop, nullptr))
    client.desktop = desktop;

  xcb_ewmh_get_atoms_reply_t state{};
  if (xcb_ewmh_get_wm_state_reply(e, cookies.state, &state, nullptr)) {
    // Each flag is true only when its atom appears in `_NET_WM_STATE`; without a reply all keep
    // their defaults.
    client.hidden = contains(state, e->_NET_WM_STATE_HIDDEN);
    client.fullscreen = contains(state, e->_NET_WM_STATE_FULLSCREEN);
    client.maximizedVertically = contains(state, e->_NET_WM_STATE_MAXIMIZED_VERT);
    client.maximizedHorizontally = contains(state, e->_NET_WM_STATE_MAXIMIZED_HORZ);
    // Some window managers mark sticky windows by state rather than by desktop.
    if (contains(state, e->_NET_WM_STATE_STICKY)) client.desktop = allDesktops;
    xcb_ewmh_get_atoms_reply_wipe(&state);
  }
  xcb_ewmh_get_atoms_reply_t allowed{};
  // Without an allowed-actions reply canMove and canResize keep their defaults.
  if (xcb_ewmh_get_wm_allowed_actions_reply(e, cookies.allowed, &allowed, nullptr)) {
    client.canMove = contains(allowed, e->_NET_WM_ACTION_MOVE);
    client.canResize = contains(allowed, e->_NET_WM_ACTION_RESIZE);
    xcb_ewmh_get_atoms_reply_wipe(&allowed);
  }
  xcb_size_hints_t hints{};
  if (xcb_icccm_get_wm_normal_hints_reply(c, cookies.hints, &hints, nullptr)) {
    const auto both = XCB_ICCCM_SIZE_HINT_P_MIN_SIZE | XCB_ICCCM_SIZE_HINT_P_MAX_SIZE;
    // Both flags must be set and min equal max in both dimensions, e.g. min 400x300 and max
    // 400x300; this overrides a resize action the window manager allowed.
    if ((hints.flags & both) == both && hints.min_width == hints.max_width &&
        hints.min_height == hints.max_height)
      client.canResize = false;
  }
  xcb_ewmh_get_extents_reply_t extents{};
  // Extents come in the order left, right, top, bottom.
  if (xcb_ewmh_get_frame_extents_reply(e, cookies.extents, &extents, nullptr))
    client.extents = {extents.left, extents.right, extents.top, extents.bottom};
  // The shadow property is used only when it holds exactly four 32-bit CARDINALs (16 bytes);
  // anything else leaves shadow and extents untouched.
  if (Reply<xcb_get_property_reply_t> shadow{xcb_get_property_reply(c, cookies.shadow, nullptr)};
      shadow && shadow->type == XCB_ATOM_CARDINAL && shadow->format == 32 &&
      xcb_get_property_value_length(shadow.get()) == 16) {
    // Left, right, top, bottom, as in `_NET_FRAME_EXTENTS`; only a shadow that leaves something
    // of the window is believed.
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(shadow.get()));
    const FrameExtents gtk{values[0], values[1], values[2], values[3]};
    // When accepted, extents then describe the frame with the shadow taken off, and moveResizeOf
    // later shifts requests by shadow.left and shadow.top to put it back.
    if (gtk.left < 1024 && gtk.right < 1024 && gtk.top < 1024 && gtk.bottom < 1024) {
      client.shadow = gtk;
      client.extents = {client.extents.left - gtk.left, client.extents.right - gtk.right,
                        client.extents.top - gtk.top, client.extents.bottom - gtk.bottom};
    }
  }

  // The leader is read only when the property holds exactly one 32-bit WINDOW value.
  if (Reply<xcb_get_property_reply_t> leader{xcb_get_property_reply(c, cookies.leader, nullptr)};
      leader && leader->type == XCB_ATOM_WINDOW && leader->format == 32 &&
      xcb_get_property_value_length(leader.get()) == 4) {
    client.leader = *static_cast<const xcb_window_t*>(xcb_get_property_value(leader.get()));
  }

  Reply<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(c, cookies.geometry, nullptr)};
  Reply<xcb_translate_coordinates_reply_t> position{
      xcb_translate_coordinates_reply(c, cookies.position, nullptr)};
  // A window is marked existing only when both geometry and translation replied; a window
  // destroyed since the request fails both and keeps exists false.
  if (geometry && position) {
    client.exists = true;
    // Position is the translated top-left in root coordinates, size the geometry's inner width and
    // height.
    client.geometry = {position->dst_x, position->dst_y, geometry->width, geometry->height};
  }
  return client;
}

// One cookie set per window, in the order of windows; collectWindows pairs them by index.
std::vector<WindowCookies> requestWindows(X11Connection& connection,
                                          const std::vector<xcb_window_t>& windows) {
  std::vector<WindowCookies> cookies;
  cookies.reserve(windows.size());
  for (const auto window : windows) cookies.push_back(requestWindow(connection, window));
  return cookies;
}

// The title from the older WM_NAME, asked only of the windows without `_NET_WM_NAME`: most
// applications set both, and a capture then costs one request less per window.
void readOlderTitles(xcb_connection_t* c, std::vector<ClientWindow>& clients) {
  // Holds pointers into clients; clients is not resized in this function, so they stay valid
  // across both loops.
  std::vector<std::pair<ClientWindow*, xcb_get_property_cookie_t>> pending;
  for (auto& client : clients) {
    // Only existing windows with no `_NET_WM_NAME` title are asked, and all requests go out before
    // the first reply is awaited.
    if (client.exists && client.title.empty())
      pending.emplace_back(&client, xcb_icccm_get_wm_name(c, client.id));
  }
  for (auto& [client, cookie] : pending) {
    xcb_icccm_get_text_property_reply_t name{};
    if (!xcb_icccm_get_wm_name_reply(c, cookie, &name, nullptr)) continue;
    // The older property is Latin-1 when its type is STRING, and most often UTF-8 otherwise.
    const std::string_view raw(name.name, name.name_len);
    // A property typed STRING goes through the Latin-1 conversion; every other type is taken as
    // UTF-8 and checked.
    client->title = name.encoding == XCB_ATOM_STRING ? utf8FromLatin1(raw) : validUTF8(raw);
    xcb_icccm_get_text_property_reply_wipe(&name);
  }
}

// WM_COMMAND's words: each one ends in a NUL byte.
std::vector<std::string> commandWords(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
  // Returns no words when the property is missing or not 8-bit.
  std::vector<std::string> words;
  Reply<xcb_get_property_reply_t> reply{xcb_get_property_reply(c, cookie, nullptr)};
  if (!reply || reply->format != 8) return words;
  const std::string_view raw(static_cast<const char*>(xcb_get_property_value(reply.get())),
                             static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
  std::size_t start = 0;
  while (start < raw.size()) {
    // A last word with no terminating NUL ends at the end of the value. For "xterm\0-e\0sh\0" the
    // words are "xterm", "-e", "sh"; the final NUL adds no empty word, but "a\0\0b" yields "a",
    // "", "b".
    const auto end = std::min(raw.find('\0', start), raw.size());
    words.push_back(utf8FromLatin1(raw.substr(start, end - start)));
    start = end + 1;
  }
  return words;
}

// The text after the last slash of the first word: "/usr/bin/xclock" gives "xclock", "xclock"
// stays as is, and an empty command gives an empty name.
std::string programName(const std::vector<std::string>& command) {
  if (command.empty()) return {};
  const auto& program = command.front();
  return program.substr(program.rfind('/') == std::string::npos ? 0 : program.rfind('/') + 1);
}

// What tells the program of a window that doesn't name its process: its WM_COMMAND, and where
// the window lacks them, its client leader's WM_CLASS and WM_COMMAND (ICCCM puts both on the
// leader, and Xt programs set them there). All asked in one batch.
void readProgramsOfUnnamedProcesses(xcb_connection_t* c, std::vector<ClientWindow>& clients) {
  // leaderClass is asked only when the window has no class of its own; both leader cookies stay
  // empty when the window has no separate leader.
  struct Pending {
    ClientWindow* client;
    xcb_get_property_cookie_t command;
    std::optional<xcb_get_property_cookie_t> leaderClass, leaderCommand;
  };
  std::vector<Pending> pending;
  for (auto& client : clients) {
    // Windows found gone and windows that name a process (pid above zero) are skipped.
    if (!client.exists || client.pid > 0) continue;
    // The length is counted in 32-bit units, so at most 16384 bytes of WM_COMMAND are read.
    Pending asked{
        &client,
        xcb_get_property(c, 0, client.id, XCB_ATOM_WM_COMMAND, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
        std::nullopt, std::nullopt};
    // A leader equal to the window itself would repeat the window's own requests, so only a
    // distinct leader is asked.
    if (client.leader != XCB_NONE && client.leader != client.id) {
      if (client.windowClass.empty()) asked.leaderClass = xcb_icccm_get_wm_class(c, client.leader);
      asked.leaderCommand = xcb_get_property(c, 0, client.leader, XCB_ATOM_WM_COMMAND,
                                             XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
    }
    pending.push_back(asked);
  }
  for (auto& asked : pending) {
    auto& client = *asked.client;
    // Every cookie taken above is answered here, leader ones included, so none is left waiting in
    // xcb.
    client.command = commandWords(c, asked.command);
    if (asked.leaderClass) {
      xcb_icccm_get_wm_class_reply_t leaderClass{};
      if (xcb_icccm_get_wm_class_reply(c, *asked.leaderClass, &leaderClass, nullptr)) {
        if (leaderClass.class_name != nullptr)
          client.windowClass = validUTF8(leaderClass.class_name);
        if (leaderClass.instance_name != nullptr)
          client.windowInstance = validUTF8(leaderClass.instance_name);
        xcb_icccm_get_wm_class_reply_wipe(&leaderClass);
      }
    }
    if (asked.leaderCommand) {
      auto leaderCommand = commandWords(c, *asked.leaderCommand);
      // The leader's command is used only when the window has none; it is still read either way to
      // consume the reply.
      if (client.command.empty()) client.command = std::move(leaderCommand);
    }
    // With no WM_CLASS anywhere, class and instance fall back to the program name: a command
    // "/usr/bin/xclock" gives "xclock" for both.
    if (client.windowClass.empty()) client.windowClass = programName(client.command);
    if (client.windowInstance.empty()) client.windowInstance = programName(client.command);
  }
}

// windows and cookies must have the same length and order. Per-window replies come first, then the
// two follow-up batches, and the queued errors are dropped last, after every request that could
// raise one.
std::vector<ClientWindow> collectWindows(X11Connection& connection,
                                         const std::vector<xcb_window_t>& windows,
                                         const std::vector<WindowCookies>& cookies) {
  std::vector<ClientWindow> clients;
  clients.reserve(windows.size());
  for (std::size_t i = 0; i < windows.size(); ++i)
    clients.push_back(collectWindow(connection, windows[i], cookies[i]));
  readOlderTitles(connection.get(), clients);
  readProgramsOfUnnamedProcesses(connection.get(), clients);
  // The errors for windows that were gone went to the event queue.
  connection.discardEvents();
  return clients;
}

// X window ids are 32-bit and never zero: 0, negatives and values above 4294967295 give nothing.
std::optional<xcb_window_t> windowOfNumber(std::int64_t windowNumber) {
  if (windowNumber <= 0 || windowNumber > std::int64_t{UINT32_MAX}) return std::nullopt;
  return static_cast<xcb_window_t>(windowNumber);
}

}  // namespace

// Without a pid the process is the negated client leader, or the window's own id, so windows of
// one leader group together and never equal a real pid: leader 20971521 gives -20971521.
std::int64_t processOf(const ClientWindow& client) {
  if (client.pid > 0) return client.pid;
  return -std::int64_t{client.leader != XCB_NONE ? client.leader : client.id};
}

// Keeps the list's order; a missing `_NET_CLIENT_LIST` throws rather than returning an empty list.
std::vector<xcb_window_t> readClientList(X11Connection& connection) {
  auto* e = connection.ewmh();
  xcb_ewmh_get_windows_reply_t list{};
  if (!xcb_ewmh_get_client_list_reply(e, xcb_ewmh_get_client_list(e, connection.screenNumber()),
                                      &list, nullptr)) {
    throw operationFailed(windowSystemMessages::displaysUnreadable());
  }
  std::vector<xcb_window_t> windows(list.windows, list.windows + list.windows_len);
  xcb_ewmh_get_windows_reply_wipe(&list);
  return windows;
}

std::vector<ClientWindow> readClientWindows(X11Connection& connection,
                                            const std::vector<xcb_window_t>& windows) {
  return collectWindows(connection, windows, requestWindows(connection, windows));
}

// The lock is released while reading the monitors, so two callers may both read; the later write
// wins.
Point X11WindowSystem::origin() {
  {
    std::lock_guard lock(mutex_);
    if (origin_) return *origin_;
  }
  const auto point = readMonitors(connection_).origin;
  std::lock_guard lock(mutex_);
  origin_ = point;
  return point;
}

// Each display read also refreshes the cached origin that origin() returns.
std::vector<DisplayDescriptor> X11WindowSystem::readDisplays() {
  const auto reading = readMonitors(connection_);
  std::lock_guard lock(mutex_);
  origin_ = reading.origin;
  return descriptorsOf(reading);
}

std::vector<ManagedSpace> X11WindowSystem::readSpaces(
    const std::vector<DisplayDescriptor>& displays) {
  const auto desktops = readDesktops(connection_);
  return spacesOfDisplays(displays, desktops.count, desktops.current);
}

std::vector<ManagedDisplay> X11WindowSystem::makeManagedDisplays(
    const std::vector<DisplayDescriptor>& displays, const std::vector<ManagedSpace>& spaces) {
  // The display under the pointer has the focus; the main display when it can't be told.
  std::optional<std::uint32_t> focused;
  // A failed pointer query leaves focused empty, and the main display is then the focused one.
  Reply<xcb_query_pointer_reply_t> pointer{xcb_query_pointer_reply(
      connection_.get(), xcb_query_pointer(connection_.get(), connection_.root()), nullptr)};
  if (pointer) {
    const auto at = origin();
    // The pointer is shifted into display-frame coordinates by the origin: root_x 2000 with origin
    // x 0 against a frame at x 1920, w 1920 falls in [1920, 3840) and focuses that display.
    const WindowFrame spot{double(pointer->root_x - at.x), double(pointer->root_y - at.y), 0, 0};
    for (const auto& display : displays) {
      const auto& f = display.frame;
      // Bounds are half-open, and when frames overlap the last display containing the point wins.
      if (spot.x >= f.x && spot.x < f.x + f.w && spot.y >= f.y && spot.y < f.y + f.h)
        focused = display.id;
    }
  }
  return combineManagedDisplays(displays, spaces, [&](const DisplayDescriptor& display) {
    return focused ? *focused == display.id : display.isMain;
  });
}

// Monitors, origin, desktops and spaces are read afresh on each call before the windows, so every
// record is placed against one consistent reading.
std::vector<ManagedWindow> X11WindowSystem::readRecords(
    const std::vector<xcb_window_t>& windows,
    const std::function<bool(const ClientWindow&)>& keep) {
  const auto reading = readMonitors(connection_);
  {
    std::lock_guard lock(mutex_);
    origin_ = reading.origin;
  }
  const auto displays = descriptorsOf(reading);
  const auto desktops = readDesktops(connection_);
  const auto spaces = spacesOfDisplays(displays, desktops.count, desktops.current);
  const auto clients = readClientWindows(connection_, windows);
  // The observer sees every client read, including gone and unlisted ones, before any filtering.
  if (observer_) observer_(clients);
  std::vector<ManagedWindow> records;
  for (const auto& client : clients) {
    // Gone windows, roles that are not listed, and windows rejected by keep produce no record.
    if (!client.exists || !client.role.listed || (keep && !keep(client))) continue;
    ManagedWindow record;
    record.id = client.id;
    record.pid = processOf(client);
    record.app = client.windowClass;
    record.title = client.title;
    record.frame = frameOfClient(client.geometry, client.extents, reading.origin);
    const auto display = displayOfFrame(record.frame, displays);
    record.display = display->index;
    record.isSticky = client.desktop == allDesktops;
    const bool onKnownDesktop =
        client.desktop && *client.desktop != allDesktops && *client.desktop < desktops.count;
    const std::int64_t desktop = onKnownDesktop ? *client.desktop : desktops.current;
    const auto spaceId = spaceIdOf({display->id, desktop});
    for (const auto& space : spaces) {
      // record.space stays at its default when no Space has the computed id.
      if (space.id == spaceId) record.space = space.index;
    }
    record.role = client.role.role;
    record.subrole = client.role.subrole;
    record.rootWindow = client.role.rootWindow;
    record.canMove = client.canMove;
    record.canResize = client.canResize;
    record.isNativeFullscreen = client.fullscreen;
    record.isMinimized = client.hidden;
    record.isMaximizedVertically = client.maximizedVertically;
    record.isMaximizedHorizontally = client.maximizedHorizontally;
    record.isHidden = false;
    // Visible means shown on the current desktop, or sticky, and not minimized.
    record.isVisible = (record.isSticky || desktop == desktops.current) && !client.hidden;
    records.push_back(std::move(record));
  }
  // Sorted by process then window id, so the negative pseudo-processes of processOf come before
  // real pids.
  std::sort(records.begin(), records.end(), [](const auto& a, const auto& b) {
    return a.pid != b.pid ? a.pid < b.pid : a.id < b.id;
  });
  return records;
}

std::vector<ManagedWindow> X11WindowSystem::readWindows(
    const std::optional<std::set<std::string>>& bundleIdentifiers) {
  const auto clients = readClientList(connection_);
  // No set means every window; with a set, a window whose identity_ yields nothing is excluded.
  if (!bundleIdentifiers) return readRecords(clients);
  return readRecords(clients, [&](const ClientWindow& client) {
    const auto identity = identity_(client);
    return identity && bundleIdentifiers->contains(*identity);
  });
}

ManagedWindow X11WindowSystem::readWindow(std::int64_t windowNumber) {
  const auto clients = readClientList(connection_);
  // The id must be in the client list first, so a non-client window such as a frame is reported as
  // not found rather than read.
  if (std::find(clients.begin(), clients.end(), windowNumber) == clients.end())
    throw StowmereError::windowNotFound(windowNumber);
  auto records = readRecords({static_cast<xcb_window_t>(windowNumber)});
  // Records come back empty when the window went away or its role is not listed.
  if (records.empty()) throw StowmereError::windowNotFound(windowNumber);
  return records.front();
}

namespace {

// The window manager's client windows, from a `_NET_CLIENT_LIST` request; none when it has none.
std::set<xcb_window_t> clientList(xcb_ewmh_connection_t* e, xcb_get_property_cookie_t cookie) {
  // A set for the membership tests of readAhead and readClient; a failed reply yields an empty
  // set, so every window then counts as unlisted.
  std::set<xcb_window_t> windows;
  xcb_ewmh_get_windows_reply_t list{};
  if (xcb_ewmh_get_client_list_reply(e, cookie, &list, nullptr)) {
    windows.insert(list.windows, list.windows + list.windows_len);
    xcb_ewmh_get_windows_reply_wipe(&list);
  }
  return windows;
}

}  // namespace

// An empty list clears the read-ahead batch. Window cookies, the desktop count and the client list
// are requested before readMonitors waits, so all share the round trips.
void X11WindowSystem::readAhead(const std::vector<std::int64_t>& windowNumbers) {
  std::optional<ReadingAhead> reading;
  if (!windowNumbers.empty()) {
    std::vector<xcb_window_t> windows;
    for (const auto number : windowNumbers) {
      // Numbers that cannot be X window ids are dropped without error.
      if (const auto window = windowOfNumber(number)) windows.push_back(*window);
    }
    // Every request goes out before the first reply is awaited.
    const auto cookies = requestWindows(connection_, windows);
    auto* e = connection_.ewmh();
    const auto countCookie = xcb_ewmh_get_number_of_desktops(e, connection_.screenNumber());
    const auto listCookie = xcb_ewmh_get_client_list(e, connection_.screenNumber());
    ReadingAhead batch;
    bool monitorsRead = true;
    try {
      batch.monitors = readMonitors(connection_);
    } catch (const Failure&) {
      // A monitor failure discards the whole batch below and clears ahead_, though every reply is
      // still collected.
      monitorsRead = false;
    }
    std::uint32_t count = 0;
    if (xcb_ewmh_get_number_of_desktops_reply(e, countCookie, &count, nullptr))
      batch.desktopCount = count;
    const auto listed = clientList(e, listCookie);
    auto clients = collectWindows(connection_, windows, cookies);
    // A window the window manager doesn't list is left out: it is read fresh, and not found.
    for (std::size_t i = 0; i < windows.size(); ++i) {
      // A window the manager doesn't list stays out of the batch, so readClient reads it fresh and
      // reports it not found.
      if (listed.contains(windows[i])) batch.clients.emplace(windows[i], std::move(clients[i]));
    }
    if (monitorsRead) reading = std::move(batch);
  }
  std::lock_guard lock(mutex_);
  ahead_ = std::move(reading);
  // The batch's origin also becomes the cached origin.
  if (ahead_) origin_ = ahead_->monitors.origin;
}

// Only the one window is dropped; the batch's monitors and desktop count stay in use.
void X11WindowSystem::forgetAhead(xcb_window_t window) {
  std::lock_guard lock(mutex_);
  if (ahead_) ahead_->clients.erase(window);
}

MonitorReading X11WindowSystem::monitors() {
  {
    std::lock_guard lock(mutex_);
    if (ahead_) return ahead_->monitors;
  }
  return readMonitors(connection_);
}

std::optional<std::int64_t> X11WindowSystem::desktopCount() {
  {
    std::lock_guard lock(mutex_);
    // A batch whose desktop count failed falls through to a fresh read.
    if (ahead_ && ahead_->desktopCount) return ahead_->desktopCount;
  }
  return readDesktopCount(connection_);
}

// Answers from the read-ahead batch when it holds the window, otherwise asks the server.
ClientWindow X11WindowSystem::readClient(std::int64_t windowNumber) {
  const auto window = windowOfNumber(windowNumber);
  if (!window) throw StowmereError::windowNotFound(windowNumber);
  {
    std::lock_guard lock(mutex_);
    if (ahead_) {
      if (const auto known = ahead_->clients.find(*window); known != ahead_->clients.end())
        return known->second;
    }
  }
  // The client list is asked for in the same round trip as the window: an X window that is no
  // application's (the root, a frame, a window its application withdrew) is not found either.
  auto* e = connection_.ewmh();
  const auto listCookie = xcb_ewmh_get_client_list(e, connection_.screenNumber());
  auto clients = readClientWindows(connection_, {*window});
  // The window must be both in the client list and still existing; either failing throws
  // windowNotFound.
  if (!clientList(e, listCookie).contains(*window) || !clients.front().exists)
    throw StowmereError::windowNotFound(windowNumber);
  return clients.front();
}

WindowFrame X11WindowSystem::readWindowFrame(std::int64_t windowNumber) {
  const auto client = readClient(windowNumber);
  const auto frame = frameOfClient(client.geometry, client.extents, origin());
  // A frame without positive width and height counts as no window.
  if (!(frame.w > 0 && frame.h > 0)) throw StowmereError::windowNotFound(windowNumber);
  return frame;
}

// True only when the window's display is the Space's display and its desktop matches, or it is
// sticky; an unknown Space id gives false.
bool X11WindowSystem::isWindowOnSpace(std::int64_t windowNumber, std::int64_t spaceId) {
  const auto client = readClient(windowNumber);
  const auto address = spaceAddressOf(spaceId);
  if (!address) return false;
  const auto reading = monitors();
  const auto display = displayOfFrame(
      frameOfClient(client.geometry, client.extents, reading.origin), descriptorsOf(reading));
  if (display->id != address->displayId) return false;
  // A window on all desktops is on every Space of its display.
  if (client.desktop == allDesktops) return true;
  return client.desktop && std::int64_t{*client.desktop} == address->desktop;
}

// Position and size are always sent together; width and height are raised to at least 1 and the
// position clamped to 32 bits.
void X11WindowSystem::moveResize(xcb_window_t window, const MoveResize& request) {
  // North-west gravity: the window manager puts the frame's top-left at (x, y). Source 2 says a
  // user's tool asks, which window managers honour over their placement policies. Every request
  // gives the position and the size: Fluxbox reads one without a size as a resize of the client to
  // the frame's height, and the window grows by its title bar.
  const auto flags = static_cast<xcb_ewmh_moveresize_window_opt_flags_t>(
      XCB_EWMH_MOVERESIZE_WINDOW_X | XCB_EWMH_MOVERESIZE_WINDOW_Y |
      XCB_EWMH_MOVERESIZE_WINDOW_WIDTH | XCB_EWMH_MOVERESIZE_WINDOW_HEIGHT);
  xcb_ewmh_request_moveresize_window(
      connection_.ewmh(), connection_.screenNumber(), window, XCB_GRAVITY_NORTH_WEST,
      XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, flags, static_cast<std::uint32_t>(asSigned(request.x)),
      static_cast<std::uint32_t>(asSigned(request.y)),
      static_cast<std::uint32_t>(std::max<std::int64_t>(request.width, 1)),
      static_cast<std::uint32_t>(std::max<std::int64_t>(request.height, 1)));
}

MoveResize X11WindowSystem::moveResizeOf(const ClientWindow& client, const WindowFrame& frame,
                                         Point at) {
  // `extents` already take the shadow off, so the size is the client's; the window manager puts
  // the client's own edge (its frame when it draws none) where it is asked, the shadow's width
  // before the visible frame.
  auto request = moveResizeFor(frame, client.extents, at);
  // A 20-pixel left shadow moves the request 20 pixels left, so the visible frame lands at the
  // asked x.
  request.x -= client.shadow.left;
  request.y -= client.shadow.top;
  return request;
}

void X11WindowSystem::changeMaximized(xcb_window_t window, bool vertically, bool horizontally,
                                      bool add) {
  auto* e = connection_.ewmh();
  // Vertical alone sends VERT, horizontal alone HORZ, both send VERT and HORZ in one message;
  // neither sends nothing.
  const xcb_atom_t first = vertically ? e->_NET_WM_STATE_MAXIMIZED_VERT
                                      : (horizontally ? e->_NET_WM_STATE_MAXIMIZED_HORZ : XCB_NONE);
  const xcb_atom_t second = vertically && horizontally ? e->_NET_WM_STATE_MAXIMIZED_HORZ : XCB_NONE;
  if (first == XCB_NONE) return;
  xcb_ewmh_request_change_wm_state(e, connection_.screenNumber(), window,
                                   add ? XCB_EWMH_WM_STATE_ADD : XCB_EWMH_WM_STATE_REMOVE, first,
                                   second, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
}

void X11WindowSystem::setWindowStates(std::int64_t windowNumber, const WindowStates& states) {
  const auto client = readClient(windowNumber);
  const auto window = static_cast<xcb_window_t>(windowNumber);
  forgetAhead(window);
  // The asked states are added and the others removed: vertical only adds VERT, then the remove
  // call gets (false, true) and removes HORZ; both true adds both and removes nothing.
  const bool vertically = states.maximizedVertically, horizontally = states.maximizedHorizontally;
  changeMaximized(window, vertically, horizontally, true);
  changeMaximized(window, !vertically, !horizontally, false);
  // Only minimizing is asked here; an unminimized state does not restore a hidden window.
  if (states.minimized && !client.hidden) {
    // ICCCM: a client message to the root asks the window manager to iconify the window. Some
    // window managers (Openbox) ignore it for a window on a desktop not shown, which is already
    // unmapped, but take `_NET_WM_STATE_HIDDEN` from a tool as the same request: both are sent.
    auto* e = connection_.ewmh();
    xcb_ewmh_request_change_wm_state(e, connection_.screenNumber(), window, XCB_EWMH_WM_STATE_ADD,
                                     e->_NET_WM_STATE_HIDDEN, XCB_NONE,
                                     XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = connection_.changeStateAtom();
    // The ICCCM change-state message carries the iconic state as its first value and is sent to
    // the root with the substructure masks so the window manager receives it.
    message.data.data32[0] = XCB_ICCCM_WM_STATE_ICONIC;
    xcb_send_event(connection_.get(), 0, connection_.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
  }
  // Both state changes and the iconify requests leave in this single flush.
  if (!send()) throw operationFailed(windowSystemMessages::sizeFailed());
}

// Flushes every queued request and reports whether the connection survived; a false return means
// the requests may not have reached the server.
bool X11WindowSystem::send() {
  xcb_flush(connection_.get());
  return connection_.usable();
}

void X11WindowSystem::moveWindowToSpace(std::int64_t windowNumber, std::int64_t spaceId) {
  const auto address = spaceAddressOf(spaceId);
  const auto reading = monitors();
  const auto displays = descriptorsOf(reading);
  const auto target = std::find_if(displays.begin(), displays.end(), [&](const auto& d) {
    return address && d.id == address->displayId;
  });
  const auto count = desktopCount();
  // address is checked inside the lambda, so a missing address leaves target at end and the test
  // stops before dereferencing it.
  if (target == displays.end() || !count || address->desktop >= *count)
    throw operationFailed(windowSystemMessages::moveFailed());
  ClientWindow client;
  try {
    client = readClient(windowNumber);
  } catch (const StowmereError&) {
    throw operationFailed(windowSystemMessages::moveFailed());
  }
  const auto window = static_cast<xcb_window_t>(windowNumber);
  forgetAhead(window);
  xcb_ewmh_request_change_wm_desktop(connection_.ewmh(), connection_.screenNumber(), window,
                                     static_cast<std::uint32_t>(address->desktop),
                                     XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
  const auto frame = frameOfClient(client.geometry, client.extents, reading.origin);
  const auto from = displayOfFrame(frame, displays);
  // A window already on the target display only changes desktop; otherwise its frame is carried to
  // the target display at the same size.
  if (from->id != target->id) {
    const auto moved = movedBetweenDisplays(frame, from->frame, target->frame);
    // The frame keeps its size, so the client's size is the one it has.
    moveResize(window, moveResizeOf(client, moved, reading.origin));
  }
  if (!send()) throw operationFailed(windowSystemMessages::moveFailed());
}

void X11WindowSystem::setWindowFrame(std::int64_t windowNumber, std::int64_t x, std::int64_t y,
                                     std::int64_t width, std::int64_t height) {
  const auto client = readClient(windowNumber);
  const auto window = static_cast<xcb_window_t>(windowNumber);
  forgetAhead(window);
  const WindowFrame frame{double(x), double(y), double(width), double(height)};
  // The request is computed in root coordinates with the cached origin, and includes the shadow
  // shift from moveResizeOf.
  const auto request = moveResizeOf(client, frame, origin());
  // First the position at the size the window has, so the size is then asked for where the window
  // will be (a window manager may bound it by the monitor), then position and size together. Both
  // leave in one write to the server.
  auto move = request;
  move.width = client.geometry.width;
  move.height = client.geometry.height;
  // The check comes before any request, so a window that cannot move receives nothing.
  if (!client.canMove) throw operationFailed(windowSystemMessages::positionFailed());
  // A maximized window keeps the monitor's size whatever it is asked: it is given back its
  // maximized states afterwards (setWindowStates) when the layout has them.
  if (client.maximizedVertically || client.maximizedHorizontally)
    changeMaximized(window, true, true, false);
  moveResize(window, move);
  // A window that cannot resize, or a size not above zero, still gets the move flushed, then
  // sizeFailed is thrown; positionFailed is thrown instead when the flush fails.
  if (!client.canResize || request.width <= 0 || request.height <= 0) {
    if (!send()) throw operationFailed(windowSystemMessages::positionFailed());
    throw operationFailed(windowSystemMessages::sizeFailed());
  }
  moveResize(window, request);
  // A connection that failed delivered neither, the move included.
  if (!send()) throw operationFailed(windowSystemMessages::positionFailed());
}

// Focus follows the pointer (makeManagedDisplays picks the display under it), so focusing a
// display warps the pointer to its centre.
void X11WindowSystem::focusDisplay(std::int64_t displayIndex) {
  MonitorReading reading;
  try {
    reading = readMonitors(connection_);
  } catch (const StowmereError&) {
    throw operationFailed(windowSystemMessages::displaySwitchFailed(displayIndex));
  }
  const auto display =
      std::find_if(reading.monitors.begin(), reading.monitors.end(),
                   [&](const auto& m) { return m.descriptor.index == displayIndex; });
  if (display == reading.monitors.end())
    throw operationFailed(windowSystemMessages::displayNotFound(displayIndex));
  const auto& f = display->descriptor.frame;
  // The centre is in display coordinates plus the origin: a frame at x 1920, w 1920 with origin x
  // 0 gives cx 2880.
  const auto cx = static_cast<std::int64_t>(f.x + f.w / 2) + reading.origin.x;
  const auto cy = static_cast<std::int64_t>(f.y + f.h / 2) + reading.origin.y;
  // The checked request waits for the server, so an error from the warp is caught here rather than
  // lost in the event queue.
  Reply<xcb_generic_error_t> error{xcb_request_check(
      connection_.get(),
      xcb_warp_pointer_checked(connection_.get(), XCB_NONE, connection_.root(), 0, 0, 0, 0,
                               static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy)))};
  if (error || !connection_.usable())
    throw operationFailed(windowSystemMessages::displaySwitchFailed(displayIndex));
}

}  // namespace stowmere::x11
