// Two Batch Wizard runs through the real main window and the real engine library: a link check of
// a folder whose page links a missing file and a missing anchor, whose section lists both (the
// totals of the section, the summary and Grand Totals equal); and a spell check of pages written on
// one long line, stopped from the window while a page is in hand, whose bar and caption show where
// it stopped. Screenshots of each, drawn by a real X server when one starts.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>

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
#include "tests/support/modaldialogs.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {


TEST(BatchWizardRunSections, ASectionListsItsBadLinksAndAStopShowsWhereItStopped) {
  installBatchWizardWindow();
  StartedWindow<MainWindow> started;
  MainWindow* main = started.window;
  ASSERT_NO_FATAL_FAILURE(bindRealEngine());
  const Engine& e = engine();
  RuntimeState* state = appEngineState();

  TempDir dir;
  const std::string head = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Page</title>\n"
                           "</head>\n<body>\n";
  const std::filesystem::path site = dir / "site";
  std::filesystem::create_directories(site);
  writeFileBytes(site / "a.html", head + "<p><a href=\"missing.html\">gone</a> <a href=\"b.html#nowhere\">no anchor</a> "
                                         "<a href=\"b.html#here\">fine</a></p>\n</body>\n</html>\n");
  writeFileBytes(site / "b.html", head + "<p id=\"here\">Here.</p>\n</body>\n</html>\n");
  const std::filesystem::path report = dir / "links.html";

  BatchWizardJobOptions* options = appBatchJobOptions();
  options->tool = 1;
  options->setString(u16path(report).c_str(), BatchWizardJobOptions::kSetReportFile);
  const StrStoreW& dataFolder =
      editorApplication->userFolder.length ? editorApplication->userFolder : editorApplication->programFolder;
  options->setString((dataFolder.toU16String() + u"/batchreporttemplate.css").c_str(),
                     BatchWizardJobOptions::kSetStyleSheetFile);
  options->Flags40 |= BatchWizardWindow::kLinkChecking;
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
    ASSERT_EQ(BatchJob::addTargetChecked(nullptr, list, u16path(site).c_str(), BatchJob::kAddFolder), 0);
    form->refillTargetList();
    form->showStatusText(0x01);
    form->refreshIdleState();
  }

  // The link check: a.html's own table lists the missing file and the missing anchor that the
  // validation found itself, and its totals agree with the summary and Grand Totals.
  ASSERT_TRUE(form->PlayBtn->isEnabled());
  form->PlayBtn->trigger();
  followRun(form);
  EXPECT_EQ(lastLogLine(form), "Processing complete. TIP: Press Ctrl+R to open or re-open the last report file.");
  const std::string page = readFileBytes(report);
  const size_t section = page.find("a.html</a></h3>");
  ASSERT_NE(section, std::string::npos) << page;
  const std::string table = page.substr(section, page.find("</table>", page.find("class=\"linkcheck\"", section)) - section);
  EXPECT_NE(table.find("missing.html"), std::string::npos) << table;
  EXPECT_NE(table.find("b.html#nowhere"), std::string::npos) << table;
  EXPECT_NE(table.find("File not found"), std::string::npos) << table;
  EXPECT_NE(table.find("Anchor not found"), std::string::npos) << table;
  EXPECT_NE(table.find("1 bad, 1 warning, 1 good, 0 not checked, 0 excluded, 2 in this link report"), std::string::npos)
      << table;
  EXPECT_NE(page.find("a.html</a> (1)</li>"), std::string::npos) << page;
  std::smatch totals;
  ASSERT_TRUE(std::regex_search(page, totals,
                                std::regex("Bad links</a></td><td class=\"grandtotaldata1\">1</td><td "
                                           "class=\"grandtotaldata1\">[^<]*</td><td class=\"grandtotaldata1\">([0-9]+)<")))
      << page;
  EXPECT_EQ(totals[1].str(), "1");
  EXPECT_NE(page.find("Bad Links (1)"), std::string::npos) << page;
  EXPECT_FALSE(saveScreenshot(form, "batch-wizard-folder-links-in-section").empty());

  // The spell check of twelve pages written on one line each, stopped once a page is done (the next
  // one is then in hand): the
  // run ends, and the bar and the caption show how far it came, not the 95% of the report step.
  std::string words;
  for (int i = 0; words.size() < 1000000; ++i)
    words += i % 200 == 0 ? "qwxzvb" + std::string(1, char('a' + i / 200 % 26)) + " " : "the cat sat on a mat ";
  const std::filesystem::path longSite = dir / "long";
  std::filesystem::create_directories(longSite);
  for (int i = 0; i < 12; ++i)
    writeFileBytes(longSite / ("p" + std::to_string(i) + ".html"), head + "<p>" + words + "</p>\n</body>\n</html>\n");
  list->clearTargets(form->targetListView);
  ASSERT_EQ(BatchJob::addTargetChecked(nullptr, list, u16path(longSite).c_str(), BatchJob::kAddFolder), 0);
  form->refillTargetList();
  options->tool = 8;
  options->Flags40 &= ~BatchWizardWindow::kLinkChecking;
  options->setString(u16path(dir / "spell.html").c_str(), BatchWizardJobOptions::kSetReportFile);
  form->getJobSummaryText(nullptr, 1);  // the tool line, as the options dialog leaves it
  form->refreshIdleState();
  {
    RecordingPresenter boxes;
    boxes.answer = mb::kIdYes;
    form->PlayBtn->trigger();
    ASSERT_TRUE(form->isBusy());
    ASSERT_TRUE(runUntil(form, [form] {
      BatchJob* job = form->currentJob();
      // The folder itself is counted first, then each page as it is done.
      return !form->isBusy() || (job && job->processedTargetCount.load() >= 2);
    })) << "no page was done";
    ASSERT_TRUE(form->isBusy()) << "the run ended before it could be stopped";
    form->FileStopProcessingClick();
    followRun(form);
  }
  EXPECT_EQ(lastLogLine(form),
            "Processing stopped before every target was processed. TIP: Press Ctrl+R to open the report of the "
            "targets processed before the stop.");
  const std::string caption = form->windowTitle().toStdString();
  std::smatch where;
  // The folder counts among the targets, as the caption of a running pass counts it.
  ASSERT_TRUE(std::regex_match(caption, where, std::regex("Processing stopped after ([0-9]+) of ([0-9]+) targets")))
      << caption;
  const int done = std::stoi(where[1].str());
  const int total = std::stoi(where[2].str());
  EXPECT_EQ(total, 13);
  EXPECT_LT(done, total);
  EXPECT_EQ(form->BatchProgressBar->value(), done * 100 / total);
  EXPECT_NE(form->BatchProgressBar->value(), 95);
  EXPECT_FALSE(logHas(form, "Processing complete."));
  EXPECT_FALSE(saveScreenshot(form, "batch-wizard-stopped-in-a-long-line").empty());

  list->clearTargets(form->targetListView);
  list->saved = true;
  state->editorJobHandle = -1;
  e.FreeHandle(0, qel::kFreeAllBeforeUnload);
  clearEngineEntryPoints(QEL);
}

}  // namespace
}  // namespace orvane::test
