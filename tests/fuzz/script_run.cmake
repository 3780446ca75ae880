orvane_add_fuzz_target(script_run SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/script_run.cpp LIBS orvane_scriptrunner)
