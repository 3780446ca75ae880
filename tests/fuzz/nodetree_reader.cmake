orvane_add_fuzz_target(nodetree_reader SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/nodetree_reader.cpp LIBS orvane_core)
