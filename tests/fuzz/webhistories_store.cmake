if(TARGET orvane_web)
  orvane_add_fuzz_target(webhistories_store SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/webhistories_store.cpp LIBS orvane_web)
endif()
