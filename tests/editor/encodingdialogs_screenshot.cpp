// The file encoding, go-to-line and file type dialogs over the started main window: "Open with
// Encoding..." opens a windows-1252 file decoded, Save with Encoding writes UTF-16 with its mark,
// Ctrl+G moves the caret; each dialog is saved as a screenshot where it stands over the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <deque>

#include "app/filetypes.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/fileencodingdialog.h"
#include "editor/files/filecommands.h"
#include "editor/filetypedialog.h"
#include "editor/gotolinedialog.h"
#include "editor/files/savecommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/modaldialogs.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"
#include "tests/support/keyboardfocus.h"

namespace orvane::test {
namespace {

// The window's open and save dialogs answering from a script.
class ScriptedFiles : public FileChooser {
 public:
  std::deque<std::u16string> answers;
  bool chooseOpen(QFileDialog*, const FileDialogSetup&, FileDialogAnswer& answer) override { return next(answer); }
  bool chooseSave(QFileDialog*, const FileDialogSetup&, FileDialogAnswer& answer) override { return next(answer); }

 private:
  bool next(FileDialogAnswer& answer) {
    if (answers.empty()) return false;
    answer.files = {answers.front()};
    answers.pop_front();
    return true;
  }
};

void chooseCodePage(QDialog* dialog, int codePage) {
  auto* form = static_cast<FileEncodingDialog*>(dialog);
  for (size_t i = 0; i < form->codePages.size(); ++i) {
    if (form->codePages[i] != codePage) continue;
    form->cbEncodings->setCurrentIndex(int(i));
    form->cbEncodingsChange();
    return;
  }
  ADD_FAILURE() << "code page " << codePage << " not listed";
}

class EncodingDialogsInWindow : public StartedWindowSuite<MainWindow> {
 protected:
  void SetUp() override {
    appSettings()->TipFlags = 0;
    window->resize(1000, 640);
    window->show();
    ASSERT_TRUE(waitForKeyboardIn(window));
    auto files = std::make_unique<ScriptedFiles>();
    scripted = files.get();
    window->windowTabs().fileChooser = std::move(files);
  }
  Document* current() { return window->currentDocument(); }
  // The documents stay open for the suite: their folder outlives every test.
  static TempDir& folder() {
    static TempDir dir;
    return dir;
  }
  TempDir& dir = folder();
  ScriptedFiles* scripted = nullptr;
};

TEST_F(EncodingDialogsInWindow, OpenWithEncodingThenSaveAsUtf16) {
  const auto page = dir / "menu.html";
  writeFileBytes(page, "<p>Gr\xFC\xDF" "e aus K\xF6ln</p>\n");
  scripted->answers = {page.u16string()};

  // File > Open with Encoding...: browse to the file, choose windows-1252, OK.
  QString caption;
  whenDialogOpens(QStringLiteral("FileEncodingDlg"), [&](QDialog* dialog) {
    auto* form = static_cast<FileEncodingDialog*>(dialog);
    caption = form->windowTitle();
    form->btnBrowse->click();
    chooseCodePage(form, 1252);
    form->OKBtn->click();
  });
  window->fileCommands().FileOpenWithEncoding->trigger();
  EXPECT_EQ(caption, QStringLiteral("Open File with Encoding"));
  Document* document = current();
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->filePath.toU16String(), page.u16string());
  EXPECT_EQ(document->editDocument->text(), u"<p>Gr\u00fc\u00dfe aus K\u00f6ln</p>\n");

  // File > Save with Encoding...: a new name, UTF-16 with its signature; the dialog's picture.
  const auto saved = dir / "menu-utf16.html";
  std::filesystem::path shot;
  whenDialogOpens(QStringLiteral("FileEncodingDlg"), [&](QDialog* dialog) {
    auto* form = static_cast<FileEncodingDialog*>(dialog);
    caption = form->windowTitle();
    EXPECT_EQ(form->edPath->text(), QString::fromStdU16String(page.u16string()));
    form->edPath->setText(QString::fromStdU16String(saved.u16string()));
    chooseCodePage(form, 1200);
    form->cbPreamble->setChecked(true);
    QApplication::processEvents();
    shot = saveScreenshotImage(windowWithDialog(window, form), "encoding-save-file-with-encoding");
    form->OKBtn->click();
  });
  window->saveCommands().FileSaveWithEncoding->trigger();
  EXPECT_EQ(caption, QStringLiteral("Save File with Encoding"));
  EXPECT_FALSE(shot.empty());
  const std::string bytes = readFileBytes(saved);
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  std::u16string text(reinterpret_cast<const char16_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
  EXPECT_NE(text.find(u"Gr\u00fc\u00dfe aus K\u00f6ln"), std::u16string::npos);
  EXPECT_EQ(current()->filePath.toU16String(), saved.u16string());
}

TEST_F(EncodingDialogsInWindow, CtrlGMovesTheCaret) {
  NewFileTabRequest request;
  request.codePage = -1;
  for (int i = 1; i <= 120; ++i) request.text += u"<p>Line " + QString::number(i).toStdU16String() + u"</p>\n";
  request.text.pop_back();
  request.flags = 0x40;
  ASSERT_EQ(window->windowTabs().addNewFileTab(&request), 0);
  EditView* view = window->primaryView;
  view->setFocus();
  QApplication::processEvents();

  QString label;
  std::filesystem::path shot;
  whenDialogOpens(QStringLiteral("GoToLineForm"), [&](QDialog* dialog) {
    auto* form = static_cast<GoToLineDialog*>(dialog);
    label = form->GoToLineLabel->text();
    QTest::keyClicks(form->GoToLineEdit, QStringLiteral("100x"));
    QTest::keyClicks(form->GoToCharEdit, QStringLiteral("4"));
    QApplication::processEvents();
    shot = saveScreenshotImage(windowWithDialog(window, form), "encoding-go-to-line");
    form->OKBtn->click();
  });
  QTest::keyClick(view, Qt::Key_G, Qt::ControlModifier);
  EXPECT_EQ(label, QStringLiteral("Go to &line (1-120):"));
  EXPECT_FALSE(shot.empty());
  EditDocument* document = view->editDocument();
  int start = 0;
  document->getLine(99, &start, nullptr);
  EXPECT_EQ(view->cursorOffset(), start + 3);
}

TEST_F(EncodingDialogsInWindow, FileTypeDialogForHtml) {
  FileTypeEntry* html = findFileTypeEntry(app->engineState->fileTypes, 2, 1, nullptr);
  ASSERT_NE(html, nullptr);
  const std::u16string extensions = html->fileExtensions.toU16String();
  const uint32_t flags = html->parserFlags;
  FileTypeDialog dialog(window);
  dialog.setFileTypeEntry(html);
  dialog.show();
  QApplication::processEvents();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Options for HTML Documents"));
  EXPECT_EQ(dialog.FileExtEdit->text(), QString::fromStdU16String(extensions));
  EXPECT_EQ(dialog.EnableParserCheckBox->isChecked(), (flags & FileTypeEntry::kHighlighting) != 0);
  EXPECT_FALSE(saveScreenshotImage(windowWithDialog(window, &dialog), "encoding-file-type-html").empty());
  dialog.reject();
  EXPECT_EQ(html->fileExtensions.toU16String(), extensions);
  EXPECT_EQ(html->parserFlags, flags);
}

}  // namespace
}  // namespace orvane::test
