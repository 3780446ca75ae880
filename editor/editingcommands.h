// The logic under the window's undo, clipboard, bookmark and folding commands: the clipboard
// behind one small interface with the busy-clipboard retry, the ten numbered bookmarks of a
// document (named position marks "0" to "9", drawn as digits in the bookmark gutter), and the
// folds of an edit view read from the editor's fold levels.
//
// The system clipboard never reports itself busy here, so the default clipboard runs every step
// at once; tests install one that fails a number of times.
#pragma once

#include <QImage>

#include <functional>
#include <memory>

class EditDocument;
class EditMarks;
class EditView;
class QObject;

// ---- The clipboard ----
class ClipboardPort {
 public:
  virtual ~ClipboardPort() = default;
  // Runs one clipboard step (a cut, copy or paste of a control); throws when the clipboard cannot
  // be used now.
  virtual void run(const std::function<void()>& step) = 0;
  // Whether the clipboard offers text that is not empty.
  virtual bool holdsText() = 0;
};
// The clipboard the commands use (the system's unless a test installed another).
ClipboardPort& clipboardPort();
// Installs a clipboard (null: the system's again).
void setClipboardPort(std::unique_ptr<ClipboardPort> port);
// The pause between two tries of a clipboard step (100 ms of the main thread; tests replace it).
void clipboardRetryPause();
void setClipboardRetryPauseForTesting(std::function<void()> pause);
// Tries after the first before the commands give up.
constexpr int kClipboardRetries = 10;

// ---- Numbered bookmarks ----
constexpr int kBookmarkCount = 10;
// The first of the ten gutter markers that show bookmarks 0 to 9 (below the line colours' markers).
constexpr int kBookmarkFirstMarker = 6;
// The document's collection of numbered bookmarks; created (and then drawn in the gutter) when
// create is set, else null when the document has none yet.
EditMarks* numberedBookmarks(EditDocument* document, bool create);
// Sets bookmark n at an offset; true when an older bookmark n was deleted first.
bool setNumberedBookmark(EditDocument* document, int n, int offset);
// The offset of bookmark n; -1 when it is not set or no longer valid.
int numberedBookmarkOffset(EditDocument* document, int n);
// Defines the digit symbols of the bookmark markers in a view.
void defineBookmarkMarkers(EditView* view);
// The digit image a marker shows.
QImage bookmarkDigitImage(int n, int size);

// ---- Folding ----
// The fold of a line: the line itself when it is a fold header, else the header that contains it;
// -1 when the line is in no fold.
int foldOfLine(EditView* view, int line);
// The fold at the view's caret.
int foldAtCaret(EditView* view);
// Folds (contract) or unfolds the headers inside fold's range (-1: the whole document); topOnly
// takes only the headers of the outermost level in that range. The number of headers changed.
int foldAllIn(EditView* view, int fold, bool topOnly, bool contract);
// Folds one header.
void foldOne(EditView* view, int fold);
