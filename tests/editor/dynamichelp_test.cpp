// Dynamic help's scan over a table of lines and carets with a fixed set of known names, and the
// item's captions.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "editor/dynamichelp.h"
#include "editor/mainenginecalls.h"

namespace orvane::test {
namespace {

bool known(int32_t id, std::u16string_view name) {
  static const std::set<std::pair<int32_t, std::u16string>> names = {
      {main_engine::kKnownTag, u"p"},           {main_engine::kKnownTag, u"div"},
      {main_engine::kKnownCssProperty, u"color"}, {main_engine::kKnownCssProperty, u"margin-top"},
      {main_engine::kKnownNameBeforeColon, u"hover"}, {main_engine::kKnownFunction, u"strlen"}};
  return names.count({id, std::u16string(name)}) != 0;
}

struct Case {
  const char16_t* line;
  int column;
  int kind;  // -1: no hit
  const char16_t* name;
};

TEST(DynamicHelpScan, Table) {
  const Case cases[] = {
      {u"text</p>", 4, kDynamicHelpTag, u"p"},                      // closing tag: the slash is skipped
      {u"<!DOCTYPE html>", 0, kDynamicHelpTag, u"!DOCTYPE"},        // known without the engine
      {u"<!doctype html>", 0, kDynamicHelpTag, u"!doctype"},
      {u"<!-- note -->", 0, kDynamicHelpTag, u"!--"},
      {u"  margin-top : 1px;", 4, kDynamicHelpCssProperty, u"margin-top"},  // blank before the colon
      {u"color: red; width", 14, -1, nullptr},                      // the semicolon hides the colon
      {u"plain words only", 3, -1, nullptr},
      {u"", 0, -1, nullptr},
      {u"x = strlen($s);", 10, kDynamicHelpFunction, u"strlen"},    // on the parenthesis
      {u"x = strlen($s);", 6, kDynamicHelpFunction, u"strlen"},     // inside the name
      {u"hover: x", 2, kDynamicHelpNameBeforeColon, u"hover"},      // the second list
      {u"a:hover {", 3, -1, nullptr},                              // "a" is known under neither list
      {u"<div class=x>", 8, kDynamicHelpTag, u"div"},               // the tag left of the caret
      {u"<div>text", 6, kDynamicHelpTag, u"div"},                   // a ">" on the left hides nothing
      {u"a> <p>", 1, -1, nullptr},                                  // a ">" under the caret hides "<p"
      {u"<unknown>", 0, -1, nullptr},
      {u"color:red", 9, kDynamicHelpCssProperty, u"color"},         // caret at the end of the line
  };
  for (const Case& c : cases) {
    const auto hit = scanDynamicHelp(c.line, c.column, known);
    if (c.kind < 0) {
      EXPECT_FALSE(hit) << std::string(c.line, c.line + std::u16string_view(c.line).size());
      continue;
    }
    ASSERT_TRUE(hit) << c.column;
    EXPECT_EQ(hit->kind, c.kind) << c.column;
    EXPECT_EQ(hit->name, c.name);
  }
}

TEST(DynamicHelpScan, FlagsSwitchTestsOff) {
  EXPECT_FALSE(findDynamicHelpItemAt(u"<p>", 0, kDynamicHelpNoTag, known));
  EXPECT_FALSE(findDynamicHelpItemAt(u"color:", 5, kDynamicHelpNoColon, known));
  EXPECT_TRUE(findDynamicHelpItemAt(u"color:", 5, kDynamicHelpNoTag, known));
  EXPECT_FALSE(findDynamicHelpItemAt(u"color:", 99, 0, known));
  EXPECT_FALSE(findDynamicHelpItemAt(u"color:", -1, 0, known));
}

TEST(DynamicHelpScan, Captions) {
  EXPECT_EQ(dynamicHelpCaption(kDynamicHelpTag, u"p"), u"p (F1)");
  EXPECT_EQ(dynamicHelpCaption(kDynamicHelpFunction, u"strlen"), u"strlen() (F1)");
  EXPECT_EQ(dynamicHelpCaption(kDynamicHelpNameBeforeColon, u"hover"), u"hover (F1)");
  EXPECT_EQ(dynamicHelpCaption(3, u"x"), u"Dynamic Help");
  EXPECT_EQ(dynamicHelpCaption(-1, u""), u"Dynamic Help");
}

}  // namespace
}  // namespace orvane::test
