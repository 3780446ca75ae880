// Reading a file whole and decoding its bytes: what the engine reads of a page before it checks it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "files.h"
#include "tests/support/testsupport.h"
#include "textdecode.h"

namespace qelengine {
namespace {

using orvane::test::TempDir;

QString pathOf(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

TEST(EngineFiles, AFileIsReadWholeAndOnlyARegularFileIsRead) {
  TempDir dir;
  std::string big(300 * 1024 + 7, 'a');
  for (size_t k = 0; k < big.size(); k += 997) big[k] = static_cast<char>(k % 256);  // NUL and high bytes too
  for (const std::string& bytes : {std::string(), std::string("x"), std::string("a\0b\r\n", 5), big}) {
    orvane::test::writeFileBytes(dir / "page.html", bytes);
    QByteArray read("left over");
    ASSERT_TRUE(readWholeFile(pathOf(dir / "page.html"), &read));
    EXPECT_EQ(read.toStdString(), bytes);
  }
  QByteArray untouched("kept");
  EXPECT_FALSE(readWholeFile(pathOf(dir / "missing.html"), &untouched));
  EXPECT_FALSE(readWholeFile(pathOf(dir.path()), &untouched));
  // A named pipe with no writer is refused at once: opening it must not wait for one.
  ASSERT_EQ(::mkfifo((dir / "pipe.html").c_str(), 0600), 0);
  EXPECT_FALSE(readWholeFile(pathOf(dir / "pipe.html"), &untouched));
  EXPECT_EQ(untouched, QByteArray("kept"));
}

TEST(EngineFiles, TheSizeLimitHoldsForWhatIsReadNotOnlyForTheSizeFirstSeen) {
  // A file of the system's own whose size says 0 grows as it is read, as a file written meanwhile
  // would: the limit stops the read there too.
  QByteArray bytes("kept");
  struct stat status {};
  EXPECT_EQ(readRegularFile(QStringLiteral("/proc/self/maps"), 16, &bytes, &status), FileRead::TooLarge);
  EXPECT_EQ(bytes, QByteArray("kept"));
  EXPECT_EQ(readRegularFile(QStringLiteral("/proc/self/maps"), -1, &bytes, &status), FileRead::Read);
  EXPECT_GT(bytes.size(), 16);
  TempDir dir;
  orvane::test::writeFileBytes(dir / "page.html", std::string(16, 'a'));
  EXPECT_EQ(readRegularFile(pathOf(dir / "page.html"), 16, &bytes, &status), FileRead::Read);
  EXPECT_EQ(bytes.size(), 16);
  orvane::test::writeFileBytes(dir / "page.html", std::string(17, 'a'));
  EXPECT_EQ(readRegularFile(pathOf(dir / "page.html"), 16, &bytes, &status), FileRead::TooLarge);
}

TEST(EngineFiles, Utf8IsDecodedTheSameWhereverItsSequencesFallInTheText) {
  // ASCII is decoded many bytes at a time: a sequence or a bad byte at any place of a block, or
  // across two blocks, must come out as it does alone.
  const std::string pieces[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\n"};
  for (const std::string& piece : pieces) {
    for (size_t at = 0; at < 40; ++at) {
      SCOPED_TRACE(testing::Message() << "piece of " << piece.size() << " bytes at " << at);
      const std::string bytes = std::string(at, 'a') + piece + std::string(37, 'b') + piece;
      const DecodedText d = decodeBytes(QByteArray::fromStdString(bytes), 65001, QByteArray());
      EXPECT_EQ(QString::fromStdU16String(d.text), QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())));
      EXPECT_EQ(d.badLine, 0);
    }
  }
  for (size_t at = 0; at < 40; ++at) {
    SCOPED_TRACE(testing::Message() << "bad byte at " << at);
    const std::string bytes = std::string(at, 'a') + "\xFF" + std::string(20, 'b') + "\xC3\xA9";
    const DecodedText d = decodeBytes(QByteArray::fromStdString(bytes), 65001, QByteArray());
    EXPECT_EQ(d.text, std::u16string(at, u'a') + u"\uFFFD" + std::u16string(20, u'b') + u"\u00E9");
    EXPECT_EQ(d.badLine, 1);
    EXPECT_EQ(d.badColumn, static_cast<int32_t>(at) + 1);
    EXPECT_EQ(d.badByte, 0xFF);
  }
}

TEST(EngineFiles, TheIndexMadeWhileDecodingIsTheOneALookOverTheTextMakes) {
  // Long pages, with what the index notes near their start and far in.
  const std::string line = "<p class=\"x\">caf\xC3\xA9 \xF0\x9F\x98\x80 text</p>\n";
  std::string many;
  while (many.size() < 20000) many += line;
  const std::string pieces[] = {"", "\n", "\r\n", std::string(1, '\0'), "<?php x ?>", "<?xml-stylesheet?>", "<", "?"};
  for (const std::string& piece : pieces) {
    for (const size_t at : {size_t{0}, size_t{4095}, size_t{4096}, size_t{8191}, size_t{12000}}) {
      SCOPED_TRACE(testing::Message() << "piece \"" << piece << "\" at " << at);
      std::string bytes = std::string(at, 'a') + piece + many;
      bytes.insert(std::min(bytes.size(), at + 4096), piece);
      for (const bool declared : {true, false}) {
        const DecodedText d = decodeBytes(QByteArray::fromStdString(bytes), declared ? 65001 : -1, QByteArray(), true);
        ASSERT_TRUE(d.index.has_value());
        TextIndex looked;
        looked.add(d.text.data(), 0, d.text.size());
        EXPECT_EQ(d.index->changing, looked.changing);
        if (looked.changing) continue;
        EXPECT_EQ(d.index->questionAfterLt, looked.questionAfterLt);
        EXPECT_EQ(d.index->lineStarts, looked.lineStarts);
        // Taken whole with the decoder's index or its own, the text is indexed alike.
        std::u16string a = d.text, b = d.text;
        TextIndex known = *d.index;
        const std::optional<SourceText> withKnown = SourceText::takeUnchanged(a, &known);
        const std::optional<SourceText> alone = SourceText::takeUnchanged(b);
        ASSERT_EQ(withKnown.has_value(), alone.has_value());
        // Taken whole exactly when the line constructor would build this very text (no PHP opened).
        EXPECT_EQ(alone.has_value(), SourceText(lineViews(d.text)).text() == d.text);
        if (!alone) continue;
        EXPECT_EQ(withKnown->lineCount(), alone->lineCount());
        EXPECT_EQ(withKnown->lines(), alone->lines());
      }
    }
  }
  // Other encodings and callers that do not ask get no index.
  EXPECT_FALSE(decodeBytes("caf\xE9", -1, QByteArray(), true).index.has_value());
  EXPECT_FALSE(decodeBytes("abc", 65001, QByteArray()).index.has_value());
}

// UTF-8 decoded one byte at a time, one U+FFFD for each maximal bad sequence: what the decoder must
// give however it takes the bytes. `firstBadUnit`: where the first U+FFFD stands, or npos.
struct Decoded {
  std::u16string text;
  size_t firstBad = std::string::npos;
  size_t firstBadUnit = std::string::npos;
};
Decoded decodeByteByByte(const std::string& bytes) {
  Decoded d;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char c = b[i];
    const int need = c < 0x80 ? 0 : c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : -1;
    char32_t cp = need > 0 ? c & (0x3F >> need) : c;
    size_t k = i + 1;
    for (int n = 0; n < need && k < bytes.size(); ++n, ++k) {
      const unsigned char lower = n > 0 ? 0x80 : c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
      const unsigned char upper = n > 0 ? 0xBF : c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
      if (b[k] < lower || b[k] > upper) break;
      cp = (cp << 6) | (b[k] & 0x3F);
    }
    if (need < 0 || k - i != static_cast<size_t>(need) + 1) {
      if (d.firstBad == std::string::npos) d.firstBad = i, d.firstBadUnit = d.text.size();
      d.text += u'\uFFFD';
      i = std::max(k, i + 1);
      continue;
    }
    if (cp >= 0x10000) {
      d.text += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      d.text += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      d.text += static_cast<char16_t>(cp);
    }
    i = k;
  }
  return d;
}

// The decoder finds the index in the same pass as it widens the bytes, sixty-four at a time where
// they are ASCII and one at a time elsewhere: the text, the first bad byte and the index must be what the
// bytes decoded one by one and a look over the text give, wherever the pieces fall.
TEST(EngineFiles, DecodingWithTheIndexGivesWhatDecodingAndALookOverTheTextGive) {
  const auto check = [](const std::string& bytes) {
    SCOPED_TRACE(testing::Message() << "bytes \"" << QByteArray::fromStdString(bytes).toPercentEncoding("<?") .toStdString() << "\"");
    const bool bom = bytes.rfind("\xEF\xBB\xBF", 0) == 0;
    const Decoded expected = decodeByteByByte(bom ? bytes.substr(3) : bytes);
    const DecodedText d = decodeBytes(QByteArray::fromStdString(bytes), 65001, QByteArray(), true);
    ASSERT_EQ(d.text, expected.text);
    EXPECT_EQ(decodeBytes(QByteArray::fromStdString(bytes), 65001, QByteArray()).text, expected.text);
    if (expected.firstBad == std::string::npos) {
      EXPECT_EQ(d.badLine, 0);
    } else {
      EXPECT_EQ(d.badByte, static_cast<uint8_t>(bytes[(bom ? 3 : 0) + expected.firstBad]));
      int32_t line = 1;
      size_t lineStart = 0;
      for (size_t k = 0; k < expected.firstBadUnit; ++k) {
        if (expected.text[k] == u'\n' || (expected.text[k] == u'\r' && expected.text[k + 1] != u'\n')) ++line, lineStart = k + 1;
      }
      EXPECT_EQ(d.badLine, line);
      EXPECT_EQ(d.badColumn, static_cast<int32_t>(expected.firstBadUnit - lineStart) + 1);
    }
    ASSERT_TRUE(d.index.has_value());
    TextIndex looked;
    looked.add(d.text.data(), 0, d.text.size());
    EXPECT_EQ(d.index->changing, looked.changing);
    if (looked.changing) return;  // the text is not taken whole: nothing else is read
    EXPECT_EQ(d.index->questionAfterLt, looked.questionAfterLt);
    EXPECT_EQ(d.index->lineStarts, looked.lineStarts);
    // The '<' and '=' the scan would count.
    ASSERT_TRUE(d.index->counted.has_value());
    const TagsAndEquals counted = countTagsAndEquals(d.text);
    EXPECT_EQ(d.index->counted->lts, counted.lts);
    EXPECT_EQ(d.index->counted->equals, counted.equals);
  };

  for (size_t n = 0; n <= 140; ++n) {
    std::string plain, marked;
    for (size_t k = 0; k < n; ++k) plain += "abc\nde<f?g="[k % 11], marked += "x<?\n"[k % 4];
    check(plain);
    check(marked);
  }
  const std::string run(130, 'a');
  for (const size_t at : {0, 15, 16, 17, 31, 32, 62, 63, 64, 65, 127, 129}) {
    for (const std::string& piece : {std::string("\n"), std::string("\r"), std::string(1, '\0'), std::string("\r\n"), std::string("<?"),
                                     std::string("\xF0\x9F\x98\x80"), std::string("\xC3\xA9"), std::string("\xFF")}) {
      check(run.substr(0, at) + piece + run.substr(at));
      check(run.substr(0, at) + piece);
    }
  }
  const std::string cases[] = {
      "",
      "\xEF\xBB\xBF",
      "\xEF\xBB\xBF<?x\n",
      std::string(63, 'a') + "<?" + std::string(80, 'b'),         // '<' ends a block, '?' begins the next
      std::string(63, 'a') + "<?",                                 // ... and is in the bytes left over
      std::string(31, 'a') + "<?\xC3\xA9" + std::string(80, 'b'),  // the block that holds them ends in a sequence
      std::string(10, 'a') + "<\xC3\xA9?" + std::string(80, 'b'),  // a '?' after a character after '<'
      std::string(10, 'a') + "<\xFF?" + std::string(80, 'b'),      // ... after a bad byte
      std::string(10, 'a') + "\xC3\xA9<?" + std::string(80, 'b'),  // a pair after a sequence
      std::string(20, 'a') + "\xC3\xA9<" + std::string(63, 'b') + "?",
      "\r" + std::string(70, 'a'), std::string(64, 'a') + "\r" + std::string(70, 'a'),
      "a\n\xE2\x82\xAC\n" + std::string(30, 'c') + "\n",
      "\xC3" + std::string(20, 'a'), std::string(20, 'a') + "\xC3", std::string(20, 'a') + "\xE2\x82",
      "\xED\xA0\x80 \xC0\xAF \xF4\x90\x80\x80 \xF8\x88\x80\x80\x80" + std::string(20, '\n'),
      "x\r\n" + std::string(18, 'a') + "\xFF",
  };
  for (const std::string& bytes : cases) check(bytes);

  // Random texts over pieces that fall anywhere against the blocks; half of them without any unit
  // that changes the text, so that the line starts are compared too.
  const std::string pieces[] = {"a", "abcdefghijklmno", "abcdefghijklmnopq", "\n", "<", "?", "<?", "=", "<a b=c>", "\xC3\xA9",
                                "\xE2\x82\xAC", "\xFF", "\xC3", "\xED\xA0\x80", "\xEF\xBB\xBF", "\r", std::string(1, '\0'), "\r\n",
                                "\xF0\x9F\x98\x80"};
  constexpr size_t kUnchanging = 15;  // the pieces before these
  std::mt19937 random(131);
  for (int round = 0; round < 3000; ++round) {
    const size_t kinds = round % 2 ? std::size(pieces) : kUnchanging;
    std::string bytes;
    for (size_t n = random() % 60; n > 0; --n) bytes += pieces[random() % kinds];
    check(bytes);
  }
}

// The charset a page declares is found by a scan of its head: what this pattern finds in it.
TEST(EngineFiles, TheDeclaredCharsetIsWhatThePatternFindsInTheHead) {
  const QRegularExpression pattern(
      QStringLiteral(R"((?:<meta[^>]*?charset\s*=\s*["']?|<\?xml[^>]*?encoding\s*=\s*["'])([A-Za-z0-9._:-]{1,40}))"),
      QRegularExpression::CaseInsensitiveOption);
  const auto check = [&](const std::string& bytes) {
    SCOPED_TRACE(testing::Message() << "bytes \"" << QByteArray::fromStdString(bytes).toPercentEncoding("<>=\"' ").toStdString() << "\"");
    const QByteArray b = QByteArray::fromStdString(bytes);
    const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(b.left(kCharsetHeadBytes)));
    EXPECT_EQ(declaredCharset(b), m.hasMatch() ? m.captured(1).toLatin1() : QByteArray());
  };
  const std::string cases[] = {
      "<meta charset=\"utf-8\">",
      "<!DOCTYPE html><html><head><META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; CHARSET=ISO-8859-1\">",
      "<?xml version=\"1.0\" encoding='windows-1250'?><html>",
      "<?xml version=\"1.0\" encoding=utf-8?><meta charset=koi8-r>",  // the declaration's name must be quoted
      "<meta name=x><p>charset=utf-8",                                 // not inside the element
      "<meta charset=><meta charset=\"\" charset= 'big5'>",
      "<meta data-charset=\"x\" charset =\t\"gbk\">",
      "<meta charset=" + std::string(50, 'a'),
      std::string(4090, ' ') + "<meta charset=utf-8",  // cut by the end of the head
      std::string(4080, ' ') + "<?xml encoding='" + "ab",
      "<meta\x85" "charset\xA0=\x0B\"utf-8\">", "<meta charset\x0B=\x0C\"utf-8\">",
  };
  for (const std::string& bytes : cases) check(bytes);
  const std::string pieces[] = {"<meta", "<META ", "<?xml", "<?XmL ", "<", "?", ">", "charset", "ChArSeT", "encoding", "ENCODING",
                                "=", " ", "\t", "\x0B", "\x85", "\xA0", "\"", "'", "utf-8", "x", "a.b:c_d-e", "\xC3\xA9", "/",
                                std::string(45, 'n')};
  std::mt19937 random(4096);
  for (int round = 0; round < 4000; ++round) {
    std::string bytes = round % 4 == 0 ? std::string(4050 + random() % 40, ' ') : std::string();
    for (size_t n = random() % 16; n > 0; --n) bytes += pieces[random() % std::size(pieces)];
    check(bytes);
  }
}

}  // namespace
}  // namespace qelengine
