// The report compiler's driver and one file's compilation: which files the run writes and in which
// order (the duplicate reports, the numbered pages, the main summary page last, the separate
// reports; or one file), each file's page start, content and page end, streamed to the page's
// file, the progress lines, and the opening of the report at the end. Options come from the job's
// copy taken at its start, so page numbers never change while a report is compiled.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/editorapplication.h"
#include "batch/batchjob.h"
#include "batch/report/reportpages.h"
#include "core/datetimetext.h"
#include "document/linkrecords.h"
#include "document/webrequest.h"

namespace {

void writeByMessage(BatchJob& job, FileStoreW& page) { job.reports_CompileByMessage_HTML(page); }
void writeImportantMessages(BatchJob& job, FileStoreW& page) {
  job.reports_CompileImportantMessages_HTML(page);
}
void writeDuplicates(BatchJob& job, FileStoreW& page, int mode) { job.reports_CompileDup_Work(page, mode); }
void writeMasterLinkReport(BatchJob& job, FileStoreW& page) {
  job.reports_CompileMasterLinkReport_HTML(page);
}
// A target's link-check table, into its report fragment.
void writeLinkReport(BatchJob&, BatchTarget& target) { target.ProcessLinkReport(); }

uint64_t nowTick() {
  if (editorApplication) return editorApplication->tickCount();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

std::u16string ascii(const char* text) {
  std::u16string out;
  for (const char* p = text; *p; ++p) out += char16_t(static_cast<unsigned char>(*p));
  return out;
}

// "%.1f" of a percentage, with "." whatever the locale.
std::u16string oneDecimal(double value) {
  char buffer[64];
  const long long tenths = static_cast<long long>(value * 10.0 + 0.5);
  std::snprintf(buffer, sizeof buffer, "%lld.%lld", tenths / 10, tenths % 10);
  return ascii(buffer);
}

}  // namespace

const BatchJob::ReportWriters BatchJob::kReportWriters = {
    writeByMessage, writeImportantMessages, writeDuplicates, writeMasterLinkReport, writeLinkReport};

void BatchJob::compileReports() {
  prepareReportCompilation();
  if (optionFlags.load() & 0x10) {
    compileDuplicateReports();
    compileReportPages();
    compileSeparateReports();
  } else {
    currentReportPage = report_page::kOneFile;
    const StrStoreW* name = getReportFileNameFromJob();
    if (name)
      reportPage.pagePath = *name;
    else
      reportPage.pagePath.setString(u"");
    try {
      reports_Compile2();
    } catch (...) {
      finishReportPage(true);  // what was written of the page replaces it, as in the other passes
      throw;
    }
  }
  // Targets the run processed: those met on the pages, and those whose results only the summary
  // shows (a run whose pages were all clean writes no target section).
  const bool processed = reportedTargetCount != 0 || validatedTargetCount.load() != 0;
  const std::vector<std::u16string> failed = reportWriteFailures();
  if (!failed.empty()) {
    // A report that could not be written is a failure of the run, named file by file.
    std::u16string line = u"*** The report is incomplete: " + ascii(std::to_string(failed.size()).c_str()) +
                          (failed.size() == 1 ? u" report file" : u" report files") + u" could not be written: ";
    for (size_t i = 0; i < failed.size(); ++i) line += (i ? u", \"" : u"\"") + failed[i] + u"\"";
    line += u". ***";
    addJobMessage(1, line.c_str(), 0x02);
  } else if (processed) {
    const uint64_t elapsed = nowTick() - compileStartTick;
    const float seconds = static_cast<float>(elapsed) / 1000.0f;
    StrStoreW duration(0, size_t(0));
    formatDuration(duration, static_cast<int>(seconds * 1000.0f));
    const std::u16string line = u"Report created in " + duration.toU16String() + u".";
    addJobMessage(1, line.c_str(), 0x1);
  }
  // A report that could not be written is not opened: what is there is an older run's, or a part.
  if (failed.empty()) openReport();
  if (!processed) addJobMessage(1, u"No targets were processed.", 0x1);
}

void BatchJob::prepareReportCompilation() {
  reportedTargetCount = 0;
  addJobMessage(1, u"Creating report (this could take awhile for large jobs)...", 0x181);
  compileStartTick = nowTick();
  // Targets that get a link report although the run never wrote their heading get a page now.
  if (linkCheckSwitch() != 0 && temporaryTargets) {
    const uint32_t slots = temporaryTargets->indexedMode ? temporaryTargets->allocated : temporaryTargets->inarray;
    for (uint32_t i = 0; i < slots; ++i) {
      BatchTarget* target = temporaryTargets->items[i];
      if (target && target->links && (target->badLinks > 0 || (optionFlags.load() & 0x100)))
        assignReportPage(target);
    }
  }
  if (optionFlags.load() & 0x10) reportPageCount = reportPageCountFor(reportPageCounter.load());
}

void BatchJob::compileDuplicateReports() {
  if (tool != 1) return;
  struct File {
    uint32_t bit;
    int page;
    const char16_t* failed;
    const char16_t* nameTag;
  } files[] = {
      {0x100, report_page::kDuplicateDescriptions,
       u"reports_Compile2() failed on the duplicate meta descriptions report, aborting further report compilation.",
       u"2011120606: "},
      {0x80, report_page::kDuplicateTitles,
       u"reports_Compile2() failed on the duplicate page title report, aborting further report compilation.",
       u"2011120607: "},
  };
  for (const File& file : files) {
    if (!(optionFlags2.load() & file.bit)) continue;
    if (!compileReportFile(file.page, file.nameTag, file.failed) && file.page == report_page::kDuplicateTitles) return;
  }
}

void BatchJob::compileReportPages() {
  const uint32_t second = optionFlags2.load();
  const bool validate = tool == 1;
  int extra = 0;
  if (second & 0x10) ++extra;
  if (linkCheckSwitch() != 0 && (second & 0x40)) ++extra;
  if (validate && (second & 0x4000)) ++extra;
  if (validate && (second & 0x80)) ++extra;
  if (validate && (second & 0x100)) ++extra;
  const double total = static_cast<double>(extra + reportPageCount);
  const int32_t step = total > 99 ? 10 : 5;
  for (int32_t i = 0; i < reportPageCount; ++i) {
    try {
      if ((control() & job_control::kPaused) && (!workThread.load() || (jobFlags.load() & kWorkThreadPaused)))
        waitWhilePaused();
    } catch (const Exception& e) {
      StrStoreW line(u"2011020700: ");
      line.appendObjectText(e);
      addJobMessage(1, line.c_str(), 0x83);
      continue;
    }
    int32_t page = i + 1;
    if (page == reportPageCount)
      page = report_page::kMain;
    else
      reportPage.pagePath.setString(u"");
    currentReportPage = page;
    try {
      reports_Compile2();
    } catch (...) {
      finishReportPage(true);
      addJobMessage(1, u"reports_Compile2() failed, aborting further report compilation.", 0x3);
      return;
    }
    if (i % step == 0 || i == reportPageCount - 1) {
      try {
        const std::u16string line = u"Report pages are " + oneDecimal((extra + i + 1) / total * 100.0) +
                                    u"% complete [" + ascii(std::to_string(i + 1).c_str()) + u"<>" +
                                    ascii(std::to_string(reportPageCount).c_str()) + u"]...";
        std::unique_lock<std::recursive_timed_mutex> hold(statusLock, std::try_to_lock);
        if (hold.owns_lock()) {
          progressValues[0] = i + 1;
          progressValues[1] = reportPageCount;
          progressValues[2] = -1;
          progressValues[3] = 0x80;
          progressChanged = true;
          hold.unlock();
        }
        addJobMessage(1, line.c_str(), 0x19);
      } catch (const Exception& e) {
        StrStoreW line(u"2011020700: ");
        line.appendObjectText(e);
        addJobMessage(1, line.c_str(), 0x83);
      }
    }
  }
}

void BatchJob::compileSeparateReports() {
  struct File {
    bool wanted;
    int page;
    const char16_t* failed;
    const char16_t* nameTag;
  } files[] = {
      {tool == 1 && (optionFlags2.load() & 0x4000) != 0, report_page::kByMessage,
       u"reports_Compile2() failed on the 'by message' report, aborting further report compilation.",
       u"2018021400: "},
      {(optionFlags2.load() & 0x10) != 0, report_page::kImportant,
       u"reports_Compile2() failed on the important messages report, aborting further report compilation.",
       u"2011040400: "},
      {linkCheckSwitch() != 0 && (optionFlags2.load() & 0x40) != 0, report_page::kMasterLink,
       u"reports_Compile2() failed on the master link report, aborting further report compilation.",
       u"2011020702: "},
  };
  for (const File& file : files) {
    if (!file.wanted) continue;
    if (!compileReportFile(file.page, file.nameTag, file.failed) && file.page == report_page::kMasterLink) return;
  }
}

bool BatchJob::compileReportFile(int page, const char16_t* nameTag, const char16_t* failed) {
  try {
    currentReportPage = page;
    getReportPageFileName(reportPage.pagePath, page, 1, 0);
  } catch (const Exception& e) {
    // No name for the file: logged, and the next report goes on.
    StrStoreW line(nameTag);
    line.appendObjectText(e);
    addJobMessage(1, line.c_str(), 0x83);
    return true;
  }
  try {
    reports_Compile2();
  } catch (...) {
    finishReportPage(true);
    addJobMessage(1, failed, 0x3);
    return false;
  }
  return true;
}

void BatchJob::reports_Compile2() {
  // 1-2: the page count and a fresh page.
  reportPageCount = reportPageCountFor(reportPageCounter.load());
  if (reportPage.tempFile) finishReportPage(false);
  reportPage.reset();
  reportPage.page.clear();
  reportPage.pageBuffer = &reportPage.page;
  FileStoreW& buffer = *reportPage.pageBuffer;
  const int page = currentReportPage;
  const bool linkCheck = linkCheckSwitch() != 0;
  const uint32_t second = optionFlags2.load();
  auto flush = [&] { saveReportFile(reportPage.pagePath, &buffer, 1); };

  if (page == report_page::kMain) {
    getReportPageFileName(reportPage.pagePath, report_page::kMain, 1, 0);
    beginReportPage();
    writeSummaryPage();
  } else if (page <= -2 && page >= -6) {
    beginReportPage();
    switch (page) {
      case report_page::kByMessage:
        reportWriters.byMessage(*this, buffer);
        break;
      case report_page::kDuplicateDescriptions:
        reportWriters.duplicates(*this, buffer, 2);
        break;
      case report_page::kDuplicateTitles:
        reportWriters.duplicates(*this, buffer, 1);
        break;
      case report_page::kImportant:
        reportWriters.importantMessages(*this, buffer);
        break;
      default:
        reportWriters.masterLink(*this, buffer);
    }
  } else {
    // 4: the targets of the page (of the whole run for a one-file report).
    if (!temporaryTargets) throw Exception(u"BatchWizardJobClass::reports_Compile2(): array is NULL");
    const uint32_t slots = temporaryTargets->indexedMode ? temporaryTargets->allocated : temporaryTargets->inarray;
    bool first = true;
    for (uint32_t i = 0; i < slots; ++i) {
      BatchTarget* target = temporaryTargets->items[i];
      if (!target) continue;
      if (page >= 1 && target->reportPage != page) continue;
      if (target->flags & BatchTarget::kHandled) {
        ++reportedTargetCount;
        if (isTargetReported(target)) {
          scriptCurrentTarget = target;
          if (first) {
            first = false;
            getReportPageFileName(reportPage.pagePath, page, 1, 0);
            beginReportPage();
            if (optionFlags.load() & 0x8000) writeSummaryPage();
            if (tool == 8)
              buffer.addText(u"\n<h2><a id=\"spellcheckreports\">Spell Check Reports</a></h2>\n\n", 0);
            else if (tool == 7)
              buffer.addText(u"\n<h2><a id=\"linkreports\">Link Reports</a></h2>\n\n", 0);
            else if (tool == 1)
              buffer.addText(u"\n<h2><a id=\"validationreports\">Validation Reports</a></h2>\n\n", 0);
            flush();
          }
          if (!target->reportFragment) target->reportFragment = std::make_unique<FileStoreW>();
          target->reportFragment->addText(u"", 0);
          if (linkCheck) reportWriters.linkReport(*this, *target);
          buffer.appendLinesFrom(target->reportFragment->lines);
          addPageFootLinks(buffer, 0);
        }
        // The target's work data goes as soon as it had its turn.
        target->releaseWorkData();
      }
      if (buffer.getLineCount() >= 1001) flush();
    }
    scriptCurrentTarget = nullptr;
    // 5: the separate reports as sections of a one-file report.
    if (page == report_page::kOneFile) {
      beginReportPage();
      if (tool == 1 && (second & 0x4000)) reportWriters.byMessage(*this, buffer);
      if (linkCheck && (second & 0x40)) reportWriters.masterLink(*this, buffer);
      if (tool == 1 && (second & 0x100)) reportWriters.duplicates(*this, buffer, 2);
      if (tool == 1 && (second & 0x80)) reportWriters.duplicates(*this, buffer, 1);
      if (second & 0x10) reportWriters.importantMessages(*this, buffer);
    }
  }
  // 6: the page end; the file replaces the old page.
  if (!reportPage.pageStarted) return;  // a numbered page without a shown target writes no file
  endReportPage();
  flush();
  finishReportPage(true);
}
