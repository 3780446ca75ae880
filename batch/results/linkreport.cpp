// A target's link-check table in its report section (one row per link whose status the options
// report and "onLinkReportAdding" lets through, then a totals row) and the tally of its bad and
// warning links for the Master Link Report. Written on the job thread while the report pages are
// compiled. Every text that comes from a document or a server is escaped for the place it goes to;
// an address becomes a link only when a report may link to it.
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/editorapplication.h"
#include "app/enginebinding.h"
#include "app/runtimestate.h"
#include "batch/batchjob.h"
#include "batch/results/targetresults.h"
#include "core/filestorew.h"
#include "core/pathprocessorw.h"
#include "core/strcut.h"
#include "core/strsearch.h"
#include "engine/include/qelvalidator.h"

namespace {

// The job's option words (its copies of the Batch Wizard options).
constexpr uint32_t kNotCheckedRows = 0x40, kGoodRows = 0x80, kBadRows = 0x80000, kWarningRows = 0x1000000;
constexpr uint32_t kAlwaysLinkReport = 0x100;
constexpr uint32_t kLinkAddresses = 0x100000;
constexpr uint32_t kBytesColumn = 0x2, kLineCharColumn = 0x200, kOrderColumn = 0x400, kTimeColumn = 0x2000,
                   kContentTypeColumn = 0x10000;
constexpr uint32_t kMasterLinkReport = 0x40;
constexpr const char16_t* kErrorComputingPath = u"[error computing path]";
// The rows of a link-check table are handed to the section's fragment in chunks of about this many
// units.
constexpr uint32_t kRowChunkUnits = 64 * 1024;

std::u16string ascii(const char* text) {
  std::u16string out;
  for (const char* p = text; *p; ++p) out += char16_t(static_cast<unsigned char>(*p));
  return out;
}

std::u16string unsignedText(uint32_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%u", value);
  return ascii(buffer);
}

std::u16string signedText(int32_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d", value);
  return ascii(buffer);
}

// Appends an element text: "&", "<" and ">" escaped, double quotes kept.
void appendElementText(StrStoreW& out, const StrStoreW* text) {
  if (!text || text->length == 0) return;
  StrStoreW escaped(0, size_t(0));
  escaped.htmlEscape(*text, nullptr, 4);
  out += escaped;
}

const StrStoreW* pooled(const StringArrayItemW* item) { return item ? &item->text : nullptr; }

bool rowSelected(uint32_t options, int8_t status) {
  switch (status) {
    case EditorLinkStore::kNotChecked: return options & kNotCheckedRows;
    case EditorLinkStore::kGood: return options & kGoodRows;
    case EditorLinkStore::kBad: return options & kBadRows;
    case EditorLinkStore::kWarning: return options & kWarningRows;
    default: return false;
  }
}

const char16_t* statusSpan(int8_t status) {
  switch (status) {
    case EditorLinkStore::kNotChecked: return u"<span class=\"linkstatus notcheckedlinkstatus\">";
    case EditorLinkStore::kGood: return u"<span class=\"linkstatus oklinkstatus\">";
    case EditorLinkStore::kBad: return u"<span class=\"linkstatus badlinkstatus\">";
    default: return u"<span class=\"linkstatus warninglinkstatus\">";
  }
}

// The engine's two response-time limits: on the job's engine handle, else on the editor's
// configuration handle (made when there is none).
void readResponseLimits(const BatchJob& job, LinkCheckRowSettings& settings) {
  int32_t handle = job.engineHandle.load();
  if (handle < 0) {
    RuntimeState* state = appEngineState();
    handle = state ? RuntimeState::editorJobHandleOrNew(state) : -1;
  }
  settings.fastLimit = QEL.QELGetIntegerEZ ? QEL.QELGetIntegerEZ(handle, qel::kIntFastResponseMs) : -1;
  settings.slowLimit = QEL.QELGetIntegerEZ ? QEL.QELGetIntegerEZ(handle, qel::kIntSlowResponseMs) : -1;
}

// One link of the tally and how often the target refers to it.
struct LinkTally {
  EditorLinkStore* link;
  std::u16string address;  // the page the link names, as the Master Link Report lists it
  uint32_t count;
};

// What a missing anchor's row says, on a page of the site or of a server alike.
constexpr std::u16string_view kAnchorNotFound = u"Anchor not found";

// The page a link names: a web address without its fragment (the server is asked for the page,
// whatever anchor follows), and a local file's without it when the file itself is the fault. A
// missing anchor, of this page, another file or a fetched page, stays a fault of that anchor and
// is listed with it.
std::u16string linkedPage(const EditorLinkStore& link, bool bad) {
  const std::u16string_view text = link.text.view();
  const size_t hash = text.find(u'#');
  if (hash == std::u16string_view::npos) return std::u16string(text);
  if (link.statusText && link.statusText->text.view() == kAnchorNotFound) return std::u16string(text);
  const bool web = startsWithLowerAscii(text, u"http:") || startsWithLowerAscii(text, u"https:");
  return web || bad ? std::u16string(text.substr(0, hash)) : std::u16string(text);
}

// One tally per page named (links to one page with different fragments are one line, counted).
void tally(std::vector<LinkTally>& tallies, std::unordered_map<std::u16string, size_t>& index, EditorLinkStore* link,
           bool bad) {
  std::u16string address = linkedPage(*link, bad);
  const auto [at, added] = index.emplace(address, tallies.size());
  if (!added) {
    ++tallies[at->second].count;
    return;
  }
  tallies.push_back({link, std::move(address), 1});
}

// Adds the Master Link records of one list of tallies to store, each unless an equal line is there.
void addRecords(FileStoreW& store, std::unordered_set<std::u16string_view>& added,
                const std::vector<LinkTally>& tallies, const BatchTarget& target) {
  StrStoreW record(0, size_t(256));
  for (const LinkTally& t : tallies) {
    record.setString(u"");
    if (const StrStoreW* status = pooled(t.link->statusText)) record += *status;
    record += u"\r\n";
    record += t.address.c_str();
    record += u"\r\n";
    // The linking document is the target, for a link the validation checked itself too: such a
    // link names a file of its own (another page, or one that is missing), and the job pools one
    // link record for every page that has it, so the link's address would name neither the page
    // nor tell the pages apart.
    // A page reached through a redirect links from where it is.
    record += *target.getTargetOrRedirect();
    record += u"\r\n";
    record += unsignedText(t.count).c_str();
    if (added.count(record.view())) continue;
    StrStoreW* line = new StrStoreW(&record, StrStoreW::exactSize);
    store.lines.add(line);
    added.insert(line->view());
    // The record is a whole line: text added to the store later starts a new one.
    store.settings[2] = 0;
  }
}

}  // namespace

