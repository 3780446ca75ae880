// The main window's printing, engine text tools, link at the caret, inserter items and small Help,
// File and browser commands, offscreen on the started window over the recording fake engine and
// scripted boxes. What the window hands to the text insertion still to come is recorded.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>
#include <string>
#include <vector>

#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/filedialogs.h"
#include "app/printeroptions.h"
#include "app/runtimestate.h"
#include "app/updatestate.h"
#include "core/exceptions.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/insertermenus.h"
#include "document/inserters.h"
#include "editor/browserpanel/browserpanelcommands.h"
#include "editor/edit/editcommands.h"
#include "editor/inserters/insertercommands.h"
#include "editor/mainwindow.h"
#include "editor/dragdrop/dragdropcommands.h"
#include "editor/opendocuments/opendocumentscommands.h"
#include "editor/statusbar/statustext.h"
#include "editor/tools/toolcommands.h"
#include "tests/editor/startedwindow.h"

namespace orvane::test {
namespace {

std::string utf8(const char16_t* text) { return QString::fromUtf16(text ? text : u"").toStdString(); }

class EditWindow : public MainWindow {
 public:
  std::vector<std::string> inserted;
  std::vector<int> savedFlags;
  int insertTextPair(const char16_t* start, const char16_t* end, const InserterItem* record, int flags) override {
    inserted.push_back(utf8(start) + "|" + utf8(end) + "|" + std::to_string(flags) + (record ? " record" : ""));
    return 0;
  }
  int saveFileTab(QTabBar*, Document* document, const char16_t*, int flags) override {
    savedFlags.push_back(document ? flags : -flags);
    return 0;
  }
  bool updateMainCaption(std::u16string* caption) override {
    *caption = u"Orvane - after the tool";
    return true;
  }
};

constexpr const char* kInserterConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<qeltaginserterconfiguration>
<tag menu="Text" caption="Bold" inserttext="&lt;b&gt;|&lt;/b&gt;" hint="Bold text"/>
<tag menu="Text" caption="Break" inserttext="&lt;br&gt;" flags="64"/>
<tag menu="Run" caption="Tool" shellexecute="/opt/tool" shellparams="--in=&quot;%1&quot; %2"/>
<tag menu="Run" caption="Missing" shellexecute="/opt/tool" shellparams="%1" shellflags="1"/>
<tag menu="Run" caption="Reload" command="2"/>
</qeltaginserterconfiguration>)";

class EditCommandsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    started = new StartedWindow<EditWindow>([](const InserterEntry& entry) -> AppOwned* {
      return new TextInserter(entry);
    });
    window = started->window;
    state = started->app->engineState;
  }
  static void TearDownTestSuite() {
    ToolCommands::setPrintDialogRunner({});
    InserterCommands::setInserterProgramStarter({});
    delete started;
    started = nullptr;
  }
  void SetUp() override {
    window->CloseALLFiles(0x2 | 0x8);
    started->engine.reset();
    started->engine = std::make_unique<FakeEngine>();
    engine = started->engine.get();
    state->startupFinished = 1;
    window->inserted.clear();
    window->savedFlags.clear();
    boxes.reset();
    StatusText::resetHoldForTesting();
    window->setStatusBarText(u"start", 0);
  }
  void TearDown() override { ToolCommands::setPrintDialogRunner({}); }

  QString status() const { return window->StatusTextStatusBarLabel->text(); }
  static QAction* item(const char* name) {
    auto* action = window->findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(action, nullptr) << name;
    return action;
  }
  Document* open(const std::string& name, const std::string& text) {
    const auto path = dir.path() / name;
    return openFileInNewTab(*window, path, text);
  }
  // Shows the window and puts the keyboard focus in control; false when the platform gives none.
  bool focusOn(QWidget* control) {
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    control->setFocus();
    QApplication::processEvents();
    return activeWindowControl() == control;
  }

  static inline StartedWindow<EditWindow>* started = nullptr;
  static inline EditWindow* window = nullptr;
  static inline RuntimeState* state = nullptr;
  FakeEngine* engine = nullptr;
  TempDir dir;
  ScriptedPresenter boxes{mb::kIdOk};
};

// ==== Printing ====

std::string pdfText(const std::filesystem::path& pdf) {
  QProcess process;
  process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QString::fromStdString(pdf.string()),
                                              QStringLiteral("-")});
  if (!process.waitForFinished(30000)) return {};
  return process.readAllStandardOutput().toStdString();
}

