// The started main window under the virtual X server: each question the window asks is drawn over
// it and backed out of, once with Escape and once with the box's close button, and nothing the
// question asks is done. Boxes asked before the one backed out of are answered Yes, so that the
// question backed out of is the last guard before the change. One box is saved as a screenshot.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/taskdialog.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabs.h"
#include "editor/filechooser.h"
#include "editor/mainwindow.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/modaldialogs.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// Open and save dialogs answered from a script; every dialog asked for is counted.
class ScriptedChooser : public FileChooser {
 public:
  std::vector<std::u16string> openFiles, saveFiles;
  int asked = 0;
  bool chooseOpen(QFileDialog*, const FileDialogSetup&, FileDialogAnswer& answer) override {
    ++asked;
    if (openFiles.empty()) return false;
    answer.files = openFiles;
    return true;
  }
  bool chooseSave(QFileDialog*, const FileDialogSetup&, FileDialogAnswer& answer) override {
    ++asked;
    if (saveFiles.empty()) return false;
    answer.files = saveFiles;
    answer.filterIndex = 1;
    return true;
  }
};

enum class BackOut { Escape, CloseButton };

// Answers the task dialogs as they come up: the first `yes` of them with Yes, the others by
// backing out of them; any other modal window is a failure and is rejected. The instructions of
// the boxes answered are kept. Runs until stopped, or gives up (a failure) after three minutes.
class BoxAnswerer {
 public:
  BoxAnswerer(int yes, BackOut how, std::function<void(QWidget*)> onBackOut = {})
      : yes_(yes), how_(how), onBackOut_(std::move(onBackOut)) {
    clock_.start();
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
  }
  ~BoxAnswerer() { timer_.stop(); }

  std::vector<std::u16string> instructions;
  bool backedOut = false;
  bool stayedOpen = false;

 private:
  void poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
      if (clock_.elapsed() > 180000) {
        ADD_FAILURE() << "no box came up";
        timer_.stop();
      }
      return;
    }
    auto* box = modal->objectName() == QLatin1String("taskDialog") ? static_cast<TaskDialog*>(modal) : nullptr;
    if (!box) {
      ADD_FAILURE() << "a further window came up: " << modal->objectName().toStdString();
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      return;
    }
    auto* instruction = box->findChild<QLabel*>(QStringLiteral("instruction"));
    instructions.push_back(instruction ? instruction->text().toStdU16String() : u"");
    if (int(instructions.size()) <= yes_) {
      QPushButton* yes = box->buttonFor(mb::kIdYes);
      if (!yes) {
        ADD_FAILURE() << "no Yes button";
        box->done(1000);
        return;
      }
      yes->click();
      return;
    }
    if (onBackOut_ && !backedOut) onBackOut_(box);
    QPointer<QWidget> alive(box);
    if (how_ == BackOut::Escape)
      QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape);
    else
      box->close();
    backedOut = true;
    if (alive && alive->isVisible()) {
      stayedOpen = true;
      box->done(1000);
    }
  }

  int yes_;
  BackOut how_;
  std::function<void(QWidget*)> onBackOut_;
  QTimer timer_;
  QElapsedTimer clock_;
};

