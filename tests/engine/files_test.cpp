// Reading a file whole and decoding its bytes: what the engine reads of a page before it checks it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QByteArray>
#include <QString>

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

}  // namespace
}  // namespace qelengine
