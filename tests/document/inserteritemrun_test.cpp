// What an inserter item inserts (XHTML empty elements, the placeholder, Shift) and the argument list
// of the program it starts (the template split once, "%1", "%2", "%%", missing files, root-relative
// selections), over small records.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/strstorew.h"
#include "document/inserteritemrun.h"
#include "document/inserters.h"

namespace orvane::test {
namespace {

std::unique_ptr<InserterItem> makeItem(const std::u16string& text, int32_t flags = 0,
                                       const std::u16string& shiftText = u"") {
  auto item = std::make_unique<InserterItem>();
  item->insertText = new StrStoreW(text.c_str());
  if (!shiftText.empty()) item->shiftPrependText = new StrStoreW(shiftText.c_str());
  item->flags = flags;
  return item;
}

TEST(InserterInsertPlan, Table) {
  const struct {
    const char* name;
    std::u16string text;
    int32_t flags;
    bool xhtml, shift, selection;
    std::u16string start, end;
    int options;
    bool record;
  } cases[] = {
      {"br in XHTML", u"<br>", 0x40, true, false, false, u"<br />", u"", 0, false},
      {"br in HTML", u"<br>", 0x40, false, false, false, u"<br>", u"", 0, false},
      {"img with the bar", u"<img src='|' alt=''>", 0x40, true, false, true, u"<img src='", u"' alt='' />", 0, true},
      {"bar at the end", u"<br>|", 0x40, true, false, true, u"<br />", u"", 0, true},
      {"ul placeholder", u"<ul>\r\t|\r\b</ul>", 0, false, false, false, u"<ul>\r\tx", u"\r\b</ul>", 4, true},
      {"ul with a selection", u"<ul>\r\t|\r\b</ul>", 0, false, false, true, u"<ul>\r\t", u"\r\b</ul>", 0, true},
      {"line placeholder", u"<p>\r|\r</p>", 0, false, false, false, u"<p>\rx", u"\r</p>", 4, true},
      {"Shift decodes a reference", u"&lt;", 0, false, true, false, u"<", u"", 0, false},
      {"no Shift keeps it", u"&lt;", 0, false, false, false, u"&lt;", u"", 0, false},
      {"options from the flags", u"<b>|</b>", 0x83 | 0x100, false, false, true, u"<b>", u"</b>", 0x83, true},
      {"XHTML keeps the case", u"<b>|</b>", 0x20, true, false, true, u"<b>", u"</b>", 2, true},
      {"HTML does not", u"<b>|</b>", 0x20, false, false, true, u"<b>", u"</b>", 0, true},
      {"further bars stay", u"a|b|c", 0, false, false, true, u"a", u"b|c", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto item = makeItem(c.text, c.flags);
    const InserterInsertPlan plan = planInserterInsertion(*item, c.xhtml, c.shift, c.selection);
    EXPECT_TRUE(plan.insert);
    EXPECT_EQ(plan.start, c.start);
    EXPECT_EQ(plan.end, c.end);
    EXPECT_EQ(plan.options, c.options);
    EXPECT_EQ(plan.withRecord, c.record);
  }
}

TEST(InserterInsertPlan, ShiftTextGoesInFrontWithoutDecoding) {
  auto item = makeItem(u"&lt;", 0, u"x");
  EXPECT_EQ(planInserterInsertion(*item, false, true, false).start, u"x&lt;");
  auto empty = makeItem(u"");
  EXPECT_FALSE(planInserterInsertion(*empty, false, false, false).insert);
}

// A program record with a template; documents and files as the test sets them.
struct ProgramFixture {
  InserterItemExtra extra;
  InserterProgramInput input;
  std::map<std::u16string, bool> files;
  std::u16string selection;
  std::u16string root;
  std::vector<std::u16string> rootAsked;

  explicit ProgramFixture(const std::u16string& params, int32_t shellFlags = 0) {
    extra.shellExecute = new StrStoreW(u"/usr/bin/tool");
    extra.shellParams = new StrStoreW(params.c_str());
    extra.shellFlags = shellFlags;
    input.hasDocument = true;
    input.documentPath = u"/home/u/site/pages/a b.html";
    input.canReadSelection = true;
    input.selectedText = [this] { return selection; };
    input.rootFolder = [this](const std::u16string& path) {
      rootAsked.push_back(path);
      return root;
    };
    input.fileExists = [this](const std::u16string& path) { return files.count(path) != 0; };
  }
  InserterProgramPlan run() { return buildInserterProgramArguments(extra, input); }
};

using Args = std::vector<std::u16string>;

TEST(InserterProgram, TemplatesExpandInsideTheirArguments) {
  const struct {
    std::u16string params;
    std::u16string selection;
    Args arguments;
  } cases[] = {
      {u"%%1", u"", {u"%1"}},
      {u"%3 50%", u"", {u"%3", u"50%"}},
      {u"-o %1", u"", {u"-o", u"/home/u/site/pages/a b.html"}},  // a blank in the path: one argument
      {u"\"%1\"", u"", {u"/home/u/site/pages/a b.html"}},        // the quotes group and are removed
      {u"--file=\"%1\" -x", u"", {u"--file=/home/u/site/pages/a b.html", u"-x"}},
      {u"%2", u"img/my \"pic\".png", {u"/home/u/site/pages/img/my \"pic\".png"}},  // blanks and quotes
      {u"%2", u"img\\a.png\r\nsecond line", {u"/home/u/site/pages/img/a.png"}},   // first line, "/"
      {u"%2", u"https://x.example/a b", {u"https://x.example/a b"}},               // a scheme: unchanged
      {u"a  \"\"  b", u"", {u"a", u"", u"b"}},
      {u"", u"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.params.begin(), c.params.end()));
    ProgramFixture fixture(c.params);
    fixture.selection = c.selection;
    const InserterProgramPlan plan = fixture.run();
    EXPECT_EQ(plan.error, u"");
    EXPECT_EQ(plan.arguments, c.arguments);
  }
}

TEST(InserterProgram, RootRelativeSelectionUsesTheEnginesFolder) {
  ProgramFixture fixture(u"%2");
  fixture.selection = u"/img/a.png";
  fixture.root = u"/srv/www/";
  EXPECT_EQ(fixture.run().arguments, (Args{u"/srv/www/img/a.png"}));
  EXPECT_EQ(fixture.rootAsked, (Args{u"/home/u/site/pages/a b.html"}));

  // Without an answer the document stays the base; "//" is not root-relative.
  fixture.root.clear();
  EXPECT_EQ(fixture.run().arguments, (Args{u"/img/a.png"}));
  fixture.rootAsked.clear();
  fixture.selection = u"//cdn.example/a.png";
  fixture.run();
  EXPECT_TRUE(fixture.rootAsked.empty());
}

TEST(InserterProgram, Errors) {
  {
    ProgramFixture fixture(u"%1 %2");
    fixture.input.hasDocument = false;
    EXPECT_EQ(fixture.run().error, u"used %2 but no current document to get selected text from");  // the later one
  }
  {
    ProgramFixture fixture(u"%1");
    fixture.input.hasDocument = false;
    EXPECT_EQ(fixture.run().error, u"used %1 but no current document");
  }
  {
    ProgramFixture fixture(u"%2");
    fixture.input.canReadSelection = false;
    EXPECT_EQ(fixture.run().error, u"used %2 but no current document to get selected text from");
  }
  {
    ProgramFixture fixture(u"%2");
    fixture.input.documentPath.clear();
    fixture.selection = u"a.png";
    EXPECT_EQ(fixture.run().error, u"used %2 but can't calculate full path");
  }
  {
    // After an error a further "%" ends the walk.
    ProgramFixture fixture(u"%1 %x later");
    fixture.input.hasDocument = false;
    const InserterProgramPlan plan = fixture.run();
    EXPECT_EQ(plan.error, u"used %1 but no current document");
    EXPECT_EQ(plan.arguments, (Args{u""}));
  }
}

TEST(InserterProgram, MissingFilesOnlyWithTheFlag) {
  const std::u16string longPath = u"/home/u/" + std::u16string(80, u'd') + u"/page.html";
  ProgramFixture fixture(u"%1", 1);
  fixture.input.documentPath = longPath;
  const InserterProgramPlan plan = fixture.run();
  StrStoreW shown(longPath.c_str());
  shown.abbreviate(-60);
  EXPECT_EQ(plan.error, u"file does not exist: " + shown.toU16String());
  EXPECT_EQ(shown.length, 60u);
  EXPECT_TRUE(shown.view().starts_with(u"..."));

  fixture.files[longPath] = true;
  EXPECT_EQ(fixture.run().error, u"");
  ProgramFixture unchecked(u"%1", 0);
  EXPECT_EQ(unchecked.run().error, u"");
}

TEST(InserterProgram, StartFailureTexts) {
  EXPECT_EQ(inserterStartFailedText(2, u"/x/tool"),
            u"ShellExecute() failed with return value of 2. Does \"/x/tool\" exist?");
  EXPECT_EQ(inserterStartFailedText(5, u"t"), u"ShellExecute() failed with return value of 5. Does \"t\" exist?");
  EXPECT_EQ(inserterStartFailedText(-1, u"t"), u"ShellExecute() failed with return value of 0. Does \"t\" exist?");
}

}  // namespace
}  // namespace orvane::test
