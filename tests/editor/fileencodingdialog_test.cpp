// The file encoding dialog offscreen, driven while it is modal: its list for opening and for
// saving (built only when the mode changes), the selection of a code page, the signature box, the
// path box filled from the caller's open dialog and browsing through a scripted file chooser; and
// the encoding list itself, every entry of which the document loader and writer accept.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <deque>
#include <functional>

#include "core/codepages.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "editor/fileencodingdialog.h"
#include "tests/app/appfakes.h"
#include "tests/support/modaldialogs.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

// Runs act on the dialog once it shows modally (act ends by pressing OK or Cancel).
void whenShown(FileEncodingDialog*, std::function<void()> act) {
  whenDialogOpens(QStringLiteral("FileEncodingDlg"), [act](QDialog*) { act(); });
}

// The file chooser of a caller: each browse takes the next scripted answer (none: canceled).
class ScriptedFileChooser : public FileChooser {
 public:
  std::deque<std::vector<std::u16string>> answers;
  int opens = 0, saves = 0;
  bool chooseOpen(QFileDialog*, const FileDialogSetup&, FileDialogAnswer& answer) override {
    ++opens;
    return next(answer);
  }
  bool chooseSave(QFileDialog*, const FileDialogSetup&, FileDialogAnswer& answer) override {
    ++saves;
    return next(answer);
  }

 private:
  bool next(FileDialogAnswer& answer) {
    if (answers.empty()) return false;
    answer.files = answers.front();
    answers.pop_front();
    return !answer.files.empty();
  }
};

int indexOfCodePage(const FileEncodingDialog& dialog, int codePage) {
  for (size_t i = 0; i < dialog.codePages.size(); ++i)
    if (dialog.codePages[i] == codePage) return int(i);
  return -1;
}

// The user picks the entry of a code page from the list.
void choose(FileEncodingDialog* dialog, int codePage) {
  const int index = indexOfCodePage(*dialog, codePage);
  ASSERT_GE(index, 0) << codePage;
  dialog->cbEncodings->setCurrentIndex(index);
  dialog->cbEncodingsChange();
}

int selected(const FileEncodingDialog* dialog) { return dialog->codePages[size_t(dialog->cbEncodings->currentIndex())]; }

void doubleClick(QWidget* widget) {
  const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
}

class FileEncodingDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    clearEncodingDescriptions();
    fillEncodingDescriptions();
    owner = std::make_unique<QWidget>();
    owner->resize(800, 600);
  }
  void TearDown() override {
    owner.reset();
    clearEncodingDescriptions();
  }
  std::unique_ptr<QWidget> owner;
};

