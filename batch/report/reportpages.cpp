// The frame of every report page: the page names and links, the navigation bar, the page-foot
// links, the head with its style, the page start and the page end with the footer and the script
// elements. A page is written whole: its text goes to a temporary file beside the page, created
// exclusively, which replaces the page only once it is finished; a failed write removes it and
// keeps the old page. Links between pages are relative URLs, percent-encoded.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/productfacts.h"
#include "app/targetlistoptions.h"
#include "batch/batchjob.h"
#include "batch/report/reportpages.h"
#include "platform/utf8text.h"
#include "script/variablearraystore.h"

namespace {

// A name as a relative URL: every UTF-8 byte outside A-Z a-z 0-9 - . _ ~ as %XX.
std::u16string percentEncoded(std::u16string_view name) {
  const std::string bytes = orvane::platform::utf16ToUtf8(name).value_or(std::string());
  static const char kHex[] = "0123456789ABCDEF";
  std::u16string out;
  for (unsigned char c : bytes) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += char16_t(c);
    } else {
      out += u'%';
      out += char16_t(kHex[c >> 4]);
      out += char16_t(kHex[c & 15]);
    }
  }
  return out;
}

const char16_t* separateSuffix(int page) {
  switch (page) {
    case report_page::kImportant:
      return kImportantMessagesSuffix;
    case report_page::kDuplicateTitles:
      return kDuplicatePageTitlesSuffix;
    case report_page::kDuplicateDescriptions:
      return kDuplicateMetaDescriptionsSuffix;
    case report_page::kByMessage:
      return kByMessageSuffix;
    default:
      return nullptr;
  }
}

const char16_t* separateAnchor(int page) {
  switch (page) {
    case report_page::kMasterLink:
      return u"#masterlinkreport";
    case report_page::kImportant:
      return u"#importantmsgs";
    case report_page::kDuplicateTitles:
      return u"#duppagetitlereport";
    case report_page::kDuplicateDescriptions:
      return u"#dupmetadescreport";
    case report_page::kByMessage:
      return u"#bymessagereport";
    default:
      return nullptr;
  }
}

// The text of a member of _JOB["report"]: a string's text, a number's text; false for any other
// value, a missing member or a "report" that is not an array. The caller holds the script lock.
bool reportMemberText(VariableStore& job, const char16_t* key, std::u16string& out) {
  if (!job.isArray() || !job.array) return false;
  uint32_t index = 0;
  if (!job.array->findKey(&index, u"report", 0)) return false;
  VariableStore* report = job.array->elementAt(index);
  if (!report || !report->isArray() || !report->array || !report->array->findKey(&index, key, 0)) return false;
  VariableStore* value = report->array->elementAt(index);
  if (!value || (value->type != VariableStore::typeString && value->type != VariableStore::typeInteger &&
                 value->type != VariableStore::typeFloat))
    return false;
  const StrStoreW* text = value->getText();
  out = text ? text->toU16String() : std::u16string();
  return true;
}

int writeBufferLines(FileStoreW& lines, FILE* file, unsigned flags) { return lines.writeFile(file, nullptr, flags); }

}  // namespace

