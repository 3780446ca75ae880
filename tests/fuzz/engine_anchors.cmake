# The engine's inner units are linked directly (the shared library exports only its entry points).
if(TARGET qelvalidator_fuzzing)
  orvane_add_fuzz_target(engine_anchors SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/engine_anchors.cpp LIBS qelvalidator_fuzzing)
else()
  orvane_add_fuzz_target(engine_anchors SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/engine_anchors.cpp LIBS qelvalidator_common)
endif()
