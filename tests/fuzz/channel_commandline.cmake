if(TARGET orvane_app)
  orvane_add_fuzz_target(channel_commandline SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/channel_commandline.cpp LIBS orvane_app)
endif()
