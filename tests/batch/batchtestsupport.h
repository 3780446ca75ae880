// Shared pieces of the batch job's tests: the fake engine's answers for a clean run, and a
// target's report fragment as text.
#pragma once

#include <QString>

#include <string>

#include "batch/batchtarget.h"
#include "core/filestorew.h"
#include "engine/include/qelvalidator.h"
#include "tests/support/fakeengine.h"

namespace orvane::test {

// The engine answers of a successful run: job 7, result 9, no messages, no links, the link checker idle.
inline void answerSuccessfulRuns(FakeEngine& engine) {
  engine.answer("QELGetNewHandle", 2, 7);
  engine.answer("QELRunJob", 7, 9);
  engine.answer("QELGetIntegerEZ", FakeEngine::kAny, 0);
  engine.answer("QELGetInteger3EZ", qel::kEngCheckerBusy, 0);
}

// The lines of a target's report fragment, each ended by "\n"; empty when it has none.
inline std::string fragmentText(const BatchTarget& target) {
  std::string out;
  if (!target.reportFragment) return out;
  const auto& lines = target.reportFragment->lines;
  for (uint32_t i = 0; i < lines.inarray; ++i) {
    const std::u16string_view line = lines.items[i]->view();
    out += QString::fromUtf16(line.data(), qsizetype(line.size())).toStdString() + "\n";
  }
  return out;
}

}  // namespace orvane::test
