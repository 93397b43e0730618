# Language level, warnings and the optional sanitizers, shared by every target.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

option(STOWMERE_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(STOWMERE_BUILD_FUZZERS "Build the libFuzzer targets in fuzz/ (clang only)" OFF)

add_library(stowmere_compile_options INTERFACE)
add_library(Stowmere::CompileOptions ALIAS stowmere_compile_options)
target_compile_options(stowmere_compile_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Wnon-virtual-dtor
  -Wold-style-cast -Woverloaded-virtual -Wimplicit-fallthrough)

# Hardening, as Debian builds its packages (dpkg-buildflags with hardening=+all), for every target,
# Qt's generated code included. scripts/package.sh turns it on; the development and test builds
# leave it off so that they share their compiled objects. Never with the sanitizers, whose checks
# the fortified functions would bypass.
option(STOWMERE_HARDENING "Build with Debian's hardening flags (optimised Linux builds)" OFF)
if(STOWMERE_HARDENING AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT STOWMERE_SANITIZE
   AND NOT STOWMERE_BUILD_FUZZERS)
  include(CheckCXXCompilerFlag)
  set(optimised "$<CONFIG:RelWithDebInfo,Release,MinSizeRel>")
  add_compile_options("$<${optimised}:-U_FORTIFY_SOURCE>" "$<${optimised}:-D_FORTIFY_SOURCE=2>"
                      -fstack-protector-strong -fstack-clash-protection
                      -Wformat -Werror=format-security)
  check_cxx_compiler_flag(-fcf-protection STOWMERE_HAS_CF_PROTECTION)
  if(STOWMERE_HAS_CF_PROTECTION)
    add_compile_options(-fcf-protection)
  endif()
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()

if(STOWMERE_SANITIZE)
  target_compile_options(stowmere_compile_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(stowmere_compile_options INTERFACE -fsanitize=address,undefined)
endif()

# Fuzzing instruments every library for coverage and the sanitizers; only the fuzz targets
# themselves link libFuzzer (fuzz/CMakeLists.txt), so the libraries keep no main of their own.
if(STOWMERE_BUILD_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "STOWMERE_BUILD_FUZZERS needs clang (the fuzz preset uses clang++-19)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
