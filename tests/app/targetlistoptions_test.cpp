// The target-list options record: its options by number, the "options" element it reads and
// writes (as text through the node tree's reader and writer), the saved state of the target list
// that changed options clear, copies that outlive their source; and the job options' selectors
// that reach the list's texts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/batchjoboptions.h"
#include "app/editorapplication.h"
#include "app/runtimestate.h"
#include "app/targetlistoptions.h"
#include "core/exceptions.h"
#include "core/filestorew.h"
#include "core/qznodeclassw.h"
#include "core/qznodewriter.h"
#include "tests/app/appfakes.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

// The root of a tree read from text; its first child element.
std::unique_ptr<QZNodeClassW> readTree(const std::u16string& text) {
  FileStoreW store;
  store.addText(text.c_str(), 0);
  store.rewind();
  auto root = std::make_unique<QZNodeClassW>();
  EXPECT_EQ(root->loadNodeTree(store, 3), 2) << QString::fromStdU16String(text).toStdString();
  return root;
}
// The "options" element of a tree read from text (below its top element) or of a built element.
QZNodeClassW* optionsOf(QZNodeClassW& root) {
  if (QZNodeClassW* found = root.findChildElement(u"options", true)) return found;
  QZNodeClassW* top = root.childAt(0);
  return top ? top->findChildElement(u"options", true) : nullptr;
}

// The text the node writer gives for the options element that writeToNode appends.
std::u16string written(const TargetListOptions& record) {
  QZNodeClassW root;
  root.setAttribute(u"root", QZNodeClassW::kNameWide, nullptr, QZNodeClassW::kAttrNoValue);
  EXPECT_EQ(record.writeToNode(&root), 0);
  QZNodeClassW* element = optionsOf(root);
  EXPECT_NE(element, nullptr);
  FileStoreW out;
  QZNodeWriter ctx;
  ctx.out = &out;
  ctx.indent = -1;
  element->writeNodeTree(ctx);
  std::u16string text;
  for (uint32_t i = 0; i < out.lines.inarray; ++i) text += out.lines.items[i]->view();
  return text;
}

std::u16string raised(const std::function<void()>& call) {
  try {
    call();
  } catch (const Exception& e) {
    return e.message();
  }
  return u"";
}

class TargetListOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
    list = new BatchTargetListState;
    app->engineState->batchTargetList = list;
  }
  void TearDown() override { setCurrentTargetListOptions(nullptr); }
  ScopedXdgHome home;
  std::unique_ptr<EditorApplication> app;
  BatchTargetListState* list = nullptr;  // owned by the engine state
};

TEST_F(TargetListOptionsTest, ANewRecordWritesABareElementAndReadsItBackUnchanged) {
  TargetListOptions fresh;
  for (int n = 1; n <= 8; ++n) EXPECT_TRUE(fresh.c_str(n)->isEmpty()) << n;
  EXPECT_EQ(fresh.optionFlags, 0xFFFFu);
  EXPECT_EQ(fresh.storedOptions, nullptr);
  const std::u16string text = written(fresh);
  EXPECT_EQ(text.find(u'='), std::u16string::npos) << QString::fromStdU16String(text).toStdString();

  auto root = readTree(u"<l>" + text + u"</l>");
  list->saved = true;
  TargetListOptions back;
  back.readFromNode(optionsOf(*root));
  EXPECT_TRUE(list->saved);  // nothing differed
  EXPECT_EQ(back.optionFlags, 0xFFFFu);
  EXPECT_EQ(written(back), text);
}

TEST_F(TargetListOptionsTest, EveryFieldSurvivesAWriteAndARead) {
  TargetListOptions record;
  const char16_t* values[] = {u"/r/report.html", u"/r/style.css", u"tmp;old", u"/r/foot.html",
                              u"Case;Mixed",     u"ads.",         u"/docs/",  u"/only/"};
  for (int n = 1; n <= 8; ++n) record.setString(n, values[n - 1]);
  record.setString(TargetListOptions::kReportScripts, u"https://cdn.example/a.js;b.js");
  record.functionsFileName.setString(u"/f/one.txt;/f/two.txt");
  record.engineOptionsFileName.setString(u"/f/engine.veo");
  record.optionFlags = 0x10000;
  const std::u16string text = written(record);
  EXPECT_NE(text.find(u"optionflags=\"65536\""), std::u16string::npos) << QString::fromStdU16String(text).toStdString();
  // The written order.
  const char16_t* order[] = {u"htmlreportfilename", u"htmlreportcssfilename", u"htmlreportscripts",
                             u"functionsfilename",  u"veofilename",           u"htmlreportfooterfilename",
                             u"excludestrings",     u"excludelinkstrings",    u"checkonlylinkstrings",
                             u"cistrings",          u"processonlystrings",    u"optionflags"};
  size_t at = 0;
  for (const char16_t* name : order) {
    const size_t next = text.find(std::u16string(u" ") + name + u"=");
    ASSERT_NE(next, std::u16string::npos) << QString::fromStdU16String(name).toStdString();
    EXPECT_GT(next, at) << QString::fromStdU16String(name).toStdString();
    at = next;
  }

  auto root = readTree(u"<l>" + text + u"</l>");
  TargetListOptions back;
  back.readFromNode(optionsOf(*root));
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(back.c_str(n)->toU16String(), values[n - 1]) << n;
  EXPECT_EQ(back.functionsFileName.toU16String(), u"/f/one.txt;/f/two.txt");
  EXPECT_EQ(back.engineOptionsFileName.toU16String(), u"/f/engine.veo");
  EXPECT_EQ(back.optionFlags, 0x10000u);
  EXPECT_EQ(written(back), text);
}

