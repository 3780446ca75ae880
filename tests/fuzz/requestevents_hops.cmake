# The events call the engine through the program's entry-point table (the application layer's).
if(TARGET orvane_web)
  orvane_add_fuzz_target(requestevents_hops SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/requestevents_hops.cpp LIBS orvane_web)
endif()
