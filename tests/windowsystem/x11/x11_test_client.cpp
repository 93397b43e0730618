// A client window for the X11 integration tests, under the test's control: its title, class,
// process identifier, position, size and whether it can be resized are exactly what the test
// asked for. It prints "window <id>" once mapped and stays until killed or the server goes away.
//
//   x11_test_client TITLE CLASS X Y WIDTH HEIGHT [fixed]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fprintf(stderr, "usage: x11_test_client TITLE CLASS X Y WIDTH HEIGHT [fixed]\n");
    return 2;
  }
  const std::string title = argv[1], windowClass = argv[2];
  const auto x = static_cast<std::int16_t>(std::atoi(argv[3]));
  const auto y = static_cast<std::int16_t>(std::atoi(argv[4]));
  const auto width = static_cast<std::uint16_t>(std::atoi(argv[5]));
  const auto height = static_cast<std::uint16_t>(std::atoi(argv[6]));
  const bool fixed = argc > 7 && std::strcmp(argv[7], "fixed") == 0;

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 1;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, x, y, width, height, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

  const auto atom = [c](const char* name) {
    auto* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply->atom;
    std::free(reply);
    return value;
  };
  xcb_icccm_set_wm_name(c, window, XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(title.size()),
                        title.c_str());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"),
                      8, static_cast<std::uint32_t>(title.size()), title.c_str());
  // WM_CLASS is instance NUL class NUL.
  const std::string classes = windowClass + '\0' + windowClass + '\0';
  xcb_icccm_set_wm_class(c, window, static_cast<std::uint32_t>(classes.size()), classes.c_str());
  const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32,
                      1, &pid);
  // A user-given position, so the window manager keeps it instead of placing the window itself.
  xcb_size_hints_t hints{};
  xcb_icccm_size_hints_set_position(&hints, 1, x, y);
  xcb_icccm_size_hints_set_size(&hints, 1, width, height);
  if (fixed) {
    xcb_icccm_size_hints_set_min_size(&hints, width, height);
    xcb_icccm_size_hints_set_max_size(&hints, width, height);
  }
  xcb_icccm_set_wm_normal_hints(c, window, &hints);
  xcb_map_window(c, window);
  xcb_flush(c);

  std::printf("window %u\n", window);
  std::fflush(stdout);
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) std::free(event);
  xcb_disconnect(c);
  return 0;
}
