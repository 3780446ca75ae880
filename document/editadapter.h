// The edit-control adapter: the one set of free functions through which every subsystem drives the
// editor's views and documents (EditView, EditDocument) and the few plain Qt controls that share
// its clipboard and selection commands. Each dispatching function takes a plain QObject*, tests it
// in a fixed order (edit view, then edit document) and works in that kind's terms, or throws an
// Exception whose whole message is the function's ten-digit failure code. Also the cursor,
// navigation and insertion members over a view, the encoding description list, the text the
// engine's dictionary callback hands out, and the editor position marker store's interface.
//
// Positions, columns, offsets and lengths count UTF-16 units. All of it runs on the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QColor>

#include "app/appservices.h"
#include "core/strstorew.h"

class QObject;
class QPlainTextEdit;
class QTimer;
class QWidget;
class EditDocument;
class EditMarks;
class EditView;
class FileStoreW;
class StringArrayStoreW;

// A column and a line, both counted from 0.
struct EditPosition {
  int32_t column = 0;
  int32_t line = 0;
};

// ---- Dispatching members (failure codes in the comments) ----
// Undo, redo, the read-only, blank and selection tests, the caret and the line text also serve
// memos (QPlainTextEdit), with their own history.
void editAppendLine(QObject* control, const char16_t* text);  // "2017010900"
void editBeginUpdate(QObject* control);                       // "2017010901"
void editEndUpdate(QObject* control);                         // "2017010904"
bool editCanRedo(QObject* control);                           // "2017010902"; false for none
bool editCanUndo(QObject* control);                           // "2017010903"; false for none
void editRedo(QObject* control);                              // "2017010911"
void editUndo(QObject* control);                              // "2017010913"
void editClear(QObject* control);                             // "2017010914"
std::u16string editGetLineText(QObject* control, int line);   // "2017010905"
std::u16string editGetSelectedText(QObject* control);         // "2017010906"
EditDocument* editGetDocument(QObject* control);              // "2017010907"
bool editIsBlank(QObject* control);                           // "2017010908"; true for none
bool editIsReadOnly(QObject* control);                        // "2017010909"
bool editIsSelectionAvailable(QObject* control);              // "2017010910"
EditPosition editGetCaretPos(QObject* control);               // "2017010500"

// Clipboard and select-all: an edit view's own command; another widget's cut, copy or paste slot
// when it has one (line edits, text edits, editable combo boxes); nothing for anything else.
void editCopy(QObject* control);
void editCut(QObject* control);
void editPaste(QObject* control);
// An edit view's or a combo box's select-all; nothing for anything else.
void editSelectAll(QObject* control);

// ---- Documents, memos and line lists ----
void editAppendLineText(EditDocument* document, const char16_t* text);
void editAppendLineStr(EditDocument* document, const StrStoreW& text);
// Replaces the text by the array's strings as one undo step (a missing element is skipped).
void editSetDocumentLines(EditDocument* document, const StringArrayStoreW& lines);
// Empties the reader, then copies the document's lines into it (at most 25 with firstLinesOnly).
void editCopyLinesToReader(EditDocument* document, FileStoreW& reader, bool firstLinesOnly);
// True when no line holds anything but white space (the system white space); true for none.
bool editAreAllLinesBlank(const std::vector<std::u16string>* lines);
void setMemoLines(QPlainTextEdit* memo, const StringArrayStoreW& lines);
void setMemoFixedFont(QPlainTextEdit* memo);
// The data of the last line mark on the line; 0 when there is none.
intptr_t getLineMarkData(EditMarks* marks, int line);

// ---- Cursor, navigation and insertion ----
EditPosition editGetCursorPos(EditView* view);
int editGetCursorLine(EditView* view);
int editGetCurrentLine(EditView* view);
int editGetLineStart(EditDocument* document, int line);
bool editNormalizeOffset(EditDocument* document, int offset, int* normalized);
// Flags: 1 highlight the focus line, 2 cancel the selection.
bool editGoToOffset(EditView* view, int offset, int flags);
// Flags: 1 highlight the focus line, 2 do not scroll to the cursor, 4 do not focus the view.
void editGoToLine(EditView* view, int line, int column, int flags);
bool editGoToLineColumn(EditView* view, EditPosition position, int flags);
bool editSetTopLine(EditView* view, int line);
bool editSelectAndHighlight(EditView* view, int offset, int count);
void editScrollToEnd(EditView* view);
void editScrollToEndProgress(EditView* view, const StrStoreW& text, int flags);
void editScrollToEndProgress(EditView* view, const QString& text, int flags);
// Flag 0x80: one space between the text and a word that ends just before the cursor.
void editInsertText(EditView* view, const char16_t* text, int flags);
// Focuses the control unless the program is starting up or shutting down.
void setFocusIfAllowed(QWidget* control);

// ---- The editor position markers ----
// A temporary colouring of the line that holds a jump's target. The store owns its markers.
struct EditorPositionMarker {
  QTimer* timer = nullptr;  // made by the store when the line is first painted
  EditView* view = nullptr;
  EditDocument* document = nullptr;
  QColor lineBackground;
  QColor lineText;
  int32_t offset = 0;
  uint8_t finished = 0;
  uint8_t repaintWhenFinished = 0;
};

// The list of position markers that the engine state holds (its editorMarkers); the timed store
// belongs to the editing commands.
class EditorMarkerStore : public AppOwned {
 public:
  virtual bool addMarker(std::unique_ptr<EditorPositionMarker> marker) = 0;
  virtual void removeByDocument(EditDocument* document) = 0;
  // The view's marker on a line (0-based) or null, dropping finished markers on the way; and the
  // start of a marker's timer once its line is painted. The store without timed markers answers
  // null and starts nothing.
  virtual EditorPositionMarker* findForView(EditView* view, int line) { return nullptr; }
  virtual void startTimer(EditorPositionMarker* marker) {}
};

// Where the focus-line option and its colour come from (the settings and the editor options);
// while no source is set the option counts as off.
struct FocusLineSource {
  std::function<bool()> enabled;
  std::function<QColor()> background;
};
void setFocusLineSource(FocusLineSource source);

// ---- Module state ----
struct EncodingDescription {
  int codePage = 0;
  std::u16string description;
  bool unicode = false;  // UTF-8, UTF-16 or UTF-32: the encodings written with a signature
};
// The text encodings the editor offers: empty until filled after the main window is made.
std::vector<EncodingDescription>& encodingDescriptions();
// Fills the list with one description for each code page the program reads and writes: the
// Unicode ones first (UTF-8, UTF-16 LE and BE, UTF-32 LE and BE), the rest by description.
void fillEncodingDescriptions();
// Whether the list marks the code page as a Unicode encoding (filling the list when empty).
bool isUnicodeEncoding(int codePage);
void clearEncodingDescriptions();
// The text the engine's dictionary callback hands out; valid until the callback's next call.
StrStoreW& dictionaryCallbackText();
