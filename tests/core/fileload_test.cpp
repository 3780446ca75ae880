// Loading, decoding, charset detection, text-kind sniffing and writing of FileStoreW, with byte
// fixtures in tests/core/fixtures/filestore/.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/codepages.h"
#include "core/filestorew.h"
#include "tests/support/testsupport.h"

namespace {

using orvane::test::readFileBytes;
using orvane::test::TempDir;
using orvane::test::writeFileBytes;
using Lines = std::vector<std::u16string>;

std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::filesystem::path fixture(const char* name) {
  return orvane::test::sourceDir() / "tests/core/fixtures/filestore" / name;
}

Lines linesOf(FileStoreW& s) {
  Lines out;
  for (unsigned i = 0; i < s.lines.inarray; ++i) {
    const char16_t* p = s.getLine(i);
    out.emplace_back(p ? p : u"");
  }
  return out;
}

int load(FileStoreW& s, const std::filesystem::path& p, int codePage = -1, unsigned flags = 0) {
  return s.loadFile(wide(p.string()).c_str(), u"rb", codePage, flags);
}

std::u16string errorOf(const FileStoreW& s) { return s.errors ? s.errors->formatted() : u"(none)"; }

// Decodes raw data (the two zero bytes are added here).
int decode(FileStoreW& s, const std::string& data, int codePage = -1, unsigned flags = 0) {
  std::string bytes = data + std::string(2, '\0');
  return s.setFromBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), codePage, flags);
}

TEST(FileLoad, ByteOrderMarkFixtures) {
  struct Case {
    const char* file;
    int codePage;
    Lines lines;
  } cases[] = {
      {"utf8-bom.txt", 65001, {u"caf\u00e9", u"line 2"}},
      {"utf16le-bom.txt", 1200, {u"h\u00e9", u"x"}},
      {"utf16be-bom.txt", 1201, {u"h\u00e9", u"x"}},
  };
  for (const auto& c : cases) {
    FileStoreW s;
    ASSERT_EQ(load(s, fixture(c.file)), FileStoreW::kSuccess) << c.file << " " << std::string(errorOf(s).begin(), errorOf(s).end());
    EXPECT_EQ(s.codePage, c.codePage) << c.file;
    EXPECT_TRUE(s.hasByteOrderMark) << c.file;
    EXPECT_EQ(linesOf(s), c.lines) << c.file;
    EXPECT_EQ(s.fileName.toU16String(), wide(fixture(c.file).string()));
  }
}

TEST(FileLoad, DeclaredCharsetFixtures) {
  struct Case {
    const char* file;
    int codePage;
    const char16_t* line;  // the line that shows the decoding
    unsigned index;
  } cases[] = {
      {"xml-decl-latin1.xml", 28591, u"<r>caf\u00e9</r>", 1},
      {"xml-decl-single-quotes.xml", 28591, u"<r>caf\u00e9</r>", 1},
      {"meta-shift-jis.html", 932, u"<html><head><meta charset=shift_jis></head><body>\u3042</body></html>", 1},
      {"css-charset.css", 65001, u"body { color: red }", 1},
  };
  for (const auto& c : cases) {
    FileStoreW s;
    ASSERT_EQ(load(s, fixture(c.file), -1, FileStoreW::kLoadDetectCharset), FileStoreW::kSuccess) << c.file;
    EXPECT_EQ(s.codePage, c.codePage) << c.file;
    EXPECT_FALSE(s.hasByteOrderMark) << c.file;
    EXPECT_EQ(linesOf(s).at(c.index), c.line) << c.file;
  }
  // Without the detection flag the Latin-1 bytes are read in the ANSI code page.
  FileStoreW plain;
  ASSERT_EQ(load(plain, fixture("xml-decl-latin1.xml")), FileStoreW::kSuccess);
  EXPECT_EQ(plain.codePage, 0);
}

TEST(FileLoad, DetectTextCodePage) {
  struct Case {
    std::string bytes;
    int documentType;
    int expected;  // -1: nothing found
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", 0, 28591},
      {"  \r\n<?xml version='1.0' encoding='utf-8'?>", 0, 65001},
      {"<?XML version=\"1.0\" encoding=\"utf-8\"?>", 0, -1},    // case-sensitive "<?xml"
      {"<?xml version=\"1.0\" encoding=\"utf-8\"\n?>", 0, -1},  // the declaration must end on its line
      {"<?xml version=\"1.0\" encoding=\"bogus\"?>", 0, -1},
      {"<!DOCTYPE html><meta charset=\"shift_jis\">", 0, 932},
      {"<!doctype html>\n<meta http-equiv=x content=\"text/html; charset=windows-1251\">", 0, 1251},
      {"<p>x</p><meta charset=utf-8>", 1, 65001},  // an HTML document is searched whatever it starts with
      {"<p>x</p><meta charset=utf-8>", 0, -1},
      {"<meta charset=utf-8>", 1, -1},  // a <meta at the very start does not count
      {"@charset \"UTF-8\";", 0, 65001},
      {"@charset 'UTF-8';", 0, -1},
      {"body {}", 0, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detectBufferCodePage(c.bytes.c_str(), 0, c.documentType), c.expected) << c.bytes;
  }
  int cp = -1, kind = -1;
  EXPECT_TRUE(detectTextCodePage("\xFF\xFE\x41", 3, &cp, 0, &kind, 0));
  EXPECT_EQ(cp, 1200);
  EXPECT_EQ(kind, 4);
  EXPECT_TRUE(detectTextCodePage("\xEF\xBB\xBF", 3, &cp, 0, &kind, 0));
  EXPECT_EQ(kind, 1);
  EXPECT_FALSE(detectTextCodePage("abc", 3, &cp, 0, &kind, 0));
  EXPECT_EQ(kind, 8);
  EXPECT_TRUE(detectTextCodePage("\x20\x00\x41\x00", 4, &cp, 0, nullptr, 1));
  EXPECT_EQ(cp, 1200);
  EXPECT_TRUE(detectTextCodePage("\x00\x41\x00\x42", 4, &cp, 0, nullptr, 1));
  EXPECT_EQ(cp, 1201);
  EXPECT_EQ(detectFileCodePage(wide(fixture("xml-decl-latin1.xml").string()).c_str(), 0, &kind, 0), 28591);
  EXPECT_EQ(detectFileCodePage(u"/no/such/file", 0, &kind, 0), -1);
}

