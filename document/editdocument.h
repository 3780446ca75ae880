// EditDocument: the text of one document as the editor layer sees it, usable without a view and
// shared by every view that shows it; and the mark collections that ride on it.
//
// The text lives in a QScintilla document (UTF-8, with Scintilla's UTF-16 line index allocated)
// carried by one hidden QsciScintilla per document; visible views (EditView) attach to the same
// QsciDocument. Every position, column, offset and length here counts UTF-16 units; only this
// unit and the view convert them to and from Scintilla's byte positions, through the line index
// (so a lookup costs a search over the lines plus the length of one line). A lone surrogate that
// enters the text becomes U+FFFD, one unit for one, so that positions hold.
//
// Lines: a document with no text and no appended line has no lines; otherwise its lines are
// Scintilla's (a text that ends with a line break has an empty last line). Loading keeps the text's
// own line breaks; saving writes them back as they stand unless a line break is given.
//
// The document's read-only flag stops the user's edits in its views; the document's own members
// (append, insert, load, clear) still change it, as the program's logs and panes rely on.
//
// Documents and views live on the GUI thread only; other threads work on snapshots of the lines.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QString>

#include "document/documenttextcursor.h"

class QsciDocument;
class QsciLexer;
class QsciScintilla;
class EditDocument;
class EditMarks;
class EditView;
class FileStoreW;

// Makes the lexer that a syntax scheme names, coloured by a colour scheme; null for plain text.
// Filled in by the scheme library (the parser-scheme table's lexer factory); while none is set
// every document shows plain text.
using SchemeLexerFactory = std::function<QsciLexer*(const QString& syntaxScheme, const QString& colourScheme)>;
void setSchemeLexerFactory(SchemeLexerFactory factory);
// The lexer for a pair of scheme names through the installed factory (null without one).
QsciLexer* makeSchemeLexer(const QString& syntaxScheme, const QString& colourScheme);

// One mark of a collection: a position mark at a character offset, or a line mark on a line.
class EditMark {
 public:
  const std::u16string& name() const { return name_; }
  void setName(std::u16string_view name) { name_ = name; }
  intptr_t data() const { return data_; }
  void setData(intptr_t data) { data_ = data; }
  bool isLineMark() const { return lineMark_; }
  // A position mark is invalid once its character was deleted; a line mark once its line is gone.
  bool isValid() const;
  // The mark's character offset (a line mark: the start of its line); -1 when invalid.
  int offset() const;
  // The line that holds the mark; -1 when invalid.
  int line() const;

 private:
  friend class EditMarks;
  friend class EditDocument;
  EditMark(EditMarks* owner, bool lineMark) : owner_(owner), lineMark_(lineMark) {}
  EditMarks* owner_;
  bool lineMark_;
  bool valid_ = true;
  int64_t bytePos_ = 0;  // position marks: Scintilla byte position
  int handle_ = -1;      // line marks: Scintilla marker handle
  int line_ = -1;        // line marks: the marker's line when the document last brought them up to date
  std::u16string name_;
  intptr_t data_ = 0;
};

// A named collection of marks on one document. Position marks follow insertions and deletions;
// line marks are Scintilla markers and follow their lines. Without keep-marks the collection
// loses its marks when the document's whole text is replaced. The document owns its collections.
class EditMarks {
 public:
  ~EditMarks();
  EditMarks(const EditMarks&) = delete;
  EditMarks& operator=(const EditMarks&) = delete;

  EditDocument* document() const { return document_; }
  bool keepsMarks() const { return keepMarks_; }
  void clear();
  // A position mark at a character offset (clamped to the text); owned by the collection.
  EditMark* addPositionMark(int offset);
  // A mark on a line (clamped to the lines); null when the document has no lines.
  EditMark* addLineMark(int line);
  EditMark* find(std::u16string_view name) const;
  // Deletes the mark (a mark of another collection is left alone); false when not found.
  bool remove(EditMark* mark);
  bool removeByName(std::u16string_view name);
  // The last line mark added on the line that is still there; null when none.
  EditMark* lastLineMark(int line) const;
  int count() const { return static_cast<int>(marks_.size()); }
  EditMark* at(int index) const { return marks_.at(static_cast<size_t>(index)).get(); }

 private:
  friend class EditDocument;
  friend class EditMark;
  EditMarks(EditDocument* document, bool keepMarks) : document_(document), keepMarks_(keepMarks) {}
  void textInserted(int64_t pos, int64_t length);
  void textDeleted(int64_t pos, int64_t length);
  void wholeTextReplaced();

