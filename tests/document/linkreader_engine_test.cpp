// The link reader over a result of the real engine: a validated page on disk with a tab and an
// emoji before its links.
#include <filesystem>
#include <string>

#include "document/linkreader.h"
#include "tests/engine/run_support.h"

namespace orvane::test {
namespace {

using LinkReaderOverEngine = EngineTest;

std::string str(const StrStoreW* s) { return s ? narrow(s->toU16String()) : "<null>"; }
std::string str(const StringArrayItemW* item) { return item ? narrow(item->text.toU16String()) : "<null>"; }

TEST_F(LinkReaderOverEngine, APageOnDisk) {
  const int32_t cfg = editorConfiguration();
  TempDir dir;
  writeFileBytes(dir / "b.html", "<html><body><p>b</p></body></html>");
  writeFileBytes(dir / "s.css", "p{}");
  const std::vector<std::u16string> doc = {
      u"<html><body id=\"top\">",
      u"\t\U0001F600<a href=\"b.html\">1</a><link rel=\"stylesheet\" href=\"s.css\"><img src=\"pic.PNG\" alt=\"\">",
      u"<a href=\"missing.html\">5</a><a href=\"#top\">6</a><a href=\"http://example.com/\">9</a>"
      u"<a href=\"mailto:a@b.c\">m</a>",
      u"</body></html>",
  };
  std::string bytes;
  for (const std::u16string& l : doc) bytes += narrow(l) + "\n";
  writeFileBytes(dir / "index.html", bytes);
  const std::u16string path = u16path(dir / "index.html");
  const int32_t res = runOk(e, cfg, documentJob(e, doc, 6, path));

  const LinkEngineCalls calls = linkEngineCallsFrom(engineBinder().table());
  std::unique_ptr<EditorLinkList> list;
  std::unique_ptr<LinkListsRecord> pools;
  int32_t count = -1;
  ASSERT_EQ(fillLinkStoreFromEngine(res, list, pools, nullptr, &count, path.c_str(), calls), kLinksFilled);
  ASSERT_EQ(count, 7);
  ASSERT_EQ(list->items.size(), 7u);

  const std::string folder = "file://" + dir.path().string() + "/";
  struct Expected {
    std::string text, written, type;
    uint32_t kind;
    int32_t line, column;
    bool local;
    int8_t status;
    std::string statusText;
  };
  auto at = [&](int32_t line, const std::u16string& value) {
    return static_cast<int32_t>(doc[static_cast<size_t>(line - 1)].find(value)) + 1;
  };
  const Expected expected[] = {
      // A tab and a surrogate pair before it: 1 + 2 + 9 units.
      {folder + "b.html", "b.html", "a href", 0, 2, 13, true, 2, "OK"},
      {folder + "s.css", "s.css", "link href", EditorLinkStore::kKindCss, 2, at(2, u"s.css"), true, 2, "OK"},
      {folder + "pic.PNG", "pic.PNG", "img src", EditorLinkStore::kKindPng, 2, at(2, u"pic.PNG"), true, 3,
       "File not found"},
      {folder + "missing.html", "missing.html", "a href", 0, 3, at(3, u"missing.html"), true, 3, "File not found"},
      {folder + "index.html#top", "#top", "a href", 0, 3, at(3, u"#top"), true, 2, "OK"},
      {"http://example.com/", "http://example.com/", "a href", 0, 3, at(3, u"http:"), false, 1, "[not checked]"},
      {"mailto:a@b.c", "mailto:a@b.c", "a href", 0, 3, at(3, u"mailto:"), false, 1, "[not checked]"},
  };
  for (uint32_t i = 0; i < 7; ++i) {
    const EditorLinkLocation& where = *list->items.at(i);
    const EditorLinkStore& l = *where.link;
    const Expected& x = expected[i];
    SCOPED_TRACE(x.written);
    EXPECT_EQ(str(&l.text), x.text);
    EXPECT_EQ(str(l.asWritten.get()), x.written);
    EXPECT_EQ(str(l.typeText), x.type);
    EXPECT_EQ(l.flags & EditorLinkStore::kKindMask, x.kind);
    EXPECT_EQ(where.line, x.line);
    EXPECT_EQ(where.column, x.column);
    EXPECT_EQ(l.isLocal, x.local);
    EXPECT_EQ(l.status, x.status);
    EXPECT_EQ(str(l.statusText), x.statusText);
  }
  EXPECT_EQ(str(list->items.at(0)->link->localPath.get()), (dir / "b.html").string());
  EXPECT_EQ(list->items.at(5)->link->localPath, nullptr);
}

}  // namespace
}  // namespace orvane::test
