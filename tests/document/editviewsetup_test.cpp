// Edit view set-up: the roles' settings (read-only, wrapping, Tab as a character), the common
// settings with refused tab widths, gutter bars and visible white space from the settings' flag
// words, the white-space glyphs per font, switching documents, selections, position markers and
// log line marks, and preparing new documents.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>

#include <memory>
#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/filetypes.h"
#include "app/runtimestate.h"
#include "core/registrykeychain.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/editviewsetup.h"
#include "document/selectedtext.h"
#include "tests/app/widgettestapp.h"
#include "tests/support/recordingwindows.h"
#include "tests/support/testsupport.h"

namespace {

class SetupWindow : public orvane::test::RecordingDocumentWindowServices {
 public:
  QMenu* popupMenu(PopupMenu which) override { return &menus[int(which)]; }
  EditDocument* scratchPadDocument(int pad) override { return pad == 1 ? &pad1 : &pad2; }
  EditDocument* resultsMessageDocument() override { return &messages; }
  EditView* documentView(int which) override { return which == 1 ? first : nullptr; }
  int updateInterface(int bits) override {
    log.push_back("refresh " + std::to_string(bits));
    return 0;
  }
  void clearTypingRecord() override { log.push_back("typing cleared"); }
  void attachLineAttributes(EditView*, int which) override { log.push_back("line attributes " + std::to_string(which)); }
  void EditEnter(EditView*) override { log.push_back("enter"); }
  bool viewBeforeCommand(EditView*, QKeyEvent* event) override {
    log.push_back("before " + std::to_string(event->key()));
    return event->key() == Qt::Key_F9;
  }
  void viewAfterCommand(EditView*, int character) override { log.push_back("after " + std::to_string(character)); }
  void documentChanged(EditDocument*) override { log.push_back("changed"); }

  QMenu menus[4];
  EditDocument pad1, pad2, messages;
  EditView* first = nullptr;
  std::vector<std::string> log;
};

// The marker store's rule: finished markers go, then one of the same view and offset; the new one
// is appended.
class TestMarkerStore : public EditorMarkerStore {
 public:
  bool addMarker(std::unique_ptr<EditorPositionMarker> marker) override {
    for (auto it = markers.begin(); it != markers.end();) {
      if ((*it)->finished || ((*it)->view == marker->view && (*it)->offset == marker->offset)) it = markers.erase(it);
      else ++it;
    }
    markers.push_back(std::move(marker));
    return true;
  }
  void removeByDocument(EditDocument*) override {}
  std::vector<std::unique_ptr<EditorPositionMarker>> markers;
};

class ViewSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    setDocumentWindowServices(&form);
    options = new EditorOptionsRecord;
    app.editorOptions = options;
    settings = new EditorSettings(&chain, nullptr);
    app.settings = settings;
  }
  void TearDown() override { setDocumentWindowServices(nullptr); }

  void press(EditView& view, int key, const QString& text = {}) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&view, &event);
  }

  orvane::test::ScopedXdgHome xdg;
  RegistryKeyChain chain{true};
  EditorApplication app{&editorApplication};
  EditorOptionsRecord* options = nullptr;
  EditorSettings* settings = nullptr;
  SetupWindow form;
};

