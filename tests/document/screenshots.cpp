// Screenshot of an edit view showing the position fixture (a tab, "é", an emoji and the three kinds
// of line break) with a highlight and a selection-free cursor, and a second view of the same
// document beside it.
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QWidget>

#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/editviewsetup.h"
#include "document/fileinfoclass.h"
#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "core/registrykeychain.h"
#include "tests/support/testsupport.h"
#include "tests/app/appfakes.h"
#include "tests/support/screenshot.h"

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

// The main window's three kinds of text pane as their set-up leaves them: a document view (line
// numbers, fold bar, visible white space), a structure view and the Message Window.
class PaneForm : public MainFormServices {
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
  PaneForm form;
  setMainFormServices(&form);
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
  setMainFormServices(nullptr);
}

}  // namespace
}  // namespace orvane::test
