// The engine's own checkers through the bound entry points: CSS, script, JSON and link-list documents
// (kinds 10, 14, 19, 20) with their message positions, the CSS of HTML runs, the SEO and mobile rules
// with their switches, extended texts, the structure listing and element statistics, the exports, and
// hostile documents of every kind.
#include <QXmlStreamReader>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/engine/run_support.h"

namespace orvane::test {
namespace {

using EngineCheckers = EngineTest;

struct Expected {
  int32_t type, id, line, character;
};

std::vector<Expected> shape(const std::vector<ReadMessage>& messages) {
  std::vector<Expected> out;
  for (const ReadMessage& m : messages) out.push_back({m.type, m.id, m.line, m.character});
  return out;
}

std::string describe(const std::vector<ReadMessage>& messages) {
  std::string out;
  for (const ReadMessage& m : messages)
    out += std::to_string(m.type) + " " + std::to_string(m.id) + " " + std::to_string(m.line) + ":" + std::to_string(m.character) +
           " " + narrow(m.text) + "\n";
  return out;
}

bool operator==(const Expected& a, const Expected& b) {
  return a.type == b.type && a.id == b.id && a.line == b.line && a.character == b.character;
}

struct Fixture {
  const char* what;
  int32_t kind;
  std::vector<std::u16string> lines;
  std::vector<Expected> expected;
};

// Each fixture's first line starts with a tab and an emoji (three UTF-16 units) where it matters.
const Fixture kFixtures[] = {
    {"css: unbalanced brace", 10, {u"\t\U0001F600a { color: red;", u"b { color: blue }"}, {{1, 101001, 1, 6}}},
    {"css: stray closing brace", 10, {u"a { color: red } }"}, {{1, 101001, 1, 18}}},
    {"css: unterminated string", 10, {u"\t\U0001F600a { content: \"x; }", u"b { color: red }"},
     {{1, 101002, 1, 17}, {1, 101001, 1, 6}}},  // the string takes the rest of its line, "}" included
    {"css: unterminated comment", 10, {u"a { color: red }", u"\t\U0001F600/* never closed"}, {{1, 101003, 2, 4}}},
    {"css: declaration without colon", 10, {u"a { color red; margin: 0 }"}, {{1, 101004, 1, 5}}},
    {"css: unknown property beside custom and vendor names", 10,
     {u"\t\U0001F600 a { --x: 1; -webkit-x: 2; colr: red; color: var(--x) }"},
     {{2, 101005, 1, 31}}},
    {"css: nested rules and at-rules are no declarations", 10,
     {u"@media (min-width: 10px) { a:hover { color: red } }", u"a { &:focus { color: red } }",
      u"@import url(x.css) screen;", u"@font-face { src: url(a;b.woff); font-display: swap }",
      u"@keyframes k { from { color: red } }"},
     {}},
    {"script: nested template literals", 14, {u"const s = `a${`b${c}`}d`;", u"f(`${ {x: 1}.x }`);"}, {}},
    {"script: a regular expression with a quote", 14, {u"const r = /'/; const q = x.replace(/\"/g, '');"}, {}},
    {"script: divisions", 14, {u"const z = a / b / c;", u"const w = (a) / 2 / (b);", u"i++ / 2;"}, {}},
    {"script: unterminated comment", 14, {u"f();", u"\t\U0001F600/* never closed"}, {{1, 102003, 2, 4}}},
    {"script: unterminated string", 14, {u"\t\U0001F600x = 'abc;", u"y();"}, {{1, 102002, 1, 8}}},
    {"script: brackets out of balance", 14, {u"function f() {", u"  g(1];", u"}"},
     {{1, 102001, 2, 6}, {1, 102001, 2, 4}}},  // "]" closes nothing; "}" closes its block and leaves "(" open
    {"script: bracket never closed", 14, {u"\t\U0001F600if (a) {", u"  b();"}, {{1, 102001, 1, 11}}},
    {"script: template never closed", 14, {u"x = `abc ${d}", u"more"}, {{1, 102004, 1, 5}}},
    {"json: valid", 19, {u"{\"a\": [1, 2.5e3, true, null, \"\\u00e9\"]}"}, {}},
    {"json: trailing comma", 19, {u"{\"a\": [1, 2,]}"}, {{1, 103001, 1, 13}}},
    {"json: error past a tab and an emoji", 19, {u"\t[\"\U0001F600\", 01]"}, {{1, 103001, 1, 10}}},
    {"json: a raw tab in a string", 19, {u"[\"\t\"]"}, {{1, 103001, 1, 3}}},
    {"text: with the marker", 20, {u"# Orvane link list", u"  http://example.com/a", u"# a comment", u"", u"b.html"}, {}},
    {"text: without the marker", 20, {u"http://example.com/a"}, {}},
};

TEST_F(EngineCheckers, FixturesGiveTheirMessagesAtUtf16Positions) {
  const int32_t cfg = editorConfiguration();
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.what);
    const int32_t res = runOk(e, cfg, documentJob(e, f.lines, f.kind));
    const std::vector<ReadMessage> messages = readMessages(e, res);
    EXPECT_TRUE(shape(messages) == f.expected) << describe(messages);
    EXPECT_EQ(e.GetIntegerEZ(res, qel::kResErrors) + e.GetIntegerEZ(res, qel::kResWarnings),
              static_cast<int32_t>(messages.size()));
    EXPECT_GE(e.GetInteger4EZW(res, qel::kArrayId, u"links"), 0);  // the link arrays always exist
  }
}