std::u16string reportDecimal(int64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

JobFileRecord::~JobFileRecord() {
  if (tempFile) {
    std::fclose(tempFile);
    ::unlink(tempPath.c_str());
  }
}

void JobFileRecord::reset() {
  pageLabel.setString(u"");
  navigationBar.setString(u"");
  pageTitle.setString(u"");
  pageEnd.clear();
  footerText.setString(u"");
  pageStarted = false;
}

int32_t BatchJob::reportsPerPage() const {
  const BatchWizardJobOptions* options = jobOptions ? jobOptions.get() : appBatchJobOptions();
  const int32_t perPage = options ? options->reportsPerPage : 10;
  return perPage < 1 ? 1 : perPage;
}

int32_t BatchJob::reportPageCountFor(uint32_t assignments) const {
  if (assignments == 0) return 1;
  return static_cast<int32_t>((assignments - 1) / static_cast<uint32_t>(reportsPerPage())) + 2;
}

StrStoreW& BatchJob::getReportPageFileName(StrStoreW& out, int page, int withExtension, int flags) {
  // 1: a separate report's anchor in a one-file report.
  if ((flags & 4) && currentReportPage == report_page::kOneFile && page <= -2 && page >= -6) {
    out.setString(separateAnchor(page));
    return out;
  }
  // 2: base name (link form) or base path.
  std::u16string name = (flags & 1) ? reportBaseName.toU16String() : reportBase.toU16String();
  out.setString(u"");
  if (name.empty()) return out;
  const std::u16string ext = reportFileNameExt().toU16String();
  // 4: the page's part of the name.
  if (flags & 2) {
    name += u"*";
  } else if (const char16_t* suffix = separateSuffix(page)) {
    name += suffix;
  } else if (page == report_page::kMasterLink) {
    if (linkCheckSwitch() == 0 || !(optionFlags2.load() & 0x40)) return out;
    name += kMasterLinkReportSuffix;
  } else if (page >= 1) {
    name += reportDecimal(page);
  }
  // 5: the extension.
  if (withExtension == 1 && !ext.empty()) name += u"." + ext;
  if ((flags & 1) && !(flags & 2)) name = percentEncoded(name);
  out.setString(name.c_str());
  return out;
}

void BatchJob::buildNavBar(StrStoreW& out, int currentPage) {
  out.setString(u"");
  if (!(optionFlags.load() & 0x10)) return;
  const uint32_t assignments = reportPageCounter.load();
  if (assignments == 0) {
    reportPageCount = 1;
    out.setString(u"<p class=\"navbar\">0 page report (summary page only)</p>");
    return;
  }
  reportPageCount = reportPageCountFor(assignments);
  const int32_t count = reportPageCount;
  const int32_t last = count - 1;
  const BatchWizardJobOptions* options = jobOptions ? jobOptions.get() : appBatchJobOptions();
  int32_t spread = options ? options->reportNavSpread : 3;
  if (spread < 0) spread = 0;
  int32_t lo = currentPage - spread, hi = currentPage + spread;
  if (lo < 1) {
    hi += 1 - lo;
    lo = 1;
  }
  if (hi > last) {
    lo -= hi - last;
    hi = last;
  }
  if (lo < 1) lo = 1;

  std::u16string bar = u"<p class=\"navbar\">" + reportDecimal(last) + u" page report: ";
  const std::u16string separator = u"&#x2009;&bull;&#x2009;";
  StrStoreW name(0, size_t(0));
  auto link = [&](int page, const std::u16string& end) {
    getReportPageFileName(name, page, 1, 1);
    bar += u"<a href=\"" + name.toU16String() + end;
  };
  auto item = [&](bool linked, int page, const std::u16string& end, const std::u16string& plain) {
    if (linked)
      link(page, end);
    else
      bar += plain;
  };
  item(currentPage >= 1, currentPage - 1, u"\"><span class=\"navbarlink\">&laquo;&nbsp;Prev</span></a>",
       u"<span class=\"navbarnolink\">&laquo;&nbsp;Prev</span>");
  bar += separator;
  item(currentPage != 0, 0, u"#top\"><span class=\"navbarlink\">Summary</span></a>",
       u"<span class=\"navbarnolink\">Summary</span>");
  bar += separator;
  item(currentPage != 1, 1, u"\"><span class=\"navbarlink\">First</span></a>",
       u"<span class=\"navbarnolink\">First</span>");
  bar += separator;
  auto number = [&](bool linked, int k) {
    item(linked, k, u"\"><span class=\"navbarlink\">" + reportDecimal(k) + u"</span></a>",
         u"<span class=\"navbarnolink\">" + reportDecimal(k) + u"</span>");
    bar += separator;
  };
  if (lo >= 6) number(true, lo / 2);
  for (int32_t k = lo; k <= hi; ++k) number(k != currentPage, k);
  if (count - hi >= 6) number(true, hi + (count - hi) / 2);
  item(currentPage != last, last, u"\"><span class=\"navbarlink\">Last&nbsp;(" + reportDecimal(last) + u")</span></a>",
       u"<span class=\"navbarnolink\">Last&nbsp;(" + reportDecimal(last) + u")</span>");
  bar += separator;
  bool next = currentPage + 1 < count && currentPage != report_page::kMasterLink;
  if (next) next = !getReportPageFileName(name, currentPage + 1, 1, 1).isEmpty();
  item(next, currentPage + 1, u"\"><span class=\"navbarlink\">Next&nbsp;&raquo;</span></a>",
       u"<span class=\"navbarnolink\">Next&nbsp;&raquo;</span>");
  bar += u"</p>";
  out.setString(bar.c_str());
}

void BatchJob::addPageFootLinks(FileStoreW& page, unsigned flags) {
  StrStoreW& links = reportNavigationTexts[0];
  StrStoreW& text = reportNavigationTexts[1];
  StrStoreW& mainPage = reportNavigationTexts[2];
  links.setString(u"");
  text.setString(u"");
  mainPage.setString(u"");
  if (optionFlags.load() & 0x10) {
    getReportPageFileName(mainPage, report_page::kMain, 1, 1);
    links += u"[ <a href=\"";
    links += mainPage;
    links += u"#top\">Summary</a> ] ";
  }
  if (flags & 1) links += u"[ <a href=\"#masterlinkreport\">Master Link Report</a> ] ";
  if (flags & 2) links += u"[ <a href=\"#importantmsgs\">Important Messages Report</a> ] ";
  if (flags & 4) links += u"[ <a href=\"#bymessagereport\">By Message Report</a> ] ";
  text += u"\n<p class=\"reportfooter\">";
  text += links;
  text += u"[ <a href=\"#top\">To the top</a> ]</p>\n\n";
  page.addText(text.c_str(), 0);
}

void BatchJob::writeReportPageHead(StrStoreW& out) {
  std::u16string head = u"<!DOCTYPE html>\n\n";
  head += u"<!-- Created by ";
  head += product::kName;
  head += u" v";
  head += product::kVersionYear;
  head += u" (";
  head += product::kVersionText;
  head += u"). Visit ";
  head += product::kHomePage;
  head += u" for more information. -->\n";
  head += u"<!-- ";
  head += product::kRightsNotice;
  head += u" -->\n";
  head += u"\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  head += reportPage.pageTitle.view();
  head += u"</title>\n";
  if (reportPage.useExternalStyleSheet)
    head += u"<link rel=\"stylesheet\" href=\"" + percentEncoded(cssFileName.view()) + u"\" type=\"text/css\">\n";
  else
    head += kDefaultReportStyle;
  head += u"</head>\n<body>\n<h1 class=\"title\"><a id=\"top\">";
  head += reportPage.pageLabel.view();
  head += u"Batch Wizard Report</a></h1>\n\n<div id=\"customareatop\"><!-- user customization area --></div>\n";
  out.setString(head.c_str());
}

void BatchJob::beginReportPage() {
  JobFileRecord& record = reportPage;
  if (record.pageStarted) return;
  record.pageStarted = true;
  const int page = currentReportPage;
  switch (page) {
    case report_page::kMain:
      record.pageLabel += u"[Summary Page] ";
      break;
    case report_page::kMasterLink:
      record.pageLabel += u"[Master Link Report] ";
      break;
    case report_page::kImportant:
      record.pageLabel += u"[Important Messages Report] ";
      break;
    case report_page::kDuplicateTitles:
      record.pageLabel += u"[Duplicate Page Titles Report] ";
      break;
    case report_page::kDuplicateDescriptions:
      record.pageLabel += u"[Duplicate Meta Descriptions Report] ";
      break;
    case report_page::kByMessage:
      record.pageLabel += u"[By Message Report] ";
      break;
    default:
      if (page >= 1) record.pageLabel += (u"[Page " + reportDecimal(page) + u"] ").c_str();
  }
  record.useExternalStyleSheet = (jobFlags2.load() & kStyleSheetInUse) != 0;
  StrStoreW title(0, size_t(256));
  if (!targetListName.isEmpty()) {
    title += targetListName;
    title += u" - ";
  }
  title += u"Batch Wizard Report by ";
  title += product::kName;
  record.pageTitle.htmlEscape(title, nullptr, 0);

  FileStoreW start;
  StrStoreW scratch(0, size_t(512));
  writeReportPageHead(scratch);
  start.addText(scratch.c_str(), 0);
  buildNavBar(record.navigationBar, page);
  if (!record.navigationBar.isEmpty()) start.addText(record.navigationBar.c_str(), 0);
  writeGrandTotalsTable(scratch, page);
  if (!scratch.isEmpty()) start.addText(scratch.c_str(), 0);
  *record.pageBuffer = start;

  // The page's temporary file beside it, made new (no link followed); the page itself stays as it
  // is until the page is finished.
  record.writeFailed = false;
  if (record.tempFile) finishReportPage(false);
  const std::string target = orvane::platform::utf16ToUtf8(record.pagePath.view()).value_or(std::string());
  if (!target.empty()) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 16 && !record.tempFile; ++attempt) {
      char tag[24];
      std::snprintf(tag, sizeof tag, ".%012llx.tmp", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
      const std::string path = target + tag;
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        break;
      }
      // Held locked while it is written: a run into the same folder deletes only files nobody holds.
      (void)::flock(fd, LOCK_EX | LOCK_NB);
      record.tempFile = ::fdopen(fd, "wb");
      if (!record.tempFile) {
        ::close(fd);
        ::unlink(path.c_str());
        break;
      }
      record.tempPath = path;
    }
  }
  saveReportFile(record.pagePath, record.pageBuffer, 0);
}

