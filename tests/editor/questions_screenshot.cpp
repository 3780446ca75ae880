// The started main window under the virtual X server: each question the program asks is reached
// the user's way (the main window's menus and keys, the Batch Wizard window it opens, the dialogs
// they show), drawn, and backed out of, once with Escape and once with the box's close button, and
// nothing the question asks is done. Boxes asked before the one backed out of are answered Yes, so
// that the question backed out of is the last guard before the change. The boxes backed out of by
// Escape are saved as screenshots over their windows. The update questions are asked by a check
// against the local https update service; the page questions by pages in the integrated browser
// (Qt WebEngine); the Welcome box's question by a start of its own.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/asynchttpclient.h"
#include "app/batchjoboptions.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/exitsequence.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/taskdialog.h"
#include "app/tips.h"
#include "app/treehelpers.h"
#include "app/updatestate.h"
#include "batch/batchjob.h"
#include "batch/batchtarget.h"
#include "batch/ui/batchwizardwindow.h"
#include "batch/ui/targetlistview.h"
#include "batch/ui/targetpropertiesdialog.h"
#include "core/shellopen.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/messagelists.h"
#include "document/viewsearch.h"
#include "editor/browser/qtwebbrowser.h"
#include "editor/documenttabbar.h"
#include "editor/documenttabs.h"
#include "editor/dropwindow.h"
#include "editor/edit/editcommands.h"
#include "editor/editoroptionsdialog.h"
#include "editor/filechooser.h"
#include "editor/files/filecommands.h"
#include "editor/findreplacedialog.h"
#include "editor/browserpanel/browserpanelcommands.h"
#include "editor/files/savecommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/options/optionscommands.h"
#include "editor/results/resultscommands.h"
#include "editor/search/searchcommands.h"
#include "editor/spellcheckdialog.h"
#include "editor/spelling/spellingcommands.h"
#include "editor/updates/updatecommands.h"
#include "engine/include/qelvalidator.h"
#include "tests/app/recordingopener.h"
#include "tests/app/updatekit.h"
#include "tests/app/updateserver.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/modaldialogs.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"
#include "tests/support/keyboardfocus.h"
#include "web/openfromwebdialog.h"
#include "web/openfromwebhistories.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// Qt WebEngine's set-up, before the application object is made: without the sandbox for the root
// user (Chromium refuses to start otherwise), without the GPU, with shared OpenGL contexts.
const bool kBrowserEnvironment = [] {
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  return true;
}();

// The integrated browser as the program makes it, with its finds counted.
class FindCountingBrowser : public QtWebBrowserControl {
 public:
  using QtWebBrowserControl::QtWebBrowserControl;
  bool findText(const QString& text) override {
    ++finds;
    return QtWebBrowserControl::findText(text);
  }
  int finds = 0;
};

constexpr char kUpdatePackage[] = "orvane_18.5_amd64.deb";
const std::string kUpdatePackageBytes = "!<arch>\ndebian-binary\n2.0\n" + std::string(5000, 'p');
// Bits of Flags5: a free update is available (set when an offer is taken).
constexpr uint32_t kFreeUpdateAvailable = 0x2;
// Bit of Flags40: the integrated browser is shown.
constexpr uint32_t kBrowserShown = 0x100000;

// Open and save dialogs answered from a script; every dialog asked for is counted. The save
// dialog is answered saveAnswers times (-1: always), then cancelled.
class ScriptedChooser : public FileChooser {
 public:
  std::vector<std::u16string> openFiles, saveFiles;
  int asked = 0;
  int saveAnswers = -1;
  bool chooseOpen(QFileDialog*, const FileDialogSetup&, FileDialogAnswer& answer) override {
    ++asked;
    if (openFiles.empty()) return false;
    answer.files = openFiles;
    return true;
  }
  bool chooseSave(QFileDialog*, const FileDialogSetup&, FileDialogAnswer& answer) override {
    ++asked;
    if (saveFiles.empty() || saveAnswers == 0) return false;
    if (saveAnswers > 0) --saveAnswers;
    answer.files = saveFiles;
    answer.filterIndex = 1;
    return true;
  }
};

// The find dialog answered from a script: each ask takes the next choice (none left: Cancel).
class ScriptedFindDialog : public FindDialogUi {
 public:
  std::deque<FindDialogChoice> choices;
  FindDialogChoice ask(QWidget*, const QString&, Mode, const std::u16string&, const SearchOptions&) override {
    if (choices.empty()) return {};
    FindDialogChoice choice = choices.front();
    choices.pop_front();
    return choice;
  }
};

// The encoding dialog of a save answered with UTF-8; every ask is counted.
class ScriptedEncodingChooser : public EncodingChooser {
 public:
  int asked = 0;
  bool executeForOpen(const FileDialogSetup&, int, FileDialogAnswer&, int&) override { return false; }
  bool executeForSave(const std::u16string&, const FileDialogSetup&, std::u16string&, int& codePage,
                      bool& signature) override {
    ++asked;
    codePage = 65001;
    signature = false;
    return true;
  }
};

FindDialogChoice findChoice(const char16_t* text) {
  FindDialogChoice choice;
  choice.action = FindDialogChoice::Find;
  choice.search = text;
  choice.start = 1;
  return choice;
}

// The setting that has the Batch Wizard confirm a job before it starts.
constexpr uint32_t kConfirmJobSetting = 0x80000;

enum class BackOut { Escape, CloseButton };

// Answers the task dialogs as they come up: the first `yes` of them with Yes (or OK), or with the
// button of `answers` at their place where given, the others by backing out of them (a question
// asked after one backed out of is backed out of too). Any other modal window (a dialog the
// question is asked from) goes to onOtherModal with whether a box was backed out of yet; without
// it, such a window is a failure and is rejected. The instructions and captions of the boxes
// answered are kept. Runs until stopped, or gives up (a failure, closing the dialog still open)
// after three minutes without a box backed out of.
class BoxAnswerer {
 public:
  using OtherModal = std::function<void(QWidget* modal, bool backedOut)>;
  BoxAnswerer(int yes, BackOut how, std::function<void(QWidget*)> onBackOut = {}, OtherModal onOtherModal = {})
      : yes_(yes), how_(how), onBackOut_(std::move(onBackOut)), onOtherModal_(std::move(onOtherModal)) {
    clock_.start();
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
  }
  ~BoxAnswerer() { timer_.stop(); }

  std::vector<std::u16string> instructions;
  std::vector<std::u16string> captions;
  // The buttons (by identifier) that answer the boxes before the one backed out of, in turn.
  std::vector<int> answers;
  bool backedOut = false;
  bool stayedOpen = false;

 private:
  void poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!backedOut && clock_.elapsed() > 180000) {
      // Given up: no question to back out of came. A dialog still open is closed, so that the
      // test goes on.
      if (!gaveUp_) ADD_FAILURE() << "gave up after 180 s waiting for the box to back out of";
      gaveUp_ = true;
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->done(1000);
      return;
    }
    if (!modal || !modal->isVisible()) return;
    auto* box = modal->objectName() == QLatin1String("taskDialog") ? static_cast<TaskDialog*>(modal) : nullptr;
    if (!box) {
      if (onOtherModal_) {
        onOtherModal_(modal, backedOut);
        return;
      }
      ADD_FAILURE() << "a further window came up: " << modal->objectName().toStdString();
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      return;
    }
    auto* instruction = box->findChild<QLabel*>(QStringLiteral("instruction"));
    instructions.push_back(instruction ? instruction->text().toStdU16String() : u"");
    captions.push_back(box->windowTitle().toStdU16String());
    if (int(instructions.size()) <= yes_) {
      const size_t at = instructions.size() - 1;
      QPushButton* yes = box->buttonFor(at < answers.size() ? answers[at] : mb::kIdYes);
      if (!yes && at >= answers.size()) yes = box->buttonFor(mb::kIdOk);
      if (!yes) {
        ADD_FAILURE() << "no button to answer box " << at << " with";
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
  OtherModal onOtherModal_;
  bool gaveUp_ = false;
  QTimer timer_;
  QElapsedTimer clock_;
};

// Runs act once, from the event loop, so that a nested loop it opens (a box, a dialog) runs
// outside the answerer's poll.
void later(std::function<void()> act) {
  QTimer::singleShot(0, qApp, std::move(act));
}

// The picture of a box over the window it belongs to (its owner's window, else the main window).
// A box larger than its owner (the small drag-and-drop window) is drawn with its owner and the
// main window where they stand on the screen, on a plain backdrop.
QImage boxOverItsWindow(QWidget* box, QWidget* mainWindow) {
  QWidget* owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
  if (!owner || !owner->isVisible()) return windowWithDialog(mainWindow, box);
  if (owner == mainWindow || owner->frameGeometry().contains(box->frameGeometry())) return windowWithDialog(owner, box);
  const auto onScreen = [](QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); };
  const QRect area = onScreen(mainWindow).united(onScreen(owner)).united(onScreen(box)).adjusted(-20, -20, 20, 20);
  QImage image(area.size(), QImage::Format_ARGB32);
  image.fill(QColor(210, 214, 220));
  QPainter painter(&image);
  for (QWidget* widget : {mainWindow, owner, box})
    painter.drawPixmap(onScreen(widget).topLeft() - area.topLeft(), widget->grab());
  return image;
}

