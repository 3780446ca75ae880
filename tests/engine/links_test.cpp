// Links of a validated document through the bound entry points: the named arrays with type, flags,
// line and character of each link; title, meta description and base address present only when the
// document has them; local links checked during the run; resolution of link texts (42001, 9006).
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QFileInfo>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/engine/run_support.h"

namespace orvane::test {
namespace {

using EngineLinks = EngineTest;

struct LinkRow {
  std::u16string text, type;
  int32_t flags, line, character;
  std::u16string comment, expectedType;
  int32_t status;
  std::u16string statusText;

  bool operator==(const LinkRow&) const = default;
};

std::ostream& operator<<(std::ostream& os, const LinkRow& r) {
  return os << "{" << narrow(r.text) << " | " << narrow(r.type) << " | 0x" << std::hex << r.flags << std::dec << " | "
            << r.line << ":" << r.character << " | " << narrow(r.comment) << " | " << narrow(r.expectedType) << " | "
            << r.status << " " << narrow(r.statusText) << "}";
}

std::vector<LinkRow> readLinks(const Engine& e, int32_t res) {
  auto id = [&](const char16_t* name) { return e.GetInteger4EZW(res, qel::kArrayId, name); };
  const int32_t links = id(u"links"), types = id(u"linkstypes"), chars = id(u"links_char"), lines = id(u"links_line"),
                comments = id(u"linkscomments"), flags = id(u"links_flags"), statuses = id(u"links_statusint_loc"),
                statusTexts = id(u"links_statusstring_loc"), expected = id(u"links_expmediatype");
  for (int32_t a : {links, types, chars, lines, comments, flags, statuses, statusTexts, expected}) EXPECT_GE(a, 0);
  std::vector<LinkRow> out;
  const int32_t count = e.GetInteger2EZ(res, qel::kArrayLength, links);
  for (int32_t i = 0; i < count; ++i) {
    out.push_back(LinkRow{text(e.GetString4W(res, qel::kArrayText, links, i)),
                          text(e.GetString4W(res, qel::kArrayText, types, i)),
                          e.GetInteger7EZ(res, qel::kArrayInteger, flags, i),
                          e.GetInteger7EZ(res, qel::kArrayInteger, lines, i),
                          e.GetInteger7EZ(res, qel::kArrayInteger, chars, i),
                          text(e.GetString4W(res, qel::kArrayText, comments, i)),
                          text(e.GetString4W(res, qel::kArrayText, expected, i)),
                          e.GetInteger7EZ(res, qel::kArrayInteger, statuses, i),
                          text(e.GetString4W(res, qel::kArrayText, statusTexts, i))});
    for (int32_t parallel : {types, comments, statusTexts, expected})
      EXPECT_EQ(e.GetInteger2EZ(res, qel::kArrayLength, parallel), count);
  }
  EXPECT_EQ(e.GetString4W(res, qel::kArrayText, links, count), nullptr);
  return out;
}

std::u16string element0(const Engine& e, int32_t res, const char16_t* name) {
  const int32_t id = e.GetInteger4EZW(res, qel::kArrayId, name);
  return id < 0 ? u"(none)" : text(e.GetString4W(res, qel::kArrayText, id, 0));
}

TEST_F(EngineLinks, EveryKindOfLinkIsFoundWithItsTypeFlagsAndPosition) {
  const int32_t cfg = editorConfiguration();
  const std::vector<std::u16string> doc = {
      u"<!DOCTYPE html><html manifest=\"app.appcache\"><head>",
      u"<title>Caf&eacute; &amp; more</title>",
      u"<meta name=\"Description\" content=\"A &quot;fine&quot; page\">",
      u"<link rel=\"stylesheet\" href=\"s.css\"><link rel=\"dns-prefetch\" href=\"//cdn.example.com\">",
      u"<script type=\"text/javascript\" src=\"app.js\"></script><style>body{background:url(\"bg.png\")}</style>",
      u"</head><body>",
      u"\t\U0001F600<a href=\"page.html?x=1&amp;y=2\" rel=\"nofollow\">x</a> <img src=pic.PNG srcset=\"a.jpg 1x, b.png 2x\">",
      u"<a href=\"\">e</a><a href=\"data:text/plain,hi\">d</a><a href='mailto:a@b.c'>m</a><div style=\"background: url(c.gif)\"></div>",
      u"<video src=v.mp4 poster=p.jpg><source src=\"v.webm\" type=\"video/webm; codecs=vp8\"></video>"
      u"<meta http-equiv=refresh content=\"5; url=next.html\">",
      u"<?php echo '<a href=\"hidden.html\">'; ?></body></html>",
  };
  auto at = [&](int32_t line, const std::u16string& value) {
    return static_cast<int32_t>(doc[static_cast<size_t>(line - 1)].find(value)) + 1;
  };
  const std::vector<LinkRow> expected = {
      {u"app.appcache", u"html manifest", 0, 1, at(1, u"app.appcache"), u"", u"", 1, u""},
      {u"s.css", u"link href", 0x80, 4, at(4, u"s.css"), u"stylesheet", u"", 1, u""},
      {u"//cdn.example.com", u"dns-prefetch", 0, 4, at(4, u"//cdn"), u"dns-prefetch", u"", 1, u""},
      {u"app.js", u"script src", 0x40, 5, at(5, u"app.js"), u"", u"text/javascript", 1, u""},
      {u"bg.png", u"style url", 0x20, 5, at(5, u"bg.png"), u"", u"", 1, u""},
      // A tab and a surrogate pair before it: 1 + 2 + 9 units.
      {u"page.html?x=1&amp;y=2", u"a href", 0, 7, 13, u"nofollow", u"", 1, u""},
      {u"pic.PNG", u"img src", 0x4000, 7, at(7, u"pic.PNG"), u"", u"", 1, u""},
      {u"a.jpg", u"img srcset", 0x200, 7, at(7, u"a.jpg"), u"srcset candidate", u"", 1, u""},
      {u"b.png", u"img srcset", 0x4000, 7, at(7, u"b.png"), u"srcset candidate", u"", 1, u""},
      {u"", u"a href", 0x100, 8, at(8, u"\">e"), u"", u"", 1, u""},
      {u"data:text/plain,hi", u"a href", 0x100, 8, at(8, u"data:"), u"", u"", 1, u""},
      {u"mailto:a@b.c", u"a href", 0, 8, at(8, u"mailto:"), u"", u"", 1, u""},
      {u"c.gif", u"div style", 0x20, 8, at(8, u"c.gif"), u"", u"", 1, u""},
      {u"v.mp4", u"video src", 0x1000, 9, at(9, u"v.mp4"), u"", u"", 1, u""},
      {u"p.jpg", u"video poster", 0x200, 9, at(9, u"p.jpg"), u"", u"", 1, u""},
      {u"v.webm", u"source src", 0x1000, 9, at(9, u"v.webm"), u"", u"video/webm", 1, u""},
      {u"next.html", u"meta refresh", 0, 9, at(9, u"next.html"), u"", u"", 1, u""},
  };
  for (int32_t kind : {6, 8}) {
    SCOPED_TRACE(kind == 6 ? "validation" : "link extraction");
    const int32_t res = runOk(e, cfg, documentJob(e, doc, kind));
    EXPECT_EQ(readLinks(e, res), expected);
    EXPECT_EQ(element0(e, res, u"documenttitletext"), u"Caf\u00E9 & more");
    EXPECT_EQ(element0(e, res, u"metadesctext"), u"A \"fine\" page");
    EXPECT_EQ(element0(e, res, u"basehref"), u"(none)");
    if (kind == 8) {
      EXPECT_EQ(e.GetIntegerEZ(res, qel::kResMessages), 0);
    }
  }
}

TEST_F(EngineLinks, EachElementNamesItsLinksTypeAfterItselfAndTheAttribute) {
  const int32_t cfg = editorConfiguration();
  struct Case {
    std::u16string markup;
    std::vector<std::u16string> types;  // in text order
  };
  const Case cases[] = {
      {u"<a href=1><area href=2><link href=3><link rel=dns-prefetch href=4>", {u"a href", u"area href", u"link href", u"dns-prefetch"}},
      {u"<script src=1></script><img srcset=\"2 1x\" src=3>", {u"script src", u"img srcset", u"img src"}},
      {u"<audio src=1 poster=2><source src=3><track src=4 srcset=5></audio>",
       {u"audio src", u"audio poster", u"source src", u"track src", u"track srcset"}},
      {u"<video src=1 poster=2><source srcset=3></video>", {u"video src", u"video poster", u"source srcset"}},
      {u"<iframe src=1></iframe><frame src=2><embed src=3><form action=4><object data=5>",
       {u"iframe src", u"frame src", u"embed src", u"form action", u"object data"}},
      {u"<q cite=1><blockquote cite=2><ins cite=3><del cite=4>", {u"q cite", u"blockquote cite", u"ins cite", u"del cite"}},
      {u"<P style=\"background:url(1)\"><x-card style=\"mask:url(2)\"><A href=3 style=\"b:url(4)\">",
       {u"p style", u"x-card style", u"a href", u"a style"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.markup));
    std::vector<std::u16string> types;
    for (const LinkRow& l : readLinks(e, runOk(e, cfg, documentJob(e, {c.markup}, 8)))) types.push_back(l.type);
    EXPECT_EQ(types, c.types);
  }
}

TEST_F(EngineLinks, FragmentsNameAnchorsAsDecodedText) {
  const int32_t cfg = editorConfiguration();
  TempDir dir;
  writeFileBytes(dir / "b.html", "<p id=\"\xC3\xA9t\xC3\xA9\"><p id=\"a&amp;b\"><p ID=Up>");
  const std::vector<std::u16string> doc = {
      u"<p id=\"caf\u00E9\"><p id=\"x&amp;y\"><p id=\"50%\">",
      u"<a href=\"#caf%C3%A9\">1</a><a href=\"#caf&eacute;\">2</a><a href=\"#x&amp;y\">3</a><a href=\"#x%26y\">4</a>",
      u"<a href=\"#\">5</a><a href=\"#Caf%C3%A9\">6</a><a href=\"#50%25\">7</a><a href=\"#50%\">8</a>",
      u"<a href=\"b.html#%C3%A9t%C3%A9\">9</a><a href=\"b.html#a&amp;b\">10</a><a href=\"b.html#\">11</a>",
      u"<a href=\"b.html#up\">12</a><a href=\"b.html#Up\">13</a><a href=\"b.html#%C3%A9t%C3%A9\">14</a>",
  };
  const std::vector<int32_t> expected = {2, 2, 2, 2, 2, 4, 2, 2, 2, 2, 2, 4, 2, 2};
  std::vector<int32_t> statuses;
  for (const LinkRow& l : readLinks(e, runOk(e, cfg, documentJob(e, doc, 6, u16path(dir / "index.html"))))) statuses.push_back(l.status);
  EXPECT_EQ(statuses, expected);
}

TEST_F(EngineLinks, TitleDescriptionAndBaseArraysExistOnlyWhenTheDocumentHasThem) {
  const int32_t cfg = editorConfiguration();
  struct Case {
    const char* what;
    std::vector<std::u16string> doc;
    std::u16string title, description, base;
  };
  const Case cases[] = {
      {"none of them", {u"<html><body><p>x</p></body></html>"}, u"(none)", u"(none)", u"(none)"},
      {"an empty title and a description without content",
       {u"<title></title><meta name=description><meta name=keywords content=k>"}, u"", u"(none)", u"(none)"},
      {"only the first of each",
       {u"<TITLE>One</TITLE><title>Two</title>", u"<base href=\"http://example.com/a&amp;b/\"><base href=x>",
        u"<meta content=\"first\" name=\"DESCRIPTION\"><meta name=description content=second>"},
       u"One", u"first", u"http://example.com/a&amp;b/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t res = runOk(e, cfg, documentJob(e, c.doc));
    EXPECT_EQ(element0(e, res, u"documenttitletext"), c.title);
    EXPECT_EQ(element0(e, res, u"metadesctext"), c.description);
    EXPECT_EQ(element0(e, res, u"basehref"), c.base);
    const int32_t links = e.GetInteger4EZW(res, qel::kArrayId, u"links");
    EXPECT_GE(links, 0);
    EXPECT_LT(e.GetInteger4EZW(res, qel::kArrayId, u"no such array"), 0);
  }
}

TEST_F(EngineLinks, LocalLinksAreCheckedWhileValidating) {
  const int32_t cfg = editorConfiguration();
  TempDir dir;
  std::filesystem::create_directories(dir / "sub");
  writeFileBytes(dir / "b.html", "<html><body><h2 id=\"here\">h</h2><a name=\"old\"></a></body></html>");
  const std::vector<std::u16string> doc = {
      u"<html><body id=\"top\">",
      u"<a href=\"b.html\">1</a><a href=\"b.html#here\">2</a><a href=\"b.html#old\">3</a><a href=\"b.html#nothere\">4</a>",
      u"<a href=\"missing.html\">5</a><a href=\"#top\">6</a><a href=\"#nope\">7</a><a href=\"sub/\">8</a>",
      u"<a href=\"http://example.com/\">9</a><a href=\"b.html?x=1&amp;y=2\">10</a><a href=\"b.html#h&#101;re\">11</a>",
      u"</body></html>",
  };
  std::string bytes;
  for (const std::u16string& l : doc) bytes += narrow(l) + "\n";
  writeFileBytes(dir / "index.html", bytes);
  struct Expected {
    int32_t status;
    std::u16string text;
    bool local;
  };
  const Expected expected[] = {
      {2, u"OK", true},   {2, u"OK", true},          {2, u"OK", true},   {4, u"Anchor not found", true},
      {3, u"File not found", true}, {2, u"OK", true}, {4, u"Anchor not found", true}, {2, u"OK", true},
      {1, u"", false},    {2, u"OK", true},          {2, u"OK", true},
  };
  const int32_t byFile = runOk(e, cfg, fileJob(e, u16path(dir / "index.html")));
  // The editor's document that is a file on disk: named by its path.
  const int32_t byLines = runOk(e, cfg, documentJob(e, doc, 6, u16path(dir / "index.html")));
  for (int32_t res : {byFile, byLines}) {
    const std::vector<LinkRow> links = readLinks(e, res);
    ASSERT_EQ(links.size(), std::size(expected));
    for (size_t i = 0; i < links.size(); ++i) {
      SCOPED_TRACE(narrow(links[i].text));
      EXPECT_EQ(links[i].status, expected[i].status);
      EXPECT_EQ(links[i].statusText, expected[i].text);
      EXPECT_EQ((links[i].flags & 0x1) != 0, expected[i].local);
    }
  }

  // An untitled document checks only its own fragments; a base element on the web makes the
  // relative links remote.
  for (const std::vector<std::u16string>& other :
       {std::vector<std::u16string>{u"<p id=a><a href=\"b.html\">1</a><a href=\"#a\">2</a>"},
        std::vector<std::u16string>{u"<base href=\"http://example.com/\"><p id=a><a href=\"b.html\">1</a><a href=\"#a\">2</a>"}}) {
    const std::u16string name = other[0].starts_with(u"<base") ? u16path(dir / "index.html") : u"[Untitled]";
    const std::vector<LinkRow> links = readLinks(e, runOk(e, cfg, documentJob(e, other, 6, name)));
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].flags & 0x1, 0);
    EXPECT_EQ(links[1].flags & 0x1, 0x1);
    EXPECT_EQ(links[1].status, 2);
  }
}

// A reference that starts with a scheme other than "file" is known to name no local file before it is
// parsed as an address: whatever the letters, digits and signs around the colon, each link must be
// local exactly when the address it resolves to is a local file.
TEST_F(EngineLinks, OnlyReferencesThatResolveToLocalFilesAreCheckedAsLocal) {
  const int32_t cfg = editorConfiguration();
  TempDir dir;
  writeFileBytes(dir / "b.html", "<p id=here>");
  writeFileBytes(dir / "a_b:c.html", "<p id=here>");
  const std::u16string file = u16path(dir / "b.html");
  const std::u16string references[] = {
      u"HTTPS://example.com/b.html", u"mailto:x@example.com", u"x-y.z+1:b.html", u"b:b.html",
      u"file://" + file,             u"FILE://" + file + u"#here", u"File:" + file,     u"a_b:c.html",
      u"1x:b.html",                  u"-x:b.html",                 u":b.html",          u"b.html#here",
  };
  std::string page = "<html><body>\n";
  for (const std::u16string& r : references) page += "<a href=\"" + narrow(r) + "\">x</a>\n";
  writeFileBytes(dir / "index.html", page);
  const QUrl base = QUrl::fromLocalFile(QString::fromStdU16String(u16path(dir / "index.html")));
  const std::vector<LinkRow> links = readLinks(e, runOk(e, cfg, fileJob(e, u16path(dir / "index.html"))));
  ASSERT_EQ(links.size(), std::size(references));
  int local = 0;
  for (size_t i = 0; i < links.size(); ++i) {
    SCOPED_TRACE(narrow(references[i]));
    const QUrl url = base.resolved(QUrl(QString::fromStdU16String(references[i])));
    const bool isLocal = url.isValid() && url.isLocalFile();
    EXPECT_EQ((links[i].flags & 0x1) != 0, isLocal);
    if (isLocal) {
      EXPECT_EQ(links[i].status, QFileInfo::exists(url.toLocalFile()) ? 2 : 3);
    }
    local += isLocal;
  }
  EXPECT_GE(local, 4);  // the file: links, a_b:c.html and b.html#here at least
}

// Counts the times a file is opened, through inotify.
class OpenCounter {
 public:
  explicit OpenCounter(const std::filesystem::path& file) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    EXPECT_GE(inotify_add_watch(fd_, file.c_str(), IN_OPEN), 0);
  }
  ~OpenCounter() { close(fd_); }
  // Opens since the last call.
  int opens() {
    int count = 0;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;)
      for (char* p = buffer; p < buffer + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
        count += (reinterpret_cast<inotify_event*>(p)->mask & IN_OPEN) != 0;
    return count;
  }

