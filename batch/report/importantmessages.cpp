// The Important Messages report: the lines of the run's log that were errors or marked important,
// in the order the window stored them, written out in pieces so a long list never fills memory.
#include <mutex>
#include <string>

#include "batch/batchjob.h"
#include "batch/report/reportpages.h"
#include "core/urlrecordw.h"

namespace {

}  // namespace

void BatchJob::handPendingLinesToWindow() {
  if (pendingLineCount.load() <= 0) return;
  std::lock_guard<std::recursive_timed_mutex> hold(statusLock);
  if (jobThread.load() && window_) window_->runOnMainThread([this] { window_->updateFromJob(*this); });
}

void BatchJob::reports_CompileImportantMessages_HTML(FileStoreW& page) {
  const bool oneFile = currentReportPage == report_page::kOneFile;
  try {
    if (oneFile)
      page.addText(
          u"\n<h1 class=\"title\"><a id=\"importantmsgs\">Important Messages/Errors From Job Run</a></h1>\n", 0);
    // The lines still waiting go to the window first, which stores the important ones, so the
    // report lists them and its count is the summary's. The window stores them under the
    // message-log lock, so it must not be held here yet.
    handPendingLinesToWindow();
    std::lock_guard<std::recursive_timed_mutex> hold(importantMessagesLock);
    const uint32_t n = importantMessages.inarray;
    page.addText(
        (u"\n<h2 class=\"impmsgs_header\">Important Messages/Errors From Job Run (" + reportDecimal(n) + u")</h2>\n")
            .c_str(),
        0);
    if (n == 0) {
      page.addText(u"\n<p>No important messages/errors to report.</p>\n", 0);
      return;
    }
    page.addText(u"<ol class=\"importantmessages\">", 0);
    StrStoreW text(0, size_t(256));
    StrStoreW line(0, size_t(256));
    for (uint32_t i = 0; i < n; ++i) {
      const StringArrayItemW* item = importantMessages.items[i];
      if (!item || item->text.length == 0) continue;
      text.htmlEscape(item->text, nullptr, 4);
      makeLinkHtml(text, 2);
      line.setString(u"<li>");
      line += text;
      line += u"</li>";
      StrStoreW* copy = new StrStoreW(&line, StrStoreW::exactSize);
      page.addText(&copy, 0);
      if (page.getLineCount() > 1000) saveReportFile(reportPage.pagePath, &page, 1);
    }
    page.addText(u"</ol>\n", 0);
    addPageFootLinks(page, oneFile ? 2 : 0);
  } catch (const Exception& e) {
    StrStoreW line(u"2015090102 in reports_CompileImportantMessages_HTML(): ");
    line.appendObjectText(e);
    addJobMessage(1, line.c_str(), 0x83);
  }
}
