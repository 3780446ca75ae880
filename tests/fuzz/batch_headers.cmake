orvane_add_fuzz_target(batch_headers SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/batch_headers.cpp LIBS orvane_batch)
