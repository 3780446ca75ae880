// Validation runs through the bound entry points: message positions in UTF-16 units, counts against
// the messages, message options and modes, file mode against document mode, the job intake's
// refusals with their explanations, and documents built to hurt the checker.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "tests/engine/run_support.h"

namespace orvane::test {
namespace {

constexpr int32_t kUnknownElement = 650;         // libtidy's report code for an element it does not know
constexpr int32_t kUnknownHtml5Element = 108023;  // the same fault in a document of today's HTML

// The doctype of documents that libtidy checks.
constexpr char16_t kHtml401[] = u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">";

using EngineValidation = EngineTest;

constexpr char kUtf16Page[] = "\xFF\xFE<\0p\0>\0\r\0<\0f\0n\0o\0r\0d\0>\0";

const std::vector<std::u16string> kPositionsDocument = {
    kHtml401,
    u"<html><head><title>Positions</title></head><body>",
    u"\t<p>a\U0001F600<fnord>x</fnord></p>",
    u"<?php echo '<blink>'; ?><fnord>y</fnord>",
    u"</body></html>",
};

TEST_F(EngineValidation, PositionsCountUtf16UnitsPastATabAnEmojiAndAPhpBlock) {
  const int32_t cfg = editorConfiguration();
  ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsGeneral, qel::kGeneralExtendedMessages, 0), 0);  // the short texts
  const int32_t job = documentJob(e, kPositionsDocument);
  const int32_t res = runOk(e, cfg, job);
  const std::vector<ReadMessage> unknown = withId(readMessages(e, res), kUnknownElement);
  ASSERT_EQ(unknown.size(), 2u);
  // Tab 1 unit, "<p>a" 4, the emoji 2: the tag starts at unit 8 and is 7 units long.
  EXPECT_EQ(unknown[0].line, 3);
  EXPECT_EQ(unknown[0].character, 8);
  EXPECT_EQ(unknown[0].length, 7);
  EXPECT_EQ(unknown[0].type, 1);
  EXPECT_EQ(unknown[0].text, u"<fnord> is not recognized!");
  EXPECT_EQ(unknown[0].groupText, u"%s is not recognized!");
  // The PHP block keeps its width and is not checked as markup.
  EXPECT_EQ(unknown[1].line, 4);
  EXPECT_EQ(unknown[1].character, 25);
  for (const ReadMessage& m : readMessages(e, res)) EXPECT_EQ(m.text.find(u"blink"), std::u16string::npos);
  EXPECT_EQ(e.GetFlag(res, qel::kFlagsResult, 0), static_cast<int32_t>(qel::kResultOfferPhpTip));

  // Source lines are read back on the job as they were sent; past the end there is none.
  EXPECT_EQ(text(e.GetString2W(job, qel::kJobSourceLine, 3)), kPositionsDocument[3]);
  EXPECT_EQ(e.GetString2W(job, qel::kJobSourceLine, 5), nullptr);

  // With PHP messages switched on the tip is not offered.
  ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsPhpMessages, qel::kPhpMessagesOn, 1), 0);
  const int32_t again = runOk(e, cfg, documentJob(e, kPositionsDocument));
  EXPECT_EQ(e.GetFlag(again, qel::kFlagsResult, 0), 0);
}

TEST_F(EngineValidation, CountsAgreeWithTheMessagesOfEachType) {
  const int32_t cfg = editorConfiguration();
  const std::vector<std::u16string> doc = {
      u"<!DOCTYPE html><html><body>", u"<center><p align=left>a<b>b</p></center>", u"<img src=a.png>",
      u"<fnord></fnord><table><tr><td>x</td></tr></table>", u"<a href=x>", u"</body></html>"};
  for (bool tidyInfo : {false, true}) {
    SCOPED_TRACE(tidyInfo ? "with HTML Tidy messages" : "without HTML Tidy messages");
    ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsTidyMessages, qel::kTidyMessagesOn, tidyInfo ? 1 : 0), 0);
    const int32_t res = runOk(e, cfg, documentJob(e, doc));
    const std::vector<ReadMessage> messages = readMessages(e, res);
    int32_t byType[5] = {};
    for (const ReadMessage& m : messages) {
      ASSERT_GE(m.type, 1);
      ASSERT_LE(m.type, 4);
      ++byType[m.type];
      EXPECT_GE(m.line, 1);
      EXPECT_GE(m.character, 1);
      EXPECT_GE(m.id, 1);
      EXPECT_FALSE(m.text.empty());
    }
    EXPECT_EQ(e.GetIntegerEZ(res, qel::kResMessages), static_cast<int32_t>(messages.size()));
    EXPECT_EQ(e.GetIntegerEZ(res, qel::kResErrors), byType[1]);
    EXPECT_EQ(e.GetIntegerEZ(res, qel::kResWarnings), byType[2]);
    EXPECT_EQ(e.GetIntegerEZ(res, qel::kResComments), byType[3]);
    EXPECT_EQ(e.GetIntegerEZ(res, qel::kResInfoMessages), byType[4]);
    EXPECT_GE(byType[1], 1);
    EXPECT_GE(byType[1], 3);
    if (tidyInfo) {
      EXPECT_GE(byType[4], 1);
      for (const ReadMessage& m : messages) {
        if (m.type == 4) {
          EXPECT_EQ(m.category, u"HTML Tidy");
        }
      }
    } else {
      EXPECT_EQ(byType[4], 0);
    }
    // Presentational markup carries the style bit and a category; the plain structure messages have none.
    bool styled = false;
    for (const ReadMessage& m : messages) {
      if (m.id == 108015) {  // the obsolete center element
        styled = (m.flags & 0x1) != 0;
        EXPECT_EQ(m.category, u"Obsolete markup");
      }
      if (m.type <= 2 && !(m.flags & 0x1)) {
        EXPECT_TRUE(m.category.empty());
      }
    }
    EXPECT_TRUE(styled);
    // Not a spell check.
    EXPECT_EQ(e.GetIntegerEZ(res, qel::kResMisspelledWords), -1);
    EXPECT_EQ(e.GetIntegerEZ(res, qel::kResRepeatedWords), -1);
    EXPECT_EQ(e.GetStringW(res, qel::kResNote), nullptr);
  }
}

