#include "batch/batchjob.h"

#include <limits>

#include "app/batchjoboptions.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "batch/batchdownloads.h"
#include "batch/jobengine.h"
#include "script/programstore.h"
#include "script/symboltable.h"

namespace {

// The engine configuration the interpreter reads its options from: the engine state's, made when
// missing; -1 without an engine state.
int32_t applicationConfigurationHandle() {
  RuntimeState* state = appEngineState();
  if (!state) return -1;
  try {
    return RuntimeState::editorJobHandleOrNew(state);
  } catch (const Exception&) {
    return -1;  // no engine library: the destructive built-ins stay off
  }
}

}  // namespace

BatchJob::BatchJob(BatchJobWindow* window) : window_(window) {
  // 1-4: lists, counters, flag words and the locks are made by their declarations.
  pendingTargets = std::make_unique<BatchTargetArray>();
  BatchWizardJobOptions* options = appBatchJobOptions();
  if (options) tool = options->tool;
  temporaryTargets = std::make_unique<BatchTargetArray>();
  for (auto& slot : eventFunctionIndex) slot.store(-2);
  controlWord = window_ ? &window_->controlWord() : &ownControlWord_;
  // 5: the source context of report excerpts.
  const int32_t context = options ? options->reportSourceSpread : 0;
  sourceContextChars = context >= 1 && context <= 5000 ? context : 150;
  // 8-11: the interpreter belongs to the job and reaches the engine through it.
  interpreter.owner = this;
  interpreter.engine = &jobScriptEngine();
  // 12-14 under the script lock: the interpreter's options from the engine, then _JOB.
  std::lock_guard<std::recursive_mutex> hold(scriptLock);
  interpreter.setOptionsFromEngine(applicationConfigurationHandle());
  buildJobVariable();
}

BatchJob::~BatchJob() {
  // The work thread uses the job to its last step: stop it and wait for it first.
  jobFlags.fetch_or(kAborting);
  wakeWaiters();
  joinWorkThread();
  // The downloads go next, while the work queue they hand their targets to is still there.
  downloads.reset();
  // The window reads a job only on the GUI thread while it is its current job: clear it there.
  if (window_) {
    try {
      window_->runOnMainThread([this] {
        if (window_->currentJob() == this) window_->setCurrentJob(nullptr);
      });
    } catch (...) {
      // A destructor goes on; the window forgets a job it can no longer reach.
    }
  }
  titleDescriptionRecords.reset();
  pendingTargets.reset();
  temporaryTargets.reset();
  redirectedFinalTargets.reset();
  messageEntries.reset();
  masterLinkLists.reset();
  linkPool.reset();
  if (linkLists) LinkListsRecord::destroyLists(linkLists.get());
  linkLists.reset();
  credentials.reset();
  reportScriptTag.reset();
  int32_t handle = engineHandle.exchange(-1);
  if (handle >= 0) jobEngineFreeHandle(handle);
}

int32_t BatchJob::runConfigurationHandle() {
  const int32_t own = engineHandle.load();
  return own >= 0 ? own : applicationConfigurationHandle();
}

void BatchJob::attachToWindow() {
  if (window_) window_->runOnMainThread([this] { window_->setCurrentJob(this); });
}

void BatchJob::buildJobVariable() { jobVariable(); }

namespace {

VariableStore* elementByKey(VariableStore& array, const char16_t* key) {
  VariableStore name = VariableStore::fromString(key);
  return array.getElementByKey(name, false);
}

}  // namespace

VariableStore& BatchJob::jobVariable() {
  std::lock_guard<std::recursive_mutex> hold(scriptLock);
  VariableStore& job = interpreter.globals.getOrAddValue(u"_JOB", 4)->value;
  if (!job.isArray()) {
    // Made (again) in its first shape: report (filenames, filenameext), linkcheck, veofile.
    job.setType(VariableStore::typeArray);
    VariableStore* report = elementByKey(job, u"report");
    elementByKey(job, u"linkcheck");
    elementByKey(job, u"veofile");
    if (report) {
      report->setType(VariableStore::typeArray);
      elementByKey(*report, u"filenames");
      report->arraySetString(u"", u"filenameext", 11);
    }
  }
  return job;
}

VariableStore& BatchJob::jobReportMember() {
  std::lock_guard<std::recursive_mutex> hold(scriptLock);
  VariableStore* report = elementByKey(jobVariable(), u"report");
  if (!report->isArray()) report->setType(VariableStore::typeArray);
  return *report;
}

VariableStore& BatchJob::jobReportFileNames() {
  std::lock_guard<std::recursive_mutex> hold(scriptLock);
  return *elementByKey(jobReportMember(), u"filenames");
}

VariableStore* BatchJob::jobLinkCheckMember() {
  std::lock_guard<std::recursive_mutex> hold(scriptLock);
  return elementByKey(jobVariable(), u"linkcheck");
}

VariableStore& BatchJob::jobVeoFileMember() {
  std::lock_guard<std::recursive_mutex> hold(scriptLock);
  return *elementByKey(jobVariable(), u"veofile");
}

StrStoreW& BatchJob::reportFileNameExt() {
  std::lock_guard<std::recursive_mutex> hold(scriptLock);
  VariableStore* ext = elementByKey(jobReportMember(), u"filenameext");
  if (ext->type != VariableStore::typeString) ext->setEmptyString();
  return *ext->getText();
}

int32_t BatchJob::linkCheckSwitch() {
  std::lock_guard<std::recursive_mutex> hold(scriptLock);
  const VariableStore* value = jobLinkCheckMember();
  return value ? readAnswerNumber(*value) : 0;
}

int32_t readAnswerNumber(const VariableStore& value) {
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
  switch (value.type) {
    case VariableStore::typeInteger:
      return value.intValue;
    case VariableStore::typeFloat: {
      const double d = value.floatValue;
      if (!(d == d)) return 0;  // not a number
      if (d >= static_cast<double>(kMax)) return static_cast<int32_t>(kMax);
      if (d <= static_cast<double>(kMin)) return static_cast<int32_t>(kMin);
      return static_cast<int32_t>(d);  // toward zero
    }
    case VariableStore::typeString: {
      std::u16string_view t = value.stringView();
      size_t i = 0;
      while (i < t.size() && (t[i] == u' ' || t[i] == u'\t' || t[i] == u'\r' || t[i] == u'\n' || t[i] == u'\v' ||
                              t[i] == u'\f'))
        ++i;
      bool negative = false;
      if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
      int64_t n = 0;
      for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
        n = n * 10 + (t[i] - u'0');
        if (n > kMax + 1) n = kMax + 1;  // clamped; the digits left cannot make it smaller
      }
      if (negative) n = -n;
      if (n > kMax) n = kMax;
      if (n < kMin) n = kMin;
      return static_cast<int32_t>(n);
    }
    default:
      return 0;
  }
}

bool BatchJob::currentTarget(ScriptTargetInfo& out) const {
  const BatchTarget* target = scriptCurrentTarget;
  if (!target) return false;
  StrStoreW text(0, size_t(0));
  target->getDisplayName(text);
  out.displayName = text.toU16String();
  out.targetOrRedirect = target->getTargetOrRedirect()->toU16String();
  out.resultHandle = target->resultHandle;
  out.jobHandle = target->jobHandle;
  return true;
}

bool BatchJob::abortRequested() const { return (control() & job_control::kAbort) != 0; }

