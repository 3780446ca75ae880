// The By Message report: every distinct error and warning of a Validate run, in the order the run
// first met them, each with the targets it occurred on (at most 100 listed, the rest counted),
// linked to their sections of the report.
#include <string>

#include "batch/batchjob.h"
#include "batch/report/reportpages.h"
#include "batch/results/targetresults.h"

namespace {

// Appends a copy of text to store as its lines (flags as FileStoreW::addText).
void addLine(FileStoreW& store, const StrStoreW& text, unsigned flags) {
  StrStoreW* copy = new StrStoreW(&text, StrStoreW::exactSize);
  store.addText(&copy, flags);
}

}  // namespace

void formatReportMessageText(StrStoreW& out, const StrStoreW& text, int32_t messageId, uint32_t flags) {
  const StrStoreW source(text);
  const char16_t* raw = source.c_str();
  appendMsgId(out, raw, messageId, flags);
}

void BatchJob::reports_CompileByMessage_HTML(FileStoreW& page) {
  if (!messageEntries) {
    messageEntries = std::make_unique<ByMessageEntryList>();
    messageEntries->owner = this;
  }
  ByMessageWork work;
  const bool oneFile = currentReportPage == report_page::kOneFile;
  if (oneFile) page.addText(u"\n<h1 class=\"title\"><a id=\"bymessagereport\">By Message Report</a></h1>\n", 0);
  if (optionFlags2.load() & 0x20000) work.flags |= 0x02;
  struct Section {
    int32_t kind;
    const char16_t* list;
    const char16_t* heading;
  } sections[] = {
      {1, u"<ol class=\"bymsg_errors\">", u"\n<h2 class=\"bymsg_header\">Errors ("},
      {2, u"<ol class=\"bymsg_warnings\">", u"\n<h2 class=\"bymsg_header\">Warnings ("},
  };
  for (const Section& section : sections) {
    work.sectionLines.addText(section.list, 0);
    work.kind = section.kind;
    const uint32_t written = reports_CompileByMessage_Entries(work);
    work.sectionLines.addText(u"</ol>\n", 0);
    // The heading with the count goes before the list it counts.
    page.addText((section.heading + reportDecimal(written) + u")</h2>\n\n").c_str(), 0);
    page.appendLinesFrom(work.sectionLines.lines);
    work.sectionLines.clear();
  }
  addPageFootLinks(work.sectionLines, oneFile ? 4 : 0);
  page.appendLinesFrom(work.sectionLines.lines);
  work.sectionLines.clear();
}

uint32_t BatchJob::reports_CompileByMessage_Entries(ByMessageWork& work) {
  if (!messageEntries) return 0;
  const char16_t* itemClass = (work.kind & 0x01) ? u" class=\"error\"" : u" class=\"warning\"";
  PointerArrayManagerT<ByMessageEntry>& entries = messageEntries->entries;
  const uint32_t slots = entries.indexedMode ? entries.allocated : entries.inarray;
  uint32_t count = 0;
  StrStoreW escaped(0, size_t(512));
  for (uint32_t i = 0; i < slots; ++i) {
    const ByMessageEntry* entry = entries.items[i];
    if (!entry) continue;
    if ((work.kind & 0x01) ? entry->kind != 1 : ((work.kind & 0x02) && entry->kind != 2)) continue;
    ++count;
    work.line.setString(u" <li");
    work.line += itemClass;
    work.line += u"><span>";
    addLine(work.sectionLines, work.line, FileStoreW::kAddLeaveOpen);
    formatReportMessageText(work.line, entry->text, entry->messageId, work.flags);
    work.line += u"</span>";
    addLine(work.sectionLines, work.line, 0);
    work.sectionLines.addText(u"  <ol>", 0);
    const PointerArrayManagerT<BatchTarget>& targets = entry->targets;
    for (uint32_t k = 0; k < targets.inarray; ++k) {
      const BatchTarget* target = targets.items[k];
      if (!target) continue;
      work.line.setString(u"   <li><a href=\"");
      target->appendReportLink(work.link, currentReportPage);
      work.line += escaped.htmlEscape(work.link, nullptr, 0);
      work.line += u"\">";
      target->getDisplayName(work.name);
      work.line += escaped.htmlEscape(work.name, nullptr, 4);
      work.line += u"</a></li>";
      addLine(work.sectionLines, work.line, 0);
    }
    if (entry->overflowCount != 0) {
      const uint32_t listed = targets.inarray;
      work.sectionLines.addText((u"   <li>&#x26a0; NOTE: Target list limited to first " + reportDecimal(listed) +
                                 u" of " + reportDecimal(entry->overflowCount + listed) + u" targets.</li>")
                                    .c_str(),
                                0);
    }
    work.sectionLines.addText(u"  </ol>", 0);
    work.sectionLines.addText(u" </li>\n", 0);
  }
  return count;
}
