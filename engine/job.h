// A run of a job (QELRunJob): the job's inputs are checked (kind, mode, text), the text is taken from
// the lines the caller sent or read and decoded from the file the job names, and the checks of the
// job's kind make a result. Kinds run here: 6 HTML validation, 8 link extraction (links only), 10 CSS,
// 14 JavaScript, 19 JSON and 20 plain text (a link list); the text tools run in texttools.h.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "configuration.h"
#include "handles.h"
#include "options.h"
#include "tidy_output.h"

namespace qelengine {

// The configuration as it was when the run started, so the handle may change or go meanwhile.
struct RunSettings {
  Options options;
  Configuration configuration;
  std::shared_ptr<const TidyProfiles> tidyProfiles;
};

struct RunOutcome {
  int32_t code = 0;  // 0 with a result, else the negative answer of QELRunJob
  QString detail;    // 8007 of a failed run
  std::shared_ptr<ResultHandle> result;
};

// Larger texts are refused rather than checked.
inline constexpr qint64 kMaxFileBytes = 128ll * 1024 * 1024;
inline constexpr size_t kMaxTextUnits = 64u * 1024 * 1024;
// A document with more elements (start tags; twice as many tags of any kind) is not handed to the
// HTML checker, whose memory grows by a few hundred bytes per element: the result says so instead.
inline constexpr size_t kMaxElements = 2'000'000;
// What the HTML checker may allocate for one run; past it the run fails cleanly (-4).
inline constexpr size_t kMaxHtmlCheckBytes = 1536ull * 1024 * 1024;
// What the anchors of other local files, kept engine-wide between runs, may take; the least recently
// used file goes first.
inline constexpr size_t kAnchorCacheBytes = 64u * 1024 * 1024;

// The job's lock is held by the caller.
RunOutcome runJob(JobHandle& job, const RunSettings& settings);

}  // namespace qelengine
