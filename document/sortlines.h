// Sort Lines: the lines of an edit view's selection sorted with or without case, ascending or
// descending, put back in place of the selection as one undoable edit.
#pragma once

#include <string>
#include <string_view>

class EditView;

// Bits of the sort flags.
constexpr int kSortWithCase = 0x01;    // clear: without case (units folded to upper case)
constexpr int kSortDescending = 0x02;  // clear: ascending

// Splits text at CR, LF, CR LF and LF CR (a break at the very end adds no empty line), sorts the
// lines (with case: by UTF-16 unit; the order of equal lines is not fixed) and joins them with
// lineBreak; a text that ended with a break ends with exactly one lineBreak. *lineCount (when
// given) receives the number of lines sorted.
std::u16string sortTextLines(std::u16string_view text, int flags, std::u16string_view lineBreak,
                             unsigned* lineCount);

// Sorts the selected lines of the view with the document's own line break and shows
// "<n> line(s) sorted." in the status bar. Without a view or a selection nothing happens.
void sortSelectedLines(EditView* view, int flags);