class QuestionsScreenshot : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(kBrowserEnvironment);
    // The update service's process is started before the window's threads are.
    ASSERT_TRUE(server().running()) << "the fixture update service did not start";
    installBatchWizardWindow();
    installEditorOptionsDialog();
    installDragDropWindows();
    // The program's browser factory, making the browser with its finds counted.
    BrowserPreview::setWebBrowserFactory([](QWidget* parent) -> WebBrowserControl* {
      const QString problem = webEngineStartProblem();
      if (!problem.isEmpty()) throw WebBrowserUnavailable(problem.toStdString());
      return new FindCountingBrowser(parent);
    });
    started = new StartedWindow<MainWindow>;
    if (!started->app->updateCheck) started->app->updateCheck = new UpdateCheckState;
    window = started->window;
    updateCheckState()->setMainWindow(window);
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
    destroySharedEditorOptionsDialog();
    setEditorOptionsDialogFactory({});
    BrowserPreview::setWebBrowserFactory({});
    // The tip window the browser showed goes before the settings it writes to, as at the
    // program's exit.
    destroyTipWindow();
    delete started;
    started = nullptr;
  }
  void SetUp() override {
    window->CloseALLFiles(0x2 | 0x8);
    auto owned = std::make_unique<ScriptedChooser>();
    chooser = owned.get();
    window->windowTabs().fileChooser = std::move(owned);
    auto scripted = std::make_unique<ScriptedFindDialog>();
    finder = scripted.get();
    savedFinder = std::move(window->searchCommands().findDialogUi);
    window->searchCommands().findDialogUi = std::move(scripted);
    started->app->engineState->startupFinished = 1;
  }
  void TearDown() override {
    window->searchCommands().findDialogUi = std::move(savedFinder);
    window->windowTabs().fileChooser = std::make_unique<FileChooser>();
    window->CloseALLFiles(0x2 | 0x8);
  }

  Document* openText(const char16_t* text) {
    NewFileTabRequest request;
    request.codePage = -1;
    request.text = text;
    request.documentType = 1;
    EXPECT_EQ(window->windowTabs().addNewFileTab(&request), 0);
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
  // Whether a document of the window holds the file.
  bool documentOpenAt(const fs::path& path) {
    const AppOwnedList* documents = started->app->engineState->openDocuments;
    for (uint32_t i = 0; i < documents->inarray; ++i)
      if (auto* open = dynamic_cast<Document*>(documents->items[i]);
          open && open->filePath.toU16String() == path.u16string())
        return true;
    return false;
  }
  // The Batch Wizard window as Tools > Batch Wizard opens it (its first-use chooser marked seen),
  // on its target list, with the list emptied and saved.
  BatchWizardWindow* batchWizard() {
    if (!gBatchWizardWindow) {
      QAction* tools = window->findChild<QAction*>(QStringLiteral("ToolsBatchWizard"));
      EXPECT_TRUE(tools && tools->isEnabled());
      if (tools) tools->trigger();
    }
    BatchWizardWindow* form = gBatchWizardWindow;
    EXPECT_NE(form, nullptr);
    if (!form) return nullptr;
    form->firstUsePromptShown = true;
    form->show();
    form->showPage(BatchWizardWindow::kTargetPage);
    BatchWizardTargetList* list = currentBatchTargetList();
    list->clearTargets(form->targetListView);
    list->saved = true;
    return form;
  }
  // A Batch Wizard command from its menu, after the idle refresh that enables it.
  void batchCommand(const char* name) {
    BatchWizardWindow* form = gBatchWizardWindow;
    ASSERT_NE(form, nullptr);
    form->lastIdleRefreshTick = 0;
    form->refreshIdleState();
    QAction* action = form->findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_NE(action, nullptr) << name;
    ASSERT_TRUE(action->isEnabled()) << name;
    action->trigger();
  }
  BatchTarget* addBatchTarget(const char16_t* text, unsigned kind) {
    return reinterpret_cast<BatchTarget*>(BatchJob::addTargetChecked(nullptr, currentBatchTargetList(), text,
                                                                     kind | BatchJob::kAddReturnTarget));
  }
  void selectBatchTarget(const BatchTarget* target) {
    QTreeWidget* rows = gBatchWizardWindow->targetListView;
    rows->clearSelection();
    for (int i = 0; i < rows->topLevelItemCount(); ++i)
      if (auto* row = static_cast<TargetRowItem*>(rows->topLevelItem(i)); row->target == target) {
        row->setSelected(true);
        rows->setCurrentItem(row);
      }
  }
  // A main window command from its menu, once the window's idle pass has enabled it.
  void command(const char* name) {
    QAction* action = window->findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_NE(action, nullptr) << name;
    QElapsedTimer clock;
    clock.start();
    while (!action->isEnabled() && clock.elapsed() < kWindowEventWaitMs)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(action->isEnabled()) << "gave up waiting for " << name << " to be enabled";
    action->trigger();
  }
  // Edit > Undo or Redo with the keyboard in the document view.
  void undoInView(bool undo) {
    window->primaryView->setFocus();
    if (undo)
      window->editCommands().undo();
    else
      window->editCommands().redo();
  }

  static inline StartedWindow<MainWindow>* started = nullptr;
  static inline MainWindow* window = nullptr;
  ScriptedChooser* chooser = nullptr;
  ScriptedFindDialog* finder = nullptr;
  std::unique_ptr<FindDialogUi> savedFinder;
  std::unique_ptr<EditorMessageRecord> message;
  TempDir dir;
};

// One question: how to reach it (set up, then ask), how many boxes before it are answered Yes,
// the instruction it shows (and its caption, where given), the check that nothing it asks was
// done, the picture of the box to keep (by Escape) and what to do with a dialog it is asked from.
struct Question {
  const char* name;
  std::function<void()> setUp;
  std::function<void()> ask;
  int yesBefore;
  std::u16string instruction;
  std::function<void()> nothingDone;
  const char* shot = nullptr;
  std::u16string caption = {};
  // Makes the handler of the dialogs the question is asked from, afresh for each way backed out.
  std::function<BoxAnswerer::OtherModal()> otherModal = {};
  // A box whose buttons offer no cancel: Escape and its close button leave it open (the test then
  // closes it with an answer that is none of its buttons).
  bool staysOpen = false;
  // Where given, how many boxes are shown in all: a box backed out of is then not followed by
  // another question that would carry on with what it asked.
  size_t boxes = 0;
  // What the user does in the box before backing out of it (types into its field).
  std::function<void(QWidget* box)> fill = {};
};