TEST_F(ViewSetup, RolesDecideReadOnlyWrappingAndTheTabKey) {
  EditView structure, log, pad, documentView;
  EditDocument shown;
  shown.setText(u"abc");
  structure.setEditDocument(&shown);
  applyEditViewSettings(&structure, kViewResults);
  applyEditViewSettings(&log, kViewLog);
  form.pad1.setReadOnly(true);
  applyEditViewSettings(&pad, kViewScratchPad1);
  applyEditViewSettings(&documentView, kViewDocument);

  EXPECT_TRUE(structure.viewReadOnly());
  EXPECT_FALSE(structure.wantTabs());
  EXPECT_EQ(structure.wrapMode(), QsciScintilla::WrapNone);
  EXPECT_EQ(popupMenuOf(&structure), &form.menus[int(DocumentWindowServices::PopupMenu::GenericEdit)]);
  EXPECT_TRUE(log.viewReadOnly());
  EXPECT_EQ(log.wrapMode(), QsciScintilla::WrapWord);
  EXPECT_EQ(log.SendScintilla(QsciScintillaBase::SCI_GETHSCROLLBAR), 0);
  EXPECT_EQ(pad.editDocument(), &form.pad1);
  EXPECT_FALSE(form.pad1.readOnly());
  EXPECT_FALSE(pad.viewReadOnly());
  EXPECT_EQ(pad.wrapMode(), QsciScintilla::WrapWord);
  EXPECT_EQ(popupMenuOf(&documentView), &form.menus[int(DocumentWindowServices::PopupMenu::Editor)]);
  EXPECT_EQ(form.log, (std::vector<std::string>{"line attributes 2", "line attributes 1"}));

  // Tab is a character in the scratch pad; the structure view neither takes it nor edits.
  press(pad, Qt::Key_Tab, QStringLiteral("\t"));
  EXPECT_EQ(form.pad1.text().size(), 1u);
  press(structure, Qt::Key_Tab, QStringLiteral("\t"));
  press(structure, Qt::Key_X, QStringLiteral("x"));
  EXPECT_EQ(shown.text(), u"abc");
}

TEST_F(ViewSetup, DocumentViewsHandTheirEventsToTheWindow) {
  EditView view;
  EditDocument document;
  view.setEditDocument(&document);
  applyEditViewSettings(&view, kViewDocument);
  applyEditViewSettings(&view, kViewDocument);  // set up again: no handler twice
  form.log.clear();
  QFocusEvent focus(QEvent::FocusIn);
  QApplication::sendEvent(&view, &focus);
  press(view, Qt::Key_A, QStringLiteral("a"));
  press(view, Qt::Key_F9);
  EXPECT_EQ(form.log, (std::vector<std::string>{"enter", "before " + std::to_string(Qt::Key_A), "after 97",
                                                "before " + std::to_string(Qt::Key_F9)}));
  EXPECT_EQ(document.text(), u"a");
}

TEST_F(ViewSetup, CommonSettingsAndRefusedTabWidths) {
  EditView first, second;
  form.first = &first;
  applyEditViewSettings(&first, kViewDocument);
  EXPECT_EQ(first.tabWidth(), 4);
  EXPECT_EQ(first.SendScintilla(QsciScintillaBase::SCI_GETSCROLLWIDTHTRACKING), 1);
  EXPECT_EQ(first.autoCompletionSource(), QsciScintilla::AcsNone);
  EXPECT_EQ(first.paper(), QColor(255, 255, 255));
  EXPECT_EQ(first.color(), QColor(0, 0, 0x80));  // 0x00800000 is navy

  // The first view's key bindings reach the others.
  QsciCommand* lineDown = first.standardCommands()->find(QsciCommand::LineDown);
  lineDown->setKey(int(Qt::Key_J) | int(Qt::CTRL));
  options->TabWidth = 0;
  options->IndentWidth = 3;
  form.log.clear();
  applyEditViewSettings(&second, kViewProgress);
  EXPECT_EQ(second.standardCommands()->find(QsciCommand::LineDown)->key(), int(Qt::Key_J) | int(Qt::CTRL));
  EXPECT_EQ(options->TabWidth, 4);
  EXPECT_EQ(options->IndentWidth, 1);
  EXPECT_EQ(second.tabWidth(), 4);
  EXPECT_EQ(form.log, std::vector<std::string>{"refresh 4"});

  // Through the option groups the widths are reset without a refresh.
  options->TabWidth = 500;
  form.log.clear();
  applyEditViewOption(&second, 3);
  EXPECT_EQ(options->TabWidth, 4);
  EXPECT_TRUE(form.log.empty());
  options->TabWidth = 8;
  applyEditViewOption(&second, 4);  // no such group
  EXPECT_EQ(second.tabWidth(), 4);
  applyEditViewOption(&second, 0);
  EXPECT_EQ(second.tabWidth(), 8);
}