 private:
  int fd_;
};

TEST_F(EngineLinks, AnchorsOfALinkedPageAreReadOnceUntilThePageChanges) {
  const int32_t cfg = editorConfiguration();
  TempDir dir;
  std::string large = "<!DOCTYPE html><html><head><title>large</title></head><body><h1 id=\"start\">s</h1>\n";
  for (int i = 0; i < 20000; ++i) large += "<p id=\"p" + std::to_string(i) + "\">paragraph</p>\n";
  large += "<p id=\"end\">e</p></body></html>\n";
  writeFileBytes(dir / "large.html", large);
  writeFileBytes(dir / "small.html", "<a href=\"large.html#end\">1</a> <a href=\"large.html#p5\">2</a> <a href=\"large.html#new\">3</a>");
  OpenCounter counter(dir / "large.html");
  const auto statuses = [&] {
    std::vector<int32_t> out;
    for (const LinkRow& l : readLinks(e, runOk(e, cfg, fileJob(e, u16path(dir / "small.html"))))) out.push_back(l.status);
    return out;
  };
  // Two links into the page, two runs: one read.
  EXPECT_EQ(statuses(), (std::vector<int32_t>{2, 2, 4}));
  EXPECT_EQ(statuses(), (std::vector<int32_t>{2, 2, 4}));
  EXPECT_EQ(counter.opens(), 1);
  // Touched: read again at the next run, once.
  std::filesystem::last_write_time(dir / "large.html", std::filesystem::last_write_time(dir / "large.html") + std::chrono::seconds(2));
  EXPECT_EQ(statuses(), (std::vector<int32_t>{2, 2, 4}));
  EXPECT_EQ(counter.opens(), 1);
  // Changed (a new anchor): the change is seen.
  std::string changed = large;
  changed.replace(changed.find("id=\"p1\""), 7, "id=\"new\"");
  writeFileBytes(dir / "large.html", changed);
  std::filesystem::last_write_time(dir / "large.html", std::filesystem::last_write_time(dir / "large.html") + std::chrono::seconds(4));
  counter.opens();
  EXPECT_EQ(statuses(), (std::vector<int32_t>{2, 2, 2}));
  EXPECT_EQ(counter.opens(), 1);
  // Freeing everything before an unload forgets the anchors.
  EXPECT_EQ(e.FreeHandle(0, qel::kFreeAllBeforeUnload), 0);
  SetUp();
  const int32_t again = editorConfiguration();
  EXPECT_GE(runOk(e, again, fileJob(e, u16path(dir / "small.html"))), 1);
  EXPECT_EQ(counter.opens(), 1);
}