// A dialog that asks a question: its own step (fill it, press the button that asks) once, then,
// after the question was backed out of, its check and its close (each run from the event loop).
std::function<BoxAnswerer::OtherModal()> dialogSteps(std::function<void(QWidget*)> ask,
                                                     std::function<void(QWidget*)> afterBackOut) {
  return [=]() -> BoxAnswerer::OtherModal {
    auto asked = std::make_shared<bool>(false);
    auto closed = std::make_shared<bool>(false);
    return [=](QWidget* modal, bool backedOut) {
      if (!backedOut && !*asked) {
        *asked = true;
        QPointer<QWidget> dialog(modal);
        later([=] {
          if (dialog) ask(dialog);
        });
      } else if (backedOut && !*closed) {
        *closed = true;
        QPointer<QWidget> dialog(modal);
        later([=] {
          if (dialog) afterBackOut(dialog);
        });
      }
    };
  };
}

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
  Document* first = nullptr;
  Document* last = nullptr;
  int caretBefore = -1;
  bool stayedOpenAfterBackOut = false;
  bool propertiesShown = false;
  BatchTarget* urlTarget = nullptr;
  const fs::path theirList = dir.path() / "theirs.lst";
  const fs::path report = dir.path() / "report.html";
  const fs::path page = dir.path() / "page.html";
  const fs::path unknownType = dir.path() / "notes.xyz";
  const fs::path droppedFirst = dir.path() / "dropped one.html";
  const fs::path droppedSecond = dir.path() / "dropped two.html";
  bool laterChecked = false;
  bool spellAnswerPending = false;
  std::u16string titleBefore;
  ScriptedEncodingChooser* encodings = nullptr;
  std::unique_ptr<EncodingChooser> savedEncodings;
  // Save All with the Shift key held, over a page typed in.
  auto shiftSaveAll = [&](bool scriptedEncoding) {
    first = openFileInNewTab(*window, page, "<p>on disk</p>");
    ASSERT_NE(first, nullptr);
    first->editDocument->insert(0, u"<h1>typed</h1>");
    encodings = nullptr;
    if (scriptedEncoding) {
      auto owned = std::make_unique<ScriptedEncodingChooser>();
      encodings = owned.get();
      savedEncodings = std::exchange(window->windowTabs().encodingChooser, std::move(owned));
    }
    IdlePass::setKeyboardModifiersForTesting([] { return Qt::KeyboardModifiers(Qt::ShiftModifier); });
  };
  auto nothingSavedAll = [&] {
    IdlePass::setKeyboardModifiersForTesting({});
    EXPECT_EQ(readFileBytes(page), "<p>on disk</p>");
    EXPECT_TRUE(first->editDocument->modified());
    if (encodings) {
      EXPECT_EQ(encodings->asked, 1);
      window->windowTabs().encodingChooser = std::move(savedEncodings);
      encodings = nullptr;
    }
  };
  auto messageWithFlag = [&] {
    Document* document = openText(u"<p>x</p>");
    // The idle pass refreshes a new document's messages once, for its line count: taken as done, so
    // that no pass at a moment of its own writes the panel during the step.
    if (document && document->editDocument) document->layoutLineCount = document->editDocument->linesCount();
    window->ResultsListView->clear();
    message = std::make_unique<EditorMessageRecord>();
    message->messageId = 12;
    message->flagNumber = 5;
    message->text.setString(u"the message");
    message->canDisableByText = true;
    QTreeWidget* list = window->ResultsListView;
    list->clear();
    setItemMessage(new QTreeWidgetItem(list), message.get());
    list->setCurrentItem(list->topLevelItem(0));
    list->topLevelItem(0)->setSelected(true);
    started->engine->answerOnly("QELGetFlag", qel::kFlagsProgramFlag, 1);
    started->engine->answerOnly("QELSetFlag", qel::kFlagsProgramFlag, 0);
    started->engine->answerText("QELGetString2W", qel::kListProgramFlagDescription, u"a flag");
    started->engine->clearCalls();
    window->MessagesPanel->setText(QStringLiteral("untouched"));
  };
  // Results > pop-up > Message Options > the message's flag > its Disable item.
  auto openFlagItem = [&] {
    emit window->resultsCommands().ResultsPopupMessageOptions->aboutToShow();
    QAction* flag = window->resultsCommands().ResultsPopupMessageOptions->actions().value(0);
    ASSERT_TRUE(flag && flag->menu());
    ASSERT_EQ(flag->text(), QStringLiteral("Disable Flag 5 (currently enabled)"));
    flag->menu()->actions().at(0)->trigger();
  };
  auto listKept = [&] {
    EXPECT_EQ(currentBatchTargetList()->targets.inarray, 1u);
    EXPECT_FALSE(currentBatchTargetList()->saved);
    EXPECT_EQ(chooser->asked, 0);
  };
  // The Editor Options dialog: its colour dialog answered with a colour, then its own steps.
  auto colourThen = [&](std::function<void(QWidget*)> ask, std::function<void(QWidget*)> afterBackOut) {
    std::function<BoxAnswerer::OtherModal()> makeSteps = dialogSteps(std::move(ask), std::move(afterBackOut));
    return [makeSteps]() -> BoxAnswerer::OtherModal {
      BoxAnswerer::OtherModal steps = makeSteps();
      return [steps](QWidget* modal, bool backedOut) {
        if (auto* colour = qobject_cast<QColorDialog*>(modal)) {
          if (colour->property("answered").toBool()) return;
          colour->setProperty("answered", true);
          QPointer<QColorDialog> dialog(colour);
          later([dialog] {
            if (!dialog) return;
            dialog->setCurrentColor(QColor(0xff, 0xf0, 0xa0));
            dialog->accept();
          });
          return;
        }
        steps(modal, backedOut);
      };
    };
  };
  auto toolOutputStays = [&] {
    EXPECT_EQ(window->currentDocument(), toolOutput);
    EXPECT_EQ(shownText(), u"<p>before</p>");
    EXPECT_EQ(toolOutput->undoCopy, original);
  };

  // The update questions: a check from Help > Check for Updates against the local https update
  // service, which offers a signed package; automatic updates on, the update folder empty, and the
  // desktop's package installer recorded.
  TestKey updateKey;
  std::unique_ptr<RecordingOpener> installer;  // the desktop's package installer
  size_t requestsBefore = 0;
  auto updateFolder = [] {
    StrStoreW folder(0, size_t(0));
    EXPECT_TRUE(getUpdateFolder(folder));
    return fs::path(folder.toU16String());
  };
  auto updateFolderNames = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(updateFolder())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> packageAndSignature = {kUpdatePackage, std::string(kUpdatePackage) + ".sig"};
  // The requests the service saw to path since the row's set-up.
  auto requestsSince = [&](const std::string& path) {
    size_t count = 0;
    const std::vector<std::string> all = server().requests();
    for (size_t i = requestsBefore; i < all.size(); ++i)
      count += all[i].find("\"path\": \"" + path) != std::string::npos;
    return count;
  };
  auto updateService = [&](const std::string& reply) {
    setSettingsRootValue(kUpdateServiceAddressValue, server().address(UpdateServer::kGood) + "/");
    setSettingsRootValue(kUpdatePublicKeyValue, updateKey.publicBase64());
    server().putFile(kUpdatePackage, kUpdatePackageBytes);
    server().putFile(std::string(kUpdatePackage) + ".sig", updateKey.sign(kUpdatePackageBytes));
    server().setReply(reply);
    UpdateCheckState* update = updateCheckState();
    delete update->autoUpdate;
    update->autoUpdate = nullptr;
    settings->Flags5 =
        (settings->Flags5 & ~(kFreeUpdateAvailable | EditorSettings::kOutOfDate)) | EditorSettings::kAutoUpdate;
    for (const auto& entry : fs::directory_iterator(updateFolder())) fs::remove_all(entry.path());
    installer = std::make_unique<RecordingOpener>();
    started->app->engineState->commandQueue.clear();
    requestsBefore = server().requests().size();
  };
  const std::string offerReply = "AU_VERSION=180500\nAU_DNLOADURL=" + server().address(UpdateServer::kGood) +
                                 "/files/" + kUpdatePackage +
                                 "\nAU_DESC=Orvane 18.5 validates large pages faster and checks CSS nesting.\n";
  // Help > Check for Updates, waited for until the check, and the download it started, ended.
  auto checkForUpdates = [&] {
    command("HelpCheckVersion");
    UpdateCheckState* update = updateCheckState();
    QElapsedTimer clock;
    clock.start();
    while ((window->updateCommands().updateCheckRunning || update->downloadRunning()) && clock.elapsed() < kWindowEventWaitMs)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(window->updateCommands().updateCheckRunning || update->downloadRunning())
        << "gave up waiting for the update check and its download to end";
  };
  auto exitQueued = [&] {
    const StringArrayStoreW& queue = started->app->engineState->commandQueue;
    for (uint32_t i = 0; i < queue.inarray; ++i)
      if (queue.items[i]->text.toU16String() == u"-FileExit") return true;
    return false;
  };
  // Nothing installed: the installer was handed nothing and the program was not asked to end.
  auto nothingInstalled = [&] {
    EXPECT_TRUE(installer->urls.empty());
    EXPECT_FALSE(exitQueued());
    EXPECT_TRUE(settings->isAutoUpdateEnabled());
  };
  auto updateCleanUp = [&] {
    // The check's client and the download's go, as the program's exit frees them.
    window->freeUpdateCheckTimeoutTimer();
    window->freeUpdateCheckClients();
    UpdateCheckState* update = updateCheckState();
    if (update->autoUpdate) update->autoUpdate->abandonDownload();
    delete update->autoUpdate;
    update->autoUpdate = nullptr;
    forgetStoredDownload(updateFolder());
    setSettingsRootValue(kUpdateServiceAddressValue, "");
    settings->Flags5 &= ~(kFreeUpdateAvailable | EditorSettings::kOutOfDate);
    started->app->engineState->commandQueue.clear();
    installer.reset();
  };

  // The page questions: pages in the integrated browser, shown as the user shows it (F8 in the
  // editor, then the browser's Options > Browse Mode, and Silent Mode off) and loaded from its
  // address box. Each page
  // has a name of its own, and puts into its title what its script was answered.
  int pageRound = 0;
  fs::path pageFile;
  auto browser = [&] { return dynamic_cast<FindCountingBrowser*>(window->browserPreview().webBrowser.data()); };
  auto showBrowser = [&] {
    settings->Flags2V45 &= ~EditorSettings::kBrowserAutoValidate;
    if (!(settings->Flags40 & kBrowserShown)) {
      openText(u"<p>the editor</p>");
      window->primaryView->setFocus();
      QTest::keyClick(window->primaryView, Qt::Key_F8);
      // The browser's first showing tells of its two modes in a tip, which the user closes.
      if (TipWindow* tip = tipWindow(); tip && tip->isVisible()) tip->OKBtn->click();
    }
    ASSERT_NE(browser(), nullptr) << "F8 showed no browser";
    command("WBOptionsBrowse");
    // Options > Silent Mode unticked: a silent browser shows no page's question.
    ASSERT_NE(window->browserPanelCommands().WBOptionsSilentMode, nullptr);
    if (window->browserPanelCommands().WBOptionsSilentMode->isChecked()) window->browserPanelCommands().WBOptionsSilentMode->trigger();
    ASSERT_FALSE(browser()->silent());
  };
  // A page of the row's own: its script (run once it has loaded) and its title before that.
  auto writePage = [&](const char* kind, const std::string& script) {
    pageFile = dir.path() / (std::string(kind) + "-" + std::to_string(++pageRound) + ".html");
    writeFileBytes(pageFile, "<!DOCTYPE html><html><head><title>" + pageFile.stem().string() +
                                 "</title></head><body><h1>Orvane page</h1><p>Some words to find on this page.</p>"
                                 "<script>window.onload = function () { setTimeout(function () {" +
                                 script + "}, 0); };</script></body></html>");
  };
  // The address typed into the browser's address box and Return pressed; waits until the page has
  // loaded with its own title, and, for a page that asks, until its title carries the answer.
  auto browseTo = [&](bool asks) {
    const QString own = QString::fromStdString(pageFile.stem().string());
    auto done = [&](const QString& title) { return asks ? title.startsWith(own + QLatin1Char(':')) : title == own; };
    QLineEdit* address = window->WBOpenCombo->lineEdit();
    ASSERT_NE(address, nullptr);
    address->setFocus();
    address->selectAll();
    QTest::keyClicks(address, QString::fromStdString(pageFile.string()));
    QTest::keyClick(address, Qt::Key_Return);
    QPointer<WebBrowserControl> shown(window->browserPreview().webBrowser);
    QElapsedTimer clock;
    clock.start();
    while (shown && (shown->isBusy() || !done(shown->title())) && clock.elapsed() < kWindowEventWaitMs)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(shown && !shown->isBusy() && done(shown->title()))
        << "gave up waiting for the page " << pageFile << (asks ? " to be answered" : " to load");
  };
  auto pageTitle = [&](const char* answer) { return pageFile.stem().string() + ":" + answer; };
  // Types into the field of an input box, as the user does before backing out of it.
  auto typeInto = [](const char* text) {
    return [text](QWidget* box) {
      auto* field = box->findChild<QLineEdit*>(QStringLiteral("input"));
      ASSERT_NE(field, nullptr);
      field->selectAll();
      QTest::keyClicks(field, QString::fromLatin1(text));
    };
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
         window->editCommands().undoLastMajorChange();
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
       [&] { window->searchCommands().clearFindReplaceHistory(); }, 0, u"Clear the find history strings?",
       [&] { EXPECT_EQ(window->searchDlgOptions().Searches, std::vector<std::u16string>{u"find me"}); }},
      {"Clear Replace History",
       [&] {
         window->searchDlgOptions().Searches = {u"find me"};
         window->searchDlgOptions().Replaces = {u"replace me"};
       },
       [&] { window->searchCommands().clearFindReplaceHistory(); }, 1, u"Clear the replace history strings?",
       [&] { EXPECT_EQ(window->searchDlgOptions().Replaces, std::vector<std::u16string>{u"replace me"}); }},
      {"Clear the recent files list",
       [&] {
         settings->Reopen.clear();
         settings->Reopen.addStringEx2(u"/srv/kept.html", StringArrayStoreW::kPtrText, nullptr,
                                       StringArrayStoreW::kAddAtEnd);
       },
       [&] { window->fileCommands().clearRecentFiles(); }, 0, u"Are you sure?",
       [&] {
         ASSERT_EQ(settings->Reopen.inarray, 1u);
         EXPECT_EQ(window->StatusTextStatusBarLabel->text(), QStringLiteral("Clear canceled."));
       }},
      {"Delete the log file",
       [&] {
         writeFileBytes(log, "line\n");
         started->engine->answerText("QELGetStringW", 7008, log.u16string());
       },
       [&] { window->optionsCommands().deleteLog(); }, 0, u"Delete log file?",
       [&] { EXPECT_EQ(readFileBytes(log), "line\n"); }},
      {"Create a missing file", [&] { chooser->openFiles = {missing.u16string()}; },
       [&] { window->fileCommands().openFiles(nullptr, nullptr, nullptr, -1, 0); }, 0, u"Can't open file. Create it?",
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
         window->windowTabs().addNewFileTab(&request);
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
         chooser->saveAnswers = 1;  // the dialog opened again is cancelled
       },
       [&] { window->saveCommands().saveAs(); }, 0, u"Overwrite document?",
       [&] {
         EXPECT_EQ(readFileBytes(theirs), "theirs");
         // Backing out keeps the save dialog open for another name.
         EXPECT_EQ(chooser->asked, 2);
       }},
      {"Open a document to validate", [&] { openText(u"  \t\n"); },
       [&] { window->validate(nullptr, nullptr, -1, 1); }, 0, u"Open a document now?",
       [&] { EXPECT_EQ(chooser->asked, 0); }},
      {"Reload a modified document",
       [&] {
         first = openFileInNewTab(*window, page, "<p>on disk</p>");
         ASSERT_NE(first, nullptr);
         first->editDocument->insert(0, u"<h1>typed</h1>");
       },
       [&] { command("FileReload"); }, 0, u"Reload document?",
       [&] {
         EXPECT_EQ(first->editDocument->text(), u"<h1>typed</h1><p>on disk</p>");
         EXPECT_TRUE(first->editDocument->modified());
       },
       "question-reload-modified"},
      {"Overwrite changes made on disk",
       [&] {
         first = openFileInNewTab(*window, page, "<p>on disk</p>");
         ASSERT_NE(first, nullptr);
         first->editDocument->insert(0, u"<h1>typed</h1>");
         writeFileBytes(page, "<p>theirs</p>");
         fs::last_write_time(page, fs::last_write_time(page) + std::chrono::seconds(10));
         // The disk is looked at again at most every half second: as if that had passed.
         first->lastDiskCheck = 0;
         window->primaryView->setFocus();
       },
       [&] { command("FileSave"); },
       0,
       u"Overwrite changes on disk?",
       [&] {
         EXPECT_EQ(readFileBytes(page), "<p>theirs</p>");
         EXPECT_TRUE(first->editDocument->modified());
       },
       "question-overwrite-changes-on-disk",
       u"",
       {},
       true},
      {"Open a target list in the Batch Wizard",
       [&] {
         writeFileBytes(theirList, "<qelbatchwizardtargetlist version=\"8\"/>");
         chooser->openFiles = {theirList.u16string()};
         started->app->engineState->commandQueue.clear();
       },
       [&] { command("FileOpen"); }, 0, u"Open this file in the Batch Wizard?",
       [&] {
         const StringArrayStoreW& queue = started->app->engineState->commandQueue;
         for (uint32_t i = 0; i < queue.inarray; ++i)
           EXPECT_EQ(queue.items[i]->text.toU16String().find(u"theirs.lst"), std::u16string::npos);
         EXPECT_FALSE(documentOpenAt(theirList));
       },
       "question-open-in-batch-wizard",
       u"",
       {},
       false,
       // Not "Open in editor?" next, as No would ask: the file is opened nowhere.
       1},
      {"Replace a match when asked",
       [&] {
         first = openText(u"<p>a</p>");
         FindDialogChoice replace = findChoice(u"a");
         replace.action = FindDialogChoice::ReplaceAll;
         replace.replace = u"b";
         replace.options = search_options::kConfirmReplace;
         finder->choices = {replace};
         window->primaryView->setFocus();
       },
       [&] { command("SearchReplace"); }, 0, u"Replace this match?",
       [&] { EXPECT_EQ(first->editDocument->text(), u"<p>a</p>"); }, "question-replace-this-match"},
      {"Save before viewing in the browser",
       [&] {
         appEditorOptions()->Flags40 &= ~EditorOptionsRecord::kAutoSaveBeforeViewing;
         first = openFileInNewTab(*window, page, "<p>on disk</p>");
         ASSERT_NE(first, nullptr);
         first->editDocument->insert(0, u"<h1>typed</h1>");
         started->engine->clearCalls();
       },
       [&] { command("ViewExternalViewer"); },
       0,
       u"Save document now?",
       [&] {
         EXPECT_EQ(readFileBytes(page), "<p>on disk</p>");
         EXPECT_TRUE(first->editDocument->modified());
         // The box's offer, ticked before backing out, is not taken either.
         EXPECT_FALSE(appEditorOptions()->Flags40 & EditorOptionsRecord::kAutoSaveBeforeViewing);
         EXPECT_TRUE(started->engine->callsOf("QELDisplayHelpW(").empty());
       },
       "question-save-before-viewing",
       u"Orvane: Save Document Now?",
       {},
       false,
       1,
       [](QWidget* box) {
         auto* offer = box->findChild<QCheckBox*>();
         ASSERT_NE(offer, nullptr);
         offer->setChecked(true);
       }},
      {"Delete the stored web passwords",
       [&] {
         settings->OpenFromWebUsernames.clear();
         ASSERT_TRUE(rememberWebHistoryEntry(*settings, WebHistory::Usernames, StrStoreW(u"kept"),
                                             started->app->registry));
         stayedOpenAfterBackOut = false;
       },
       [&] { command("FileOpenFromTheWeb"); }, 0, u"Delete usernames and passwords from registry?",
       [&] {
         EXPECT_TRUE(stayedOpenAfterBackOut);
         ASSERT_EQ(settings->OpenFromWebUsernames.inarray, 1u);
         settings->OpenFromWebUsernames.clear();
       },
       "question-delete-web-passwords", u"",
       dialogSteps(
           [](QWidget* dialog) {
             dialog->findChild<QAction*>(QStringLiteral("OpenFromWebDelFromRegistry"))->trigger();
           },
           [&](QWidget* dialog) {
             stayedOpenAfterBackOut = true;
             static_cast<QDialog*>(dialog)->reject();
           })},
      {"Change a message's flag", messageWithFlag, openFlagItem, 0, u"Disable flag 5?",
       [&] {
         EXPECT_TRUE(started->engine->callsOf("QELSetFlag(").empty());
         EXPECT_EQ(window->MessagesPanel->text(), QStringLiteral("untouched"));
       },
       "question-disable-flag"},
      {"Revalidate after a flag change", messageWithFlag, openFlagItem, 1, u"Flag 5 has been disabled.",
       [&] {
         EXPECT_EQ(started->engine->callsOf("QELSetFlag(").size(), 1u);
         EXPECT_EQ(window->MessagesPanel->text(), QStringLiteral("untouched"));
       },
       "question-revalidate-after-flag"},
      {"Continue searching in the first document",
       [&] {
         first = openText(u"<p>a</p>");
         last = openText(u"<p>a</p>");
         finder->choices = {findChoice(u"a")};
         window->primaryView->setFocus();
         command("SearchFind");
         appEditorOptions()->Flags40 &= ~EditorOptionsRecord::kSearchContinuesInNextDocument;
         command("SearchSearchContinues");
         ASSERT_TRUE(appEditorOptions()->Flags40 & EditorOptionsRecord::kSearchContinuesInNextDocument);
         ASSERT_EQ(window->currentDocument(), last);
         caretBefore = window->primaryView->cursorOffset();
       },
       [&] {
         window->primaryView->setFocus();
         QTest::keyClick(window->primaryView, Qt::Key_F3);
       },
       0, u"Go to first document and continue searching?",
       [&] {
         EXPECT_EQ(window->currentDocument(), last);
         // Other commands may be queued (an activation queues the file time check): not the search.
         const StringArrayStoreW& queue = started->app->engineState->commandQueue;
         for (uint32_t i = 0; i < queue.inarray; ++i)
           EXPECT_NE(queue.items[i]->text.toU16String(), u"-SearchNext");
         EXPECT_EQ(window->primaryView->cursorOffset(), caretBefore);
         appEditorOptions()->Flags40 &= ~EditorOptionsRecord::kSearchContinuesInNextDocument;
       },
       "question-continue-searching"},
      {"Enable current line highlighting",
       [&] {
         appSettings()->Flags4 &= ~EditorSettings::kHighlightCurrentLine;
         stayedOpenAfterBackOut = false;
       },
       [&] { command("OptionsEditorOptions"); }, 0, u"",
       [&] {
         EXPECT_TRUE(stayedOpenAfterBackOut);
         EXPECT_FALSE(appSettings()->Flags4 & EditorSettings::kHighlightCurrentLine);
       },
       "question-enable-line-highlighting", u"Orvane: Enable Current Line Highlighting?",
       colourThen(
           [&](QWidget* dialog) {
             auto* options = static_cast<EditorOptionsDialog*>(dialog);
             selectTreeNodeByText(options->EditorOptionsTreeView, u"Line Highlighting");
             qobject_cast<QPushButton*>(options->control("HighlightColorBtn"))->click();
           },
           [&](QWidget* dialog) {
             auto* options = static_cast<EditorOptionsDialog*>(dialog);
             stayedOpenAfterBackOut = true;
             EXPECT_FALSE(options->checkBox("HighlightCurrentLineCheckBox")->isChecked());
             options->OKBtn->click();
           })},
      {"Enable focus line highlighting",
       [&] {
         appSettings()->Flags4 &= ~EditorSettings::kHighlightFocusLine;
         stayedOpenAfterBackOut = false;
       },
       [&] { command("OptionsEditorOptions"); }, 0, u"",
       [&] {
         EXPECT_TRUE(stayedOpenAfterBackOut);
         EXPECT_FALSE(appSettings()->Flags4 & EditorSettings::kHighlightFocusLine);
       },
       nullptr, u"Orvane: Enable Focus Line Highlighting?",
       colourThen(
           [&](QWidget* dialog) {
             auto* options = static_cast<EditorOptionsDialog*>(dialog);
             selectTreeNodeByText(options->EditorOptionsTreeView, u"Line Highlighting");
             qobject_cast<QPushButton*>(options->control("FocusColorBtn"))->click();
           },
           [&](QWidget* dialog) {
             auto* options = static_cast<EditorOptionsDialog*>(dialog);
             stayedOpenAfterBackOut = true;
             EXPECT_FALSE(options->checkBox("HighlightFocusLineCheckBox")->isChecked());
             options->OKBtn->click();
           })},
      {"Overwrite a target list on Save As",
       [&] {
         ASSERT_NE(batchWizard(), nullptr);
         writeFileBytes(theirList, "theirs");
         addBatchTarget(u"/site/mine.html", BatchJob::kAddFile);
         chooser->saveFiles = {theirList.u16string()};
       },
       [&] { batchCommand("FileSaveAs"); }, 0, u"File already exists.",
       [&] {
         EXPECT_EQ(readFileBytes(theirList), "theirs");
         EXPECT_FALSE(currentBatchTargetList()->saved);
       },
       "question-overwrite-target-list"},
      {"Discard the target list on New List",
       [&] {
         ASSERT_NE(batchWizard(), nullptr);
         addBatchTarget(u"/site/kept.html", BatchJob::kAddFile);
       },
       [&] { batchCommand("FileNew"); }, 0, u"Save the Batch Wizard target list?", listKept,
       "question-save-target-list"},
      {"Discard the target list on Close List",
       [&] {
         ASSERT_NE(batchWizard(), nullptr);
         addBatchTarget(u"/site/kept.html", BatchJob::kAddFile);
       },
       [&] { batchCommand("FileClose"); }, 0, u"Save the Batch Wizard target list?", listKept},
      {"Delete a target",
       [&] {
         ASSERT_NE(batchWizard(), nullptr);
         addBatchTarget(u"/site/other.html", BatchJob::kAddFile);
         selectBatchTarget(addBatchTarget(u"/site/kept.html", BatchJob::kAddFile));
         currentBatchTargetList()->saved = true;
       },
       [&] { batchCommand("TargetDelete"); }, 0, u"Delete the selected target?",
       [&] {
         EXPECT_EQ(currentBatchTargetList()->targets.inarray, 2u);
         EXPECT_TRUE(currentBatchTargetList()->saved);
       },
       "question-delete-target"},
      {"Spider a new URL target",
       [&] {
         ASSERT_NE(batchWizard(), nullptr);
         propertiesShown = false;
       },
       [&] { batchCommand("TargetAddURL"); }, 0, u"Do you want to spider (crawl) this target?",
       [&] {
         EXPECT_EQ(currentBatchTargetList()->targets.inarray, 0u);
         EXPECT_FALSE(propertiesShown);
       },
       "question-spider-target", u"",
       [&]() -> BoxAnswerer::OtherModal {
         return [&](QWidget* modal, bool backedOut) {
           if (auto* web = qobject_cast<OpenFromWebDialog*>(modal); web && !backedOut) {
             if (web->property("filled").toBool()) return;
             web->setProperty("filled", true);
             QPointer<OpenFromWebDialog> dialog(web);
             later([dialog] {
               if (!dialog) return;
               dialog->URLCombo->setEditText(QStringLiteral("http://127.0.0.1:9/new/"));
               dialog->OKBtn->click();
             });
             return;
           }
           // The properties dialog would follow an answer: backing out shows none.
           propertiesShown = true;
           if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
         };
       }},
      {"Keep a 'limit to' text that does not fit",
       [&] {
         ASSERT_NE(batchWizard(), nullptr);
         urlTarget = addBatchTarget(u"http://127.0.0.1:9/site/", BatchJob::kAddUrl);
         ASSERT_NE(urlTarget, nullptr);
         selectBatchTarget(urlTarget);
         currentBatchTargetList()->saved = true;
         stayedOpenAfterBackOut = false;
       },
       [&] { batchCommand("TargetProperties"); }, 0, u"The 'limit to' text may be wrong. Continue anyway?",
       [&] {
         EXPECT_TRUE(stayedOpenAfterBackOut);
         EXPECT_TRUE(currentBatchTargetList()->saved);
         EXPECT_EQ(urlTarget->text.toU16String(), u"http://127.0.0.1:9/site/");
       },
       "question-limit-to", u"",
       dialogSteps(
           [](QWidget* dialog) {
             auto* properties = static_cast<TargetPropertiesDialog*>(dialog);
             properties->TargetEdit->setText(QStringLiteral("http://127.0.0.1:9/other/"));
             properties->LimitToEdit->setText(QStringLiteral("http://127.0.0.1:9/site/"));
             properties->OKBtn->click();
           },
           [&](QWidget* dialog) {
             auto* properties = static_cast<TargetPropertiesDialog*>(dialog);
             stayedOpenAfterBackOut = true;
             EXPECT_EQ(properties->PageControl->currentWidget(), properties->FollowLinksSheet);
             EXPECT_TRUE(properties->isVisible());
             properties->CancelBtn->click();
           })},
      {"Compare all targets case insensitively",
       [&] {
         ASSERT_NE(batchWizard(), nullptr);
         gBatchWizardWindow->findChild<QLineEdit*>(QStringLiteral("CITargetStringsEdit"))
             ->setText(QStringLiteral("/Site/"));
       },
       [&] {
         auto* all = gBatchWizardWindow->findChild<QPushButton*>(QStringLiteral("CIAllButton"));
         ASSERT_NE(all, nullptr);
         all->click();
       },
       0, u"Compare all targets case insensitively?",
       [&] {
         EXPECT_EQ(gBatchWizardWindow->findChild<QLineEdit*>(QStringLiteral("CITargetStringsEdit"))->text(),
                   QStringLiteral("/Site/"));
         EXPECT_TRUE(currentBatchTargetList()->saved);
       },
       "question-compare-all-insensitively"},
      {"Clear the lines of a list",
       [&] {
         ASSERT_NE(batchWizard(), nullptr);
         gBatchWizardWindow->findChild<QLineEdit*>(QStringLiteral("ProcessOnlyTargetsEdit"))
             ->setText(QStringLiteral("one;two"));
         stayedOpenAfterBackOut = false;
       },
       [&] {
         auto* edit =
             gBatchWizardWindow->findChild<QAbstractButton*>(QStringLiteral("ProcessOnlyTargetsEditButton"));
         ASSERT_NE(edit, nullptr);
         edit->click();
       },
       0, u"Are you sure you want to delete all the lines?",
       [&] {
         EXPECT_TRUE(stayedOpenAfterBackOut);
         EXPECT_EQ(
             gBatchWizardWindow->findChild<QLineEdit*>(QStringLiteral("ProcessOnlyTargetsEdit"))->text(),
             QStringLiteral("one;two"));
       },
       "question-clear-list-lines", u"",
       dialogSteps(
           [](QWidget* dialog) { dialog->findChild<QPushButton*>(QStringLiteral("ClearButton"))->click(); },
           [&](QWidget* dialog) {
             stayedOpenAfterBackOut = true;
             EXPECT_FALSE(
                 dialog->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText().isEmpty());
             static_cast<QDialog*>(dialog)->accept();
           })},
      {"Replace in the next document",
       [&] {
         appSettings()->Flags3 |= EditorSettings::kSearchContinueMessage;
         first = openText(u"<p>a</p>");
         last = openText(u"<p>a</p>");
         FindDialogChoice replace = findChoice(u"a");
         replace.action = FindDialogChoice::ReplaceAll;
         replace.replace = u"b";
         finder->choices = {replace};
         window->primaryView->setFocus();
       },
       [&] { command("SearchReplaceAllOpen"); }, 0, u"Continue to next document?",
       [&] {
         EXPECT_EQ(first->editDocument->text(), u"<p>b</p>");
         EXPECT_EQ(last->editDocument->text(), u"<p>a</p>");
       },
       "question-continue-to-next-document"},
      {"Add a target from the Add Target button", [&] { ASSERT_NE(batchWizard(), nullptr); },
       [&] {
         QToolButton* add = nullptr;
         for (QToolButton* button : gBatchWizardWindow->findChildren<QToolButton*>())
           if (button->defaultAction() &&
               button->defaultAction()->objectName() == QLatin1String("TargetAddBtn"))
             add = button;
         ASSERT_NE(add, nullptr);
         add->click();
       },
       0, u"What would you like to do?",
       [&] {
         EXPECT_EQ(currentBatchTargetList()->targets.inarray, 0u);
         EXPECT_EQ(chooser->asked, 0);
       },
       "question-add-target-chooser"},
      {"Confirm a job",
       [&] {
         ASSERT_NE(batchWizard(), nullptr);
         addBatchTarget(u"/site/kept.html", BatchJob::kAddFile);
         appSettings()->Flags5 |= kConfirmJobSetting;
       },
       [&] { batchCommand("FileStartProcessing"); }, 0, u"Please confirm this job.",
       [&] {
         EXPECT_FALSE(gBatchWizardWindow->isBusy());
         EXPECT_EQ(currentBatchTargetList()->targets.items[0]->flags & BatchTarget::kKindMask,
                   BatchTarget::kFile);
         appSettings()->Flags5 &= ~kConfirmJobSetting;
       },
       "question-confirm-job"},
      {"Stop a running job",
       [&] {
         ASSERT_NE(batchWizard(), nullptr);
         addBatchTarget(u"/site/kept.html", BatchJob::kAddFile);
         appSettings()->Flags5 &= ~kConfirmJobSetting;
         // A job without a report file to write stops itself: this one runs to its end.
         appBatchJobOptions()->setString(report.u16string().c_str(), BatchWizardJobOptions::kSetReportFile);
       },
       [&] {
         batchCommand("FileStartProcessing");
         batchCommand("FileStopProcessing");
       },
       0, u"Are you sure you want to stop processing?",
       [&] {
         BatchWizardWindow* form = gBatchWizardWindow;
         EXPECT_FALSE(form->jobControlWord.load() & job_control::kAbort);
         QElapsedTimer clock;
         clock.start();
         while ((form->isBusy() || form->wasBusy) && clock.elapsed() < kWindowEventWaitMs) {
           QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
           form->refreshIdleState();
         }
         ASSERT_FALSE(form->isBusy()) << "gave up waiting for the job to end";
         EXPECT_FALSE(form->jobControlWord.load() & job_control::kAbort);
         for (const std::u16string& line : form->BatchProgressEditDocument->lines())
           EXPECT_EQ(line.find(u"Processing aborted"), std::u16string::npos);
         appBatchJobOptions()->setString(u"", BatchWizardJobOptions::kSetReportFile);
       },
       "question-stop-processing", u"Orvane Batch Wizard: Stop Processing?"},
      {"Exit during an update download",
       [&] {
         UpdateCheckState* update = updateCheckState();
         ASSERT_NE(update, nullptr);
         delete update->autoUpdate;
         update->autoUpdate = new AutoUpdateRecord;
         update->autoUpdate->flags = AutoUpdateRecord::kDownloadStarted;
         update->autoUpdate->downloadClient = new AsyncHttpClient;
       },
       [&] { command("FileExit"); }, 0,
       u"An update is currently being downloaded. Do you still want to exit?",
       [&] {
         UpdateCheckState* update = updateCheckState();
         EXPECT_TRUE(window->isVisible());
         EXPECT_FALSE(started->app->engineState->shuttingDown.load());
         EXPECT_TRUE(update->downloadRunning());
         update->abandonDownload();
       },
       "question-exit-during-download", u"Orvane: Exit?"},
      {"Exit with an unsaved target list",
       [&] {
         ASSERT_NE(batchWizard(), nullptr);
         addBatchTarget(u"/site/kept.html", BatchJob::kAddFile);
       },
       [&] { command("FileExit"); }, 0, u"Save the Batch Wizard target list?",
       [&] {
         EXPECT_TRUE(window->isVisible());
         EXPECT_FALSE(started->app->engineState->shuttingDown.load());
         listKept();
       }},
      {"Exit with a modified document",
       [&] {
         ASSERT_NE(batchWizard(), nullptr);
         openText(u"<p>typed</p>")->editDocument->setModified(true);
       },
       [&] { command("FileExit"); }, 0, u"Save changes to &quot;[Untitled]&quot;?",
       [&] {
         EXPECT_TRUE(window->isVisible());
         EXPECT_FALSE(started->app->engineState->shuttingDown.load());
         ASSERT_NE(window->currentDocument(), nullptr);
         EXPECT_EQ(shownText(), u"<p>typed</p>");
       },
       "question-exit-save-changes", u"Orvane: Save Changes?"},
      {"Redo a tool",
       [&] {
         afterTool();
         ScriptedPresenter yes(mb::kIdYes);
         window->editCommands().undoLastMajorChange();
         ASSERT_EQ(window->currentDocument(), original);
       },
       [&] { undoInView(false); }, 0, u"Redo the major change or tool?",
       [&] {
         EXPECT_EQ(window->currentDocument(), original);
         EXPECT_EQ(shownText(), u"<P>Before</P>");
       },
       "question-redo-tool"},
      {"Clear the recent folders list",
       [&] {
         settings->ReopenFolders.clear();
         settings->ReopenFolders.addStringEx2(u"/srv/kept/", StringArrayStoreW::kPtrText, nullptr,
                                              StringArrayStoreW::kAddAtEnd);
       },
       [&] {
         // File > Open from Recent Folder > Clear Recent Folders List.
         QMenu* menu = window->findChild<QMenu*>(QStringLiteral("FileOpenFromRecentFolder"));
         ASSERT_NE(menu, nullptr);
         emit menu->aboutToShow();
         QAction* clear = nullptr;
         for (QAction* item : menu->actions())
           if (item->text() == QStringLiteral("Clear Recent Folders List")) clear = item;
         ASSERT_NE(clear, nullptr);
         clear->trigger();
       },
       0, u"Are you sure?",
       [&] {
         ASSERT_EQ(settings->ReopenFolders.inarray, 1u);
         EXPECT_EQ(window->StatusTextStatusBarLabel->text(), QStringLiteral("Clear canceled."));
       },
       "question-clear-recent-folders", u"Orvane: Clear List?"},
      {"Close the log file to delete it",
       [&] {
         started->engine->answerText("QELGetStringW", 7008, log.u16string());
         first = openFileInNewTab(*window, log, "line\n");
         ASSERT_NE(first, nullptr);
       },
       [&] { window->optionsCommands().deleteLog(); }, 1, u"The log file will close when deleted.",
       [&] {
         EXPECT_EQ(readFileBytes(log), "line\n");
         EXPECT_TRUE(documentOpenAt(log));
       },
       "question-log-file-will-close"},
      {"Reload a document changed on disk",
       [&] {
         first = openFileInNewTab(*window, page, "<p>on disk</p>");
         ASSERT_NE(first, nullptr);
         last = openText(u"<p>other</p>");
         ASSERT_EQ(window->currentDocument(), last);
         writeFileBytes(page, "<p>theirs</p>");
         fs::last_write_time(page, fs::last_write_time(page) + std::chrono::seconds(10));
         first->lastDiskCheck = 0;
       },
       [&] {
         // A click on the page's tab brings it forward and looks at the disk.
         QTabBar* tabs = window->primaryTabs;
         int at = -1;
         for (int i = 0; i < tabs->count(); ++i)
           if (tabDocument(tabs, i) == first) at = i;
         ASSERT_GE(at, 0);
         QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(at).center());
       },
       0, u"Reload document?",
       [&] {
         EXPECT_EQ(first->editDocument->text(), u"<p>on disk</p>");
         EXPECT_FALSE(first->editDocument->modified());
       },
       "question-reload-changed-on-disk", u"Orvane: Reload Document?", {}, true},
      {"Save All in one encoding", [&] { shiftSaveAll(false); }, [&] { command("FileSaveAll"); }, 0,
       u"Are you sure you want to continue?",
       [&] {
         nothingSavedAll();
         EXPECT_EQ(window->StatusTextStatusBarLabel->text(), QStringLiteral("Canceled 'Save All' with encoding."));
       },
       "question-save-all-one-encoding", u"Orvane: Continue?"},
      {"Confirm Save All in one encoding", [&] { shiftSaveAll(true); }, [&] { command("FileSaveAll"); }, 1,
       u"(Final Confirmation) Are you sure you want to continue?", nothingSavedAll,
       "question-save-all-final-confirmation", u"Orvane: Final Confirmation"},
      {"Save under the name of an open document",
       [&] {
         first = openFileInNewTab(*window, page, "<p>on disk</p>");
         ASSERT_NE(first, nullptr);
         last = openText(u"<p>mine</p>");
         chooser->saveFiles = {page.u16string()};
         // Asked again, the save dialog is cancelled: a save that goes on ends there too.
         chooser->saveAnswers = 1;
       },
       [&] { command("FileSaveAs"); }, 0, u"Can't save document.",
       [&] {
         // Not asked for another name: the save ended there.
         EXPECT_EQ(chooser->asked, 1);
         EXPECT_EQ(readFileBytes(page), "<p>on disk</p>");
         EXPECT_EQ(first->editDocument->text(), u"<p>on disk</p>");
         EXPECT_FALSE(last->hasFilePath && last->filePath.toU16String() == page.u16string());
       },
       "question-save-name-open", u"Orvane: Cannot Save"},
      {"Open a file of no known type", [&] {
         writeFileBytes(unknownType, "plain words\n");
         chooser->openFiles = {unknownType.u16string()};
         started->app->engineState->commandQueue.clear();
       },
       [&] { command("FileOpen"); }, 0, u"Open in editor?",
       [&] {
         EXPECT_FALSE(documentOpenAt(unknownType));
         EXPECT_EQ(started->app->engineState->commandQueue.inarray, 0u);
       },
       "question-open-in-editor", u"Orvane: Open in Editor?"},
      {"Enclose lines in a custom element",
       [&] {
         first = openText(u"one\ntwo");
         window->primaryView->setFocus();
         window->primaryView->selectAll(true);
       },
       [&] { command("EditorPopupEncloseInCustomElement"); }, 0,
       u"What element do you want to enclose each line in?",
       [&] {
         EXPECT_EQ(first->editDocument->text(), u"one\ntwo");
       },
       "question-custom-element"},
      {"Delete several targets",
       [&] {
         ASSERT_NE(batchWizard(), nullptr);
         addBatchTarget(u"/site/one.html", BatchJob::kAddFile);
         addBatchTarget(u"/site/two.html", BatchJob::kAddFile);
         currentBatchTargetList()->saved = true;
         gBatchWizardWindow->targetListView->selectAll();
       },
       [&] { batchCommand("TargetDelete"); }, 0, u"Delete the 2 selected targets?",
       [&] {
         EXPECT_EQ(currentBatchTargetList()->targets.inarray, 2u);
         EXPECT_TRUE(currentBatchTargetList()->saved);
       },
       nullptr, u"Orvane: Delete 2 Selected Targets?"},
      {"Cancel the remaining spell checks",
       [&] {
         first = openText(u"<p>Thiss is wrongg.</p>");
         last = openText(u"<p>Anothr page.</p>");
         laterChecked = false;
         spellAnswerPending = false;
         // The tip a spell check shows now and then stays away.
         SpellingCommands::setSpellingTipDrawForTesting([] { return 0; });
         window->primaryView->setFocus();
       },
       [&] { command("ToolsSpellCheckAll"); }, 0, u"Cancel spell checks?",
       [&] {
         // Backing out cancels nothing: the check went on to the next document.
         EXPECT_TRUE(laterChecked);
         EXPECT_EQ(first->editDocument->text(), u"<p>Thiss is wrongg.</p>");
         EXPECT_EQ(last->editDocument->text(), u"<p>Anothr page.</p>");
         SpellingCommands::setSpellingTipDrawForTesting({});
       },
       "question-cancel-spell-checks", u"Orvane: Cancel Remaining Spell Checks?",
       [&]() -> BoxAnswerer::OtherModal {
         // The spell check dialog: cancelled in the first document (which asks the question);
         // shown again after the question only when the check goes on in the next one.
         return [&](QWidget* modal, bool backedOut) {
           auto* dialog = qobject_cast<SpellCheckDialog*>(modal);
           if (!dialog) {
             ADD_FAILURE() << "a further window came up: " << modal->objectName().toStdString();
             if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
             return;
           }
           if (spellAnswerPending) return;
           spellAnswerPending = true;
           if (backedOut) laterChecked = window->currentDocument() == last && dialog->word() == u"Anothr";
           QPointer<SpellCheckDialog> shown(dialog);
           later([&, shown] {
             spellAnswerPending = false;
             if (shown) shown->button(SpellCheckDialog::Cancel)->click();
           });
         };
       }},
      {"Go on with the rest of a drop",
       [&] {
         // View > Drag and Drop > View Drag and Drop Window.
         auto* form = qobject_cast<DropWindow*>(window->dragDropWindow());
         if (!form || !form->isVisible()) command("DragDropViewDragDropWindow");
         form = qobject_cast<DropWindow*>(window->dragDropWindow());
         ASSERT_TRUE(form && form->isVisible());
         appEditorOptions()->Flags40 =
             (appEditorOptions()->Flags40 & ~3u) | EditorOptionsRecord::kValidateDroppedFiles;
         writeFileBytes(droppedFirst, "<p>one</p>");
         writeFileBytes(droppedSecond, "<p>two</p>");
         // The engine takes the job and reports its run cancelled: the first file fails.
         for (const char* setter : {"QELSetInteger", "QELSetFlag", "QELSetStringW", "QELFreeHandle"})
           started->engine->answerOnly(setter, FakeEngine::kAny, 0);
         started->engine->answerOnly("QELGetNewHandle", 2, 5);
         started->engine->answerOnly("QELRunJob", FakeEngine::kAny, qel::kRunCancelled);
         started->engine->clearCalls();
         titleBefore = window->windowTitle().toStdU16String();
       },
       [&] {
         // Both files dropped on the window at once, as a file manager drops them.
         auto* form = qobject_cast<DropWindow*>(window->dragDropWindow());
         ASSERT_NE(form, nullptr);
         QMimeData data;
         data.setUrls({QUrl::fromLocalFile(QString::fromStdString(droppedFirst.string())),
                       QUrl::fromLocalFile(QString::fromStdString(droppedSecond.string()))});
         QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(form, &enter);
         ASSERT_TRUE(enter.isAccepted());
         QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
         QApplication::sendEvent(form, &drop);
         QElapsedTimer clock;
         clock.start();
         while (form->processingDrop() && clock.elapsed() < kWindowEventWaitMs)
           QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
         ASSERT_FALSE(form->processingDrop()) << "gave up waiting for the drop to be processed";
       },
       0, u"Continue processing?",
       [&] {
         // The second file was never taken up: one run, for the first.
         EXPECT_EQ(started->engine->callsOf("QELRunJob(").size(), 1u);
         EXPECT_EQ(started->app->engineState->toolFileName.toU16String(), droppedFirst.u16string());
         EXPECT_EQ(window->windowTitle().toStdU16String(), titleBefore);
         for (const char* name : {"QELSetInteger", "QELSetFlag", "QELSetStringW", "QELFreeHandle", "QELRunJob"})
           started->engine->forgetAnswers(name, FakeEngine::kAny);
         started->engine->forgetAnswers("QELGetNewHandle", 2);
         appEditorOptions()->Flags40 &= ~3u;
         if (auto* form = qobject_cast<DropWindow*>(window->dragDropWindow())) form->HideDragDropWindowPopup->trigger();
       },
       "question-continue-processing-drop", u"Orvane: Error Using Zarerizuz On Dropped File"},
      {"Download a free update",
       [&] {
         updateService(offerReply);
         // Answered Yes, the offer would start the download.
         ASSERT_EQ(requestsSince("/files/"), 0u);
       },
       checkForUpdates, 0, u"A free update is available. Download it now?",
       [&] {
         EXPECT_EQ(requestsSince("/php/updatecheck.php3"), 1u);
         EXPECT_EQ(requestsSince("/files/"), 0u);
         EXPECT_TRUE(updateFolderNames().empty());
         // As No does: the offer is dropped, and neither taken nor remembered as available.
         EXPECT_EQ(updateCheckState()->autoUpdate, nullptr);
         EXPECT_FALSE(settings->Flags5 & kFreeUpdateAvailable);
         nothingInstalled();
         updateCleanUp();
       },
       "question-update-offer", u"Update Available"},
      {"Install a downloaded update", [&] { updateService(offerReply); }, checkForUpdates, 1,
       u"The update has been downloaded. Update now?",
       [&] {
         // Downloaded (the offer was taken), and kept for later: not installed.
         EXPECT_EQ(requestsSince("/files/"), 2u);
         EXPECT_EQ(updateFolderNames(), packageAndSignature);
         EXPECT_TRUE(settingsRootValueExists(u"AutoUpdateFilename"));
         ASSERT_NE(updateCheckState()->autoUpdate, nullptr);
         EXPECT_TRUE(isUpdateReadyToInstall(updateCheckState()->autoUpdate));
         nothingInstalled();
         updateCleanUp();
       },
       "question-update-downloaded", u"Download Complete"},
      {"Install an update downloaded earlier",
       [&] {
         updateService("");
         const fs::path package = updateFolder() / kUpdatePackage;
         writeFileBytes(package, kUpdatePackageBytes);
         writeFileBytes(package.string() + ".sig", updateKey.sign(kUpdatePackageBytes));
         setSettingsRootValue(u"AutoUpdateFilename", package.string());
         updateCheckState()->setDownloadedUpdate(StrStoreW(package.u16string()), 180500);
       },
       checkForUpdates, 0, u"A previously downloaded update is waiting to be installed. Install it now?",
       [&] {
         // Neither installed nor deleted; the check went on, as after No.
         EXPECT_EQ(updateFolderNames(), packageAndSignature);
         EXPECT_TRUE(settingsRootValueExists(u"AutoUpdateFilename"));
         ASSERT_NE(updateCheckState()->autoUpdate, nullptr);
         EXPECT_TRUE(isUpdateReadyToInstall(updateCheckState()->autoUpdate));
         EXPECT_EQ(requestsSince("/php/updatecheck.php3"), 1u);
         nothingInstalled();
         updateCleanUp();
       },
       "question-update-waiting", u"Update Now?"},
      {"A question of the update service",
       [&] {
         updateService(
             "DISPLAYQUESTIONMESSAGE=Read what is new in Orvane 18.5?\n"
             "GOTOURL=https://127.0.0.1:9/whatsnew.html\nOUTOFDATE\n");
         started->engine->clearCalls();
       },
       checkForUpdates, 0, u"Question...",
       [&] {
         // The address after the question is passed over; the reply's next line is carried out.
         EXPECT_TRUE(started->engine->callsOf("QELDisplayHelpW(").empty());
         EXPECT_TRUE(settings->Flags5 & EditorSettings::kOutOfDate);
         nothingInstalled();
         updateCleanUp();
       },
       "question-update-service-question", u"Orvane: Question (Update Check)", {}, false, 1},
      {"Find on the page",
       [&] {
         // The browser engine's first page, which may take long, comes before any question.
         showBrowser();
         writePage("find", "");
         browseTo(false);
         browser()->finds = 0;
         window->browserPanelCommands().lastBrowserFind = u"earlier";
       },
       [&] { command("WBOptionsFind"); }, 0, u"Find (on This Page)",
       [&] {
         ASSERT_NE(browser(), nullptr);
         EXPECT_EQ(browser()->finds, 0);
         EXPECT_EQ(window->browserPanelCommands().lastBrowserFind, u"earlier");
       },
       "question-find-on-page", u"Orvane: Find on Page", {}, false, 1, typeInto("words")},
      {"A page's confirm()",
       [&] {
         showBrowser();
         writePage("confirm", "document.title += ':' + confirm('Leave this page and lose what you typed?');");
       },
       [&] { browseTo(true); }, 0, u"A local page says:",
       [&] {
         // The page was answered false: its title says so.
         ASSERT_NE(browser(), nullptr);
         EXPECT_EQ(browser()->title().toStdString(), pageTitle("false"));
       },
       "question-web-page-confirm", u"Orvane: Web Page Question", {}, false, 1},
      {"A page's prompt()",
       [&] {
         showBrowser();
         writePage("prompt", "document.title += ':' + prompt('Your name, for the guest book:', 'a guest');");
       },
       [&] { browseTo(true); }, 0, u"A local page says:",
       [&] {
         // The page was answered null, not with the text typed.
         ASSERT_NE(browser(), nullptr);
         EXPECT_EQ(browser()->title().toStdString(), pageTitle("null"));
       },
       "question-web-page-prompt", u"Orvane: Web Page Question", {}, false, 1, typeInto("Ann Typed")},
  };

  bool screenshotTaken = false;
  for (const Question& q : questions) {
    for (BackOut how : {BackOut::Escape, BackOut::CloseButton}) {
      SCOPED_TRACE(std::string(q.name) + (how == BackOut::Escape ? ", Escape" : ", close button"));
      window->CloseALLFiles(0x2 | 0x8);
      chooser->openFiles.clear();
      chooser->saveFiles.clear();
      chooser->saveAnswers = -1;
      chooser->asked = 0;
      // The user works in the main window: its keys reach its commands.
      ASSERT_TRUE(waitForKeyboardIn(window, kWindowEventWaitMs));
      q.setUp();
      if (::testing::Test::HasFatalFailure()) return;
      {
        BoxAnswerer answerer(
            q.yesBefore, how,
            [&](QWidget* box) {
              if (q.fill) q.fill(box);
              if (how == BackOut::Escape && q.shot)
                EXPECT_FALSE(saveScreenshotImage(boxOverItsWindow(box, window), q.shot).empty());
              if (screenshotTaken || q.instruction != u"Undo and lose changes?") return;
              screenshotTaken = true;
              EXPECT_FALSE(
                  saveScreenshotImage(windowWithDialog(window, box), "question-undo-lose-changes").empty());
            },
            q.otherModal ? q.otherModal() : BoxAnswerer::OtherModal());
        q.ask();
        EXPECT_TRUE(answerer.backedOut);
        EXPECT_EQ(answerer.stayedOpen, q.staysOpen);
        ASSERT_GT(answerer.instructions.size(), size_t(q.yesBefore));
        EXPECT_EQ(answerer.instructions[size_t(q.yesBefore)], q.instruction);
        if (!q.caption.empty()) EXPECT_EQ(answerer.captions[size_t(q.yesBefore)], q.caption);
        if (q.boxes) EXPECT_EQ(answerer.instructions.size(), q.boxes);
      }
      q.nothingDone();
    }
  }
  EXPECT_TRUE(screenshotTaken);
  // The browser hidden again (F8's setting), for what runs after.
  settings->Flags40 &= ~kBrowserShown;
  window->browserPreview().updateWebBrowserPanel(0);
  fs::remove(log);
  fs::remove(theirs);
  fs::remove(theirList);
  fs::remove(unknownType);
  if (gBatchWizardWindow) {
    currentBatchTargetList()->clearTargets(gBatchWizardWindow->targetListView);
    currentBatchTargetList()->saved = true;
  }
  window->ResultsListView->clear();
}