std::vector<std::pair<std::u16string, std::pair<int32_t, int32_t>>> readLinks(const Engine& e, int32_t res) {
  std::vector<std::pair<std::u16string, std::pair<int32_t, int32_t>>> out;
  const int32_t links = e.GetInteger4EZW(res, qel::kArrayId, u"links");
  const int32_t lines = e.GetInteger4EZW(res, qel::kArrayId, u"links_line");
  const int32_t chars = e.GetInteger4EZW(res, qel::kArrayId, u"links_char");
  for (int32_t i = 0; i < e.GetInteger2EZ(res, qel::kArrayLength, links); ++i)
    out.push_back({text(e.GetString4W(res, qel::kArrayText, links, i)),
                   {e.GetInteger7EZ(res, qel::kArrayInteger, lines, i), e.GetInteger7EZ(res, qel::kArrayInteger, chars, i)}});
  return out;
}

TEST_F(EngineCheckers, StyleSheetAndLinkListDocumentsListTheirLinks) {
  const int32_t cfg = editorConfiguration();
  const int32_t css = runOk(e, cfg, documentJob(e, {u"@import \"base.css\";", u"\ta { background: url(img/a.png) }"}, 10));
  const auto cssLinks = readLinks(e, css);
  ASSERT_EQ(cssLinks.size(), 2u);
  EXPECT_EQ(cssLinks[0].first, u"base.css");
  EXPECT_EQ(cssLinks[1].first, u"img/a.png");
  EXPECT_EQ(cssLinks[1].second, std::make_pair(2, 22));
  const int32_t flags = e.GetInteger4EZW(css, qel::kArrayId, u"links_flags");
  EXPECT_NE(e.GetInteger7EZ(css, qel::kArrayInteger, flags, 0) & 0x80, 0);  // an imported style sheet

  const int32_t list = runOk(e, cfg, documentJob(e, kFixtures[19].lines, 20));
  const auto listed = readLinks(e, list);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].first, u"http://example.com/a");
  EXPECT_EQ(listed[0].second, std::make_pair(2, 3));
  EXPECT_EQ(listed[1].first, u"b.html");
  const int32_t types = e.GetInteger4EZW(list, qel::kArrayId, u"linkstypes");
  EXPECT_EQ(text(e.GetString4W(list, qel::kArrayText, types, 0)), u"list");
  EXPECT_TRUE(readLinks(e, runOk(e, cfg, documentJob(e, kFixtures[20].lines, 20))).empty());
  EXPECT_TRUE(readLinks(e, runOk(e, cfg, documentJob(e, {u"f('a.png')"}, 14))).empty());

  // File mode works as for HTML.
  TempDir dir;
  writeFileBytes(dir / "s.css", "a { colr: red }\n");
  const std::vector<ReadMessage> fromFile = readMessages(e, runOk(e, cfg, fileJob(e, u16path(dir / "s.css"), 10)));
  ASSERT_EQ(fromFile.size(), 1u);
  EXPECT_EQ(fromFile[0].id, 101005);
  EXPECT_EQ(fromFile[0].flags & 0x1, 0x1);  // a style message with its category
  EXPECT_EQ(fromFile[0].category, u"CSS properties");
}

