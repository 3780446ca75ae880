orvane_add_fuzz_target(clipboardjudgement SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/clipboardjudgement.cpp
  UNITS ${CMAKE_SOURCE_DIR}/editor/clipboardmonitor.cpp LIBS orvane_core)
