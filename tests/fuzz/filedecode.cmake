orvane_add_fuzz_target(filedecode SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/filedecode.cpp LIBS orvane_core)