TEST_F(EngineCheckers, LinkListsStopAtTheirCapAndLintOptionsChangeNothing) {
  const int32_t cfg = editorConfiguration();
  std::vector<std::u16string> list = {u"# Orvane link list"};
  for (int k = 0; k <= 100000; ++k) list.push_back(u"p" + QString::number(k).toStdU16String() + u".html");
  const int32_t res = runOk(e, cfg, documentJob(e, list, 20));
  EXPECT_EQ(e.GetInteger2EZ(res, qel::kArrayLength, e.GetInteger4EZW(res, qel::kArrayId, u"links")), 100000);
  const std::vector<ReadMessage> capped = readMessages(e, res);
  ASSERT_EQ(capped.size(), 1u);
  EXPECT_EQ(capped[0].id, 104001);
  EXPECT_EQ(capped[0].line, 100002);

  // JavaScript Lint, JSLint and JSHint are kept as options but run nothing.
  const std::vector<std::u16string> script = {u"var a = 1", u"if (a == 2) b()"};
  const std::vector<ReadMessage> before = readMessages(e, runOk(e, cfg, documentJob(e, script, 14)));
  ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsJavaScriptLint, 0x10000, 1), 0);
  ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsJsLint, 0x1, 1), 0);
  ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsJsHint, 0x1, 1), 0);
  EXPECT_EQ(e.GetFlag(cfg, qel::kFlagsJsHint, 0x1), 1);
  EXPECT_EQ(readMessages(e, runOk(e, cfg, documentJob(e, script, 14))), before);
  EXPECT_TRUE(before.empty());
}

TEST_F(EngineCheckers, HtmlRunsCheckStyleElementsAndAttributesWhileCssChecksAreOn) {
  const int32_t cfg = editorConfiguration();
  const std::vector<std::u16string> doc = {u"<!DOCTYPE html><html><head><title>t</title>", u"<style>a { colr: red; }</style></head>",
                                           u"<body><p style=\"color red\">x</p></body></html>"};
  const std::vector<ReadMessage> on = readMessages(e, runOk(e, cfg, documentJob(e, doc)));
  ASSERT_EQ(withId(on, 101005).size(), 1u);
  EXPECT_EQ(withId(on, 101005)[0].line, 2);
  EXPECT_EQ(withId(on, 101005)[0].character, 12);
  ASSERT_EQ(withId(on, 101004).size(), 1u);
  EXPECT_EQ(withId(on, 101004)[0].character, 17);
  ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsCss, qel::kCssChecks, 0), 0);
  const std::vector<ReadMessage> off = readMessages(e, runOk(e, cfg, documentJob(e, doc)));
  EXPECT_TRUE(withId(off, 101005).empty());
  EXPECT_TRUE(withId(off, 101004).empty());
}

// The JSON test suite's cases: one a line, the name, a tab, the input with \\ and \uXXXX escapes.
std::u16string unescapeCase(const std::string& s) {
  std::u16string out;
  for (size_t k = 0; k < s.size(); ++k) {
    if (s[k] == '\\' && k + 1 < s.size() && s[k + 1] == '\\') {
      out += u'\\';
      ++k;
    } else if (s[k] == '\\' && k + 5 < s.size() && s[k + 1] == 'u') {
      out += static_cast<char16_t>(std::stoi(s.substr(k + 2, 4), nullptr, 16));
      k += 5;
    } else {
      out += static_cast<char16_t>(static_cast<unsigned char>(s[k]));
    }
  }
  return out;
}

