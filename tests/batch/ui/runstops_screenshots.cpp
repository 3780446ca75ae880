// Stops and refusals of the Batch Wizard through the real main window and the real engine library:
// the Add URL box proposes its address selected, so that a typed address replaces it; closing the
// window while a run is in progress is refused with a box that says why; a link check stopped from
// the window while the checker works keeps and reports the links checked by then and says how far
// it came; and a Stop during the engine's run of one large page ends the run without waiting for
// the page. Screenshots of each, drawn by a real X server when one starts.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>

#include <filesystem>
#include <regex>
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
#include "tests/engine/fixture_server.h"
#include "tests/support/modaldialogs.h"
#include "tests/support/screenshot.h"
#include "web/openfromwebdialog.h"

namespace orvane::test {
namespace {


TEST(BatchWizardRunStops, AddUrlCloseWhileRunningAndStopsInTheLinkCheckAndALargePage) {
  installBatchWizardWindow();
  StartedWindow<MainWindow> started;
  MainWindow* main = started.window;
  ASSERT_NO_FATAL_FAILURE(bindRealEngine());
  const Engine& e = engine();
  RuntimeState* state = appEngineState();

  TempDir dir;
  FixtureServer server{dir / "requests.log"};
  const std::string head = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Page</title>\n"
                           "</head>\n<body>\n";
  BatchWizardJobOptions* options = appBatchJobOptions();
  options->tool = 1;
  const StrStoreW& dataFolder =
      editorApplication->userFolder.length ? editorApplication->userFolder : editorApplication->programFolder;
  options->setString((dataFolder.toU16String() + u"/batchreporttemplate.css").c_str(),
                     BatchWizardJobOptions::kSetStyleSheetFile);
  constexpr uint32_t kMultiplePageReport = 0x10;
  options->Flags40 &= ~kMultiplePageReport;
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
  }

  // Add URL: the proposed address is selected; a typed address replaces it.
  QString proposed, selected, typed;
  whenDialogOpens(QStringLiteral("OpenFromWebForm"), [&](QDialog* d) {
    auto* dialog = static_cast<OpenFromWebDialog*>(d);
    QApplication::processEvents();
    QLineEdit* address = dialog->URLCombo->lineEdit();
    proposed = address->text();
    selected = address->selectedText();
    EXPECT_FALSE(saveScreenshot(dialog, "batch-wizard-add-url-address-selected").empty());
    QTest::keyClicks(address, QStringLiteral("http://127.0.0.1:9/typed/"));
    typed = address->text();
    dialog->reject();
  });
  form->findChild<QAction*>(QStringLiteral("TargetAddURL"))->trigger();
  EXPECT_FALSE(proposed.isEmpty());
  EXPECT_EQ(selected, proposed);
  EXPECT_EQ(typed.toStdString(), "http://127.0.0.1:9/typed/");

  // A link check of 2,000 links to a slow server, every tenth missing, stopped from the window while
  // the checker works: the report keeps the links checked by then and says how far the check came.
  std::string links;
  for (int k = 0; k < 2000; ++k) {
    const std::u16string url = server.url(k % 10 == 0 ? "/missing?" + std::to_string(k) : "/delay/400?" + std::to_string(k));
    links += "<a href=\"" + std::string(url.begin(), url.end()) + "\">" + std::to_string(k) + "</a>\n";
  }
  const std::filesystem::path linksPage = dir / "site" / "links.html";
  std::filesystem::create_directories(linksPage.parent_path());
  writeFileBytes(linksPage, head + "<p>" + links + "</p>\n</body>\n</html>\n");
  const std::filesystem::path report = dir / "links-report.html";
  options->setString(u16path(report).c_str(), BatchWizardJobOptions::kSetReportFile);
  options->Flags40 |= BatchWizardWindow::kLinkChecking;
  ASSERT_EQ(BatchJob::addTargetChecked(nullptr, list, u16path(linksPage).c_str(), BatchJob::kAddFile), 0);
  form->refillTargetList();
  form->getJobSummaryText(nullptr, 1);
  form->refreshIdleState();
  ASSERT_TRUE(form->PlayBtn->isEnabled());
  form->PlayBtn->trigger();
  ASSERT_TRUE(form->isBusy());
  ASSERT_TRUE(runUntil(form, [&] {
    return !form->isBusy() || std::regex_search(logText(form), std::regex("Link checking [1-9][0-9]*\\.[0-9]% complete"));
  })) << logText(form);
  ASSERT_TRUE(form->isBusy()) << "the run ended before it could be stopped";