void appendLinkCheckCells(StrStoreW& table, const EditorLinkLocation& entry, uint32_t position,
                          const LinkCheckRowSettings& settings, const StrStoreW& address, StrStoreW& comment) {
  const EditorLinkStore& link = *entry.link;
  if (settings.orderColumn) {
    table += u"<td class=\"linkordercell\">";
    table += unsignedText(position).c_str();
    table += u"</td>";
  }
  if (settings.lineCharColumn) {
    table += u"<td class=\"linkloc\">";
    if (entry.line == 0) {
      table += u"&nbsp;";
    } else {
      table += unsignedText(static_cast<uint32_t>(entry.line)).c_str();
      table += u":";
      table += unsignedText(static_cast<uint32_t>(entry.column)).c_str();
    }
    table += u"</td>";
  }
  table += u"<td>";
  // Only an address a report may link to becomes a link (makeLinkHtml escapes it and decides);
  // everything else is written as escaped text.
  const bool computed = address.view().substr(0, 22) != std::u16string_view(kErrorComputingPath);
  if (settings.linkAddresses && computed) {
    address.makeLinkHtml(table, true, true);
  } else {
    StrStoreW escaped(0, size_t(0));
    escaped.htmlEscape(address, nullptr, 0);
    table += escaped;
  }
  table += u"</td><td>";
  table += statusSpan(link.status);
  appendElementText(table, pooled(link.statusText));
  table += u"</span></td><td>";
  appendElementText(table, pooled(link.typeText));
  table += u"</td>";
  if (settings.bytesColumn) {
    table += u"<td class=\"bytes\">";
    if (link.byteCount == 0)
      table += u"-";
    else
      table += unsignedText(link.byteCount).c_str();
    table += u"</td>";
  }
  if (settings.timeColumn) {
    table += u"<td class=\"rtime\">";
    const int32_t t = link.responseTime;
    if (t < 0) {
      table += u"-";
    } else {
      if (t < settings.fastLimit)
        table += u"<span class=\"rtime rtime_fast\">";
      else if (t < settings.slowLimit)
        table += u"<span class=\"rtime\">";
      else
        table += u"<span class=\"rtime rtime_slow\">";
      table += signedText(t).c_str();
      table += u"</span>";
    }
    table += u"</td>";
  }
  if (settings.contentTypeColumn) {
    table += u"<td>";
    appendElementText(table, link.contentType.get());
    table += u"</td>";
  }
  comment.setString(u"");
  const bool hasComment = link.note && link.note->length > 0;
  const bool hasExtraction = link.comments && link.comments->length > 0;
  if (hasComment) comment += *link.note;
  if (hasComment && hasExtraction) comment += u"; ";
  if (hasExtraction) comment += *link.comments;
  table += u"<td>";
  appendElementText(table, &comment);
  table += u"</td>";
}