TEST_F(EngineValidation, MessageOptionsApplyFromTheNextRun) {
  const int32_t cfg = editorConfiguration();
  ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsGeneral, qel::kGeneralExtendedMessages, 0), 0);  // texts are disabled as shown
  const std::vector<std::u16string> doc = {u"<!DOCTYPE html><html><head><title>t</title></head><body>",
                                           u"<fnord></fnord><img src=a.png>", u"</body></html>"};
  const int32_t first = runOk(e, cfg, documentJob(e, doc));
  const std::vector<ReadMessage> before = readMessages(e, first);
  ASSERT_EQ(withId(before, kUnknownHtml5Element).size(), 1u);
  const int32_t errorsBefore = e.GetIntegerEZ(first, qel::kResErrors);

  // Switched off by id: gone at the next run, and the counts follow.
  ASSERT_EQ(e.SetInteger2(cfg, qel::kMsgEnabled, kUnknownHtml5Element, 0), 0);
  const int32_t second = runOk(e, cfg, documentJob(e, doc));
  EXPECT_TRUE(withId(readMessages(e, second), kUnknownHtml5Element).empty());
  EXPECT_EQ(e.GetIntegerEZ(second, qel::kResErrors), errorsBefore - 1);
  // The result read earlier keeps what it had.
  EXPECT_EQ(withId(readMessages(e, first), kUnknownHtml5Element).size(), 1u);

  // On again, with its type overridden to a comment.
  ASSERT_EQ(e.SetInteger2(cfg, qel::kMsgEnabled, kUnknownHtml5Element, 1), 0);
  ASSERT_EQ(e.SetInteger2(cfg, qel::kMsgTypeOverride, kUnknownHtml5Element, 3), 0);
  const int32_t third = runOk(e, cfg, documentJob(e, doc));
  const std::vector<ReadMessage> overridden = withId(readMessages(e, third), kUnknownHtml5Element);
  ASSERT_EQ(overridden.size(), 1u);
  EXPECT_EQ(overridden[0].type, 3);
  EXPECT_EQ(e.GetIntegerEZ(third, qel::kResComments), 1);

  // Switched off by its exact text, compared without case.
  const ReadMessage other = *std::find_if(before.begin(), before.end(), [](const ReadMessage& m) { return m.id != kUnknownHtml5Element; });
  std::u16string shouted = other.text;
  for (char16_t& c : shouted) c = c >= u'a' && c <= u'z' ? c - 32 : c;
  ASSERT_EQ(e.SetInteger4W(cfg, qel::kMsgTextEnabled, shouted.c_str(), 0), 0);
  for (const ReadMessage& m : readMessages(e, runOk(e, cfg, documentJob(e, doc)))) EXPECT_NE(m.text, other.text);
}

