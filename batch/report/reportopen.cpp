// Which processed targets get a section on their report page, and the end of a report: the
// decision to open it (the automatic-open option, which the user function onBeforeReportOpen may
// overrule) and the engine's display of the report file. Options come from the job's copy taken at
// its start; the last report file is recorded in the program's options on the GUI thread.
#include <sys/stat.h>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "batch/batchjob.h"
#include "engine/include/qelvalidator.h"
#include "platform/utf8text.h"
#include "script/programstore.h"
#include "script/symboltable.h"
#include "script/variablearraystore.h"

namespace {

bool isRegularFile(const StrStoreW& path) {
  const std::string native = orvane::platform::utf16ToUtf8(path.view()).value_or(std::string());
  struct stat info {};
  return !native.empty() && ::stat(native.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

bool BatchJob::isTargetReported(const BatchTarget* target) {
  if (!target) return false;
  // A target the run handled without processing it (a redirect to another target of the job)
  // has nothing to report; a failed one has its failure.
  if (!(target->flags & BatchTarget::kProcess) && !(target->flags2 & BatchTarget::kNotProcessed))
    return false;
  const bool errorsOnly = (optionFlags.load() & 0x08) != 0;
  const bool failed = (target->flags2 & BatchTarget::kNotProcessed) != 0;
  // 1: its message report.
  if (!failed && (!errorsOnly || target->errors > 0 || target->warnings > 0 || target->badLinks > 0)) return true;
  // 2: its spelling results.
  if (tool == 8 && (target->misspellings > 0 || target->repeatedWords > 0)) return true;
  // 3: its link report.
  return linkCheckSwitch() != 0 && target->links && (target->badLinks > 0 || (optionFlags.load() & 0x100));
}

const StrStoreW* BatchJob::getReportFileNameFromJob() {
  std::lock_guard<std::recursive_mutex> hold(scriptLock);
  VariableStore& job = jobVariable();
  uint32_t index = 0;
  if (!job.isArray() || !job.array || !job.array->findKey(&index, u"report", 0)) return nullptr;
  VariableStore* report = job.array->elementAt(index);
  if (!report || !report->isArray() || !report->array || !report->array->findKey(&index, u"filename", 0))
    return nullptr;
  VariableStore* value = report->array->elementAt(index);
  return value ? value->getText() : nullptr;
}

void BatchJob::openReport() {
  const BatchWizardJobOptions* options = jobOptions ? jobOptions.get() : appBatchJobOptions();
  bool open = options && (options->Flags40.load() & 0x10000);
  const int32_t index =
      interpreter.program ? interpreter.program->findFunction(u"onBeforeReportOpen", 0) : -1;
  if (index >= 0) {
    std::lock_guard<std::recursive_mutex> hold(scriptLock);
    VariableStore& answer = interpreter.globals.getOrAddValue(u"obro_open", 0)->value;
    answer.setInteger(open ? 1 : 0);
    const bool ran = userFunctionsActive.load() && runEventFunction(u"onBeforeReportOpen", index, nullptr, 0x10);
    if (ran) {
      SymbolEntry* left = interpreter.globals.findValue(u"obro_open", 0);
      open = !left || readAnswerNumber(left->value) != 0;
    }
  }
  if (!open) {
    addJobMessage(1, u"Report file(s) successfully written. The option to automatically open the report is not enabled.",
                  0x1);
    return;
  }
  StrStoreW path(0, size_t(0));
  if (const StrStoreW* name = getReportFileNameFromJob()) path = *name;
  // The program's record changes on the GUI thread.
  auto record = [path] {
    if (BatchWizardJobOptions* global = appBatchJobOptions()) global->setString(path.c_str(), 0x80);
  };
  if (window_)
    window_->runOnMainThread(record);
  else
    record();
  if (!isRegularFile(path)) {
    const std::u16string line = u"Can't open the report file \"" + path.toU16String() + u"\".";
    addJobMessage(1, line.c_str(), 0x1);
    return;
  }
  if (!verbosityMinimum()) addJobMessage(2, u"Opening HTML report file...", 0x1);
  if (QEL.QELDisplayHelpW) {
    const intptr_t owner = reinterpret_cast<intptr_t>(window_ ? window_->ownerWidget() : nullptr);
    QEL.QELDisplayHelpW(owner, qel::kShowAddress, path.c_str(), 0);
  }
}
