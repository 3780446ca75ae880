// Screenshot of an edit view showing the position fixture (a tab, "é", an emoji and the three kinds
// of line break) with a highlight and a selection-free cursor, and a second view of the same
// document beside it; and a structure view showing the structure document built from a real
// validation of a fixture page.
// document beside it; and a document view with a chosen message's span highlighted beside the
// Message Window.
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/runtimestate.h"
#include "core/registrykeychain.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/editviewsetup.h"
#include "document/insertermenus.h"
#include "document/inserters.h"
#include "document/sortlines.h"
#include "engine/include/qelvalidator.h"
#include "tests/app/appfakes.h"
#include "tests/document/windowfake.h"
#include "tests/document/inserterapp.h"
#include "tests/engine/run_support.h"
#include "tests/support/fakeengine.h"
#include "tests/support/recordingwindows.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

TEST(EditViewScreenshots, FixtureInTwoViews) {
  qtApp();
  EditDocument document;
  document.setText(u"\tcaf\u00e9 \U0001F600 x\r\nline two\nthird\rlast");
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* left = new EditView(&window);
  auto* right = new EditView(&window);
  for (EditView* view : {left, right}) {
    view->setEditDocument(&document);
    view->setMarginLineNumbers(0, true);
    view->setMarginWidth(0, QStringLiteral("0000"));
    view->setWhitespaceVisibility(QsciScintilla::WsVisible);
    view->setEolVisibility(true);
    layout->addWidget(view);
  }
  window.resize(900, 240);
  // The highlight shows in the left view only.
  editSelectAndHighlight(left, 12, 4);
  EXPECT_FALSE(saveScreenshot(&window, "editview-fixture").empty());
}

// The view after Sort Lines (without case, ascending) over the middle of the text.
TEST(EditViewScreenshots, SortedLines) {
  qtApp();
  EditDocument document;
  document.setText(u"<ul>\r\n  <li>pear</li>\r\n  <li>Zebra</li>\r\n  <li>apple</li>\r\n  <li>fig</li>\r\n</ul>");
  EditView view;
  view.setEditDocument(&document);
  view.setEolMode(QsciScintilla::EolWindows);
  view.setMarginLineNumbers(0, true);
  view.setMarginWidth(0, QStringLiteral("0000"));
  view.resize(500, 200);
  const int from = 6;  // the first "  <li>"
  const int to = static_cast<int>(document.text().find(u"</ul>"));
  view.setSelectionRange(from, to);
  sortSelectedLines(&view, 0);
  EXPECT_EQ(document.lineText(1), u"  <li>apple</li>");
  EXPECT_FALSE(saveScreenshot(&view, "editview-sorted-lines").empty());
}

class ScreenshotInserterHost : public InserterHost {
 public:
  QMainWindow window;
  QMainWindow* inserterWindow() override { return &window; }
  // The shots need no icons, layout or view checks; a reload is not asked for.
  QAction* inserterIconSource(int) override { return nullptr; }
  void loadInterfaceSettings(int) override {}
  void saveInterfaceSettings(int) override {}
  void updateViewToggleChecks() override {}
  int openOrReloadInserter(int, int) override { return 0; }
};

// The HTML and CSS inserter toolbars built from the shipped files, and the HTML inserter's "Text"
// menu.
TEST(InserterScreenshots, ShippedToolbarsAndAMenu) {
  qtApp();
  std::unique_ptr<EditorApplication> owner = makeInserterApplication();
  EditorApplication& app = *owner;
  ScreenshotInserterHost host;
  setInserterHost(&host);
  dynamic_cast<EditorSettings*>(app.settings)->TextInserterFlags = 1 | 2;
  for (int slot : {0, 1}) {
    TextInserter* inserter = inserterAt(app, slot);
    const char* name = slot == 0 ? "taginsertercfg.txt" : "cssinsertercfg.txt";
    inserter->configFile.setString(
        QString::fromStdString((sourceDir() / "document" / "Inserters" / name).string()).toStdU16String().c_str());
    inserter->refreshToolbar(1);
    ASSERT_NE(inserter->toolbar, nullptr);
  }
  host.window.setCentralWidget(new QPlainTextEdit(QStringLiteral("<p>Hello</p>")));
  host.window.resize(900, 260);
  EXPECT_FALSE(saveScreenshot(&host.window, "inserter-toolbars").empty());

  QMenu* text = nullptr;
  TextInserter* html = inserterAt(app, 0);
  for (QToolButton* button : html->toolbar->findChildren<QToolButton*>())
    if (button->menu() && button->menu()->title() == QStringLiteral("&Text")) text = button->menu();
  ASSERT_NE(text, nullptr);
  text->popup(host.window.mapToGlobal(QPoint(20, 60)));
  EXPECT_FALSE(saveScreenshot(text, "inserter-html-text-menu").empty());
  text->hide();
  setInserterHost(nullptr);
}

