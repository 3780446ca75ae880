# The selection tools' benchmark needs the editor layer's transforms and the document layer's sort,
# and runs the real main window with the real engine library (loaded by absolute path) and the
# scheme files beside it, as the program does.
target_link_libraries(selectiontools_bench PRIVATE orvane_editor orvane_document orvane_app ${CMAKE_DL_LIBS})
target_compile_definitions(selectiontools_bench PRIVATE QEL_BENCH_LIBRARY="$<TARGET_FILE:qelvalidator>")
add_dependencies(selectiontools_bench qelvalidator)
add_custom_command(TARGET selectiontools_bench POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/app/ParserSchemes
          $<TARGET_FILE_DIR:selectiontools_bench>/ParserSchemes)
