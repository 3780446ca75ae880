// The Duplicate Page Titles and Duplicate Meta Descriptions reports: the run's documents grouped by
// equal title or description (letter case ignored, accents counted), each group of two or more
// listed with links to its documents. One record per final address takes part.
#include <unicode/ucol.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/productfacts.h"
#include "batch/batchjob.h"
#include "batch/report/reportpages.h"

namespace {

// The root collator at secondary strength: case is ignored, accents are not. The one rule both the
// sort and the grouping use, so equal values always end up next to each other.
class TextCollator {
 public:
  TextCollator() {
    UErrorCode status = U_ZERO_ERROR;
    collator_ = ucol_open("", &status);
    if (U_FAILURE(status)) {
      if (collator_) ucol_close(collator_);
      throw Exception(u"The text collator could not be made.");
    }
    ucol_setStrength(collator_, UCOL_SECONDARY);
  }
  ~TextCollator() { ucol_close(collator_); }
  TextCollator(const TextCollator&) = delete;
  TextCollator& operator=(const TextCollator&) = delete;
  int compare(const StrStoreW& a, const StrStoreW& b) const {
    const UCollationResult r = ucol_strcoll(collator_, reinterpret_cast<const UChar*>(a.view().data()),
                                            static_cast<int32_t>(a.length),
                                            reinterpret_cast<const UChar*>(b.view().data()),
                                            static_cast<int32_t>(b.length));
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
  }

 private:
  UCollator* collator_ = nullptr;
};

const StrStoreW* valueOf(const PageTextRecord* record, int mode) {
  if (!record) return nullptr;
  return mode == 1 ? record->title.get() : record->metaDescription.get();
}

// Records with a value first, in collation order (the empty text first); records without one last.
int compareValues(const TextCollator& collator, const PageTextRecord* a, const PageTextRecord* b, int mode) {
  const StrStoreW* x = valueOf(a, mode);
  const StrStoreW* y = valueOf(b, mode);
  if (!x || !y) return (x == nullptr) - (y == nullptr);
  return collator.compare(*x, *y);
}

const StrStoreW& finalAddress(const PageTextRecord* record) {
  static const StrStoreW empty(0, size_t(0));
  if (!record || !record->target) return empty;
  const StrStoreW* address = record->target->getTargetOrRedirect();
  return address ? *address : empty;
}

// The records of the array in slot order, without empty slots.
std::vector<PageTextRecord*> recordsOf(PointerArrayManagerT<PageTextRecord>& records) {
  std::vector<PageTextRecord*> out;
  const uint32_t slots = records.indexedMode ? records.allocated : records.inarray;
  for (uint32_t i = 0; i < slots; ++i)
    if (records.items[i]) out.push_back(records.items[i]);
  return out;
}

// Puts the records back into the array's first slots; the others are emptied.
void storeRecords(PointerArrayManagerT<PageTextRecord>& records, const std::vector<PageTextRecord*>& ordered) {
  for (uint32_t i = 0; i < records.allocated; ++i) records.items[i] = i < ordered.size() ? ordered[i] : nullptr;
  records.indexedMode = false;
  records.inarray = static_cast<uint32_t>(ordered.size());
}

struct ModeTexts {
  const char16_t* title;
  const char16_t* list;
  const char16_t* none;
  const char16_t* noun;
  const char16_t* heading;
  const char16_t* valueClass;
  const char16_t* label;
  const char16_t* targetsClass;
};

const ModeTexts& textsOf(int mode, const char16_t* failure) {
  static const ModeTexts titles = {
      u"<h1 class=\"title\"><a id=\"duppagetitlereport\">Duplicate Page Titles</a></h1>",
      u"<ul class=\"dpt_titles\">",
      u"<li>No duplicate page titles to report (out of ",
      u" title",
      u"<h2 class=\"dpt_header\">Duplicate Page Titles (",
      u"dpt_title",
      u"Title: ",
      u"dpt_targets"};
  static const ModeTexts descriptions = {
      u"<h1 class=\"title\"><a id=\"dupmetadescreport\">Duplicate Meta Descriptions</a></h1>",
      u"<ul class=\"dmd_descriptions\">",
      u"<li>No duplicate meta descriptions to report (out of ",
      u" description",
      u"<h2 class=\"dmd_header\">Duplicate Meta Descriptions (",
      u"dmd_desc",
      u"Description: ",
      u"dmd_targets"};
  if (mode == 1) return titles;
  if (mode == 2) return descriptions;
  throw Exception(failure);
}

}  // namespace

void BatchJob::prepareDupCheckRecords() {
  if (titleDescriptionRecords) {
    PointerArrayManagerT<PageTextRecord>& records = *titleDescriptionRecords;
    std::vector<PageTextRecord*> ordered = recordsOf(records);
    // Stable, so that of several records with one final address the first one made survives.
    std::stable_sort(ordered.begin(), ordered.end(), [](const PageTextRecord* a, const PageTextRecord* b) {
      return finalAddress(a).view() < finalAddress(b).view();
    });
    std::vector<PageTextRecord*> kept;
    for (PageTextRecord* record : ordered) {
      if (!kept.empty() && finalAddress(kept.back()).view() == finalAddress(record).view()) {
        if (records.ownsItems) delete record;
        continue;
      }
      kept.push_back(record);
    }
    storeRecords(records, kept);
  }
  jobFlags2.fetch_or(kDuplicatesPrepared);
}