TEST_F(FileEncodingDialogTest, ListsSelectionsAndOutputsAcrossCalls) {
  FileEncodingDialog dialog(owner.get());
  const size_t descriptions = encodingDescriptions().size();
  FileDialogRun none;
  std::u16string path = u"untouched";
  int codePage = 0;
  bool autodetect = false;

  // The first open with a code page that is not listed: the autodetect entry stays selected and
  // OK answers 0 with the autodetect flag.
  codePage = 4242;
  whenShown(&dialog, [&] {
    EXPECT_EQ(dialog.cbEncodings->itemText(0), QStringLiteral("Unicode (autodetect)"));
    EXPECT_EQ(dialog.cbEncodings->count(), int(descriptions + 1));
    EXPECT_EQ(dialog.cbEncodings->currentIndex(), 0);
    EXPECT_FALSE(dialog.cbPreamble->isVisible());
    EXPECT_EQ(dialog.edPath->text(), QString());
    EXPECT_FALSE(dialog.edPath->isReadOnly());
    dialog.OKBtn->click();
  });
  ASSERT_TRUE(dialog.executeForOpen(&none, &path, &codePage, &autodetect));
  EXPECT_EQ(codePage, 0);
  EXPECT_TRUE(autodetect);
  EXPECT_EQ(path, u"");

  // 1252 chosen: 1252, the flag clear.
  whenShown(&dialog, [&] {
    choose(&dialog, 1252);
    dialog.OKBtn->click();
  });
  ASSERT_TRUE(dialog.executeForOpen(&none, &path, &codePage, &autodetect));
  EXPECT_EQ(codePage, 1252);
  EXPECT_FALSE(autodetect);

  // A save: no autodetect entry; the signature box is shown, disabled for 1252 but its tick kept
  // and returned; UTF-8 enables it.
  bool signature = true;
  codePage = 1252;
  whenShown(&dialog, [&] {
    EXPECT_EQ(dialog.cbEncodings->count(), int(descriptions));
    EXPECT_EQ(indexOfCodePage(dialog, FileEncodingDialog::kAutodetect), -1);
    EXPECT_EQ(selected(&dialog), 1252);
    EXPECT_TRUE(dialog.cbPreamble->isVisible());
    EXPECT_FALSE(dialog.cbPreamble->isEnabled());
    EXPECT_TRUE(dialog.cbPreamble->isChecked());
    choose(&dialog, 65001);
    EXPECT_TRUE(dialog.cbPreamble->isEnabled());
    choose(&dialog, 1252);
    EXPECT_FALSE(dialog.cbPreamble->isEnabled());
    dialog.OKBtn->click();
  });
  ASSERT_TRUE(dialog.executeForSave(&none, &codePage, &signature));
  EXPECT_EQ(codePage, 1252);
  EXPECT_TRUE(signature);

  // An open after the save rebuilds the list with its autodetect entry; Cancel leaves every output.
  codePage = 1251;
  autodetect = true;
  path = u"kept";
  whenShown(&dialog, [&] {
    EXPECT_EQ(dialog.cbEncodings->itemText(0), QStringLiteral("Unicode (autodetect)"));
    EXPECT_EQ(selected(&dialog), 1251);
    dialog.edPath->setText(QStringLiteral("typed"));
    choose(&dialog, 1250);
    dialog.CancelBtn->click();
  });
  EXPECT_FALSE(dialog.executeForOpen(&none, &path, &codePage, &autodetect));
  EXPECT_EQ(codePage, 1251);
  EXPECT_TRUE(autodetect);
  EXPECT_EQ(path, u"kept");

  // A second open in a row does not rebuild: the last selection (1250) stays for a code page not
  // listed, and a listed one replaces it.
  codePage = 4242;
  whenShown(&dialog, [&] {
    EXPECT_EQ(selected(&dialog), 1250);
    dialog.OKBtn->click();
  });
  ASSERT_TRUE(dialog.executeForOpen(&none, &path, &codePage, &autodetect));
  EXPECT_EQ(codePage, 1250);
  codePage = 28591;
  whenShown(&dialog, [&] { dialog.OKBtn->click(); });
  ASSERT_TRUE(dialog.executeForOpen(&none, &path, &codePage, &autodetect));
  EXPECT_EQ(codePage, 28591);

  // A list with an entry that cannot be chosen: choosing it chooses the entry above it.
  auto& list = encodingDescriptions();
  const auto at =
      std::find_if(list.begin(), list.end(), [](const EncodingDescription& e) { return e.codePage == 1252; });
  ASSERT_NE(at, list.end());
  const int above = (at - 1)->codePage;
  list.insert(at, EncodingDescription{FileEncodingDialog::kNotChoosable, u"----", false});
  codePage = 0;
  whenShown(&dialog, [&] {
    dialog.cbEncodings->setCurrentIndex(indexOfCodePage(dialog, FileEncodingDialog::kNotChoosable));
    dialog.cbEncodingsChange();
    EXPECT_EQ(selected(&dialog), above);
    dialog.OKBtn->click();
  });
  ASSERT_TRUE(dialog.executeForSave(&none, &codePage, &signature));
  EXPECT_EQ(codePage, above);
}

TEST_F(FileEncodingDialogTest, PathBoxFollowsTheChosenFilesAndTheChooserReturnsThem) {
  ScriptedFileChooser files;
  FileEncodingChooser chooser(owner.get(), [&] { return &files; }, nullptr, nullptr);
  FileEncodingDialog* dialog = chooser.dialog();
  FileDialogSetup setup;
  setup.multiple = true;

  // One proposed file: its path in an editable box; browsing three shows the placeholder in a
  // read-only box, and the three come back, never the placeholder.
  setup.fileName = u"/site/one.html";
  files.answers = {{u"/site/a.html", u"/site/b.html", u"/site/c.html"}};
  whenShown(dialog, [&] {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Open File with Encoding"));
    EXPECT_EQ(dialog->edPath->text(), QStringLiteral("/site/one.html"));
    EXPECT_FALSE(dialog->edPath->isReadOnly());
    dialog->btnBrowse->click();
    EXPECT_EQ(dialog->edPath->text(),
              QStringLiteral("(multiple files selected - use browse button or double-click to change)"));
    EXPECT_TRUE(dialog->edPath->isReadOnly());
    choose(dialog, 1252);
    dialog->OKBtn->click();
  });
  FileDialogAnswer answer;
  int chosen = -7;
  ASSERT_TRUE(chooser.executeForOpen(setup, 65001, answer, chosen));
  EXPECT_EQ(answer.files, (std::vector<std::u16string>{u"/site/a.html", u"/site/b.html", u"/site/c.html"}));
  EXPECT_EQ(chosen, 1252);
  EXPECT_EQ(files.opens, 1);

  // No file: an empty editable box whose typed text comes back; a double click browses, and one
  // file browsed gives its path in an editable box; a browse canceled changes nothing. The
  // autodetect entry asked for answers -1: the files open with their code page detected.
  setup.fileName.clear();
  files.answers = {{u"/site/picked.html"}, {}};
  whenShown(dialog, [&] {
    EXPECT_EQ(dialog->edPath->text(), QString());
    EXPECT_FALSE(dialog->edPath->isReadOnly());
    dialog->edPath->setText(QStringLiteral("/site/typed.html"));
    doubleClick(dialog->edPath);
    EXPECT_EQ(dialog->edPath->text(), QStringLiteral("/site/picked.html"));
    EXPECT_FALSE(dialog->edPath->isReadOnly());
    dialog->btnBrowse->click();
    EXPECT_EQ(dialog->edPath->text(), QStringLiteral("/site/picked.html"));
    dialog->edPath->setText(QStringLiteral("/site/typed.html"));
    dialog->OKBtn->click();
  });
  ASSERT_TRUE(chooser.executeForOpen(setup, FileEncodingDialog::kAutodetect, answer, chosen));
  EXPECT_EQ(answer.files, std::vector<std::u16string>{u"/site/typed.html"});
  EXPECT_EQ(chosen, -1);
  EXPECT_EQ(files.opens, 3);

  // Saving: the caption and path given, the save dialog browsed; OK gives the box's text.
  std::u16string path = u"/site/page.html";
  int codePage = 1200;
  bool signature = false;
  files.answers = {{u"/site/other.html"}};
  whenShown(dialog, [&] {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Save File with Encoding"));
    EXPECT_EQ(dialog->edPath->text(), QStringLiteral("/site/page.html"));
    EXPECT_FALSE(dialog->edPath->isReadOnly());
    EXPECT_TRUE(dialog->cbPreamble->isEnabled());
    dialog->btnBrowse->click();
    dialog->cbPreamble->setChecked(true);
    dialog->OKBtn->click();
  });
  ASSERT_TRUE(chooser.executeForSave(u"Save File with Encoding", setup, path, codePage, signature));
  EXPECT_EQ(path, u"/site/other.html");
  EXPECT_EQ(codePage, 1200);
  EXPECT_TRUE(signature);
  EXPECT_EQ(files.saves, 1);

  // Canceled: the arguments keep what they held.
  whenShown(dialog, [&] {
    dialog->edPath->setText(QStringLiteral("/elsewhere.html"));
    dialog->CancelBtn->click();
  });
  EXPECT_FALSE(chooser.executeForSave(u"Save Copy/Backup with Encoding", setup, path, codePage, signature));
  EXPECT_EQ(path, u"/site/other.html");
}