void BatchJob::finishReportPage(bool written) {
  JobFileRecord& record = reportPage;
  if (!record.tempFile) {
    record.writeFailed = false;
    return;
  }
  FILE* file = record.tempFile;
  record.tempFile = nullptr;
  bool ok = std::fflush(file) == 0;
  ok = (::fsync(::fileno(file)) == 0 || errno == EINVAL || errno == EROFS) && ok;
  ok = std::fclose(file) == 0 && ok;
  const std::string target = orvane::platform::utf16ToUtf8(record.pagePath.view()).value_or(std::string());
  if (written && ok && !record.writeFailed && !target.empty() &&
      ::rename(record.tempPath.c_str(), target.c_str()) == 0) {
    // The folder's entry reaches the disk too.
    const std::string folder = target.substr(0, target.rfind('/') == std::string::npos ? 0 : target.rfind('/'));
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  } else {
    if (written && noteReportWriteFailure(record.pagePath.view())) {
      const std::u16string line = u"*** Error writing report file \"" + record.pagePath.toU16String() + u"\". ***";
      addJobMessage(1, line.c_str(), 0x02);
    }
    ::unlink(record.tempPath.c_str());
  }
  record.tempPath.clear();
  record.writeFailed = false;
}

StrStoreW* BatchJob::getReportScriptElements() {
  if (reportScriptTag) return reportScriptTag.get();
  reportScriptTag = std::make_unique<StrStoreW>(0, size_t(0));
  const bool documentRun = (startFlags.load() & kDocumentRun) != 0;
  const BatchWizardJobOptions* options = jobOptions ? jobOptions.get() : appBatchJobOptions();
  const std::u16string defaults = options ? options->defaultReportScripts.toU16String() : std::u16string();
  std::u16string list;
  if (documentRun)
    list = defaults;
  else if (listOptions)
    list = listOptions->reportScripts().toU16String();
  if (!list.empty() && list == u"(default)") list = documentRun ? std::u16string() : defaults;
  std::u16string out;
  size_t at = 0;
  while (at <= list.size()) {
    size_t end = list.find(u';', at);
    if (end == std::u16string::npos) end = list.size();
    std::u16string piece = list.substr(at, end - at);
    auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (!piece.empty() && space(piece.back())) piece.pop_back();
    size_t first = 0;
    while (first < piece.size() && space(piece[first])) ++first;
    piece.erase(0, first);
    if (!piece.empty()) {
      StrStoreW escaped(0, size_t(0));
      escaped.htmlEscape(StrStoreW(piece.c_str()), nullptr, 0);
      out += u"<script src=\"" + escaped.toU16String() + u"\"></script>\n";
    }
    at = end + 1;
  }
  reportScriptTag->setString(out.c_str());
  return reportScriptTag.get();
}