// Linked pages are read one after another into the same memory: each offers only its own anchors,
// whatever a larger page read before it held past its end, in UTF-8 or in another encoding.
TEST_F(EngineLinks, EachLinkedPageOffersOnlyItsOwnAnchorsWhateverWasReadBeforeIt) {
  const int32_t cfg = editorConfiguration();
  TempDir dir;
  std::string large = "<!DOCTYPE html><html><body>\n";
  for (int i = 0; i < 5000; ++i) large += "<p id=\"p" + std::to_string(i) + "\">paragraph</p>\n";
  large += "<p id=\"late\">l</p><a name=\"caf\xC3\xA9\">c</a></body></html>\n";
  writeFileBytes(dir / "large.html", large);
  writeFileBytes(dir / "small.html", "<p id=\"mine\">m</p>");
  writeFileBytes(dir / "latin.html", "<meta charset=\"windows-1252\"><p id=\"d\xE9j\xE0\">x</p>");
  writeFileBytes(dir / "index.html",
                 "<meta charset=\"utf-8\"><a href=\"large.html#late\">1</a><a href=\"small.html#late\">2</a>"
                 "<a href=\"small.html#mine\">3</a><a href=\"large.html#caf\xC3\xA9\">4</a><a href=\"latin.html#p1\">5</a>"
                 "<a href=\"latin.html#d\xC3\xA9j\xC3\xA0\">6</a><a href=\"small.html#p4999\">7</a>");
  std::vector<int32_t> statuses;
  for (const LinkRow& l : readLinks(e, runOk(e, cfg, fileJob(e, u16path(dir / "index.html"))))) statuses.push_back(l.status);
  EXPECT_EQ(statuses, (std::vector<int32_t>{2, 4, 2, 2, 4, 2, 4}));
}

