# Every library comes from Debian's packages (scripts/bootstrap.sh installs them).

find_package(nlohmann_json 3.11 REQUIRED)
find_package(fmt 9 REQUIRED)
find_package(ICU 72 REQUIRED COMPONENTS uc i18n)
find_package(CLI11 2 REQUIRED)
find_package(uriparser 0.9 REQUIRED)
find_package(Threads REQUIRED)
# Debian ships no CMake package for libsystemd; pkg-config finds it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)

if(STOWMERE_BUILD_TESTS)
  find_package(GTest CONFIG REQUIRED)
endif()
if(STOWMERE_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()
