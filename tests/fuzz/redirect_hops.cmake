# The chain stops at the batch client's redirect limit (the batch layer's).
if(TARGET orvane_batch)
  orvane_add_fuzz_target(redirect_hops SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/redirect_hops.cpp LIBS orvane_batch)
endif()
