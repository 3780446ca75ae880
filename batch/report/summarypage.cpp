// The summary of a report page: the Other Reports list, the Summary Report heading and the
// numbered lists of the page's documents by result. Links are the relative URLs of the page names
// (escaped in their attribute); display names are escaped.
#include <string>

#include "app/editorapplication.h"
#include "app/enginebinding.h"
#include "app/runtimestate.h"
#include "batch/batchjob.h"
#include "batch/report/reportpages.h"
#include "core/strcut.h"

namespace {

std::u16string escaped(const StrStoreW& text, int flags) {
  StrStoreW out(0, size_t(0));
  out.htmlEscape(text, nullptr, flags);
  return out.toU16String();
}

std::u16string plural(const char16_t* word, int64_t count) {
  return pluralizeWord(word, static_cast<int>(count)).toU16String();
}

// One list: "<ul>", its items, "</ul>"; nothing when empty.
void writeList(FileStoreW& summary, const std::vector<std::u16string>& items) {
  if (items.empty()) return;
  summary.addText(u"<ul>", 0);
  for (const std::u16string& item : items) summary.addText(item.c_str(), 0);
  summary.addText(u"</ul>", 0);
}

}  // namespace

std::u16string linkCheckStoppedParagraph(const BatchJob& job) {
  const int32_t total = job.linksWhenStopped.load();
  if (total < 0) return {};
  return u"<p class=\"linkcheckstopped\">Link checking was stopped: " +
         reportDecimal(job.linksCheckedWhenStopped.load()) + u" of " + reportDecimal(total) +
         u" links checked. The bad links and warnings listed are those of the links checked.</p>\n";
}

void BatchJob::writeSummaryPage() {
  const int page = currentReportPage;
  const bool complete = page == report_page::kOneFile || page == report_page::kMain ||
                        (page == 1 && reportPageCount == 2);
  const uint32_t second = optionFlags2.load();
  const bool validate = tool == 1;
  const bool byMessage = validate && messageEntries && (second & 0x4000);
  const bool descriptions = validate && (second & 0x100);
  const bool titles = validate && (second & 0x80);
  const bool masterLink = linkCheckSwitch() != 0 && (second & 0x40);
  const bool important = (second & 0x10) != 0;
  FileStoreW summary;
  if (complete && (byMessage || descriptions || titles || masterLink || important)) {
    summary.addText(u"\n<h2><a id=\"otherreports\">Other Reports</a></h2>\n", 0);
    summary.addText(u"<ul>", 0);
    StrStoreW link(0, size_t(512));
    auto entry = [&](int code, const std::u16string& text) {
      getReportPageFileName(link, code, 1, 5);
      summary.addText((u"<li><a href=\"" + escaped(link, 0) + u"\">" + text + u"</a></li>").c_str(), 0);
    };
    if (byMessage) entry(report_page::kByMessage, u"By Message Report (" + reportDecimal(messageEntries->entries.inarray) + u")");
    if (descriptions)
      entry(report_page::kDuplicateDescriptions,
            u"Duplicate Meta Descriptions Report" +
                (duplicateDescriptionGroups >= 0 ? u" (" + reportDecimal(duplicateDescriptionGroups) + u")" : u""));
    if (titles)
      entry(report_page::kDuplicateTitles,
            u"Duplicate Page Titles Report" +
                (duplicateTitleGroups >= 0 ? u" (" + reportDecimal(duplicateTitleGroups) + u")" : u""));
    if (masterLink) entry(report_page::kMasterLink, u"Master Link Report");
    if (important) {
      // The important lines still waiting for the window are counted too.
      handPendingLinesToWindow();
      uint32_t count;
      {
        std::lock_guard<std::recursive_timed_mutex> hold(importantMessagesLock);
        count = importantMessages.inarray;
      }
      entry(report_page::kImportant, u"Important Messages/Errors From Job Run (" + reportDecimal(count) + u")");
    }
    summary.addText(u"</ul>", 0);
  }
  summary.addText((std::u16string(u"\n<h2><a id=\"summaryreport\">Summary Report ") +
                   (complete ? u"(Complete)" : u"(Partial)") + u"</a></h2>\n\n")
                      .c_str(),
                  0);
  if (const std::u16string stopped = linkCheckStoppedParagraph(*this); !stopped.empty())
    summary.addText(stopped.c_str(), 0);
  writeSummaryDocumentLists(summary);
  reportPage.pageBuffer->appendLinesFrom(summary.lines);
}

