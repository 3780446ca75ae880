// The real find dialog and go-to-line dialog in the started main window, opened from their menu
// items: Find finds a word, Find again shows the dialog over the selected match (saved as a
// screenshot), Go to Line/Char jumps to a line whose focus highlight is saved as a second one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/mainwindow.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/modaldialogs.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

TEST(SearchScreenshot, FindDialogOverTheMatchAndTheLitGoToLine) {
  StartedWindow<MainWindow> started;
  MainWindow* window = started.window;
  appSettings()->TipFlags = 0;
  appEditorOptions()->EditorFocusTime = 60000;  // the lit line stays for the picture
  window->resize(1000, 640);
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  std::u16string page = u"<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>Caf\u00e9 menu</title></head>\n<body>\n";
  for (int i = 1; i <= 30; ++i)
    page += u"<p>Item " + QString::number(i).toStdU16String() + (i == 12 ? u": the caf\u00e9 special" : u"") +
            u"</p>\n";
  page += u"</body>\n</html>\n";
  NewFileTabRequest request;
  request.codePage = -1;
  request.text = page;
  request.flags = 0x40;
  ASSERT_EQ(window->AddNewFileTab(&request), 0);
  EditView* view = window->LMDEdit1;
  view->setFocus();
  QApplication::processEvents();
  window->idlePass();  // enables the find commands for a document with text
  QAction* find = window->commandItem("SearchFind");
  ASSERT_TRUE(find->isEnabled());

  // Ctrl+F: type a word, without case, and Find.
  whenDialogOpens(QStringLiteral("FindReplaceDialog"), [](QDialog* dialog) {
    dialog->findChild<QComboBox*>(QStringLiteral("SearchTextCombo"))->setEditText(QStringLiteral("SPECIAL"));
    dialog->findChild<QPushButton*>(QStringLiteral("FindButton"))->click();
  });
  find->trigger();
  EXPECT_EQ(view->selectedText16(), u"special");

  // Ctrl+F again: the dialog proposes the match and offers the history; picture, then cancel.
  std::filesystem::path shot;
  QString proposed;
  whenDialogOpens(QStringLiteral("FindReplaceDialog"), [&](QDialog* dialog) {
    QApplication::processEvents();
    proposed = dialog->findChild<QComboBox*>(QStringLiteral("SearchTextCombo"))->currentText();
    shot = saveScreenshotImage(windowWithDialog(window, dialog), "search-find-dialog-over-match");
    dialog->reject();
  });
  find->trigger();
  EXPECT_EQ(proposed, QStringLiteral("special"));
  EXPECT_FALSE(shot.empty());

  // Ctrl+G to line 20: the caret goes there and the line is lit white on green.
  whenDialogOpens(QStringLiteral("GoToLineForm"), [](QDialog* dialog) {
    dialog->findChild<QLineEdit*>(QStringLiteral("GoToLineEdit"))->setText(QStringLiteral("20"));
    dialog->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
  });
  window->EditGoToLine->trigger();
  EditDocument* document = view->editDocument();
  EXPECT_EQ(document->lineByOffset(view->cursorOffset()), 19);
  QApplication::processEvents();
  LineAttributes lit;
  window->LMDEditGetLineAttributes(view, 19, lit);
  EXPECT_TRUE(lit.handled);
  EXPECT_EQ(lit.background, QColor(0, 128, 0));
  EXPECT_FALSE(saveScreenshot(window, "search-go-to-line-lit").empty());
  appEditorOptions()->EditorFocusTime = 500;
}

}  // namespace
}  // namespace orvane::test