TEST_F(ViewSetup, GutterBarsFollowTheSettings) {
  EditView view;
  settings->Flags40 |= EditorSettings::kLineNumbers;
  settings->Flags4 |= EditorSettings::kFoldBar | EditorSettings::kBookmarkGutter;
  applyEditViewOption(&view, 1);
  EXPECT_EQ(lineNumberPaddings(&view).left, 4);
  EXPECT_EQ(lineNumberPaddings(&view).right, 0);
  EXPECT_GT(view.marginWidth(0), 4);
  EXPECT_GT(view.marginWidth(1), 0);
  EXPECT_EQ(view.folding(), QsciScintilla::BoxedTreeFoldStyle);

  settings->Flags4 &= ~(EditorSettings::kFoldBar | EditorSettings::kBookmarkGutter);
  applyEditViewOption(&view, 1);
  EXPECT_EQ(lineNumberPaddings(&view).right, 7);
  EXPECT_EQ(view.marginWidth(1), 0);
  EXPECT_EQ(view.folding(), QsciScintilla::NoFoldStyle);

  settings->Flags40 &= ~EditorSettings::kLineNumbers;
  applyEditViewOption(&view, 1);
  EXPECT_EQ(view.marginWidth(0), 0);
}

TEST_F(ViewSetup, VisibleWhiteSpaceAndWrapMarks) {
  EditView view;
  settings->Flags2V45 |= EditorSettings::kSymbolsButton;
  settings->Flags3 &= ~EditorSettings::kWrapBookmarks;
  applyEditViewOption(&view, 2);
  EXPECT_EQ(view.whitespaceVisibility(), QsciScintilla::WsVisible);
  EXPECT_TRUE(view.eolVisibility());
  EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETWRAPVISUALFLAGS), 0);

  settings->Flags2V45 &= ~EditorSettings::kSymbolsButton;
  settings->Flags3 |= EditorSettings::kWrapBookmarks;
  applyEditViewOption(&view, 0);
  EXPECT_EQ(view.whitespaceVisibility(), QsciScintilla::WsInvisible);
  EXPECT_FALSE(view.eolVisibility());
  EXPECT_NE(view.SendScintilla(QsciScintillaBase::SCI_GETWRAPVISUALFLAGS), 0);
}

TEST_F(ViewSetup, WhiteSpaceGlyphsByFontName) {
  struct Case {
    const char16_t* font;
    char16_t tail, head, space;
  };
  const Case cases[] = {
      {u"courier new", u'\u2500', u'\u25BA', u'\u2219'},
      {u"Lucida Console", u'\u2500', u'\u25BA', u'\u2219'},
      {u"Consolas", u'\u2015', u'\u00BB', u'\u2219'},
      {u"Courier", u'\u00BB', u'\u00BB', u'\u00B7'},
      {u"Arial", u'\u00BB', u'\u00BB', u'\u2219'},
  };
  EditView view;
  for (const Case& c : cases) {
    applyEditorFontSettings(&view, StrStoreW(c.font));
    const WhiteSpaceGlyphs glyphs = viewWhiteSpaceGlyphs(&view);
    EXPECT_EQ(glyphs.tabTail, c.tail) << QString::fromUtf16(c.font).toStdString();
    EXPECT_EQ(glyphs.tabHead, c.head);
    EXPECT_EQ(glyphs.space, c.space);
  }
  // The editor font's stored name decides, installed or not.
  options->EditorFont.name.setString(u"COURIER NEW");
  applyEditorFontAndColors(&view, 1);
  EXPECT_EQ(viewWhiteSpaceGlyphs(&view).tabHead, u'\u25BA');
  EXPECT_EQ(options->EditorFont.color, options->EditorFontColor);
}

TEST_F(ViewSetup, TheMessageViewShowsItsDocumentInConsolasOrTheDesktopsFixedFont) {
  EditView view;
  options->EditorFont.size = 13;
  applyEditorFontAndColors(&view, 4 | 1);
  EXPECT_EQ(view.editDocument(), &form.messages);
  // A desktop without Consolas draws it in its own fixed font, and says so.
  const QString fixed = QFontDatabase::hasFamily(QStringLiteral("Consolas"))
                            ? QStringLiteral("Consolas")
                            : QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
  EXPECT_EQ(view.font().family(), fixed);
  EXPECT_EQ(QFontInfo(view.font()).family(), fixed);
  EXPECT_EQ(view.font().pointSize(), 13);
  EXPECT_EQ(viewWhiteSpaceGlyphs(&view).space, WhiteSpaceGlyphs().space);  // flag 4 does nothing else
}

