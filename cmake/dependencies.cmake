# Every library comes from Debian's packages (scripts/bootstrap.sh installs them).

find_package(nlohmann_json 3.11 REQUIRED)
find_package(fmt 9 REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n)
find_package(CLI11 2 REQUIRED)
find_package(uriparser 0.9 REQUIRED)
find_package(Threads REQUIRED)
# Telemetry: libcurl uploads, SQLite keeps the unsent events.
find_package(CURL 7.85 REQUIRED)
find_package(SQLite3 3.31 REQUIRED)
# Linux's main loop, bus and session news come from libsystemd. Debian ships no CMake package for
# it; pkg-config finds it. Other systems (macOS) use the POSIX main loop and their own services.
find_package(PkgConfig REQUIRED)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
endif()

# The X11 window system (src/windowsystem/x11/) is built on Linux when XCB with its RandR, EWMH
# and ICCCM helpers is there; without them the build still works and `--window-system x11` says
# it isn't in this build.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  pkg_check_modules(XCB IMPORTED_TARGET xcb xcb-randr xcb-ewmh xcb-icccm)
endif()
set(STOWMERE_WITH_X11 ${XCB_FOUND})

# The panel app (`stowmere-app`: src/panelapp/, src/ui/qt/, src/ui/qml/) is built where Qt 6 Quick
# is there; without it everything else builds and the app is left out. STOWMERE_REQUIRE_APP (set by the CI
# presets) makes a missing Qt an error instead.
option(STOWMERE_REQUIRE_APP "Fail when Qt 6 Quick, which the panel app needs, is missing" OFF)
if(STOWMERE_REQUIRE_APP)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Gui Qml Quick QuickControls2 QuickTest Widgets Svg)
else()
  find_package(Qt6 6.4 QUIET COMPONENTS Gui Qml Quick QuickControls2 QuickTest Widgets Svg)
endif()
set(STOWMERE_WITH_QT ${Qt6_FOUND})

if(STOWMERE_BUILD_TESTS)
  find_package(GTest CONFIG REQUIRED)
endif()
if(STOWMERE_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