void BatchJob::reports_CompileDup_Work(FileStoreW& page, int mode) {
  if (!(jobFlags2.load() & kDuplicatesPrepared)) prepareDupCheckRecords();
  const ModeTexts& texts = textsOf(mode, u"BatchWizardJobClass::reports_CompileDup_Work(): bad mode");
  const TextCollator collator;
  std::vector<PageTextRecord*> ordered;
  if (titleDescriptionRecords) {
    ordered = recordsOf(*titleDescriptionRecords);
    std::stable_sort(ordered.begin(), ordered.end(), [&](const PageTextRecord* a, const PageTextRecord* b) {
      return compareValues(collator, a, b, mode) < 0;
    });
    storeRecords(*titleDescriptionRecords, ordered);
  }
  if (currentReportPage == report_page::kOneFile) page.addText((u"\n" + std::u16string(texts.title) + u"\n").c_str(), 0);

  FileStoreW body;
  body.addText(texts.list, 0);
  uint32_t extracted = 0, groups = 0, runStart = 0;
  auto closeRun = [&](uint32_t end) {
    if (end - runStart >= 2) {
      reports_CompileDup_Aux(mode, body, runStart, end - runStart);
      ++groups;
    }
    runStart = end;
  };
  for (; extracted < ordered.size() && valueOf(ordered[extracted], mode); ++extracted)
    if (extracted > runStart && compareValues(collator, ordered[extracted], ordered[runStart], mode) != 0)
      closeRun(extracted);
  closeRun(extracted);
  if (groups == 0)
    body.addText((texts.none + reportDecimal(extracted) + texts.noun + (extracted == 1 ? u"" : u"s") +
                  u" extracted)</li>")
                     .c_str(),
                 0);
  body.addText(u"</ul>\n\n", 0);
  if (mode == 1 && groups > 0)
    body.addText((u"<div class=\"note\"><p><strong>NOTE:</strong> If page titles are the same, then they cannot be "
                  u"used to distinguish pages. Consider changing the page titles so that every page has a unique "
                  u"title.</p><p>This is also a WCAG 2.0 Level A accessibility issue (see <a href=\"" +
                  std::u16string(product::kWcagF25Page) + u"\">F25</a>) [A, 2.4.2; F25].</p></div>")
                     .c_str(),
                 0);
  addPageFootLinks(body, 0);
  (mode == 1 ? duplicateTitleGroups : duplicateDescriptionGroups) = static_cast<int32_t>(groups);
  page.addText((u"\n" + std::u16string(texts.heading) + reportDecimal(groups) + u")</h2>\n").c_str(), 0);
  page.appendLinesFrom(body.lines);
}

void BatchJob::reports_CompileDup_Aux(int mode, FileStoreW& out, unsigned first, unsigned count) {
  const ModeTexts& texts = textsOf(mode, u"BatchWizardJobClass::reports_CompileDup_Aux(): bad mode");
  if (!titleDescriptionRecords) return;
  PointerArrayManagerT<PageTextRecord>& records = *titleDescriptionRecords;
  const StrStoreW* value = first < records.inarray ? valueOf(records.items[first], mode) : nullptr;
  StrStoreW escaped(0, size_t(0));
  if (value) escaped.htmlEscape(*value, nullptr, 4);
  std::u16string line = u"<li><span class=\"" + std::u16string(texts.valueClass) + u"\">" + texts.label + u"\"";
  line += escaped.view();
  line += u"\"";
  if (escaped.length == 0) line += u" (empty/missing)";
  line += u"</span>";
  out.addText(line.c_str(), 0);
  out.addText((u"<ul class=\"" + std::u16string(texts.targetsClass) + u"\">").c_str(), 0);
  // The items are sorted whole before they become lines: an address may hold a line break, and
  // sorting the lines of such an item apart would tear its link open.
  std::vector<std::u16string> items;
  StrStoreW name(0, size_t(256));
  StrStoreW item(0, size_t(512));
  for (unsigned i = first; i < first + count && i < records.inarray; ++i) {
    const PageTextRecord* record = records.items[i];
    if (!record || !record->target) continue;
    record->target->getDisplayName(name);
    // A document's own address, linked only when a report may link to it; the name is escaped.
    item.setString(u"<li>");
    name.makeLinkHtml(item, true, true);
    item += u"</li>";
    items.emplace_back(item.c_str());
  }
  std::sort(items.begin(), items.end());
  for (const std::u16string& text : items) out.addText(text.c_str(), 0);
  out.addText(u"</ul>", 0);
  out.addText(u"</li>", 0);
}