  // Closing the window meanwhile is refused, and a box says why.
  QString boxText;
  whenDialogOpens(QStringLiteral("taskDialog"), [&](QDialog* box) {
    QApplication::processEvents();
    for (QLabel* label : box->findChildren<QLabel*>()) boxText += label->text() + QLatin1Char('\n');
    saveScreenshotImage(windowWithDialog(form, box), "batch-wizard-close-refused-while-running");
    box->reject();
  });
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(boxText.contains(QStringLiteral("cannot be closed while a job is running"))) << boxText.toStdString();

  {
    RecordingPresenter boxes;
    boxes.answer = mb::kIdYes;
    form->FileStopProcessingClick();
    followRun(form);
  }
  const std::string log = logText(form);
  EXPECT_EQ(lastLogLine(form),
            "Processing stopped before every target was processed. TIP: Press Ctrl+R to open the report of the "
            "targets processed before the stop.");
  std::smatch stopped;
  ASSERT_TRUE(std::regex_search(log, stopped, std::regex("Link checking was stopped: ([0-9]+) of 2000 links checked\\.")))
      << log;
  EXPECT_GT(std::stoi(stopped[1].str()), 0);
  const std::string page = readFileBytes(report);
  EXPECT_NE(page.find("Link checking was stopped: " + stopped[1].str() + " of 2000 links checked."), std::string::npos);
  EXPECT_EQ(page.find("No bad links to report."), std::string::npos);
  std::smatch bad;
  ASSERT_TRUE(std::regex_search(page, bad, std::regex("Bad Links \\(([0-9]+)\\)"))) << page.substr(0, 3000);
  EXPECT_GT(std::stoi(bad[1].str()), 0);
  EXPECT_FALSE(saveScreenshot(form, "batch-wizard-link-check-stopped-keeps-checked-links").empty());

  // A Stop during the engine's run of one large page ends the run; the page is not counted.
  std::string body;
  for (int k = 0; body.size() < 8'000'000; ++k)
    body += "<div class=\"c" + std::to_string(k % 50) + "\"><p>Paragraph <b>" + std::to_string(k) +
            "</b> of a large page.</p></div>\n";
  const std::filesystem::path large = dir / "large" / "large.html";
  std::filesystem::create_directories(large.parent_path());
  writeFileBytes(large, head + body + "</body>\n</html>\n");
  list->clearTargets(form->targetListView);
  ASSERT_EQ(BatchJob::addTargetChecked(nullptr, list, u16path(large).c_str(), BatchJob::kAddFile), 0);
  form->refillTargetList();
  options->Flags40 &= ~BatchWizardWindow::kLinkChecking;
  options->setString(u16path(dir / "large-report.html").c_str(), BatchWizardJobOptions::kSetReportFile);
  form->getJobSummaryText(nullptr, 1);
  form->refreshIdleState();
  {
    RecordingPresenter boxes;
    boxes.answer = mb::kIdYes;
    form->PlayBtn->trigger();
    ASSERT_TRUE(form->isBusy());
    ASSERT_TRUE(runUntil(form, [&] { return !form->isBusy() || logText(form).find("Processing targets") != std::string::npos; }));
    ASSERT_TRUE(form->isBusy()) << "the run ended before it could be stopped";
    form->FileStopProcessingClick();
    followRun(form);
  }
  EXPECT_EQ(lastLogLine(form),
            "Processing stopped before every target was processed. TIP: Press Ctrl+R to open the report of the "
            "targets processed before the stop.");
  EXPECT_NE(logText(form).find("0 targets validated"), std::string::npos) << logText(form);
  // The page in hand was not done: the caption and the bar say so.
  EXPECT_EQ(form->windowTitle().toStdString(), "Processing stopped after 0 of 1 target");
  EXPECT_EQ(form->BatchProgressBar->value(), 0);
  EXPECT_FALSE(saveScreenshot(form, "batch-wizard-stopped-during-a-large-page").empty());

  list->clearTargets(form->targetListView);
  list->saved = true;
  state->editorJobHandle = -1;
  e.FreeHandle(0, qel::kFreeAllBeforeUnload);
  clearEngineEntryPoints(QEL);
}

}  // namespace
}  // namespace orvane::test
