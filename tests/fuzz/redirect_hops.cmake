orvane_add_fuzz_target(redirect_hops SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/redirect_hops.cpp LIBS orvane_platform)
