orvane_add_fuzz_target(regex_match SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/regex_match.cpp LIBS orvane_core)