TEST_F(EngineValidation, ErrorsOnlyModeKeepsTheErrorsAndUnknownModesAreRefused) {
  const int32_t cfg = editorConfiguration();
  // A document libtidy checks, so that the full mode has warnings.
  const std::vector<std::u16string> doc = {kHtml401, u"<html><body><fnord></fnord><img src=a.png><a href=x></body></html>"};
  const int32_t modeNumber = e.GetInteger4EZW(cfg, 21011, u"errors only");
  const int32_t errorsOnly = modeNumber >= 0 ? modeNumber : 1;
  ASSERT_EQ(text(e.GetString2W(cfg, qel::kListModeName, errorsOnly)), u"Errors only");

  const int32_t full = runOk(e, cfg, documentJob(e, doc));
  ASSERT_GE(e.GetIntegerEZ(full, qel::kResWarnings), 1);
  const int32_t job = documentJob(e, doc);
  ASSERT_EQ(e.SetInteger(job, qel::kJobMode, errorsOnly), 0);
  const int32_t filtered = runOk(e, cfg, job);
  EXPECT_EQ(e.GetIntegerEZ(filtered, qel::kResWarnings), 0);
  EXPECT_EQ(e.GetIntegerEZ(filtered, qel::kResErrors), e.GetIntegerEZ(full, qel::kResErrors));
  EXPECT_EQ(e.GetIntegerEZ(filtered, qel::kResMessages), e.GetIntegerEZ(full, qel::kResErrors));

  const int32_t unknown = documentJob(e, doc);
  ASSERT_EQ(e.SetInteger(unknown, qel::kJobMode, 57), 0);
  EXPECT_EQ(e.RunJob(0, cfg, unknown, 0), -2);
  EXPECT_NE(text(e.GetStringW(unknown, qel::kJobFailureDetail)).find(u"57"), std::u16string::npos);
  EXPECT_EQ(e.SetInteger(unknown, qel::kJobMode, -3), -1);
}

const std::string kHtml5Head = "<!DOCTYPE html>\n<title>t</title>\n<p>";

template <class Text>
Text repeat(const Text& piece, int times) {
  Text out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}
std::string repeat(const char* piece, int times) { return repeat(std::string(piece), times); }
std::u16string repeat(const char16_t* piece, int times) { return repeat(std::u16string(piece), times); }

