# The selection tools' benchmark needs the editor layer's transforms and the document layer's sort.
target_link_libraries(selectiontools_bench PRIVATE orvane_editor orvane_document)
