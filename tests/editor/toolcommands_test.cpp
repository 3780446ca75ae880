// The main window's printer set-up, page set-up and print preview, the save question before an
// outside program, Insert Color, the results tabs, the web-standards links, the generic pop-up's
// item states, the address field's width, the file conversion and the external viewer: offscreen
// on the started window over the recording fake engine, with scripted boxes and file dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimer>
#include <QTreeWidget>

#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/windowplacement.h"
#include "app/printeroptions.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/externalsave.h"
#include "editor/filechooser.h"
#include "editor/edit/editcommands.h"
#include "editor/inserters/insertercommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/tools/toolcommands.h"
#include "tests/editor/startedwindow.h"
#include "editor/validation/validationcommands.h"

namespace orvane::test {
namespace {

std::string utf8(const std::u16string& text) { return QString::fromStdU16String(text).toStdString(); }

// The open and save dialogs: scripted answers in turn (none left: canceled), each setup recorded.
class ScriptedChooser : public FileChooser {
 public:
  std::deque<std::u16string> opens, saves;
  int openFilterIndex = 2;
  std::vector<FileDialogSetup> openAsked, saveAsked;
  bool chooseOpen(QFileDialog*, const FileDialogSetup& setup, FileDialogAnswer& answer) override {
    openAsked.push_back(setup);
    if (opens.empty()) return false;
    answer.files = {opens.front()};
    opens.pop_front();
    answer.filterIndex = openFilterIndex;
    return true;
  }
  bool chooseSave(QFileDialog*, const FileDialogSetup& setup, FileDialogAnswer& answer) override {
    saveAsked.push_back(setup);
    if (saves.empty()) return false;
    answer.files = {saves.front()};
    saves.pop_front();
    return true;
  }
};

// A print task that fails while it lays out its pages.
class FailingTask : public EditViewPrintTask {
 public:
  FailingTask(PrinterComponent* printer, std::u16string message)
      : EditViewPrintTask(printer), message_(std::move(message)) {}

 protected:
  void formatPage(QPainter&, bool, QRect&, int) override { throw Exception(message_.c_str()); }

 private:
  std::u16string message_;
};

// A print task that notes the page margins of each page it lays out.
class MarginTask : public EditViewPrintTask {
 public:
  using EditViewPrintTask::EditViewPrintTask;
  std::vector<QMarginsF> margins;

 protected:
  void formatPage(QPainter& painter, bool drawing, QRect& area, int page) override {
    margins.push_back(pageLayout().margins(QPageLayout::Millimeter));
    EditViewPrintTask::formatPage(painter, drawing, area, page);
  }
};

// The screen density the scaling rules read.
class FixedDensity : public ScreenFacts {
 public:
  explicit FixedDensity(int ppi) : ppi_(ppi) {}
  int pixelsPerInch() const override { return ppi_; }
  QRect desktopRect() const override { return QRect(0, 0, 1920, 1080); }
  QSize primaryScreenSize() const override { return QSize(1920, 1080); }
  QRect workArea() const override { return QRect(0, 0, 1920, 1040); }

 private:
  int ppi_;
};

class ToolCommandsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    started = new StartedWindow<MainWindow>;
    window = started->window;
    state = started->app->engineState;
  }
  static void TearDownTestSuite() {
    ToolCommands::setColorDialogRunner({});
    delete started;
    started = nullptr;
  }
  void SetUp() override {
    window->CloseALLFiles(0x2 | 0x8);
    started->engine.reset();
    started->engine = std::make_unique<FakeEngine>();
    engine = started->engine.get();
    state->startupFinished = 1;
    boxes.reset();
    auto owned = std::make_unique<ScriptedChooser>();
    chooser = owned.get();
    window->windowTabs().fileChooser = std::move(owned);
    appEditorOptions()->Flags40 &= ~EditorOptionsRecord::kAutoSaveBeforeViewing;
    MainWindow::setTipPresenterForTesting([this](const char16_t*, uint32_t* flags, uint32_t bit) {
      if (!(*flags & bit)) return false;
      ++tipsShown;
      return true;
    });
  }
  void TearDown() override {
    ToolCommands::setColorDialogRunner({});
    MainWindow::setTipPresenterForTesting({});
    window->hide();
  }

