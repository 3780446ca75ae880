// Writing an edit view's selection: the new text takes the place of the selected range as one
// undo step and stays selected, the caret at the end of the selection where it was; a block
// (rectangular) selection goes back as a block. A read-only view or document refuses the write.
#pragma once

#include <string_view>

class EditView;

// The text of the read-only refusal (the Exception that setSelectedText throws).
inline constexpr const char16_t* kSelectionReadOnlyError = u"Cannot change the text: the document is read-only.";

// Replaces the view's selection with text (with no selection: inserts it at the caret and selects
// it). Throws Exception(kSelectionReadOnlyError) when the view or its document is read-only and
// does nothing without a view or a document.
void setSelectedText(EditView* view, std::u16string_view text);
// The same with the text given as UTF-8 (valid): a long text goes to the control without a
// conversion.
void setSelectedUtf8(EditView* view, std::string_view utf8);
