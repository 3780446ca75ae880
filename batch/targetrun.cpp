#include "batch/targetrun.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>

#include "app/editorapplication.h"
#include "app/enginebinding.h"
#include "app/runtimestate.h"
#include "batch/batchjob.h"
#include "batch/jobengine.h"
#include "batch/results/targetresults.h"
#include "document/document.h"
#include "document/downloaddecode.h"
#include "document/linkreader.h"
#include "document/validationjob.h"
#include "document/webrequest.h"
#include "engine/include/qelvalidator.h"
#include "platform/utf8text.h"

namespace {

// The tools (the job's `tool`) and the engine's kinds of the text tools.
constexpr int32_t kToolValidate = 1;
constexpr int32_t kToolLinkCheck = 7;
constexpr int32_t kToolSpellCheck = 8;
constexpr int32_t kLinkJobKind = 8;
constexpr int32_t kSpellJobKind = 9;
constexpr int32_t kTextToolKinds[][2] = {{2, 2}, {3, 1}, {4, 3}, {5, 5}, {6, 4}, {9, 11}, {10, 12}, {11, 13}};

// The job's options (second flag word) that choose job options of every run.
constexpr uint32_t kOptionLineCharColumn = 0x200;
constexpr uint32_t kOptionCombineMessages = 0x800;

bool isValidationTool(int32_t tool) { return tool == kToolValidate || tool == kToolLinkCheck || tool == kToolSpellCheck; }

int32_t textToolKind(int32_t tool) {
  for (const auto& entry : kTextToolKinds)
    if (entry[0] == tool) return entry[1];
  return -1;
}

// Engine calls whose answers the batch run does not look at (a missing entry point does nothing).
void setInteger(int32_t handle, int32_t key, int32_t value) {
  if (QEL.QELSetInteger) QEL.QELSetInteger(handle, key, value);
}
void setFlag(int32_t handle, int32_t set, uint32_t mask) {
  if (QEL.QELSetFlag) QEL.QELSetFlag(handle, set, mask, 1);
}
void setText(int32_t handle, int32_t key, const char16_t* text) {
  if (QEL.QELSetStringW) QEL.QELSetStringW(handle, key, text ? text : u"");
}
int32_t freeHandle(int32_t handle) { return QEL.QELFreeHandle ? QEL.QELFreeHandle(handle, 0) : -1; }

// Frees a handle and forgets it when the engine took it back.
void releaseHandle(int32_t& handle) {
  if (handle >= 0 && freeHandle(handle) >= 0) handle = -1;
}

std::u16string decimal(long long value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

std::u16string displayName(const BatchTarget& target) {
  StrStoreW name(0, size_t(0));
  target.getDisplayName(name);
  return name.toU16String();
}

// A download's bytes in a file of their own while the engine reads them: the engine decodes them
// as it decodes a file of the same bytes (a NUL byte, a page's own character set, UTF-8 without a
// declaration), and the job names the address the document lives at. The file is removed with the
// object.
class DownloadFile {
 public:
  DownloadFile() = default;
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;
  ~DownloadFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  // False when no file could be made and written whole.
  bool write(const MemoryStream* stream) {
    const RuntimeState* state = appEngineState();
    std::string folder = state && !state->tempFolder.isEmpty()
                             ? orvane::platform::utf16ToUtf8(state->tempFolder.view()).value_or(std::string())
                             : std::string();
    if (folder.empty()) {
      const char* tmp = std::getenv("TMPDIR");
      folder = tmp && *tmp ? tmp : "/tmp";
    }
    std::string name = folder + "/orvane-download-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    path_ = name;
    const unsigned char* bytes = stream ? stream->memory() : nullptr;
    size_t left = bytes ? stream->size() : 0;
    bool ok = true;
    while (left > 0 && ok) {
      const ssize_t n = ::write(fd, bytes, left);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) bytes += n, left -= static_cast<size_t>(n);
    }
    ok = ::close(fd) == 0 && ok;
    return ok;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The input of a target: a file by its path, a download by its bytes in a file of their own (see
// DownloadFile), an open document by its copy.
void sendTargetInput(int32_t handle, BatchTarget& target, bool fileModeOnly, DownloadFile& download) {
  if (target.flags & BatchTarget::kFile) {
    setText(handle, qel::kJobName, target.text.c_str());
    setFlag(handle, qel::kFlagsJob, 0x10);
    setFlag(handle, qel::kFlagsJob, 0x800);
    setFlag(handle, qel::kFlagsJob, 0x2);
    return;
  }
  if (fileModeOnly) return;
  if (target.flags & BatchTarget::kUrl) {
    WebRequest* options = target.requestOptions.get();
    if (options && download.write(options->receivedStream.get())) {
      setText(handle, qel::kJobName, orvane::platform::utf8ToUtf16(download.path()).c_str());
      setText(handle, qel::kJobAddress, target.text.c_str());
      setFlag(handle, qel::kFlagsJob, 0x10);
      setFlag(handle, qel::kFlagsJob, 0x800);
      setFlag(handle, qel::kFlagsJob, 0x2);
      options->applyToEngineJob(handle, QEL.QELSetStringW);
      return;
    }
    // Without a file of its own the text goes as lines, decoded here.
    if (options)
      decodeDownloadedText(options->receivedStream.get(), handle, options->responseCharset, options->getDocumentType());
    setText(handle, qel::kJobName, target.text.c_str());
    if (options) options->applyToEngineJob(handle, QEL.QELSetStringW);
    return;
  }
  if (target.document) {
    sendDocumentLinesToEngine(*target.document, handle);
    setFlag(handle, qel::kFlagsJob, qel::kJobDocumentMode);
    setText(handle, qel::kJobName, target.document->name.c_str());
  }
}

// A run that could not be made or failed: the target is marked; the engine's own refusals (-10,
// -20) are not reported.
void reportFailedRun(BatchJob* job, BatchTarget* target, int32_t result) {
  target->flags2 |= BatchTarget::kNotProcessed;
  if (result == qel::kRunStopped && job->abortRequested()) job->stoppedRunCount.fetch_add(1);
  if (result == -10 || result == -20) return;
  std::u16string line = u"The validator engine could not process \"" + displayName(*target) + u"\" (result " +
                        decimal(result) + u").";
  if (target->jobHandle >= 0 && QEL.QELGetStringW) {
    const char16_t* detail = QEL.QELGetStringW(target->jobHandle, qel::kJobFailureDetail);
    if (detail && *detail) line += u" " + std::u16string(detail);
  }
  job->addJobMessage(1, line.c_str(), 0x03);
}

// A text tool over a file: the engine rewrites the file; a tool error gets its line.
void runTextTool(BatchJob* job, BatchTarget* target, int32_t kind) {
  const int32_t result = runEngineJob(job, target, kind);
  if (result < 0) {
    reportFailedRun(job, target, result);
  } else if (QEL.QELGetFlag && QEL.QELGetFlag(result, qel::kFlagsToolStatus, qel::kToolStatusError) > 0) {
    std::u16string line = u"The text tool encountered an error processing \"" + displayName(*target) + u"\".";
    job->addJobMessage(1, line.c_str(), 0x03);
  }
  releaseHandle(target->resultHandle);
  releaseHandle(target->jobHandle);
}

// Whether anything of the run reads a target's links: the link check, following its links, a
// user function (which may also turn the link check on later in the run), or a run over the
// editor's documents. Otherwise reading them from the result (resolving every address) is work
// nobody looks at, and holding them until the report is compiled is memory nobody needs.
bool targetLinksWanted(BatchJob& job, const BatchTarget& target) {
  return (target.flags & BatchTarget::kFollowLinks) || job.userFunctionsActive.load() ||
         (job.startFlags.load() & BatchJob::kDocumentRun) || job.linkCheckSwitch() != 0;
}

}  // namespace

int32_t engineJobKindOfTarget(const BatchJob& job, const BatchTarget& target) {
  switch (job.tool) {
    case kToolLinkCheck:
      return kLinkJobKind;
    case kToolSpellCheck:
      return kSpellJobKind;
    case kToolValidate:
      break;
    default:
      return textToolKind(job.tool);
  }
  if (target.flags & BatchTarget::kFile) return validationJobKindForType(getDocumentTypeFromFileName(target.text, nullptr, 1));
  if (target.flags & BatchTarget::kUrl) {
    if (target.flags2 & BatchTarget::kStyleSheet) return 10;
    if (target.flags2 & BatchTarget::kScript) return 14;
    return validationJobKindForType(target.requestOptions ? target.requestOptions->getDocumentType() : 1);
  }
  return validationJobKindForType(target.document ? target.document->documentType : 0);
}

int32_t runEngineJob(BatchJob* job, BatchTarget* target, int32_t kind) {
  const int32_t handle = QEL.QELGetNewHandle ? QEL.QELGetNewHandle(2) : -1;
  if (handle < 0) return -1;
  target->jobHandle = handle;
  const bool validation = isValidationTool(job->tool);
  if (validation && target->document && !(target->flags & BatchTarget::kKindMask))
    setEngineOptions(*target->document, handle);
  setInteger(handle, qel::kJobKind, kind);
  if (job->validationMode >= 0) setInteger(handle, qel::kJobMode, job->validationMode);
  const uint32_t options2 = job->optionFlags2.load();
  if (options2 & kOptionLineCharColumn) setFlag(handle, qel::kFlagsJobOptions, qel::kJobOptionsLineCharColumn);
  if (options2 & kOptionCombineMessages) setFlag(handle, qel::kFlagsJobOptions, qel::kJobOptionsCombineMessages);
  DownloadFile download;
  sendTargetInput(handle, *target, !validation, download);
  // A Stop reaches the run between its steps: published first, then the stop looked at, so that a
  // Stop that came meanwhile is not missed either way.
  {
    std::lock_guard<std::mutex> hold(job->engineRunLock);
    job->engineRunName = displayName(*target);
  }
  job->engineRunHandle.store(handle);
  if (job->abortRequested()) job->stopEngineRun();
  const int32_t result = QEL.QELRunJob ? QEL.QELRunJob(0, job->runConfigurationHandle(), handle, 0) : -1;
  job->engineRunHandle.store(-1);
  {
    std::lock_guard<std::mutex> hold(job->engineRunLock);
    job->engineRunName.clear();
  }
  if (result >= 0) {
    target->resultHandle = result;
    job->validatedTargetCount.fetch_add(1);
  }
  return result;
}

void BatchJob::stopEngineRun() {
  const int32_t handle = engineRunHandle.load();
  if (handle >= 0 && QEL.QELSetFlag) QEL.QELSetFlag(handle, qel::kFlagsJob, qel::kJobStopRun, 1);
}

void go_Validate(BatchJob* job, BatchTarget* target) {
  try {
    const int32_t result = runEngineJob(job, target, engineJobKindOfTarget(*job, *target));
    if (result < 0) {
      reportFailedRun(job, target, result);
      releaseHandle(target->jobHandle);
      return;
    }
    if (targetLinksWanted(*job, *target))
      fillLinkStoreFromEngine(target->resultHandle, target->links, job->linkLists, target->requestOptions.get(),
                              nullptr, target->getTargetOrRedirect()->c_str(), linkEngineCallsFrom());
    // The followed links become targets first: the link check then answers the links to them
    // from their downloads instead of asking the server again.
    if (target->flags & BatchTarget::kFollowLinks) target->addFLLinks();
    if (target->links && job->linkCheckSwitch() != 0) {
      job->poolLinkRecords(target);
      Document::linkCheckWalk(target->links.get(), job);
      job->jobFlags.fetch_or(BatchJob::kLinksHandedToChecker);
      if (jobEngineLinkCheckerBusy() == 0) job->startLinkChecker(false);
    }
    processValResults(target);
  } catch (const Exception& e) {
    target->flags2 |= BatchTarget::kNotProcessed;
    if (job) {
      StrStoreW line(u"2011032404 in go_Validate() (jobconfig: ");
      pointerText(line, job);
      line += u"): ";
      line.appendObjectText(e);
      job->addJobMessage(1, line.c_str(), 0x83);
    }
    throw;
  }
}

void BatchTarget::ProcessJob(BatchJob* job, BatchTarget* target) {
  if (!job || !target) return;
  const bool hasInput = (target->flags & kKindMask) || target->document;
  const int32_t textKind = textToolKind(job->tool);
  if (!hasInput || (!isValidationTool(job->tool) && (textKind < 0 || !(target->flags & kFile)))) {
    target->flags2 |= kNotProcessed;
    std::u16string line = u"\"" + displayName(*target) + u"\" was not processed: the tool cannot work on this kind of target.";
    job->addJobMessage(2, line.c_str(), 0x01);
  } else if (isValidationTool(job->tool)) {
    go_Validate(job, target);
  } else {
    runTextTool(job, target, textKind);
  }
  target->flags |= kHandled;
  job->processedTargetCount.fetch_add(1);
  // The run's Grand Totals, counted at the end of every work item whatever the tool; a count of -1
  // (no result) makes the document neither clean nor one with errors.
  const int32_t errors = target->errors, warnings = target->warnings;
  if (errors > 0) {
    job->errorDocumentCount.fetch_add(1);
    job->totalErrorCount.fetch_add(static_cast<uint32_t>(errors));
  }
  if (warnings > 0) {
    job->warningDocumentCount.fetch_add(1);
    job->totalWarningCount.fetch_add(static_cast<uint32_t>(warnings));
  }
  if (errors == 0 && warnings == 0) job->cleanDocumentCount.fetch_add(1);
  constexpr uint32_t kCheckMemoryOption = 0x08;
  if (job->validatedTargetCount.load() % 100 == 0 && (job->optionFlags2.load() & kCheckMemoryOption)) {
    job->memoryChecks.fetch_add(1);
    if (job->handleLowMemory()) job->handleMemoryTooLow();
  }
}

void BatchJob::poolLinkRecords(BatchTarget* target) {
  if (!target || !target->links) return;
  if (!linkPool) linkPool = std::make_unique<EditorLinkRecordList>();
  if (!linkLists) linkLists = std::make_unique<LinkListsRecord>();
  PointerArrayManagerT<EditorLinkLocation>& locations = target->links->items;
  const uint32_t count = locations.indexedMode ? locations.allocated : locations.inarray;
  for (uint32_t i = 0; i < count; ++i) {
    EditorLinkLocation* location = locations.items[i];
    if (!location || !location->link || !location->ownsLink) continue;  // pooled already
    const int found = linkPool->items.findSorted(location->link, EditorLinkStore::compare);
    if (found != PointerArrayManagerT<EditorLinkStore>::kNotFound) {
      delete location->link;
      location->link = linkPool->items.items[found];
    } else {
      linkPool->items.add(location->link, EditorLinkStore::compare);
    }
    location->ownsLink = false;
  }
}
