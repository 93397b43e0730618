# CPack's disk image of Stowmere.app on a Mac (`cpack -G DragNDrop` in a build of the `macos`
# preset): the app and a link to /Applications to drag it onto. Reviewed on Linux, where it can't
# run; docs/packaging.md says what a release needs besides (signing, notarization).
# Included from ../CMakeLists.txt on Apple platforms.

set(CPACK_GENERATOR DragNDrop)
set(CPACK_PACKAGE_NAME Stowmere)
set(CPACK_PACKAGE_VENDOR "The Stowmere developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Puts application windows back where they belong")
# Stowmere-VERSION.dmg: the name the update feed's download address expects.
set(CPACK_PACKAGE_FILE_NAME "Stowmere-${PROJECT_VERSION}")
set(CPACK_DMG_VOLUME_NAME "Stowmere")
set(CPACK_DMG_FORMAT UDZO)
# The image's window shows the app beside the /Applications link.
set(CPACK_DMG_DS_STORE_SETUP_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/dmg-layout.applescript")
# A signed app must stay as signed: CPack's own strip would change its code.
set(CPACK_STRIP_FILES FALSE)

# Signing: with a Developer ID, the staged bundle is signed (hardened runtime, the entitlements,
# a secure timestamp) after its installation and before the image is made; the image itself is
# signed, notarized and stapled after (docs/packaging.md).
set(STOWMERE_CODESIGN_IDENTITY "" CACHE STRING
    "The Developer ID Application identity that signs Stowmere.app (empty: unsigned)")
if(STOWMERE_CODESIGN_IDENTITY)
  set(STOWMERE_ENTITLEMENTS "${PROJECT_SOURCE_DIR}/cmake/macos/Stowmere.entitlements")
  configure_file("${CMAKE_CURRENT_LIST_DIR}/sign-bundle.cmake.in"
                 "${PROJECT_BINARY_DIR}/packaging/sign-bundle.cmake" @ONLY)
  set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_BINARY_DIR}/packaging/sign-bundle.cmake")
endif()

include(CPack)
