# The batch validation benchmark runs orvane-batch, tidy and the Nu checker as programs, and the
# engine library and libtidy itself beside them.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BATCH_BENCH_TIDY REQUIRED IMPORTED_TARGET tidy)
target_link_libraries(batch_validate_bench PRIVATE qelvalidator_api PkgConfig::BATCH_BENCH_TIDY ${CMAKE_DL_LIBS})
target_compile_definitions(batch_validate_bench PRIVATE QEL_BENCH_LIBRARY="$<TARGET_FILE:qelvalidator>"
  ORVANE_BATCH="$<TARGET_FILE:orvane-batch>"
  QEL_BENCH_SERVER_SCRIPT="${CMAKE_SOURCE_DIR}/tests/engine/linkcheck_server.py")
add_dependencies(batch_validate_bench qelvalidator orvane-batch)
