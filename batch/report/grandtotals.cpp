// What a report shows about the run as a whole: the Grand Totals table of the main summary page
// (or of a one-file report), and the texts of _JOB members the pages show. Numbers are written
// without the locale.
#include <chrono>
#include <cstdio>
#include <string>

#include "app/editorapplication.h"
#include "batch/batchjob.h"
#include "batch/report/reportpages.h"
#include "core/datetimetext.h"
#include "core/strcut.h"
#include "script/variablearraystore.h"

namespace {

// "%.1f" of a share in percent, with "." whatever the locale.
std::u16string percentText(uint32_t part, uint32_t whole) {
  const double value = static_cast<double>(part) / static_cast<double>(whole) * 100.0;
  // Rounded as "%.1f" rounds, built from integers so that no locale takes part.
  char buffer[64];
  const long long tenths = static_cast<long long>(value * 10.0 + 0.5);
  std::snprintf(buffer, sizeof buffer, "%lld.%lld%%", tenths / 10, tenths % 10);
  const std::string text(buffer);
  return std::u16string(text.begin(), text.end());
}

uint64_t nowTick() {
  if (editorApplication) return editorApplication->tickCount();
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace

void BatchJob::appendJobVariableText(const char16_t* key, StrStoreW& out) {
  std::lock_guard<std::recursive_mutex> hold(scriptLock);
  VariableStore& job = interpreter.globals.getOrAddValue(u"_JOB", 4)->value;
  if (!job.isArray() || !job.array || !key) return;
  uint32_t index = 0;
  if (!job.array->findKey(&index, key, 0)) return;
  VariableStore* value = job.array->elementAt(index);
  if (!value) return;
  if (value->type != VariableStore::typeString && value->type != VariableStore::typeInteger &&
      value->type != VariableStore::typeFloat)
    return;
  const StrStoreW* text = value->getText();
  if (!text || text->isEmpty()) return;
  const std::u16string_view view = text->view();
  if (view.find_first_of(u"\"&<>") == std::u16string_view::npos) {
    out += *text;
    return;
  }
  StrStoreW escaped(0, size_t(0));
  escaped.htmlEscape(*text, nullptr, 0);
  out += escaped;
}

void BatchJob::writeGrandTotalsTable(StrStoreW& out, int page) {
  out.setString(u"");
  if (!(optionFlags.load() & 0x08000000) || (page != report_page::kMain && page != report_page::kOneFile)) return;
  const int32_t linkCheck = linkCheckSwitch();
  const uint32_t processed = validatedTargetCount.load();
  const bool checkTool = tool == 7 || tool == 8;
  std::u16string table = u"\n<h2><a id=\"grandtotalsreport\">Grand Totals Report</a></h2>\n\n";
  table += u"<table class=\"grandtotal\">\n";
  table +=
      u"<tr><th scope=\"col\">&nbsp;</th><th scope=\"col\"># of docs with</th><th scope=\"col\">% of docs "
      u"with</th><th scope=\"col\">Total number of</th></tr>\n";
  const std::u16string cell = u"</td><td class=\"grandtotaldata1\">";
  auto row = [&](const char16_t* anchor, const char16_t* label, uint32_t with, const int64_t* total) {
    table += u"<tr><td><a href=\"#";
    table += anchor;
    table += u"\">";
    table += label;
    table += u"</a>" + cell + reportDecimal(with) + cell + (processed == 0 ? u"-" : percentText(with, processed));
    if (total)
      table += cell + reportDecimal(*total) + u"</td></tr>\n";
    else
      table += u"</td><td class=\"grandtotaldata1\">-</td></tr>\n";
  };
  const int64_t errors = static_cast<int32_t>(totalErrorCount.load());
  const int64_t warnings = static_cast<int32_t>(totalWarningCount.load());
  const int64_t badLinks = static_cast<int32_t>(totalBadLinkCount.load());
  if (!checkTool || errors > 0) row(u"docswitherrors", u"Errors", errorDocumentCount.load(), &errors);
  if (!checkTool || warnings > 0) row(u"docswithwarnings", u"Warnings", warningDocumentCount.load(), &warnings);
  if (!checkTool || cleanDocumentCount.load() != processed)
    row(u"docswithnoerrorsorwarnings", u"No errors or warnings", cleanDocumentCount.load(), nullptr);
  if (linkCheck != 0 || badLinks > 0) row(u"docswithbadlinks", u"Bad links", badLinkDocumentCount.load(), &badLinks);

  const uint64_t end = nowTick();
  endTick = end;
  const uint64_t elapsed = end - startTick.load();
  const float seconds = static_cast<float>(elapsed) / 1000.0f;
  StrStoreW duration(0, size_t(0));
  formatDuration(duration, static_cast<int>(seconds * 1000.0f));
  table += u"<tr><td>Total documents processed</td><td class=\"grandtotaldata2\" colspan=\"3\">";
  table += reportDecimal(processed);
  table += pluralizeWord(u" document", static_cast<int>(processed)).toU16String();
  table += u" in ";
  table += duration.view();
  table += u"</td></tr>\n";
  StrStoreW created(u"<tr><td>Report created</td><td class=\"grandtotaldata2\" colspan=\"3\">");
  appendJobVariableText(u"startdate", created);
  created += u" at ";
  appendJobVariableText(u"starttime", created);
  created += u"</td></tr>\n";
  table += created.view();
  table += u"</table>\n";
  out.setString(table.c_str());
}
