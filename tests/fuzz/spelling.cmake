orvane_add_fuzz_target(spelling SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/spelling.cpp LIBS orvane_platform)
