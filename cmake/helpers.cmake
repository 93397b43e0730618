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

# stowmere_add_apple_adapters(<target> SOURCES <file.mm> ... FRAMEWORKS <name> ...)
#
# Adds a library's Objective-C++ adapters, compiled with automatic reference counting, and links
# the Apple frameworks they call. Call it only inside if(APPLE).
function(stowmere_add_apple_adapters target)
  cmake_parse_arguments(ARG "" "" "SOURCES;FRAMEWORKS" ${ARGN})
  target_sources(${target} PRIVATE ${ARG_SOURCES})
  set_source_files_properties(${ARG_SOURCES} PROPERTIES COMPILE_OPTIONS -fobjc-arc)
  foreach(framework ${ARG_FRAMEWORKS})
    target_link_libraries(${target} PUBLIC "-framework ${framework}")
  endforeach()
endfunction()
