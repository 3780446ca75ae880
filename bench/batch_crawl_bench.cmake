# The crawl benchmark runs orvane-batch and Debian's linkchecker against the fixture server.
target_compile_definitions(batch_crawl_bench PRIVATE ORVANE_BATCH="$<TARGET_FILE:orvane-batch>"
  QEL_BENCH_SERVER_SCRIPT="${CMAKE_SOURCE_DIR}/tests/engine/linkcheck_server.py")
add_dependencies(batch_crawl_bench orvane-batch)