TEST_F(EngineLinks, ALinkedPageIsKnownAsOneFileWhateverPathOrSymbolicLinkNamesIt) {
  const int32_t cfg = editorConfiguration();
  TempDir dir;
  std::filesystem::create_directory(dir / "sub");
  writeFileBytes(dir / "page.html", "<!DOCTYPE html><html><head><title>t</title></head><body><p id=\"here\">x</p></body></html>\n");
  std::filesystem::create_symlink(dir / "page.html", dir / "alias.html");
  writeFileBytes(dir / "small.html",
                 "<a href=\"page.html#here\">1</a> <a href=\"alias.html#here\">2</a> <a href=\"sub/../page.html#here\">3</a> "
                 "<a href=\"alias.html#gone\">4</a>");
  OpenCounter counter(dir / "page.html");
  std::vector<int32_t> statuses;
  for (const LinkRow& l : readLinks(e, runOk(e, cfg, fileJob(e, u16path(dir / "small.html"))))) statuses.push_back(l.status);
  EXPECT_EQ(statuses, (std::vector<int32_t>{2, 2, 2, 4}));
  EXPECT_EQ(counter.opens(), 1);
  // A run on the page itself through its link keeps its anchors for the page's own path too.
  std::filesystem::last_write_time(dir / "page.html", std::filesystem::last_write_time(dir / "page.html") + std::chrono::seconds(2));
  EXPECT_GE(runOk(e, cfg, fileJob(e, u16path(dir / "alias.html"))), 1);
  counter.opens();
  statuses.clear();
  for (const LinkRow& l : readLinks(e, runOk(e, cfg, fileJob(e, u16path(dir / "small.html"))))) statuses.push_back(l.status);
  EXPECT_EQ(statuses, (std::vector<int32_t>{2, 2, 2, 4}));
  EXPECT_EQ(counter.opens(), 0);
}

