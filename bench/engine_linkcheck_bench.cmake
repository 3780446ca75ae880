# The link-checker benchmark loads the engine library by absolute path, serves its page with the link
# checker tests' fixture server and runs Debian's "linkchecker" on the same page.
target_link_libraries(engine_linkcheck_bench PRIVATE qelvalidator_api ${CMAKE_DL_LIBS})
target_compile_definitions(engine_linkcheck_bench PRIVATE QEL_BENCH_LIBRARY="$<TARGET_FILE:qelvalidator>"
  QEL_BENCH_SERVER_SCRIPT="${CMAKE_SOURCE_DIR}/tests/engine/linkcheck_server.py")
add_dependencies(engine_linkcheck_bench qelvalidator)
