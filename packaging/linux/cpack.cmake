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
# The libraries the binaries link are found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Qt loads part of what the panel app needs at run time, where dpkg-shlibdeps can't see it: the
# QML modules its views import, the SVG icon engine and image format that draw the tray icon, and
# the X11 platform plugin. The packages that hold those files on the build machine are
# dependencies too (their names differ between releases: Debian 13 has the SVG plugins in a
# package of their own).
find_program(DPKG_QUERY_PROGRAM dpkg-query)
if(TARGET stowmere-app AND TARGET Qt6::qtpaths AND DPKG_QUERY_PROGRAM)
  get_target_property(qtpaths Qt6::qtpaths LOCATION)
  execute_process(COMMAND "${qtpaths}" --query QT_INSTALL_QML
                  OUTPUT_VARIABLE qt_qml OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND "${qtpaths}" --query QT_INSTALL_PLUGINS
                  OUTPUT_VARIABLE qt_plugins OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(runtime_files
      "${qt_qml}/QtQuick/qmldir" "${qt_qml}/QtQuick/Controls/Basic/qmldir"
      "${qt_qml}/QtQuick/Layouts/qmldir" "${qt_qml}/QtQuick/Templates/qmldir"
      "${qt_qml}/QtQuick/Window/qmldir" "${qt_qml}/QtQml/WorkerScript/qmldir"
      "${qt_plugins}/iconengines/libqsvgicon.so" "${qt_plugins}/imageformats/libqsvg.so"
      "${qt_plugins}/platforms/libqxcb.so")
  set(runtime_packages)
  foreach(file ${runtime_files})
    execute_process(COMMAND "${DPKG_QUERY_PROGRAM}" --search "${file}"
                    OUTPUT_VARIABLE owner OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE failed ERROR_QUIET)
    if(failed OR NOT owner MATCHES "^([^:, ]+)")
      message(WARNING "The panel app loads ${file} at run time, which no installed package holds: "
                      "the Debian package can't depend on it (scripts/bootstrap.sh installs it)")
      continue()
    endif()
    list(APPEND runtime_packages "${CMAKE_MATCH_1}")
  endforeach()
  list(REMOVE_DUPLICATES runtime_packages)
  list(SORT runtime_packages)
  list(JOIN runtime_packages ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
endif()

include(CPack)
