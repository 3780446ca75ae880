// The selection tools and line tools: the transforms of the editor pop-up's Selection submenu
// (and the Edit menu's, which shows the same items), the rewrite of the selected lines with the
// Enclose Lines commands, the sorts, and Indent and Unindent with their toolbar buttons and keys.
#pragma once

#include <string>

#include "editor/selectiontools.h"
#include "editor/windowframe.h"
#include "script/variablestore.h"

class EditView;
class QAction;
class QMenu;

class SelectionCommands : public CommandFamily {
 public:
  explicit SelectionCommands(WindowFrame& frame);

  // Makes the editor toolbar's Indent and Unindent buttons with the hidden items that give them
  // their keys, and the items of the editor pop-up's Selection submenu (menu) from Indent to
  // Change <>& to Entities with the separator after them.
  void makeItems(QMenu* menu);
  // Indent and Unindent follow whether the document may be written; the hidden Shift+Tab
  // Unindent whether a document view has the focus.
  void updateItems(bool writable, bool documentViewFocused);

  // The selection tools on the active view's selection. The item used (sender) becomes Repeat
  // Last's command; a document view as sender is Repeat Last itself.
  void capitalize(QObject* sender = nullptr);
  void lowercase(QObject* sender = nullptr);
  void uppercase(QObject* sender = nullptr);
  void invertCase(QObject* sender = nullptr);
  void convertToEntities(QObject* sender = nullptr);
  void convertNonAsciiToReferences(QObject* sender = nullptr);
  void convertAllToReferences(QObject* sender = nullptr);
  void convertReferencesToCharacters(QObject* sender = nullptr);
  void urlEncode(QObject* sender = nullptr);
  void urlDecode(QObject* sender = nullptr);
  void normalizeUnicodeFormC(QObject* sender = nullptr);
  void removeLineBreaks(QObject* sender = nullptr);
  void removeDoubleLineBreaks(QObject* sender = nullptr);
  void removeAllBlankLines(QObject* sender = nullptr);
  void removeExtraBlankLines(QObject* sender = nullptr);
  void removeWhitespaceCharacters(QObject* sender = nullptr);
  void removeDuplicateLines(QObject* sender = nullptr);
  void removeTags(QObject* sender = nullptr);
  // The whitespace at the ends, the starts, or both of each selected line.
  void trimLineEnds(QObject* sender = nullptr);
  void trimLineStarts(QObject* sender = nullptr);
  void trimLineStartsAndEnds(QObject* sender = nullptr);
  // The sorts of the selected lines, with or without case, ascending or descending.
  void sortLinesWithCaseAscending(QObject* sender = nullptr);
  void sortLinesWithCaseDescending(QObject* sender = nullptr);
  void sortLinesIgnoringCaseAscending(QObject* sender = nullptr);
  void sortLinesIgnoringCaseDescending(QObject* sender = nullptr);
  // Enclose Lines: each selected line in <li>, in <p>, or in an element the user names (Shift
  // reuses the name last confirmed); End Lines in <br>.
  void encloseLinesInListItem(QObject* sender = nullptr);
  void encloseLinesInParagraph(QObject* sender = nullptr);
  void encloseLinesInCustomElement(QObject* sender = nullptr);
  void endLinesInLineBreak();
  // The toolbar's Indent and Unindent of the selected block (Unindent only while a document view
  // has the focus).
  void indent();
  void unindent();

  // Rewrites each selected line of view (null: the active edit view) by flags (LineBlock*,
  // editor/selectiontools.h) with element as the element or prefix, and shows the count; 1 when
  // the selection was replaced. A read-only document's refusal is reported in an error box.
  int processLineBlock(EditView* view, const char16_t* element, int flags);
  // The indent and unindent of the selected lines (one undo step); smart: to the indentation of
  // the nearest non-blank line above.
  void shiftSelectedLines(EditView* view, bool indent, bool smart);

  // The element text last confirmed for Enclose Lines in a Custom Element (undefined at first).
  VariableStore customElementText;

  QAction* IndentBtn = nullptr;
  QAction* UnindentBtn = nullptr;
  QAction* HiddenIndentItem = nullptr;
  QAction* HiddenUnindentItem = nullptr;
  QAction* HiddenUnindent2Item = nullptr;
  QAction* EditorPopupEncloseInP = nullptr;

 private:
  // The frame of the selection tools: the active view's selection, Repeat Last, the transform,
  // the write (one undo step) and the status text.
  void runTool(QObject* sender, SelectionTool tool);
  // Makes the Selection submenu's items.
  void makeMenuItems(QMenu* menu);
};
