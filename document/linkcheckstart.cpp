#include "document/linkcheckstart.h"

#include "app/editorapplication.h"
#include "app/enginebinding.h"
#include "app/enginecalls.h"
#include "app/runtimestate.h"
#include "engine/include/qelvalidator.h"

namespace {

constexpr int32_t kLinkCheckJobKind = 7;
constexpr uint32_t kCallerFlagBit = 0x80000;
constexpr uint32_t kBatchJobFlag = 0x10000;

int32_t configurationHandle() {
  RuntimeState* state = appEngineState();
  if (!state) return -1;
  try {
    return RuntimeState::editorJobHandleOrNew(state);
  } catch (const Exception&) {
    return -1;
  }
}

}  // namespace

int startLinkCheckOnMainThread(int flags) {
  if (QEL.QELGetInteger3EZ && QEL.QELGetInteger3EZ(qel::kEngCheckerBusy) > 0) return 2;
  const int32_t job = QEL.QELGetNewHandle ? QEL.QELGetNewHandle(2) : -1;
  if (job < 0) return -1;
  // Until the engine took the job, the handle is ours to free.
  auto refused = [job](int code) {
    engineFreeHandle(job, 0);
    return code;
  };
  if (engineSetInteger(job, qel::kJobKind, kLinkCheckJobKind) < 0) return refused(-2);
  if ((flags & 0x08) && QEL.QELSetFlag) QEL.QELSetFlag(job, qel::kFlagsJob, kCallerFlagBit, 1);
  if ((flags & 0x20) && QEL.QELSetFlag) QEL.QELSetFlag(job, qel::kFlagsJob, kBatchJobFlag, 1);
  const int32_t mode = ((flags & 6) | ((flags & 0x10) >> 4)) ^ 1;
  if (engineRunJob(nullptr, configurationHandle(), job, mode) < 0) return refused(-3);
  return 0;
}
