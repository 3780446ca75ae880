// The Master Link Report: the run's bad links and warning links, one line per link per document,
// sorted by status text, each list streamed to the page's file in chunks so that a long list is
// never built in memory whole.
#include <algorithm>
#include <cstdio>
#include <string>

#include "batch/batchjob.h"
#include "batch/report/reportpages.h"

namespace {

constexpr uint32_t kLinkAddresses = 0x100000;
constexpr uint32_t kChunkLines = 200;
constexpr std::u16string_view kErrorComputingPath = u"[error computing path]";

std::u16string decimalText(long long value, const char* format) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, value);
  std::u16string out;
  for (const char* p = buffer; *p; ++p) out += char16_t(*p);
  return out;
}

// The leading decimal number of a text (a sign allowed), 0 without digits.
long parseCount(std::u16string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  long value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = value * 10 + (text[i] - u'0');
    if (value > 0x7FFFFFFF) return negative ? -0x7FFFFFFF : 0x7FFFFFFF;
  }
  return negative ? -value : value;
}

// Appends a text from a record: as a link when asked and a report may link to it, else escaped.
void appendField(StrStoreW& out, std::u16string_view raw, bool link) {
  const StrStoreW text(raw);
  if (link) {
    text.makeLinkHtml(out, true, true);
  } else {
    StrStoreW escaped(0, size_t(0));
    escaped.htmlEscape(text, nullptr, 0);
    out += escaped;
  }
}

// The line of one record (status, link, linking document, count joined by CR LF); false when the
// record has fewer than three separators.
bool recordLine(const StrStoreW& record, bool linkOption, StrStoreW& line) {
  const std::u16string_view text = record.view();
  const size_t first = text.find(u"\r\n");
  if (first == std::u16string_view::npos) return false;
  const size_t second = text.find(u"\r\n", first + 2);
  if (second == std::u16string_view::npos) return false;
  const size_t third = text.find(u"\r\n", second + 2);
  if (third == std::u16string_view::npos) return false;
  const std::u16string_view status = text.substr(0, first);
  const std::u16string_view address = text.substr(first + 2, second - first - 2);
  const std::u16string_view linkedFrom = text.substr(second + 2, third - second - 2);
  const long count = parseCount(text.substr(third + 2));
  line.setString(u"<li><span class=\"mlr_status\">");
  appendField(line, status, false);
  line += u"</span>, ";
  appendField(line, address, linkOption && address.substr(0, kErrorComputingPath.size()) != kErrorComputingPath);
  line += u"<span class=\"mlr_linkedfrom\"> (linked from ";
  appendField(line, linkedFrom, linkOption);
  line += u")";
  if (count >= 2) line += (u" (" + decimalText(count, "%ld") + u")").c_str();
  line += u"</span></li>";
  return true;
}

}  // namespace

void BatchJob::reports_CompileMasterLinkReport_HTML(FileStoreW& page) {
  const bool oneFile = currentReportPage == report_page::kOneFile;
  try {
    if (oneFile) page.addText(u"\n<h1 class=\"title\"><a id=\"masterlinkreport\">Master Link Report</a></h1>\n", 0);
    page.addText(u"\n<p>NOTE: One line listed per link per document.</p>\n", 0);
    if (const std::u16string stopped = linkCheckStoppedParagraph(*this); !stopped.empty())
      page.addText(stopped.c_str(), 0);
    MasterLinkLists* lists = masterLinkLists.get();
    struct List {
      int which;
      const char16_t* heading;
      const char16_t* opening;
      const char16_t* none;
    } parts[] = {
        {1, u"\n<h2 class=\"mlr_header\"><a id=\"mlr_bad\">Bad Links (", u"\n<ul class=\"mlr_errors\">\n",
         u"\n<ul><li>No bad links to report.</li></ul>\n"},
        {2, u"\n<h2><a class=\"mlr_header\" id=\"mlr_warning\">Warning Links (", u"\n<ul class=\"mlr_warnings\">\n",
         u"\n<ul><li>No warning links to report.</li></ul>\n\n"},
    };
    for (const List& part : parts) {
      const uint32_t count = !lists ? 0 : part.which == 1 ? lists->badLinkCount : lists->warningLinkCount;
      const FileStoreW* store = !lists ? nullptr : part.which == 1 ? &lists->badLinks : &lists->warningLinks;
      page.addText((part.heading + decimalText(count, "%u") + u")</a></h2>\n").c_str(), 0);
      if (store && store->getLineCount() > 0) {
        page.addText(part.opening, 0);
        // What the page holds goes to the file before the list's lines.
        saveReportFile(reportPage.pagePath, &page, 1);
        reports_CompileMasterLinkList_HTML(part.which);
        page.addText(u"</ul>\n", 0);
        addPageFootLinks(page, oneFile ? 1 : 0);
      } else {
        page.addText(part.none, 0);
      }
    }
  } catch (const Exception& e) {
    StrStoreW line(u"2015090100 in reports_CompileMasterLinkReport_HTML(): ");
    line.appendObjectText(e);
    addJobMessage(1, line.c_str(), 0x83);
    if (masterLinkLists) {
      masterLinkLists->warningRecords.clear();
      masterLinkLists->badRecords.clear();
      masterLinkLists->warningLinks.clear();
      masterLinkLists->badLinks.clear();
    }
  }
}

void BatchJob::reports_CompileMasterLinkList_HTML(int which) {
  if (!masterLinkLists) return;
  FileStoreW& list = which == 1 ? masterLinkLists->badLinks : masterLinkLists->warningLinks;
  list.sortLinesNoCase();
  const bool linkOption = (optionFlags.load() & kLinkAddresses) != 0;
  const uint32_t total = list.lines.inarray;
  FileStoreW chunk;
  StrStoreW line(0, size_t(512));
  for (uint32_t start = 0; start <= total; start += kChunkLines) {
    chunk.clear();
    const uint32_t end = std::min(total, start + kChunkLines);
    for (uint32_t i = start; i < end; ++i) {
      const StrStoreW* record = list.lines.items[i];
      if (!record || !recordLine(*record, linkOption, line)) continue;
      StrStoreW* copy = new StrStoreW(&line, StrStoreW::exactSize);
      chunk.addText(&copy, 0);
    }
    // An empty last chunk (a multiple of 200 records) appends nothing.
    if (chunk.getLineCount() > 0) saveReportFile(reportPage.pagePath, &chunk, 1);
  }
}
