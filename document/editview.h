// EditView: a QsciScintilla that shows an EditDocument, or none. It keeps a read-only flag of its
// own (the document's flag is shared by all its views; the view's stops only the user's edits in
// this view), reads and sets its cursor, selection and first visible line in UTF-16 offsets,
// highlights a range with an indicator that only this view shows, and carries out the editing
// commands new line, tab and backspace-or-unindent with its own indentation rules.
#pragma once

#include <QFont>
#include <QPointer>
#include <QStringList>
#include <Qsci/qsciscintilla.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/editdocument.h"
#include "document/viewsearch.h"

class EditView : public QsciScintilla {
  Q_OBJECT

 public:
  // The commands InvokeCommand knows (Scintilla's own keyboard commands).
  enum class Command { NewLine, Tab, BackspaceOrUnindent };

  explicit EditView(QWidget* parent = nullptr);
  ~EditView() override;

  EditDocument* editDocument() const { return document_; }
  // Shows the document (null: none; the view is then empty and takes no input).
  void setEditDocument(EditDocument* document);

  bool viewReadOnly() const { return viewReadOnly_; }
  void setViewReadOnly(bool readOnly) { viewReadOnly_ = readOnly; }
  // Whether the Tab key types a tab; without it Tab and Shift+Tab move the focus on.
  bool wantTabs() const { return wantTabs_; }
  void setWantTabs(bool want) { wantTabs_ = want; }

  int cursorOffset() const;
  void setCursorOffset(int offset);
  void setSelectionRange(int from, int to);
  void cancelSelection();
  bool selectionAvailable() const { return hasSelectedText(); }
  std::u16string selectedText16() const;
  // Highlights count characters from offset, beside the view's earlier highlights (clearHighlight
  // removes them all).
  void addHighlight(int offset, int count);
  void clearHighlight();
  // The view's first highlighted range in offsets (empty when none), for tests and painting.
  std::pair<int, int> highlightRange() const;
  // All highlighted ranges of the view, in document order.
  std::vector<std::pair<int, int>> highlightRanges() const;
  int highlightIndicator() const { return indicator_; }

  void ensureOffsetVisible(int offset);
  void scrollToCursor();
  int topLine() const;
  void setTopLine(int line);
  void invokeCommand(Command command);