void BatchJob::endReportPage() {
  JobFileRecord& record = reportPage;
  record.pageEnd.clear();
  try {
    record.footerText = record.navigationBar;
    record.pageEnd.addText(record.footerText.c_str(), 0);
    std::u16string footer;
    bool haveFooter;
    {
      std::lock_guard<std::recursive_mutex> hold(scriptLock);
      haveFooter = reportMemberText(jobVariable(), u"footer", footer);
    }
    if (haveFooter) {
      record.pageEnd.addText(footer.c_str(), 0);
    } else {
      StrStoreW& text = record.footerText;
      text.setString(u"\n<!-- Begin default footer (can be changed in the Batch Wizard Options) -->\n");
      text += u"<p class=\"footer\">Report created by <a target=\"_blank\" title=\"Open ";
      text += product::kName;
      text += u" home page in a new window.\" href=\"";
      text += product::kHomePage;
      text += u"\">";
      text += product::kName;
      text += u" ";
      text += product::kVersionYear;
      text += u" (v";
      text += product::kVersionText;
      text += u")</a>.<br>\n";
      if (!targetListNameHtml.isEmpty()) {
        text += u"  Target list: ";
        text += targetListNameHtml;
        text += u"<br>\n";
      }
      text += u"  Created ";
      appendJobVariableText(u"startdate", text);
      text += u" at ";
      appendJobVariableText(u"starttime", text);
      text += u". ";
      text += product::kRightsNotice;
      text += u"</p>\n<!-- End default footer -->\n";
      record.pageEnd.addText(text.c_str(), 0);
    }
    std::u16string second;
    bool haveSecond;
    {
      std::lock_guard<std::recursive_mutex> hold(scriptLock);
      haveSecond = reportMemberText(jobVariable(), u"footer2", second);
    }
    if (haveSecond && !second.empty()) {
      record.pageEnd.addText(u"\n", 0);
      record.pageEnd.addText(second.c_str(), 0);
    }
    const StrStoreW* scripts = getReportScriptElements();
    if (scripts && !scripts->isEmpty()) {
      record.pageEnd.addText(u"\n", 0);
      record.pageEnd.addText(scripts->c_str(), 0);
    }
    record.pageEnd.addText(u"\n</body>\n</html>", 0);
  } catch (...) {
    record.pageBuffer->appendLinesFrom(record.pageEnd.lines);
    throw;
  }
  record.pageBuffer->appendLinesFrom(record.pageEnd.lines);
}