void BatchJob::writeSummaryDocumentLists(FileStoreW& summary) {
  if (tool != 1 && tool != 7 && tool != 8) return;
  const int page = currentReportPage;
  const uint32_t first = optionFlags.load();
  const bool listAll = (first & 0x4000000) != 0;
  const bool alwaysLinks = (first & 0x100) != 0;
  const bool errorsOnly = (first & 0x08) != 0;
  const bool linkCheck = linkCheckSwitch() != 0;
  std::vector<std::u16string> badLinks, errors, warnings, clean, noBadLinks, misspelled, noMisspellings;
  uint32_t cleanNotListed = 0, noBadLinksNotListed = 0;
  // A plain document is linked unless sections are written only for findings (then only with its
  // link report).
  const bool plainLinked = !errorsOnly || (linkCheck && alwaysLinks);
  StrStoreW link(0, size_t(512)), name(0, size_t(512));
  if (temporaryTargets) {
    const uint32_t slots = temporaryTargets->indexedMode ? temporaryTargets->allocated : temporaryTargets->inarray;
    for (uint32_t i = 0; i < slots; ++i) {
      BatchTarget* target = temporaryTargets->items[i];
      if (!target || (page >= 1 && target->reportPage != page)) continue;
      if (!(target->flags & BatchTarget::kHandled) || (target->flags2 & BatchTarget::kNotProcessed) ||
          (target->flags & BatchTarget::kFolder))
        continue;
      // A target handled without processing it (a redirect to a page that is a target of the job
      // itself) is that page, which is listed as itself.
      if (!(target->flags & BatchTarget::kProcess)) continue;
      target->appendReportLink(link, page);
      target->getDisplayName(name);
      const std::u16string start = u"<li><a href=\"" + escaped(link, 0) + u"\">" + escaped(name, 4);
      auto plainItem = [&](bool linked) {
        return linked ? start + u"</a></li>" : u"<li>" + escaped(name, 4) + u"</li>";
      };
      if (target->badLinks > 0) badLinks.push_back(start + u"</a> (" + reportDecimal(target->badLinks) + u")</li>");
      if (tool == 7 && target->getResultCount(0x20) == 0) {
        if (listAll || (page >= 1 && alwaysLinks))
          noBadLinks.push_back(plainItem(alwaysLinks));
        else
          ++noBadLinksNotListed;
      }
      if (tool == 8) {
        if (target->misspellings > 0 || target->repeatedWords > 0) {
          std::u16string item = start + u"</a> (" + reportDecimal(target->misspellings) + u" unique " +
                                plural(u"misspelling", target->misspellings);
          if (target->repeatedWords >= 0)
            item += u", " + reportDecimal(target->repeatedWords) + u" repeated " + plural(u"word", target->repeatedWords);
          misspelled.push_back(item + u")</li>");
        } else {
          noMisspellings.push_back(plainItem(plainLinked));
        }
      }
      if (tool == 1) {
        if (target->errors > 0) {
          errors.push_back(start + u"</a> (" + reportDecimal(target->errors) + u"), [and " + reportDecimal(target->warnings) +
                           u" " + plural(u"warning", target->warnings) + u"]</li>");
        } else if (target->warnings > 0) {
          warnings.push_back(start + u"</a> (" + reportDecimal(target->warnings) + u")</li>");
        } else if (listAll || (page >= 1 && plainLinked)) {
          clean.push_back(plainItem(plainLinked));
        } else {
          ++cleanNotListed;
        }
      }
    }
  }
  auto notice = [](uint32_t count) {
    return u"<li>" + reportDecimal(count) + plural(u" document", count) +
           u" not listed here because the reporting option to do so was not enabled.</li>";
  };
  auto count = [](const std::vector<std::u16string>& list) { return reportDecimal(static_cast<int64_t>(list.size())); };
  if (tool == 1) {
    summary.addText((u"<h3><a id=\"docswitherrors\">1. Documents with errors (" + count(errors) + u" listed)</a></h3>\n")
                        .c_str(),
                    0);
    writeList(summary, errors);
    summary.addText(
        (u"<h3><a id=\"docswithwarnings\">2. Documents with warnings (" + count(warnings) + u" listed)</a></h3>").c_str(),
        0);
    writeList(summary, warnings);
    summary.addText((u"\n<h3><a id=\"docswithnoerrorsorwarnings\">3. Documents with no errors or warnings (" +
                     count(clean) + u" listed)</a></h3>\n")
                        .c_str(),
                    0);
    if (cleanNotListed > 0) clean.push_back(notice(cleanNotListed));
    writeList(summary, clean);
    if (linkCheck) {
      summary.addText((u"\n<h3><a id=\"docswithbadlinks\">4. Documents with bad links (" + count(badLinks) +
                       u" listed)</a></h3>\n")
                          .c_str(),
                      0);
      writeList(summary, badLinks);
    }
    summary.addText(u"", 0);
  } else if (tool == 7) {
    summary.addText(
        (u"<h3><a id=\"docswithbadlinks\">1. Documents with bad links (" + count(badLinks) + u" listed)</a></h3>\n")
            .c_str(),
        0);
    writeList(summary, badLinks);
    summary.addText(u"\n<h3><a id=\"docswithnobadlinks\">2. Documents that do not have bad links</a></h3>\n", 0);
    if (noBadLinksNotListed > 0) noBadLinks.push_back(notice(noBadLinksNotListed));
    writeList(summary, noBadLinks);
    summary.addText(u"", 0);
  } else {
    int32_t handle = engineHandle.load();
    if (handle < 0) {
      RuntimeState* state = appEngineState();
      handle = state ? RuntimeState::editorJobHandleOrNew(state) : -1;
    }
    const bool repeated = QEL.QELGetFlag && QEL.QELGetFlag(handle, 1035, 0x20) != 0;
    summary.addText(repeated ? u"<h3><a id=\"docswithmisspellings\">1. Documents with possible misspellings or repeated "
                               u"words</a></h3>\n"
                             : u"<h3><a id=\"docswithmisspellings\">1. Documents with possible misspellings</a></h3>\n",
                    0);
    writeList(summary, misspelled);
    summary.addText(repeated ? u"\n<h3><a id=\"docswithnomisspellings\">2. Documents with no found possible "
                               u"misspellings or repeated words</a></h3>\n"
                             : u"\n<h3><a id=\"docswithnomisspellings\">2. Documents with no found possible "
                               u"misspellings</a></h3>\n",
                    0);
    writeList(summary, noMisspellings);
    if (linkCheck) {
      summary.addText(u"\n<h3><a id=\"docswithbadlinks\">3. Documents with bad links</a></h3>\n", 0);
      writeList(summary, badLinks);
      summary.addText(u"", 0);
    }
  }
}
