# The macOS application bundle: `stowmere-app` (the menu-bar agent with the panel, the settings
# window and the restore overlay) built as Stowmere.app with its information dictionary. Included
# from the top-level CMakeLists.txt on Apple platforms only; Linux builds never read this file.

# The oldest macOS the bundle says it runs on: the deployment target the build was configured
# with (the `macos` preset sets 14.0), or 14.0.
if(CMAKE_OSX_DEPLOYMENT_TARGET)
  set(STOWMERE_MINIMUM_MACOS_VERSION "${CMAKE_OSX_DEPLOYMENT_TARGET}")
else()
  set(STOWMERE_MINIMUM_MACOS_VERSION "14.0")
endif()
set(STOWMERE_BUNDLE_IDENTIFIER "app.stowmere.Stowmere" CACHE STRING
    "The application's bundle identifier")
set(STOWMERE_BUILD_NUMBER "${PROJECT_VERSION}" CACHE STRING
    "CFBundleVersion: the build number, increasing with every released build")
# Without a public signing key the bundle says updates are off, and no updater is ever created.
set(STOWMERE_UPDATES_PUBLIC_KEY "" CACHE STRING
    "Base64 Ed25519 public key that signs the update feed (empty: the bundle doesn't update itself)")

if(NOT TARGET stowmere-app)
  message(STATUS "Stowmere.app is not built: the panel app needs Qt 6 Quick")
  return()
endif()

# Property-list booleans for the template.
if(STOWMERE_UPDATES_PUBLIC_KEY)
  set(STOWMERE_PLIST_UPDATES_ENABLED "true")
else()
  set(STOWMERE_PLIST_UPDATES_ENABLED "false")
endif()
if(STOWMERE_TELEMETRY_ENABLED)
  set(STOWMERE_PLIST_TELEMETRY_ENABLED "true")
else()
  set(STOWMERE_PLIST_TELEMETRY_ENABLED "false")
endif()

set(STOWMERE_BUNDLE_EXECUTABLE "Stowmere")
configure_file("${CMAKE_CURRENT_LIST_DIR}/Info.plist.in"
               "${PROJECT_BINARY_DIR}/macos/Info.plist" @ONLY)

set_target_properties(stowmere-app PROPERTIES
  OUTPUT_NAME "${STOWMERE_BUNDLE_EXECUTABLE}"
  MACOSX_BUNDLE TRUE
  MACOSX_BUNDLE_INFO_PLIST "${PROJECT_BINARY_DIR}/macos/Info.plist")

