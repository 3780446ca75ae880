orvane_add_fuzz_target(updatereply SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/updatereply.cpp
  UNITS ${CMAKE_SOURCE_DIR}/editor/updatereply.cpp LIBS orvane_core)
