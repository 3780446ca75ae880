# The program's validation job over the engine library, loaded by absolute path.
target_link_libraries(validatedocument_bench PRIVATE orvane_document ${CMAKE_DL_LIBS})
target_compile_definitions(validatedocument_bench PRIVATE QEL_BENCH_LIBRARY="$<TARGET_FILE:qelvalidator>")
add_dependencies(validatedocument_bench qelvalidator)