TEST_F(EditCommandsTest, PrintsTheFocusedViewToPdfWithLineNumbersByTheOption) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "no pdftotext";
  std::string text;
  for (int i = 1; i <= 120; ++i) text += "<p>row text</p>\n";
  open("long.html", text);
  EditView* view = window->activeEditView();
  ASSERT_NE(view, nullptr);
  if (!focusOn(view)) GTEST_SKIP() << "no keyboard focus offscreen";
  const auto pdf = dir.path() / "out.pdf";
  int countWhileOpen = -1;
  ToolCommands::setPrintDialogRunner([&](QPrinter& printer, QWidget*) {
    countWhileOpen = window->engineDialogCount();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    return true;
  });
  const QRegularExpression numbered(QStringLiteral("(^|\\n)\\s*117\\s+<p>row text"));
  for (uint32_t flags : {0xFFFFu, 0xFFFEu}) {
    SCOPED_TRACE(flags);
    std::filesystem::remove(pdf);
    appEditorOptions()->PrintFlags = flags;
    item("FilePrint")->trigger();
    EXPECT_EQ(countWhileOpen, 1);
    EXPECT_EQ(window->engineDialogCount(), 0);
    for (const auto& box : boxes.boxes) EXPECT_NE(box.caption, u"Orvane: Printing Error") << utf8(box.content.c_str());
    const QString printed = QString::fromStdString(pdfText(pdf));
    ASSERT_TRUE(printed.contains(QStringLiteral("<p>row text</p>"))) << printed.left(300).toStdString();
    EXPECT_EQ(printed.contains(numbered), (flags & 1) != 0) << printed.left(300).toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Page 1 of "))) << "the footer";
  }
  // The view's own margins are put back.
  EXPECT_EQ(view->SendScintilla(QsciScintillaBase::SCI_GETVIEWWS), 0);
  window->hide();
}

// The numbers of the "row N" lines in printed text, in the order printed.
std::vector<int> printedRows(const QString& printed) {
  std::vector<int> rows;
  static const QRegularExpression row(QStringLiteral("<p>(shown|folded) row (\\d+)</p>"));
  for (auto it = row.globalMatch(printed); it.hasNext();) rows.push_back(it.next().captured(2).toInt());
  return rows;
}

TEST_F(EditCommandsTest, FoldedLinesArePrintedOnlyByTheOption) {
  if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) GTEST_SKIP() << "no pdftotext";
  // Two folded blocks, so that three runs of lines are printed one below the other.
  std::string text;
  std::vector<int> shown;
  for (int line = 1; line <= 150; ++line) {
    const bool folded = (line > 20 && line < 40) || (line > 60 && line < 110);
    if (line == 20 || line == 60)
      text += "<div>\n";
    else if (line == 40 || line == 110)
      text += "</div>\n";
    else
      text += "<p>" + std::string(folded ? "folded" : "shown") + " row " + std::to_string(line) + "</p>\n";
    if (!folded && line != 20 && line != 60 && line != 40 && line != 110) shown.push_back(line);
  }
  open("folds.html", text);
  EditView* view = window->activeEditView();
  ASSERT_NE(view, nullptr);
  if (!focusOn(view)) GTEST_SKIP() << "no keyboard focus offscreen";
  view->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
  for (int header : {59, 19}) {  // the <div> lines, counted from 0
    if (view->SendScintilla(QsciScintillaBase::SCI_GETFOLDLEVEL, static_cast<unsigned long>(header)) &
        QsciScintillaBase::SC_FOLDLEVELHEADERFLAG)
      view->foldLine(header);
    else  // folding is off in these settings: hide the block's lines as a fold does
      view->SendScintilla(QsciScintillaBase::SCI_HIDELINES, static_cast<unsigned long>(header + 1),
                          long(header == 19 ? 38 : 108));
  }
  ASSERT_EQ(view->SendScintilla(QsciScintillaBase::SCI_GETLINEVISIBLE, 30UL), 0);
  ASSERT_EQ(view->SendScintilla(QsciScintillaBase::SCI_GETLINEVISIBLE, 100UL), 0);
  const auto pdf = dir.path() / "folds.pdf";
  ToolCommands::setPrintDialogRunner([&](QPrinter& printer, QWidget*) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    return true;
  });
  std::vector<int> all;
  for (int line = 1; line <= 150; ++line)
    if (line != 20 && line != 60 && line != 40 && line != 110) all.push_back(line);
  const struct {
    uint32_t flags;
    bool hiddenPrinted;
  } rows[] = {{0xFFFFu, true}, {0xFFFDu, false}, {0x0u, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.flags);
    std::filesystem::remove(pdf);
    boxes.reset();
    appEditorOptions()->PrintFlags = row.flags;
    item("FilePrint")->trigger();
    EXPECT_TRUE(boxes.boxes.empty());
    const QString printed = QString::fromStdString(pdfText(pdf));
    // Every printed row once, in order, none drawn over another.
    EXPECT_EQ(printedRows(printed), row.hiddenPrinted ? all : shown) << printed.toStdString();
    EXPECT_EQ(printed.contains(QStringLiteral("folded row")), row.hiddenPrinted);
    if (row.flags & 1) {  // the line numbers stay those of the document
      static const QRegularExpression numbered(QStringLiteral("(^|\\n)\\s*111\\s+<p>shown row 111"));
      EXPECT_TRUE(printed.contains(numbered)) << printed.toStdString();
    }
    const int pages = RuntimeState::GetPrintTask(state)->pagesCount();
    EXPECT_TRUE(printed.contains(QStringLiteral("Page %1 of %1").arg(pages))) << "the last page's footer";
  }
  // The folds are left as they were.
  EXPECT_EQ(view->SendScintilla(QsciScintillaBase::SCI_GETLINEVISIBLE, 30UL), 0);
  window->hide();
}