// The page's own file is known from the look it was read by: links to the page itself by its name,
// to another file by several references and to files that are no regular file answer as each would
// alone, in file mode (the page read from its file) and in document mode (the same page sent as
// lines, its file looked at as any other).
TEST_F(EngineLinks, ReferencesToOneFileAndToThePageItselfAnswerAsEachAlone) {
  const int32_t cfg = editorConfiguration();
  TempDir dir;
  std::filesystem::create_directory(dir / "sub");
  writeFileBytes(dir / "a.html", "<!DOCTYPE html><html><head><title>a</title></head><body><p id=\"x\">x</p></body></html>\n");
  std::filesystem::create_symlink(dir / "gone.html", dir / "dangling.html");
  struct Row {
    const char* reference;
    int32_t status;
  };
  const Row rows[] = {
      {"page.html#top", 2},       {"page.html#nope", 4}, {"./page.html#top", 2}, {"sub/../page.html#nope", 4},
      {"page.html", 2},           {"a.html#x", 2},       {"./a.html#x", 2},      {"sub/../a.html#y", 4},
      {"a.html", 2},              {"sub", 2},            {"sub/#q", 2},          {"dangling.html#k", 3},
      {"missing.html", 3},        {"#top", 2},           {"#nope", 4},
  };
  std::string page = "<!DOCTYPE html><html><head><title>t</title></head><body><p id=\"top\">\n";
  for (const Row& r : rows) page += std::string("<a href=\"") + r.reference + "\">x</a>\n";
  page += "</p></body></html>\n";
  writeFileBytes(dir / "page.html", page);
  std::vector<std::u16string> lines;
  for (size_t at = 0; at < page.size();) {
    const size_t end = page.find('\n', at);
    lines.push_back(std::u16string(page.begin() + static_cast<std::ptrdiff_t>(at), page.begin() + static_cast<std::ptrdiff_t>(end)));
    at = end + 1;
  }
  const int32_t byFile = runOk(e, cfg, fileJob(e, u16path(dir / "page.html")));
  const int32_t byLines = runOk(e, cfg, documentJob(e, lines, 6, u16path(dir / "page.html")));
  for (int32_t res : {byFile, byLines}) {
    const std::vector<LinkRow> links = readLinks(e, res);
    ASSERT_EQ(links.size(), std::size(rows));
    for (size_t i = 0; i < links.size(); ++i) {
      SCOPED_TRACE(rows[i].reference);
      EXPECT_EQ(links[i].flags & 0x1, 0x1);
      EXPECT_EQ(links[i].status, rows[i].status);
    }
  }
}