TEST_F(EngineValidation, FileModeAndDocumentModeGiveTheSameMessages) {
  const int32_t cfg = editorConfiguration();
  TempDir dir;
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::u16string> lines;
  };
  const Case cases[] = {
      {"UTF-8 with a BOM and CRLF", "\xEF\xBB\xBF<html><body>\r\n\t\xC3\xA9<fnord>\r\n</body></html>\r\n",
       {u"<html><body>", u"\t\u00E9<fnord>", u"</body></html>", u""}},
      {"windows-1252 without a BOM, LF", "<html><body>\n\xE9\x80<fnord>\n<img src=a.png></body></html>",
       {u"<html><body>", u"\u00E9\u20AC<fnord>", u"<img src=a.png></body></html>"}},
      {"UTF-16 LE with a BOM, CR",
       std::string(kUtf16Page, sizeof kUtf16Page - 1),
       {u"<p>", u"<fnord>"}},
      // Taken whole by the checks: LF only, no PHP.
      {"LF only, empty lines", "<p>a</p>\n\n<fnord>\n", {u"<p>a</p>", u"", u"<fnord>", u""}},
      // The checks blank the PHP; the source lines are the file's own.
      {"PHP", "<p><?php echo 1; ?>\n<fnord>", {u"<p><?php echo 1; ?>", u"<fnord>"}},
      {"CRLF, CR and LF mixed", "<p>\r\n\r\r<fnord>\n", {u"<p>", u"", u"", u"<fnord>", u""}},
      // HTML5 pages whose UTF-8 the parser reads as the file holds it: faults after two- and three-byte
      // characters that run across its 64-byte blocks must keep their places.
      {"HTML5, UTF-8 read as it is", kHtml5Head + repeat("\xC3\xA9\xE2\x82\xAC", 40) + "<fnord x=1>\n<p>" + repeat("\xC3\xBC", 70) + "<b><i></b>\n",
       {u"<!DOCTYPE html>", u"<title>t</title>", u"<p>" + repeat(u"\u00E9\u20AC", 40) + u"<fnord x=1>", u"<p>" + repeat(u"\u00FC", 70) + u"<b><i></b>", u""}},
      {"HTML5, UTF-8 after a BOM", "\xEF\xBB\xBF" + kHtml5Head + repeat("\xE2\x82\xAC", 30) + "<fnord>\n",
       {u"<!DOCTYPE html>", u"<title>t</title>", u"<p>" + repeat(u"\u20AC", 30) + u"<fnord>", u""}},
      {"HTML5, a BOM and then U+FEFF", "\xEF\xBB\xBF\xEF\xBB\xBF" + kHtml5Head + "\xC3\xA9<fnord>\n",
       {u"\uFEFF<!DOCTYPE html>", u"<title>t</title>", u"<p>\u00E9<fnord>", u""}},
      {"HTML5, a four-byte character", kHtml5Head + "\xF0\x9F\x98\x80\xC3\xA9<fnord>\n",
       {u"<!DOCTYPE html>", u"<title>t</title>", u"<p>\U0001F600\u00E9<fnord>", u""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path file = dir / "page.html";
    writeFileBytes(file, c.bytes);
    const int32_t fjob = fileJob(e, u16path(file));
    const int32_t fromFile = runOk(e, cfg, fjob);
    const int32_t fromLines = runOk(e, cfg, documentJob(e, c.lines));
    const std::vector<ReadMessage> a = readMessages(e, fromFile);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a, readMessages(e, fromLines));
    // The file's lines, read in any order, as often as asked, and none past the last.
    const auto lineCount = static_cast<int32_t>(c.lines.size());
    EXPECT_EQ(e.GetString2W(fjob, qel::kJobSourceLine, lineCount), nullptr);
    for (int32_t i = lineCount - 1; i >= 0; --i) {
      const char16_t* line = e.GetString2W(fjob, qel::kJobSourceLine, i);
      ASSERT_NE(line, nullptr);
      EXPECT_EQ(text(line), c.lines[static_cast<size_t>(i)]);
    }
    for (size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_EQ(text(e.GetString2W(fjob, qel::kJobSourceLine, static_cast<int32_t>(i))), c.lines[i]);
    EXPECT_EQ(e.GetString2W(fjob, qel::kJobSourceLine, -1), nullptr);
    EXPECT_EQ(e.FreeHandle(fromFile, 0), 0);
    EXPECT_EQ(e.FreeHandle(fjob, 0), 0);
  }
}

TEST_F(EngineValidation, FilesDeclaredAsUtf8AreReadAsUtf8AndTheirBadBytesReported) {
  constexpr int32_t kInvalidUtf8 = 585;
  const int32_t cfg = editorConfiguration();
  TempDir dir;
  struct Case {
    const char* what;
    std::string bytes;
    std::u16string charset;  // 8006, when not empty
    int32_t line, character;  // of the one warning; 0 when there is none
    std::u16string title;
  };
  const std::string body = "<body><p>x</p></body></html>\n";
  const Case cases[] = {
      {"a meta element, bad bytes on the second line after CR LF",
       "<html><head><meta charset=\"utf-8\">\r\n<title>\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 Caf\xE9 \xFF\xFE</title></head>" + body,
       u"", 2, 18, u"\u00E9t\u00E9 \U0001F600 Caf\uFFFD \uFFFD\uFFFD"},
      {"a byte-order mark, a sequence cut short", "\xEF\xBB\xBF<html><head><title>a\xE2\x82 b</title></head>" + body, u"", 1, 21,
       u"a\uFFFD b"},
      {"the response charset", "<html><head><title>\xC0\xAF</title></head>" + body, u"UTF-8", 1, 20, u"\uFFFD\uFFFD"},
      {"a meta element, valid UTF-8", "<html><head><meta charset=utf-8><title>Caf\xC3\xA9</title></head>" + body, u"", 0, 0,
       u"Caf\u00E9"},
      {"no declaration, windows-1252", "<html><head><title>Caf\xE9 \x80</title></head>" + body, u"", 0, 0, u"Caf\u00E9 \u20AC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFileBytes(dir / "page.html", c.bytes);
    const int32_t job = fileJob(e, u16path(dir / "page.html"));
    if (!c.charset.empty()) ASSERT_EQ(e.SetStringW(job, qel::kJobCharset, c.charset.c_str()), 0);
    const int32_t res = runOk(e, cfg, job);
    const std::vector<ReadMessage> warnings = withId(readMessages(e, res), kInvalidUtf8);
    if (c.line == 0) {
      EXPECT_TRUE(warnings.empty());
    } else {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_EQ(warnings[0].type, 2);
      EXPECT_EQ(warnings[0].line, c.line);
      EXPECT_EQ(warnings[0].character, c.character);
      EXPECT_NE(warnings[0].text.find(u"invalid UTF-8"), std::u16string::npos);
    }
    const std::vector<ReadMessage> all = readMessages(e, res);
    EXPECT_EQ(e.GetIntegerEZ(res, qel::kResWarnings),
              static_cast<int32_t>(std::count_if(all.begin(), all.end(), [](const ReadMessage& m) { return m.type == 2; })));
    const int32_t title = e.GetInteger4EZW(res, qel::kArrayId, u"documenttitletext");
    ASSERT_GE(title, 0);
    EXPECT_EQ(text(e.GetString4W(res, qel::kArrayText, title, 0)), c.title);
  }
}

TEST_F(EngineValidation, MessagesDescribeTheDocumentAsWrittenNotTheRepair) {
  constexpr int32_t kDuplicateId = 546, kStrayTag = 563, kMissingValue = 596, kInsertingTag = 581, kTrimmingEmpty = 639;
  const int32_t cfg = editorConfiguration();
  ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsGeneral, qel::kGeneralExtendedMessages, 0), 0);  // the short texts
  struct Expected {
    int32_t id, type, line, character;
    std::u16string text;
  };
  struct Case {
    const char* what;
    std::u16string body;  // line 2 of the document
    std::vector<Expected> must;
    std::vector<int32_t> mustNot;
  };
  const Case cases[] = {
      {"empty elements", u"<p><span></span></p><ul><li></li></ul>", {}, {kTrimmingEmpty}},
      {"an empty href", u"<a href=\"\">here</a><a href>there</a>", {}, {kMissingValue}},
      {"an empty image address", u"<img src=\"\" alt=\"\">", {{kMissingValue, 2, 2, 1, u"<img> attribute \"src\" lacks value"}}, {}},
      {"a stray </p>", u"<div>a</div></p>",
       {{kStrayTag, 1, 2, 13, u"discarding unexpected </p>"}}, {kInsertingTag, kTrimmingEmpty}},
      {"a </p> after a block closed its paragraph", u"<p>a<div>b</div></p>", {{kStrayTag, 1, 2, 17, u"discarding unexpected </p>"}},
       {kInsertingTag, kTrimmingEmpty}},
      {"another stray end tag", u"<b>x</b></i>", {{kStrayTag, 1, 2, 9, u"discarding unexpected </i>"}}, {}},
      {"a duplicate id", u"<p id=\"a\">1</p><p id=\"a\">2</p>", {{kDuplicateId, 1, 2, 16, u"<p> anchor \"a\" already defined"}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // libtidy's repairs are a matter of the documents it still checks.
    const std::vector<std::u16string> doc = {std::u16string(kHtml401) + u"<html><head><title>t</title></head><body>", c.body,
                                             u"</body></html>"};
    const int32_t res = runOk(e, cfg, documentJob(e, doc));
    const std::vector<ReadMessage> messages = readMessages(e, res);
    for (const Expected& x : c.must) {
      const std::vector<ReadMessage> found = withId(messages, x.id);
      ASSERT_EQ(found.size(), 1u) << x.id;
      EXPECT_EQ(found[0].type, x.type);
      EXPECT_EQ(found[0].line, x.line);
      EXPECT_EQ(found[0].character, x.character);
      EXPECT_EQ(found[0].text, x.text);
    }
    for (int32_t id : c.mustNot) EXPECT_TRUE(withId(messages, id).empty()) << id;
    if (c.must.empty()) {
      EXPECT_TRUE(messages.empty()) << narrow(messages.empty() ? u"" : messages[0].text);
    }
    EXPECT_EQ(e.GetIntegerEZ(res, qel::kResErrors) + e.GetIntegerEZ(res, qel::kResWarnings), static_cast<int32_t>(messages.size()));
  }
  // The raised types are the message-id settings' own: a user can set them back.
  EXPECT_EQ(e.GetInteger2EZ(cfg, qel::kMsgTypeOverride, kDuplicateId), 1);
  ASSERT_EQ(e.SetInteger2(cfg, qel::kMsgTypeOverride, kDuplicateId, qel::kMsgTypeDefault), 0);
  const int32_t res = runOk(e, cfg, documentJob(e, {kHtml401, u"<p id=a>1</p><p id=a>2</p>"}));
  ASSERT_EQ(withId(readMessages(e, res), kDuplicateId).size(), 1u);
  EXPECT_EQ(withId(readMessages(e, res), kDuplicateId)[0].type, 2);
}

TEST_F(EngineValidation, RefusedRunsAnswerTheirCodeAndExplainIt) {
  const int32_t cfg = editorConfiguration();
  TempDir dir;
  const std::vector<std::u16string> doc = {u"<p>x"};
  struct Case {
    const char* what;
    std::function<int32_t()> job;
    int32_t configuration;
    int32_t expected;
    const char16_t* detailEnd = nullptr;  // how the explanation ends, where it is checked
  };
  // A named pipe is refused without waiting for a writer; a file past the size limit (sparse here) is
  // refused before it is read.
  ASSERT_EQ(mkfifo((dir / "pipe.html").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir / "gone.html", dir / "dangling.html");
  { std::ofstream(dir / "huge.html").put('x'); }
  std::filesystem::resize_file(dir / "huge.html", 128ull * 1024 * 1024 + 1);
  const int32_t freedCfg = e.GetNewHandle(qel::kKindEditorConfiguration);
  ASSERT_EQ(e.FreeHandle(freedCfg, 0), 0);
  const Case cases[] = {
      {"no kind", [&] {
         const int32_t j = e.GetNewHandle(qel::kKindJob);
         e.SetInteger(j, qel::kJobStartLines, 0);
         return j;
       }, cfg, -5},
      {"no text and no file", [&] {
         const int32_t j = e.GetNewHandle(qel::kKindJob);
         e.SetInteger(j, qel::kJobKind, 6);
         return j;
       }, cfg, -3},
      {"file mode without a name", [&] { return fileJob(e, u""); }, cfg, -3},
      {"a file that does not exist", [&] { return fileJob(e, u16path(dir / "missing.html")); }, cfg, -4, u"does not exist."},
      {"a symbolic link to nothing", [&] { return fileJob(e, u16path(dir / "dangling.html")); }, cfg, -4, u"does not exist."},
      {"a folder", [&] { return fileJob(e, u16path(dir.path())); }, cfg, -4, u"is not a regular file."},
      {"a named pipe", [&] { return fileJob(e, u16path(dir / "pipe.html")); }, cfg, -4, u"is not a regular file."},
      {"a file past the size limit", [&] { return fileJob(e, u16path(dir / "huge.html")); }, cfg, -4,
       u"is too large to validate (more than 134217728 bytes)."},
      {"a freed configuration", [&] { return documentJob(e, doc); }, freedCfg, -2},
      {"no configuration", [&] { return documentJob(e, doc); }, -1, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t job = c.job();
    EXPECT_EQ(e.RunJob(0, c.configuration, job, 0), c.expected);
    const std::u16string detail = text(e.GetStringW(job, qel::kJobFailureDetail));
    EXPECT_FALSE(detail.empty());
    if (c.detailEnd) EXPECT_TRUE(detail.ends_with(c.detailEnd)) << narrow(detail);
  }
  // Unknown kinds are refused when they are set; an unknown job cannot be run.
  const int32_t job = e.GetNewHandle(qel::kKindJob);
  for (int32_t kind : {0, 15, 17, 18, 21, -6}) EXPECT_EQ(e.SetInteger(job, qel::kJobKind, kind), -1) << kind;
  EXPECT_EQ(e.RunJob(0, cfg, -1, 0), -1);
  EXPECT_EQ(e.RunJob(0, cfg, cfg, 0), -1);
  // A run that works afterwards clears the explanation.
  const int32_t ok = documentJob(e, doc);
  ASSERT_EQ(e.SetInteger(ok, qel::kJobMode, 57), 0);
  EXPECT_EQ(e.RunJob(0, cfg, ok, 0), -2);
  ASSERT_EQ(e.SetInteger(ok, qel::kJobMode, 0), 0);
  EXPECT_GE(e.RunJob(0, cfg, ok, 0), 1);
  EXPECT_EQ(e.GetStringW(ok, qel::kJobFailureDetail), nullptr);
}

TEST_F(EngineValidation, ResultReadsFollowTheCallersConventions) {
  const int32_t cfg = editorConfiguration();
  ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsGeneral, qel::kGeneralExtendedMessages, 0), 0);  // no 12006 without extended texts
  const int32_t job = documentJob(e, {u"<html><body>", u"", u"<fnord><fnord><fnord>", u"</body></html>"});
  ASSERT_EQ(e.SetFlag(job, qel::kFlagsJobOptions, qel::kJobOptionsCombineMessages, 1), 0);
  const int32_t res = runOk(e, cfg, job);
  const std::vector<ReadMessage> unknown = withId(readMessages(e, res), kUnknownHtml5Element);
  // Three equal messages combined into one that counts the other two.
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_EQ(unknown[0].repeat, 2);
  EXPECT_EQ(unknown[0].mayDisable, 1);

  // A message text stays where it is while later reads go on; a new line is remembered.
  const int32_t count = e.GetIntegerEZ(res, qel::kResMessages);
  const char16_t* first = e.GetString2W(res, qel::kResMessageText, 1);
  const std::u16string copy = text(first);
  for (int32_t i = 1; i <= count; ++i) e.GetString2W(res, qel::kResMessageText, i);
  EXPECT_EQ(std::u16string(first), copy);
  EXPECT_EQ(e.SetInteger2(res, qel::kMsgLine, 1, 42), 0);
  EXPECT_EQ(e.GetInteger2EZ(res, qel::kMsgLine, 1), 42);

  // Past the messages: failure values; an empty line exists as "".
  EXPECT_EQ(e.GetInteger2EZ(res, qel::kMsgType, count + 1), -1);
  EXPECT_EQ(e.GetInteger2EZ(res, qel::kMsgType, 0), -1);
  EXPECT_EQ(e.GetString2W(res, qel::kResMessageText, count + 1), nullptr);
  EXPECT_EQ(e.GetString2W(res, qel::kResMessageMatchText, 1), nullptr);
  ASSERT_NE(e.GetString2W(job, qel::kJobSourceLine, 1), nullptr);
  EXPECT_EQ(text(e.GetString2W(job, qel::kJobSourceLine, 1)), u"");
  // Trims and the statistics request are accepted and lose nothing.
  EXPECT_EQ(e.SetInteger(job, qel::kJobTrim, 1), 0);
  EXPECT_EQ(e.SetInteger(res, qel::kResTrim, 1), 0);
  EXPECT_EQ(e.SetInteger(res, qel::kResComputeStatistics, 1), 0);
  EXPECT_EQ(e.GetIntegerEZ(res, qel::kResMessages), count);
  EXPECT_EQ(text(e.GetString2W(job, qel::kJobSourceLine, 2)), u"<fnord><fnord><fnord>");
  EXPECT_EQ(e.FreeHandle(res, 0), 0);
  EXPECT_EQ(e.GetIntegerEZ(res, qel::kResMessages), -1);
}

TEST_F(EngineValidation, AccessibilityChecksMarkTheirMessages) {
  const int32_t cfg = editorConfiguration();
  ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsAccessibility, qel::kAccessibilityChecks, 1), 0);
  const int32_t res = runOk(e, cfg, documentJob(e, {u"<!DOCTYPE html><html><head><title>t</title></head>",
                                                     u"<body><img src=\"a.gif\"></body></html>"}));
  int accessibility = 0;
  for (const ReadMessage& m : readMessages(e, res)) {
    if (!(m.flags & 0x2)) continue;
    ++accessibility;
    EXPECT_EQ(m.type, 2);
    EXPECT_EQ(m.category.rfind(u"Accessibility", 0), 0u);
  }
  EXPECT_GE(accessibility, 1);
}