TEST_F(EditCommandsTest, TheSystemPrintDialogAcceptedPrintsToItsFile) {
  open("d.html", "<p>through the dialog</p>\n");
  EditView* view = window->activeEditView();
  ASSERT_NE(view, nullptr);
  if (!focusOn(view)) GTEST_SKIP() << "no keyboard focus offscreen";
  window->toolCommands().preparePrintTask(view);
  const auto pdf = dir.path() / "dialog.pdf";
  QPrinter& printer = RuntimeState::GetPrintTask(state)->Printer->printer();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf.string()));
  // The user presses Print as soon as the dialog shows.
  QTimer accept;
  bool accepted = false;
  QObject::connect(&accept, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      accepted = true;
      dialog->accept();
    }
  });
  accept.start(50);
  window->toolCommands().print(item("FilePrint"));
  accept.stop();
  EXPECT_TRUE(accepted);
  EXPECT_TRUE(std::filesystem::exists(pdf));
  EXPECT_EQ(window->engineDialogCount(), 0);
  printer.setOutputFormat(QPrinter::NativeFormat);
  window->hide();
}

TEST_F(EditCommandsTest, PrintPreviewShowsThePagesAndKeepsItsPlace) {
  std::string text;
  for (int i = 1; i <= 90; ++i) text += "<p>preview row</p>\n";
  open("p.html", text);
  EditView* view = window->activeEditView();
  ASSERT_NE(view, nullptr);
  if (!focusOn(view)) GTEST_SKIP() << "no keyboard focus offscreen";
  appSettings()->PrintPreviewFormPosition.clear(true);
  int countWhileOpen = -1;
  QString shownName;
  QTimer close;
  QObject::connect(&close, &QTimer::timeout, [&] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      countWhileOpen = window->engineDialogCount();
      shownName = dialog->objectName();
      dialog->reject();
    }
  });
  close.start(100);
  item("FilePrintPreview")->trigger();
  close.stop();
  EXPECT_EQ(shownName, QStringLiteral("LMDPrintPreviewDialog1"));
  EXPECT_EQ(countWhileOpen, 1);
  EXPECT_EQ(window->engineDialogCount(), 0);
  EXPECT_NE(appSettings()->PrintPreviewFormPosition.text.length, 0u);  // its place is kept
  for (const auto& box : boxes.boxes) EXPECT_NE(box.caption, u"Orvane: Printing Error") << utf8(box.content.c_str());
  appSettings()->PrintPreviewFormPosition.clear(true);
  window->hide();
}

