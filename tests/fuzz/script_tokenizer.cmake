orvane_add_fuzz_target(script_tokenizer SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/script_tokenizer.cpp LIBS orvane_script)
