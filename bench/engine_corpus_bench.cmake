# The corpus benchmark loads the engine library by absolute path and runs libtidy itself beside it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_TIDY REQUIRED IMPORTED_TARGET tidy)
target_link_libraries(engine_corpus_bench PRIVATE qelvalidator_api PkgConfig::BENCH_TIDY Threads::Threads ${CMAKE_DL_LIBS})
target_compile_definitions(engine_corpus_bench PRIVATE QEL_BENCH_LIBRARY="$<TARGET_FILE:qelvalidator>")
add_dependencies(engine_corpus_bench qelvalidator)
# The driver process the benchmark times from outside (one engine or bare libtidy loop per process).
add_executable(engine_corpus_driver ${CMAKE_CURRENT_SOURCE_DIR}/engine_corpus_driver.cpp)
# It also runs libgumbo's parse alone (the engine's own build of it), the floor of the engine's HTML5 pages.
target_link_libraries(engine_corpus_driver PRIVATE qelvalidator_api PkgConfig::BENCH_TIDY qelvalidator_gumbo ${CMAKE_DL_LIBS})
target_include_directories(engine_corpus_driver PRIVATE ${CMAKE_SOURCE_DIR})
add_dependencies(engine_corpus_bench engine_corpus_driver)
target_compile_definitions(engine_corpus_bench PRIVATE QEL_BENCH_DRIVER="$<TARGET_FILE:engine_corpus_driver>")