  // The search core: the arguments of the last search or replace and whether one is under way
  // (its next step follows from the selection: forward after it, backward before it).
  struct SearchArguments {
    std::u16string text;     // sought text or pattern
    std::u16string replace;  // replacement
    uint8_t options = search_options::kCaseSensitive;  // search_options bits
    bool backward = false;
    bool fromCaret = true;  // else from the text's start (its end backward)
  };
  enum class SearchState { Idle, InSearch, InReplace };
  // Finds text from the caret (fromCaret) or else from the start of the text (its end when
  // backward) and selects the match; true when found. Keeps the arguments for searchNext; the
  // search stays under way whether or not it found (an empty text ends it).
  bool searchFirst(std::u16string_view text, bool caseSensitive, bool backward, bool fromCaret);
  bool searchFirst(const SearchArguments& arguments);
  // The next match of the last search after the selection (before it, backward); without a search
  // under way the last arguments start one from the caret. True when found.
  bool searchNext();
  // Replaces the next match of the last arguments (the selected one included) and selects the new
  // text; the state becomes InReplace. True when one was replaced. EEditReadOnlyError on a
  // read-only view or document.
  bool replaceNext();
  // Asked before each match of a confirmed replace-all (the match is selected): 0 replace it,
  // 1 leave it, 2 replace it and all the rest, 3 stop.
  using ConfirmReplace = std::function<int(int start, int end)>;
  // Replaces every match in the text (or in the selection) as one undo step; the count goes to
  // searchNumOfReplacements and the state becomes InReplace. EEditReadOnlyError on a read-only view
  // or document. With kConfirmReplace in the options each match is asked about through confirm.
  int replaceAll(const SearchArguments& arguments, bool selectionOnly, const ConfirmReplace& confirm = {});
  // Takes another view's arguments and state (the two document views share a search).
  void assignSearchReplaceArgs(const SearchArguments& arguments, SearchState state);
  const SearchArguments& lastSearchArguments() const { return lastSearch_; }
  SearchState searchState() const { return searchState_; }
  int searchNumOfReplacements() const { return searchNumOfReplacements_; }
  // A pattern search of a long text that no match near its start answers reads the whole text on a
  // worker thread, so that the window keeps answering: searchFirst and searchNext then answer false
  // at once with searchPending() true, and searchEnded follows once the pass is over and its answer
  // applied (the match selected, or searchStoppedAt set as after a search that answered at once).
  // An edit of the text, another document in the view, a new search, a replace or the view's end
  // calls the pass off; its answer is then dropped, never applied.
  enum class SearchEnd { Found, NotFound, Dropped };
  bool searchPending() const { return background_ != nullptr; }
  // PCRE2's message when the last search's pattern did not compile; empty otherwise.
  const std::u16string& searchError() const { return searchError_; }
  // When the last search, replace or replace-all gave up at the pattern's work or time limit: the
  // offset from which it could not tell whether a match follows (nothing there was found or
  // replaced); -1 when it searched to its end.
  int searchStoppedAt() const { return searchStoppedAt_; }
  // The editor font: without a lexer the text's font; with one, every style of the lexer takes its
  // family and size and keeps only its own bold and italic, so that the document keeps the
  // editor's font when its scheme changes (a reload, a new file type) and no style draws wider
  // than the text is laid out.
  void setFont(const QFont& font);
  const QFont& editorFont() const { return editorFont_; }
  bool hasEditorFont() const { return hasEditorFont_; }

  // Word wrap on or off. QScintilla's own setter also makes the control keep the laid-out form of
  // every line of the text (its document-wide layout cache): on a large text that costs memory per
  // line and a walk over all of them on every change and every styled slice. The view keeps only
  // the shown lines' layouts, whatever the mode.
  // A view that has never been shown has no width of its own yet (a hidden widget keeps Qt's
  // default size, a text area a few characters wide): it wraps nothing until it is first shown,
  // since the control would wrap every line to that width in its idle time, a line of millions of
  // characters into millions of rows. wrapMode() answers the mode set, shown or not.
  void setWrapMode(WrapMode mode) override;
  WrapMode wrapMode() const { return wrapWanted_; }

  // textChanged and linesChanged come from the view itself, not from QScintilla: the view leaves
  // Scintilla's after-insert and after-delete notices out of its event mask, since QScintilla's
  // handling of those counts the characters from the text's start to the change on every edit (for
  // a screen reader's offsets), which on a large text costs a large part of a second per key. An
  // edit announces itself before it is made; the signals follow once it is done: at the end of the
  // key press, input method event, cut, paste or drop that made it, else on the next pass of the
  // event loop (edits made by code), once for all edits made meanwhile. linesChanged follows when the
  // number of lines differs from the last one announced, and when the view is given a document
  // whose number of lines differs.
  // While assistive technology is active (QAccessible::isActive()), the view takes the after-edit
  // notices again, whatever they cost: QScintilla sends the screen reader's text-insert and
  // text-remove events from them, and textChanged and linesChanged with them.
  void flushTextChange();
  // What the views ask whether assistive technology listens: QAccessible::isActive(), unless a test
  // stands in for a screen reader (Qt offers no public way to make accessibility active); null
  // restores it. Every view follows the change at once, as when Qt reports it.
  static void setAccessibilityActiveForTesting(bool (*active)());

