// The HTML checker's bounds, on the engine's inner units: libtidy's memory budget ends a run cleanly
// (and frees what libtidy held, which the leak checker of the sanitizer build confirms), and a
// document past the element limit is not handed to libtidy at all. HTML Tidy as a text tool keeps to
// a budget the same way. The parsers' allocator keeps every block whole across its size classes,
// frees all after an escape, and gives a drained output's memory back to the system; a tree built
// while libgumbo's output is given back is the tree built without.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "html5_check.h"
#include "html_check.h"
#include "html_tree.h"
#include "job.h"
#include "scan.h"
#include "texttools.h"
#include "tidy_alloc.h"
#include "tidy_output.h"

namespace qelengine {
namespace {

std::vector<std::u16string> paragraphs(int count) {
  std::vector<std::u16string> lines = {u"<!DOCTYPE html><html><head><title>t</title></head><body>"};
  for (int i = 0; i < count; ++i) lines.push_back(u"<p class=\"c\">text <fnord>x</fnord>");
  lines.push_back(u"</body></html>");
  return lines;
}

TEST(EngineHtmlBounds, LibtidyPastItsMemoryBudgetEndsTheCheckCleanly) {
  const SourceText source(paragraphs(2000));
  const ScanResult scan = scanHtml(source.text(), kMaxElements);
  struct Case {
    const char* what;
    size_t budget;
    bool outOfMemory;
  };
  const Case cases[] = {
      {"no room for libtidy's document", 64, true},
      {"room to start, not to finish", 256 * 1024, true},
      {"the engine's budget", kMaxHtmlCheckBytes, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HtmlCheckOutcome out = checkHtml(source, scan, HtmlCheckSettings{}, kMaxElements, c.budget);
    EXPECT_EQ(out.outOfMemory, c.outOfMemory);
    if (c.outOfMemory) {
      EXPECT_TRUE(out.messages.empty());
    } else {
      EXPECT_GE(out.messages.size(), 2000u);  // one unknown element per paragraph at least
    }
  }
}

TEST(EngineHtmlBounds, HtmlTidyToolPastItsMemoryBudgetGivesNoOutputAndFreesEverything) {
  std::u16string text;
  for (const std::u16string& line : paragraphs(2000)) text += line + u"\n";
  // A profile option is parsed inside the run too, so its own allocation is under the budget.
  TidyProfile profile;
  profile.name = QStringLiteral("Indented");
  profile.options = {{QStringLiteral("indent"), QStringLiteral("auto")},
                     {QStringLiteral("new-inline-tags"), QStringLiteral("fnord")}};
  struct Case {
    const char* what;
    size_t budget;
    bool ok;
  };
  const Case cases[] = {
      {"no room for libtidy's document", 64, false},
      {"room to start, not to finish", 256 * 1024, false},
      {"the engine's budget", kMaxTidyOutputBytes, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TidyOutcome out = tidyText(text, &profile, c.budget);
    EXPECT_EQ(out.ok, c.ok);
    if (c.ok) {
      EXPECT_NE(out.text.find(u"<fnord>"), std::u16string::npos);  // a known element now, kept in the output
    } else {
      EXPECT_TRUE(out.text.empty());
      EXPECT_TRUE(out.why.contains(QStringLiteral("not enough memory for HTML Tidy"))) << out.why.toStdString();
    }
  }
  // The tool run gives its failure with the reason, as for any other failure of the tool.
  ToolContext context;
  context.tidyMemoryBudget = 256 * 1024;
  const ToolOutcome tool = applyTextTool(13, paragraphs(2000), context);
  EXPECT_FALSE(tool.ok);
  EXPECT_TRUE(tool.lines.empty());
  EXPECT_TRUE(tool.why.contains(QStringLiteral("not enough memory for HTML Tidy")));
}

TEST(EngineHtmlBounds, PastTheElementLimitTheScanStopsAndOneErrorSaysSo) {
  const SourceText source(paragraphs(50));  // 3 elements per line
  for (size_t limit : {size_t{10}, size_t{100}}) {
    SCOPED_TRACE(limit);
    const ScanResult scan = scanHtml(source.text(), limit);
    EXPECT_TRUE(scan.stoppedAtLimit);
    size_t starts = 0;
    for (const ScannedTag& t : scan.tags) starts += t.kind == ScannedTag::Kind::Start;
    EXPECT_EQ(starts, limit + 1);  // the tag past the limit marks the place
    const HtmlCheckOutcome out = checkHtml(source, scan, HtmlCheckSettings{}, limit, kMaxHtmlCheckBytes);
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_EQ(out.messages[0].id, kIdTooManyElements);
    EXPECT_EQ(out.messages[0].type, 1);
    EXPECT_EQ(out.messages[0].line, source.lineOf(scan.tags.back().start));
    EXPECT_TRUE(out.messages[0].text.contains(QString::number(limit)));
  }
  // Stray end tags count too: twice the limit in tags of any kind.
  const SourceText ends(std::vector<std::u16string>{std::u16string(1000, u' ') + u"</b></b></b></b></b></b></b></b></b></b></b></b>"});
  EXPECT_TRUE(scanHtml(ends.text(), 5).stoppedAtLimit);
  EXPECT_FALSE(scanHtml(source.text(), kMaxElements).stoppedAtLimit);
}

// A scan made with the nesting guard has judged its tags as it went, and the checker takes its verdict
// instead of judging them again: over a guarded and an unguarded scan it must name the same fault at
// the same tag (or none).
TEST(EngineHtmlBounds, TheGuardedScansVerdictIsTheOneTheCheckerWouldReach) {
  std::u16string deep = u"<!DOCTYPE html><title>t</title>";
  for (int k = 0; k < kMaxNestingDepth + 5; ++k) deep += u"<div>\n";
  std::u16string attributes = u"<!DOCTYPE html><title>t</title><p>x</p>\n<p";
  for (int k = 0; k <= kMaxAttributesPerElement; ++k) attributes += {u' ', char16_t(u'a' + k % 26), char16_t(u'a' + k / 26), u'=', u'1'};
  attributes += u">y</p><p>z</p>";
  std::u16string closed = u"<!DOCTYPE html><title>t</title>";
  for (int k = 0; k < kMaxNestingDepth + 5; ++k) closed += u"<div>x</div>\n";
  struct Case {
    const char* what;
    std::u16string text;
    size_t maxElements;
    int32_t id;  // of the one message, or 0 for a document the checks run on
  };
  const Case cases[] = {
      {"nested too deep", deep, kMaxElements, kIdNestingTooDeep},
      {"too many attributes", attributes, kMaxElements, kIdTooManyAttributes},
      {"too many elements", closed, 100, kIdTooManyElements},
      {"within the limits", closed, kMaxElements, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SourceText source(std::vector<std::u16string>{c.text});
    std::vector<Message> found[2];
    for (const bool guard : {false, true}) {
      const ScanResult scan = scanHtml(source.text(), c.maxElements, guard);
      found[guard] = checkHtml(source, scan, HtmlCheckSettings{}, c.maxElements, kMaxHtmlCheckBytes).messages;
      EXPECT_EQ(tidyLimitExceeded(scan), c.id != 0);
    }
    ASSERT_EQ(found[0].size(), found[1].size());
    for (size_t k = 0; k < found[0].size(); ++k) {
      EXPECT_EQ(found[0][k].id, found[1][k].id);
      EXPECT_EQ(found[0][k].line, found[1][k].line);
      EXPECT_EQ(found[0][k].character, found[1][k].character);
      EXPECT_EQ(found[0][k].length, found[1][k].length);
      EXPECT_EQ(found[0][k].text, found[1][k].text);
    }
    if (c.id != 0) {
      ASSERT_EQ(found[1].size(), 1u);
      EXPECT_EQ(found[1][0].id, c.id);
    } else {
      for (const Message& m : found[1])
        EXPECT_TRUE(m.id != kIdNestingTooDeep && m.id != kIdTooManyAttributes && m.id != kIdTooManyElements) << m.id;
    }
  }
}

// Fills a block with a pattern of its own, and checks it.
void fill(void* block, size_t n, unsigned seed) {
  auto* bytes = static_cast<unsigned char*>(block);
  for (size_t k = 0; k < n; ++k) bytes[k] = static_cast<unsigned char>(seed * 31 + k);
}
bool holds(const void* block, size_t n, unsigned seed) {
  const auto* bytes = static_cast<const unsigned char*>(block);
  for (size_t k = 0; k < n; ++k)
    if (bytes[k] != static_cast<unsigned char>(seed * 31 + k)) return false;
  return true;
}

size_t counted(size_t n) {
  const uint32_t sizeClass = TidyBudgetAllocator::classOf(n);
  return sizeClass == TidyBudgetAllocator::kLarge ? n : TidyBudgetAllocator::classBytes(sizeClass);
}

TEST(EngineParserAllocator, BlocksOfEverySizeStayWholeAndTheBudgetCountsWhatTheyHold) {
  TidyBudgetAllocator allocator(size_t{1} << 30);
  struct Taken {
    void* block;
    size_t n;
    unsigned seed;
  };
  std::vector<Taken> taken;
  size_t expected = 0;
  unsigned seed = 0;
  // Past the edges of the classes, and enough of each to fill several frames.
  for (const size_t n : {0, 1, 7, 8, 9, 100, 104, 128, 255, 256, 257, 511, 512, 513, 2048, 4095, 4096, 4097, 70000, 200000}) {
    for (int k = 0; k < (n > 4096 ? 5 : 1500); ++k) {
      void* block = allocator.allocate(n);
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
      fill(block, n, ++seed);
      taken.push_back({block, n, seed});
      expected += counted(n);
    }
  }
  EXPECT_EQ(allocator.used, expected);
  EXPECT_EQ(counted(1), 8u);  // a small block counts as its class
  // Releasing every other block and taking them again reuses their room, overlapping nothing.
  for (size_t k = 0; k < taken.size(); k += 2) allocator.release(taken[k].block);
  for (size_t k = 0; k < taken.size(); k += 2) {
    taken[k].block = allocator.allocate(taken[k].n);
    fill(taken[k].block, taken[k].n, taken[k].seed);
  }
  for (const Taken& t : taken) ASSERT_TRUE(holds(t.block, t.n, t.seed)) << t.n;
  EXPECT_EQ(allocator.used, expected);

  // A block resized within its class stays; one moved keeps what it held.
  void* block = allocator.allocate(9);
  EXPECT_EQ(allocator.reallocate(block, 16), block);
  fill(block, 16, 7);
  for (const size_t n : {300, 10000, 20, 5000, 16}) {
    block = allocator.reallocate(block, n);
    ASSERT_TRUE(holds(block, 16, 7)) << n;
    fill(block, 16, 7);
  }
  allocator.release(block);
  for (const Taken& t : taken) allocator.release(t.block);
  EXPECT_EQ(allocator.used, 0u);
  allocator.releaseAll();
  EXPECT_EQ(allocator.heldBytes(), 0u);
}

// The parsers' calls: the inline path first, the full one when it declines.
void* take(TidyBudgetAllocator& allocator, size_t n) {
  if (void* block = allocator.allocateFast(n)) return block;
  return allocator.allocate(n);
}
void giveBack(TidyBudgetAllocator& allocator, void* block) {
  if (!allocator.releaseFast(block)) allocator.release(block);
}

TEST(EngineParserAllocator, TheInlinePathsShareTheBlocksTheBudgetAndThePoisonWithTheFullOnes) {
  TidyBudgetAllocator allocator(size_t{1} << 30);
  allocator.countedSizes[0] = 48;
  allocator.countLimit = SIZE_MAX;
  struct Taken {
    void* block;
    size_t n;
    unsigned seed;
  };
  std::vector<Taken> taken;
  size_t expected = 0;
  unsigned seed = 0;
  for (const size_t n : {1, 8, 9, 48, 104, 128, 255, 256, 257, 4096, 5000}) {
    for (int k = 0; k < (n > 4096 ? 5 : 1500); ++k) {
      // Taken by either path, in turn.
      void* block = k % 3 == 0 ? allocator.allocate(n) : take(allocator, n);
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
      fill(block, n, ++seed);
      taken.push_back({block, n, seed});
      expected += counted(n);
    }
  }
  EXPECT_EQ(allocator.used, expected);
  // A counted size is counted on either path; a size past the small classes, or none, is left to the
  // full path.
  EXPECT_EQ(allocator.counted, 1500u);
  for (const size_t n : {size_t{0}, size_t{257}, size_t{5000}}) EXPECT_EQ(allocator.allocateFast(n), nullptr) << n;
  // Released by either path, the room is reused and nothing overlaps; a released block is poisoned
  // under the address sanitizer, one taken again is not.
  for (size_t k = 0; k < taken.size(); k += 2) {
    if (k % 4 == 0) giveBack(allocator, taken[k].block);
    else allocator.release(taken[k].block);
#ifdef QEL_ARENA_POISONS
    if (taken[k].n > 0 && taken[k].n <= 4096) EXPECT_TRUE(__asan_address_is_poisoned(taken[k].block)) << taken[k].n;
#endif
  }
  for (size_t k = 0; k < taken.size(); k += 2) {
    taken[k].block = take(allocator, taken[k].n);
#ifdef QEL_ARENA_POISONS
    EXPECT_EQ(__asan_region_is_poisoned(taken[k].block, taken[k].n), nullptr) << taken[k].n;
#endif
    fill(taken[k].block, taken[k].n, taken[k].seed);
  }
  for (const Taken& t : taken) ASSERT_TRUE(holds(t.block, t.n, t.seed)) << t.n;
  EXPECT_EQ(allocator.used, expected);
  // While the output drains, only the full path counts each frame's blocks.
  allocator.startDraining();
  EXPECT_EQ(allocator.allocateFast(8), nullptr);
  EXPECT_FALSE(allocator.releaseFast(taken.front().block));
  for (const Taken& t : taken) giveBack(allocator, t.block);
  EXPECT_EQ(allocator.used, 0u);
  allocator.releaseAll();
  EXPECT_EQ(allocator.heldBytes(), 0u);

  // The budget holds on the inline path: the block past it leaves through the escape.
  TidyBudgetAllocator small(64);
  std::jmp_buf escape;
  small.escape = &escape;
  volatile int made = 0;
  if (setjmp(escape) == 0) {
    for (;;) {
      take(small, 8);
      made = made + 1;
    }
  }
  EXPECT_EQ(made, 8);
  EXPECT_LE(small.used, 64u);
  small.releaseAll();

  // So does the count: past it a counted block leaves through the escape, however it is asked for.
  TidyBudgetAllocator countedOnly(size_t{1} << 30);
  countedOnly.countedSizes[0] = 128;
  countedOnly.countLimit = 1000;
  countedOnly.escape = &escape;
  made = 0;
  if (setjmp(escape) == 0) {
    for (;;) {
      take(countedOnly, made % 2 ? 128 : 24);
      made = made + 1;
    }
  }
  EXPECT_EQ(made, 2001);
  EXPECT_TRUE(countedOnly.countExceeded);
  countedOnly.releaseAll();
}

TEST(EngineParserAllocator, AnExhaustedBudgetLeavesThroughTheEscapeAndEverythingIsFreed) {
  for (const size_t budget : {size_t{0}, size_t{300 * 1024}, size_t{3 * 1024 * 1024}}) {
    SCOPED_TRACE(budget);
    TidyBudgetAllocator allocator(budget);
    std::jmp_buf escape;
    allocator.escape = &escape;
    volatile size_t taken = 0;
    if (setjmp(escape) == 0) {
      for (;;) {
        // Small and large blocks, some resized, none released: the escape must free them all.
        void* block = allocator.allocate(taken % 7 == 6 ? 9000 : 24 + taken % 300);
        if (taken % 5 == 0) block = allocator.reallocate(block, 600);
        static_cast<char*>(block)[0] = 1;
        taken = taken + 1;
      }
    }
    EXPECT_LE(allocator.used, budget);
    allocator.releaseAll();  // the leak checker of the sanitizer build confirms nothing stays
    EXPECT_EQ(allocator.used, 0u);
    EXPECT_EQ(allocator.heldBytes(), 0u);
    if (budget > 0) {
      EXPECT_GT(taken, budget / 10000);
    }
  }
}

// The scan makes room for the attributes from the count of '=' before it tokenizes: whether that
// guess is too small (attributes without a value, many per tag), too large ('=' in the text) or cut by
// the nesting guard, every tag must still see its own attributes, in order.
TEST(EngineHtmlBounds, EveryTagKeepsItsOwnAttributesWhateverRoomTheScanMadeForThem) {
  struct Case {
    const char* what;
    std::u16string tagText;  // one tag, repeated
    std::u16string between;  // text between the tags
    size_t attributes;       // of each tag
  };
  const Case cases[] = {
      {"no '=' at all", u"<input disabled readonly required hidden autofocus multiple>", u"", 6},
      {"more attributes than four per tag", u"<a a=1 b=2 c=3 d=4 e=5 f=6 g=7 h=8 i=9>", u"x", 9},
      {"'=' in the text far past the tags'", u"<a href=x>", u"a=b=c=d=e=f=g=h", 1},
  };
  for (const Case& c : cases) {
    for (const bool guard : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (guard ? ", nesting guarded" : ""));
      std::u16string text;
      for (int k = 0; k < 3000; ++k) text += c.tagText + c.between + u"</a>";
      const ScanResult scan = scanHtml(text, kMaxElements, guard);
      ASSERT_FALSE(scan.stoppedAtLimit);
      ASSERT_EQ(scan.tags.size(), 6000u);
      size_t seen = 0;
      for (const ScannedTag& tag : scan.tags) {
        if (tag.kind == ScannedTag::Kind::End) continue;
        ASSERT_EQ(tag.attributes().size(), c.attributes);
        for (const ScannedAttribute& a : tag.attributes()) {
          // Each attribute lies inside its own tag and is the one found by its name.
          ASSERT_TRUE(a.nameStart > tag.start && a.valueEnd < tag.end);
          ASSERT_EQ(tag.attribute(a.name), &a);
          ++seen;
        }
      }
      EXPECT_EQ(seen, scan.attributes.size());
    }
  }
}

// Whether the page holding `at` is in memory.
bool resident(const void* at) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  unsigned char in = 0;
  void* start = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(at) & ~uintptr_t(page - 1));
  EXPECT_EQ(mincore(start, page, &in), 0);
  return in & 1;
}

TEST(EngineParserAllocator, WhileDrainingAFrameWhoseBlocksAreAllReleasedGoesBackToTheSystem) {
  TidyBudgetAllocator allocator(size_t{1} << 30);
  std::vector<void*> blocks;
  for (unsigned k = 0; k < 100000; ++k) {  // about 200 frames of one class
    blocks.push_back(allocator.allocate(128));
    fill(blocks.back(), 128, k);
  }
  void* kept = allocator.allocate(5000);  // a large block lives through it
  fill(kept, 5000, 1);
  allocator.release(allocator.allocate(40));  // a frame with nothing live goes back at once
  const size_t held = allocator.heldBytes();
  allocator.startDraining();
  EXPECT_LT(allocator.heldBytes(), held);
  // The first half released in order: their frames are given back (in batches of 64), the rest stay whole.
  for (size_t k = 0; k < blocks.size() / 2; ++k) allocator.release(blocks[k]);
  EXPECT_LT(allocator.heldBytes() + 60 * TidyBudgetAllocator::kFrameBytes, held);
  EXPECT_FALSE(resident(static_cast<char*>(blocks[blocks.size() / 8]) + 64));
  for (size_t k = blocks.size() / 2; k < blocks.size(); ++k) ASSERT_TRUE(holds(blocks[k], 128, static_cast<unsigned>(k)));
  // Taking blocks still works, from fresh frames, overlapping none held.
  std::vector<void*> more;
  for (unsigned k = 0; k < 2000; ++k) {
    more.push_back(allocator.allocate(k % 2 ? 128 : 24));
    fill(more.back(), k % 2 ? 128 : 24, k + 7);
  }
  for (size_t k = blocks.size() / 2; k < blocks.size(); ++k) ASSERT_TRUE(holds(blocks[k], 128, static_cast<unsigned>(k)));
  for (unsigned k = 0; k < more.size(); ++k) ASSERT_TRUE(holds(more[k], k % 2 ? 128 : 24, k + 7));
  EXPECT_TRUE(holds(kept, 5000, 1));
  for (size_t k = blocks.size() / 2; k < blocks.size(); ++k) allocator.release(blocks[k]);
  for (void* block : more) allocator.release(block);
  allocator.release(kept);
  EXPECT_EQ(allocator.used, 0u);
  allocator.releaseAll();
  EXPECT_EQ(allocator.heldBytes(), 0u);
}

TEST(EngineParserAllocator, RegionsKeptForTheNextRunAreFreedWhenTheHostIsIdle) {
  {
    TidyBudgetAllocator allocator(kMaxHtmlCheckBytes);
    for (int k = 0; k < 1000; ++k) allocator.allocate(200);
    allocator.releaseAll();
  }
  EXPECT_GT(TidyBudgetAllocator::cachedRegionCount(), 0u);
  TidyBudgetAllocator::dropCachedRegions();
  EXPECT_EQ(TidyBudgetAllocator::cachedRegionCount(), 0u);
  // A run after the drop takes its regions from the system again.
  TidyBudgetAllocator allocator(kMaxHtmlCheckBytes);
  void* block = allocator.allocate(64);
  ASSERT_NE(block, nullptr);
  allocator.release(block);
}

// A tree's content, with its names and values as text, for comparing two trees.
std::vector<std::u16string> describe(const HtmlTree& tree) {
  std::vector<std::u16string> out;
  const auto number = [](size_t n) {
    std::u16string s;
    for (char c : std::to_string(static_cast<long long>(n))) s += static_cast<char16_t>(c);
    return s;
  };
  for (const HtmlTreeNode& n : tree.nodes) {
    std::u16string line = std::u16string(tree.nameOf(n)) + u' ';
    for (const size_t v : {size_t(n.kind), size_t(n.space), size_t(n.written), size_t(n.closedByEndTag), size_t(n.fromEndTag),
                           size_t(n.selfClosingSyntax), size_t(n.blankText), size_t(n.parent), size_t(n.firstChild),
                           size_t(n.nextSibling), n.start(), n.closedAt()})
      line += number(v) + u',';
    for (uint32_t k = 0; k < n.attributeCount; ++k) {
      const HtmlTreeAttribute& a = tree.attributes[n.firstAttribute + k];
      line += u" " + std::u16string(tree.nameOf(a)) + u"=" + std::u16string(tree.valueOf(a)) + u"@" + number(a.nameStart()) + u"," +
              number(a.valueStart());
    }
    out.push_back(std::move(line));
  }
  for (const HtmlParseError& e : tree.errors) out.push_back(number(size_t(e.kind)) + u" " + number(e.offset) + u" " + e.name);
  out.push_back(tree.doctypeName + number(tree.hasDoctype));
  return out;
}

TEST(EngineParserAllocator, ATreeBuiltWhileTheParsersOutputIsGivenBackIsTheSameTree) {
  std::vector<std::u16string> lines = {
      u"<!DOCTYPE html><html lang=en><html class=x data-a=1><head><title>t</title></head><body id=b><body class=c>",
      u"<svg viewbox=\"0 0 1 1\" xlink:href=\"#a\" xml:lang=en definitionurl=u><foreignObject><p a=1>x</svg>",
      u"<math definitionurl=x><mi xml:space=preserve>x</mi><annotation-xml encoding=text/html><div>y</div></annotation-xml></math>",
      u"<table><tr><td>a<b>b<table><p>foster<i>me</i></table>c</td></tr>text<div>foster</div></table>",
      u"<p><b><i>x</b>y</i>z</p><a href=1><a href=2>nested</a></a><b><b><b><b><p>adoption</b></b></b></b>x",
      u"<template><tr><td>t</td></tr><template>inner</template></template><!-- a comment -->",
      u"<select><option>a<option>b<optgroup><option>c</select><p a=1 a=2 b c=\"&amp;&lt;&#x41;&nosemi x\">dup</p>",
      u"<p>caf\u00e9 \U0001F600 &eacute;</p><pre>\n text</pre><textarea>\nx</textarea><script>a<b</script>",
  };
  for (int k = 0; k < 3000; ++k) lines.push_back(u"<div class=\"row\"><span id=\"s" + std::u16string(1, u'a' + k % 26) + u"\">x</span> y</div>");
  lines.push_back(u"<p>unclosed <b>at the end");
  const SourceText source(lines);
  const HtmlTree kept = parseHtmlTree(source, kMaxHtmlCheckBytes, {}, SIZE_MAX);
  const HtmlTree givenBack = parseHtmlTree(source, kMaxHtmlCheckBytes, {}, 0);
  ASSERT_FALSE(kept.outOfMemory);
  EXPECT_GT(kept.nodes.size(), 9000u);
  EXPECT_FALSE(kept.errors.empty());
  EXPECT_EQ(describe(givenBack), describe(kept));
}

// A page whose formatting elements are left open in its first paragraph: the parsers build them again
// for every later paragraph (990 x 7000 elements of a 66 KB page). `closed` closes them (the valid
// twin). The paragraphs follow each other on the second line: white space between them would have the
// HTML standard's parser build the open elements once, around the rest.
std::vector<std::u16string> rebuiltFormatting(const std::u16string& doctype, const std::u16string& element, bool closed) {
  std::u16string body = u"<p>";
  for (int k = 0; k < 990; ++k) body += u"<" + element + u" id=i" + QString::number(k).toStdU16String() + u">";
  if (closed)
    for (int k = 0; k < 990; ++k) body += u"</" + element + u">";
  body += u"</p>";
  for (int k = 0; k < 7000; ++k) body += u"<p>x</p>";
  return {doctype + u"<html><head><title>t</title></head><body>", body, u"</body></html>"};
}

TEST(EngineHtmlBounds, APageTheParserBuildsTooManyElementsOfIsRefusedPartwayInOneError) {
  const std::u16string html5 = u"<!DOCTYPE html>";
  const std::u16string xhtml = u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                               u"\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">";
  const std::u16string html4 = u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">";
  struct Case {
    const char* what;
    std::u16string doctype;
    std::u16string element;
    bool closed;
    bool accessibility;  // libtidy runs on a page of today's HTML too
    bool refused;
  };
  const Case cases[] = {
      {"the HTML standard's parser rebuilds b", html5, u"b", false, false, true},
      {"and font", html5, u"font", false, false, true},
      {"the same when libtidy runs beside it", html5, u"b", false, true, true},
      {"libtidy rebuilds font of XHTML 1.0", xhtml, u"font", false, false, true},
      {"and of HTML 4.01", html4, u"font", false, false, true},
      {"libtidy leaves b open once", html4, u"b", false, false, false},
      {"closed: nothing is rebuilt", html5, u"b", true, false, false},
      {"closed font of XHTML 1.0", xhtml, u"font", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SourceText source(rebuiltFormatting(c.doctype, c.element, c.closed));
    const ScanResult scan = scanHtml(source.text(), kMaxElements, true);
    ASSERT_FALSE(tidyLimitExceeded(scan));
    HtmlCheckSettings settings;
    settings.accessibility = c.accessibility;
    const HtmlCheckOutcome out = checkHtml(source, scan, settings, kMaxElements, kMaxHtmlCheckBytes);
    EXPECT_FALSE(out.outOfMemory);
    size_t refusals = 0;
    for (const Message& m : out.messages) refusals += m.id == kIdTooManyElements;
    if (!c.refused) {
      EXPECT_EQ(refusals, 0u);
      continue;
    }
    ASSERT_EQ(out.messages.size(), 1u);
    const Message& m = out.messages[0];
    EXPECT_EQ(m.id, kIdTooManyElements);
    EXPECT_EQ(m.type, 1);
    // The tree of today's HTML is bound by the memory it takes; libtidy's by the records it makes.
    EXPECT_TRUE(m.text.contains(c.doctype == html5 ? QStringLiteral(" MB of this document") : QStringLiteral("elements and attributes")))
        << m.text.toStdString();
    // Where the parser was when it stopped: a paragraph's tag partway through the page, well before
    // the paragraphs end.
    EXPECT_EQ(m.line, 2);
    EXPECT_GT(m.character, static_cast<int32_t>(source.line(2).find(u"</p>")));
    EXPECT_LT(m.character, static_cast<int32_t>(source.line(2).size()) - 8 * 1000);
    const size_t at = source.offsetOf(m.line, m.character);
    const std::u16string_view here = std::u16string_view(source.text()).substr(at, 3);
    EXPECT_TRUE(here == u"<p>" || here == u"x</") << m.line << ":" << m.character;  // libtidy reports at the text
  }
}

// A small page whose few open formatting elements are rebuilt in each of its paragraphs makes many
// more elements than it writes tags (30 x 2,000 here, each with its attribute, of a 16 KB page), yet
// its tree fits in a few MB: it is checked, not refused.
TEST(EngineHtmlBounds, APageWhoseRebuiltTreeFitsIsChecked) {
  std::u16string body = u"<p>";
  for (int k = 0; k < 30; ++k) body += u"<b id=" + QString::number(k).toStdU16String() + u">";
  for (int k = 0; k < 2000; ++k) body += u"<p>x</p>";
  const SourceText source(std::vector<std::u16string>{u"<!DOCTYPE html><html lang=\"en\"><head><title>t</title></head><body>", body,
                                                      u"</body></html>"});
  const HtmlTree tree = parseHtmlTree(source, kMaxHtmlCheckBytes);
  ASSERT_FALSE(tree.madeTooMany);
  ASSERT_FALSE(tree.outOfMemory);
  EXPECT_GT(tree.nodes.size(), 60000u);
  const ScanResult scan = scanHtml(source.text(), kMaxElements, true);
  const HtmlCheckOutcome out = checkHtml(source, scan, HtmlCheckSettings{}, kMaxElements, kMaxHtmlCheckBytes);
  EXPECT_FALSE(out.outOfMemory);
  ASSERT_FALSE(out.messages.empty());
  for (const Message& m : out.messages) EXPECT_NE(m.id, kIdTooManyElements) << m.text.toStdString();
  // Each b left open is told once, where it was written, not once for each paragraph it was rebuilt in.
  // The Nu checker (vnu-jar 26.10.12) checks this page too: "Unclosed element “b”." 30 times, "End tag
  // “p” seen, but there were open elements." 2,000 times, "End tag “p” implied, but there were open
  // elements." and "End tag for  “body” seen, but there were unclosed elements." once each.
  EXPECT_EQ(std::count_if(out.messages.begin(), out.messages.end(), [](const Message& m) { return m.id == kIdUnclosedElement; }), 30);
  // Nor when libtidy runs beside it for the accessibility checks.
  HtmlCheckSettings accessibility;
  accessibility.accessibility = true;
  for (const Message& m : checkHtml(source, scan, accessibility, kMaxElements, kMaxHtmlCheckBytes).messages)
    EXPECT_NE(m.id, kIdTooManyElements) << m.text.toStdString();
}

TEST(EngineHtmlBounds, ATreeWhoseRebuiltElementsCopyLongValuesIsBoundByTheTextsSize) {
  // Few elements are rebuilt, but each copies a value of 30,000 characters: the memory the parser holds
  // is bounded by the text's size, not only by the records it makes.
  std::vector<std::u16string> lines = {u"<!DOCTYPE html><title>t</title>",
                                       u"<p><b title=\"" + std::u16string(30000, u'a') + u"\"></p>"};
  for (int k = 0; k < 3000; ++k) lines.back() += u"<p>x</p>";
  const SourceText source(lines);
  const HtmlTree tree = parseHtmlTree(source, kMaxHtmlCheckBytes);
  EXPECT_TRUE(tree.madeTooMany);
  EXPECT_FALSE(tree.outOfMemory);
  EXPECT_EQ(tree.heldLimit, parserMemoryLimit(source.text().size(), kMaxHtmlCheckBytes));
  EXPECT_LT(tree.heldLimit, size_t{100} * 1024 * 1024);
  const ScanResult scan = scanHtml(source.text(), kMaxElements, true);
  const HtmlCheckOutcome out = checkHtml(source, scan, HtmlCheckSettings{}, kMaxElements, kMaxHtmlCheckBytes);
  ASSERT_EQ(out.messages.size(), 1u);
  EXPECT_EQ(out.messages[0].id, kIdTooManyElements);
  EXPECT_TRUE(out.messages[0].text.contains(QStringLiteral(" MB of this document"))) << out.messages[0].text.toStdString();
  // Without the rebuilding (each paragraph closes its b) the same text is checked.
  lines[1].replace(lines[1].find(u"></p>"), 5, u"></b></p>");
  const SourceText closed(lines);
  EXPECT_FALSE(parseHtmlTree(closed, kMaxHtmlCheckBytes).madeTooMany);
}

TEST(EngineHtmlBounds, HtmlTidyToolRefusesAPageItWouldBuildTooManyElementsOf) {
  const std::u16string html4 = u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">";
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed);
    std::u16string text;
    for (const std::u16string& line : rebuiltFormatting(html4, u"font", closed)) text += line + u"\n";
    const TidyOutcome out = tidyText(text, nullptr);
    EXPECT_EQ(out.ok, closed) << out.why.toStdString();
    if (!closed) {
      EXPECT_TRUE(out.why.contains(QStringLiteral("elements and attributes"))) << out.why.toStdString();
    }
  }
}

TEST(EngineParserAllocator, BlocksOfTheCountedSizesLeaveThroughTheEscapePastTheirLimit) {
  TidyBudgetAllocator allocator(kMaxHtmlCheckBytes);
  allocator.countedSizes[0] = 48;
  allocator.countedSizes[1] = 104;
  allocator.countLimit = 5;
  std::jmp_buf escape;
  allocator.escape = &escape;
  volatile int made = 0;
  if (setjmp(escape) == 0) {
    for (;;) {
      allocator.allocate(40);  // not counted
      allocator.allocate(made % 2 ? 48 : 104);
      made = made + 1;
    }
  }
  allocator.releaseAll();
  EXPECT_EQ(made, 5);
  EXPECT_TRUE(allocator.countExceeded);
  // The sizes of libtidy's records, read from a parse, are what it allocates for a node and an attribute.
  const TidyRecordSizes records = tidyRecordSizes();
  EXPECT_GE(records.node, 64u);
  EXPECT_GE(records.attribute, 32u);
  EXPECT_NE(records.node, records.attribute);
}

}  // namespace
}  // namespace qelengine
