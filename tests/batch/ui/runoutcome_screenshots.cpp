// How a Batch Wizard run ends, through the real main window and the real engine library: a spell
// check of two pages with misspelt words (the program's spell checker answers, the report names
// the words); the Confirm Job box with buttons that say what they do, cancelled with Escape; a run
// stopped from the window, whose log, status bar, caption and bar say it stopped. Screenshots of
// each, drawn by a real X server when one starts.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <filesystem>
#include <string>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/enginecallbacks.h"
#include "app/filetypes.h"
#include "app/runtimestate.h"
#include "batch/ui/batchwizardwindow.h"
#include "batch/ui/targetlistview.h"
#include "document/editdocument.h"
#include "tests/editor/startedwindow.h"
#include "tests/batch/ui/realenginerun.h"
#include "tests/engine/engine_binder.h"
#include "tests/support/modaldialogs.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {


TEST(BatchWizardRunOutcome, SpellCheckConfirmationAndStop) {
  installBatchWizardWindow();
  StartedWindow<MainWindow> started;
  MainWindow* main = started.window;
  ASSERT_NO_FATAL_FAILURE(bindRealEngine());
  const Engine& e = engine();
  RuntimeState* state = appEngineState();

  TempDir dir;
  const std::filesystem::path site = dir / "site";
  std::filesystem::create_directories(site);
  const std::string head = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Page</title>\n"
                           "</head>\n<body>\n<p>";
  writeFileBytes(site / "one.html", head + "This sentence has a mispeled word.</p>\n</body>\n</html>\n");
  writeFileBytes(site / "two.html", head + "Another page with the word qwxzzy in it.</p>\n</body>\n</html>\n");
  const std::filesystem::path report = dir / "spell.html";

  BatchWizardJobOptions* options = appBatchJobOptions();
  options->tool = 8;
  options->setString(u16path(report).c_str(), BatchWizardJobOptions::kSetReportFile);
  const StrStoreW& dataFolder =
      editorApplication->userFolder.length ? editorApplication->userFolder : editorApplication->programFolder;
  options->setString((dataFolder.toU16String() + u"/batchreporttemplate.css").c_str(),
                     BatchWizardJobOptions::kSetStyleSheetFile);
  options->Flags40 &= ~BatchWizardWindow::kLinkChecking;
  const uint32_t confirmBit = 0x80000;
  appSettings()->Flags5 &= ~confirmBit;

  main->show();
  BatchWizardWindow* form = nullptr;
  BatchWizardTargetList* list = ensureBatchTargetList();
  {
    RecordingPresenter boxes;  // the first-use chooser is answered with Cancel
    main->findChild<QAction*>(QStringLiteral("ToolsBatchWizard"))->trigger();
    form = gBatchWizardWindow;
    ASSERT_NE(form, nullptr);
    form->resize(760, 520);
    form->show();
    form->refreshIdleState();
    ASSERT_EQ(BatchJob::addTargetChecked(nullptr, list, u16path(site).c_str(), BatchJob::kAddFolder), 0);
    form->refillTargetList();
    form->showStatusText(0x01);
    form->refreshIdleState();
  }

  // The spell check: the program's checker answers, every page is checked.
  ASSERT_TRUE(form->PlayBtn->isEnabled());
  form->PlayBtn->trigger();
  followRun(form);
  for (const std::u16string& line : form->BatchProgressEditDocument->lines())
    EXPECT_EQ(narrow(line).find("No spell checker available"), std::string::npos) << narrow(line);
  EXPECT_EQ(lastLogLine(form), "Processing complete. TIP: Press Ctrl+R to open or re-open the last report file.");
  EXPECT_EQ(form->statusSpacer->toolTip().toStdString(), "Processing complete.");
  EXPECT_EQ(form->BatchProgressBar->value(), 100);
  std::string pages;
  for (const char* name : {"spell.html", "spell1.html"}) pages += readFileBytes(dir / name);
  EXPECT_NE(pages.find("Misspelled word: mispeled"), std::string::npos);
  EXPECT_NE(pages.find("Misspelled word: qwxzzy"), std::string::npos);
  EXPECT_FALSE(saveScreenshot(form, "batch-wizard-spell-check-after").empty());

  // The Confirm Job box: a start, the option changes and Cancel, no "OK"; Escape cancels.
  options->tool = 1;
  appSettings()->Flags5 |= confirmBit;
  std::vector<std::string> captions;
  bool escaped = false;
  whenDialogOpens(QStringLiteral("taskDialog"), [&](QDialog* box) {
    QApplication::processEvents();
    for (QPushButton* button : box->findChildren<QPushButton*>())
      if (button->property("buttonId").isValid()) captions.push_back(button->text().remove(QLatin1Char('&')).toStdString());
    EXPECT_FALSE(saveScreenshot(box, "batch-wizard-confirm-job-buttons").empty());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box, &escape);
    escaped = !box->isVisible();
  });
  form->refreshIdleState();
  form->PlayBtn->trigger();
  EXPECT_TRUE(escaped);
  EXPECT_FALSE(form->isBusy());
  EXPECT_EQ(captions, (std::vector<std::string>{"Start processing now", "Change job or link checking setting",
                                                "Check or change Batch Wizard Options",
                                                "Check or change Zarerizuz Engine Options", "Cancel"}));
  appSettings()->Flags5 &= ~confirmBit;

  // Stop: the log's last line, the status bar and the caption say the run stopped, and the bar
  // is not shown full.
  {
    RecordingPresenter boxes;
    boxes.answer = mb::kIdYes;
    form->PlayBtn->trigger();
    ASSERT_TRUE(form->isBusy());
    form->FileStopProcessingClick();
    followRun(form);
  }
  EXPECT_EQ(lastLogLine(form),
            "Processing stopped before every target was processed. TIP: Press Ctrl+R to open the report of the "
            "targets processed before the stop.");
  EXPECT_EQ(form->statusSpacer->toolTip().toStdString(), "Processing stopped.");
  EXPECT_EQ(form->windowTitle().toStdString().rfind("Processing stopped after ", 0), 0u)
      << form->windowTitle().toStdString();
  EXPECT_LT(form->BatchProgressBar->value(), 100);
  for (const std::u16string& line : form->BatchProgressEditDocument->lines())
    EXPECT_EQ(narrow(line).find("Processing complete."), std::string::npos);
  EXPECT_FALSE(saveScreenshot(form, "batch-wizard-run-stopped-says-so").empty());

  list->clearTargets(form->targetListView);
  list->saved = true;
  state->editorJobHandle = -1;
  e.FreeHandle(0, qel::kFreeAllBeforeUnload);
  clearEngineEntryPoints(QEL);
}

}  // namespace
}  // namespace orvane::test
