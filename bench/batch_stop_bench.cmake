# The stop benchmark runs orvane-batch as a program (the fixture server's script is named for the
# shared bench header, which the benchmark does not start).
target_compile_definitions(batch_stop_bench PRIVATE ORVANE_BATCH="$<TARGET_FILE:orvane-batch>"
  QEL_BENCH_SERVER_SCRIPT="${CMAKE_SOURCE_DIR}/tests/engine/linkcheck_server.py")
add_dependencies(batch_stop_bench orvane-batch)