TEST(FileDecode, Utf16TestEmulation) {
  // ASCII16: zero-extended ASCII units; SIGNATURE: FF FE first; NULL_BYTES: any zero byte.
  const std::string ascii16("a\0b\0", 4);
  const unsigned all = kTextUnicodeAscii16 | kTextUnicodeSignature | kTextUnicodeNullBytes;
  auto tests = [&](const std::string& d, unsigned which = 0x1009) {
    return textUnicodeTests(reinterpret_cast<const unsigned char*>(d.data()), d.size(), which);
  };
  EXPECT_EQ(tests(ascii16), kTextUnicodeAscii16 | kTextUnicodeNullBytes);
  EXPECT_EQ(tests(ascii16, kTextUnicodeAscii16), kTextUnicodeAscii16);
  EXPECT_EQ(tests(std::string("\xFF\xFE" "a\0", 4), all), kTextUnicodeSignature | kTextUnicodeNullBytes);
  EXPECT_EQ(tests(std::string("a\0\xE9\0", 4)), kTextUnicodeNullBytes);  // not ASCII, still zero bytes
  EXPECT_EQ(tests(std::string("\0\0", 2)), kTextUnicodeNullBytes);        // all-zero units are not text
  EXPECT_EQ(tests("plain"), 0u);
  EXPECT_EQ(tests(""), 0u);

  // Loaded without a mark: the UTF-16 test decides.
  FileStoreW s;
  ASSERT_EQ(load(s, fixture("utf16le-nomark.txt")), FileStoreW::kSuccess);
  EXPECT_EQ(s.codePage, 1200);
  EXPECT_FALSE(s.hasByteOrderMark);
  EXPECT_EQ(linesOf(s), (Lines{u"plain ascii", u"text"}));

  // Without the test, the zero bytes make the ANSI document check refuse the data ...
  FileStoreW a;
  EXPECT_EQ(load(a, fixture("utf16le-nomark.txt"), -1, FileStoreW::kLoadSkipUtf16Test), FileStoreW::kFailure);
  EXPECT_EQ(errorOf(a), u"2017030305: The document contains one or more NULL bytes.");
  EXPECT_EQ(a.lines.inarray, 0u);
  // ... and without the check too, the text ends at the first zero byte.
  FileStoreW b;
  ASSERT_EQ(load(b, fixture("utf16le-nomark.txt"), -1,
                 FileStoreW::kLoadSkipUtf16Test | FileStoreW::kLoadSkipDocumentCheck),
            FileStoreW::kSuccess);
  EXPECT_EQ(b.codePage, 0);
  EXPECT_EQ(linesOf(b), (Lines{u"p"}));
}

TEST(FileDecode, SetFromBytes) {
  FileStoreW s;
  EXPECT_EQ(decode(s, std::string("\xFF\xFE\x41\x00", 4)), FileStoreW::kSuccess);
  EXPECT_EQ(s.decodedText.text.toU16String(), u"A");
  EXPECT_EQ(s.codePage, 1200);
  EXPECT_TRUE(s.hasByteOrderMark);
  EXPECT_EQ(s.settings[0], 1);

  EXPECT_EQ(decode(s, std::string("\xFE\xFF\x00\x41\x00\x42", 6)), FileStoreW::kSuccess);
  EXPECT_EQ(s.decodedText.text.toU16String(), u"AB");
  EXPECT_EQ(s.settings[0], 2);

  // An odd UTF-16 length: the last byte pairs with a zero byte, nothing is read beyond the data.
  EXPECT_EQ(decode(s, std::string("\xFF\xFE\x41\x00\x42", 5)), FileStoreW::kSuccess);
  EXPECT_EQ(s.decodedText.text.toU16String(), u"AB");

  EXPECT_EQ(decode(s, "caf\xC3\xA9", 0, FileStoreW::kLoadAnsiAsUtf8), FileStoreW::kSuccess);
  EXPECT_EQ(s.codePage, 65001);
  EXPECT_EQ(s.decodedText.text.toU16String(), u"caf\u00e9");

  EXPECT_EQ(decode(s, "caf\xE9", 1252), FileStoreW::kSuccess);
  EXPECT_EQ(s.decodedText.text.toU16String(), u"caf\u00e9");
  EXPECT_EQ(decode(s, "\x82\xA0", 932), FileStoreW::kSuccess);
  EXPECT_EQ(s.decodedText.text.toU16String(), u"\u3042");

  EXPECT_EQ(decode(s, "a\r\r\nb", 0, FileStoreW::kLoadCrCrLfToCr), FileStoreW::kSuccess);
  EXPECT_EQ(s.decodedText.text.toU16String(), u"a\rb");

  FileStoreW bin;
  EXPECT_EQ(decode(bin, std::string("ab\0cd", 5), -1, FileStoreW::kLoadRefuseBinary), FileStoreW::kFailure);
  EXPECT_EQ(errorOf(bin), u"2016103100: stream is binary");

  FileStoreW unknown;
  EXPECT_EQ(decode(unknown, "abc", 99999), FileStoreW::kFailure);
  EXPECT_EQ(unknown.errors->code, FileStoreW::kErrCodePage);
  EXPECT_EQ(unknown.errors->formatted(),
            u"2012072400: setStringFromCodePage() failed in loadWholeFile(), document encoding error or "
            u"unsupported codepage 99999?");

  EXPECT_EQ(s.setFromBytes(reinterpret_cast<const unsigned char*>("x"), 1, -1, 0), FileStoreW::kFailure);
}

