orvane_add_fuzz_target(charset_value SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/charset_value.cpp LIBS orvane_core)
