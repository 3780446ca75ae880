// Find Matching Tag, the end-tag completions (Insert Auto End Tag and the completion while typing)
// with the typing record they read, and the Insert Time/Date submenu's date and time stamps.
#pragma once

#include <string>

#include "editor/datetimestamps.h"
#include "editor/windowframe.h"

class EditView;
class QAction;
class QKeyEvent;
class QMenu;

class TagCommands : public CommandFamily {
 public:
  explicit TagCommands(WindowFrame& frame);

  // Makes Find Matching Tag and the items of the Insert Time/Date submenu (timeDateSubmenu), connects
  // Insert Auto End Tag (autoEndTag; both placed by the Tags menu's table), and sets the typing
  // watch on the document views, which give up their own bindings of the items' keys.
  void makeItems(QAction* autoEndTag, QMenu* timeDateSubmenu);
  // Find Matching Tag follows whether the document has text.
  void updateItems(bool hasText);
  void findMatchingTag();
  // The end tag of the nearest open element before the caret (run flags 1: the "</" is typed).
  void insertAutoEndTag(QObject* sender, unsigned runFlags = 0);
  // The Insert Time/Date items show what they insert now (as the submenu opens).
  void showTimeDateCaptions();
  void customizeTimeDateFormats();
  // The date and time item at index (menu order of kDateTimeStampItems).
  void insertDateTimeStamp(int index, QObject* sender);
  // The local time the date and time items read (empty: the system's).
  static void setLocalClockForTesting(LocalClock clock);
  // A document view's editor command ended (character: the one typed): the end-tag completions
  // while typing.
  void afterViewCommand(EditView* view, int character);
  // The typing record starts again.
  void forgetTyping();
  // A key that types the next character of the completed end tag, caret after it: the key is
  // taken and nothing inserted. Any other key ends the type-over.
  bool typeOverCompletedEndTag(QObject* watched, const QKeyEvent* key);
  QAction* SearchFindMatchingTag = nullptr;
  QAction* TagsInsertAutoEndTag = nullptr;
  QMenu* TagsInsertTimeDateSubmenu = nullptr;
  QAction* TagsDateTimeSetFormat = nullptr;
  // The characters typed since the last other editor command.
  std::u16string typedCharacters;
  // Where typing left the view: a change that is not the next typed character empties the record.
  EditView* typingView = nullptr;
  int typingCaret = -1;
  int typingLength = -1;
  bool typingResync = false;
  // The end tag typing "</" completed, while the user may still type it: its characters not yet
  // typed over, the view and the offset after it.
  std::u16string completedEndTagRest;
  EditView* completedEndTagView = nullptr;
  int completedEndTagEnd = -1;

 private:
  void noteTypingState(EditView* view);
  void autoTypeEndTag(EditView* view);
  // The Insert Time/Date submenu's stamp items, in the order of kDateTimeStampItems.
  QAction* timeDateItems_[8] = {};
};