  static QAction* item(const char* name) {
    auto* action = window->findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(action, nullptr) << name;
    return action;
  }
  Document* open(const std::string& name, const std::string& text) {
    const auto path = dir.path() / name;
    return openFileInNewTab(*window, path, text);
  }
  Document* untitled(const std::u16string& text) {
    NewFileTabRequest request;
    request.codePage = -1;
    request.text = text;
    EXPECT_EQ(window->windowTabs().addNewFileTab(&request), 0);
    return request.newDocument;
  }
  bool focusOn(QWidget* control) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      // A tip window that an earlier step showed (it may open late) would keep the activation.
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top != window && top->isVisible() && top->inherits("TipWindow")) top->close();
      window->show();
      window->activateWindow();
      QApplication::setActiveWindow(window);
      control->setFocus();
      QApplication::processEvents();
      if (activeWindowControl() == control) return true;
    }
    return false;
  }
  // Runs command while a timer handles the modal dialog it opens; answers the dialog's object name
  // (empty when none opened).
  QString withDialog(const std::function<void()>& command, const std::function<void(QDialog*)>& handle) {
    QString seen;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        timer.stop();
        seen = dialog->objectName().isEmpty() ? QString::fromLatin1(dialog->metaObject()->className())
                                              : dialog->objectName();
        handle(dialog);
      }
    });
    timer.start(50);
    command();
    timer.stop();
    return seen;
  }
  std::vector<std::string> viewerCalls() const { return engine->callsOf("QELDisplayHelpW("); }

  static inline StartedWindow<MainWindow>* started = nullptr;
  static inline MainWindow* window = nullptr;
  static inline RuntimeState* state = nullptr;
  FakeEngine* engine = nullptr;
  ScriptedChooser* chooser = nullptr;
  TempDir dir;
  ScriptedPresenter boxes{mb::kIdOk};
  int tipsShown = 0;
};

// ==== Printing ====

TEST_F(ToolCommandsTest, NothingHappensBeforeStartUp) {
  open("a.html", "<p>a</p>\n");
  EditView* view = window->activeEditView();
  if (!focusOn(view)) GTEST_SKIP() << "no keyboard focus offscreen";
  state->startupFinished = 0;
  for (const char* name : {"FilePrinterSetup", "FilePageSetup", "FilePrintPreview", "ToolsConvert",
                           "ViewExternalViewer", "ViewNextResultsPage"}) {
    SCOPED_TRACE(name);
    const QString seen = withDialog([&] { item(name)->trigger(); }, [](QDialog* dialog) { dialog->reject(); });
    EXPECT_TRUE(seen.isEmpty()) << seen.toStdString();
  }
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_TRUE(chooser->openAsked.empty());
  EXPECT_TRUE(viewerCalls().empty());
  EXPECT_EQ(window->engineDialogCount(), 0);
}

