# The engine's HTML parser, libgumbo 0.10.1, built from its source (fetched and patched into the user's
# cache by tools/gumbo/fetch.sh) as a static library of the engine's own: optimised, without assertions
# but in the test build, its functions hidden so that its calls to one another are direct, and
# without its debug-trace calls. The sanitizers of the build apply to it as to the rest.
# orvane_gumbo_library(<target>) makes one such library; the engine's build without sanitizers makes a
# second one and turns them off there.
set(ORVANE_GUMBO_PREFIX "" CACHE PATH
  "A folder holding libgumbo 0.10.1's src/ and include/gumbo.h (empty: fetched by tools/gumbo/fetch.sh)")
orvane_dependency_prefix(_gumbo_prefix ORVANE_GUMBO_PREFIX tools/gumbo/fetch.sh "Fetching libgumbo's source")
if(NOT EXISTS ${_gumbo_prefix}/src/parser.c OR NOT EXISTS ${_gumbo_prefix}/include/gumbo.h)
  message(FATAL_ERROR "No libgumbo sources under ${_gumbo_prefix}")
endif()
message(STATUS "libgumbo: ${_gumbo_prefix}")
# Its licence goes with the engine library it is linked into.
install(FILES ${_gumbo_prefix}/COPYING DESTINATION lib/orvane/licenses RENAME libgumbo-COPYING)
file(GLOB _gumbo_inputs ${CMAKE_SOURCE_DIR}/tools/gumbo/*)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_gumbo_inputs})
set(ORVANE_GUMBO_SOURCES attribute.c char_ref.c error.c parser.c string_buffer.c string_piece.c tag.c tokenizer.c
  utf8.c util.c vector.c)
list(TRANSFORM ORVANE_GUMBO_SOURCES PREPEND ${_gumbo_prefix}/src/)

function(orvane_gumbo_library target)
  add_library(${target} STATIC ${ORVANE_GUMBO_SOURCES})
  # Another's code: its warnings are not ours to mend. -O2 comes after the build type's flags.
  target_compile_options(${target} PRIVATE -O2 -w)
  # Its assertions are on in the test build (with the sanitizers), so that the tests, fuzz targets
  # and random runs see its invariant checks fail; the program's build leaves them out.
  if(NOT ORVANE_SANITIZE)
    target_compile_definitions(${target} PRIVATE NDEBUG)
  endif()
  target_include_directories(${target} PRIVATE ${_gumbo_prefix}/src)
  target_include_directories(${target} SYSTEM INTERFACE ${_gumbo_prefix}/include)
  set_target_properties(${target} PROPERTIES C_STANDARD 99 C_EXTENSIONS ON C_VISIBILITY_PRESET hidden
    POSITION_INDEPENDENT_CODE ON)
endfunction()