bool BatchJob::writeToPageInProgress(const StrStoreW& path, FileStoreW* page, unsigned flags) {
  JobFileRecord& record = reportPage;
  if ((!record.tempFile && !record.writeFailed) || path.view() != record.pagePath.view()) return false;
  const bool append = (flags & 1) != 0;
  const bool empty = page->getLineCount() == 0;
  if (record.tempFile) {
    const unsigned writeFlags =
        FileStoreW::kWriteUtf8 | FileStoreW::kWriteClearAfter | (append ? FileStoreW::kWriteAppend : 0u);
    auto writer = record.writeLines ? record.writeLines : writeBufferLines;
    if (writer(*page, record.tempFile, writeFlags) >= 0) return true;
    // The page cannot be written whole: the old page stays, and no temporary file is left.
    std::fclose(record.tempFile);
    record.tempFile = nullptr;
    ::unlink(record.tempPath.c_str());
    record.tempPath.clear();
    record.writeFailed = true;
  }
  // One line per file: later pieces of a page that failed add none.
  if (!noteReportWriteFailure(path.view())) return true;
  std::u16string line = append ? u"*** Error appending to report file \"" : u"*** Error writing report file \"";
  line += path.view();
  line += u"\". ";
  if (empty) line += u"The report file is empty. ";
  line += u"***";
  addJobMessage(1, line.c_str(), 0x02);
  return true;
}
