// Fuzz target for the HTML checks of today's HTML on hostile text: the parser behind our tree
// interface and the checks over its tree never crash or hang, every node and message stays inside the
// text, the tree's links stay inside the node list, and the parser's memory budget ends a run cleanly.
// A text the job refuses before any tree is built (elements nested past the limit, too many
// attributes on one, too many elements) is held to the refusal alone, as the job holds it; the note
// that further messages were left out stands on no line. The parser runs within what the job lets it
// build of the text: a text it makes too many records of (elements left open, built again in every
// paragraph) gives no tree, and the HTML checks refuse it in one message on a line. Its memory is held
// within kParseBudget, well below the job's (64 MB and more for a page), so that a page that needs
// more, and which the job would refuse after building that much, costs a run a fraction of a second:
// such a page is left there.
//
// The input is UTF-16 lines as the job-intake target reads them (a byte from 0xF0 up and the two
// after it make one unit, 0x0A ends a line); a "<!DOCTYPE html>" line is put first unless the input starts with
// "<!".
#include <cstdint>
#include <string>
#include <vector>

#include "enginefuzz.h"
#include "fuzzinput.h"
#include "html5_check.h"
#include "html_check.h"
#include "html_tree.h"
#include "job.h"
#include "results.h"
#include "scan.h"

namespace {

// What the parser may hold of one input here. Pages take up to about 37 times their size (a page of
// nothing but short elements), so every input of the fuzzer's lengths (and every seed the job
// accepts) fits; a page the job refuses for its memory reaches this bound in a few tenths of a second.
constexpr size_t kParseBudget = 8u * 1024 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qelengine;
  using enginefuzz::check;
  std::vector<std::u16string> lines = fuzzinput::lines(data, size);
  if (lines.empty() || !lines.front().starts_with(u"<!")) lines.insert(lines.begin(), u"<!DOCTYPE html>");
  const SourceText source(lines);
  const size_t units = source.text().size();
  // The job's own scan; what it refuses never reaches the parser.
  const ScanResult scan = scanHtml(source.text(), kMaxElements, true);
  if (tidyLimitExceeded(scan)) return 0;

  HtmlTree tree = parseHtmlTree(source, kParseBudget);
  // More than this run lets the parser hold: the job, with its larger budget, decides such a page.
  if (tree.outOfMemory) return 0;
  if (tree.madeTooMany) {
    check(tree.nodes.empty() && (tree.madeTooManyAt == kNoOffset || tree.madeTooManyAt <= units));
    // The tree the job would hand over (the parse is not run twice for a text that stops it).
    const HtmlCheckOutcome refused = checkHtml(source, scan, {}, kMaxElements, kMaxHtmlCheckBytes, &tree);
    check(!refused.outOfMemory && refused.messages.size() == 1);
    const Message& m = refused.messages.front();
    check(m.id == kIdTooManyElements && m.line >= 1 && m.line <= source.lineCount() && m.character >= 1);
    return 0;
  }
  for (const HtmlTreeNode& n : tree.nodes) {
    check(n.parent < static_cast<int32_t>(tree.nodes.size()) && n.firstChild < static_cast<int32_t>(tree.nodes.size()) &&
          n.nextSibling < static_cast<int32_t>(tree.nodes.size()));
    check(n.start() == kNoOffset || n.start() <= units);
    check(n.closedAt() == kNoOffset || n.closedAt() <= units);
    check(static_cast<size_t>(n.firstAttribute) + n.attributeCount <= tree.attributes.size());
  }
  for (const HtmlTreeAttribute& a : tree.attributes) {
    check(a.name < tree.names.size() && a.nameStart() <= units && a.valueStart() <= units);
    const std::u16string_view value = tree.valueOf(a);  // throws when its place lies outside the text or the copies
    check(value.size() == a.valueLength);
  }
  for (const HtmlParseError& e : tree.errors) check(e.offset <= units);

  std::vector<Message> messages;
  check(checkHtml5(source, scan, kMaxHtmlCheckBytes, messages));
  for (const Message& m : messages) {
    const bool onALine = m.line >= 1 && m.line <= source.lineCount() && m.character >= 1;
    check((onALine || (m.id == kIdTooManyMessages && m.line == 0)) && !m.text.isEmpty());
  }

  // A budget far too small for the document: no tree, no messages, nothing held.
  if (units > 4096) {
    std::vector<Message> none;
    check(!checkHtml5(source, scan, 4096, none) && none.empty());
  }
  return 0;
}