TEST_F(EditCommandsTest, PrintChoosesTheViewOrNothing) {
  open("a.html", "<p>a</p>");
  int asked = 0;
  ToolCommands::setPrintDialogRunner([&](QPrinter&, QWidget*) {
    ++asked;
    return false;
  });
  // The focus in the results list: nothing is printed or shown.
  window->ResultsListView->show();
  if (focusOn(window->ResultsListView)) {
    item("FilePrint")->trigger();
    EXPECT_EQ(asked, 0);
  }
  // From the generic pop-up menu: the view it was opened on, under that view's title.
  EditView* other = window->structurePageView ? window->structurePageView : window->ResultsMessageEdit;
  ASSERT_NE(other, nullptr);
  window->GenericEditPopup->setProperty("popupControl", QVariant::fromValue<QObject*>(other));
  item("GenericMemoPopupPrint")->trigger();
  EXPECT_EQ(asked, 1);
  EditViewPrintTask* task = RuntimeState::GetPrintTask(state);
  StrStoreW title(0, size_t(0));
  window->getViewTitle(other, title, 0);
  EXPECT_EQ(task->Title.toStdU16String(), title.toU16String());
  EXPECT_NE(task->Title.indexOf(QStringLiteral("a.html")), -1) << task->Title.toStdString();
  EXPECT_EQ(window->engineDialogCount(), 0);
  EXPECT_TRUE(boxes.boxes.empty());
  // Before start-up nothing at all.
  state->startupFinished = 0;
  item("GenericMemoPopupPrint")->trigger();
  EXPECT_EQ(asked, 1);
}

TEST_F(EditCommandsTest, PrintOptionsBecomeTheTasksOptions) {
  open("a.html", "<p>a</p>");
  const struct {
    uint32_t flags;
    unsigned options;
  } rows[] = {
      {0x1, EditViewPrintTask::poPrintLineNumbers},
      {0x1 | 0x10000, EditViewPrintTask::poPrintLineNumbers | EditViewPrintTask::poPrintSpecialChars},
      {0x2, EditViewPrintTask::poPrintHiddenText},
      {0xFFFF, EditViewPrintTask::poPrintLineNumbers | EditViewPrintTask::poPrintHiddenText},
      {0, 0},
  };
  for (const auto& row : rows) {
    appEditorOptions()->PrintFlags = row.flags;
    window->toolCommands().preparePrintTask(window->activeEditView());
    EXPECT_EQ(RuntimeState::GetPrintTask(state)->Options, row.options) << row.flags;
  }
  // The File menu's items flip the bits.
  appEditorOptions()->PrintFlags = 0;
  item("FilePrintSpecialChars")->trigger();
  window->toolCommands().preparePrintTask(window->activeEditView());
  EXPECT_EQ(RuntimeState::GetPrintTask(state)->Options, unsigned(EditViewPrintTask::poPrintSpecialChars));
}

