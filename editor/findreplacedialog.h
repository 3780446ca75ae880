// The find and replace dialog of the edit views: it proposes the selection or the word at the caret,
// offers the find and replace histories newest first, the five options, the direction, the start
// and (replacing) the bounds, runs the first search or replace on the view, and writes the user's
// choices and the histories back into the one dialog record of the window. Its outcome: 0 found, 1
// not found, 2 cancelled (a bad pattern, reported in a plain-text box, counts as cancelled), 3 a
// Find still under way in the background.
//
// The asking is split from the doing: FindDialogUi asks the user (the Qt dialog, or a script in the
// tests) and runFindReplaceDialog does the rest the same way for both.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "editor/idletasks.h"

class EditView;
class QWidget;

// What the user chose in the dialog.
struct FindDialogChoice {
  enum Action { Cancel, Find, Replace, ReplaceAll };
  Action action = Cancel;
  std::u16string search;
  std::u16string replace;
  uint8_t options = 0;           // search_options bits
  uint8_t direction = 0;         // 0 forward, 1 backward
  uint8_t start = 0;             // 0 the caret, 1 the text's start (its end backward)
  uint8_t replaceAllBounds = 0;  // 0 all text, 1 the selection
  int width = 0;                 // the dialog's width when it closed (0: unknown)
};

class FindDialogUi {
 public:
  enum Mode { FindMode, ReplaceMode, ReplaceAllMode };
  virtual ~FindDialogUi() = default;
  // Shows the dialog over owner with the record's settings and histories and the proposed text.
  virtual FindDialogChoice ask(QWidget* owner, const QString& caption, Mode mode, const std::u16string& proposed,
                               const SearchOptions& options) = 0;
};

// The Qt dialog: keeps its position until the program ends and takes its width from the record.
std::unique_ptr<FindDialogUi> makeFindDialogUi();

// How the outcome's messages and questions reach the user.
struct FindDialogServices {
  // A bad pattern's message (plain text).
  std::function<void(const std::u16string& message)> reportBadPattern;
  // Confirm replace's question for one match: 0 Yes, 1 No, 2 All, 3 Cancel.
  std::function<int(EditView* view, int start, int end)> confirmReplace;
};

// The selected text, else the word at the caret, as the dialog proposes it (a selection over more
// than one line proposes nothing).
std::u16string proposedSearchText(EditView* view);

// Puts text at the front of a history (removing an equal older entry).
void addToHistory(std::vector<std::u16string>& history, const std::u16string& text);

// Opens the dialog through ui and carries out the choice on the view: 0 found (or replaced), 1 not
// found, 2 cancelled, 3 a Find that goes on in the background (EditView::searchPending). The
// replace modes set LastNumberOfReplacements and WasReplaceAllChosen. EEditReadOnlyError from a
// replace passes through.
int runFindReplaceDialog(FindDialogUi& ui, QWidget* owner, const QString& caption, FindDialogUi::Mode mode,
                         EditView* view, SearchOptions& options, const FindDialogServices& services);