// "Force Shutdown?" comes while an exit waits for the link checker to stop. Backing out of it
// forces nothing: the exit goes on waiting, and ends once the checker is done (it finishes while
// the box is open). The exit ends the window, so each way of backing out has a window of its own.
TEST(ForceShutdownQuestion, BackingOutForcesNothingAndTheExitWaitsForTheLinkChecker) {
  for (BackOut how : {BackOut::Escape, BackOut::CloseButton}) {
    SCOPED_TRACE(how == BackOut::Escape ? "Escape" : "close button");
    StartedWindow<MainWindow> started;
    MainWindow* window = started.window;
    ASSERT_TRUE(waitForStartUp(*window, StartShow::Activated));
    started.engine->answerOnly("QELGetInteger3EZ", exit_engine::kLinkCheckerActive, 1);
    started.engine->answer("QELSetFlag2", FakeEngine::kAny, 0);
    started.engine->clearCalls();
    {
      BoxAnswerer answerer(0, how, [&](QWidget* box) {
        if (how == BackOut::Escape)
          EXPECT_FALSE(saveScreenshotImage(boxOverItsWindow(box, window), "question-force-shutdown").empty());
        started.engine->answerOnly("QELGetInteger3EZ", exit_engine::kLinkCheckerActive, 0);
      });
      QAction* exit = window->findChild<QAction*>(QStringLiteral("FileExit"));
      ASSERT_NE(exit, nullptr);
      exit->trigger();
      EXPECT_TRUE(answerer.backedOut);
      EXPECT_FALSE(answerer.stayedOpen);
      ASSERT_EQ(answerer.instructions.size(), 1u);
      EXPECT_EQ(answerer.instructions[0], u"Do you want to force a shutdown?");
      EXPECT_EQ(answerer.captions[0], u"Orvane: Force Shutdown?");
    }
    EXPECT_EQ(started.engine->callsOf("QELSetFlag2(26000, 1, 1)").size(),
              1u);  // the checker was asked to stop
    EXPECT_TRUE(started.engine->callsOf("QELSetFlag2(26000, 64, 1)").empty());  // and never forced
    EXPECT_FALSE(window->isVisible());
  }
}

