// What running an inserter item does, worked out from its record without touching a window: the
// start and end texts it inserts (with the XHTML, Shift and placeholder rules) and the argument
// list of the program it starts. The main window carries the plans out.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class InserterItem;
class InserterItemExtra;

// The texts an item puts around the selection and the insertion options that go with them.
struct InserterInsertPlan {
  bool insert = false;      // false: the item has no text to insert
  std::u16string start;
  std::u16string end;
  bool withRecord = false;  // the item's prepend and append texts apply (its text had a "|")
  int options = 0;          // 1, 2 and 0x80 from the flags, 2 for XHTML, 4 to remove the placeholder
};

// xhtml: the current document is XHTML; shiftDown: Shift is held now; hasSelection: the active
// control has a selection.
InserterInsertPlan planInserterInsertion(const InserterItem& item, bool xhtml, bool shiftDown, bool hasSelection);

// What the parameter template may use, asked for only when it names it.
struct InserterProgramInput {
  bool hasDocument = false;
  std::u16string documentPath;  // the current document's path or web address
  // The active control is an edit view and there is a current document: the selection can be read.
  bool canReadSelection = false;
  std::function<std::u16string()> selectedText;
  // The folder the engine names for root-relative references of a local document; empty for none.
  std::function<std::u16string(const std::u16string& documentPath)> rootFolder;
  std::function<bool(const std::u16string& path)> fileExists;
};

// The arguments built from the template; a non-empty error means the program must not start.
struct InserterProgramPlan {
  std::vector<std::u16string> arguments;
  std::u16string error;
};

// Splits the template once into arguments (blanks separate, double quotes group and are removed),
// then expands "%1" (the document's path), "%2" (the selection as a full path) and "%%" inside
// each argument, so that a path or selection with blanks or quotes stays one argument.
InserterProgramPlan buildInserterProgramArguments(const InserterItemExtra& extra, const InserterProgramInput& input);

// The template's arguments before expansion.
std::vector<std::u16string> splitParameterTemplate(std::u16string_view text);

// The status text of a program that could not be started (code 2 missing, 5 not executable, 0
// otherwise).
std::u16string inserterStartFailedText(int code, std::u16string_view program);
