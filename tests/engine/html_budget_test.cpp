// The HTML checker's bounds, on the engine's inner units: libtidy's memory budget ends a run cleanly
// (and frees what libtidy held, which the leak checker of the sanitizer build confirms), and a
// document past the element limit is not handed to libtidy at all. HTML Tidy as a text tool keeps to
// a budget the same way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html_check.h"
#include "job.h"
#include "scan.h"
#include "texttools.h"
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

}  // namespace
}  // namespace qelengine
