orvane_add_fuzz_target(documenttextcursor SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/documenttextcursor.cpp
  UNITS ${CMAKE_SOURCE_DIR}/document/documenttextcursor.cpp LIBS orvane_core)
