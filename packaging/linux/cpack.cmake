# CPack's Debian package of the installed tree (scripts/package.sh runs it; docs/packaging.md
# explains each choice). Included from ../CMakeLists.txt on Linux.

set(STOWMERE_PACKAGE_MAINTAINER "The Stowmere developers <packages@stowmere.app>" CACHE STRING
    "The Debian package's Maintainer")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME stowmere)
set(CPACK_PACKAGE_VENDOR "The Stowmere developers")
set(CPACK_PACKAGE_CONTACT "${STOWMERE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://stowmere.app")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "puts application windows back where they belong")
set(CPACK_PACKAGE_DESCRIPTION_FILE "${CMAKE_CURRENT_LIST_DIR}/description.txt")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES TRUE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # stowmere_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# The libraries the binaries link are found by dpkg-shlibdeps; the QML modules the panel's views
# import are loaded at run time, where it can't see them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET stowmere-app)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-templates, qml6-module-qtquick-window, qml6-module-qtqml-workerscript")
endif()

include(CPack)
