orvane_add_fuzz_target(paths SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/paths.cpp LIBS orvane_core)
