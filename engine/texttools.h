// The text tools run as jobs: lowercase and uppercase tags (1, 2), remove tags (3), template (4),
// convert file format (5), quote attribute values (11), HTML Tidy (12, 13) and path mapping (16).
// A tool turns the document's lines into output lines; in file mode the output is written back to
// the file in its own encoding, with its byte-order mark and its line ends, and the caller applies
// nothing.
//
// The template markers are the engine's own: "[[qel:date]]", "[[qel:time]]" and "[[qel:filename]]";
// HTML, CSS and script never hold them. The date and time come from the pictures of options 7013 and
// 7014 (Windows picture syntax), else from the locale's short formats.
#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "job.h"
#include "tidy_output.h"

namespace qelengine {

class LookupTables;

bool isTextToolKind(int32_t kind);

struct ToolContext {
  const LookupTables* tables = nullptr;    // path mappings (tool 16)
  const TidyProfile* tidyProfile = nullptr;  // null: libtidy's defaults (tools 12, 13)
  QString fileName;                        // the document's file name (tool 4)
  QString timePicture;                     // 7013; empty: the locale's short time
  QString datePicture;                     // 7014; empty: the locale's short date
  QDateTime now;
  size_t tidyMemoryBudget = kMaxTidyOutputBytes;  // what libtidy may take (tools 12, 13)
};

struct ToolOutcome {
  bool ok = false;
  QString why;  // when not ok
  std::vector<std::u16string> lines;
  int32_t changedValues = 0;  // tool 11
};

// Runs a tool over lines (tool 5 leaves them as they are: it changes only how they are written).
ToolOutcome applyTextTool(int32_t kind, const std::vector<std::u16string>& lines, const ToolContext& context);

// A date or time written with a Windows picture ("dd.MM.yyyy", "hh:mm tt"; quoted text kept).
QString formatWithPicture(const QDateTime& when, const QString& picture);

// A run of a tool job: the lines or the file, the tool, and the result with its output.
RunOutcome runTextTool(JobHandle& job, const RunSettings& settings);

}  // namespace qelengine