TEST_F(EditCommandsTest, PrintingErrorsShowOneBoxAndTakeTheCountBack) {
  open("a.html", "<p>a</p>");
  EditView* other = window->structurePageView ? window->structurePageView : window->ResultsMessageEdit;
  window->GenericEditPopup->setProperty("popupControl", QVariant::fromValue<QObject*>(other));
  const struct {
    std::u16string message;
    bool advice;
  } rows[] = {{u"INVALID (or not set) Default System Printer", true}, {u"The printer jammed", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(utf8(row.message.c_str()));
    boxes.reset();
    ToolCommands::setPrintDialogRunner([&](QPrinter&, QWidget*) -> bool { throw Exception(row.message.c_str()); });
    item("GenericMemoPopupPrint")->trigger();
    EXPECT_EQ(window->engineDialogCount(), 0);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const auto& box = boxes.boxes[0];
    EXPECT_EQ(box.caption, u"Orvane: Printing Error");
    EXPECT_EQ(box.instruction, u"A printing error occurred.");
    EXPECT_EQ(box.content, u"An error occurred while trying to print the document.\n\nError: " + row.message);
    EXPECT_EQ(box.type, mb::kErrorBox);
    EXPECT_EQ(!box.footer.empty(), row.advice);
  }
}

TEST_F(EditCommandsTest, PreviewPlacementIsStoredAndRestored) {
  QWidget preview;
  preview.setGeometry(130, 140, 500, 400);
  window->toolCommands().rememberPrintPreviewPlacement(nullptr);  // no sender: nothing
  EXPECT_EQ(appSettings()->PrintPreviewFormPosition.text.length, 0u);
  window->toolCommands().rememberPrintPreviewPlacement(&preview);
  EXPECT_NE(appSettings()->PrintPreviewFormPosition.text.length, 0u);
  QWidget again;
  window->toolCommands().placePrintPreview(&again);
  EXPECT_EQ(again.size(), QSize(500, 400));
  appSettings()->PrintPreviewFormPosition.clear(true);
}

// ==== The engine text tools ====

TEST_F(EditCommandsTest, TextToolsRunTheirToolAndRefreshTheCaption) {
  const struct {
    const char* name;
    int tool;
    QKeySequence key;
  } rows[] = {{"ToolsLowercase", 1, QKeySequence(Qt::CTRL | Qt::Key_F6)},
              {"ToolsUppercase", 2, QKeySequence()},
              {"ToolsStrip", 3, QKeySequence(Qt::CTRL | Qt::Key_F8)},
              {"ToolsTemplate", 4, QKeySequence(Qt::CTRL | Qt::Key_F7)}};
  open("t.html", "<P>x</P>");
  QAction* remembered = item("FileExit");
  window->inserterCommands().repeatLastKind = 1;
  window->inserterCommands().repeatLastItem = remembered;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    engine->clearCalls();
    engine->answer("QELGetNewHandle", FakeEngine::kAny, 5);
    window->setWindowTitle(QStringLiteral("before"));
    EXPECT_EQ(item(row.name)->shortcut(), row.key);
    item(row.name)->trigger();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Orvane - after the tool"));
    const auto jobs = engine->callsOf("QELSetInteger(");
    ASSERT_FALSE(jobs.empty());
    EXPECT_NE(jobs[0].find("5001, " + std::to_string(row.tool) + ")"), std::string::npos) << jobs[0];
    // F4 still repeats what it did before.
    EXPECT_EQ(window->inserterCommands().repeatLastKind, 1);
    EXPECT_EQ(window->inserterCommands().repeatLastItem.data(), remembered);
  }
  // In the Tools menu around Quick Quote Attribute Values.
  QStringList names;
  for (QAction* action : window->ToolsMenu->actions())
    if (action->objectName().startsWith(QLatin1String("Tools")) && action->objectName() != QLatin1String("ToolsHelp"))
      names << action->objectName();
  const qsizetype at = names.indexOf(QStringLiteral("ToolsLowercase"));
  ASSERT_GE(at, 0);
  EXPECT_EQ(names.mid(at, 5), (QStringList{"ToolsLowercase", "ToolsQuote", "ToolsStrip", "ToolsUppercase",
                                           "ToolsTemplate"}));
}

// ==== The link at the caret ====

TEST_F(EditCommandsTest, LinkItemsShowCopyAndOpenTheLinkAtTheCaret) {
  open("l.html", "<a href='http://a.example/x?a=1&amp;b=2'>here</a>\nsee file:///etc/passwd now\n");
  EditView* view = window->activeEditView();
  ASSERT_NE(view, nullptr);
  const auto shown = [](const char* name) { return item(name)->isVisible(); };

  view->setCursorPosition(0, 20);
  window->editCommands().updatePopupMenu();
  for (const char* name : {"EditorPopupCopyLink", "EditorPopupOpenLink", "EditorPopupOpenLinkSep"})
    EXPECT_TRUE(shown(name)) << name;
  item("EditorPopupCopyLink")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://a.example/x?a=1&b=2"));
  EXPECT_EQ(status(), QStringLiteral("Copied: http://a.example/x?a=1&b=2"));
  item("EditorPopupOpenLink")->trigger();
  const auto opened = engine->callsOf("QELDisplayHelpW(");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("35001"), std::string::npos) << opened[0];
  EXPECT_NE(opened[0].find("http://a.example/x?a=1&b=2"), std::string::npos) << opened[0];

  // A file: address is no web link: hidden, and Open Link sends nothing.
  engine->clearCalls();
  view->setCursorPosition(1, 8);
  window->editCommands().updatePopupMenu();
  EXPECT_FALSE(shown("EditorPopupOpenLink"));
  item("EditorPopupOpenLink")->trigger();
  EXPECT_TRUE(engine->callsOf("QELDisplayHelpW(").empty());
  item("EditorPopupCopyLink")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("file:///etc/passwd"));

  // A style sheet keeps its references.
  Document* css = open("s.css", "@import \"http://a.example/?a&amp;b\";\n");
  css->documentType = 11;  // the CSS type (the test has no file-type table)
  view = window->activeEditView();
  view->setCursorPosition(0, 15);
  item("EditorPopupCopyLink")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("http://a.example/?a&amp;b"));
}

