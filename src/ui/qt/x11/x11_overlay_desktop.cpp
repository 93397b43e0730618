#include "ui/qt/x11/x11_overlay_desktop.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <QGuiApplication>
#include <QWindow>

namespace stowmere::qt {
namespace {

constexpr xcb_keysym_t kEscapeKeysym = 0xff1b;
// `_NET_WM_DESKTOP` for every desktop; the source of the requests is an application.
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;
constexpr std::uint32_t kFromApplication = 1;
constexpr std::uint32_t kAddState = 1;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
  Reply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(
          connection,
          xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
          nullptr),
      &std::free);
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The key codes whose symbols include `keysym`, from the server's keyboard mapping.
std::vector<xcb_keycode_t> keyCodesOf(xcb_connection_t* connection, xcb_keysym_t keysym) {
  const auto* setup = xcb_get_setup(connection);
  const int first = setup->min_keycode;
  const int count = setup->max_keycode - first + 1;
  Reply<xcb_get_keyboard_mapping_reply_t> mapping(
      xcb_get_keyboard_mapping_reply(
          connection,
          xcb_get_keyboard_mapping(connection, static_cast<xcb_keycode_t>(first),
                                   static_cast<std::uint8_t>(count)),
          nullptr),
      &std::free);
  std::vector<xcb_keycode_t> codes;
  if (!mapping || mapping->keysyms_per_keycode == 0) return codes;
  const auto* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
  const int perCode = mapping->keysyms_per_keycode;
  const int total = xcb_get_keyboard_mapping_keysyms_length(mapping.get());
  for (int code = 0; code < count && (code + 1) * perCode <= total; ++code) {
    for (int i = 0; i < perCode; ++i) {
      if (symbols[code * perCode + i] == keysym) {
        codes.push_back(static_cast<xcb_keycode_t>(first + code));
        break;
      }
    }
  }
  return codes;
}

}  // namespace

std::unique_ptr<X11OverlayDesktop> X11OverlayDesktop::forApplication() {
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return nullptr;
  auto* connection = x11->connection();
  const auto* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  if (screen == nullptr) return nullptr;
  return std::unique_ptr<X11OverlayDesktop>(new X11OverlayDesktop(connection, screen->root));
}

X11OverlayDesktop::X11OverlayDesktop(xcb_connection_t* connection, xcb_window_t root)
    : connection_(connection),
      root_(root),
      desktopAtom_(internAtom(connection, "_NET_WM_DESKTOP")),
      stateAtom_(internAtom(connection, "_NET_WM_STATE")),
      stickyAtom_(internAtom(connection, "_NET_WM_STATE_STICKY")),
      escapeKeys_(keyCodesOf(connection, kEscapeKeysym)) {
  qGuiApp->installNativeEventFilter(this);
}

X11OverlayDesktop::~X11OverlayDesktop() {
  stopListeningForEscape();
  qGuiApp->removeNativeEventFilter(this);
}

void X11OverlayDesktop::sendToWindowManager(xcb_window_t window, xcb_atom_t type,
                                            const std::array<std::uint32_t, 5>& data) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = type;
  std::copy(data.begin(), data.end(), event.data.data32);
  xcb_send_event(connection_, 0, root_,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
}

void X11OverlayDesktop::showOnEveryDesktop(QWindow& window) {
  const auto id = static_cast<xcb_window_t>(window.winId());
  // A mapped window moves by asking the window manager: on all desktops, and sticky for those
  // that keep stickiness as a state.
  sendToWindowManager(id, desktopAtom_, {kAllDesktops, kFromApplication, 0, 0, 0});
  sendToWindowManager(id, stateAtom_, {kAddState, stickyAtom_, 0, kFromApplication, 0});
  xcb_flush(connection_);
}

void X11OverlayDesktop::listenForEscape(std::function<void()> pressed) {
  pressed_ = std::move(pressed);
  if (!grabbed_.empty()) return;
  // Escape on its own, whatever Caps Lock and Num Lock are; Escape with other modifiers is left to
  // whoever binds it (window managers do, Alt-Escape for one).
  const std::uint16_t lockStates[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                      XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
  for (const auto code : escapeKeys_) {
    for (const auto modifiers : lockStates) {
      // Another client that holds one already keeps it: the overlay then has that Escape only
      // while one of its windows has the keyboard focus.
      const auto cookie = xcb_grab_key_checked(connection_, 1, root_, modifiers, code,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      if (auto* error = xcb_request_check(connection_, cookie)) {
        std::free(error);
        continue;
      }
      grabbed_.push_back({code, modifiers});
    }
  }
}

void X11OverlayDesktop::stopListeningForEscape() {
  pressed_ = nullptr;
  for (const auto& grab : grabbed_) xcb_ungrab_key(connection_, grab.code, root_, grab.modifiers);
  grabbed_.clear();
  xcb_flush(connection_);
}

bool X11OverlayDesktop::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || !pressed_) return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // Only real key presses: one another client sent (the high bit) is not the user's.
  if (event->response_type != XCB_KEY_PRESS) return false;
  const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
  // Presses while an overlay window has the focus reach that window, and Qt, as before.
  if (key->event != root_) return false;
  for (const auto& grab : grabbed_) {
    if (key->detail == grab.code) {
      pressed_();
      return true;
    }
  }
  return false;
}

}  // namespace stowmere::qt