TEST_F(ToolCommandsTest, PreviewShowsTheFocusedEditViewOnly) {
  open("a.html", "<p>a</p>\n");
  // The results list is no edit view: nothing.
  window->ResultsListView->show();
  if (focusOn(window->ResultsListView)) {
    const QString seen =
        withDialog([&] { item("FilePrintPreview")->trigger(); }, [](QDialog* dialog) { dialog->reject(); });
    EXPECT_TRUE(seen.isEmpty());
  }
  // A scratch pad's view is previewed under its own title.
  EditView* pad = window->scratchPadView1;
  ASSERT_NE(pad, nullptr);
  if (!(appSettings()->Flags40 & EditorSettings::kResultsWindow)) window->validationCommands().toggleResultsWindow();
  window->ResultsPageControl->setCurrentWidget(window->ScratchSheet);
  if (!focusOn(pad)) GTEST_SKIP() << "no keyboard focus offscreen";
  int countWhileOpen = -1;
  const QString seen = withDialog([&] { item("FilePrintPreview")->trigger(); },
                                  [&](QDialog* dialog) {
                                    countWhileOpen = window->engineDialogCount();
                                    dialog->reject();
                                  });
  EXPECT_EQ(seen, QStringLiteral("LMDPrintPreviewDialog1"));
  EXPECT_EQ(countWhileOpen, 1);
  EXPECT_EQ(window->engineDialogCount(), 0);
  StrStoreW title(0, size_t(0));
  window->getViewTitle(pad, title, 0);
  EXPECT_EQ(RuntimeState::GetPrintTask(state)->Title.toStdU16String(), title.toU16String());
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ToolCommandsTest, APreviewFailureIsOneBoxAndTheCounterComesBack) {
  open("a.html", "<p>a</p>\n");
  EditView* view = window->activeEditView();
  if (!focusOn(view)) GTEST_SKIP() << "no keyboard focus offscreen";
  const struct {
    std::u16string message;
    bool advice;
  } rows[] = {{u"Invalid (or not set) default system printer", true}, {u"The spooler went away", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(utf8(row.message));
    boxes.reset();
    if (!focusOn(view)) GTEST_SKIP() << "no keyboard focus offscreen";
    PrinterComponent* printer = RuntimeState::GetPrinter(state);
    window->printTaskSlot() = std::make_unique<FailingTask>(printer, row.message);
    withDialog([&] { item("FilePrintPreview")->trigger(); }, [](QDialog*) {});
    EXPECT_EQ(window->engineDialogCount(), 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const auto& box = boxes.boxes[0];
    EXPECT_EQ(box.caption, u"Orvane: Previewing Error");
    EXPECT_EQ(box.instruction, u"A previewing error occurred.");
    EXPECT_EQ(box.content, u"An error occurred while trying to preview the document.\n\nError: " + row.message);
    EXPECT_EQ(box.type, mb::kErrorBox);
    EXPECT_EQ(!box.footer.empty(), row.advice);
  }
  window->printTaskSlot().reset();
}

TEST_F(ToolCommandsTest, PageSetupMarginsReachTheNextPreview) {
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "<p>margin row</p>\n";
  open("m.html", text);
  EditView* view = window->activeEditView();
  PrinterComponent* printer = RuntimeState::GetPrinter(state);
  printer->units = PrinterComponent::kMillimetres;
  // The user sets every margin to 31 mm in the page set-up dialog and presses OK.
  int spinBoxes = 0;
  const QString seen = withDialog([&] { item("FilePageSetup")->trigger(); },
                                  [&](QDialog* dialog) {
                                    for (auto* margin : dialog->findChildren<QDoubleSpinBox*>()) {
                                      if (!margin->objectName().endsWith(QLatin1String("Margin"))) continue;
                                      ++spinBoxes;
                                      margin->setValue(31);
                                      emit margin->editingFinished();
                                    }
                                    dialog->accept();
                                  });
  EXPECT_EQ(seen, QStringLiteral("QPageSetupDialog"));
  if (spinBoxes != 4) GTEST_SKIP() << "the page set-up dialog's margin fields were not found";
  EXPECT_NEAR(printer->marginLeft, 31, 0.5);
  EXPECT_NEAR(printer->marginBottom, 31, 0.5);
  EXPECT_TRUE(boxes.boxes.empty());
  // The next preview lays its pages out within those margins.
  if (!focusOn(view)) GTEST_SKIP() << "no keyboard focus offscreen";
  // The task notes the margins it lays its pages out in.
  auto owned = std::make_unique<MarginTask>(printer);
  MarginTask* task = owned.get();
  window->printTaskSlot() = std::move(owned);
  withDialog([&] { item("FilePrintPreview")->trigger(); }, [&](QDialog* dialog) { dialog->reject(); });
  ASSERT_FALSE(task->margins.empty());
  const QMarginsF used = task->margins.back();
  EXPECT_NEAR(used.left(), 31, 0.5);
  EXPECT_NEAR(used.top(), 31, 0.5);
  EXPECT_EQ(window->engineDialogCount(), 0);
  window->printTaskSlot().reset();
}

TEST_F(ToolCommandsTest, PrinterSetupShowsThePrintDialog) {
  const QString seen =
      withDialog([&] { item("FilePrinterSetup")->trigger(); }, [](QDialog* dialog) { dialog->reject(); });
  EXPECT_EQ(seen, QStringLiteral("QPrintDialog"));
  EXPECT_TRUE(boxes.boxes.empty());
  // The Print button's menu offers the options and the preview.
  QMenu* menu = item("FilePrintBtn")->menu();
  ASSERT_NE(menu, nullptr);
  QStringList captions;
  for (QAction* action : menu->actions()) captions << action->text();
  EXPECT_EQ(captions, (QStringList{"Print &Options", "Print Previe&w"}));
}

// ==== The save question before an outside program ====

TEST_F(ToolCommandsTest, SaveBeforeAnOutsideProgram) {
  const std::u16string tail = u".\n\nDo you want to save this document now?";
  const std::u16string reason = u" before validating in TopStyle";
  // A saved document without changes: no question.
  Document* saved = open("s.html", "<p>s</p>\n");
  askSaveBeforeExternal(window, nullptr, saved, reason.c_str());
  EXPECT_TRUE(boxes.boxes.empty());

  // A new document never changed is still asked about; Don't Save leaves it alone.
  Document* fresh = untitled(u"");
  boxes.reset({mb::kIdFirstCustom + 1});
  askSaveBeforeExternal(window, nullptr, fresh, reason.c_str());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  StrStoreW title(0, size_t(0));
  fresh->getQuotedTitle(title, 1);
  EXPECT_EQ(boxes.boxes[0].content, title.toU16String() + u" must be saved" + reason + tail);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Save Document Now?");
  EXPECT_EQ(boxes.boxes[0].instruction, u"Save document now?");
  EXPECT_EQ(boxes.boxes[0].requestFlags & 0x601, 0x201u);  // Save, Don't Save and Cancel
  EXPECT_EQ(boxes.boxes[0].footer,
            u"Automatic saving can be enabled in the Editor Options so that this question is not asked.");
  EXPECT_TRUE(chooser->saveAsked.empty());

  // A web document is named with its address.
  fresh->webOptions = std::make_unique<WebRequest>();
  fresh->webOptions->url.setString(u"https://example.com/page");
  boxes.reset({0});
  askSaveBeforeExternal(window, nullptr, fresh, nullptr);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].content.find(u"\" [https://example.com/page] must be saved.\n\n"), std::u16string::npos)
      << utf8(boxes.boxes[0].content);
  fresh->webOptions.reset();

  // Save reaches the File menu's Save: the modified file is written.
  saved = open("t.html", "<p>s</p>\n");
  saved->editDocument->insert(0, u"<h1>t</h1>\n");
  boxes.reset({mb::kIdFirstCustom});
  askSaveBeforeExternal(window, nullptr, saved, reason.c_str());
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_FALSE(saved->editDocument->modified());
  EXPECT_EQ(readFileBytes(dir.path() / "t.html"), "<h1>t</h1>\n<p>s</p>\n");

  // With the option set, the save happens without a question.
  appEditorOptions()->Flags40 |= EditorOptionsRecord::kAutoSaveBeforeViewing;
  saved->editDocument->insert(0, u"<h2>u</h2>\n");
  boxes.reset();
  askSaveBeforeExternal(window, nullptr, saved, reason.c_str());
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_FALSE(saved->editDocument->modified());
}

