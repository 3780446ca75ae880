// Putting a start and an end text around the selection of an edit view as one undo step, and
// writing a taken-out selection back line by line with an inserter item's line texts. The inserter
// commands decide which view and which texts (InserterCommands::insertText); this unit does the edit.
#pragma once

#include <cstdint>
#include <string>

class EditView;
class InserterItem;

// Bits of the insertion options.
namespace insert_options {
constexpr int kLineBreakAfter = 0x01;   // the view types a line break after the start text
constexpr int kKeepCase = 0x02;         // the upper-case option does not apply
constexpr int kUnindentAfter = 0x04;    // one backspace-or-unindent after that
constexpr int kSeparatingSpace = 0x80;  // a space before the start text after a non-blank
}  // namespace insert_options

// Whether an item has line texts: a program record with a text to put before or after each line.
bool hasLineTexts(const InserterItem* item);

// Inserts start before and end after the view's selection (both at the caret without one) as one
// undo step of its document; the enclosed text stays selected, the caret at the same end of it as
// before. With line texts the selection is written back line by line. The view's
// backspace-unindents setting is on for the duration and restored afterwards, also when the edit
// layer fails. Nothing without a view showing a document; the caller handles read-only documents.
void insertTextPairInView(EditView* view, std::u16string start, std::u16string end, const InserterItem* item,
                          int options);

// Writes a taken-out selection back at the caret: line by line with the item's line texts when it
// has them (*result gets bit 1), else unchanged. result may be null.
void insertTakenSelection(EditView* view, const std::u16string& text, const InserterItem* item, uint32_t* result);