TEST_F(EngineCheckers, JsonTestSuiteAcceptsAndRefusesWhatItMust) {
  const int32_t cfg = editorConfiguration();
  std::ifstream in(sourceDir() / "tests/script/data/json-test-suite/parsing.txt");
  ASSERT_TRUE(in.good());
  TempDir dir;
  std::string line;
  int cases = 0;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string name = line.substr(0, tab);
    if (name[0] != 'y' && name[0] != 'n') continue;
    SCOPED_TRACE(name);
    const std::u16string input = unescapeCase(line.substr(tab + 1));
    // File mode carries every unit, NUL and line breaks included.
    const QString q = QString::fromStdU16String(input);
    writeFileBytes(dir / "case.json", q.toUtf8().toStdString());
    const int32_t job = fileJob(e, u16path(dir / "case.json"), 19);
    ASSERT_EQ(e.SetStringW(job, qel::kJobCharset, u"utf-8"), 0);
    const std::vector<ReadMessage> messages = readMessages(e, runOk(e, cfg, job));
    if (name[0] == 'y') {
      EXPECT_TRUE(messages.empty()) << describe(messages);
    } else {
      ASSERT_EQ(messages.size(), 1u) << describe(messages);
      EXPECT_EQ(messages[0].type, 1);
    }
    ++cases;
  }
  EXPECT_GT(cases, 200);
}

std::vector<std::u16string> page(const std::u16string& head, const std::u16string& body = u"<h1>a</h1>") {
  return {u"<!DOCTYPE html>", u"<html><head>" + head + u"</head>", u"<body>" + body + u"</body></html>"};
}

TEST_F(EngineCheckers, SeoAndMobileRulesFollowTheirSwitches) {
  const std::u16string good = u"<title>A page</title><meta name=description content=\"About it\">"
                              u"<meta name=viewport content=\"width=device-width\">";
  const std::u16string longTitle(71, u'x');
  struct Rule {
    const char* what;
    int32_t id;
    std::vector<std::u16string> doc;
  };
  const Rule rules[] = {
      {"no title", 105001, page(u"<meta name=description content=d><meta name=viewport content=\"width=device-width\">")},
      {"empty title", 105001, page(u"<title> </title><meta name=description content=d><meta name=viewport content=\"width=device-width\">")},
      {"long title", 105002, page(u"<title>" + longTitle + u"</title><meta name=description content=d><meta name=viewport content=\"width=device-width\">")},
      {"no description", 105003, page(u"<title>t</title><meta name=viewport content=\"width=device-width\">")},
      {"long description", 105004,
       page(u"<title>t</title><meta name=description content=\"" + std::u16string(161, u'd') +
            u"\"><meta name=viewport content=\"width=device-width\">")},
      {"two h1", 105005, page(good, u"<h1>a</h1><h1>b</h1>")},
      {"noindex", 105006, page(good + u"<meta name=robots content=\"NOINDEX, follow\">")},
      {"no viewport", 106001, page(u"<title>t</title><meta name=description content=d>")},
      {"fixed width", 106002, page(u"<title>t</title><meta name=description content=d><meta name=viewport content=\"width = 980\">")},
  };
  const int32_t cfg = editorConfiguration();
  ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsSeoMessages, qel::kSeoMessagesOn, 1), 0);
  ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsMobileMessages, qel::kMobileMessagesOn, 1), 0);
  auto ours = [&](const std::vector<std::u16string>& doc) {
    std::vector<ReadMessage> out;
    for (const ReadMessage& m : readMessages(e, runOk(e, cfg, documentJob(e, doc))))
      if (m.id >= 105000 && m.id < 107000) out.push_back(m);
    return out;
  };
  EXPECT_TRUE(ours(page(good)).empty()) << describe(ours(page(good)));
  for (const Rule& r : rules) {
    SCOPED_TRACE(r.what);
    const std::vector<ReadMessage> found = ours(r.doc);
    ASSERT_EQ(found.size(), 1u) << describe(found);
    const bool seo = r.id < 106000;
    EXPECT_EQ(found[0].id, r.id);
    EXPECT_EQ(found[0].category, seo ? u"SEO" : u"Mobile");
    EXPECT_EQ(found[0].flags, seo ? 0x4 : 0x8);
    EXPECT_EQ(text(e.GetString6W(qel::kTextFlagLabel, found[0].flags)), seo ? u"SEO" : u"Mobile");
    const int32_t programFlag = (seo ? 500 : 600) + r.id % 1000;
    const int32_t res = runOk(e, cfg, documentJob(e, r.doc));
    for (int32_t i = 1; i <= e.GetIntegerEZ(res, qel::kResMessages); ++i)
      if (e.GetInteger2EZ(res, qel::kMsgId, i) == r.id) EXPECT_EQ(e.GetInteger2EZ(res, qel::kMsgFirstProgramFlag, i), programFlag);
    EXPECT_FALSE(text(e.GetString2W(cfg, qel::kListProgramFlagDescription, programFlag)).empty());
    // Off by its program flag, then by its id; then by its switch.
    ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsProgramFlag, static_cast<uint32_t>(programFlag), 0), 0);
    EXPECT_TRUE(ours(r.doc).empty());
    ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsProgramFlag, static_cast<uint32_t>(programFlag), 1), 0);
    ASSERT_EQ(e.SetInteger2(cfg, qel::kMsgEnabled, r.id, 0), 0);
    EXPECT_TRUE(ours(r.doc).empty());
    ASSERT_EQ(e.SetInteger2(cfg, qel::kMsgEnabled, r.id, 1), 0);
    const int32_t set = seo ? qel::kFlagsSeoMessages : qel::kFlagsMobileMessages;
    const uint32_t mask = seo ? qel::kSeoMessagesOn : qel::kMobileMessagesOn;
    ASSERT_EQ(e.SetFlag(cfg, set, mask, 0), 0);
    EXPECT_TRUE(ours(r.doc).empty());
    ASSERT_EQ(e.SetFlag(cfg, set, mask, 1), 0);
  }
  // A noindex header line of the response.
  const int32_t job = documentJob(e, page(good));
  ASSERT_EQ(e.SetStringW(job, qel::kJobResponseHeader, u"X-Robots-Tag: noindex"), 0);
  const std::vector<ReadMessage> headerRule = withId(readMessages(e, runOk(e, cfg, job)), 105006);
  ASSERT_EQ(headerRule.size(), 1u);
}