// ==== Insert Color ====

TEST_F(ToolCommandsTest, InsertColorFormatsRememberAndTipOnce) {
  Document* document = untitled(u"");
  EditView* view = window->activeEditView();
  if (!focusOn(view)) GTEST_SKIP() << "no keyboard focus offscreen";
  std::deque<QColor> colors{QColor(255, 128, 0), QColor(0, 0, 255), QColor()};
  ToolCommands::setColorDialogRunner([&](QColorDialog* dialog, QColor& chosen) {
    EXPECT_EQ(dialog, window->toolCommands().insertColorDialog);
    chosen = colors.front();
    colors.pop_front();
    return chosen.isValid();
  });
  EditorSettings* settings = appSettings();
  settings->TipFlags |= 0x4000000;
  InserterCommands::repeatLastTipOffered = false;
  window->inserterCommands().repeatLastItem = nullptr;
  QAction* color = item("TagsColor");
  EXPECT_EQ(color->shortcut(), QKeySequence(QStringLiteral("Alt+I")));
  EXPECT_TRUE(color->isEnabled());
  color->trigger();
  EXPECT_EQ(document->editDocument->text(), u"#ff8000");
  EXPECT_EQ(tipsShown, 0);
  QColorDialog* dialog = window->toolCommands().insertColorDialog;
  color->trigger();  // the same item twice in a row: the tip, once
  EXPECT_EQ(document->editDocument->text(), u"#ff8000#0000ff");
  EXPECT_EQ(window->toolCommands().insertColorDialog, dialog);  // one dialog for the run
  EXPECT_EQ(tipsShown, 1);
  EXPECT_EQ(window->inserterCommands().repeatLastKind, 1);
  EXPECT_EQ(window->inserterCommands().repeatLastItem.data(), color);
  // Cancelled: nothing inserted, the memory unchanged, no tip again.
  window->inserterCommands().repeatLastItem = item("TagsBold");
  color->trigger();
  EXPECT_EQ(document->editDocument->text(), u"#ff8000#0000ff");
  EXPECT_EQ(window->inserterCommands().repeatLastItem.data(), item("TagsBold"));
  EXPECT_EQ(tipsShown, 1);
}

