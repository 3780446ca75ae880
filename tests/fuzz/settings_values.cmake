orvane_add_fuzz_target(settings_values SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/settings_values.cpp LIBS orvane_core)
