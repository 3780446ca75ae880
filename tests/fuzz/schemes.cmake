# The schemes library draws with Qt: the target runs a QApplication on the offscreen platform.
if(TARGET orvane_schemes)
  orvane_add_fuzz_target(schemes SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/schemes.cpp LIBS orvane_schemes)
endif()
