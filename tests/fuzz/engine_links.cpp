// Fuzz target for the engine's own HTML scanner and link collection, without libtidy: any text
// scans in one pass to tags and spans that lie inside it in order, and the link arrays stay parallel
// with lines inside the text, for a document without a place, on the web, and as a file beside
// other files (so that the local checks run).
//
// The first byte chooses the place (bits 0-1); the rest becomes UTF-16 units one by one, except that
// a byte from 0xF0 up and the two after it make one unit (fuzzinput.h), and 0x0A ends a line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "enginefuzz.h"
#include "fuzzinput.h"
#include "job.h"
#include "links.h"
#include "lookups.h"
#include "results.h"
#include "scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qelengine;
  using enginefuzz::check;
  if (size == 0) return 0;
  const uint8_t control = data[0];
  ++data;
  --size;

  const std::vector<std::u16string> lines = fuzzinput::lines(data, size);
  const SourceText source(lines);
  const std::u16string& text = source.text();
  const ScanResult scan = scanHtml(text, kMaxElements);
  size_t previous = 0;
  for (const ScannedTag& tag : scan.tags) {
    check(tag.start >= previous && tag.start < tag.end && tag.end <= text.size());
    previous = tag.start;
    for (const ScannedAttribute& a : tag.attributes()) {
      check(a.nameStart > tag.start && a.nameStart < tag.end);
      if (a.hasValue) check(a.valueStart <= a.valueEnd && a.valueEnd <= tag.end);
    }
  }
  for (const RawTextSpan& raw : scan.rawTexts) check(raw.start <= raw.end && raw.end <= text.size() && raw.tagIndex < scan.tags.size());

  DocumentPlace place;
  switch (control & 3) {
    case 1: place.url = QUrl(QStringLiteral("https://example.com/dir/page.html")); break;
    case 2: place.url = QUrl::fromLocalFile(enginefuzz::documentFolder() + QStringLiteral("/page.html")); break;
    default: break;
  }
  ResultData out;
  collectLinks(source, scan, place, *LookupTables::empty(), out);
  const int32_t links = out.arrayId(QStringLiteral("links"));
  check(links >= 0);
  const int32_t count = out.arrays[static_cast<size_t>(links)].size();
  for (const NamedArray& a : out.arrays)
    if (a.name.startsWith(QLatin1String("link"))) check(a.size() == count);
  const int32_t lineArray = out.arrayId(QStringLiteral("links_line"));
  check(lineArray >= 0);
  for (int32_t line : out.arrays[static_cast<size_t>(lineArray)].integers) check(line >= 1 && line <= source.lineCount());
  return 0;
}
