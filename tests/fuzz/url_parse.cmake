orvane_add_fuzz_target(url_parse SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/url_parse.cpp LIBS orvane_core)
