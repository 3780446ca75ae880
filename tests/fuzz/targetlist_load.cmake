orvane_add_fuzz_target(targetlist_load SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/targetlist_load.cpp LIBS orvane_batch)
