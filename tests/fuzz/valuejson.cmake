orvane_add_fuzz_target(valuejson SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/valuejson.cpp LIBS orvane_script)
