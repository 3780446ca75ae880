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

#include <string>
#include <utility>
#include <vector>

#include "document/editdocument.h"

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

  // The search core: the arguments of the last search and whether a search is under way (its last
  // match is selected and the next one may follow).
  struct SearchArguments {
    std::u16string text;
    bool caseSensitive = true;
    bool backward = false;
    bool fromCaret = true;
  };
  enum class SearchState { Idle, InSearch };
  // Finds text from the caret (fromCaret) or else from the start of the text (its end when
  // backward) and selects the match; true when found. Keeps the arguments for searchNext; an empty
  // text or no match ends the search.
  bool searchFirst(std::u16string_view text, bool caseSensitive, bool backward, bool fromCaret);
  // The next match of the last search after the last match (before it, backward); without a search
  // under way the last arguments start one from the caret. True when found.
  bool searchNext();
  const SearchArguments& lastSearchArguments() const { return lastSearch_; }
  SearchState searchState() const { return searchState_; }
  // The editor font: without a lexer the text's font; with one, every style of the lexer takes its
  // family and size and keeps only its own bold and italic, so that the document keeps the
  // editor's font when its scheme changes (a reload, a new file type) and no style draws wider
  // than the text is laid out.
  void setFont(const QFont& font);
  const QFont& editorFont() const { return editorFont_; }
  bool hasEditorFont() const { return hasEditorFont_; }

  // Paste and cut obey the view's own read-only flag.
  void cut() override;
  void paste() override;
  // Colouring is lazy: a request for the whole text (a new lexer, a new font) only marks the text
  // unstyled; what is shown is styled as it is drawn and the rest in idle-time slices, so that
  // opening a large document does not lex all of it at once. A range is styled at once.
  void recolor(int start = 0, int end = -1) override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 signals:
  // Local files were dropped on the view: they are opened, not inserted as text.
  void filesDropped(const QStringList& files);

 protected:

 private:
  class UserEditGuard;
  class WrapPause;
  void applySchemes();
  void applyEditorFontToLexer(QsciLexer* lexer) const;

  QPointer<EditDocument> document_;
  bool viewReadOnly_ = false;
  bool wantTabs_ = true;
  int indicator_ = -1;
  // Searches from offset `from` (forward: matches starting there or later; backward: matches ending
  // there or earlier) and selects the match.
  bool searchFrom(int from);
  SearchArguments lastSearch_;
  SearchState searchState_ = SearchState::Idle;
  int matchStart_ = -1;
  int matchEnd_ = -1;
  QFont editorFont_;
  bool hasEditorFont_ = false;
};
