# The report compiler runs in a job of the real application object (Qt's, on the offscreen
# platform) over the recording fake of the engine.
if(TARGET orvane_batch AND TARGET orvane_fakeengine)
  orvane_add_fuzz_target(report_writers SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/report_writers.cpp
    LIBS orvane_batch orvane_fakeengine)
endif()