// ==== The results tabs ====

TEST_F(ToolCommandsTest, ResultsTabsStepOverHiddenTabsAndWrap) {
  QTabWidget* tabs = window->ResultsPageControl;
  ASSERT_GE(tabs->count(), 4);
  EditorSettings* settings = appSettings();
  // Hidden results window: only shown, the tab stays.
  if (settings->Flags40 & EditorSettings::kResultsWindow) window->validationCommands().hideResultsWindow();
  ASSERT_FALSE(settings->Flags40 & EditorSettings::kResultsWindow);
  tabs->setCurrentIndex(0);
  item("ViewNextResultsPage")->trigger();
  EXPECT_TRUE(settings->Flags40 & EditorSettings::kResultsWindow);
  EXPECT_EQ(tabs->currentIndex(), 0);

  std::vector<bool> visible;
  for (int i = 0; i < tabs->count(); ++i) visible.push_back(tabs->isTabVisible(i));
  const int last = tabs->count() - 1;
  for (int i = 0; i <= last; ++i) tabs->setTabVisible(i, true);
  tabs->setTabVisible(1, false);
  tabs->setTabVisible(last, false);
  const struct {
    int from;
    const char* command;
    int to;
  } rows[] = {{0, "ViewNextResultsPage", 2},
              {last - 1, "ViewNextResultsPage", 0},
              {0, "ViewPreviousResultsPage", last - 1},
              {2, "ViewPreviousResultsPage", 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.command) + " from " + std::to_string(row.from));
    tabs->setCurrentIndex(row.from);
    item(row.command)->trigger();
    EXPECT_EQ(tabs->currentIndex(), row.to);
  }
  EXPECT_EQ(item("ViewNextResultsPage")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Right));
  EXPECT_EQ(item("ViewPreviousResultsPage")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Left));
  // The editor toolbar's buttons do the same.
  tabs->setCurrentIndex(0);
  item("ViewNextResultsPageBtn")->trigger();
  EXPECT_EQ(tabs->currentIndex(), 2);
  for (int i = 0; i <= last; ++i) tabs->setTabVisible(i, visible[size_t(i)]);
}

// ==== The web-standards links ====

