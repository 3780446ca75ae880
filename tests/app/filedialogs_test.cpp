#include "app/filedialogs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <string>

#include "app/waits.h"
#include "tests/app/widgettestapp.h"

namespace {

using orvane::test::TempDir;

// A dialog of another class, as a picture dialog derived from the file dialog would be.
class PictureDialog : public QFileDialog {
  Q_OBJECT
};

std::u16string u16(const std::string& s) { return QString::fromStdString(s).toStdU16String(); }

class FileDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"web", "A", "B"}) std::filesystem::create_directories(tree / d);
    root = QString::fromStdString(tree.path().string());
  }
  static QString fileNameOf(QFileDialog& dialog) {
    auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return edit ? edit->text() : QStringLiteral("<no edit>");
  }
  void prepare(QFileDialog& dialog, QFileDialog::AcceptMode mode) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    dialog.setDirectory(root);
    dialog.selectFile(QStringLiteral("caller.txt"));
  }
  TempDir tree;
  QString root;
};

TEST_F(FileDialogs, SetupTable) {
  struct Case {
    QFileDialog::AcceptMode mode;
    std::string path;  // "@" stands for the temporary folder
    unsigned flags;
    QString fileName;
    std::string folder;  // "@" as above; "." the current folder
  };
  const auto open = QFileDialog::AcceptOpen;
  const auto save = QFileDialog::AcceptSave;
  const Case cases[] = {
      {open, "@/web/index.html", 0, "index.html", "@/web"},
      {save, "@/web/index.html", 0, "index.html", "@/web"},
      {open, "@/web/", 0, "", "@"},
      {open, "@/A/one.cfg;@/B/two.cfg", kFileDialogPathList, "one.cfg", "@/A"},
      {open, "@/A/one.cfg;@/B/two.cfg", kFileDialogPathList | kFileDialogFolderOnly, "caller.txt", "@/A"},
      {save, "@/B/two.cfg", kFileDialogPathList, "two.cfg", "@/B"},
      {open, "@/web/index.html", kFileDialogFolderOnly, "caller.txt", "@/web"},
      {open, "", 0, "", "."},
      {open, "", kFileDialogFolderOnly, "", "."},
      {save, "", 0, "", "."},
      {open, "/index.html", 0, "index.html", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " flags " + std::to_string(c.flags) + (c.mode == save ? " save" : " open"));
    QFileDialog dialog;
    prepare(dialog, c.mode);
    QString path = QString::fromStdString(c.path).replace(QLatin1Char('@'), root);
    setupFileDialog(&dialog, StrStoreW(path.toStdU16String()), c.flags);
    EXPECT_EQ(fileNameOf(dialog), c.fileName);
    QString folder = c.folder == "." ? QDir::currentPath() : QString::fromStdString(c.folder).replace(QLatin1Char('@'), root);
    EXPECT_EQ(dialog.directory().absolutePath(), QDir(folder).absolutePath());
  }
}

TEST_F(FileDialogs, ListsOnSaveDialogsAndBareNames) {
  // A save dialog takes the whole list as one path: the name after its last "/", the folder before
  // it ("@/A/one.cfg;@/B", which does not exist, so the dialog stays where it was).
  QFileDialog save;
  prepare(save, QFileDialog::AcceptSave);
  setupFileDialog(&save, StrStoreW((root + "/A/one.cfg;" + root + "/B/two.cfg").toStdU16String()), kFileDialogPathList);
  EXPECT_EQ(fileNameOf(save), QStringLiteral("two.cfg"));
  EXPECT_EQ(save.directory().absolutePath(), QDir(root).absolutePath());

  // A name without a folder is also taken as the folder (one that does not exist here).
  QFileDialog open;
  prepare(open, QFileDialog::AcceptOpen);
  setupFileDialog(&open, StrStoreW(u16("index.html")), 0);
  EXPECT_EQ(fileNameOf(open), QStringLiteral("index.html"));
  EXPECT_EQ(open.directory().absolutePath(), QDir(root).absolutePath());
}

TEST_F(FileDialogs, SubclassesAreLeftAlone) {
  PictureDialog dialog;
  prepare(dialog, QFileDialog::AcceptOpen);
  setupFileDialog(&dialog, StrStoreW(u16(tree.path().string() + "/web/index.html")), 0);
  EXPECT_EQ(fileNameOf(dialog), QStringLiteral("caller.txt"));
  EXPECT_EQ(dialog.directory().absolutePath(), QDir(root).absolutePath());
  setupFileDialog(nullptr, StrStoreW(u16("x")), 0);
}

class Focus : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    panel = new QWidget;
    auto* inner = new QVBoxLayout(panel);
    edit = new QLineEdit;
    inner->addWidget(edit);
    sibling = new QLineEdit;
    button = new QPushButton(QStringLiteral("OK"));
    layout->addWidget(panel);
    layout->addWidget(sibling);
    layout->addWidget(button);
    window.show();
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
  }
  void TearDown() override { setApplicationTerminating(false); }
  QWidget window;
  QWidget* panel = nullptr;
  QLineEdit* edit = nullptr;
  QLineEdit* sibling = nullptr;
  QPushButton* button = nullptr;
};

TEST_F(Focus, SafeSetFocusOnlyWhereTheFocusCanGo) {
  safeSetFocus(edit);
  EXPECT_EQ(QApplication::focusWidget(), edit);
  EXPECT_EQ(activeWindowControl(), edit);

  sibling->setEnabled(false);
  safeSetFocus(sibling);
  EXPECT_EQ(QApplication::focusWidget(), edit);
  sibling->setEnabled(true);

  sibling->hide();
  safeSetFocus(sibling);
  EXPECT_EQ(QApplication::focusWidget(), edit);
  sibling->show();

  button->setFocusPolicy(Qt::NoFocus);
  safeSetFocus(button);
  EXPECT_EQ(QApplication::focusWidget(), edit);

  setApplicationTerminating(true);
  safeSetFocus(sibling);
  EXPECT_EQ(QApplication::focusWidget(), edit);
  setApplicationTerminating(false);

  safeSetFocus(nullptr);
  safeSetFocus(sibling);
  EXPECT_EQ(QApplication::focusWidget(), sibling);
}

TEST_F(Focus, FocusInside) {
  safeSetFocus(edit);
  ASSERT_EQ(QApplication::focusWidget(), edit);
  EXPECT_TRUE(isFocusInside(edit));
  EXPECT_TRUE(isFocusInside(panel));
  EXPECT_TRUE(isFocusInside(&window));
  EXPECT_FALSE(isFocusInside(sibling));
  EXPECT_FALSE(isFocusInside(nullptr));
  edit->clearFocus();
  EXPECT_FALSE(isFocusInside(&window));
}

}  // namespace

#include "filedialogs_test.moc"
