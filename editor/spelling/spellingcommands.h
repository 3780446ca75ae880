// Spell checking: the check, live spelling marks and the spelling menus.
#pragma once

#include <functional>
#include <memory>

#include "editor/windowframe.h"

class DialogSpellChecker;
class EditView;
class QAction;
class QMenu;
namespace orvane::platform {
class CustomDictionary;
}

class SpellingCommands : public CommandFamily {
 public:
  explicit SpellingCommands(WindowFrame& frame);

  // Makes the Tools and Options items, the main toolbar's split button and the editor toolbar's
  // button (once every menu exists).
  void makeItems();
  // The editor pop-up's Spell Check of the selection, made at its place in the pop-up's submenu.
  QAction* makeSelectionItem(QMenu* menu);
  // The check items follow whether the spell-check target view may be checked.
  void updateItems();

  // Spell Check (F7): the target view.
  void checkSpelling();
  // Spell Check All (Shift+F7): every document of the current tab strip.
  void checkSpellingOfAllDocuments();
  // The pop-up's Spell Check: the selection of the target view.
  void checkSpellingOfSelection();
  void showSpellingOptions();
  void toggleLiveSpelling();

  // Flag 1: view has a document that is neither read-only nor blank; flag 2: the same of the
  // spell-check target view. *state: the given view's bits (2 read-only, 1 blank), 0 for none.
  bool queryEditViewState(EditView* view, int flags, int* state);
  // The focused edit view showing a document (unless it is another view's read-only one), else
  // the current document's view.
  EditView* spellCheckTargetView();
  // The spell checker the commands use: the test's when set, else the window's.
  DialogSpellChecker* dialogSpellChecker();
  DialogSpellChecker* spellCheckerForTesting = nullptr;
  // The draw from 0 to 4 that offers the spelling tip on 3 (tests replace it; empty: random).
  static void setSpellingTipDrawForTesting(std::function<int()> draw);
  // The spelling tip was offered in this run.
  static inline bool spellingTipShown = false;

  QAction* ToolsSpellCheck = nullptr;
  QAction* ToolsSpellCheckAll = nullptr;
  QAction* OptionsLiveSpell = nullptr;
  QAction* OptionsSpellChecker = nullptr;
  QAction* SpellCheckBigBtn = nullptr;
  QAction* SpellCheckBtnItem = nullptr;
  QAction* SpellCheckSmallBtn = nullptr;

 private:
  // Flags: 1 the target view, 2 every document of the current tab strip, 4 more documents follow
  // (no end message), 8 the selection only. Lets no exception out (failures are status texts).
  void runSpellCheck(int flags);
  // 0; -3 no tab strip, -1 a strip without its tab list (flag 2).
  int spellCheckInWindow(int flags);
  // The first active custom dictionary whose file name contains name (case counted), or null.
  std::shared_ptr<orvane::platform::CustomDictionary> findCustomDictionary(const char16_t* name);
};
