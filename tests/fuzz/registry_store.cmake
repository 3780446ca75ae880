orvane_add_fuzz_target(registry_store SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/registry_store.cpp LIBS orvane_platform)
