// The names of the new-document templates of one folder for the File > New menu, sorted without
// regard to case; and the reader of a results row's link column.
#pragma once

#include "core/pointerarray.h"
#include "core/strstoreexw.h"
#include "core/strstorew.h"

class QTreeWidgetItem;

// Adds to list, at their sorted places, the names (without ".txt") of the files of the folder that
// pattern names: a folder, "/" and "*.txt" (or "/More/*.txt"). The ending is tested without regard
// to case; folders, also when reached through a link, are skipped. Nothing is removed from list;
// a missing folder or an empty pattern adds nothing.
void listFolderFiles(PointerArrayManagerT<StrStoreExW>* list, const StrStoreW& pattern);
// Compares two names unit by unit with both folded to lower case; a null or empty text counts as
// empty. Negative, 0 or positive.
int compareFileNames(const StrStoreExW* a, const StrStoreExW* b);
// With flag 1 and an item, text becomes the item's third column ("" when it has none); otherwise
// text is left as it was.
void getListItemSubText(StrStoreW* text, QTreeWidgetItem* item, int flags);
