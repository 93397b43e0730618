// A client window for the X11 integration tests, under the test's control: its title, class,
// process identifier, position, size and whether it can be resized are exactly what the test
// asked for. It prints "window <id>" once mapped and stays until killed or the server goes away.
//
//   x11_test_client [--like-xt] [--ignore-startup-id] TITLE CLASS X Y WIDTH HEIGHT [fixed]
//                   [shadow=LEFT,RIGHT,TOP,BOTTOM]
//   x11_test_client [--like-xt] [--on-signal] --windows CLASS (TITLE X Y WIDTH HEIGHT DESKTOP)…
//
// The first form opens one window whose inside is WIDTH × HEIGHT. The second opens several
// windows of one process, each with the frame a user sees (decorations included) at X, Y, WIDTH ×
// HEIGHT on the 0-based EWMH desktop DESKTOP: the client asks the window manager for its frame
// extents before mapping and sizes its inside to fit. With --on-signal it prints "waiting" and
// connects only on SIGUSR1, so a test decides the order in which processes get their window ids.
// With --like-xt the windows behave as those of most Xt and Motif programs (xcalc, xeyes): no
// `_NET_WM_PID`, and a client leader window (never mapped) that holds WM_COMMAND.
// As GTK and Qt do, a client started with a startup-notification id (DESKTOP_STARTUP_ID) that
// ends in "_TIME<n>" gives its windows `_NET_WM_USER_TIME` n; --ignore-startup-id leaves that out
// (a program that takes the focus anyway). shadow= gives the window `_GTK_FRAME_EXTENTS`, as a
// client-side decorated GTK window has: the window is that much larger than its visible frame.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

namespace {

struct WindowWanted {
  std::string title;
  int x = 0, y = 0, width = 0, height = 0;
  std::optional<std::uint32_t> desktop;
  bool fixed = false;
  bool sizeIsFrame = false;  // WIDTH × HEIGHT include the window manager's frame
  std::vector<std::uint32_t> shadow;  // _GTK_FRAME_EXTENTS, when given
};

// The user time a startup-notification id hands on: the number after its last "_TIME".
std::optional<std::uint32_t> startupUserTime() {
  const char* id = std::getenv("DESKTOP_STARTUP_ID");
  if (id == nullptr) return std::nullopt;
  const std::string text(id);
  const auto at = text.rfind("_TIME");
  if (at == std::string::npos) return std::nullopt;
  return static_cast<std::uint32_t>(std::strtoul(text.c_str() + at + 5, nullptr, 10));
}

bool honourStartupId = true;

class Client {
 public:
  Client() : c_(xcb_connect(nullptr, nullptr)) {}
  ~Client() { xcb_disconnect(c_); }
  bool usable() const { return xcb_connection_has_error(c_) == 0; }

  // Makes the windows opened later name no process and point to a leader window that holds the
  // command line, as Xt does.
  void actLikeXt(int argc, char** argv) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    leader_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, leader_, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    std::string command;
    for (int i = 0; i < argc; ++i) command += std::string(argv[i]) + '\0';
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, leader_, XCB_ATOM_WM_COMMAND, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(command.size()), command.data());
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, leader_, atom("WM_CLIENT_LEADER"),
                        XCB_ATOM_WINDOW, 32, 1, &leader_);
  }

  xcb_window_t open(const WindowWanted& asked, const std::string& windowClass) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    const xcb_window_t window = xcb_generate_id(c_);
    const std::uint32_t values[] = {
        screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, screen->root,
                      static_cast<std::int16_t>(asked.x), static_cast<std::int16_t>(asked.y),
                      static_cast<std::uint16_t>(asked.width),
                      static_cast<std::uint16_t>(asked.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

    xcb_icccm_set_wm_name(c_, window, XCB_ATOM_STRING, 8,
                          static_cast<std::uint32_t>(asked.title.size()), asked.title.c_str());
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"),
                        atom("UTF8_STRING"), 8, static_cast<std::uint32_t>(asked.title.size()),
                        asked.title.c_str());
    // WM_CLASS is instance NUL class NUL.
    const std::string classes = windowClass + '\0' + windowClass + '\0';
    xcb_icccm_set_wm_class(c_, window, static_cast<std::uint32_t>(classes.size()), classes.c_str());
    if (leader_ == XCB_NONE) {
      const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL,
                          32, 1, &pid);
    } else {
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atom("WM_CLIENT_LEADER"),
                          XCB_ATOM_WINDOW, 32, 1, &leader_);
    }
    // The machine the process runs on, as Xlib's XSetWMProperties gives every window (and
    // _NET_WM_PID means little without it). Debian 13's wmctrl crashes on a window without it.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    xcb_icccm_set_wm_client_machine(c_, window, XCB_ATOM_STRING, 8,
                                    static_cast<std::uint32_t>(std::strlen(host)), host);
    if (honourStartupId) {
      if (const auto time = startupUserTime()) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_USER_TIME"),
                            XCB_ATOM_CARDINAL, 32, 1, &*time);
      }
    }
    if (asked.shadow.size() == 4) {
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atom("_GTK_FRAME_EXTENTS"),
                          XCB_ATOM_CARDINAL, 32, 4, asked.shadow.data());
    }
    // Set before mapping, the desktop is where the window manager puts the window.
    if (asked.desktop) {
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_DESKTOP"),
                          XCB_ATOM_CARDINAL, 32, 1, &*asked.desktop);
    }

    int width = asked.width, height = asked.height;
    if (asked.sizeIsFrame) {
      const auto extents = frameExtents(window, screen->root);
      width -= static_cast<int>(extents[0] + extents[1]);
      height -= static_cast<int>(extents[2] + extents[3]);
      const std::uint32_t size[] = {static_cast<std::uint32_t>(std::max(width, 1)),
                                    static_cast<std::uint32_t>(std::max(height, 1))};
      xcb_configure_window(c_, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    }
    // A user-given position, so the window manager keeps it instead of placing the window
    // itself; with the default north-west gravity the frame's top-left goes there.
    xcb_size_hints_t hints{};
    xcb_icccm_size_hints_set_position(&hints, 1, asked.x, asked.y);
    xcb_icccm_size_hints_set_size(&hints, 1, width, height);
    if (asked.fixed) {
      xcb_icccm_size_hints_set_min_size(&hints, width, height);
      xcb_icccm_size_hints_set_max_size(&hints, width, height);
    }
    xcb_icccm_set_wm_normal_hints(c_, window, &hints);
    xcb_map_window(c_, window);
    xcb_flush(c_);
    return window;
  }

  // Stays until the server goes away.
  void run() {
    while (xcb_generic_event_t* event = xcb_wait_for_event(c_)) std::free(event);
  }

 private:
  xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
  }

  // Left, right, top, bottom of the frame the window manager will draw: asked for with
  // _NET_REQUEST_FRAME_EXTENTS and awaited (5 s at most; none after that).
  std::vector<std::uint32_t> frameExtents(xcb_window_t window, xcb_window_t root) {
    const auto extentsAtom = atom("_NET_FRAME_EXTENTS");
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = window;
    request.type = atom("_NET_REQUEST_FRAME_EXTENTS");
    xcb_send_event(c_, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&request));
    xcb_flush(c_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (true) {
      auto* reply = xcb_get_property_reply(
          c_, xcb_get_property(c_, 0, window, extentsAtom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
      if (reply != nullptr && xcb_get_property_value_length(reply) == 16) {
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        std::vector<std::uint32_t> extents(values, values + 4);
        std::free(reply);
        return extents;
      }
      std::free(reply);
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {0, 0, 0, 0};
      // The window manager's answer is a PropertyNotify. It may already sit in xcb's queue,
      // read along with the reply above, where poll() would not see it.
      bool queued = false;
      while (xcb_generic_event_t* event = xcb_poll_for_queued_event(c_)) {
        queued = true;
        std::free(event);
      }
      if (queued) continue;
      pollfd descriptor{xcb_get_file_descriptor(c_), POLLIN, 0};
      poll(&descriptor, 1, static_cast<int>(left.count()));
      while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) std::free(event);
    }
  }

  xcb_connection_t* c_;
  xcb_window_t leader_ = XCB_NONE;
};

