// The Alt letters of the program's dialogs, opened from their commands in the started main window:
// no two controls shown at once (on every page of a dialog with tabs) share a letter, since a
// letter with two owners reaches one of them or none.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <map>
#include <string>
#include <vector>

#include "app/editorsettings.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/mnemonics.h"
#include "tests/editor/startedwindow.h"

namespace orvane::test {
namespace {

// The letters the dialog offers as it stands, each with the captions that carry it: its shown
// buttons, labels that lead to a field, group box titles and tabs.
void collectLetters(QWidget* dialog, std::map<QChar, QStringList>& letters) {
  auto add = [&letters](const QString& caption) {
    if (const QChar letter = mnemonicOf(caption); !letter.isNull()) letters[letter] << caption;
  };
  for (QWidget* widget : dialog->findChildren<QWidget*>()) {
    if (!widget->isVisibleTo(dialog) || widget->window() != dialog) continue;
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
      add(button->text());
    else if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
      add(label->text());
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
      add(group->title());
    else if (auto* tabs = qobject_cast<QTabBar*>(widget))
      for (int i = 0; i < tabs->count(); ++i) add(tabs->tabText(i));
  }
}

std::string clashesOf(const std::map<QChar, QStringList>& letters) {
  std::string out;
  for (const auto& [letter, captions] : letters)
    if (captions.size() > 1) out += captions.join(QStringLiteral(", ")).toStdString() + "; ";
  return out;
}

// The clashes of the dialog on each page of each of its tab widgets (the pages not shown have no
// letters that reach), or as it stands when it has none.
std::string dialogLetterClashes(QWidget* dialog) {
  std::string out;
  const QList<QTabWidget*> tabWidgets = dialog->findChildren<QTabWidget*>();
  if (tabWidgets.isEmpty()) {
    std::map<QChar, QStringList> letters;
    collectLetters(dialog, letters);
    return clashesOf(letters);
  }
  for (QTabWidget* tabs : tabWidgets) {
    const int shown = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
      tabs->setCurrentIndex(i);
      std::map<QChar, QStringList> letters;
      collectLetters(dialog, letters);
      if (const std::string clashes = clashesOf(letters); !clashes.empty())
        out += "[" + tabs->tabText(i).toStdString() + "] " + clashes;
    }
    tabs->setCurrentIndex(shown);
  }
  return out;
}

// Looks at every dialog of the program's own that shows (Qt's standard file, colour, font and
// printer dialogs carry Qt's letters), notes its clashes and closes it.
class DialogWatcher : public QObject {
 public:
  DialogWatcher() { qApp->installEventFilter(this); }
  ~DialogWatcher() override { qApp->removeEventFilter(this); }
  std::vector<std::string> shown;
  std::map<std::string, std::string> clashes;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show) return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (!dialog || !dialog->isWindow()) return false;
    if (isQtsOwn(dialog)) {
      closeSoon(dialog);
      return false;
    }
    const std::string name = dialog->objectName().toStdString() + " \"" + dialog->windowTitle().toStdString() + "\"";
    shown.push_back(name);
    if (const std::string found = dialogLetterClashes(dialog); !found.empty()) clashes[name] = found;
    closeSoon(dialog);
    return false;
  }

 private:
  static bool isQtsOwn(QDialog* dialog) {
    for (const char* name : {"QFileDialog", "QColorDialog", "QFontDialog", "QPrintDialog", "QPageSetupDialog",
                             "QPrintPreviewDialog"})
      if (dialog->inherits(name)) return true;
    return false;
  }
  // Ends the dialog once its own loop runs; done() rather than reject(), which a box that cannot
  // be cancelled refuses.
  static void closeSoon(QDialog* dialog) {
    QPointer<QDialog> guard(dialog);
    QTimer::singleShot(0, dialog, [guard] {
      if (guard && guard->isVisible()) guard->done(QDialog::Rejected);
    });
  }
};

class DialogLettersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { started = new StartedWindow<MainWindow>; }
  static void TearDownTestSuite() {
    delete started;
    started = nullptr;
  }
  static MainWindow* window() { return started->window; }
  static inline StartedWindow<MainWindow>* started = nullptr;
};

// Each command opens at least one dialog of the program's own, and no dialog it opens has a letter
// twice.
TEST_F(DialogLettersTest, NoDialogHasALetterTwice) {
  NewFileTabRequest request;
  request.codePage = -1;
  request.text = u"<p>one two</p>\n<p>three</p>\n";
  ASSERT_EQ(window()->windowTabs().addNewFileTab(&request), 0);
  window()->activeEditView()->setFocus();
  window()->idlePass().run();
  const char* commands[] = {"SearchFind",         "SearchReplace",    "SearchFindAllOpen",
                            "SearchReplaceAllOpen", "EditGoToLine",      "FileOpenFromTheWeb",
                            "ToolsSpellCheck",    "TagsDateTimeSetFormat",
                            "EditorPopupEncloseInCustomElement"};
  DialogWatcher watcher;
  for (const char* name : commands) {
    SCOPED_TRACE(name);
    QAction* command = window()->findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_NE(command, nullptr);
    const size_t before = watcher.shown.size();
    if (!command->isEnabled()) window()->idlePass().run();
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    EXPECT_GT(watcher.shown.size(), before) << "no dialog of ours showed";
  }
  for (const auto& [dialog, clashes] : watcher.clashes) ADD_FAILURE() << dialog << ": " << clashes;
  request.newDocument->editDocument->setModified(false);
  window()->CloseALLFiles(0x2 | 0x8);
}

}  // namespace
}  // namespace orvane::test
