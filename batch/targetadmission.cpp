// The checked admission of targets into a target list (duplicates refused), the plain sorted
// insert, the job's admission event for its temporary copies, and the report page of a target.
#include <atomic>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "batch/batchjob.h"
#include "document/webrequest.h"

namespace {

std::atomic<BatchJobWindow*> wizardWindow{nullptr};

// The job options' automatic bits for new targets.
constexpr uint32_t kAutoFollowLinks = 0x400;
constexpr uint32_t kAutoIFlag = 0x400000;

struct ListRef {
  PointerArrayManagerT<BatchTarget>& items;
  bool& saved;
};

void rowUpdate(BatchTarget& target, int mode) {
  if (target.row && target.row->view) target.row->view->updateTargetRow(target, mode);
}

intptr_t admit(BatchJob* job, ListRef list, std::unique_ptr<BatchTarget> target, unsigned flags) {
  const bool returnTarget = flags & BatchJob::kAddReturnTarget;
  if (!target) return returnTarget ? 0 : -3;
  BatchJobWindow* window = job && job->window() ? job->window() : batchJobWindow();
  bool duplicate = false;
  bool insert = false;
  if (flags & (BatchJob::kAddFileOrFolder | BatchJob::kAddRequest)) {
    duplicate = BatchJob::findSorted(list.items, *target) != BatchJob::kNotFound;
    if (!duplicate && !(flags & BatchJob::kAddFileOrFolder) &&
        (flags & BatchJob::kAddEditProperties) && window && !window->editTargetProperties(*target))
      return returnTarget ? 0 : 2;  // cancelled: the target and its request options go
    insert = !duplicate;
  } else if (flags & (BatchJob::kAddFile | BatchJob::kAddFolder | BatchJob::kAddUrl)) {
    if (!(flags & BatchJob::kAddNoDuplicateCheck))
      duplicate = BatchJob::findSorted(list.items, *target) != BatchJob::kNotFound;
    insert = !duplicate;
  } else {
    // No kind asked for: only built; with 0x80 the caller owns it.
    return returnTarget ? reinterpret_cast<intptr_t>(target.release()) : 0;
  }
  BatchTarget* added = nullptr;
  if (insert && list.items.add(target.get(), compareTargetEntries) >= 0) {
    added = target.release();
    list.saved = false;
    if (!(flags & BatchJob::kAddNoRow)) rowUpdate(*added, (flags & BatchJob::kAddNoSort) ? 1 : 9);
  }
  BatchTarget& made = added ? *added : *target;
  const BatchWizardJobOptions* options = appBatchJobOptions();
  const uint32_t optionFlags = options ? options->Flags40.load() : 0;
  if ((flags & BatchJob::kAddAutoIFlag) && (made.flags & BatchTarget::kFolder) &&
      (optionFlags & kAutoIFlag)) {
    made.flags |= BatchTarget::kIncludeSubfolders;
    if (added && !(flags & BatchJob::kAddNoRow)) rowUpdate(made, 0x20);
  }
  if (optionFlags & kAutoFollowLinks) {
    made.applyDefaultFollowSettings(BatchTarget::kFollowLinks, true, 1);
    if (added && !(flags & BatchJob::kAddNoRow)) rowUpdate(made, 0x20);
  }
  if (duplicate) {
    if (flags & BatchJob::kAddTellDuplicate) {
      StrStoreW text(u"Can't add the target \"");
      text += target->text;
      text += u"\" because it already exists.";
      showMessageBox(window ? window->ownerWidget() : nullptr, text.c_str(), u"Orvane: Target Already Exists",
                     mb::kErrorBox, u"Target already exists.", nullptr);
    }
    return returnTarget ? 0 : 1;
  }
  if (!added) return returnTarget ? 0 : -3;
  return returnTarget ? reinterpret_cast<intptr_t>(added) : 0;
}

}  // namespace

void setBatchJobWindow(BatchJobWindow* window) { wizardWindow.store(window); }
BatchJobWindow* batchJobWindow() { return wizardWindow.load(); }

int BatchJob::findSorted(const PointerArrayManagerT<BatchTarget>& list,
                                    const BatchTarget& key) {
  return list.findSorted(&key, compareTargetEntries);
}

intptr_t BatchJob::addTargetChecked(BatchJob* job, BatchWizardTargetList* list,
                                               const char16_t* text, unsigned flags) {
  if (!list) return (flags & kAddReturnTarget) ? 0 : -1;
  if (!text) return (flags & kAddReturnTarget) ? 0 : -2;
  std::unique_ptr<BatchTarget> target(addTargetFromText(job, text, nullptr, static_cast<int>(flags & 0x7e)));
  return admit(job, {list->targets, list->saved}, std::move(target), flags);
}

intptr_t BatchJob::addTargetChecked(BatchJob* job, BatchTargetArray* list, const char16_t* text,
                                               unsigned flags) {
  if (!list) return (flags & kAddReturnTarget) ? 0 : -1;
  if (!text) return (flags & kAddReturnTarget) ? 0 : -2;
  std::unique_ptr<BatchTarget> target(addTargetFromText(job, text, nullptr, static_cast<int>(flags & 0x7e)));
  return admit(job, {*list, list->saved}, std::move(target), flags);
}

intptr_t BatchJob::addTargetChecked(BatchJob* job, BatchWizardTargetList* list,
                                               std::unique_ptr<WebRequest> request, unsigned flags) {
  if (!list) return (flags & kAddReturnTarget) ? 0 : -1;
  if (!request) return (flags & kAddReturnTarget) ? 0 : -2;
  std::unique_ptr<BatchTarget> target(
      addTargetFromRequest(job, std::move(request), static_cast<int>(flags & 0x7e) | (flags & kAddNoRow)));
  return admit(job, {list->targets, list->saved}, std::move(target), flags | kAddRequest);
}

bool BatchJob::addTargetToList(BatchWizardTargetList* list, BatchTarget* target) {
  if (list && target && list->targets.add(target, compareTargetEntries) >= 0) list->saved = false;
  return true;
}

bool BatchJob::addTargetToList(BatchTargetArray* list, BatchTarget* target) {
  if (list && target && list->add(target, compareTargetEntries) >= 0) list->saved = false;
  return true;
}

bool BatchJob::admitTemporaryTarget(BatchTarget* target) {
  if (!target) return false;
  StrStoreW name(0, size_t(0));
  target->getDisplayName(name);
  return fireTargetCanAdd(name);
}

void BatchJob::assignReportPage(BatchTarget* target) {
  if (!target || target->reportPage >= 0) return;
  const uint32_t n = reportPageCounter.fetch_add(1);
  const int32_t perPage = reportsPerPage();
  if (optionFlags.load() & 0x10)
    target->reportPage = static_cast<int32_t>(n / static_cast<uint32_t>(perPage)) + 1;
  else
    target->reportPage = 0;
}
