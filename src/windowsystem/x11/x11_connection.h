#pragma once

// One connection to the X server, with the EWMH atoms interned and RandR checked. Requests on it
// are safe from any thread (xcb serialises them per connection); it selects no events, so nothing
// but errors of unchecked requests ever queue on it, and `discardEvents` drops those.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

namespace stowmere::x11 {

// Frees what xcb hands out with malloc (replies, errors, events).
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// X's error code for a window that is gone.
inline constexpr std::uint8_t badWindow = 3;
inline constexpr std::uint8_t badDrawable = 9;

class X11Connection {
 public:
  // Connects to `display` ("" for $DISPLAY). WindowSystemUnavailableError when the display can't
  // be opened or lacks RandR 1.5.
  explicit X11Connection(const std::string& display);
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  xcb_connection_t* get() const { return connection_; }
  xcb_ewmh_connection_t* ewmh() { return &ewmh_; }
  xcb_window_t root() const { return root_; }
  int screenNumber() const { return screenNumber_; }
  xcb_atom_t edidAtom() const { return edid_; }
  // ICCCM's WM_CLIENT_LEADER: the window that stands for a client's whole session.
  xcb_atom_t clientLeaderAtom() const { return clientLeader_; }
  // The invisible margin (shadow) that GTK draws around a client-side decorated window.
  xcb_atom_t gtkFrameExtentsAtom() const { return gtkFrameExtents_; }
  // ICCCM's WM_CHANGE_STATE: asks the window manager to minimize (iconify) a window.
  xcb_atom_t changeStateAtom() const { return changeState_; }
  // False once the server has closed the connection.
  bool usable() const { return xcb_connection_has_error(connection_) == 0; }
  // Drops errors that unchecked requests left in the queue.
  void discardEvents();

 private:
  xcb_connection_t* connection_ = nullptr;
  xcb_ewmh_connection_t ewmh_{};
  bool ewmhReady_ = false;
  xcb_window_t root_ = 0;
  int screenNumber_ = 0;
  xcb_atom_t edid_ = XCB_ATOM_NONE;
  xcb_atom_t clientLeader_ = XCB_ATOM_NONE;
  xcb_atom_t gtkFrameExtents_ = XCB_ATOM_NONE;
  xcb_atom_t changeState_ = XCB_ATOM_NONE;
};

}  // namespace stowmere::x11
