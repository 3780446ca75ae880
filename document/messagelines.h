// Marks from messages and the Line page: the line markers that colour the lines of a document's
// messages (Document::refreshMarkers, setLineMarker), the messages' lines read back from their
// bookmarks after edits (updateMessageLinesFromBookmarks), the Line page of the results window
// (updateLineMessagesList), the document's modified mark, and a walk over all open documents.
//
// A line marker is a line mark "line" + L (L from 0) of the document's line-marker collection whose
// value is the kind: 1 an error on the line, 2 a warning and no error, 3 another message. The
// options of the editor options' flag word decide which kinds are made (0x01000000 errors,
// 0x02000000 warnings, 0x00100000 messages) under the master bit 0x20000000.
#pragma once

#include "app/appservices.h"

// For each open document of the list (all slots in indexed mode, empty ones skipped): what 0
// re-derives its type; what with bit 2 rebuilds its line markers and afterwards asks the main
// window to refresh what shows them (updateInterface 0x4000000). Other values do nothing.
void refreshAllDocuments(const AppOwnedList* documents, int what);
