#pragma once

// The overlay on an X11 desktop: its windows on every desktop (EWMH), and Escape through a passive
// grab of that one key on the root window while the overlay shows, so that it cancels the apply
// even after the keyboard focus went to another window. Every other key goes where it went
// before.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <QAbstractNativeEventFilter>
#include <xcb/xcb.h>

#include "ui/qt/overlay_windows.h"

namespace stowmere::qt {

class X11OverlayDesktop final : public OverlayDesktopIntegrating,
                                public QAbstractNativeEventFilter {
 public:
  // The integration for Qt's own X connection; nothing when the application doesn't run on X11.
  static std::unique_ptr<X11OverlayDesktop> forApplication();
  ~X11OverlayDesktop() override;

  void showOnEveryDesktop(QWindow& window) override;
  void listenForEscape(std::function<void()> pressed) override;
  void stopListeningForEscape() override;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  X11OverlayDesktop(xcb_connection_t* connection, xcb_window_t root);
  // A client message about `window` to the window manager (EWMH).
  void sendToWindowManager(xcb_window_t window, xcb_atom_t type,
                           const std::array<std::uint32_t, 5>& data);

  xcb_connection_t* connection_;
  xcb_window_t root_;
  xcb_atom_t desktopAtom_;
  xcb_atom_t stateAtom_;
  xcb_atom_t stickyAtom_;
  // The key codes that give Escape in the keyboard's mapping, grabbed while listening.
  std::vector<xcb_keycode_t> escapeKeys_;
  struct Grab {
    xcb_keycode_t code;
    std::uint16_t modifiers;
  };
  std::vector<Grab> grabbed_;
  std::function<void()> pressed_;
};

}  // namespace stowmere::qt
