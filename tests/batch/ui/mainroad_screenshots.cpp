// The Batch Wizard's main road through the real main window and the real engine library: Tools >
// Batch Wizard, a folder of four pages (one with errors) as the target, Start on the toolbar with
// the confirmation off, the job thread's run followed until the window is idle again; the log's
// end, the report written and handed to the engine for display, the rows' results; screenshots of
// the progress log during and after the run, drawn by a real X server when one starts.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QTreeWidget>

#include <filesystem>
#include <string>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/filetypes.h"
#include "app/runtimestate.h"
#include "batch/ui/batchwizardwindow.h"
#include "batch/ui/targetlistview.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "tests/editor/startedwindow.h"
#include "tests/batch/ui/realenginerun.h"
#include "tests/engine/engine_binder.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {


TEST(BatchWizardMainRoad, AFolderTargetRunsToItsReport) {
  installBatchWizardWindow();
  StartedWindow<MainWindow> started;
  MainWindow* main = started.window;
  // The real engine in place of the recording one; display requests are recorded, not launched.
  ASSERT_NO_FATAL_FAILURE(bindRealEngine());
  const Engine& e = engine();
  RuntimeState* state = appEngineState();

  TempDir dir;
  const std::filesystem::path site = dir / "site";
  std::filesystem::create_directories(site);
  const std::string head = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  for (const char* name : {"index", "about", "contact"})
    writeFileBytes(site / (std::string(name) + ".html"),
                   head + name + "</title>\n</head>\n<body>\n<p>" + name + "</p>\n</body>\n</html>\n");
  writeFileBytes(site / "broken.html", head + "broken</title>\n</head>\n<body>\n<p>open <b>bold</p>\n</i>\n</body>\n</html>\n");
  const std::filesystem::path report = dir / "report.html";

  BatchWizardJobOptions* options = appBatchJobOptions();
  options->tool = 1;
  options->setString(u16path(report).c_str(), BatchWizardJobOptions::kSetReportFile);
  // The style sheet a new installation's settings name: the data folder's template, which the
  // first run writes.
  const StrStoreW& dataFolder =
      editorApplication->userFolder.length ? editorApplication->userFolder : editorApplication->programFolder;
  ASSERT_GT(dataFolder.length, 0u);
  options->setString((dataFolder.toU16String() + u"/batchreporttemplate.css").c_str(),
                     BatchWizardJobOptions::kSetStyleSheetFile);
  options->Flags40 |= 0x10000;                       // open the report when written
  options->Flags40 &= ~BatchWizardWindow::kLinkChecking;
  appSettings()->Flags5 &= ~0x80000u;                // no confirmation

  main->show();
  QAction* tools = main->findChild<QAction*>(QStringLiteral("ToolsBatchWizard"));
  ASSERT_NE(tools, nullptr);
  RecordingPresenter boxes;  // the first-use chooser is answered with Cancel
  tools->trigger();
  BatchWizardWindow* form = gBatchWizardWindow;
  ASSERT_NE(form, nullptr);
  form->resize(760, 520);
  form->show();
  form->refreshIdleState();
  EXPECT_TRUE(form->firstUsePromptShown);

  // The folder target, as Add Folder adds it.
  BatchWizardTargetList* list = ensureBatchTargetList();
  ASSERT_EQ(BatchJob::addTargetChecked(nullptr, list, u16path(site).c_str(),
                                                  BatchJob::kAddFolder),
            0);
  form->refillTargetList();
  form->showStatusText(0x01);
  form->refreshIdleState();
  ASSERT_TRUE(form->PlayBtn->isEnabled()) << form->PlayBtn->toolTip().toStdString();
  form->PlayBtn->trigger();
  EXPECT_EQ(form->BatchWizardPageControl->currentWidget(), form->BatchProgressSheet);
  EXPECT_FALSE(main->centralWidget()->isEnabled());

  // The run, followed as the program follows it: only events; the main window's idle pass runs
  // the window's refresh, which notices the end of the run.
  QElapsedTimer clock;
  clock.start();
  bool duringShot = false;
  while ((form->isBusy() || form->wasBusy) && clock.elapsed() < 120000) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!duringShot && form->isBusy() && form->BatchProgressEditDocument->linesCount() > 3) {
      duringShot = true;
      EXPECT_EQ(form->PlayBtn->text().toStdString(), "Pause");
      EXPECT_FALSE(saveScreenshot(form, "batch-wizard-run-during").empty());
    }
  }
  ASSERT_FALSE(form->isBusy()) << "the run did not end";
  EXPECT_FALSE(form->wasBusy);
  QApplication::processEvents();

  std::vector<std::string> log;
  for (const std::u16string& line : form->BatchProgressEditDocument->lines()) log.push_back(narrow(line));
  while (!log.empty() && log.back().empty()) log.pop_back();
  ASSERT_FALSE(log.empty());
  bool complete = false;
  for (const std::string& line : log) complete |= line.rfind("Processing complete.", 0) == 0;
  EXPECT_TRUE(complete) << log.back();
  // A new installation's first run has nothing to complain of: the style sheet is written for it.
  for (const std::string& line : log) EXPECT_EQ(line.find("External CSS file"), std::string::npos) << line;
  EXPECT_TRUE(std::filesystem::exists(report));
  const char16_t* shown = e.GetString3W(qel::kTestLastDisplayRequest);
  ASSERT_NE(shown, nullptr);
  EXPECT_NE(narrow(shown).find(report.string()), std::string::npos) << narrow(shown);

  // Idle again: the editor and the commands are back, the rows show the results.
  EXPECT_TRUE(main->centralWidget()->isEnabled());
  EXPECT_TRUE(form->TargetSheet->isEnabled());
  EXPECT_EQ(form->PlayBtn->text().toStdString(), "Start");
  EXPECT_TRUE(form->findChild<QAction*>(QStringLiteral("FileStartProcessing"))->isEnabled());
  EXPECT_FALSE(form->StopBtn->isEnabled());
  // A run that ended shows its whole bar.
  EXPECT_EQ(form->BatchProgressBar->value(), 100);
  EXPECT_FALSE(saveScreenshot(form, "batch-wizard-run-after").empty());
  form->showPage(BatchWizardWindow::kTargetPage);
  QApplication::processEvents();
  EXPECT_FALSE(saveScreenshot(form, "batch-wizard-run-targets-after").empty());

  // Validate All with Batch Wizard from the editor: the open documents' results come back to them.
  auto open = [main](const char16_t* text) {
    NewFileTabRequest request;
    request.text = text;
    main->windowTabs().addNewFileTab(&request);
    if (request.newDocument) request.newDocument->documentType = 1;
    return request.newDocument;
  };
  Document* good = open(u"<!DOCTYPE html>\n<html lang=\"en\"><head><title>a</title></head><body><p>a</p></body></html>\n");
  Document* bad = open(u"<!DOCTYPE html>\n<html><head><title>b</title></head><body><p>b <b>x</p></i></body></html>\n");
  ASSERT_TRUE(good && bad);
  ASSERT_LT(good->resultHandle, 0);
  QAction* validateAll = main->findChild<QAction*>(QStringLiteral("validateAllWithBatchWizardItem"));
  ASSERT_NE(validateAll, nullptr);
  validateAll->trigger();
  EXPECT_TRUE(form->isBusy());
  clock.restart();
  while ((form->isBusy() || form->wasBusy) && clock.elapsed() < 120000) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    form->refreshIdleState();
  }
  ASSERT_FALSE(form->isBusy());
  EXPECT_GE(good->resultHandle, 0);
  EXPECT_GE(bad->resultHandle, 0);
  EXPECT_NE(good->resultHandle, bad->resultHandle);
  // The list of the window is not touched by a run on documents.
  EXPECT_EQ(list->targets.inarray, 1u);

  // Stop while the job is starting: the run ends without validating a target.
  form->showPage(BatchWizardWindow::kTargetPage);
  form->PlayBtn->trigger();
  boxes.answer = mb::kIdYes;
  form->FileStopProcessingClick();
  clock.restart();
  while ((form->isBusy() || form->wasBusy) && clock.elapsed() < 120000) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    form->refreshIdleState();
  }
  ASSERT_FALSE(form->isBusy());
  bool aborted = false, validated = false;
  for (const std::u16string& line : form->BatchProgressEditDocument->lines()) {
    const std::string text = narrow(line);
    aborted |= text.find("Processing aborted") != std::string::npos;
    validated |= text.find("targets validated") != std::string::npos && text.rfind("0 targets", 0) != 0;
  }
  EXPECT_TRUE(aborted);
  EXPECT_FALSE(validated);
  EXPECT_FALSE(saveScreenshot(form, "batch-wizard-run-stopped").empty());

  main->CloseALLFiles(0x2 | 0x8);
  list->clearTargets(form->targetListView);
  list->saved = true;
  state->editorJobHandle = -1;
  e.FreeHandle(0, qel::kFreeAllBeforeUnload);
  clearEngineEntryPoints(QEL);
}

}  // namespace
}  // namespace orvane::test