TEST(EditViewScreenshots, StructureDocumentOfAValidatedPage) {
  qtApp();
  ScopedXdgHome xdg;
  const Engine& e = engine();
  ASSERT_EQ(e.SetInteger3(qel::kEngIdentification, qel::kEditorIdentification), 0);
  ASSERT_EQ(e.SetString3W(qel::kEngEditorVersionText, qel::kEditorVersionText), 0);
  QEL = engineBinder().table();
  const int32_t cfg = e.GetNewHandle(qel::kKindEditorConfiguration);
  ASSERT_EQ(e.HTMLConfiguration(0, cfg, qel::kOpLoad), 0);
  const std::vector<std::u16string> page = {
      u"<!DOCTYPE html>", u"<html lang=\"en\"><head><title>Structure</title></head>",
      u"<body><h1>Title</h1><ul><li>one</li><li>two</li></ul>", u"<p>Text with <em>stress</em>.</p></body></html>"};
  const int32_t res = runOk(e, cfg, documentJob(e, page));
  {
    Document document(nullptr);
    document.resultHandle = res;
    ASSERT_EQ(document.applyEngineOutputText(res, 6), 0);
    ASSERT_NE(document.structureDocument, nullptr);
    EXPECT_GT(document.structureDocument->linesCount(), 3);
    EditView view;
    view.setEditDocument(document.structureDocument);
    view.setReadOnly(true);
    view.resize(600, 300);
    EXPECT_FALSE(saveScreenshot(&view, "structure-document").empty());
    view.setEditDocument(nullptr);
    document.resultHandle = -1;
  }
  EXPECT_EQ(e.FreeHandle(0, qel::kFreeAllBeforeUnload), 0);
  clearEngineEntryPoints(QEL);
}

// The main window's three kinds of text pane as their set-up leaves them: a document view (line
// numbers, fold bar, visible white space), a structure view and the Message Window.
class PaneWindow : public orvane::test::RecordingDocumentWindowServices {
 public:
  EditDocument* resultsMessageDocument() override { return &messages; }
  EditDocument messages;
};

TEST(EditViewScreenshots, DocumentStructureAndMessageViews) {
  qtApp();
  ScopedXdgHome xdg;
  RegistryKeyChain chain(true);
  EditorApplication app(&editorApplication);
  app.editorOptions = new EditorOptionsRecord;
  auto* settings = new EditorSettings(&chain, nullptr);
  app.settings = settings;
  settings->Flags40 |= EditorSettings::kLineNumbers;
  settings->Flags4 |= EditorSettings::kFoldBar;
  settings->Flags2V45 |= EditorSettings::kSymbolsButton;
  PaneWindow form;
  setDocumentWindowServices(&form);
  EditDocument document, structure;
  document.setText(u"<!DOCTYPE html>\n<html>\n<body>\n\t<p>Two  spaces and a tab.</p>\n</body>\n</html>\n");
  structure.setText(u"html\n  body\n    p");
  form.messages.setText(u"Line 4: an example message.\n---");
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  auto* documentView = new EditView(&window);
  auto* structureView = new EditView(&window);
  auto* messageView = new EditView(&window);
  documentView->setEditDocument(&document);
  structureView->setEditDocument(&structure);
  applyEditViewSettings(documentView, kViewDocument);
  applyEditViewSettings(structureView, kViewResults);
  applyEditViewSettings(messageView, kViewLog);
  for (EditView* view : {documentView, structureView}) {
    applyEditViewOption(view, 0);
    applyEditorFontAndColors(view, 1);
  }
  applyEditorFontAndColors(messageView, 4);
  for (EditView* view : {documentView, structureView, messageView}) layout->addWidget(view);
  window.resize(1100, 260);
  EXPECT_FALSE(saveScreenshot(&window, "editview-roles").empty());
  setDocumentWindowServices(nullptr);
}

TEST(EditViewScreenshots, AChosenMessageBesideTheMessageWindow) {
  qtApp();
  FakeEngine fake;
  fake.answer("QELFreeHandle", FakeEngine::kAny, 0);
  fake.answer("QELGetFlag", qel::kFlagsResult, 0);
  fake.answer("QELGetIntegerEZ", qel::kResMessages, 1);
  for (auto [key, value] : {std::pair{qel::kMsgType, 1}, {qel::kMsgLine, 3}, {qel::kMsgChar, 5}, {qel::kMsgLength, 7}})
    fake.answer("QELGetInteger2EZ", key, value);
  fake.answerText("QELGetString2W", qel::kResMessageText, u"<fnord> is not recognized!");
  FakeDocumentWindow form;
  Document document(nullptr);
  for (const char16_t* line : {u"<!DOCTYPE html>", u"<html><body>", u"\t\U0001F600 <fnord>x</fnord>", u"</body></html>"})
    document.editDocument->appendLine(line);
  document.resultHandle = 9;
  document.messageStore->collected = false;
  document.collectEngineMessages(8);

  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  form.view.setParent(&window);
  form.messagePane.setParent(&window);
  layout->addWidget(&form.view, 3);
  layout->addWidget(&form.messagePane, 2);
  form.view.setEditDocument(document.editDocument);
  form.view.setMarginLineNumbers(0, true);
  form.view.setMarginWidth(0, QStringLiteral("0000"));
  window.resize(900, 200);
  document.goToMessageMarker(document.messageStore->records.at(0), 0);
  EXPECT_EQ(form.view.highlightRange().second - form.view.highlightRange().first, 7);
  EXPECT_FALSE(saveScreenshot(&window, "message-span-and-message-window").empty());
  form.view.setParent(nullptr);
  form.messagePane.setParent(nullptr);
  form.view.setEditDocument(nullptr);
  document.resultHandle = -1;
}

}  // namespace
}  // namespace orvane::test
