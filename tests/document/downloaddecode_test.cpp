// Decoding a download for its job, against the recording engine: each byte fixture with its
// declared character set gives one whole list of calls, and the stream's bytes never change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exceptions.h"
#include "document/downloaddecode.h"
#include "tests/support/fakeengine.h"

namespace {

using orvane::test::FakeEngine;

struct DecodeCase {
  const char* what;
  std::string bytes;
  const char16_t* charset;
  std::vector<std::string> tail;  // the calls after 5000, 5003
};

std::string flag(int bit) { return "QELSetFlag(7, 2003, " + std::to_string(bit) + ", 1)"; }
std::string codePage(int cp) { return "QELSetInteger(7, 5008, " + std::to_string(cp) + ")"; }
std::string line(const std::string& text) { return "QELSetStringW(7, 8002, \"" + text + "\")"; }

TEST(DecodeDownloadedText, SendsMarkCodePageAndLines) {
  FakeEngine fake;
  for (const char* name : {"QELSetInteger", "QELSetFlag", "QELSetStringW"}) fake.answer(name, FakeEngine::kAny, 0);
  const DecodeCase cases[] = {
      {"FF FE alone", std::string("\xFF\xFE", 2), u"", {flag(4), codePage(1200)}},
      {"UTF-8 mark, unknown name", "\xEF\xBB\xBFh\xC3\xA9!", u"x-unknown", {flag(1), codePage(65001), line("h?!")}},
      {"UTF-8 mark, ISO-8859-1", "\xEF\xBB\xBFh\xC3\xA9!", u"ISO-8859-1", {flag(1), codePage(28591), line("h??!")}},
      {"UTF-16 with spaces", std::string("a\0 \0b\0", 6), u"UTF-16", {flag(8), codePage(1200), line("a b")}},
      {"UTF-16 without spaces", std::string("\0a\0b", 4), u"UTF-16", {flag(8), codePage(1201), line("ab")}},
      {"utf-16 starting FE FF", std::string("\xFE\xFF\0a\0 \0b", 8), u"utf-16", {flag(2), codePage(1201), line("a b")}},
      {"utf-16 starting FF FE", std::string("\xFF\xFEz\0", 4), u"Utf-16", {flag(4), codePage(1200), line("z")}},
      {"utf-8 declared", "caf\xC3\xA9", u"UTF-8", {flag(8), codePage(65001), line("caf?")}},
      {"nothing detected, a zero byte ends the text", std::string("ab\0cd", 5), u"", {flag(8), line("ab")}},
      {"ANSI text", "\x80uro", u"", {flag(8), line("?uro")}},
      {"CR LF and LF", "a\r\nb\n", u"", {flag(8), line("a"), line("b")}},
      {"CR CR", "a\r\rb", u"", {flag(8), line("a"), line(""), line("b")}},
      {"declared name from the table", "x\ny", u"windows-1250", {flag(8), codePage(1250), line("x"), line("y")}},
      {"empty download", "", u"", {flag(8)}},
  };
  for (const DecodeCase& c : cases) {
    fake.clearCalls();
    MemoryStream stream;
    stream.write(c.bytes.data(), c.bytes.size());
    decodeDownloadedText(&stream, 7, StrStoreW(c.charset), 0);
    std::vector<std::string> expected{"QELSetInteger(7, 5000, 2)", "QELSetInteger(7, 5003, 0)"};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(fake.calls(), expected) << c.what;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.memory()), stream.size()), c.bytes) << c.what;
  }
}

TEST(DecodeDownloadedText, SendsNothingWithoutStreamOrJob) {
  FakeEngine fake;
  decodeDownloadedText(nullptr, 7, StrStoreW(u"utf-8"), 0);
  MemoryStream stream;
  stream.write("a", 1);
  decodeDownloadedText(&stream, -1, StrStoreW(u""), 0);
  EXPECT_TRUE(fake.calls().empty());
}

TEST(DecodeDownloadedText, DetectsADeclarationWithoutAName) {
  FakeEngine fake;
  for (const char* name : {"QELSetInteger", "QELSetFlag", "QELSetStringW"}) fake.answer(name, FakeEngine::kAny, 0);
  // No name from the server, or one not known here: the page's own declaration decides.
  for (const char16_t* declared : {u"", u"x-unknown"}) {
    fake.clearCalls();
    MemoryStream stream;
    const std::string page = "<p><meta charset=\"iso-8859-2\">\n\xB1";
    stream.write(page.data(), page.size());
    decodeDownloadedText(&stream, 7, StrStoreW(declared), 1);
    EXPECT_EQ(fake.callsOf("QELSetInteger(7, 5008"), std::vector<std::string>{codePage(28592)});
  }
}

}  // namespace