TEST_F(EngineCheckers, ExtendedTextsChangeOnlyTheTextAndKeepDisablingByTheShortText) {
  const int32_t cfg = editorConfiguration();
  const std::vector<std::u16string> doc = {u"a { colr: red }"};
  const int32_t onRes = runOk(e, cfg, documentJob(e, doc, 10));
  ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsGeneral, qel::kGeneralExtendedMessages, 0), 0);
  const int32_t offRes = runOk(e, cfg, documentJob(e, doc, 10));
  ReadMessage on = readMessages(e, onRes).at(0), off = readMessages(e, offRes).at(0);
  const std::u16string shortText = u"\"colr\" is not a known CSS property.";
  EXPECT_EQ(off.text, shortText);
  EXPECT_EQ(on.text.substr(0, shortText.size() + 1), shortText + u" ");
  EXPECT_GT(on.text.size(), shortText.size() + 10);
  EXPECT_EQ(text(e.GetString2W(onRes, qel::kResMessageMatchText, 1)), shortText);
  EXPECT_EQ(e.GetString2W(offRes, qel::kResMessageMatchText, 1), nullptr);
  EXPECT_EQ(on.groupText, off.groupText);
  on.text = off.text;
  EXPECT_EQ(on, off);
  // Disabled by the short text with extended texts on, it stays disabled with them off.
  ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsGeneral, qel::kGeneralExtendedMessages, 1), 0);
  ASSERT_EQ(e.SetInteger4W(cfg, qel::kMsgTextEnabled, e.GetString2W(onRes, qel::kResMessageMatchText, 1), 0), 0);
  EXPECT_TRUE(readMessages(e, runOk(e, cfg, documentJob(e, doc, 10))).empty());
  ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsGeneral, qel::kGeneralExtendedMessages, 0), 0);
  EXPECT_TRUE(readMessages(e, runOk(e, cfg, documentJob(e, doc, 10))).empty());
}

struct Structure {
  std::vector<std::u16string> lines;
  std::vector<std::pair<int32_t, int32_t>> positions;
  std::vector<std::tuple<std::u16string, int32_t, int32_t, int32_t>> statistics;
  bool operator==(const Structure&) const = default;
};

