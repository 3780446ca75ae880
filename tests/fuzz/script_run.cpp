// Fuzz target: any text as a user-function file, run inside the fake batch job. Every function of
// the function table runs as an event, and the whole text runs once as statements, under a step
// budget (the job reports an abort after a number of loop passes and calls, each ten array
// elements copied counting as one more) and with large blocks refused by the containers'
// allocator, as a heap that runs out would refuse them. A script that doubles an array in every
// pass so stops after some 30,000 elements copied, within a fraction of a second.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/qzalloc.h"
#include "platform/utf8text.h"
#include "script/programstore.h"
#include "tools/orvane-script/scriptrunner.h"

namespace {

bool refuseLargeBlocks(size_t bytes) { return bytes > (size_t(1) << 20); }

void runAll(FakeScriptJob& job) {
  QZProgramStore* p = job.interpreter.program.get();
  const uint32_t functions = p && p->functions ? p->functions->inarray : 0;
  for (uint32_t i = 0; i < functions && i < 64; ++i) {
    const std::u16string name(p->functions->items[i]->name.view());
    try {
      std::lock_guard<std::recursive_mutex> lock(job.scriptLock);
      job.interpreter.executeFunction(job.eventResult, job.scriptErrors, name, static_cast<int32_t>(i),
                                      InterpreterW::fnMissingIsNoError | InterpreterW::fnKeepErrors);
    } catch (const Exception&) {
      // A script may end in an exception (an operator after a value, a refused block).
    }
    clearErrorRecord(job.scriptErrors);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setQzAllocFailHook(refuseLargeBlocks);
  std::string bytes(reinterpret_cast<const char*>(data ? data : reinterpret_cast<const uint8_t*>("")), data ? size : 0);
  const std::u16string text = orvane::platform::utf8ToUtf16(bytes);
  FakeScriptJob job;
  job.abortAfterAsks = 3000;
  // Copying values counts too: a loop of few passes that copies large arrays is as much work.
  job.copiedElementsPerAsk = 10;
  job.hasTarget = true;
  job.target.displayName = u"page.html";
  job.target.targetOrRedirect = u"http://example.org/";
  if (job.loadText(text)) runAll(job);
  try {
    job.runText(text);
  } catch (const Exception&) {
  }
  job.takeLog();
  setQzAllocFailHook(nullptr);
  return 0;
}