void BatchTarget::ProcessLinkReport() {
  auto* job = dynamic_cast<BatchJob*>(owner);
  if (!job) throw Exception(u"BatchWizTargetClass::ProcessLinkReport: jobconfig is NULL");
  if (job->linkCheckSwitch() == 0) return;
  if (!links) return;
  if (badLinks <= 0 && !(job->optionFlags.load() & kAlwaysLinkReport)) return;
  job->cachedEventIndex(kEventLinkReportAdding, u"onLinkReportAdding");
  report_Prepare(this);
  writeLinkCheckTable();
}

void BatchTarget::addMLRLinks() {
  auto* job = dynamic_cast<BatchJob*>(owner);
  if (!job || !links) return;
  if (job->linkCheckSwitch() == 0 || !(job->optionFlags2.load() & kMasterLinkReport) || !job->masterLinkLists) return;
  MasterLinkLists& lists = *job->masterLinkLists;
  std::vector<LinkTally> bad, warning;
  std::unordered_map<std::u16string, size_t> badIndex, warningIndex;
  const uint32_t slots = links->items.indexedMode ? links->items.allocated : links->items.inarray;
  for (uint32_t i = 0; i < slots; ++i) {
    const EditorLinkLocation* entry = links->items.items[i];
    if (!entry || !entry->link) continue;
    if (entry->link->status == EditorLinkStore::kBad) {
      ++lists.badLinkCount;
      tally(bad, badIndex, entry->link, true);
    } else if (entry->link->status == EditorLinkStore::kWarning) {
      ++lists.warningLinkCount;
      tally(warning, warningIndex, entry->link, false);
    }
  }
  addRecords(lists.badLinks, lists.badRecords, bad, *this);
  addRecords(lists.warningLinks, lists.warningRecords, warning, *this);
}