int usage() {
  std::fprintf(stderr,
               "usage: x11_test_client [--like-xt] [--ignore-startup-id] TITLE CLASS X Y WIDTH "
               "HEIGHT [fixed] [shadow=L,R,T,B]\n"
               "       x11_test_client --windows CLASS TITLE X Y WIDTH HEIGHT DESKTOP …\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string windowClass;
  std::vector<WindowWanted> wanted;
  const int fullArgc = argc;
  char** const fullArgv = argv;
  const bool likeXt = argc > 1 && std::strcmp(argv[1], "--like-xt") == 0;
  if (likeXt) {
    ++argv;
    --argc;
  }
  if (argc > 1 && std::strcmp(argv[1], "--ignore-startup-id") == 0) {
    honourStartupId = false;
    ++argv;
    --argc;
  }
  const bool onSignal = argc > 1 && std::strcmp(argv[1], "--on-signal") == 0;
  if (onSignal) {
    ++argv;
    --argc;
  }
  if (argc > 1 && std::strcmp(argv[1], "--windows") == 0) {
    if (argc < 3 || (argc - 3) % 6 != 0 || argc == 3) return usage();
    windowClass = argv[2];
    for (int i = 3; i < argc; i += 6) {
      wanted.push_back({argv[i],
                        std::atoi(argv[i + 1]),
                        std::atoi(argv[i + 2]),
                        std::atoi(argv[i + 3]),
                        std::atoi(argv[i + 4]),
                        static_cast<std::uint32_t>(std::atoi(argv[i + 5])),
                        false,
                        true,
                        {}});
    }
  } else {
    if (argc < 7) return usage();
    windowClass = argv[2];
    WindowWanted one{argv[1],
                     std::atoi(argv[3]),
                     std::atoi(argv[4]),
                     std::atoi(argv[5]),
                     std::atoi(argv[6]),
                     std::nullopt,
                     false,
                     false,
                     {}};
    for (int i = 7; i < argc; ++i) {
      if (std::strcmp(argv[i], "fixed") == 0) {
        one.fixed = true;
      } else if (std::strncmp(argv[i], "shadow=", 7) == 0) {
        unsigned l = 0, r = 0, t = 0, b = 0;
        if (std::sscanf(argv[i] + 7, "%u,%u,%u,%u", &l, &r, &t, &b) != 4) return usage();
        one.shadow = {l, r, t, b};
      } else {
        return usage();
      }
    }
    wanted.push_back(one);
  }

  if (onSignal) {
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigprocmask(SIG_BLOCK, &usr1, nullptr);
    std::printf("waiting\n");
    std::fflush(stdout);
    int signal = 0;
    sigwait(&usr1, &signal);
  }
  Client client;
  if (!client.usable()) return 1;
  if (likeXt) client.actLikeXt(fullArgc, fullArgv);
  for (const auto& asked : wanted) {
    std::printf("window %u\n", client.open(asked, windowClass));
    std::fflush(stdout);
  }
  client.run();
  return 0;
}
