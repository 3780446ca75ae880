orvane_add_fuzz_target(http_headers SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/http_headers.cpp LIBS orvane_platform)