TEST_F(EngineValidation, HostileDocumentsGiveMessagesNotCrashes) {
  const int32_t cfg = editorConfiguration();
  struct Case {
    const char* what;
    std::vector<std::u16string> lines;
    int32_t expectedId;  // an id the result must hold, or 0
  };
  std::u16string deepTables, deepLists, manyAttributes = u"<p", manyMessages, longLine(200000, u'x');
  for (int i = 0; i < 40000; ++i) deepTables += u"<table><tr><td>";
  for (int i = 0; i < 40000; ++i) deepLists += u"<ul><li>";
  for (int i = 0; i < 5000; ++i) manyAttributes += u" a" + std::u16string(1, u'a' + i % 26) + u"=1";
  manyAttributes += u">";
  for (int i = 0; i < 30000; ++i) manyMessages += u"</b>";
  std::u16string controls;
  for (char16_t c = 1; c < 0x40; ++c) controls += c;
  controls += u"\xD800<p\xDC00>\uFFFF\uFEFF<\r\n>";
  const Case cases[] = {
      {"nested tables", {u"<body>", deepTables}, 100001},
      {"nested lists", {deepLists}, 100001},
      {"an element with thousands of attributes", {manyAttributes}, 100002},
      {"thousands of stray end tags", {u"<body>", manyMessages}, 100003},
      {"control characters, lone surrogates and line breaks inside a line", {controls, u"<a href='\xDBFF'>"}, 0},
      {"a long line", {u"<p title=\"", longLine}, 0},
      {"an unterminated comment, PHP block and attribute", {u"<!-- <a href=x>", u"<?php <p>", u"<p a='"}, 0},
      {"nothing at all", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t res = runOk(e, cfg, documentJob(e, c.lines));
    const std::vector<ReadMessage> messages = readMessages(e, res);
    EXPECT_LE(messages.size(), 10001u);
    if (c.expectedId != 0) {
      EXPECT_FALSE(withId(messages, c.expectedId).empty());
    }
    for (const ReadMessage& m : messages) {
      EXPECT_GE(m.line, 0);
      EXPECT_LE(m.text.size(), 1001u);
    }
  }
}

// The page of ten deliberate faults: every one is an error on its line, CSS included, with the
// explanation of its id appended when extended messages are on.
// An escaped NUL in a link's host comes out whole through the entry points: the message goes on past
// the escape to its end.
TEST_F(EngineValidation, AnEscapedNulInAHostLeavesTheMessageWhole) {
  const int32_t cfg = editorConfiguration();
  const int32_t res = runOk(e, cfg, documentJob(e, {u"<!DOCTYPE html>", u"<html lang=\"en\"><head><title>t</title></head><body>",
                                                   u"<a href=\"http://a%00b/\">x</a>", u"</body></html>"}));
  const std::vector<ReadMessage> messages = readMessages(e, res);
  const auto whole = std::find_if(messages.begin(), messages.end(), [](const ReadMessage& m) {
    return m.text.find(u"Illegal character in domain: \"%00\" (U+0000) is not allowed.") != std::u16string::npos;
  });
  ASSERT_NE(whole, messages.end());
  EXPECT_EQ(whole->line, 3);
  EXPECT_EQ(whole->text.find(u'\0'), std::u16string::npos);
}

TEST_F(EngineValidation, APageOfTenFaultsGivesTenErrorsOnTheirLines) {
  const int32_t cfg = editorConfiguration();
  const std::vector<std::u16string> doc = {
      u"<!DOCTYPE html>",
      u"<html lang=\"en\"><head><title>Ten faults</title></head><body>",
      u"<p>Bold <b>text without end.</p>",                  // 3: </b> missing
      u"<p>A <span>span left open.</p>",                    // 4: </span> missing
      u"<p>A <a href=\"x.html\">link never closed.</p>",    // 5: </a> missing
      u"<p>Space&nbsp here</p>",                            // 6: no ";"
      u"<p>An &foo; reference</p>",                         // 7: unknown reference
      u"<img src=\"x.png\">",                               // 8: no alt
      u"<p style=\"colr: red\">Styled</p>",                 // 9: unknown CSS property
      u"<div id=\"a\"></div><div id=\"a\"></div>",           // 10: duplicate id
      u"<center>old</center>",                              // 11: obsolete element
      u"<pre><code><div>block in code</div></code></pre>",  // 12: div not allowed in code
      u"</body></html>",
  };
  ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsGeneral, qel::kGeneralExtendedMessages, 1), 0);
  const std::vector<ReadMessage> messages = readMessages(e, runOk(e, cfg, documentJob(e, doc)));
  std::vector<int32_t> errorLines;
  for (const ReadMessage& m : messages) {
    if (m.type == 1) errorLines.push_back(m.line);
    EXPECT_GE(m.id, 100000) << narrow(m.text);  // no libtidy report, and so no repair
  }
  for (int32_t line = 3; line <= 12; ++line)
    EXPECT_NE(std::find(errorLines.begin(), errorLines.end(), line), errorLines.end()) << "no error on line " << line;
  const std::vector<ReadMessage> css = withId(messages, 101005);
  ASSERT_EQ(css.size(), 1u);
  EXPECT_EQ(css[0].type, 1);
  const std::vector<ReadMessage> child = withId(messages, 108010);
  ASSERT_EQ(child.size(), 1u);
  EXPECT_EQ(child[0].line, 12);
  EXPECT_EQ(child[0].text.rfind(u"Element \"div\" is not allowed as a child of element \"code\" here. The HTML standard", 0), 0u)
      << narrow(child[0].text);
}