TEST_F(ToolCommandsTest, SpecificationLinksOpenTheirAddresses) {
  const struct {
    const char* name;
    const char* address;
  } rows[] = {{"LinksSpecsHTML401", "https://www.w3.org/TR/html401/"},
              {"LinksSpecsXHTML10", "https://www.w3.org/TR/xhtml1/"},
              {"LinksSpecsCSS21", "https://www.w3.org/TR/CSS21/"},
              {"LinksSpecsCSS1", "https://www.w3.org/TR/CSS1/"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    engine->clearCalls();
    QAction* link = item(row.name);
    EXPECT_EQ(link->statusTip(), QString::fromLatin1(row.address));
    link->trigger();
    const auto calls = viewerCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find(std::string(", 35001, \"") + row.address + "\", 0"), std::string::npos) << calls[0];
  }
}

// ==== The generic pop-up menu ====

TEST_F(ToolCommandsTest, GenericPopupItemStatesFollowTheControl) {
  open("g.html", "<p>x</p>");
  EditView* pad = window->scratchPadView1;
  ASSERT_NE(pad, nullptr);
  EditDocument text;
  pad->setEditDocument(&text);
  QPlainTextEdit memo(window);
  QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
  const auto state = [](const char* name) {
    QAction* action = item(name);
    return std::string(action->isVisible() ? "v" : "-") + (action->isEnabled() ? "e" : "-");
  };
  const struct {
    const char* label;
    QObject* control;
    std::u16string text;
    bool readOnly;
    bool select;
    bool clipboard;
    const char* copyLink;  // the states of Copy Link, Cut, Copy, Paste, Print, Select All
    const char* cut;
    const char* copy;
    const char* paste;
    const char* print;
    const char* selectAll;
  } rows[] = {  // hidden items are disabled too
      {"link at caret", pad, u"see http://a.example/x now", false, false, true, "ve", "v-", "v-", "ve", "ve", "ve"},
      {"selection", pad, u"plain words", false, true, true, "--", "ve", "ve", "ve", "ve", "ve"},
      {"read-only", pad, u"plain words", true, true, true, "--", "v-", "ve", "v-", "ve", "ve"},
      {"blank", pad, u"   \n", false, false, false, "--", "v-", "v-", "v-", "v-", "v-"},
      {"memo", &memo, u"see https://b.example/", false, true, true, "ve", "ve", "ve", "ve", "--", "ve"},
      {"read-only memo", &memo, u"memo words", true, false, true, "--", "v-", "v-", "v-", "--", "ve"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    if (row.clipboard)
      QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    else
      QGuiApplication::clipboard()->clear();
    if (row.control == pad) {
      text.setText(row.text.c_str());
      pad->setViewReadOnly(row.readOnly);
      pad->setCursorPosition(0, 8);
      if (row.select) pad->setSelection(0, 0, 0, 5);
    } else {
      memo.setPlainText(QString::fromStdU16String(row.text));
      memo.setReadOnly(row.readOnly);
      QTextCursor caret = memo.textCursor();
      caret.setPosition(row.select ? 2 : 8);
      if (row.select) caret.setPosition(8, QTextCursor::KeepAnchor);
      memo.setTextCursor(caret);
    }
    window->GenericEditPopup->setProperty("popupControl", QVariant::fromValue<QObject*>(row.control));
    window->editCommands().updateGenericPopupMenu();
    EXPECT_EQ(state("GenericEditPopupCopyLink"), row.copyLink);
    EXPECT_EQ(state("GenericMemoPopupCut"), row.cut);
    EXPECT_EQ(state("GenericMemoPopupCopy"), row.copy);
    EXPECT_EQ(state("GenericMemoPopupPaste"), row.paste);
    EXPECT_EQ(state("GenericMemoPopupPrint"), row.print);
    EXPECT_EQ(state("GenericMemoPopupSelectAll"), row.selectAll);
  }
  // Print sits between the clipboard items and Select All.
  QStringList names;
  for (QAction* action : window->GenericEditPopup->actions())
    if (!action->isSeparator()) names << action->objectName();
  const qsizetype paste = names.indexOf(QStringLiteral("GenericMemoPopupPaste"));
  EXPECT_EQ(names.mid(paste, 3),
            (QStringList{"GenericMemoPopupPaste", "GenericMemoPopupPrint", "GenericMemoPopupSelectAll"}));
  pad->setViewReadOnly(false);
  pad->setEditDocument(window->scratchPadDocument1);
  window->GenericEditPopup->setProperty("popupControl", QVariant());
}

// ==== The browser's address field ====

TEST_F(ToolCommandsTest, AddressFieldFillsItsPanelDownToAMinimum) {
  ASSERT_NE(window->WBAddressBarPanel, nullptr);
  const struct {
    int ppi;
    int panel;
    int field;
  } rows[] = {{96, 300, 298}, {96, 40, 50}, {144, 300, 297}, {144, 60, 75}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.ppi) + " dpi, panel " + std::to_string(row.panel));
    FixedDensity density(row.ppi);
    setScreenFacts(&density);
    window->WBAddressBarPanel->resize(row.panel, 30);
    window->browserPreview().fitAddressBoxToPanel();
    EXPECT_EQ(window->WBOpenCombo->width(), row.field);
    setScreenFacts(nullptr);
  }
}

