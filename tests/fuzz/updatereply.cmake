orvane_add_fuzz_target(updatereply SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/updatereply.cpp LIBS orvane_editor)
