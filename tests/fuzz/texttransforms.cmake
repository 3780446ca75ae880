orvane_add_fuzz_target(texttransforms SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/texttransforms.cpp LIBS orvane_core)