TEST_F(EngineLinks, ThreadsThatNeedTheSameLinkedPageReadItOnce) {
  const int32_t cfg = editorConfiguration();
  TempDir dir;
  std::string large = "<html><body>\n";
  for (int i = 0; i < 20000; ++i) large += "<p id=\"p" + std::to_string(i) + "\">paragraph</p>\n";
  writeFileBytes(dir / "large.html", large + "</body></html>\n");
  writeFileBytes(dir / "small.html", "<a href=\"large.html#p7\">1</a><a href=\"large.html#none\">2</a>");
  OpenCounter counter(dir / "large.html");
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&] {
      for (int run = 0; run < 3; ++run) {
        const int32_t job = fileJob(e, u16path(dir / "small.html"));
        const int32_t res = e.RunJob(0, cfg, job, 0);
        const int32_t flags = e.GetInteger4EZW(res, qel::kArrayId, u"links_statusint_loc");
        if (res < 1 || e.GetInteger7EZ(res, qel::kArrayInteger, flags, 0) != 2 || e.GetInteger7EZ(res, qel::kArrayInteger, flags, 1) != 4)
          ++wrong;
        e.FreeHandle(res, 0);
        e.FreeHandle(job, 0);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(counter.opens(), 1);
}

// What runs learnt of the names in a folder answers later runs while the folder is unchanged: every
// change a run can meet between two validations is seen at the next one (names removed, added or
// replaced by a folder, a symbolic link whose target went in another folder, a file's anchors changed
// in place, the folder itself replaced), with threads validating side by side. The folder's change
// time is taken as settled at once here (16903 = 0); its modification time is set back an hour
// before the first run, so that each change to its names gives it another stamp whatever the clock's
// tick.
TEST_F(EngineLinks, WhatRunsLearntOfAFolderAnswersOnlyWhileTheFolderIsUnchanged) {
  struct Settled {
    const Engine& e;
    explicit Settled(const Engine& engine) : e(engine) { EXPECT_EQ(e.SetInteger3(qel::kTestFolderSettledMs, 0), 0); }
    ~Settled() { e.SetInteger3(qel::kTestFolderSettledMs, 3000); }
  } settled(e);
  const int32_t cfg = editorConfiguration();
  TempDir top;
  const std::filesystem::path dir = top / "site";
  std::filesystem::create_directories(dir / "sub");
  const auto setBack = [](const std::filesystem::path& folder) {
    std::filesystem::last_write_time(folder, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  };
  writeFileBytes(dir / "a.html", "<p id=\"x\">a</p>");
  writeFileBytes(dir / "sub" / "target.html", "<p>t</p>");
  std::filesystem::create_symlink("sub/target.html", dir / "link.html");
  writeFileBytes(dir / "index.html",
                 "<a href=\"a.html\">1</a><a href=\"b.html\">2</a><a href=\"link.html\">3</a><a href=\"a.html#x\">4</a>"
                 "<a href=\"sub/target.html\">5</a><a href=\"c\">6</a>");
  const auto statuses = [&] {
    std::vector<int32_t> out;
    for (const LinkRow& l : readLinks(e, runOk(e, cfg, fileJob(e, u16path(dir / "index.html"))))) out.push_back(l.status);
    return out;
  };
  setBack(dir);
  setBack(dir / "sub");
  EXPECT_EQ(statuses(), (std::vector<int32_t>{2, 3, 2, 2, 2, 3}));
  EXPECT_EQ(statuses(), (std::vector<int32_t>{2, 3, 2, 2, 2, 3}));
  // Names removed, added and replaced by a folder.
  std::filesystem::remove(dir / "a.html");
  writeFileBytes(dir / "b.html", "<p>b</p>");
  std::filesystem::create_directory(dir / "c");
  EXPECT_EQ(statuses(), (std::vector<int32_t>{3, 2, 2, 3, 2, 2}));
  setBack(dir);
  EXPECT_EQ(statuses(), (std::vector<int32_t>{3, 2, 2, 3, 2, 2}));
  // The link's target goes in another folder; the linked file's anchors change in place.
  writeFileBytes(dir / "a.html", "<p id=\"x\">a</p>");
  setBack(dir);
  EXPECT_EQ(statuses(), (std::vector<int32_t>{2, 2, 2, 2, 2, 2}));
  std::filesystem::remove(dir / "sub" / "target.html");
  {
    std::ofstream rewrite(dir / "a.html", std::ios::binary | std::ios::trunc);
    rewrite << "<p id=\"y\">a, longer</p>";
  }
  EXPECT_EQ(statuses(), (std::vector<int32_t>{2, 2, 3, 4, 3, 2}));
  // The whole folder replaced by another of the same path whose names differ.
  std::filesystem::rename(dir, top / "old");
  std::filesystem::create_directory(dir);
  writeFileBytes(dir / "index.html", "<a href=\"a.html\">1</a><a href=\"b.html\">2</a>");
  writeFileBytes(dir / "a.html", "<p>a</p>");
  setBack(dir);
  EXPECT_EQ(statuses(), (std::vector<int32_t>{2, 3}));
  // Threads side by side over one folder, each run looking at the folder and its names.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int run = 0; run < 5; ++run) {
        const int32_t job = fileJob(e, u16path(dir / "index.html"));
        const int32_t res = e.RunJob(0, cfg, job, 0);
        const int32_t id = e.GetInteger4EZW(res, qel::kArrayId, u"links_statusint_loc");
        if (res < 1 || e.GetInteger7EZ(res, qel::kArrayInteger, id, 0) != 2 || e.GetInteger7EZ(res, qel::kArrayInteger, id, 1) != 3)
          ++wrong;
        e.FreeHandle(res, 0);
        e.FreeHandle(job, 0);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  // Dropping the engine's caches (16006) forgets the names; the next run looks again.
  EXPECT_EQ(e.SetInteger3(qel::kEngDropIdleCaches, 1), 0);
  EXPECT_EQ(statuses(), (std::vector<int32_t>{2, 3}));
}

TEST_F(EngineLinks, LinkTextsResolveAgainstTheBaseAddress) {
  const int32_t cfg = editorConfiguration();
  const int32_t res = runOk(e, cfg, documentJob(e, {u"<a href=x>x</a>"}));
  struct Case {
    const char16_t* base;  // null: no base
    const char16_t* link;
    std::u16string absolute;
    std::u16string why;  // 9006 after the call
  };
  const Case cases[] = {
      {u"http://example.com/dir/page.html", u"a.html", u"http://example.com/dir/a.html", u""},
      {u"http://example.com/dir/page.html", u"../up.html?q=1#f", u"http://example.com/up.html?q=1#f", u""},
      {u"http://example.com/dir/page.html", u"/root", u"http://example.com/root", u""},
      {u"http://example.com/dir/page.html", u"//other.org/x", u"http://other.org/x", u""},
      {u"http://example.com/dir/page.html", u"https://x.org/a b", u"https://x.org/a%20b", u""},
      {u"http://example.com/dir/page.html", u"", u"http://example.com/dir/page.html", u""},
      {u"/home/u/my site/index.html", u"img/a b.png", u"file:///home/u/my%20site/img/a%20b.png", u""},
      {u"file:///home/u/index.html", u"#top", u"file:///home/u/index.html#top", u""},
      {nullptr, u"a.html", u"", u"No base address to resolve a relative link against"},
      {u"[Untitled]", u"a.html", u"", u"No base address to resolve a relative link against"},
      {nullptr, u"mailto:a@b.c", u"mailto:a@b.c", u""},
      {u"http://example.com/", u"http://[::1", u"", u"Invalid address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(narrow(c.link));
    ASSERT_EQ(e.SetStringW(res, qel::kResBaseAddress, c.base), 0);
    const char16_t* absolute = e.GetString8W(res, qel::kResolveAddress, c.link);
    ASSERT_NE(absolute, nullptr);
    EXPECT_EQ(std::u16string(absolute), c.absolute);
    EXPECT_EQ(text(e.GetStringW(res, qel::kResResolveError)), c.why);
  }
  EXPECT_EQ(e.GetString8W(res, 42002, u"a"), nullptr);
  EXPECT_EQ(e.GetString8W(-1, qel::kResolveAddress, u"a"), nullptr);
}

}  // namespace
}  // namespace orvane::test
