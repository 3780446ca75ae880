# The regular-expression Find benchmark runs the real main window with the real engine library (loaded
# by absolute path) and needs the scheme files beside it, as the program does.
target_link_libraries(regexfind_window_bench PRIVATE orvane_editor orvane_document orvane_app ${CMAKE_DL_LIBS})
target_compile_definitions(regexfind_window_bench PRIVATE QEL_BENCH_LIBRARY="$<TARGET_FILE:qelvalidator>")
add_dependencies(regexfind_window_bench qelvalidator)
add_custom_command(TARGET regexfind_window_bench POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/app/ParserSchemes
          $<TARGET_FILE_DIR:regexfind_window_bench>/ParserSchemes)