class QuestionsScreenshot : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    started = new StartedWindow<MainWindow>;
    window = started->window;
    window->resize(900, 600);
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QElapsedTimer clock;
    clock.start();
    while (window->idleTasks->idlePassCount < 10 && clock.elapsed() < 180000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  static void TearDownTestSuite() {
    delete started;
    started = nullptr;
  }
  void SetUp() override {
    window->CloseALLFiles(0x2 | 0x8);
    auto owned = std::make_unique<ScriptedChooser>();
    chooser = owned.get();
    window->fileChooser = std::move(owned);
    started->app->engineState->startupFinished = 1;
  }
  void TearDown() override {
    window->fileChooser = std::make_unique<FileChooser>();
    window->CloseALLFiles(0x2 | 0x8);
  }

  Document* openText(const char16_t* text) {
    NewFileTabRequest request;
    request.codePage = -1;
    request.text = text;
    request.documentType = 1;
    EXPECT_EQ(window->AddNewFileTab(&request), 0);
    return request.newDocument;
  }
  // What an engine tool leaves: a new document object with the output in the old one's place, the
  // old one its undo copy under the tool's name, marked modified.
  Document* runTool(const char16_t* name, const char16_t* output) {
    Document* live = window->currentDocument();
    auto* next = new Document(nullptr);
    next->assignFrom(live, 7);
    next->editDocument->setText(output);
    next->editDocument->clearUndo();
    next->setMajorChangeUndoCopy(live, name);
    AppOwnedList* documents = started->app->engineState->openDocuments;
    for (uint32_t i = 0; i < documents->inarray; ++i)
      if (documents->items[i] == live) documents->items[i] = next;
    DocumentTabs::updateForDocumentChange(started->app->engineState->tabSets, next, live, documents, 8);
    next->markSaved(false);
    window->selectTabWithIndex(nullptr, -1, 0);
    return next;
  }
  std::u16string shownText() { return window->primaryView->editDocument()->text(); }
  // Edit > Undo or Redo with the keyboard in the document view.
  void undoInView(bool undo) {
    window->primaryView->setFocus();
    if (undo)
      window->EditUndoClick();
    else
      window->EditRedoClick();
  }

  static inline StartedWindow<MainWindow>* started = nullptr;
  static inline MainWindow* window = nullptr;
  ScriptedChooser* chooser = nullptr;
  TempDir dir;
};

// One question: how to reach it (set up, then ask), how many boxes before it are answered Yes,
// the instruction it shows, and the check that nothing it asks was done.
struct Question {
  const char* name;
  std::function<void()> setUp;
  std::function<void()> ask;
  int yesBefore;
  std::u16string instruction;
  std::function<void()> nothingDone;
};

