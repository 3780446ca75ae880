# The inserters build their menus with Qt: the target runs a QApplication on the offscreen platform.
if(TARGET orvane_document)
  orvane_add_fuzz_target(inserters SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/inserters.cpp LIBS orvane_document)
endif()
