# The engine benchmark loads the engine library by absolute path and runs the "tidy" program beside it.
target_link_libraries(engine_validate_bench PRIVATE qelvalidator_api ${CMAKE_DL_LIBS})
target_compile_definitions(engine_validate_bench PRIVATE QEL_BENCH_LIBRARY="$<TARGET_FILE:qelvalidator>")
add_dependencies(engine_validate_bench qelvalidator)