TEST_F(EditCommandsTest, GenericPopupWorksOnTheControlItWasOpenedOn) {
  open("g.html", "<p>x</p>");
  EditView* other = window->scratchPadView1;
  ASSERT_NE(other, nullptr);
  EditDocument pad;
  other->setEditDocument(&pad);
  pad.setText(u"go https://b.example/?q=1&amp;r=2 now");
  other->setCursorPosition(0, 10);
  window->GenericEditPopup->setProperty("popupControl", QVariant::fromValue<QObject*>(other));
  EXPECT_TRUE(window->toolCommands().hasLinkAtCaret(other));
  window->editCommands().updateGenericPopupMenu();
  EXPECT_TRUE(item("GenericEditPopupCopyLink")->isVisible());
  EXPECT_EQ(window->GenericEditPopup->actions().value(0)->objectName(), QStringLiteral("GenericEditPopupCopyLink"));
  item("GenericEditPopupCopyLink")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://b.example/?q=1&amp;r=2"));  // never decoded
  other->setCursorPosition(0, 1);
  window->editCommands().updateGenericPopupMenu();
  EXPECT_FALSE(item("GenericEditPopupCopyLink")->isVisible());
  EXPECT_FALSE(item("GenericEditPopupOpenLinkSep")->isVisible());
  other->setEditDocument(window->scratchPadDocument(1));
}

// ==== Help, documents, Drag and Drop, path mapping ====

TEST_F(EditCommandsTest, AboutAndTheWebLinks) {
  // The About box's answer 1 starts the update check, which says that no update service is set.
  constexpr char kNoService[] = "Update checks are off: no update service address is set.";
  if (!started->app->updateCheck) started->app->updateCheck = new UpdateCheckState;
  engine->answerOnly("QELDisplayMessage", FakeEngine::kAny, 0);
  item("HelpAboutQEL")->trigger();
  EXPECT_NE(status(), kNoService);
  engine->answerOnly("QELDisplayMessage", FakeEngine::kAny, 1);
  item("HelpAboutQEL")->trigger();
  EXPECT_EQ(status(), kNoService);
  EXPECT_NE(engine->callsOf("QELDisplayMessage(").at(0).find("34001, 1"), std::string::npos);

  const struct {
    const char* name;
    const char* address;
  } links[] = {{"LinksWorldWideWebConsortium", "https://www.w3.org/"},
               {"LinksRecommendedResources", "https://orvane.example/resources"},
               {"LinksSpecsHTML51", "https://www.w3.org/TR/html51/"},
               {"LinksSpecsHTML5WHATWG", "https://html.spec.whatwg.org/multipage/"},
               {"LinksSpecsAMPHTML", "https://amp.dev/"}};
  for (const auto& link : links) {
    engine->clearCalls();
    item(link.name)->trigger();
    const auto calls = engine->callsOf("QELDisplayHelpW(");
    ASSERT_EQ(calls.size(), 1u) << link.name;
    EXPECT_NE(calls[0].find(std::string("35001, ") + '"' + link.address), std::string::npos) << calls[0];
  }
  // So does Check for Updates.
  StatusText::resetHoldForTesting();
  window->setStatusBarText(u"start", 0);
  ASSERT_TRUE(item("HelpCheckVersion")->isEnabled());
  item("HelpCheckVersion")->trigger();
  EXPECT_EQ(status(), kNoService);
}