TEST_F(TargetListOptionsTest, ScriptsFlagsAndUnknownAttributesAsRead) {
  const struct {
    const char* name;
    const char16_t* element;
    const char16_t* scripts;
    uint32_t flags;
  } cases[] = {
      {"nothing", u"<options/>", u"(default)", 0xFFFF},
      {"empty scripts, empty flags", u"<options htmlreportscripts=\"\" optionflags=\"\"/>", u"", 0},
      {"flags 65536", u"<options optionflags=\"65536\"/>", u"(default)", 0x10000},
      {"blanks then digits then other", u"<options optionflags=\"  12x3\"/>", u"(default)", 12},
      {"no digits", u"<options optionflags=\"x\"/>", u"(default)", 0},
      {"a number beyond the word", u"<options optionflags=\"99999999999999999999\"/>", u"(default)", 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = readTree(std::u16string(u"<l>") + c.element + u"</l>");
    TargetListOptions record;
    record.setString(TargetListOptions::kReportScripts, u"old.js");
    record.readFromNode(optionsOf(*root));
    // Reached through the copy: the scripts are not an option of c_str.
    TargetListOptions copy;
    copy = record;
    const std::u16string text = written(copy);
    if (std::u16string(c.scripts) == u"(default)")
      EXPECT_EQ(text.find(u"htmlreportscripts"), std::u16string::npos);
    else
      EXPECT_NE(text.find(u"htmlreportscripts=\"\""), std::u16string::npos) << QString::fromStdU16String(text).toStdString();
    EXPECT_EQ(record.optionFlags, c.flags);
  }

  // What the record does not know is written again, in its place.
  auto root = readTree(u"<l><options lang=\"de\" cistrings=\"A\"><note>kept</note></options></l>");
  TargetListOptions record;
  record.readFromNode(optionsOf(*root));
  ASSERT_NE(record.storedOptions, nullptr);
  EXPECT_TRUE(record.storedOptions->flags & 0x1);
  record.setString(TargetListOptions::kCaseInsensitiveStrings, u"B");
  const std::u16string text = written(record);
  EXPECT_EQ(text.substr(0, 30), u"<options lang=\"de\" cistrings=\"") << QString::fromStdU16String(text).toStdString();
  EXPECT_NE(text.find(u"cistrings=\"B\""), std::u16string::npos);
  EXPECT_NE(text.find(u"<note>kept</note>"), std::u16string::npos);
}

TEST_F(TargetListOptionsTest, ChangedOptionsMarkTheListUnsaved) {
  auto root = readTree(u"<l><options excludestrings=\"a\" functionsfilename=\"f.txt\" cistrings=\"c\"/></l>");
  TargetListOptions record;
  record.readFromNode(optionsOf(*root));

  const struct {
    const char* name;
    std::u16string element;
    bool unsaved;
  } reads[] = {
      {"the same values", u"<options excludestrings=\"a\" functionsfilename=\"f.txt\" cistrings=\"c\"/>", false},
      {"another excludestrings", u"<options excludestrings=\"b\"/>", true},
      {"another functionsfilename", u"<options functionsfilename=\"g.txt\"/>", false},
      {"another veofilename", u"<options veofilename=\"e.veo\"/>", false},
      {"scripts given where there were none", u"<options htmlreportscripts=\"s.js\"/>", true},
  };
  for (const auto& r : reads) {
    SCOPED_TRACE(r.name);
    list->saved = true;
    auto element = readTree(u"<l>" + r.element + u"</l>");
    record.readFromNode(optionsOf(*element));
    EXPECT_EQ(!list->saved, r.unsaved);
  }
  EXPECT_EQ(record.functionsFileName.toU16String(), u"g.txt");

  list->saved = true;
  record.setString(TargetListOptions::kExcludeStrings, u"b");  // as it is
  EXPECT_TRUE(list->saved);
  record.setString(TargetListOptions::kExcludeStrings, nullptr);  // null: nothing
  record.setString(10, u"x");                                  // no such option
  EXPECT_TRUE(list->saved);
  EXPECT_EQ(record.c_str(TargetListOptions::kExcludeStrings)->toU16String(), u"b");
  record.setString(TargetListOptions::kReportScripts, u"");
  EXPECT_FALSE(list->saved);

  for (int bad : {0, 9, -1}) EXPECT_EQ(raised([&] { record.c_str(bad); }), u"batchwizclass2::c_str(): bad stringtoget");
}

TEST_F(TargetListOptionsTest, ACopyOutlivesItsSource) {
  TargetListOptions copy;
  {
    auto root = readTree(u"<l><options lang=\"de\" htmlreportfilename=\"r.html\" optionflags=\"3\"/></l>");
    auto source = std::make_unique<TargetListOptions>();
    source->readFromNode(optionsOf(*root));
    copy = *source;
    copy = copy;  // a record assigned to itself stays as it is
  }
  ASSERT_NE(copy.storedOptions, nullptr);
  EXPECT_EQ(copy.c_str(TargetListOptions::kReportFile)->toU16String(), u"r.html");
  EXPECT_EQ(copy.optionFlags, 3u);
  EXPECT_NE(written(copy).find(u"lang=\"de\""), std::u16string::npos);
}

TEST_F(TargetListOptionsTest, TheJobOptionsSelectorsReachTheListsTexts) {
  BatchWizardJobOptions job;
  job.setString(u"/job/report.html", BatchWizardJobOptions::kSetReportFile);
  job.setString(u"/job/style.css", BatchWizardJobOptions::kSetStyleSheetFile);
  job.setString(u"/job/foot.html", BatchWizardJobOptions::kSetFooterFile);
  job.setString(u"job;ci", BatchWizardJobOptions::kSetCaseInsensitiveStrings);
  job.setString(u"/job/x.xsl", BatchWizardJobOptions::kSetXsltFile);
  const auto text = [&](int which) { return job.getString(which)->toU16String(); };

  // Without target-list options: the job's own texts; a list's text cannot be had.
  ASSERT_EQ(currentTargetListOptions, nullptr);
  EXPECT_EQ(text(0x3), u"/job/report.html");
  for (int which : {0, 0x4, 0x10, 0x20, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x8000})
    EXPECT_EQ(raised([&] { job.getString(which); }), u"2011092700: retval is NULL") << which;
  job.setString(u"ignored", 0x2 | 0x8 | 0x20 | 0x100 | 0x400);  // no list: passed over

  setCurrentTargetListOptions(std::make_unique<TargetListOptions>());
  TargetListOptions& options = *currentTargetListOptions;
  // 0x3 with an empty list value: the job's; with one: the list's.
  EXPECT_EQ(text(0x3), u"/job/report.html");
  options.setString(TargetListOptions::kReportFile, u"/list/report.html");
  const struct {
    int which;
    const char16_t* expected;
  } reads[] = {
      {0x1, u"/job/report.html"},   {0x3, u"/list/report.html"}, {0x4, u"/list/report.html"},
      {0x8, u"/job/style.css"},     {0xA, u"/job/style.css"},    {0x40, u"/job/foot.html"},
      {0x42, u"/job/foot.html"},    {0x100, u"job;ci"},          {0x102, u"job;ci"},
      {0x4000, u"/job/x.xsl"},      {0x5, u"/job/report.html"},  {0x6, u"/list/report.html"},
  };
  for (const auto& r : reads) EXPECT_EQ(text(r.which), r.expected) << r.which;

  // 0x202: the job's case-insensitive strings and the list's report file in one call.
  list->saved = true;
  job.setString(u"both", 0x202);
  EXPECT_EQ(text(0x100), u"both");
  EXPECT_EQ(text(0x4), u"both");
  EXPECT_FALSE(list->saved);
  // The list's other texts by their write and read bits.
  const struct {
    int set, get;
  } pairs[] = {{0x8, 0x10}, {0x20, 0x20}, {0x100, 0x200}, {0x400, 0x400}};
  for (const auto& p : pairs) {
    job.setString(u"listed", p.set);
    EXPECT_EQ(text(p.get), u"listed") << p.set;
  }
  EXPECT_EQ(text(0xA), u"listed");   // the list's style sheet now
  EXPECT_EQ(text(0x102), u"listed");
  EXPECT_EQ(text(0x42), u"listed");
  options.setString(TargetListOptions::kExcludeLinkStrings, u"6");
  options.setString(TargetListOptions::kCheckOnlyLinkStrings, u"7");
  options.setString(TargetListOptions::kProcessOnlyStrings, u"8");
  EXPECT_EQ(text(0x800), u"6");
  EXPECT_EQ(text(0x1000), u"7");
  EXPECT_EQ(text(0x2000), u"8");

  // 0x10 sets nothing; null empties the job's texts and leaves the list's.
  job.setString(u"nothing", 0x10);
  EXPECT_EQ(text(0x8), u"/job/style.css");
  job.setString(nullptr, 0x1 | 0x2);
  EXPECT_TRUE(job.getString(0x1)->isEmpty());
  EXPECT_EQ(text(0x4), u"both");

  // A job's own copy of the list answers in place of the current one.
  TargetListOptions copy;
  copy = options;
  copy.setString(TargetListOptions::kReportFile, u"/copy/report.html");
  EXPECT_EQ(job.getString(0x3, &copy)->toU16String(), u"/copy/report.html");
  EXPECT_EQ(text(0x3), u"both");
}

}  // namespace
}  // namespace orvane::test
