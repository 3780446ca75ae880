// The real find dialog and go-to-line dialog in the started main window, opened from their menu
// items: Find finds a word, Find again shows the dialog over the selected match (saved as a
// screenshot), Go to Line/Char jumps to a line whose focus highlight is saved as a second one. On a
// page where a pattern backtracks without end, Find and Replace All say where the search stopped
// (their boxes drawn over the window).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/taskdialog.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/mainwindow.h"
#include "editor/results/resultswindowside.h"
#include "editor/tabs/windowtabs.h"
#include "editor/search/searchcommands.h"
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
  ASSERT_EQ(window->windowTabs().addNewFileTab(&request), 0);
  EditView* view = window->primaryView;
  view->setFocus();
  QApplication::processEvents();
  window->idlePass().run();  // enables the find commands for a document with text
  QAction* find = window->searchCommands().SearchFind;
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
  window->searchCommands().EditGoToLine->trigger();
  EditDocument* document = view->editDocument();
  EXPECT_EQ(document->lineByOffset(view->cursorOffset()), 19);
  QApplication::processEvents();
  LineAttributes lit;
  window->resultsWindowSide().documentLineAttributes(view, 19, lit);
  EXPECT_TRUE(lit.handled);
  EXPECT_EQ(lit.background, QColor(0, 128, 0));
  EXPECT_FALSE(saveScreenshot(window, "search-go-to-line-lit").empty());
  appEditorOptions()->EditorFocusTime = 500;
}

// Draws each box as the program's task dialog over the middle of the window and saves the picture.
class BoxOverWindow : public MessageBoxPresenter {
 public:
  explicit BoxOverWindow(QWidget* window) : window_(window) { setMessageBoxPresenter(this); }
  ~BoxOverWindow() override { setMessageBoxPresenter(nullptr); }
  int present(QWidget* owner, const char16_t* content, const char16_t* caption, unsigned type,
              const char16_t* instruction, MessageBoxRequest* request) override {
    if (name.empty()) return mb::kIdOk;  // a box of the window's start, not of the search
    captions.emplace_back(caption ? caption : u"");
    contents.emplace_back(content ? content : u"");
    TaskDialog dialog(buildMessageBoxModel(content, caption, type, instruction, request), owner, request);
    dialog.adjustSize();
    QImage image = window_->grab().toImage();
    const QPixmap box = dialog.grab();
    QPainter painter(&image);
    painter.drawPixmap((image.width() - box.width()) / 2, (image.height() - box.height()) / 2, box);
    painter.end();
    shots.push_back(saveScreenshotImage(image, name));
    return mb::kIdOk;
  }
  std::string name;
  std::vector<std::u16string> captions, contents;
  std::vector<std::filesystem::path> shots;

 private:
  QWidget* window_;
};

TEST(SearchScreenshot, FindAndReplaceAllSayWhereTheSearchStopped) {
  StartedWindow<MainWindow> started;
  MainWindow* window = started.window;
  appSettings()->TipFlags = 0;
  window->resize(1000, 640);
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  // Some 40 KB of ordinary lines, one line of 60 "a" that the pattern cannot finish, and "ab" last.
  std::u16string page = u"<!DOCTYPE html>\n<html lang=\"en\">\n<head><title>Long page</title></head>\n<body>\n";
  for (int i = 1; page.size() < 40000; ++i)
    page += u"<p>Line " + QString::number(i).toStdU16String() + u" of an ordinary page.</p>\n";
  const int hostileLine = int(std::count(page.begin(), page.end(), u'\n')) + 1;
  page += u"<p>" + std::u16string(60, u'a') + u"!</p>\n<p>ab</p>\n</body>\n</html>\n";
  BoxOverWindow boxes(window);
  NewFileTabRequest request;
  request.codePage = -1;
  request.text = page;
  request.flags = 0x40;
  ASSERT_EQ(window->windowTabs().addNewFileTab(&request), 0);
  EditView* view = window->primaryView;
  view->setFocus();
  view->setCursorOffset(0);
  QApplication::processEvents();
  window->idlePass().run();
  const std::u16string where = u"line " + QString::number(hostileLine).toStdU16String() + u", column 4";

  // Find with a regular expression from the caret at the top.
  auto fill = [](QDialog* dialog, const QString& replace) {
    dialog->findChild<QComboBox*>(QStringLiteral("SearchTextCombo"))->setEditText(QStringLiteral("(a+)+(?=b)"));
    if (auto* with = dialog->findChild<QComboBox*>(QStringLiteral("ReplaceTextCombo"))) with->setEditText(replace);
    dialog->findChild<QCheckBox*>(QStringLiteral("RegexpCheck"))->setChecked(true);
    dialog->findChild<QCheckBox*>(QStringLiteral("CaseSensitiveCheck"))->setChecked(true);
  };
  boxes.name = "search-find-stopped-at-limit";
  whenDialogOpens(QStringLiteral("FindReplaceDialog"), [&](QDialog* dialog) {
    fill(dialog, QString());
    dialog->findChild<QPushButton*>(QStringLiteral("FindButton"))->click();
  });
  window->searchCommands().SearchFind->trigger();
  ASSERT_EQ(boxes.captions.size(), 1u);
  EXPECT_EQ(boxes.captions[0], u"Orvane: Search Stopped");
  EXPECT_NE(boxes.contents[0].find(where), std::u16string::npos);

  // Replace All: nothing before the stop, so the same box; then with a match before it.
  view->setCursorOffset(0);
  boxes.name = "search-replace-all-stopped-at-limit";
  view->editDocument()->insert(0, u"<p>ab</p>\n");
  whenDialogOpens(QStringLiteral("FindReplaceDialog"), [&](QDialog* dialog) {
    fill(dialog, QStringLiteral("A"));
    dialog->findChild<QPushButton*>(QStringLiteral("ReplaceAllButton"))->click();
  });
  window->searchCommands().SearchReplace->trigger();
  ASSERT_EQ(boxes.captions.size(), 2u);
  EXPECT_EQ(boxes.captions[1], u"Orvane: Replace Results");
  const std::u16string movedWhere = u"line " + QString::number(hostileLine + 1).toStdU16String() + u", column 4";
  EXPECT_EQ(boxes.contents[1], u"1 replacement made. The search stopped at its limit at " + movedWhere +
                                   u"; the rest of the document was not searched.");
  EXPECT_EQ(view->editDocument()->text().substr(0, 10), u"<p>Ab</p>\n");
  for (const auto& shot : boxes.shots) EXPECT_FALSE(shot.empty());
}

}  // namespace
}  // namespace orvane::test
