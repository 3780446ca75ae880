// Reading a file whole and decoding its bytes: what the engine reads of a page before it checks it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <optional>
#include <string>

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
  // Long enough for several of the decoder's index blocks, with what the index notes at their edges.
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

}  // namespace
}  // namespace qelengine