void BatchTarget::writeLinkCheckTable() {
  auto* job = dynamic_cast<BatchJob*>(owner);
  if (!job || !links) return;
  const uint32_t options = job->optionFlags.load();
  // The columns come from the run's copy of the options, like every option the run reads.
  const uint32_t columns = job->optionFlags2.load();
  LinkCheckRowSettings settings;
  settings.orderColumn = columns & kOrderColumn;
  settings.lineCharColumn = columns & kLineCharColumn;
  settings.bytesColumn = columns & kBytesColumn;
  settings.timeColumn = columns & kTimeColumn;
  settings.contentTypeColumn = columns & kContentTypeColumn;
  settings.linkAddresses = options & kLinkAddresses;
  readResponseLimits(*job, settings);

  StrStoreW table(0, size_t(1024));
  table += u"\n  <table class=\"linkcheck\">\n   <thead>\n    <tr>";
  if (settings.orderColumn) table += u"<th scope=\"col\" style=\"min-width:3em\">Order</th>";
  if (settings.lineCharColumn) table += u"<th scope=\"col\" style=\"min-width:5em\">Line:Char</th>";
  table += u"<th scope=\"col\">Absolute URL</th><th scope=\"col\" class=\"status\">Status</th><th scope=\"col\" "
           u"style=\"min-width:6em\">Type</th>";
  if (settings.bytesColumn) table += u"<th scope=\"col\" class=\"bytes\">Bytes</th>";
  if (settings.timeColumn) table += u"<th scope=\"col\" class=\"rtime\">Time (ms)</th>";
  if (settings.contentTypeColumn) table += u"<th scope=\"col\" style=\"min-width:10em\">Content-Type</th>";
  table += u"<th scope=\"col\">Comment</th></tr>\n   </thead>\n   <tbody>\n";

  addMLRLinks();

  // The rows go to the section's fragment a chunk at a time, as the Master Link Report's lines go
  // to its file: a table of many links is never held, grown and copied as one text.
  auto flushRows = [&] {
    if (!reportFragment) reportFragment = std::make_unique<FileStoreW>();
    StrStoreW* chunk = new StrStoreW(&table, StrStoreW::exactSize);
    reportFragment->addText(&chunk, 0);
    table.setString(u"");
  };
  const int32_t eventIndex = job->eventFunctionIndex[kEventLinkReportAdding].load();
  StrStoreW address(0, size_t(0));
  StrStoreW comment(0, size_t(0));
  uint32_t rows = 0, excluded = 0;
  const uint32_t slots = links->items.indexedMode ? links->items.allocated : links->items.inarray;
  for (uint32_t p = 0; p < slots; ++p) {
    const EditorLinkLocation* entry = links->items.items[p];
    if (!entry || !entry->link) continue;
    const EditorLinkStore& link = *entry->link;
    if (!rowSelected(options, link.status)) continue;
    // Excluded: a link the user's limits (or "onLinkCanLinkCheck") kept from the link checker. A
    // link to a local file or anchor is judged by the validation itself and never handed to the
    // checker: it is listed with what the validation found, as the totals count it.
    if (!(link.flags & EditorLinkStore::kVetoed) && !link.isLocal) {
      ++excluded;
      continue;
    }
    address = link.text;
    if (eventIndex >= 0) {
      // The user function sees the texts as stored; only olra_add is read back.
      std::lock_guard<std::recursive_mutex> hold(job->scriptLock);
      InterpreterW& interpreter = job->interpreter;
      setEventIntVariable(interpreter, u"olra_add", 1);
      if (link.note) setEventStringVariable(interpreter, u"olra_comment", link.note->view());
      setEventStringVariable(interpreter, u"olra_link", address.view());
      if (link.typeText) setEventStringVariable(interpreter, u"olra_linktype", link.typeText->text.view());
      if (link.statusText) setEventStringVariable(interpreter, u"olra_statusstring", link.statusText->text.view());
      if (job->runEventFunction(u"onLinkReportAdding", eventIndex, this, 0) &&
          !readEventAnswer(interpreter, u"olra_add"))
        continue;
    }
    table += u"    <tr>";
    appendLinkCheckCells(table, *entry, p + 1, settings, address, comment);
    table += u"</tr>\n";
    ++rows;
    if (table.length >= kRowChunkUnits) flushRows();
  }

  if (rows == 0 && !(options & kAlwaysLinkReport)) return;
  const uint32_t columnCount = 4 + settings.orderColumn + settings.lineCharColumn + settings.bytesColumn +
                               settings.timeColumn + settings.contentTypeColumn;
  const uint32_t entries = slots;
  const IntStoreW* counts = links->counts.get();
  const int32_t good = counts && counts->count > kLinkCountGood ? (*counts)[kLinkCountGood] : -1;
  const int32_t notChecked = counts && counts->count > kLinkCountNotChecked ? (*counts)[kLinkCountNotChecked] : -1;
  table += u"    <tr><td class=\"linksummary\" colspan=\"";
  table += unsignedText(columnCount).c_str();
  table += u"\">";
  table += unsignedText(entries).c_str();
  table += u" ";
  table += pluralizeWord(u"link", static_cast<int>(entries));
  table += u" extracted; ";
  table += (signedText(badLinks) + u" bad, " + signedText(linkWarnings) + u" warning, " + signedText(good) +
            u" good, " + signedText(notChecked) + u" not checked, " + unsignedText(excluded) + u" excluded, " +
            unsignedText(rows) + u" in this link report</td></tr>\n")
               .c_str();
  table += u"   </tbody>\n  </table>\n";
  flushRows();
}