  EditDocument* document_;
  bool keepMarks_;
  std::vector<std::unique_ptr<EditMark>> marks_;
};

class EditDocument : public QObject, public DocumentLineSource {
  Q_OBJECT

 public:
  // Marker number of the line marks in every view (drawn as nothing: the views colour lines
  // from them through their own painting).
  static constexpr int kLineMarkMarker = 24;
  // Indicator whose value is the text colour of a coloured line (linepainting.h).
  static constexpr int kLineTextIndicator = 31;
  // Indicator of the spelling squiggles. Whoever draws them defines its style on the view; a view
  // showing another document leaves that style alone.
  static constexpr int kSpellIndicator = 30;
  // The views' highlight indicators, one number a view (Scintilla keeps 8-31 for containers).
  static constexpr int kFirstViewIndicator = 8;
  static constexpr int kLastViewIndicator = kSpellIndicator - 1;

  explicit EditDocument(QObject* parent = nullptr);
  ~EditDocument() override;

  // --- Lines and positions (UTF-16 units) ---
  int linesCount() const override;
  int charsCount() const;
  // Text of a line without its line break; empty for a line outside the document.
  std::u16string lineText(int line) const override;
  QString lineQString(int line) const;
  // A line's start offset and length without its line break; false for a line outside.
  bool getLine(int line, int* start, int* length) const;
  // The first of the longest lines (0-based) and its length without its line break; false when the
  // document has no lines. Read from the line index: no line's text is looked at.
  bool longestLine(int* line, int* length) const;
  // Whether the text holds a character (a code point) for which wanted is true. Reads the control's
  // bytes up to the first such character, without converting any line to UTF-16.
  bool holdsCharacter(bool (*wanted)(char32_t)) const;
  // Whether the text holds anything but blanks, tabs and line breaks.
  bool hasNonBlankText() const;
  // The line that holds an offset (the last line for an offset at or past the end); 0 when empty.
  int lineByOffset(int offset) const;
  // The whole text, and all lines (without their breaks).
  std::u16string text() const;
  std::vector<std::u16string> lines() const;

  // --- Changing the text ---
  void setText(std::u16string_view text);
  void clear();
  void appendLine(std::u16string_view text);
  void insert(int offset, std::u16string_view text);
  // The same with the text given as UTF-8 (valid), the form the control keeps: no conversion.
  void insertUtf8(int offset, std::string_view utf8);
  void deleteRange(int offset, int count);
  // Update brackets: changed() is emitted when the outermost bracket closes, and when the modified
  // state flips outside them.
  void beginUpdate();
  void endUpdate();
  int updateDepth() const { return updateDepth_; }
  // Compound edit: what happens inside undoes as one step.
  void beginCompoundEdit();
  void endCompoundEdit();
  bool canUndo() const;
  bool canRedo() const;
  void undo();
  void redo();
  void clearUndo();
  bool modified() const;
  void setModified(bool modified);
  // Grows with every change of the text (an edit in any view, an undo, a load): what was read of
  // the text at one count still holds while the count is the same.
  uint64_t textChanges() const { return textChanges_; }
  // How many edits so far may have moved lines (inserted, removed, split or joined them): a marker
  // put on a line while this was n still stands on that line while it is n.
  uint64_t lineMoves() const { return lineMoves_; }
  bool readOnly() const;
  void setReadOnly(bool readOnly);

  // --- What travels with the document ---
  intptr_t tag = 0;
  int codePage() const { return codePage_; }
  void setCodePage(int codePage) { codePage_ = codePage; }
  bool hasPreamble() const { return preamble_; }
  void setPreamble(bool preamble) { preamble_ = preamble; }
  const std::u16string& wordSeparators() const { return wordSeparators_; }
  void setWordSeparators(std::u16string_view separators);
  int maxLineLengthToParse() const { return maxLineLengthToParse_; }
  void setMaxLineLengthToParse(int length) { maxLineLengthToParse_ = length; }
  const QString& syntaxScheme() const { return syntaxScheme_; }
  const QString& colourScheme() const { return colourScheme_; }
  // Sets the active scheme names; every view showing the document takes the lexer they name.
  void setSchemes(const QString& syntaxScheme, const QString& colourScheme);

