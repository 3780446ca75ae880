// Small state setters of documents that other parts of the program use: the maximum line length
// an edit document parses (the scratch pads after the options change). The document's own setters
// (the major-change chain, the results-stale flag, the browser page source) are Document
// members, documentstate.cpp.
#pragma once

class EditDocument;

// With a document and flags bit 0: the document parses lines up to the "EditorMaxLineLengthToParse"
// setting (2000 by default; 255 or less counts as 256).
void applyMaxLineLengthToParse(EditDocument* document, int flags);