// ==== File conversion ====

TEST_F(ToolCommandsTest, ConvertRunsTheToolOnTheChosenFile) {
  open("doc.html", "<p>d</p>\n");
  const auto first = dir.path() / "one" / "a.txt";
  std::filesystem::create_directories(first.parent_path());
  writeFileBytes(first, "a\r\n");
  editorApplication->toolSettings->LastToolFile.setString(u"");
  window->windowTabs().openFilterIndex = 3;
  QAction* convert = item("ToolsConvert");
  EXPECT_EQ(convert->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F9));

  // Cancelled: nothing runs, the filter index stays.
  convert->trigger();
  ASSERT_EQ(chooser->openAsked.size(), 1u);
  EXPECT_EQ(chooser->openAsked[0].title, u"Select File to Convert");
  EXPECT_FALSE(chooser->openAsked[0].multiple);
  EXPECT_EQ(chooser->openAsked[0].filterIndex, 3);
  EXPECT_EQ(chooser->openAsked[0].defaultSuffix, appEditorOptions()->DefaultFileExtension.toU16String());
  EXPECT_TRUE(chooser->openAsked[0].folder.empty());
  EXPECT_EQ(window->windowTabs().openFilterIndex, 3);
  EXPECT_TRUE(engine->callsOf("QELRunJob(").empty());

  // Confirmed: tool 5 in file mode on the path; the next dialog opens on that file.
  engine->answer("QELGetNewHandle", FakeEngine::kAny, 5);
  engine->answer("QELRunJob", FakeEngine::kAny, 9);
  for (const char* call : {"QELSetInteger", "QELSetStringW", "QELSetFlag"}) engine->answer(call, FakeEngine::kAny, 0);
  chooser->opens = {first.u16string()};
  convert->trigger();
  EXPECT_EQ(window->windowTabs().openFilterIndex, 2);
  EXPECT_EQ(state->toolFileName.toU16String(), first.u16string());
  EXPECT_EQ(engine->callsOf("QELSetInteger(5, 5001, 5)").size(), 1u);
  EXPECT_EQ(engine->callsOf("QELSetStringW(5, 8000, \"" + first.string() + "\")").size(), 1u);
  EXPECT_EQ(engine->callsOf("QELRunJob(").size(), 1u);
  convert->trigger();
  ASSERT_EQ(chooser->openAsked.size(), 3u);
  EXPECT_EQ(chooser->openAsked[2].folder, first.parent_path().u16string());
  EXPECT_EQ(chooser->openAsked[2].fileName, u"a.txt");
  // No tab was opened for the file.
  EXPECT_EQ(window->currentDocument()->filePath.toU16String(), (dir.path() / "doc.html").u16string());
}

// ==== The external viewer ====