Structure readStructure(const Engine& e, int32_t res) {
  Structure s;
  const int32_t count = e.GetIntegerEZ(res, qel::kResStructureLines);
  for (int32_t i = 0; i < count; ++i) {
    const char16_t* line = e.GetString2W(res, qel::kResStructureLine, i);
    EXPECT_NE(line, nullptr);
    s.lines.push_back(text(line));
    s.positions.push_back({e.GetInteger2EZ(res, qel::kStructureSourceLine, i), e.GetInteger2EZ(res, qel::kStructureSourceChar, i)});
  }
  EXPECT_EQ(e.GetString2W(res, qel::kResStructureLine, count), nullptr);
  EXPECT_EQ(e.GetInteger2EZ(res, qel::kStructureSourceLine, count), -1);
  EXPECT_EQ(e.SetInteger(res, qel::kResComputeStatistics, 1), 0);
  for (int32_t i = 0; i < e.GetIntegerEZ(res, qel::kResStatisticsEntries); ++i)
    s.statistics.push_back({text(e.GetString2W(res, qel::kResStatisticsElement, i)), e.GetInteger2EZ(res, qel::kStatStartTags, i),
                            e.GetInteger2EZ(res, qel::kStatEndTags, i), e.GetInteger2EZ(res, qel::kStatUsed, i)});
  return s;
}

TEST_F(EngineCheckers, StructureAndStatisticsMapToTheStartTagsBuiltEarlyOrLate) {
  const int32_t cfg = editorConfiguration();
  const std::vector<std::u16string> doc = {u"<html><body>", u"\t\U0001F600<div id=main class=\"note  wide\">",
                                           u"<p>a<p>b</p><p id=\" x \">c</p><p>d</p>", u"<br class=\"y  z\"></div></span></body></html>"};
  const int32_t early = runOk(e, cfg, documentJob(e, doc));
  const Structure s = readStructure(e, early);
  const std::vector<std::u16string> lines = {u"html", u"  body", u"    div#main.note.wide", u"      p", u"      p",
                                             u"      p#x", u"      p", u"      br.y.z"};
  EXPECT_EQ(s.lines, lines);
  EXPECT_EQ(s.positions[2], std::make_pair(2, 4));  // past the tab and the emoji
  EXPECT_EQ(s.positions[3], std::make_pair(3, 1));
  // Four p start tags and three end tags; the stray </span> is used though it starts nothing.
  const std::vector<std::tuple<std::u16string, int32_t, int32_t, int32_t>> statistics = {
      {u"body", 1, 1, 1}, {u"br", 1, 0, 1}, {u"div", 1, 1, 1}, {u"html", 1, 1, 1}, {u"p", 4, 3, 4}, {u"span", 0, 1, 1}};
  EXPECT_EQ(s.statistics, statistics);

  const int32_t job = documentJob(e, doc);
  ASSERT_EQ(e.SetFlag(job, qel::kFlagsJob, qel::kJobDeferStructure, 1), 0);
  const int32_t late = runOk(e, cfg, job);
  EXPECT_EQ(e.SetInteger(late, qel::kResTrim, 1), 0);
  EXPECT_EQ(readStructure(e, late), s);

  // Other kinds have no structure.
  const int32_t css = runOk(e, cfg, documentJob(e, {u"a{}"}, 10));
  EXPECT_EQ(e.GetIntegerEZ(css, qel::kResStructureLines), 0);
  EXPECT_EQ(e.GetInteger2EZ(css, qel::kStructureSourceLine, 0), -1);
}