// "How would you like to validate the URL?" is asked only by the Welcome box, which comes at start-up
// (here: with "Show this at startup" left ticked, once the user works in the editor), answered
// "Validate a URL". Backing out of the question validates nothing and opens nothing: no further
// box or dialog, no browser, no document, no file chooser. Each way of backing out has a start of
// its own.
TEST(WelcomeQuestion, BackingOutOfHowToValidateAUrlOpensNothing) {
  for (BackOut how : {BackOut::Escape, BackOut::CloseButton}) {
    SCOPED_TRACE(how == BackOut::Escape ? "Escape" : "close button");
    StartedWindow<MainWindow> started;
    MainWindow* window = started.window;
    appSettings()->Flags5 |= EditorSettings::kStartupTipsShown;
    auto owned = std::make_unique<ScriptedChooser>();
    ScriptedChooser* chooser = owned.get();
    window->windowTabs().fileChooser = std::move(owned);
    const uint32_t documentsBefore = started.app->engineState->openDocuments->inarray;
    started.engine->clearCalls();
    {
      BoxAnswerer answerer(1, how, [&](QWidget* box) {
        if (how == BackOut::Escape)
          EXPECT_FALSE(saveScreenshotImage(boxOverItsWindow(box, window), "question-validate-url").empty());
      });
      answerer.answers = {102};  // "Validate a &URL"
      window->show();
      ASSERT_TRUE(waitForKeyboardIn(window, kWindowEventWaitMs));
      window->primaryView->setFocus();
      QElapsedTimer clock;
      clock.start();
      while (!(answerer.backedOut && !QApplication::activeModalWidget()) && clock.elapsed() < kWindowEventWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      ASSERT_TRUE(answerer.backedOut) << "gave up waiting for the Welcome box and its question";
      EXPECT_FALSE(answerer.stayedOpen);
      ASSERT_EQ(answerer.instructions.size(), 2u);
      EXPECT_EQ(answerer.instructions[0], u"What would you like to do?");
      EXPECT_EQ(answerer.instructions[1], u"How would you like to validate the URL?");
      EXPECT_EQ(answerer.captions[1], u"Orvane: Validate a URL");
    }
    EXPECT_EQ(window->MainPageControl->currentWidget(), window->editorsPage);
    EXPECT_TRUE(window->browserPreview().webBrowser.isNull());
    EXPECT_EQ(started.app->engineState->openDocuments->inarray, documentsBefore);
    EXPECT_EQ(chooser->asked, 0);
    EXPECT_TRUE(started.engine->callsOf("QELDisplayHelpW(").empty());
    EXPECT_TRUE(started.engine->callsOf("QELRunJob(").empty());
    window->windowTabs().fileChooser = std::make_unique<FileChooser>();
  }
}

}  // namespace
}  // namespace orvane::test
