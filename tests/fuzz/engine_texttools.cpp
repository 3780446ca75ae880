// Fuzz target for the engine's text tools on hostile text: lowercase and uppercase tags, remove tags,
// template, quote attribute values, HTML Tidy and path mapping never crash or hang, and their output
// stays bounded: the case tools keep every line's length, and no tool
// grows the text beyond its bound (a tool that would is refused with a reason).
//
// The first byte chooses the tool (modulo 7: 1, 2, 3, 4, 11, 13, 16); the rest is UTF-16 lines as
// the job-intake target reads them (a byte from 0xF0 up and the two after it make one unit, 0x0A ends a line).
#include <cstdint>
#include <string>
#include <vector>

#include "configuration.h"
#include "enginefuzz.h"
#include "fuzzinput.h"
#include "lookups.h"
#include "texttools.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qelengine;
  using enginefuzz::check;
  if (size == 0) return 0;
  static const int32_t kTools[] = {1, 2, 3, 4, 11, 13, 16};
  const int32_t kind = kTools[data[0] % 7];
  static const std::shared_ptr<const LookupTables> tables = [] {
    SectionedFile file;
    file.parse("[path mappings]\n/tmp/site = http://example.com/site/\n/tmp/site/deeper = http://example.com/d/\n");
    return LookupTables::build(&file, nullptr);
  }();
  const std::vector<std::u16string> lines = fuzzinput::lines(data + 1, size - 1);

  ToolContext context;
  context.tables = tables.get();
  context.fileName = QStringLiteral("page.html");
  context.datePicture = QStringLiteral("dddd, d MMMM yyyy 'at' gg");
  context.timePicture = QStringLiteral("hh:mm:ss tt");
  context.now = QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59));
  const ToolOutcome out = applyTextTool(kind, lines, context);
  if (!out.ok) {
    check(!out.why.isEmpty() && out.lines.empty());
    return 0;
  }
  check(!out.lines.empty());
  size_t in = 0, produced = 0;
  for (const auto& l : lines) in += l.size() + 1;
  for (const auto& l : out.lines) produced += l.size() + 1;
  check(produced <= in * 8 + 64 * 1024);
  if (kind == 1 || kind == 2) {
    check(out.lines.size() == lines.size());
    for (size_t k = 0; k < lines.size(); ++k) check(out.lines[k].size() == lines[k].size());
  }
  check(out.changedValues >= 0);
  return 0;
}
