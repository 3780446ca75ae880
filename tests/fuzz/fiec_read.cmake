orvane_add_fuzz_target(fiec_read SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fiec_read.cpp LIBS orvane_document)