TEST(FileDecode, Utf8CheckedAndUncheckedDecodeAlike) {
  struct Case {
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"plain", u"plain"},
      {"\xEF\xBB\xBF" "a\r\nb", u"a\r\nb"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF" "A", u"A"},  // a second mark right after the first goes too
      {"\xEF\xBB\xBF" "A\xEF\xBB\xBF", u"A\uFEFF"},
      {"\xEF\xBB\xBF", u""},
      {"\xEF\xBB\xBF\xEF\xBB\xBF", u""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBF", u"caf\u00E9 \u20AC \U0001F600 \uFFFF"},
  };
  for (const auto& c : cases) {
    for (unsigned flags : {0u, FileStoreW::kLoadSkipDocumentCheck}) {
      FileStoreW s;
      ASSERT_EQ(decode(s, c.bytes, 65001, flags), FileStoreW::kSuccess) << c.bytes;
      EXPECT_EQ(s.decodedText.text.toU16String(), c.text) << c.bytes << " flags " << flags;
      EXPECT_EQ(s.settings[0], static_cast<int32_t>(c.text.size())) << c.bytes;
      EXPECT_EQ(s.codePage, 65001);
    }
  }
  // A zero byte is text like any other; the length counts it and what follows.
  FileStoreW z;
  ASSERT_EQ(decode(z, std::string("a\0b", 3), 65001), FileStoreW::kSuccess);
  EXPECT_EQ(z.decodedText.text.length, 3u);
  EXPECT_EQ(z.decodedText.text.view(), std::u16string_view(u"a\0b", 3));

  // UTF-16 stops at the first zero unit; a decode that yields nothing leaves an empty text.
  FileStoreW u;
  ASSERT_EQ(decode(u, std::string("\xFF\xFE" "A\0\0\0B\0", 8)), FileStoreW::kSuccess);
  EXPECT_EQ(u.decodedText.text.toU16String(), u"A");
  EXPECT_EQ(u.settings[0], 3);
  ASSERT_EQ(decode(u, std::string("\xFF\xFE\0\0", 4)), FileStoreW::kSuccess);
  EXPECT_EQ(u.decodedText.text.toU16String(), u"");
}

TEST(FileDecode, FaultyUtf8) {
  FileStoreW s;
  EXPECT_EQ(load(s, fixture("bad-utf8-bom.txt")), FileStoreW::kFailure);
  EXPECT_EQ(errorOf(s),
            u"2017022700: UTF-8 encoding problem found. Found bad byte(s) at position 2. After a first byte of E0, "
            u"expecting a 2nd byte between A0 and BF.");
  EXPECT_EQ(s.lines.inarray, 0u);
  EXPECT_TRUE(s.fileName.length > 0);  // the file was opened
  FileStoreW lenient;
  EXPECT_EQ(load(lenient, fixture("bad-utf8-bom.txt"), -1, FileStoreW::kLoadSkipDocumentCheck), FileStoreW::kSuccess);
  EXPECT_EQ(lenient.lines.inarray, 1u);
}

TEST(FileLoad, LinesAndLineBreakKinds) {
  TempDir dir;
  struct Case {
    std::string bytes;
    Lines lines;
    int kind;
  } cases[] = {
      {"a\r\nb", {u"a", u"b"}, 3},
      {"a\nb\n", {u"a", u"b"}, 2},
      {"a\rb", {u"a", u"b"}, 1},
      {"a", {u"a"}, 0},
      {"a\n\rb", {u"a", u"", u"b"}, 2},
  };
  for (const auto& c : cases) {
    writeFileBytes(dir / "f.txt", c.bytes);
    FileStoreW s;
    ASSERT_EQ(load(s, dir / "f.txt"), FileStoreW::kSuccess);
    EXPECT_EQ(linesOf(s), c.lines);
    EXPECT_EQ(s.lineBreakKind, c.kind);
  }
  // Empty lines from a file have no character buffer.
  writeFileBytes(dir / "f.txt", "a\n\nb");
  FileStoreW e;
  ASSERT_EQ(load(e, dir / "f.txt"), FileStoreW::kSuccess);
  EXPECT_EQ(e.getLine(1), nullptr);

  writeFileBytes(dir / "empty.txt", "");
  FileStoreW empty;
  empty.addText(u"old");
  EXPECT_EQ(load(empty, dir / "empty.txt"), FileStoreW::kSuccess);
  EXPECT_EQ(empty.lines.inarray, 0u);
  EXPECT_EQ(empty.settings[0], 0);
}

std::vector<unsigned> g_waits;
void countWait(unsigned ms) { g_waits.push_back(ms); }

TEST(FileLoad, OpenFailuresAndRetries) {
  TempDir dir;
  const std::u16string missing = wide((dir / "missing.txt").string());
  setFileRetryWaitHook(countWait);
  g_waits.clear();

  FileStoreW s;
  s.addText(u"kept");
  EXPECT_EQ(s.loadFile(missing.c_str(), u"rb", -1, 0), FileStoreW::kFailure);
  EXPECT_EQ(errorOf(s), u"2006040600: can't open \"" + missing + u"\" in 1 try(ies); error 2: No such file or directory");
  EXPECT_TRUE(g_waits.empty());
  EXPECT_EQ(s.lines.inarray, 1u);  // a failed open leaves the lines alone

  EXPECT_EQ(s.loadFile(missing.c_str(), u"rb", -1, FileStoreW::kLoadRetryOpen), FileStoreW::kFailure);
  EXPECT_EQ(errorOf(s), u"2006040600: can't open \"" + missing + u"\" in 5 try(ies); error 2: No such file or directory");
  EXPECT_EQ(g_waits, (std::vector<unsigned>{200, 200, 200, 200}));
  setFileRetryWaitHook(nullptr);

  // Quoted paths: both quotes are removed; a lone leading quote stays part of the name.
  std::filesystem::create_directories(dir / "a b");
  writeFileBytes(dir / "a b" / "x.txt", "q");
  const std::u16string real = wide((dir / "a b" / "x.txt").string());
  FileStoreW q;
  EXPECT_EQ(q.loadFile((u"\"" + real + u"\"").c_str(), u"rb", -1, 0), FileStoreW::kSuccess);
  EXPECT_EQ(q.fileName.toU16String(), real);
  EXPECT_EQ(q.loadFile((u"\"" + real).c_str(), u"rb", -1, 0), FileStoreW::kFailure);

  FileStoreW folder;
  EXPECT_EQ(folder.loadFile(wide(dir.path().string()).c_str(), u"rb", -1, 0), FileStoreW::kFailure);
  EXPECT_EQ(folder.errors->code, FileStoreW::kErrOpen);

  FILE* none = nullptr;
  EXPECT_EQ(folder.loadFileEx(&none, false, -1, 0), FileStoreW::kFailure);
  EXPECT_EQ(errorOf(folder), u"9805261: loadFileEx() passed a nullptr FILE *");
  EXPECT_EQ(folder.loadFile(nullptr, u"rb", -1, 0), FileStoreW::kFailure);
}

TEST(FileLoad, ManyPairsOfQuotesAroundAPath) {
  // Each pair is removed in turn; a path of 40,000 pairs once took a call per pair.
  TempDir dir;
  writeFileBytes(dir / "x.txt", "q");
  const std::u16string real = wide((dir / "x.txt").string());
  struct Case {
    size_t pairs;
    const char16_t* inside;
    int result;
  };
  for (const Case& c : {Case{1, u"", FileStoreW::kSuccess}, Case{2, u"", FileStoreW::kSuccess},
                        Case{40000, u"", FileStoreW::kSuccess}, Case{40000, u"-missing", FileStoreW::kFailure}}) {
    SCOPED_TRACE(c.pairs);
    const std::u16string quotes(c.pairs, u'"');
    FileStoreW s;
    EXPECT_EQ(s.loadFile((quotes + real + c.inside + quotes).c_str(), u"rb", -1, 0), c.result);
    if (c.result == FileStoreW::kSuccess) EXPECT_EQ(s.fileName.toU16String(), real);
    else EXPECT_EQ(s.errors->code, FileStoreW::kErrOpen);
  }
  // Quotes with nothing between them are a name of their own.
  FileStoreW empty;
  EXPECT_EQ(empty.loadFile(u"\"\"", u"rb", -1, 0), FileStoreW::kFailure);
  EXPECT_EQ(errorOf(empty), u"2006040600: can't open \"\"\"\" in 1 try(ies); error 2: No such file or directory");
}

TEST(FileLoad, QuickLookReadsTheFirst2048Bytes) {
  TempDir dir;
  std::string late = std::string(3000, ' ') + "<html>";
  writeFileBytes(dir / "late.html", late);
  std::string early = "<!DOCTYPE html>" + std::string(5000, 'x');
  writeFileBytes(dir / "early.html", early);
  unsigned flags = 99;
  EXPECT_FALSE(detectFileKind(wide((dir / "late.html").string()).c_str(), &flags));
  EXPECT_EQ(flags, 0u);
  EXPECT_TRUE(detectFileKind(wide((dir / "early.html").string()).c_str(), &flags));

  FileStoreW s;
  ASSERT_EQ(load(s, dir / "early.html", -1, FileStoreW::kLoadFirst2048), FileStoreW::kSuccess);
  EXPECT_EQ(s.settings[0], 2048);

  // A UTF-8 character cut by the 2048-byte limit does not make the quick look fail.
  std::string cut = "\xEF\xBB\xBF<html>" + std::string(2047 - 9, 'a') + "\xC3\xA9 tail";
  writeFileBytes(dir / "cut.html", cut);
  EXPECT_TRUE(detectFileKind(wide((dir / "cut.html").string()).c_str(), &flags));

  writeFileBytes(dir / "bin.dat", std::string("<html>\0\0\0", 9));
  EXPECT_FALSE(detectFileKind(wide((dir / "bin.dat").string()).c_str(), &flags));
  EXPECT_EQ(flags, 1u);

  uint64_t size = 7;
  EXPECT_TRUE(getFileSize(wide((dir / "late.html").string()).c_str(), &size));
  EXPECT_EQ(size, late.size());
  EXPECT_FALSE(getFileSize(u"/no/such/file", &size));
  EXPECT_EQ(size, 0u);
}

FileStoreW storeOf(std::initializer_list<const char16_t*> lines) {
  FileStoreW s;
  for (const char16_t* l : lines) s.addText(l);
  return s;
}

TEST(FileKind, Sniffers) {
  EXPECT_TRUE(storeOf({u"", u"   <?xml version=\"1.0\"?>"}).startsWithXmlDeclaration());
  EXPECT_FALSE(storeOf({u"<?XML version=\"1.0\"?>"}).startsWithXmlDeclaration());
  EXPECT_FALSE(storeOf({}).startsWithXmlDeclaration());
  EXPECT_TRUE(storeOf({u"var x;", u"Function f() {}"}).startsWithFunctionKeyword());
  EXPECT_FALSE(storeOf({u"<script>", u"function f"}).startsWithFunctionKeyword());
  EXPECT_TRUE(storeOf({u"x", u"<!DocType html>"}).containsHtmlStart());
  EXPECT_FALSE(storeOf({u"<htm>"}).containsHtmlStart());

  struct DetectCase {
    const char16_t* line;
    bool css;
    bool decided;
    unsigned flags;
  } detects[] = {
      {u"a { color: red }", true, true, 0},
      {u"{ \"a\": 1 }", false, true, TextKindSniffer::kJson},
      {u"// note", false, true, TextKindSniffer::kScript},
      {u"/* c */", true, true, 0},
      {u"@MEDIA screen", true, true, 0},
      {u"@foo", false, false, 0},
      {u"  function f()", false, true, TextKindSniffer::kScript},
      {u"<!DOCTYPE html>", false, true, TextKindSniffer::kHtml5Doctype},
      {u"<html>", false, true, TextKindSniffer::kDoctypeOrHtml},
  };
  for (const auto& c : detects) {
    TextKindSniffer k;
    k.current = c.line;
    EXPECT_EQ(k.detect(0), c.css) << std::string(c.line, c.line + std::char_traits<char16_t>::length(c.line));
    EXPECT_EQ(k.decided, c.decided);
    EXPECT_EQ(k.kindFlags, c.flags);
  }
  TextKindSniffer atRule;
  atRule.current = u"@import url(x)";
  EXPECT_TRUE(atRule.detect(1));
  atRule.current = u"body {";
  EXPECT_FALSE(atRule.detect(1));
  EXPECT_TRUE(atRule.decided);

  struct ScanCase {
    FileStoreW store;
    unsigned flags;
  };
  FileStoreW css = storeOf({u"body", u"{", u"  color: red }"});
  FileStoreW json = storeOf({u"{", u"  ", u"\"k\": 1}"});
  FileStoreW gap;  // the middle line is held without a buffer, as lines from files are
  gap.addText(u"{");
  gap.lines.add(new StrStoreW(0, size_t(0)));
  gap.addText(u"\"k\": 1}");
  for (auto [store, expected] : {std::pair{&css, TextKindSniffer::kScanned | TextKindSniffer::kCss},
                                 {&json, TextKindSniffer::kScanned | TextKindSniffer::kJson},
                                 {&gap, TextKindSniffer::kScanned | TextKindSniffer::kCss}}) {
    TextKindSniffer k;
    k.text = store;
    k.kindFlags = 0x40;
    k.scanLines();
    EXPECT_EQ(k.kindFlags, expected | 0x40);
  }
}

// ---- Writing ----

FileStoreW ab() { return storeOf({u"a", u"b"}); }

std::string saved(FileStoreW& s, unsigned flags, const char16_t* lineBreak = nullptr) {
  TempDir dir;
  StrStoreW path(wide((dir / "out.txt").string()).c_str());
  EXPECT_EQ(s.saveFile(path, lineBreak, flags), 0) << std::string(errorOf(s).begin(), errorOf(s).end());
  return readFileBytes(dir / "out.txt");
}

TEST(FileWrite, EncodingsAndMarksByteForByte) {
  FileStoreW s = ab();
  EXPECT_EQ(saved(s, FileStoreW::kWriteUtf16Le), std::string("\xFF\xFE" "a\0\r\0\n\0b\0\r\0\n\0", 14));
  EXPECT_EQ(saved(s, FileStoreW::kWriteUtf16Be), std::string("\xFE\xFF\0a\0\r\0\n\0b\0\r\0\n", 14));
  EXPECT_EQ(saved(s, FileStoreW::kWriteUtf8), "\xEF\xBB\xBF" "a\r\nb\r\n");
  EXPECT_EQ(saved(s, FileStoreW::kWriteUtf8 | FileStoreW::kWriteNoMark, u"\n"), "a\nb\n");
  EXPECT_EQ(saved(s, FileStoreW::kWriteAnsi), "a\r\nb\r\n");
  // The store's code page is 0: 0x20 and 0x200 choose UTF-8 (0x200 without a mark), 0x40 UTF-16.
  EXPECT_EQ(saved(s, FileStoreW::kWriteUtf8IfNone), "\xEF\xBB\xBF" "a\r\nb\r\n");
  EXPECT_EQ(saved(s, FileStoreW::kWriteUtf8NoMarkIfNone), "a\r\nb\r\n");
  EXPECT_EQ(saved(s, FileStoreW::kWriteUtf16LeIfNone).substr(0, 4), std::string("\xFF\xFE" "a\0", 4));
  s.hasByteOrderMark = false;
  EXPECT_EQ(saved(s, FileStoreW::kWriteUtf16Le), std::string("a\0\r\0\n\0b\0\r\0\n\0", 12));
  s.codePage = 1252;
  EXPECT_EQ(saved(s, FileStoreW::kWriteUtf8IfNone), "a\r\nb\r\n");  // a code page is set: it wins

  FileStoreW accents = storeOf({u"caf\u00e9 \u20ac"});
  accents.codePage = 28605;  // ISO-8859-15 has the euro sign
  EXPECT_EQ(saved(accents, 0), "caf\xE9 \xA4\r\n");
  EXPECT_EQ(saved(accents, FileStoreW::kWriteAnsi), "caf\xE9 \x80\r\n");

  FileStoreW empty;
  EXPECT_EQ(saved(empty, FileStoreW::kWriteUtf8), "\xEF\xBB\xBF");

  FileStoreW cleared = ab();
  saved(cleared, FileStoreW::kWriteUtf8 | FileStoreW::kWriteClearAfter);
  EXPECT_EQ(cleared.lines.inarray, 0u);
}

// UTF-32 asked for by name: written with its own mark, and read back with or without it, never
// taken for UTF-16 (whose mark starts UTF-32 LE's, and whose zero-byte test its ASCII passes).
TEST(FileDecode, Utf32AskedForByName) {
  struct Case {
    int codePage;
    std::string bytes;
    bool mark;
  };
  const Case cases[] = {
      {12000, std::string("\xFF\xFE\0\0" "G\0\0\0\xFC\0\0\0", 12), true},
      {12000, std::string("G\0\0\0\xFC\0\0\0", 8), false},
      {12001, std::string("\0\0\xFE\xFF" "\0\0\0G\0\0\0\xFC", 12), true},
      {12001, std::string("\0\0\0G\0\0\0\xFC", 8), false},
  };
  for (const Case& c : cases) {
    FileStoreW s;
    ASSERT_EQ(decode(s, c.bytes, c.codePage), FileStoreW::kSuccess) << c.codePage;
    EXPECT_EQ(s.decodedText.text.toU16String(), u"G\u00fc") << c.codePage << " " << c.mark;
    EXPECT_EQ(s.codePage, c.codePage);
    EXPECT_EQ(s.hasByteOrderMark, c.mark);
    FileStoreW written = storeOf({u"G\u00fc"});
    written.codePage = c.codePage;
    written.hasByteOrderMark = c.mark;
    EXPECT_EQ(saved(written, 0, u""), c.bytes) << c.codePage << " " << c.mark;
  }
}

TEST(FileWrite, UnrepresentableTextFailsAndKeepsTheOldFile) {
  TempDir dir;
  writeFileBytes(dir / "old.txt", "old");
  StrStoreW path(wide((dir / "old.txt").string()).c_str());
  FileStoreW s = storeOf({u"ok", u"\u3042"});
  EXPECT_EQ(s.saveFile(path, nullptr, FileStoreW::kWriteAnsi), -1);
  EXPECT_EQ(s.errors->code, FileStoreW::kErrUnrepresentable);
  EXPECT_EQ(readFileBytes(dir / "old.txt"), "old");
  EXPECT_EQ(s.writeFileWithMode(path, 99999, 0, nullptr, 0), -1);
  EXPECT_EQ(readFileBytes(dir / "old.txt"), "old");
  // No temporary file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST(FileWrite, AppendWritesNoMark) {
  TempDir dir;
  StrStoreW path(wide((dir / "log.txt").string()).c_str());
  FileStoreW s = ab();
  ASSERT_EQ(s.saveFile(path, nullptr, FileStoreW::kWriteUtf16Le), 0);
  ASSERT_EQ(s.saveFile(path, nullptr, FileStoreW::kWriteUtf16Le | FileStoreW::kWriteAppend), 0);
  EXPECT_EQ(readFileBytes(dir / "log.txt"),
            std::string("\xFF\xFE" "a\0\r\0\n\0b\0\r\0\n\0" "a\0\r\0\n\0b\0\r\0\n\0", 26));
}

TEST(FileWrite, WriteWithModeAndPermissions) {
  TempDir dir;
  const auto file = dir / "page.html";
  writeFileBytes(file, "old");
  ::chmod(file.c_str(), 0640);
  StrStoreW path(wide(file.string()).c_str());
  FileStoreW s = ab();
  s.hasByteOrderMark = false;
  ASSERT_EQ(s.writeFileWithMode(path, 65001, -1, u"\n", 0), 0);
  EXPECT_EQ(readFileBytes(file), "a\nb\n");
  struct stat st {};
  ::stat(file.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // A path through a symbolic link replaces the file it points at and keeps the link.
  const auto link = dir / "link.html";
  std::filesystem::create_symlink(file, link);
  ASSERT_EQ(s.writeFileWithMode(StrStoreW(wide(link.string()).c_str()), 65001, 1, nullptr, 0), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(readFileBytes(file), "\xEF\xBB\xBF" "a\r\nb\r\n");

  // A FILE that cannot take the bytes: the failure is reported, not success.
  FILE* full = std::fopen("/dev/full", "wb");
  if (full) {
    FileStoreW big;
    for (int i = 0; i < 2000; ++i) big.addText(u"0123456789012345678901234567890123456789");
    EXPECT_EQ(big.writeFileEx(full, 65001, 0, nullptr, 0), -1);
    EXPECT_EQ(big.errors->code, FileStoreW::kErrSaveWrite);
    std::fclose(full);
  }
}

TEST(FileWrite, ReadOnlyFolderFailsAndKeepsTheOldFile) {
  TempDir dir;
  ::chmod(dir.path().c_str(), 0755);
  const auto folder = dir / "ro";
  std::filesystem::create_directories(folder);
  writeFileBytes(folder / "doc.txt", "old");
  ::chmod((folder / "doc.txt").c_str(), 0666);
  ::chmod(folder.c_str(), 0555);
  const std::string path = (folder / "doc.txt").string();
  std::vector<unsigned>* waits = &g_waits;
  g_waits.clear();
  setFileRetryWaitHook(countWait);
  // Runs as an ordinary user, for whom the folder's permissions hold even when the tests run as root.
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
        FileStoreW s = ab();
        StrStoreW p(wide(path).c_str());
        bool ok = s.saveFile(p, nullptr, FileStoreW::kWriteUtf8) == -1 && s.errors &&
                  s.errors->formatted() == u"2016062100: can't open \"" + wide(path) +
                                               u"\" for writing; error 13: Permission denied";
        ok = ok && s.writeFileWithMode(p, 65001, 0, nullptr, 0) == -1 &&
             s.errors->formatted() == u"2011072604: cannot open \"" + wide(path) +
                                          u"\" for writing with mode \"wb\"; is there a write permission problem?" &&
             waits->size() == 4;
        std::_Exit(ok && readFileBytes(path) == "old" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  setFileRetryWaitHook(nullptr);
  EXPECT_EQ(readFileBytes(folder / "doc.txt"), "old");
  ::chmod(folder.c_str(), 0755);
}

TEST(FileWrite, CharactersWithoutAnExactMappingFailTheSave) {
  // ICU knows look-alikes for these (a control byte for the cent sign, plain letters for fullwidth
  // ones); writing them would change the text without a word.
  struct Case {
    int codePage;
    std::u16string text;
  };
  const Case cases[] = {
      {28592, u"price 5\u00A2"},  // cent sign
      {28592, u"\u00B6 1"},       // pilcrow
      {28592, u"\uFF21\uFF22"},   // fullwidth A B
      {1252, u"\uFF41"},          // fullwidth a
      {1252, u"\u0100"},          // A with macron
      {437, u"\u20AC"},           // euro sign
      {932, u"\u00A5"},           // yen sign (932 has only the backslash byte)
  };
  TempDir dir;
  const auto file = dir / "doc.txt";
  StrStoreW path(wide(file.string()).c_str());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    std::string bytes;
    bool lossy = false;
    EXPECT_TRUE(encodeCodePage(c.codePage, c.text, bytes, &lossy));
    EXPECT_TRUE(lossy);
    writeFileBytes(file, "old");
    FileStoreW s = storeOf({c.text.c_str()});
    EXPECT_EQ(s.writeFileWithMode(path, c.codePage, 0, nullptr, 0), -1);
    ASSERT_TRUE(s.errors);
    EXPECT_EQ(s.errors->code, FileStoreW::kErrUnrepresentable);
    EXPECT_EQ(readFileBytes(file), "old");
  }
  // What the code page holds exactly still saves, also what only its published table holds.
  FileStoreW ok = storeOf({u"\u0104\u0142 \u00A7"});
  ASSERT_EQ(ok.writeFileWithMode(path, 28592, 0, u"\n", 0), 0);
  EXPECT_EQ(readFileBytes(file), "\xA1\xB3 \xA7\n");
  FileStoreW micro = storeOf({u"5 \u00B5m"});
  ASSERT_EQ(micro.writeFileWithMode(path, 437, 0, u"\n", 0), 0);
  EXPECT_EQ(readFileBytes(file), "5 \xE6m\n");
  FileStoreW notSign = storeOf({u"\u00AC a"});
  ASSERT_EQ(notSign.writeFileWithMode(path, 852, 0, u"\n", 0), 0);
  EXPECT_EQ(readFileBytes(file), "\xAA a\n");
  FileStoreW back;
  ASSERT_EQ(load(back, file, 852), FileStoreW::kSuccess);
  EXPECT_EQ(linesOf(back), Lines{u"\u00AC a"});
}

namespace {
// Files in folder other than the given names.
std::vector<std::string> othersIn(const std::filesystem::path& folder, const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    std::string n = e.path().filename().string();
    if (std::find(names.begin(), names.end(), n) == names.end()) out.push_back(n);
  }
  return out;
}
}  // namespace

TEST(FileWrite, AFileTheUserMayNotWriteIsNotReplaced) {
  TempDir dir;
  // The folder is open to everyone, the file is read-only: a plain write fails, so must a save.
  ::chmod(dir.path().c_str(), 0777);
  const auto file = dir / "ro.txt";
  writeFileBytes(file, "old");
  ::chmod(file.c_str(), 0444);
  const std::string path = file.string();
  g_waits.clear();
  setFileRetryWaitHook(countWait);
  std::vector<unsigned>* waits = &g_waits;
  // As an ordinary user (the permission bits do not bind root).
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
        for (bool unnamed : {true, false}) {
          setUnnamedTempFilesAllowed(unnamed);
          FileStoreW s = ab();
          StrStoreW p(wide(path).c_str());
          if (s.saveFile(p, nullptr, FileStoreW::kWriteUtf8) != -1 || !s.errors ||
              s.errors->formatted() != u"2016062100: can't open \"" + wide(path) +
                                           u"\" for writing; error 13: Permission denied")
            std::_Exit(1);
          waits->clear();
          if (s.writeFileWithMode(p, 65001, 0, nullptr, 0) != -1 || s.errors->code != FileStoreW::kErrOpenWithMode ||
              waits->size() != 4)
            std::_Exit(2);
          if (readFileBytes(path) != "old") std::_Exit(4);
        }
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  setFileRetryWaitHook(nullptr);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  EXPECT_EQ(readFileBytes(file), "old");
  EXPECT_TRUE(othersIn(dir.path(), {"ro.txt"}).empty());
}

namespace {
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;
constexpr gid_t kSharedGroup = 4242;  // a group only some of the test's users are in

// Runs save in a child process as the user uid with the given groups (the first the primary
// one); the child's exit code: 0 when save gave 0, 1 when it gave -1, 3 when the identity could
// not be taken.
int saveAs(uid_t uid, const std::vector<gid_t>& groups, const std::function<int()>& save) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(groups.front()) != 0 || ::setuid(uid) != 0)
      std::_Exit(3);
    std::_Exit(save() == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

struct FileFacts {
  ino_t inode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
  nlink_t links = 0;
};
FileFacts factsOf(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return {st.st_ino, st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777), st.st_nlink};
}
}  // namespace

// Saving keeps who owns the file. Root gives the new file the old one's owner and group; a user
// who may write a file but not give a new one its owner or group writes it in place, as does
// anyone saving a file with several names; a link is followed.
TEST(FileWrite, SavingKeepsOwnerGroupLinksAndNames) {
  if (::geteuid() != 0) GTEST_SKIP() << "changing owners and acting as other users needs root";
  struct Case {
    const char* what;
    uid_t owner;
    gid_t group;
    mode_t mode;
    uid_t saver;                // who saves: 0 root, else a child as that user
    std::vector<gid_t> groups;  // the saver's groups
    bool secondName;            // the file has a second hard link
    bool sameFile;              // written in place (same inode)
  };
  const Case cases[] = {
      {"root saves a nobody-owned 0640 file", kNobody, kNoGroup, 0640, 0, {0}, false, false},
      {"root saves a file of nobody's in another group", kNobody, kSharedGroup, 0600, 0, {0}, false, false},
      {"a user saves another user's file that its group may write",
       0,
       kSharedGroup,
       0664,
       kNobody,
       {kNoGroup, kSharedGroup},
       false,
       true},
      {"a user saves an own file of a group it is not in",
       kNobody,
       0,
       0644,
       kNobody,
       {kNoGroup},
       false,
       true},
      {"a user saves an own file of another group of its own",
       kNobody,
       kSharedGroup,
       0640,
       kNobody,
       {kNoGroup, kSharedGroup},
       false,
       false},
      {"a user saves an own file of its own group",
       kNobody,
       kNoGroup,
       0600,
       kNobody,
       {kNoGroup},
       false,
       false},
      {"a file with two names, saved by its owner", kNobody, kNoGroup, 0644, kNobody, {kNoGroup}, true, true},
      {"a file with two names, saved by root", kNobody, kNoGroup, 0644, 0, {0}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    const auto backups = dir / "backups";
    std::filesystem::create_directories(backups);
    ::chmod(backups.c_str(), 0777);
    const auto file = dir / "page.html";
    writeFileBytes(file, "old text\n");
    ASSERT_EQ(::chown(file.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    const auto other = dir / "other-name.html";
    if (c.secondName) std::filesystem::create_hard_link(file, other);
    const FileFacts before = factsOf(file);

    const std::string target = file.string();
    const std::string backupFolder = backups.string();
    auto save = [&] {
      setSaveBackupFolder(backupFolder);
      FileStoreW s = storeOf({u"new text"});
      const int r = s.writeFileWithMode(StrStoreW(wide(target).c_str()), 65001, 0, u"\n", 0);
      setSaveBackupFolder(std::string());
      return r;
    };
    if (c.saver == 0)
      EXPECT_EQ(save(), 0);
    else
      ASSERT_EQ(saveAs(c.saver, c.groups, save), 0);

    EXPECT_EQ(readFileBytes(file), "new text\n");
    const FileFacts after = factsOf(file);
    EXPECT_EQ(after.owner, c.owner);
    EXPECT_EQ(after.group, c.group);
    EXPECT_EQ(after.mode, c.mode);
    EXPECT_EQ(after.inode == before.inode, c.sameFile);
    if (c.secondName) {
      EXPECT_EQ(readFileBytes(other), "new text\n");
      EXPECT_EQ(after.links, 2u);
    }
    // No temporary file beside it, no copy left in the backup folder.
    EXPECT_TRUE(othersIn(dir.path(), {"page.html", "other-name.html", "backups"}).empty());
    EXPECT_TRUE(std::filesystem::is_empty(backups));
  }
}

TEST(FileWrite, InPlaceSavesThatFailLeaveTheOldText) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  TempDir dir;
  ::chmod(dir.path().c_str(), 0777);
  const auto backups = dir / "backups";
  std::filesystem::create_directories(backups);
  ::chmod(backups.c_str(), 0777);
  const auto file = dir / "shared.txt";
  const std::string oldText(100, 'o');
  writeFileBytes(file, oldText);
  ASSERT_EQ(::chown(file.c_str(), 0, kSharedGroup), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
  const std::string target = file.string();
  const std::string backupFolder = backups.string();
  const std::vector<gid_t> groups{kNoGroup, kSharedGroup};

  // A character the code page cannot hold: nothing is written.
  EXPECT_EQ(saveAs(kNobody, groups,
                   [&] {
                     FileStoreW s = storeOf({u"\u4E00"});
                     return s.writeFileWithMode(StrStoreW(wide(target).c_str()), 1252, 0, u"\n", 0) == -1 &&
                                    s.errors && s.errors->code == FileStoreW::kErrUnrepresentable
                                ? 1
                                : 0;
                   }),
            1);
  EXPECT_EQ(readFileBytes(file), oldText);

  // A write that fails half-way (the file may not grow past 4 KB): the old bytes are written back.
  EXPECT_EQ(saveAs(kNobody, groups,
                   [&] {
                     ::signal(SIGXFSZ, SIG_IGN);
                     struct rlimit limit {
                       4096, 4096
                     };
                     ::setrlimit(RLIMIT_FSIZE, &limit);
                     setSaveBackupFolder(backupFolder);
                     FileStoreW s;
                     for (int i = 0; i < 200; ++i) s.addText(std::u16string(99, u'n').c_str());
                     const bool failed =
                         s.writeFileWithMode(StrStoreW(wide(target).c_str()), 65001, 0, u"\n", 0) == -1 &&
                         s.errors && s.errors->code == FileStoreW::kErrSaveWrite &&
                         s.errors->formatted().find(u"error 27: File too large") != std::u16string::npos;
                     return failed ? 1 : 0;
                   }),
            1);
  EXPECT_EQ(readFileBytes(file), oldText);
  const FileFacts facts = factsOf(file);
  EXPECT_EQ(facts.owner, 0u);
  EXPECT_EQ(facts.group, kSharedGroup);
  EXPECT_TRUE(std::filesystem::is_empty(backups));
  EXPECT_TRUE(othersIn(dir.path(), {"shared.txt", "backups"}).empty());
}

TEST(FileWrite, ALinkToAFileNotYetThereCreatesTheFile) {
  TempDir dir;
  const auto link = dir / "link.html";
  std::filesystem::create_symlink("sub/new.html", link);
  std::filesystem::create_directories(dir / "sub");
  FileStoreW s = storeOf({u"made"});
  ASSERT_EQ(s.writeFileWithMode(StrStoreW(wide(link.string()).c_str()), 65001, 0, u"\n", 0), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(readFileBytes(dir / "sub" / "new.html"), "made\n");
}

TEST(FileWrite, ASaveKilledHalfWayLeavesTheOldOrTheNewFileAndNoLitter) {
  // A child saves two contents in turn; it is killed at random moments. The file always holds one
  // of them whole, and the next save leaves no temporary file in the folder.
  std::string first, second;
  for (int i = 0; i < 3000; ++i) {
    first += std::string(99, 'a') + "\n";
    second += std::string(99, 'b') + "\n";
  }
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed new files" : "named new files");
    TempDir dir;
    const auto file = dir / "doc.txt";
    writeFileBytes(file, first);
    const std::u16string wpath = wide(file.string());
    std::mt19937 random(12345);
    for (int round = 0; round < 12; ++round) {
      pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        setUnnamedTempFilesAllowed(unnamed);
        FileStoreW texts[2];
        for (int i = 0; i < 3000; ++i) {
          texts[0].addText(std::u16string(99, u'a').c_str());
          texts[1].addText(std::u16string(99, u'b').c_str());
        }
        StrStoreW p(wpath.c_str());
        for (unsigned k = 0;; ++k) texts[k % 2].writeFileWithMode(p, 1252, 0, u"\n", 0);
      }
      ::usleep(2000 + random() % 30000);
      ::kill(child, SIGKILL);
      int status = 0;
      ::waitpid(child, &status, 0);
      const std::string now = readFileBytes(file);
      EXPECT_TRUE(now == first || now == second) << "round " << round << ": " << now.size() << " bytes";
    }
    setUnnamedTempFilesAllowed(unnamed);
    FileStoreW last = storeOf({u"done"});
    ASSERT_EQ(last.writeFileWithMode(StrStoreW(wpath.c_str()), 1252, 0, u"\n", 0), 0);
    setUnnamedTempFilesAllowed(true);
    EXPECT_EQ(readFileBytes(file), "done\n");
    EXPECT_TRUE(othersIn(dir.path(), {"doc.txt"}).empty());
  }
}

TEST(FileWrite, LitterIsRemovedOnlyWhenItsProcessIsGone) {
  TempDir dir;
  const auto file = dir / "doc.txt";
  writeFileBytes(file, "old");
  // A process that has ended, one that runs (this one's parent stands in for it), and names that
  // are not ours.
  pid_t gone = ::fork();
  if (gone == 0) std::_Exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::string dead = ".doc.txt." + std::to_string(gone) + ".0123456789ab.tmp";
  const std::string alive = ".doc.txt." + std::to_string(::getppid()) + ".0123456789ab.tmp";
  const std::vector<std::string> kept = {alive, ".doc.txt.0123456789ab.tmp", "doc.txt.1.0123456789ab.tmp",
                                         ".doc.txt." + std::to_string(gone) + ".0123456789.tmp", "doc.txt"};
  writeFileBytes(dir / dead, "half");
  for (const auto& name : kept) writeFileBytes(dir / name, "x");
  writeFileBytes(file, "old");
  FileStoreW s = ab();
  ASSERT_EQ(s.writeFileWithMode(StrStoreW(wide(file.string()).c_str()), 65001, 0, u"\n", 0), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / dead));
  EXPECT_TRUE(othersIn(dir.path(), kept).empty());
  for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
}

TEST(FileWrite, LoadedTextWithoutMarkIsWrittenWithoutOne) {
  TempDir dir;
  writeFileBytes(dir / "u.txt", "caf\xC3\xA9\n");
  FileStoreW s;
  ASSERT_EQ(load(s, dir / "u.txt", 65001), FileStoreW::kSuccess);
  EXPECT_FALSE(s.hasByteOrderMark);
  StrStoreW path(wide((dir / "u.txt").string()).c_str());
  ASSERT_EQ(s.writeFileWithMode(path, -1, -1, u"\n", 0), 0);
  EXPECT_EQ(readFileBytes(dir / "u.txt"), "caf\xC3\xA9\n");
}

}  // namespace