// The six-line case in a valid page: one error, for the div inside code, and no stray end tags.
TEST_F(EngineValidation, TheSixLineCaseGivesOneErrorForTheDivInsideCode) {
  const int32_t cfg = editorConfiguration();
  const std::vector<std::u16string> doc = {
      u"<!DOCTYPE html>", u"<html lang=\"en\"><head><title>t</title></head><body>",
      u"<pre><code><div class=\"highlight\"><pre>x = 1", u"</pre></div>", u"</code></pre>", u"</body></html>"};
  const std::vector<ReadMessage> messages = readMessages(e, runOk(e, cfg, documentJob(e, doc)));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].id, 108010);
  EXPECT_EQ(messages[0].line, 3);
  EXPECT_EQ(messages[0].character, 12);
}

// A file whose text is over the limit is refused before it is decoded, and the message names the limit.
TEST_F(EngineValidation, AFileOverTheTextLimitIsRefusedNamingTheLimit) {
  TempDir dir;
  std::string big(65u * 1024 * 1024, 'x');
  writeFileBytes(dir / "big.html", big);
  big = std::string();
  const int32_t cfg = editorConfiguration();
  const int32_t job = fileJob(e, u16path(dir / "big.html"));
  EXPECT_EQ(e.RunJob(0, cfg, job, 0), -4);
  const std::u16string why = text(e.GetStringW(job, qel::kJobFailureDetail));
  EXPECT_NE(why.find(u"limit of 67108864 characters"), std::u16string::npos) << narrow(why);
}

