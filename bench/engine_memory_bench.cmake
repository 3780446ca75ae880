# The memory benchmark loads the engine library by absolute path and runs libtidy itself beside it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_TIDY REQUIRED IMPORTED_TARGET tidy)
target_link_libraries(engine_memory_bench PRIVATE qelvalidator_api PkgConfig::BENCH_TIDY ${CMAKE_DL_LIBS})
target_compile_definitions(engine_memory_bench PRIVATE QEL_BENCH_LIBRARY="$<TARGET_FILE:qelvalidator>")
add_dependencies(engine_memory_bench qelvalidator)