// CSV rows split by RFC 4180.
std::vector<std::vector<std::u16string>> parseCsv(const std::vector<std::u16string>& lines) {
  std::vector<std::vector<std::u16string>> rows;
  for (const std::u16string& line : lines) {
    std::vector<std::u16string> row(1);
    bool quoted = false;
    for (size_t k = 0; k < line.size(); ++k) {
      const char16_t c = line[k];
      if (quoted) {
        if (c == u'"' && k + 1 < line.size() && line[k + 1] == u'"') row.back() += u'"', ++k;
        else if (c == u'"') quoted = false;
        else row.back() += c;
      } else if (c == u'"') {
        quoted = true;
      } else if (c == u',') {
        row.emplace_back();
      } else {
        row.back() += c;
      }
    }
    EXPECT_FALSE(quoted);
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::u16string> readLines(const Engine& e, int32_t res, int32_t key) {
  std::vector<std::u16string> out;
  for (int32_t i = 0;; ++i) {
    const char16_t* line = e.GetString2W(res, key, i);
    if (!line) break;
    out.push_back(text(line));
  }
  return out;
}

TEST_F(EngineCheckers, ExportsParseBackToTheMessages) {
  const int32_t cfg = editorConfiguration();
  ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsGeneral, qel::kGeneralExtendedMessages, 0), 0);
  // Property names quoted into the texts: a comma, quotes, a formula and a control character.
  const std::vector<std::u16string> doc = {u"a { -x: 1; \"q,\\\"\": 1; }", u"b { =cmd: 1 }", u"c { x\u0001y: 2 }",
                                           u"d { color red }"};
  const int32_t res = runOk(e, cfg, documentJob(e, doc, 10));
  const std::vector<ReadMessage> messages = readMessages(e, res);
  ASSERT_FALSE(messages.empty());

  const std::vector<std::u16string> xml = readLines(e, res, qel::kResXmlExportLine);
  std::u16string joined;
  for (const std::u16string& l : xml) joined += l + u"\n";
  QXmlStreamReader reader(QString::fromStdU16String(joined));
  size_t seen = 0;
  while (!reader.atEnd()) {
    if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("message")) {
      ASSERT_LT(seen, messages.size());
      EXPECT_EQ(reader.attributes().value(QLatin1String("line")).toInt(), messages[seen].line);
      EXPECT_EQ(reader.attributes().value(QLatin1String("id")).toInt(), messages[seen].id);
      const std::u16string content = reader.readElementText().toStdU16String();
      if (messages[seen].text.find(u'\u0001') == std::u16string::npos) EXPECT_EQ(content, messages[seen].text);
      else EXPECT_NE(content.find(u'\uFFFD'), std::u16string::npos);
      ++seen;
    }
  }
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  EXPECT_EQ(seen, messages.size());

  const auto rows = parseCsv(readLines(e, res, qel::kResCsvExportLine));
  ASSERT_EQ(rows.size(), messages.size() + 1);
  EXPECT_EQ(rows[0].back(), u"Message");
  for (size_t k = 0; k < messages.size(); ++k) {
    ASSERT_EQ(rows[k + 1].size(), 7u);
    EXPECT_EQ(rows[k + 1][1], QString::number(messages[k].line).toStdU16String());
    EXPECT_EQ(rows[k + 1][4], QString::number(messages[k].id).toStdU16String());
    const std::u16string& cell = rows[k + 1][6];
    // A text that a spreadsheet would take for a formula carries a leading apostrophe.
    const bool formulaLike = messages[k].text.find_first_of(u"=+-@") == 0;
    EXPECT_EQ(cell, (formulaLike ? u"'" : u"") + messages[k].text);
  }
}

TEST_F(EngineCheckers, HostileDocumentsGiveMessagesNeverACrash) {
  const int32_t cfg = editorConfiguration();
  const std::u16string deep(5000, u'{');
  const std::u16string deepArrays(5000, u'[');
  std::u16string longLine(1u << 20, u'/');
  for (size_t k = 0; k < longLine.size(); k += 3) longLine[k] = u'[';
  struct Case {
    int32_t kind;
    std::u16string text;
    int32_t id;  // expected among the messages; 0: any
  };
  const Case cases[] = {
      {10, deep, 101006}, {14, deep, 102005}, {19, deepArrays, 103002}, {14, u"`${`${`${", 102004},
      {10, u"a { b: \"x", 101002}, {14, u"/* x", 102003}, {19, u"{\"a\": ", 103001}, {14, longLine, 0},
      {10, longLine, 0},  {19, longLine, 103001}, {6, std::u16string(1u << 20, u'<'), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const int32_t res = runOk(e, cfg, documentJob(e, {c.text}, c.kind));
    const std::vector<ReadMessage> messages = readMessages(e, res);
    if (c.id) EXPECT_GE(withId(messages, c.id).size(), 1u) << describe(messages);
    EXPECT_LE(messages.size(), 10001u);
  }
  // Many unclosed elements: the scan stops at the first past the nesting limit, and the structure stays
  // within its indentation cap.
  std::u16string divs;
  for (int k = 0; k < 3000; ++k) divs += u"<div>";
  const int32_t res = runOk(e, cfg, documentJob(e, {divs}));
  const int32_t count = e.GetIntegerEZ(res, qel::kResStructureLines);
  ASSERT_EQ(count, 1001);
  EXPECT_LE(text(e.GetString2W(res, qel::kResStructureLine, count - 1)).size(), 2u * 40 + 3);
}

}  // namespace
}  // namespace orvane::test
