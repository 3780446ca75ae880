// Collecting a processed target's results, and opening and releasing its report section.
#include <string>

#include "app/enginebinding.h"
#include "batch/batchjob.h"
#include "batch/report/reportpages.h"
#include "batch/results/targetresults.h"
#include "batch/targetrequest.h"
#include "core/filestorew.h"
#include "core/strcut.h"
#include "core/textencodings.h"
#include "document/webrequest.h"
#include "engine/include/qelvalidator.h"

namespace {

constexpr int32_t kToolValidate = 1;
constexpr int32_t kArrayIdKey = 23000;
constexpr int32_t kArrayTextKey = 20000;
// The job's option words (its copies of the Batch Wizard options).
constexpr uint32_t kReportErrorsOrWarningsOnly = 0x8;
constexpr uint32_t kDuplicateTitles = 0x80;
constexpr uint32_t kDuplicateDescriptions = 0x100;

int32_t resultInteger(int32_t handle, int32_t key) { return QEL.QELGetIntegerEZ ? QEL.QELGetIntegerEZ(handle, key) : -1; }

// Frees a handle and forgets it when the engine took it back.
void releaseHandle(int32_t& handle) {
  if (handle >= 0 && QEL.QELFreeHandle && QEL.QELFreeHandle(handle, 0) >= 0) handle = -1;
}

// Element 0 of a named result array, white space collapsed and trimmed; false without the array.
bool readPageText(int32_t result, const char16_t* arrayName, StrStoreW& out) {
  const int32_t id = QEL.QELGetInteger4EZW ? QEL.QELGetInteger4EZW(result, kArrayIdKey, arrayName) : -1;
  if (id < 0) return false;
  const char16_t* text = QEL.QELGetString4W ? QEL.QELGetString4W(result, kArrayTextKey, id, 0) : nullptr;
  out.setString(text ? text : u"");
  out.collapseWhiteSpace(0);
  out.trim(0);
  return true;
}

void collectPageTexts(BatchJob& job, BatchTarget& target) {
  if (!job.titleDescriptionRecords) return;
  const uint32_t options2 = job.optionFlags2.load();
  PageTextRecord* record = nullptr;
  auto recordOfTarget = [&]() {
    if (!record) {
      auto made = std::make_unique<PageTextRecord>();
      made->target = &target;
      record = made.get();
      job.titleDescriptionRecords->add(made.release());
    }
    return record;
  };
  StrStoreW text(0, size_t(0));
  if ((options2 & kDuplicateTitles) && readPageText(target.resultHandle, u"documenttitletext", text))
    recordOfTarget()->title = std::make_unique<StrStoreW>(text);
  if ((options2 & kDuplicateDescriptions) && readPageText(target.resultHandle, u"metadesctext", text))
    recordOfTarget()->metaDescription = std::make_unique<StrStoreW>(text);
}

}  // namespace

void processValResults(BatchTarget* target) {
  auto* job = target ? dynamic_cast<BatchJob*>(target->owner) : nullptr;
  try {
    if (!target || target->resultHandle < 0 || target->jobHandle < 0)
      throw Exception(u"bad valresults or jobhandle");
    if (!job) throw Exception(u"jobconfig is NULL");
    // The event sees the counts the target had before this run.
    const int32_t index = job->cachedEventIndex(kEventTargetProcessed, u"onTargetProcessed");
    if (index >= 0) job->fireUserEventLocked(u"onTargetProcessed", index, target, 0);

    target->errors = resultInteger(target->resultHandle, qel::kResErrors);
    target->warnings = resultInteger(target->resultHandle, qel::kResWarnings);
    target->misspellings = resultInteger(target->resultHandle, qel::kResMisspelledWords);
    target->repeatedWords = resultInteger(target->resultHandle, qel::kResRepeatedWords);

    bool section = true;
    if (job->tool == kToolValidate) {
      collectPageTexts(*job, *target);
      section = !((job->optionFlags.load() & kReportErrorsOrWarningsOnly) && target->getResultCount(8) == 1);
      if (job->isJobMessageLevelShown(3)) {
        std::u16string line = reportDecimal(target->errors) + u" " +
                              pluralizeWord(u"error", target->errors).toU16String() + u", " +
                              reportDecimal(target->warnings) + u" " +
                              pluralizeWord(u"warning", target->warnings).toU16String() + u". ";
        line += section ? u"Generating validation report..."
                        : u"Not generating validation report because there are no errors or warnings.";
        job->addJobMessage(3, line.c_str(), 1);
      }
    }
    if (section) {
      report_Prepare(target);
      writeMessageTable(*job, *target);
    }
    // A run for the editor's open documents hands each result back to its document.
    if (!(job->startFlags.load() & BatchJob::kDocumentRun)) releaseHandle(target->resultHandle);
    releaseHandle(target->jobHandle);
    if (target->requestOptions && !(target->flags & BatchTarget::kRedirected)) {
      target->flags2 |= BatchTarget::kRequestReleased;
      deleteResponseFile(*target->requestOptions);
      target->requestOptions.reset();
    }
  } catch (const Exception& e) {
    if (target) target->flags2 |= BatchTarget::kNotProcessed;
    if (job) {
      StrStoreW line(u"2011032402 in processValResults() (jobconfig: ");
      pointerText(line, job);
      line += u"): ";
      line.appendObjectText(e);
      job->addJobMessage(1, line.c_str(), 0x83);
    }
    throw;
  }
}

void report_Prepare(BatchTarget* target) {
  if (!target || (target->flags2 & BatchTarget::kHeadingWritten)) return;
  auto* job = dynamic_cast<BatchJob*>(target->owner);
  try {
    target->reportFragment.reset();
    target->reportFragment = std::make_unique<FileStoreW>();
    StrStoreW name(0, size_t(0));
    target->getDisplayName(name);
    // Only an address a report may link to becomes the href; the heading keeps its anchor anyway.
    StrStoreW href(0, size_t(0));
    const bool linked = reportLinkTarget(name, href);
    StrStoreW heading(0, size_t(512));
    heading += u"  <h3 class=\"target\"><a class=\"target\" id=\"";
    heading += StrStoreW(0, size_t(0)).htmlEscape(target->anchorName, nullptr, 0);
    heading += u"\"";
    if (linked) {
      heading += u" href=\"";
      heading += StrStoreW(0, size_t(0)).htmlEscape(href, nullptr, 0);
      heading += u"\"";
    }
    heading += u">";
    heading += StrStoreW(0, size_t(0)).htmlEscape(name, nullptr, 4);
    heading += u"</a>";
    // A page reached through a redirect: the address it was reached by stands beside its own.
    if ((target->flags & BatchTarget::kUrl) && !name.equals(target->text)) {
      heading += u" <span class=\"redirectedfrom\">(reached through ";
      heading += StrStoreW(0, size_t(0)).htmlEscape(target->text, nullptr, 4);
      heading += u")</span>";
    }
    heading += u"</h3>\n";
    target->reportFragment->addText(heading.c_str(), 0);
    if (job) job->assignReportPage(target);
    target->flags2 |= BatchTarget::kHeadingWritten;
  } catch (const Exception& e) {
    if (job) {
      StrStoreW line(u"2011032403 in report_Prepare(): ");
      line.appendObjectText(e);
      job->addJobMessage(1, line.c_str(), 0x83);
    }
    throw;
  }
}

void BatchTarget::releaseWorkData() {
  reportFragment.reset();
  links.reset();
  requestOptions.reset();
}