TEST_F(EditCommandsTest, SaveCopyOpenDocumentsPopupAndDragAndDropChecks) {
  state->startupFinished = 0;
  item("FileSaveCopy")->trigger();
  EXPECT_TRUE(window->savedFlags.empty());
  state->startupFinished = 1;
  open("c.html", "<p>c</p>");
  item("FileSaveCopy")->trigger();
  EXPECT_EQ(window->savedFlags, std::vector<int>{0x10});

  // The open-documents pop-up: no row, then a read-only document.
  Document* readOnly = open("r.html", "<p>r</p>");
  window->OpenedListView->clearSelection();
  window->OpenedListView->setCurrentItem(nullptr);
  window->openDocumentsCommands().updatePopupMenu();
  for (const char* name : {"OpenedSave", "OpenedClose", "OpenedCopyPath"}) EXPECT_FALSE(item(name)->isEnabled()) << name;
  readOnly->editDocument->setReadOnly(true);
  QTreeWidgetItem* row = nullptr;
  for (int i = 0; i < window->OpenedListView->topLevelItemCount(); ++i)
    if (documentOfListItem(window->OpenedListView->topLevelItem(i)) == readOnly) row = window->OpenedListView->topLevelItem(i);
  ASSERT_NE(row, nullptr);
  window->OpenedListView->setCurrentItem(row);
  row->setSelected(true);
  window->openDocumentsCommands().updatePopupMenu();
  EXPECT_EQ(readOnly->isEditable(), false);
  EXPECT_FALSE(item("OpenedSave")->isEnabled());
  EXPECT_TRUE(item("OpenedClose")->isEnabled());
  EXPECT_TRUE(item("OpenedCopyPath")->isEnabled());
  readOnly->editDocument->setReadOnly(false);

  appEditorOptions()->Flags40 = (appEditorOptions()->Flags40 & ~0x3u) | 0x2;
  appSettings()->Flags40 |= 0x1000;
  window->dragDropCommands().updateMenuChecks();
  EXPECT_FALSE(item("DragDropUseZarerizuz")->isChecked());
  EXPECT_TRUE(item("DragDropUseTool")->isChecked());
  EXPECT_TRUE(item("DragDropViewDragDropWindow")->isChecked());
}

TEST_F(EditCommandsTest, PathMappingItemsSetTheirBitsAndChecks) {
  EditorSettings* settings = appSettings();
  settings->Flags5 &= ~0xC00u;
  item("WBOptionsPathMappingNavUrl")->trigger();
  EXPECT_EQ(settings->Flags5 & 0xC00u, 0x800u);
  window->browserPanelCommands().updatePathMappingChecks();
  EXPECT_FALSE(item("WBOptionsPathMappingEnable")->isChecked());
  EXPECT_TRUE(item("WBOptionsPathMappingNavUrl")->isChecked());
  EXPECT_FALSE(item("WBOptionsPathMappingInternalLinks")->isChecked());
  item("WBOptionsPathMappingEnable")->trigger();
  item("WBOptionsPathMappingInternalLinks")->trigger();
  EXPECT_EQ(settings->Flags5 & 0xC00u, 0x400u);
  item("WBOptionsPathMappingOptions")->trigger();
  state->startupFinished = 0;
  item("WBOptionsPathMappingOptions")->trigger();
  settings->Flags5 &= ~0xC00u;
}

// ==== Inserter items ====

class InserterItemsTest : public EditCommandsTest {
 protected:
  void SetUp() override {
    EditCommandsTest::SetUp();
    programs.clear();
    InserterCommands::setInserterProgramStarter([this](const QString& program, const QStringList& arguments) {
      programs.push_back(program + " " + arguments.join(QLatin1Char('|')));
      return startAnswer;
    });
    inserter = findInserterById(state->inserters, 1, 1);
    ASSERT_NE(inserter, nullptr);
    inserter->refreshToolbar(4);
    const auto path = dir.path() / "tags.txt";
    writeFileBytes(path, kInserterConfig);
    inserter->configFile.setString(path.u16string().c_str());
    appSettings()->TextInserterFlags = 1;
    inserter->refreshToolbar(1);
    ASSERT_TRUE(inserter->toolbar);
    window->inserterCommands().repeatLastKind = -1;
    window->inserterCommands().repeatLastItem = nullptr;
  }
  // The toolbar's entry with that caption, from its buttons' menus.
  QAction* entry(const QString& caption) {
    for (QToolButton* button : inserter->toolbar->findChildren<QToolButton*>())
      if (button->menu())
        for (QAction* action : button->menu()->actions())
          if (action->text() == caption) return action;
    ADD_FAILURE() << caption.toStdString();
    return nullptr;
  }

  TextInserter* inserter = nullptr;
  std::vector<QString> programs;
  int startAnswer = 0;
};

