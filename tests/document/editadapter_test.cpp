// The edit-control adapter: dispatch over the control kinds with its failure codes, the cursor and
// navigation members, text insertion through the view's commands, line lists, memos, the focus
// rule, the position markers, and the colour and font helpers of the editor options.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <Qsci/qscilexerhtml.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/editorapplication.h"
#include "app/runtimestate.h"
#include "core/codepages.h"
#include "core/exceptions.h"
#include "core/filestorew.h"
#include "core/stringarraystorew.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editorappearance.h"
#include "document/editview.h"
#include "tests/app/widgettestapp.h"

namespace {

std::string narrow(const std::u16string& s) { return QString::fromStdU16String(s).toStdString(); }

// One control of each kind the adapter tells apart, made fresh for each call.
struct Controls {
  EditDocument document;
  EditView viewWithDocument;
  EditView viewWithout;
  EditDocument bare;
  QLineEdit lineEdit;
  QComboBox comboBox;
  QPlainTextEdit memo;
  QObject plainObject;
  Controls() {
    document.setText(u"first\nsecond");
    document.clearUndo();
    viewWithDocument.setEditDocument(&document);
    bare.setText(u"bare");
    comboBox.setEditable(true);
  }
  QObject* byKind(int kind) {
    QObject* all[] = {&viewWithDocument, &viewWithout, &bare, &lineEdit, &comboBox, &memo, &plainObject, nullptr};
    return all[kind];
  }
};

// The member's answer as text, or the failure code it threw.
std::string run(const std::function<std::string(QObject*)>& member, int kind) {
  Controls controls;
  try {
    return member(controls.byKind(kind));
  } catch (const Exception& e) {
    return narrow(e.message());
  }
}

std::string yesNo(bool b) { return b ? "true" : "false"; }

TEST(EditAdapter, EachMemberOnEachKindOfControl) {
  using M = std::function<std::string(QObject*)>;
  const std::string none;
  struct Row {
    const char* name;
    M member;
    // view with document, view without, bare document, other widgets and objects, null
    std::string expected[5];
  } rows[] = {
      {"editAppendLine", [](QObject* c) { editAppendLine(c, u"x"); return std::string(); },
       {"", "", "", "2017010900", "2017010900"}},
      {"editBeginUpdate", [](QObject* c) { editBeginUpdate(c); return std::string(); },
       {"", "", "", "2017010901", "2017010901"}},
      {"editEndUpdate", [](QObject* c) { editEndUpdate(c); return std::string(); },
       {"", "", "", "2017010904", "2017010904"}},
      {"editCanRedo", [](QObject* c) { return yesNo(editCanRedo(c)); },
       {"false", "false", "2017010902", "2017010902", "false"}},
      {"editCanUndo", [](QObject* c) { return yesNo(editCanUndo(c)); },
       {"false", "false", "2017010903", "2017010903", "false"}},
      {"editRedo", [](QObject* c) { editRedo(c); return std::string(); },
       {"", "", "2017010911", "2017010911", "2017010911"}},
      {"editUndo", [](QObject* c) { editUndo(c); return std::string(); },
       {"", "", "2017010913", "2017010913", "2017010913"}},
      {"editClear", [](QObject* c) { editClear(c); return std::string(); },
       {"", "", "", "2017010914", "2017010914"}},
      {"editGetLineText", [](QObject* c) { return narrow(editGetLineText(c, 1)); },
       {"second", "", "2017010905", "2017010905", "2017010905"}},
      {"editGetSelectedText", [](QObject* c) { return narrow(editGetSelectedText(c)); },
       {"", "", "2017010906", "2017010906", "2017010906"}},
      {"editGetDocument", [](QObject* c) { return std::string(editGetDocument(c) ? "document" : "none"); },
       {"document", "none", "2017010907", "2017010907", "2017010907"}},
      {"editIsBlank", [](QObject* c) { return yesNo(editIsBlank(c)); },
       {"false", "true", "2017010908", "2017010908", "true"}},
      {"editIsReadOnly", [](QObject* c) { return yesNo(editIsReadOnly(c)); },
       {"false", "false", "false", "2017010909", "2017010909"}},
      {"editIsSelectionAvailable", [](QObject* c) { return yesNo(editIsSelectionAvailable(c)); },
       {"false", "false", "2017010910", "2017010910", "2017010910"}},
      {"editGetCaretPos",
       [](QObject* c) {
         const EditPosition p = editGetCaretPos(c);
         return std::to_string(p.line) + "," + std::to_string(p.column);
       },
       {"0,0", "0,0", "2017010500", "2017010500", "2017010500"}},
  };
  // A memo (kind 5) has an undo history, a read-only flag, a blank test, a selection, a caret and
  // lines of its own (the empty memo has only line 0).
  const std::map<std::string, std::string> memoAnswers = {
      {"editCanRedo", "false"}, {"editCanUndo", "false"},   {"editRedo", ""},
      {"editUndo", ""},         {"editIsReadOnly", "false"}, {"editIsBlank", "true"},
      {"editIsSelectionAvailable", "false"}, {"editGetCaretPos", "0,0"},
      {"editGetLineText", "line index out of range (1)"}};
  for (const auto& row : rows) {
    for (int kind = 0; kind < 8; ++kind) {
      const int column = kind < 3 ? kind : kind < 7 ? 3 : 4;
      const auto memo = memoAnswers.find(row.name);
      const std::string expected = kind == 5 && memo != memoAnswers.end() ? memo->second : row.expected[column];
      EXPECT_EQ(run(row.member, kind), expected) << row.name << " on kind " << kind;
    }
  }
}

TEST(EditAdapter, ReadOnlyOfAViewIsItsOwnAndBlankMeansWhiteSpace) {
  Controls c;
  c.document.setReadOnly(true);
  EXPECT_FALSE(editIsReadOnly(&c.viewWithDocument));
  c.viewWithDocument.setViewReadOnly(true);
  c.document.setReadOnly(false);
  EXPECT_TRUE(editIsReadOnly(&c.viewWithDocument));
  EXPECT_FALSE(editIsReadOnly(&c.document));

  c.document.setText(u"  \t\n\n\u00a0\u2003\r\n");
  EXPECT_TRUE(editIsBlank(&c.viewWithDocument));
  c.document.appendLine(u" .");
  EXPECT_FALSE(editIsBlank(&c.viewWithDocument));
  // Read from the document's bytes in pieces: white space beyond the first piece, a character
  // across two pieces, and a character beyond the first plane (never white space).
  const std::u16string blanks(65535, u' ');
  c.document.setText(blanks + u"\u2003\n\u3000");
  EXPECT_TRUE(editIsBlank(&c.viewWithDocument));
  c.document.setText(blanks + u"\u2003x");
  EXPECT_FALSE(editIsBlank(&c.viewWithDocument));
  c.document.setText(u" \U0001F600 ");
  EXPECT_FALSE(editIsBlank(&c.viewWithDocument));
  std::vector<std::u16string> lines{u"", u" \t", u"\u3000"};
  EXPECT_TRUE(editAreAllLinesBlank(&lines));
  lines.push_back(u"x");
  EXPECT_FALSE(editAreAllLinesBlank(&lines));
  EXPECT_TRUE(editAreAllLinesBlank(nullptr));
}

TEST(EditAdapter, ClipboardAndSelectAllOnPlainWidgets) {
  Controls c;
  c.lineEdit.setText("copied");
  c.lineEdit.selectAll();
  editCopy(&c.lineEdit);
  EXPECT_EQ(QApplication::clipboard()->text(), "copied");
  c.comboBox.setEditText("pasted into");
  c.comboBox.lineEdit()->selectAll();
  editPaste(&c.comboBox);
  EXPECT_EQ(c.comboBox.currentText(), "copied");

  c.comboBox.lineEdit()->deselect();
  editSelectAll(&c.comboBox);
  EXPECT_EQ(c.comboBox.lineEdit()->selectedText(), "copied");
  c.lineEdit.deselect();
  editSelectAll(&c.lineEdit);  // not a combo box: nothing
  EXPECT_FALSE(c.lineEdit.hasSelectedText());
  editCopy(&c.plainObject);
  editCut(nullptr);
  editSelectAll(nullptr);

  editSelectAll(&c.viewWithDocument);
  EXPECT_EQ(editGetSelectedText(&c.viewWithDocument), u"first\nsecond");
  editCut(&c.viewWithDocument);
  EXPECT_EQ(c.document.charsCount(), 0);
  editPaste(&c.viewWithDocument);
  EXPECT_EQ(c.document.text(), u"first\nsecond");
}

class ViewFixture : public ::testing::Test {
 protected:
  EditDocument document;
  EditView view;
  void SetUp() override {
    document.setText(u"\tcaf\u00e9 \U0001F600 x\r\nline two\nthird\rlast");
    view.setEditDocument(&document);
  }
};

TEST_F(ViewFixture, GoToOffsetAcceptsTheEndAndRefusesBeyond) {
  const int end = document.charsCount();
  EXPECT_TRUE(editGoToOffset(&view, end, 2));
  EXPECT_EQ(view.cursorOffset(), end);
  EXPECT_FALSE(editGoToOffset(&view, end + 1, 2));
  EXPECT_FALSE(editGoToOffset(&view, -1, 2));
  EXPECT_EQ(view.cursorOffset(), end);
  // Between CR and LF is past the line's end: the offset moves to the next line's start.
  EXPECT_TRUE(editGoToOffset(&view, 11, 2));
  EXPECT_EQ(view.cursorOffset(), 12);
  int normalized = 0;
  EXPECT_FALSE(editNormalizeOffset(&document, 11, &normalized));
  EXPECT_TRUE(editNormalizeOffset(&document, 10, &normalized));
  EXPECT_EQ(normalized, 10);
}

TEST_F(ViewFixture, GoToLineClipsColumnsAndKeepsToTheCursorsLine) {
  editGoToLine(&view, 1, 500, 4);
  EXPECT_EQ(editGetCursorPos(&view).line, 1);
  EXPECT_EQ(editGetCursorPos(&view).column, 8);
  editGoToLine(&view, 0, 7, 4);  // after the emoji's first unit: Scintilla keeps characters whole
  editGoToLine(&view, 2, 3, 4);
  editGoToLine(&view, -1, -1, 4);
  EXPECT_EQ(editGetCursorPos(&view).line, 2);
  EXPECT_EQ(editGetCursorPos(&view).column, 0);
  editGoToLine(&view, document.linesCount(), 0, 4);
  EXPECT_EQ(view.cursorOffset(), 21);
  EXPECT_TRUE(editGoToLineColumn(&view, EditPosition{2, 3}, 4));
  EXPECT_EQ(editGetCurrentLine(&view), 3);
  EXPECT_EQ(editGetCursorLine(&view), 3);
  EXPECT_FALSE(editGoToLineColumn(nullptr, EditPosition{}, 0));
  EXPECT_EQ(editGetCurrentLine(nullptr), -1);
  EXPECT_EQ(editGetCursorLine(nullptr), 0);
  EXPECT_EQ(editGetLineStart(&document, 0), 0);
  EXPECT_EQ(editGetLineStart(&document, 3), 27);
  EXPECT_EQ(editGetLineStart(&document, 4), -1);
  EXPECT_EQ(editGetLineStart(nullptr, 0), -1);
  EXPECT_FALSE(editSetTopLine(&view, -1));
  EXPECT_TRUE(editSetTopLine(&view, 2));
}

TEST_F(ViewFixture, HighlightShowsOnlyInTheViewThatSetIt) {
  EditView other;
  other.setEditDocument(&document);
  ASSERT_NE(view.highlightIndicator(), other.highlightIndicator());
  EXPECT_TRUE(editSelectAndHighlight(&view, 12, 4));
  EXPECT_EQ(view.cursorOffset(), 12);
  EXPECT_EQ(view.highlightRange(), std::make_pair(12, 16));
  EXPECT_EQ(other.highlightRange(), std::make_pair(0, 0));
  EXPECT_EQ(other.SendScintilla(QsciScintillaBase::SCI_INDICGETSTYLE, view.highlightIndicator()),
            QsciScintillaBase::INDIC_HIDDEN);
  EXPECT_FALSE(editSelectAndHighlight(&view, document.charsCount() + 1, 1));
}

TEST_F(ViewFixture, ScrollToEndAndProgressLines) {
  editScrollToEndProgress(&view, StrStoreW(u"appended"), 0);
  EXPECT_EQ(document.lineText(4), u"appended");
  EXPECT_EQ(view.cursorOffset(), 0);
  editScrollToEndProgress(&view, QStringLiteral("and scrolled"), 1);
  EXPECT_EQ(editGetCursorPos(&view).line, 5);
  EXPECT_EQ(editGetCursorPos(&view).column, 0);
  document.clear();
  editScrollToEnd(&view);  // no lines: nothing
  EXPECT_EQ(view.cursorOffset(), 0);
}

class InsertFixture : public ::testing::Test {
 protected:
  EditDocument document;
  EditView view;
  void SetUp() override {
    view.setEditDocument(&document);
    view.setIndentationsUseTabs(false);
    view.setTabWidth(4);
    view.setIndentationWidth(4);
    // New lines made by the command are CR only, so they stand apart from line feeds of the text.
    document.send(QsciScintillaBase::SCI_SETEOLMODE, QsciScintillaBase::SC_EOL_CR);
  }
};

TEST_F(InsertFixture, LineBreaksTabsAndBackspacesRunTheViewsCommands) {
  editInsertText(&view, u"a\r\nb", 0);
  EXPECT_EQ(document.text(), u"a\rb");
  EXPECT_EQ(view.cursorOffset(), 3);
  document.clear();
  editInsertText(&view, u"a\n\nb", 0);
  EXPECT_EQ(document.text(), u"a\n\nb");
  document.clear();
  editInsertText(&view, u"\tx", 0);
  EXPECT_EQ(document.text(), u"    x");
  document.setText(u"        y");
  editGoToOffset(&view, 8, 2);
  editInsertText(&view, u"\b", 0);
  EXPECT_EQ(document.text(), u"    y");
  editInsertText(&view, nullptr, 0);
  editInsertText(nullptr, u"x", 0);
}

TEST_F(InsertFixture, SpaceFlagSeparatesFromAWordOnly) {
  const struct {
    std::u16string text;
    int cursor;
    std::u16string expected;
  } cases[] = {
      {u"word", 4, u"word <b>"},
      {u"word ", 5, u"word <b>"},
      {u"word\t", 5, u"word\t<b>"},
      {u"word", 0, u"<b>word"},
      {u"\u00e9", 1, u"\u00e9 <b>"},
  };
  for (const auto& c : cases) {
    document.setText(c.text);
    editGoToOffset(&view, c.cursor, 2);
    editInsertText(&view, u"<b>", 0x80);
    EXPECT_EQ(document.text(), c.expected) << narrow(c.text);
  }
}

TEST(EditAdapterLines, SetDocumentLinesIsOneUndoStepAndSkipsMissingElements) {
  EditDocument document;
  document.setText(u"old");
  document.clearUndo();
  StringArrayStoreW lines;
  lines.updateArrayLength(3);
  lines.items[0] = new StringArrayItemW();
  lines.items[0]->text.setStringAndStringLength(u"one");
  lines.items[1] = nullptr;
  lines.items[2] = new StringArrayItemW();  // no buffer: an empty line
  lines.inarray = 3;
  editSetDocumentLines(&document, lines);
  EXPECT_EQ(document.linesCount(), 2);
  EXPECT_EQ(document.text(), u"one\n");
  document.undo();
  EXPECT_EQ(document.text(), u"");  // the clearing before the edit is a step of its own
  document.undo();
  EXPECT_EQ(document.text(), u"old");
  editSetDocumentLines(nullptr, lines);

  QPlainTextEdit memo;
  setMemoLines(&memo, lines);
  EXPECT_EQ(memo.blockCount(), 3);
  EXPECT_EQ(memo.toPlainText(), "one\n\n");
  setMemoFixedFont(&memo);
  EXPECT_EQ(memo.font().pointSize(), 10);
  EXPECT_EQ(memo.lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

TEST(EditAdapterLines, CopyLinesToReaderStopsAtTwentyFiveWhenAsked) {
  for (int count : {25, 26}) {
    EditDocument document;
    for (int i = 0; i < count; ++i) document.appendLine(u"line " + std::u16string(1, char16_t(u'a' + i)));
    FileStoreW reader;
    reader.addText(u"stale");
    editCopyLinesToReader(&document, reader, true);
    EXPECT_EQ(reader.getLineCount(), 25u) << count;
    EXPECT_EQ(std::u16string(reader.getLine(24)), u"line y");
    editCopyLinesToReader(&document, reader, false);
    EXPECT_EQ(reader.getLineCount(), static_cast<unsigned>(count));
    editCopyLinesToReader(nullptr, reader, false);
    EXPECT_EQ(reader.getLineCount(), 0u);
  }
}

TEST(EditAdapterLines, LineMarkDataOfALine) {
  EditDocument document;
  document.setText(u"a\nb\nc");
  EditMarks* marks = document.createMarks();
  marks->addLineMark(1)->setData(2);
  marks->addLineMark(1)->setData(3);
  EXPECT_EQ(getLineMarkData(marks, 1), 3);
  EXPECT_EQ(getLineMarkData(marks, 0), 0);
  EXPECT_EQ(getLineMarkData(nullptr, 1), 0);
}

// A store that keeps what it is given.
class RecordingMarkerStore : public EditorMarkerStore {
 public:
  std::vector<std::unique_ptr<EditorPositionMarker>> markers;
  bool addMarker(std::unique_ptr<EditorPositionMarker> marker) override {
    markers.push_back(std::move(marker));
    return true;
  }
  void removeByDocument(EditDocument*) override {}
};

class ApplicationFixture : public ::testing::Test {
 protected:
  std::unique_ptr<EditorApplication> app;
  RecordingMarkerStore* store = nullptr;
  void SetUp() override {
    app = std::make_unique<EditorApplication>(&editorApplication);
    store = new RecordingMarkerStore;
    app->engineState->editorMarkers = store;
  }
  void TearDown() override {
    setFocusLineSource({});
    app.reset();
  }
};

TEST_F(ApplicationFixture, FocusLineMarkerOnlyWithTheOptionOn) {
  EditDocument document;
  document.setText(u"one\ntwo");
  EditView view;
  view.setEditDocument(&document);
  EXPECT_TRUE(editGoToOffset(&view, 5, 1));
  EXPECT_TRUE(store->markers.empty());
  setFocusLineSource({[] { return true; }, [] { return colorFromColorRef(0x008000); }});
  EXPECT_TRUE(editGoToOffset(&view, 5, 1));
  ASSERT_EQ(store->markers.size(), 1u);
  const EditorPositionMarker& marker = *store->markers[0];
  EXPECT_EQ(marker.view, &view);
  EXPECT_EQ(marker.document, &document);
  EXPECT_EQ(marker.offset, 5);
  EXPECT_EQ(marker.lineBackground, QColor(0, 128, 0));
  EXPECT_EQ(marker.lineText, QColor(Qt::white));
  EXPECT_EQ(marker.timer, nullptr);
  EXPECT_EQ(marker.finished, 0);
  EXPECT_EQ(marker.repaintWhenFinished, 1);
}

TEST_F(ApplicationFixture, FocusIsGivenOnlyOutsideStartUpAndShutdown) {
  QWidget window;
  auto* other = new QLineEdit(&window);
  auto* view = new EditView(&window);
  EditDocument document;
  document.setText(u"text");
  view->setEditDocument(&document);
  window.show();
  QApplication::setActiveWindow(&window);
  other->setFocus();
  RuntimeState* state = app->engineState;
  state->setStateFlags(RuntimeState::kStartingUp);
  editGoToLine(view, 0, 0, 0);
  EXPECT_TRUE(other->hasFocus());
  state->clearStateFlags(RuntimeState::kStartingUp);
  editGoToLine(view, 0, 0, 4);
  EXPECT_TRUE(other->hasFocus());
  state->shuttingDown = 1;
  editGoToLine(view, 0, 0, 0);
  EXPECT_TRUE(other->hasFocus());
  state->shuttingDown = 0;
  editGoToLine(view, 0, 0, 0);
  EXPECT_TRUE(view->hasFocus());
}

TEST(EditorAppearance, ColoursAndFonts) {
  EXPECT_EQ(colorFromColorRef(0x000000FF), QColor(255, 0, 0));
  EXPECT_EQ(colorFromColorRef(0x00800000), QColor(0, 0, 128));
  EXPECT_EQ(colorRefFromColor(QColor(0xCE, 0xFF, 0xFC)), 0xFCFFCEu);
  const QString stored = "No Such Family Anywhere";
  const QFont font = editorFontFromStored(stored, 12, kFontStyleBold | kFontStyleItalic);
  // A family the desktop lacks becomes the family its fixed font is drawn with (a real family, not
  // the alias the fixed font is named by).
  EXPECT_EQ(font.family(), QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family());
  EXPECT_EQ(font.pointSize(), 12);
  EXPECT_TRUE(font.bold());
  EXPECT_TRUE(font.italic());
  EXPECT_FALSE(font.underline());
  EXPECT_EQ(stored, "No Such Family Anywhere");
}

TEST(EditAdapterModule, EncodingDescriptionsCoverTheCodePageTable) {
  EXPECT_TRUE(encodingDescriptions().empty());
  fillEncodingDescriptions();
  const auto& list = encodingDescriptions();
  ASSERT_EQ(list.size(), knownCodePages().size());
  bool found = false;
  for (const auto& e : list) found = found || (e.codePage == 1252 && e.description == u"Western European (Windows) - 1252");
  EXPECT_TRUE(found);
  clearEncodingDescriptions();
  EXPECT_TRUE(encodingDescriptions().empty());
}

}  // namespace

namespace {

TEST(EditViews, SchemesReachEveryViewThroughTheFactory) {
  setSchemeLexerFactory([](const QString& syntax, const QString& colour) -> QsciLexer* {
    if (syntax == "HTML") return new QsciLexerHTML;
    if (syntax == "Missing") throw Exception(u"not installed");
    return nullptr;
  });
  EditDocument document;
  EditView first, second;
  first.setEditDocument(&document);
  document.setSchemes("HTML", "Default");
  second.setEditDocument(&document);
  EXPECT_TRUE(qobject_cast<QsciLexerHTML*>(first.lexer()));
  EXPECT_TRUE(qobject_cast<QsciLexerHTML*>(second.lexer()));
  EXPECT_EQ(document.syntaxScheme(), "HTML");
  document.setSchemes("Missing", "Default");
  EXPECT_EQ(first.lexer(), nullptr);
  document.setSchemes("Text", "Default");
  EXPECT_EQ(second.lexer(), nullptr);
  setSchemeLexerFactory(nullptr);
}

TEST(EditViews, AViewsOwnReadOnlyStopsOnlyItsUsersEdits) {
  EditDocument document;
  document.setText(u"text");
  EditView locked, open;
  locked.setEditDocument(&document);
  open.setEditDocument(&document);
  locked.setViewReadOnly(true);
  auto type = [](EditView& view) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(&view, &press);
  };
  type(locked);
  EXPECT_EQ(document.text(), u"text");
  EXPECT_FALSE(document.readOnly());
  type(open);
  EXPECT_EQ(document.text(), u"xtext");
  // The program still writes into a locked view's document.
  editAppendLine(&locked, u"log");
  EXPECT_EQ(document.lineText(1), u"log");
}

TEST(EditViews, ADocumentThatGoesFirstLeavesItsViewsEmpty) {
  EditView view;
  {
    EditDocument document;
    document.setText(u"gone soon");
    view.setEditDocument(&document);
    editSelectAndHighlight(&view, 0, 4);
  }
  EXPECT_EQ(view.editDocument(), nullptr);
  EXPECT_EQ(view.length(), 0);
  EXPECT_EQ(editGetLineText(&view, 0), u"");
  EXPECT_TRUE(editIsBlank(&view));
}

}  // namespace