TEST_F(ToolCommandsTest, ExternalViewerSavesAsAskedAndViews) {
  const std::u16string question = u" must be saved before viewing.\n\nDo you want to save this document now?";
  QAction* view = item("ViewExternalViewer");
  EXPECT_EQ(view->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F8));

  // A ready document opens at once: 35001, its path, option 16.
  Document* ready = open("ready.html", "<p>r</p>\n");
  engine->clearCalls();
  // The item follows the focused view at the window's idle passes (a dialog of an earlier test may
  // have left it off); a pass that takes deferred commands ends before the enabling, so passes run, as
  // the idle timer runs them, until one gets that far.
  if (!focusOn(window->activeEditView())) GTEST_SKIP() << "no keyboard focus offscreen";
  for (int pass = 0; pass < 5 && !view->isEnabled(); ++pass) window->idlePass().run();
  ASSERT_TRUE(view->isEnabled());
  view->trigger();
  EXPECT_TRUE(boxes.boxes.empty());
  ASSERT_EQ(viewerCalls().size(), 1u);
  EXPECT_NE(viewerCalls()[0].find(", 35001, \"" + (dir.path() / "ready.html").string() + "\", 16)"), std::string::npos)
      << viewerCalls()[0];
  (void)ready;

  // No extension: the message, no question even with changes.
  boxes.reset({mb::kIdYes});  // open a file of no known type anyway
  Document* bare = open("README", "text\n");
  boxes.reset();
  bare->editDocument->insert(0, u"more ");
  engine->clearCalls();
  item("ViewExternalBtn")->trigger();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: File Extension Required");
  EXPECT_EQ(boxes.boxes[0].content,
            u"This file must have a file extension before Windows knows how to view it with an external viewer.");
  EXPECT_TRUE(viewerCalls().empty());
  bare->editDocument->setModified(false);

  // Untitled with the option clear: the question; Save opens the save dialog, cancelled: quiet.
  Document* fresh = untitled(u"<p>new</p>\n");
  boxes.reset({mb::kIdFirstCustom});
  engine->clearCalls();
  view->trigger();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  StrStoreW title(0, size_t(0));
  fresh->getQuotedTitle(title, 1);
  EXPECT_EQ(boxes.boxes[0].content, title.toU16String() + question);
  EXPECT_EQ(boxes.boxes[0].verification, u"Enable automatic saving and don't ask again");
  EXPECT_FALSE(boxes.boxes[0].ticked);
  EXPECT_EQ(boxes.boxes[0].requestFlags & 0x601, 0x201u);  // Save, Don't Save and Cancel
  EXPECT_EQ(chooser->saveAsked.size(), 1u);
  EXPECT_TRUE(viewerCalls().empty());

  // Modified, the box ticked and backed out of: nothing saved or viewed, the option stays clear.
  Document* kept = open("kept.html", "<p>k</p>\n");
  kept->editDocument->insert(0, u"<b>y</b>");
  boxes.reset({mb::kIdCancel});
  boxes.tickVerification = true;
  engine->clearCalls();
  view->trigger();
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_FALSE(appEditorOptions()->Flags40 & EditorOptionsRecord::kAutoSaveBeforeViewing);
  EXPECT_EQ(chooser->saveAsked.size(), 1u);
  EXPECT_TRUE(viewerCalls().empty());
  EXPECT_TRUE(kept->editDocument->modified());
  EXPECT_EQ(readFileBytes(dir.path() / "kept.html"), "<p>k</p>\n");
  boxes.tickVerification = false;

  // Modified, the box ticked and Don't Save: the option is set, nothing viewed.
  Document* changed = open("changed.html", "<p>c</p>\n");
  changed->editDocument->insert(0, u"<b>x</b>");
  boxes.reset({mb::kIdFirstCustom + 1});
  boxes.tickVerification = true;
  engine->clearCalls();
  view->trigger();
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(appEditorOptions()->Flags40 & EditorOptionsRecord::kAutoSaveBeforeViewing);
  EXPECT_TRUE(viewerCalls().empty());
  EXPECT_TRUE(changed->editDocument->modified());
  // The next view saves without asking and views.
  boxes.reset();
  view->trigger();
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_FALSE(changed->editDocument->modified());
  EXPECT_EQ(readFileBytes(dir.path() / "changed.html"), "<b>x</b><p>c</p>\n");
  EXPECT_EQ(viewerCalls().size(), 1u);
  (void)fresh;
}

}  // namespace
}  // namespace orvane::test