TEST_F(FileEncodingDialogTest, BrowseWithoutAFileDialogDoesNothing) {
  FileEncodingDialog dialog(owner.get());
  FileDialogRun run;  // no chooser
  run.selection = {u"/a.html"};
  std::u16string path;
  int codePage = 0;
  bool autodetect = false;
  whenShown(&dialog, [&] {
    dialog.btnBrowse->click();
    doubleClick(dialog.edPath);
    EXPECT_EQ(dialog.edPath->text(), QStringLiteral("/a.html"));
    dialog.OKBtn->click();
  });
  ASSERT_TRUE(dialog.executeForOpen(&run, &path, &codePage, &autodetect));
  EXPECT_EQ(path, u"/a.html");
  // The layout's own height, fixed, with no control cut; at least 500 pixels wide.
  EXPECT_EQ(dialog.minimumHeight(), dialog.maximumHeight());
  EXPECT_GE(dialog.height(), dialog.sizeHint().height());
  EXPECT_GE(dialog.width(), 500);
}

// The list: Unicode first, the rest by description, each read and written by the document's loader
// and writer; "Grüße" comes back from every encoding that holds it.
TEST_F(FileEncodingDialogTest, EveryListedEncodingSavesAndLoads) {
  const auto& list = encodingDescriptions();
  ASSERT_GE(list.size(), 5u);
  const int unicode[] = {65001, 1200, 1201, 12000, 12001};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(list[i].codePage, unicode[i]);
    EXPECT_TRUE(list[i].unicode);
    EXPECT_TRUE(isUnicodeEncoding(unicode[i]));
  }
  for (size_t i = 5; i < list.size(); ++i) {
    EXPECT_FALSE(list[i].unicode) << list[i].codePage;
    if (i > 5) {
      EXPECT_LT(list[i - 1].description, list[i].description);
    }
  }
  EXPECT_FALSE(isUnicodeEncoding(1252));
  EXPECT_FALSE(isUnicodeEncoding(54936));

  TempDir dir;
  int holding = 0;
  for (const EncodingDescription& entry : list) {
    std::string bytes;
    bool lossy = true;
    const bool holds = encodeCodePage(entry.codePage, u"Gr\u00fc\u00dfe", bytes, &lossy) && !lossy;
    const std::u16string text = holds ? u"Gr\u00fc\u00dfe\nzwei" : u"Gruss\nzwei";
    holding += holds ? 1 : 0;
    const std::u16string path = (dir / ("cp" + std::to_string(entry.codePage) + ".txt")).u16string();
    EditDocument written;
    written.setText(text);
    std::u16string error;
    ASSERT_TRUE(written.saveToFile(path, entry.codePage, entry.unicode, nullptr, &error))
        << entry.codePage << ": " << QString::fromStdU16String(error).toStdString();
    EditDocument read;
    ASSERT_TRUE(read.loadFromFile(path, entry.codePage, &error)) << entry.codePage;
    EXPECT_EQ(read.text(), text) << entry.codePage;
  }
  EXPECT_GT(holding, 20);
}

}  // namespace
}  // namespace orvane::test
