# stowmere_add_library(<name> ALIAS <Alias> SOURCES ... [DEPENDS ...])
#
# One static library per source folder. Targets include headers by their path below src/
# ("model/profile.h"), so a header's folder always shows which layer it belongs to.
function(stowmere_add_library name)
  cmake_parse_arguments(ARG "" "ALIAS" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  add_library(${ARG_ALIAS} ALIAS ${name})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE Stowmere::CompileOptions ${ARG_PRIVATE_DEPENDS})
endfunction()