  // Paste and cut obey the view's own read-only flag.
  void cut() override;
  void paste() override;
  // Colouring is lazy: a request for the whole text (a new lexer, a new font) only marks the text
  // unstyled; what is shown is styled as it is drawn and the rest in idle-time slices, so that
  // opening a large document does not lex all of it at once. A range is styled at once.
  void recolor(int start = 0, int end = -1) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // A view made lower keeps its caret's line in sight when it was in sight before.
  void resizeEvent(QResizeEvent* event) override;
  // The first show gives the view its word wrap (see setWrapMode).
  void showEvent(QShowEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // The text handed to the clipboard, to the selection a middle click pastes and to a drag: kept as
  // the control's bytes and converted only when a reader asks for it.
  QMimeData* toMimeData(const QByteArray& text, bool rectangular) const override;

 signals:
  // Local files were dropped on the view: they are opened, not inserted as text.
  void filesDropped(const QStringList& files);
  // A search that went on in the background ended (see searchPending).
  void searchEnded(EditView::SearchEnd end);

 protected:

 private:
  // The part of setEditDocument that puts a document into the view, with its schemes.
  void showDocument(EditDocument* document);
  class UserEditGuard;
  class WrapPause;
  WrapMode wrapWanted_ = WrapNone;
  bool shownOnce_ = false;
  void noteModification(int type);
  // Announces a moved caret (cursorPositionChanged) from the control's after-change notice.
  void noteCaretMove();
  long announcedCaret_ = -1;
  // Up to this many bytes before the caret on its line the announced column is the control's own.
  static constexpr long kCountedColumnBytes = 1 << 16;
  // Takes the after-edit notices and QScintilla's accessible interface while assistive technology
  // is active, and leaves both out again once it is not; checked at each edit's first notice
  // and whenever Qt reports that assistive technology starts or stops listening.
  void followAccessibility();
  class AccessibilityFollower;
  // Once: the views' stand-in accessible interface while nobody listens, and the follower.
  static void installAccessibilityFollowing();
  static constexpr long kEditEventMask = SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE | SC_MOD_CHANGEFOLD;
  // Lines kept between a line brought into view and the window's edge.
  static constexpr long kVisibleSlop = 4;
  bool afterEditNotices_ = false;
  bool changePending_ = false;
  long announcedLines_ = 1;
  void applySchemes();
  void applyEditorFontToLexer(QsciLexer* lexer) const;

  QPointer<EditDocument> document_;
  bool viewReadOnly_ = false;
  bool wantTabs_ = true;
  int indicator_ = -1;
  // Searches from offset `from` (forward: matches starting there or later; backward: matches ending
  // there or earlier) and selects the match.
  bool searchFrom(int from);
  void throwIfReadOnly() const;
  SearchArguments lastSearch_;
  // The matcher of the last Find or Find Next with the text it searched, kept while the document,
  // its text and the sought text are the same, so that Find Next does not read the text again.
  // The text is held apart, so that the matcher's hold on it survives the record's moves.
  struct KeptSearch {
    QPointer<EditDocument> document;
    uint64_t textChanges = 0;
    std::u16string what;
    uint8_t options = 0;
    std::shared_ptr<const std::u16string> text;
    std::unique_ptr<TextMatcher> matcher;
  };
  KeptSearch keptSearch_;
  // Whether a kept search was made for the view's document as its text stands now, and for the
  // last search's text and options.
  bool servesLastSearch(const KeptSearch& kept) const;
  // The search that goes on in the background (null when none): it owns the kept matcher and its
  // text until it ends.
  struct BackgroundSearch;
  std::unique_ptr<BackgroundSearch> background_;
  uint64_t backgroundSerial_ = 0;
  // Runs the kept matcher's search from `from` on a worker thread.
  void searchInBackground(int from);
  // On the GUI thread, once the worker is done: applies its answer or drops it.
  void finishBackgroundSearch(uint64_t serial);
  // Calls the background search off and waits for its worker (which then ends at once); announces
  // the drop unless quiet.
  void dropBackgroundSearch(bool quiet = false);
  SearchState searchState_ = SearchState::Idle;
  int searchNumOfReplacements_ = 0;
  int searchStoppedAt_ = -1;
  std::u16string searchError_;
  QFont editorFont_;
  bool hasEditorFont_ = false;
};