TEST_F(QuestionsScreenshot, BackingOutOfAQuestionNeverPerformsIt) {
  Document* original = nullptr;
  Document* toolOutput = nullptr;
  const fs::path log = dir.path() / "engine-log.txt";
  const fs::path theirs = dir.path() / "theirs.html";
  const fs::path missing = dir.path() / "missing.html";
  const fs::path temporary = dir.path() / "~orv_page.html";
  EditorSettings* settings = appSettings();

  auto afterTool = [&] {
    original = openText(u"<P>Before</P>");
    original->editDocument->setModified(false);
    toolOutput = runTool(u"Lowercase", u"<p>before</p>");
  };
  auto toolOutputStays = [&] {
    EXPECT_EQ(window->currentDocument(), toolOutput);
    EXPECT_EQ(shownText(), u"<p>before</p>");
    EXPECT_EQ(toolOutput->undoCopy, original);
  };

  const std::vector<Question> questions = {
      {"Undo of a tool", afterTool, [&] { undoInView(true); }, 0, u"Undo the last major change or tool?",
       toolOutputStays},
      {"Undo losing the changes", afterTool, [&] { undoInView(true); }, 1, u"Undo and lose changes?",
       toolOutputStays},
      {"Redo losing the changes",
       [&] {
         afterTool();
         ScriptedPresenter yes(mb::kIdYes);
         window->EditUndoLastMajorChangeClick();
         ASSERT_EQ(window->currentDocument(), original);
       },
       [&] { undoInView(false); }, 1, u"Redo and lose changes?",
       [&] {
         EXPECT_EQ(window->currentDocument(), original);
         EXPECT_EQ(shownText(), u"<P>Before</P>");
       }},
      {"Clear Find History",
       [&] {
         window->searchDlgOptions().Searches = {u"find me"};
         window->searchDlgOptions().Replaces = {u"replace me"};
       },
       [&] { window->ClearFindReplaceHistoryClick(); }, 0, u"Clear the find history strings?",
       [&] { EXPECT_EQ(window->searchDlgOptions().Searches, std::vector<std::u16string>{u"find me"}); }},
      {"Clear Replace History",
       [&] {
         window->searchDlgOptions().Searches = {u"find me"};
         window->searchDlgOptions().Replaces = {u"replace me"};
       },
       [&] { window->ClearFindReplaceHistoryClick(); }, 1, u"Clear the replace history strings?",
       [&] { EXPECT_EQ(window->searchDlgOptions().Replaces, std::vector<std::u16string>{u"replace me"}); }},
      {"Clear the recent files list",
       [&] {
         settings->Reopen.clear();
         settings->Reopen.addStringEx2(u"/srv/kept.html", StringArrayStoreW::kPtrText, nullptr,
                                       StringArrayStoreW::kAddAtEnd);
       },
       [&] { window->clearRecentFilesClick(); }, 0, u"Are you sure?",
       [&] {
         ASSERT_EQ(settings->Reopen.inarray, 1u);
         EXPECT_EQ(window->StatusTextStatusBarLabel->text(), QStringLiteral("Clear canceled."));
       }},
      {"Delete the log file",
       [&] {
         writeFileBytes(log, "line\n");
         started->engine->answerText("QELGetStringW", 7008, log.u16string());
       },
       [&] { window->OptionsLoggingDeleteClick(); }, 0, u"Delete log file?",
       [&] { EXPECT_EQ(readFileBytes(log), "line\n"); }},
      {"Create a missing file", [&] { chooser->openFiles = {missing.u16string()}; },
       [&] { window->openFiles(nullptr, nullptr, nullptr, -1, 0); }, 0, u"Can't open file. Create it?",
       [&] {
         EXPECT_FALSE(fs::exists(missing));
         EXPECT_NE(window->currentDocument() ? window->currentDocument()->filePath.toU16String() : u"",
                   missing.u16string());
       }},
      {"Open a temporary file", [&] { writeFileBytes(temporary, "<p>temporary</p>"); },
       [&] {
         NewFileTabRequest request;
         request.codePage = -1;
         request.hasFileName = true;
         request.fileName = temporary.u16string();
         window->AddNewFileTab(&request);
       },
       0, u"Open this file anyway?",
       [&] {
         for (uint32_t i = 0; i < started->app->engineState->openDocuments->inarray; ++i) {
           auto* open = dynamic_cast<Document*>(started->app->engineState->openDocuments->items[i]);
           EXPECT_FALSE(open && open->filePath.toU16String() == temporary.u16string());
         }
       }},
      {"Overwrite on Save As",
       [&] {
         writeFileBytes(theirs, "theirs");
         openText(u"mine");
         chooser->saveFiles = {theirs.u16string()};
       },
       [&] { window->FileSaveAsClick(); }, 0, u"Overwrite document?",
       [&] { EXPECT_EQ(readFileBytes(theirs), "theirs"); }},
      {"Open a document to validate", [&] { openText(u"  \t\n"); },
       [&] { window->ValidateIt(nullptr, nullptr, -1, 1); }, 0, u"Open a document now?",
       [&] { EXPECT_EQ(chooser->asked, 0); }},
  };

  bool screenshotTaken = false;
  for (const Question& q : questions) {
    for (BackOut how : {BackOut::Escape, BackOut::CloseButton}) {
      SCOPED_TRACE(std::string(q.name) + (how == BackOut::Escape ? ", Escape" : ", close button"));
      window->CloseALLFiles(0x2 | 0x8);
      chooser->openFiles.clear();
      chooser->saveFiles.clear();
      chooser->asked = 0;
      q.setUp();
      if (::testing::Test::HasFatalFailure()) return;
      {
        BoxAnswerer answerer(q.yesBefore, how, [&](QWidget* box) {
          if (screenshotTaken || q.instruction != u"Undo and lose changes?") return;
          screenshotTaken = true;
          EXPECT_FALSE(saveScreenshotImage(windowWithDialog(window, box), "question-undo-lose-changes").empty());
        });
        q.ask();
        EXPECT_TRUE(answerer.backedOut);
        EXPECT_FALSE(answerer.stayedOpen);
        ASSERT_GT(answerer.instructions.size(), size_t(q.yesBefore));
        EXPECT_EQ(answerer.instructions[size_t(q.yesBefore)], q.instruction);
      }
      q.nothingDone();
    }
  }
  EXPECT_TRUE(screenshotTaken);
  fs::remove(log);
  fs::remove(theirs);
}

}  // namespace
}  // namespace orvane::test