// A run asked to stop (kJobStopRun) ends between its steps with kRunStopped and says where; the
// stop is asked for without waiting for the run, which holds its job's lock throughout: asked from
// another thread while a large page is validated, the run ends stopped, never with a result.
TEST_F(EngineValidation, AStopAskedForEndsTheRunAtItsNextStep) {
  const int32_t cfg = editorConfiguration();
  const int32_t before = documentJob(e, {u"<!DOCTYPE html>", u"<title>t</title><p>x</p>"});
  ASSERT_EQ(e.SetFlag(before, qel::kFlagsJob, qel::kJobStopRun, 1), 0);
  EXPECT_EQ(e.GetFlag(before, qel::kFlagsJob, qel::kJobStopRun), 1);
  EXPECT_EQ(e.RunJob(0, cfg, before, 0), qel::kRunStopped);
  EXPECT_EQ(narrow(text(e.GetStringW(before, qel::kJobFailureDetail))), "The run was stopped before it began.");
  // Taken back, the same job runs.
  ASSERT_EQ(e.SetFlag(before, qel::kFlagsJob, qel::kJobStopRun, 0), 0);
  EXPECT_GE(e.RunJob(0, cfg, before, 0), 1);

  TempDir dir;
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><title>Large</title></head><body>\n";
  for (int k = 0; page.size() < 4'000'000; ++k) page += "<div><p>Paragraph <b>" + std::to_string(k) + "</b>.</p></div>\n";
  page += "</body></html>\n";
  writeFileBytes(dir / "large.html", page);
  const int32_t job = fileJob(e, u16path(dir / "large.html"));
  int32_t result = 0;
  std::thread run([&] { result = e.RunJob(0, cfg, job, 0); });
  // Asked at once: whether the run has begun or not, it must not end with a result.
  EXPECT_EQ(e.SetFlag(job, qel::kFlagsJob, qel::kJobStopRun, 1), 0);
  run.join();
  EXPECT_EQ(result, qel::kRunStopped);
  EXPECT_EQ(narrow(text(e.GetStringW(job, qel::kJobFailureDetail))).rfind("The run was stopped before ", 0), 0u);
}

}  // namespace
}  // namespace orvane::test
