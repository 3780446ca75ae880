if(TARGET orvane_app)
  orvane_add_fuzz_target(updatecheck_reply SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/updatecheck_reply.cpp LIBS orvane_app)
endif()
