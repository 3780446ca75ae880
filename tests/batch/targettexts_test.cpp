// The texts shown for a target: the list's "Target", "Flags" and "Results" columns, display names
// and root sentences, normalised paths, report links and pointer texts; and the internal-error line
// a failing text writes to the job's log.
#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "batch/batchtarget.h"
#include "core/qzalloc.h"
#include "document/document.h"
#include "document/webrequest.h"
#include "tests/batch/u16text.h"

namespace {

using orvane::test::narrow;

// A job that notes its log lines and names its report pages like the report compiler does.
class RecordingOwner : public BatchTargetOwner {
 public:
  std::vector<std::string> lines;
  void addJobMessage(int level, const char16_t* text, unsigned flags) override {
    lines.push_back(std::to_string(level) + " " + std::to_string(flags) + " " + narrow(text ? text : u""));
  }
  StrStoreW& getReportPageFileName(StrStoreW& out, int page, int kind, int flags) override {
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(flags, 1);
    out.setString(u"report");
    if (page > 0) out += StrStoreW(static_cast<int32_t>(page));
    out += u".html";
    return out;
  }
};

struct TargetFixture {
  const char16_t* text;
  uint32_t kind;  // flag bits added to the defaults
  int errors = -1, warnings = -1, badLinks = 0, misspellings = -1;
};

std::unique_ptr<BatchTarget> make(const TargetFixture& s) {
  auto t = std::make_unique<BatchTarget>(nullptr);
  t->text.setString(s.text);
  t->flags |= s.kind;
  t->errors = s.errors, t->warnings = s.warnings, t->badLinks = s.badLinks, t->misspellings = s.misspellings;
  return t;
}

constexpr uint32_t kFile = BatchTarget::kFile, kFolder = BatchTarget::kFolder,
                   kUrl = BatchTarget::kUrl;

TEST(TargetTexts, ListColumnsOverTheEdgeCases) {
  const std::u16string longSegment(81, u'a');
  const std::u16string longUrl = u"https://site.example/" + longSegment;
  struct Case {
    TargetFixture fixture;
    const char16_t* target;   // selector 1
    const char16_t* flagsText;
    const char16_t* results;  // selector 8
  } cases[] = {
      {{u"https://site.example/dir/page.php?x=1", kUrl}, u"page.php", u"URL", u""},
      {{u"https://site.example/docs/", kUrl}, u"docs/", u"URL", u""},
      {{u"https://site.example", kUrl}, u"site.example", u"URL", u""},
      {{longUrl.c_str(), kUrl}, nullptr, u"URL", u""},
      {{u"/home/ann/site/", kFolder | 0x8}, u"", u"Folder + Subfolders", u""},
      {{u"/home/ann/site", kFolder}, u"site", u"Folder", u""},
      {{u"/home/ann/a.html", kFile | 0x80 | 0x40, 3, 120, 0, -1},
       u"a.html",
       u"File, Follow Links, Never Validate",
       u"03e,99w,00b,00m"},
      {{u"a.html", 0x80 | 0x40, 0, 0, 100, 7}, u"a.html", u"Follow Links, Never Validate", u"00e,00w,99b,07m"},
      {{u"/x.html", kFile, -1, 5, 5, 5}, u"x.html", u"File", u""},  // no errors yet: no results text
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(row++);
    auto t = make(c.fixture);
    StrStoreW out(u"old");
    t->getStringAux(out, 1);
    if (c.target)
      EXPECT_EQ(out.toU16String(), c.target);
    else
      EXPECT_EQ(out.toU16String(), longSegment.substr(0, 77) + u"...");
    EXPECT_EQ(t->getStringAux(out, 1 | 0x400).toU16String(), out.toU16String());
    EXPECT_EQ(t->getTypeText(out, 1).toU16String(), c.flagsText);
    EXPECT_EQ(t->getStringAux(out, 8).toU16String(), c.results);
  }
}

TEST(TargetTexts, UrlWordsComeFromTheRequestOptions) {
  auto t = make({u"https://site.example/form", kUrl | 0x80});
  t->requestOptions = std::make_unique<WebRequest>();
  StrStoreW out(0, size_t(0));
  EXPECT_EQ(t->getTypeText(out, 1).toU16String(), u"URL, Follow Links");
  t->requestOptions->sendStream = std::make_unique<StrStoreW>(u"");  // an empty body is still a POST
  t->requestOptions->flags |= WebRequest::kHasCredentials;
  EXPECT_EQ(t->getTypeText(out, 1).toU16String(), u"URL, POST, Password, Follow Links");
  // Not a URL target: the request words are not shown.
  t->flags = (t->flags & ~kUrl) | kFile;
  EXPECT_EQ(t->getTypeText(out, 1).toU16String(), u"File, Follow Links");
  // Texts of the properties dialog without a record are empty; the own limit-to text only when set.
  auto bare = make({u"/a", kFile});
  for (int selector : {0x80, 0x100, 0x200, 0x800, 0x4000}) {
    out.setString(u"old");
    EXPECT_TRUE(bare->getStringAux(out, selector).isEmpty()) << selector;
  }
  bare->setStringAttribute(u"", BatchTarget::kSetLimitTo);
  EXPECT_TRUE(bare->getStringAux(out, 0x800).isEmpty());
  bare->setStringAttribute(u"/site/", BatchTarget::kSetLimitTo);
  EXPECT_EQ(bare->getStringAux(out, 0x800 | 0x400).toU16String(), u"/site/");
}

TEST(TargetTexts, AnEditorDocumentShowsItsTitleAndNothingElse) {
  auto t = make({u"https://site.example/a.html", 0, 2, 2, 0, 0});
  t->document = std::make_shared<DocumentJobSnapshot>();
  t->documentId = 42;
  StrStoreW out(u"old");
  EXPECT_EQ(t->getDisplayName(out).toU16String(), u"[Untitled]");
  t->documentTitle.setString(u"/home/ann/draft.html");
  EXPECT_EQ(t->getDisplayName(out).toU16String(), u"/home/ann/draft.html");
  EXPECT_TRUE(t->getStringAux(out, 1).isEmpty());
  EXPECT_TRUE(t->getStringAux(out, 8).isEmpty());
  EXPECT_TRUE(t->getTypeText(out, 1).isEmpty());
  EXPECT_TRUE(t->getNormalizedPath(out).isEmpty());
  EXPECT_EQ(t->normalizedPath, nullptr);
}

TEST(TargetTexts, RootSentencesAndDisplayNames) {
  auto root = make({u"https://site.example/", kUrl});
  auto child = make({u"https://site.example/a.html", kUrl});
  StrStoreW out(0, size_t(0));
  EXPECT_EQ(child->getRootTargetText(out).toU16String(), u"");  // no root: nothing
  child->rootTarget = root.get();
  EXPECT_EQ(child->getRootTargetText(out).toU16String(), u"The original (root) target is \"https://site.example/\".");
  out.setString(u"Download failed.");
  EXPECT_EQ(child->getRootTargetText(out).toU16String(),
            u"Download failed. The original (root) target is \"https://site.example/\".");
  EXPECT_EQ(child->getDisplayName(out).toU16String(), u"https://site.example/a.html");
}

TEST(TargetTexts, NormalisedPathsAreMadeOnceFromTheTrimmedText) {
  StrStoreW out(0, size_t(0));
  auto file = make({u"  /home//ann/a.html ", kFile});
  EXPECT_EQ(file->getNormalizedPath(out).toU16String(), u"/home/ann/a.html");
  file->text.setString(u"/elsewhere.html");  // kept: made once
  EXPECT_EQ(file->getNormalizedPath(out).toU16String(), u"/home/ann/a.html");
  file->normalizedPath->setString(u"");  // an emptied cache is made again
  EXPECT_EQ(file->getNormalizedPath(out).toU16String(), u"/elsewhere.html");
  auto url = make({u"http://site.example//a//b.html", kUrl});
  EXPECT_EQ(url->getNormalizedPath(out).toU16String(), u"http://site.example/a/b.html");
}

TEST(TargetTexts, ReportLinksAndPointerTexts) {
  RecordingOwner job;
  BatchTarget t(&job);
  t.reportPage = 0;
  const std::u16string anchor = t.anchorName.toU16String();
  StrStoreW out(u"old");
  EXPECT_EQ(t.appendReportLink(out, -1).toU16String(), u"#" + anchor);
  EXPECT_EQ(t.appendReportLink(out, 0).toU16String(), u"#" + anchor);  // the page being written
  EXPECT_EQ(t.appendReportLink(out, 2).toU16String(), u"report.html#" + anchor);
  t.reportPage = 2;
  EXPECT_EQ(t.appendReportLink(out, 0).toU16String(), u"report2.html#" + anchor);

  StrStoreW text(u"jobconfig: ");
  EXPECT_EQ(pointerText(text, nullptr).toU16String(), u"jobconfig: ptr:nullptr");
  text.setString(u"");
  pointerText(text, &job);
  const std::u16string p = text.toU16String();
  ASSERT_GT(p.size(), 4u);
  EXPECT_EQ(p.substr(0, 4), u"ptr:");
  EXPECT_EQ(p.find_first_not_of(u"0123456789", 4), std::u16string::npos);
}

// Refuses the large requests of the text below, so that copying it fails.
bool refuseLarge(size_t bytes) { return bytes > 20000; }

TEST(TargetTexts, AFailingTextIsReportedToTheJobAndGivesWhatWasBuilt) {
  RecordingOwner job;
  BatchTarget t(&job);
  t.flags |= kUrl;
  t.requestOptions = std::make_unique<WebRequest>();
  t.requestOptions->acceptLanguage.setString(std::u16string(20000, u'x').c_str());
  StrStoreW out(0, size_t(0));
  setQzAllocFailHook(refuseLarge);
  t.getStringAux(out, 0x4000);
  setQzAllocFailHook(nullptr);
  EXPECT_TRUE(out.isEmpty());
  ASSERT_EQ(job.lines.size(), 1u);
  StrStoreW pointer(0, size_t(0));
  pointerText(pointer, &job);
  const std::string prefix = "1 131 2011032407 in getStringAux(): jobconfig: " + narrow(pointer.view()) + ". EOutOfMemoryError: ";
  EXPECT_EQ(job.lines[0].substr(0, prefix.size()), prefix) << job.lines[0];
  EXPECT_NE(job.lines[0].find(". Please report this to support@orvane.example."), std::string::npos) << job.lines[0];

  // Without a job the failure is silent and the text empty.
  BatchTarget alone(nullptr);
  alone.requestOptions = std::make_unique<WebRequest>();
  alone.requestOptions->acceptLanguage.setString(std::u16string(20000, u'y').c_str());
  setQzAllocFailHook(refuseLarge);
  alone.getStringAux(out, 0x4000);
  setQzAllocFailHook(nullptr);
  EXPECT_TRUE(out.isEmpty());
}

}  // namespace
