# The stop benchmark runs orvane-batch as a program.
target_compile_definitions(batch_stop_bench PRIVATE ORVANE_BATCH="$<TARGET_FILE:orvane-batch>")
add_dependencies(batch_stop_bench orvane-batch)
