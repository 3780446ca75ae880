# The edit-document benchmark needs the document layer (Qt and QScintilla).
target_link_libraries(editdocument_bench PRIVATE orvane_document)