  // --- Loading and saving (through FileStoreW) ---
  // Bytes in a code page (-1: find out from a mark or a declaration, else the system ANSI code
  // page). A byte-order mark decides the encoding and sets the preamble flag. On failure the text
  // is left and the reason is in errorText; true on success.
  bool loadFromBytes(std::string_view bytes, int codePage, std::u16string* errorText = nullptr);
  bool loadFromFile(const std::u16string& path, int codePage, std::u16string* errorText = nullptr);
  // Writes the text in the document's code page, with a mark when the preamble flag is set. A
  // null line break keeps the text's own breaks; another converts every break to it.
  bool saveToFile(const std::u16string& path, const char16_t* lineBreak = nullptr,
                  std::u16string* errorText = nullptr);
  // The same in a given code page, with the code page's byte-order mark when preamble is set; the
  // document's own code page and preamble flag stay as they are.
  bool saveToFile(const std::u16string& path, int codePage, bool preamble, const char16_t* lineBreak = nullptr,
                  std::u16string* errorText = nullptr);

  // The line break of the loaded text: the first one found in it ("\r\n", "\n" or "\r"); empty
  // when the text was not loaded or holds none. A load also makes it the break that new lines get,
  // so that a save that writes it back changes only what the user changed.
  const std::u16string& loadedLineBreak() const { return loadedLineBreak_; }

  // --- Marks ---
  EditMarks* createMarks(bool keepMarks = false);
  void destroyMarks(EditMarks* marks);

  // --- Scintilla positions, for the views and the adapter ---
  QsciDocument qsciDocument() const;
  int64_t bytePosFromOffset(int offset) const;
  int offsetFromBytePos(int64_t pos) const;
  long send(unsigned message, unsigned long wParam = 0, long lParam = 0) const;
  QsciScintilla* carrier() const { return carrier_.get(); }

  // Views register themselves so that they are detached when the document goes; each takes an
  // indicator number of its own for its highlights.
  int attachView(EditView* view);
  void detachView(EditView* view);

  // Where a view stood in this document when it turned to another one (Scintilla byte positions,
  // the first shown line of the text and the horizontal scroll), so that showing the document
  // again puts the caret and the view back there.
  struct ViewPlace {
    int64_t anchor = 0;
    int64_t caret = 0;
    int topLine = 0;
    long xOffset = 0;
  };
  void keepViewPlace(const EditView* view, const ViewPlace& place);
  // False when the view never left this document.
  bool viewPlace(const EditView* view, ViewPlace* place) const;

 signals:
  void changed();
  void schemesChanged();
  // modified() now answers otherwise than when this was last emitted (an edit in any view, an
  // undo back to the save point, setModified).
  void modifiedChanged();

 private:
  class Writable;
  void onModified(int position, int modificationType, const char* text, int length, int linesAdded, int line,
                  int foldNow, int foldPrev, int token, int annotationLinesAdded);
  // Brings every line mark's remembered line up to date after edits that may have moved lines
  // (see freshenLineMarks in the source).
  friend class EditMark;
  friend class EditMarks;
  void freshenLineMarks();
  // Takes the control's markers of these line marks away (see the source).
  void dropLineMarkers(const std::vector<EditMark*>& leaving);
  void linesMayMove() {
    lineMarksStale_ = true;
    ++lineMoves_;
  }
  bool lineMarksStale_ = false;
  bool closing_ = false;
  uint64_t lineMoves_ = 0;
  long lineMarksLineCount_ = -1;
  void replaceAll(std::string_view utf8);
  void insertBytes(int64_t pos, std::string_view utf8);
  void linesToFileStore(FileStoreW& store, const char16_t* lineBreak) const;
  void takeLineBreakOf(std::u16string_view text);
  std::u16string bytesToText(int64_t from, int64_t to) const;

  std::unique_ptr<QsciScintilla> carrier_;
  std::vector<std::unique_ptr<EditMarks>> marks_;
  std::vector<std::pair<EditView*, int>> views_;
  std::vector<std::pair<const EditView*, ViewPlace>> viewPlaces_;
  bool hasEmptyLine_ = false;  // an empty text that holds one (appended) empty line
  bool replacingAll_ = false;
  uint64_t textChanges_ = 0;
  int updateDepth_ = 0;
  int codePage_ = 65001;
  bool preamble_ = false;
  std::u16string loadedLineBreak_;
  bool markedModified_ = false;  // marked modified by the program without a change of the text
  bool shownModified_ = false;   // the state modifiedChanged last told
  void noteModifiedState();
  std::u16string wordSeparators_;
  int maxLineLengthToParse_ = 4096;
  QString syntaxScheme_;
  QString colourScheme_;
};