TEST_F(ViewSetup, PreciseScrollBarsFollowTheDocumentsSize) {
  EditView view;
  EditDocument small, large;
  small.setText(u"short");
  large.setText(std::u16string(300, u'x'));
  settings->EditorPreciseScrollbarsMaxSize = 100;
  view.setEditDocument(&small);
  view.setTabWidth(6);
  form.log.clear();
  editSetViewDocument(&view, &large);
  EXPECT_EQ(view.editDocument(), &large);
  EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETSCROLLWIDTHTRACKING), 0);
  EXPECT_EQ(view.tabWidth(), 6);
  EXPECT_EQ(form.log, std::vector<std::string>{"typing cleared"});
  editSetViewDocument(&view, &small);
  EXPECT_EQ(view.SendScintilla(QsciScintillaBase::SCI_GETSCROLLWIDTHTRACKING), 1);
  editSetViewDocument(&view, nullptr);
  EXPECT_EQ(view.editDocument(), &small);
}

// A selection's new text given as UTF-8 (characters of two, three and four bytes among ASCII) takes
// its place as one undo step and stays selected, the caret at the end it stood at; the selection then
// copied reaches the clipboard whole and pastes back as it was.
TEST_F(ViewSetup, ASelectionWrittenAsUtf8StaysSelectedAndCopiesWhole) {
  const std::u16string written = u"x\u00e9\u4e2d\U0001F600y";
  const std::string utf8 = "x\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80y";
  for (const bool backward : {false, true}) {
    EditView view;
    EditDocument document;
    const std::u16string page = u"head \u00e9\U0001F600 middle tail";
    document.setText(page);
    view.setEditDocument(&document);
    const int from = 5, to = 5 + 3 + 7;
    view.setSelectionRange(backward ? to : from, backward ? from : to);
    setSelectedUtf8(&view, utf8);
    EXPECT_EQ(document.text(), u"head " + written + u" tail") << backward;
    EXPECT_EQ(view.selectedText16(), written) << backward;
    EXPECT_EQ(view.cursorOffset(), backward ? from : from + int(written.size())) << backward;
    view.copy();
    EXPECT_EQ(QApplication::clipboard()->text().toStdU16String(), written) << backward;
    EXPECT_EQ(QApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")).toStdString(), utf8);
    view.setSelectionRange(0, 0);
    view.paste();
    EXPECT_EQ(document.text(), written + u"head " + written + u" tail") << backward;
    document.undo();
    document.undo();
    EXPECT_EQ(document.text(), page) << backward;
  }
}

// A moved caret is announced with its line and column: the control's column (a tab expanded) on a
// short line, and on a line longer than the control is asked to count, the caret's place in the
// line in UTF-16 units, wherever on the line it stands. A selection holding a NUL is read whole.
TEST_F(ViewSetup, CaretMovesAreAnnouncedWithLineAndColumn) {
  EditView view;
  EditDocument document;
  const std::u16string longLine = u"\u00e9" + std::u16string(100000, u'a') + u"\U0001F600b";
  document.setText(u"one\n\tx\n" + longLine + std::u16string(u"\nz\0y", 4));
  view.setEditDocument(&document);
  view.setTabWidth(4);
  std::vector<std::pair<int, int>> announced;
  QObject::connect(&view, &QsciScintilla::cursorPositionChanged,
                   [&](int line, int column) { announced.emplace_back(line, column); });
  view.resize(400, 200);
  view.show();
  // The first paint announces the caret at the start.
  for (int pass = 0; pass < 1000 && announced.empty(); ++pass) QApplication::processEvents();
  ASSERT_EQ(announced, (std::vector<std::pair<int, int>>{{0, 0}}));
  const int longStart = 4 + 3;
  const int lastLine = longStart + int(longLine.size()) + 1;
  const struct {
    int offset;
    std::pair<int, int> expected;
  } cases[] = {
      {2, {0, 2}},
      {6, {1, 5}},                                                    // after the tab
      {longStart + 1000, {2, 1000}},                                  // counted by the control
      {longStart + 90000, {2, 90000}},                                // nearer the line's end
      {longStart + 100, {2, 100}},                                    // back near its start
      {longStart + int(longLine.size()), {2, int(longLine.size())}},  // its end, after the emoji
      {lastLine + 3, {3, 3}},
  };
  for (const auto& c : cases) {
    announced.clear();
    view.setCursorOffset(c.offset);
    // The control announces a moved caret when it paints.
    view.viewport()->repaint();
    ASSERT_FALSE(announced.empty()) << c.offset;
    EXPECT_EQ(announced.back(), c.expected) << c.offset;
  }
  view.setSelectionRange(lastLine, lastLine + 3);
  EXPECT_EQ(view.selectedText16(), std::u16string(u"z\0y", 3));
}

TEST_F(ViewSetup, ABackwardSelectionRunsForward) {
  EditView view;
  EditDocument document;
  document.setText(std::u16string(80, u'a'));
  view.setEditDocument(&document);
  view.setSelectionRange(50, 20);
  ASSERT_EQ(view.cursorOffset(), 20);
  editNormalizeSelection(&view);
  EXPECT_EQ(document.offsetFromBytePos(view.SendScintilla(QsciScintillaBase::SCI_GETANCHOR)), 20);
  EXPECT_EQ(view.cursorOffset(), 50);
  EXPECT_EQ(view.selectedText16(), std::u16string(30, u'a'));
  editNormalizeSelection(&view);  // forward already: unchanged
  EXPECT_EQ(view.cursorOffset(), 50);
}

TEST_F(ViewSetup, PositionMarkersAndLogLineMarks) {
  EditView view;
  EditDocument document;
  document.setText(u"one\ntwo\nthree");
  view.setEditDocument(&document);
  EXPECT_FALSE(addEditorPositionMarker(&view, 4, 0x008000));  // no store yet
  auto* store = new TestMarkerStore;
  app.engineState->editorMarkers = store;  // owned by the engine state
  EXPECT_TRUE(addEditorPositionMarker(&view, 4, 0x008000));
  EXPECT_TRUE(addEditorPositionMarker(&view, 4, 0x0000FF));
  ASSERT_EQ(store->markers.size(), 1u);
  const EditorPositionMarker& marker = *store->markers[0];
  EXPECT_EQ(marker.lineBackground, QColor(255, 0, 0));
  EXPECT_EQ(marker.lineText, QColor(Qt::white));
  EXPECT_EQ(marker.document, &document);
  EXPECT_EQ(marker.repaintWhenFinished, 1);
  EXPECT_FALSE(addEditorPositionMarker(nullptr, 4, 0));

  EditMarks* marks = document.createMarks(true);
  setLogLineMark(marks, 1, 1);
  setLogLineMark(marks, 1, 3);
  setLogLineMark(marks, 2, 1);
  EXPECT_EQ(marks->count(), 2);
  ASSERT_NE(marks->find(u"line1"), nullptr);
  EXPECT_EQ(marks->find(u"line1")->data(), 3);
  EXPECT_EQ(getLineMarkData(marks, 1), 3);
  setLogLineMark(nullptr, 1, 1);
}

TEST_F(ViewSetup, NewDocumentsGetTheHtmlSchemeAndOneChangeHandler) {
  FileTypeList* types = app.engineState->fileTypes;
  addFileTypeEntry(types, u"HTML files", u"HTML", 1, u"htm,html", u"HTML.xml", nullptr, 0x7FFF0003);
  settings->EditorMaxLineLengthToParse = 1234;
  EditDocument document;
  setupEditDocument(&document, 1 | 0x40);
  setupEditDocument(&document, 0x40);
  EXPECT_EQ(document.syntaxScheme(), QStringLiteral("HTML"));
  EXPECT_EQ(document.colourScheme(), QStringLiteral("default"));
  EXPECT_EQ(document.maxLineLengthToParse(), 1234);
  EditDocument once;
  setupEditDocument(&once, 0x40);
  once.beginUpdate();
  once.endUpdate();
  EXPECT_EQ(form.log, std::vector<std::string>{"changed"});
  document.beginUpdate();
  document.endUpdate();
  EXPECT_EQ(form.log, (std::vector<std::string>{"changed", "changed"}));  // set up twice, heard once
  setupEditDocument(nullptr, 1);
}

}  // namespace