TEST_F(InserterItemsTest, AToolbarItemInsertsItsTextsAndBecomesRepeatLast) {
  open("i.html", "<p>x</p>");
  EditView* view = window->activeEditView();
  view->setFocus();
  ASSERT_EQ(window->focusWidget(), view);
  QAction* bold = entry(QStringLiteral("Bold"));
  bold->trigger();
  EXPECT_EQ(window->inserted, std::vector<std::string>{"<b>|</b>|0 record"});
  EXPECT_EQ(window->inserterCommands().repeatLastKind, 0);
  EXPECT_EQ(window->inserterCommands().repeatLastItem.data(), bold);
  // The toolbar's caption shows the hint while highlighted and the inserter's caption after a run.
  inserterItemSelect(bold, true);
  EXPECT_EQ(inserter->toolbar->windowTitle(), QStringLiteral("Bold text"));
  window->inserted.clear();
  bold->trigger();
  EXPECT_EQ(inserter->toolbar->windowTitle(), QString::fromStdU16String(inserter->caption.toU16String()));

  // An HTML document gets <br> as it stands; with a selection no placeholder is set.
  window->inserted.clear();
  view->setSelection(0, 0, 0, 3);
  entry(QStringLiteral("Break"))->trigger();
  bold->trigger();
  EXPECT_EQ(window->inserted, (std::vector<std::string>{"<br>||0", "<b>|</b>|0 record"}));

  // Hidden, its items do nothing, also from Repeat Last.
  window->inserted.clear();
  inserter->refreshToolbar(0x10);
  runInserterItem(bold);
  EXPECT_TRUE(window->inserted.empty());
}

TEST_F(InserterItemsTest, ProgramsGetTheirArgumentListsAndFailuresAreReported) {
  open("my page.html", "<p>img/a b.png</p>");
  EditView* view = window->activeEditView();
  view->setFocus();
  view->setSelection(0, 3, 0, 14);
  const std::string folder = dir.path().string();
  entry(QStringLiteral("Tool"))->trigger();
  ASSERT_EQ(programs.size(), 1u);
  EXPECT_EQ(programs[0].toStdString(),
            "/opt/tool --in=" + folder + "/my page.html|" + folder + "/img/a b.png");
  EXPECT_TRUE(window->inserted.empty());  // no text to insert

  // A missing file: not started, the reason in the status bar.
  programs.clear();
  std::filesystem::remove(dir.path() / "my page.html");
  entry(QStringLiteral("Missing"))->trigger();
  EXPECT_TRUE(programs.empty());
  EXPECT_EQ(status().toStdString(), "shellexecute failed; reason: file does not exist: " + folder + "/my page.html");

  // A start that fails.
  startAnswer = 2;
  entry(QStringLiteral("Tool"))->trigger();
  EXPECT_EQ(status(), QStringLiteral("ShellExecute() failed with return value of 2. Does \"/opt/tool\" exist?"));
}

TEST_F(InserterItemsTest, ReloadLeavesNothingToRepeat) {
  open("i.html", "<p>x</p>");
  QPointer<QAction> reload = entry(QStringLiteral("Reload"));
  reload->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(window->inserterCommands().repeatLastKind, -1);
  EXPECT_EQ(window->inserterCommands().repeatLastItem.data(), nullptr);
  EXPECT_TRUE(inserter->toolbar);
  EXPECT_NE(entry(QStringLiteral("Bold")), nullptr);  // built again
}

// ==== Every item and shortcut once ====

TEST_F(EditCommandsTest, NoItemOrShortcutTwice) {
  QMap<QString, int> names;
  QMap<QString, QStringList> keys;
  for (QAction* action : window->findChildren<QAction*>()) {
    if (!action->objectName().isEmpty()) ++names[action->objectName()];
    for (const QKeySequence& key : action->shortcuts())
      if (!key.isEmpty()) keys[key.toString()] << action->objectName();
  }
  for (const char* name : {"FilePrint", "FilePrintPreview", "GenericMemoPopupPrint", "GenericEditPopupCopyLink",
                           "GenericEditPopupOpenLink", "ToolsLowercase", "ToolsStrip", "ToolsUppercase",
                           "ToolsTemplate", "HelpAboutQEL", "HelpCheckVersion", "HelpStartupTips", "FileSaveCopy",
                           "OpenedClose", "LinksWorldWideWebConsortium", "LinksSpecsHTML51",
                           "WBOptionsPathMappingEnable"})
    EXPECT_EQ(names.value(QString::fromLatin1(name)), 1) << name;
  for (const char* key : {"Ctrl+P", "Ctrl+F6", "Ctrl+F7", "Ctrl+F8"})
    EXPECT_EQ(keys.value(QString::fromLatin1(key)).size(), 1) << key << " " << keys.value(QString::fromLatin1(key)).join(',').toStdString();
}

}  // namespace
}  // namespace orvane::test
