# The editor opening benchmark needs the document layer (Qt and QScintilla).
target_link_libraries(editoropen_bench PRIVATE orvane_document)
