#include "core/codepages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace {

std::u16string str(const StrStoreW& s) { return s.toU16String(); }

std::string bytesOf(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

// ---- UTF-8 validation -------------------------------------------------------------------------

struct Utf8Case {
  std::string bytes;
  unsigned offset;
  const char16_t* message;  // null: well-formed
  int faultByte;
};

TEST(ValidateUtf8Bytes, ReportsFirstFaultWithItsMessageAndByte) {
  const Utf8Case cases[] = {
      {"plain ascii", 11, nullptr, 0},
      {bytesOf({0xEF, 0xBF, 0xBF}), 3, nullptr, 0},  // U+FFFF passes the byte check
      {bytesOf({0xF0, 0x9F, 0x98, 0x80, 0x41}), 5, nullptr, 0},
      {bytesOf({0xFF}), 0, u"Expecting bytes in the following ranges: 00..7F C2..F4.", 1},
      {bytesOf({0x41, 0xC0, 0x80}), 1, u"Expecting bytes in the following ranges: 00..7F C2..F4.", 1},
      {bytesOf({0x41, 0x80}), 1, u"Expecting bytes in the following ranges: 00..7F C2..F4.", 1},
      {bytesOf({0x41, 0xE0, 0x80, 0x41}), 1, u"After a first byte of E0, expecting a 2nd byte between A0 and BF.", 2},
      {bytesOf({0x41, 0xE0, 0x80}), 1, u"After a first byte of E0, expecting two following bytes.", 1},
      {bytesOf({0xE0, 0xA0, 0x41}), 0, u"After a first byte of E0, expecting a 3nd byte between 80 and BF.", 3},
      {bytesOf({0xC3}), 0, u"After a first byte between C2 and DF, expecting a 2nd byte.", 1},
      {bytesOf({0xC3, 0x41}), 0, u"After a first byte between C2 and DF, expecting a 2nd byte between 80 and BF", 2},
      {bytesOf({0xE5, 0x41, 0x80}), 0, u"After a first byte between E1 and EC, expecting the 2nd byte between 80 and BF.",
       2},
      {bytesOf({0xED, 0xA0, 0x80}), 0, u"After a first byte of ED, expecting 2nd byte between 80 and 9F.", 2},
      {bytesOf({0xEE, 0x80}), 0, u"After a first byte between EE and EF, two following bytes.", 1},
      {bytesOf({0xEF, 0x80, 0xC0}), 0, u"After a first byte between EE and EF, expecting 3rd byte between 80 and BF.",
       3},
      {bytesOf({0xF0, 0x80, 0x80, 0x80}), 0, u"After a first byte of F0, expecting 2nd byte between 90 and BF.", 2},
      {bytesOf({0xF0, 0x90, 0x80}), 0, u"After a first byte of F0, expecting three following bytes.", 1},
      {bytesOf({0xF2, 0x80, 0x80, 0x41}), 0,
       u"After a first byte of F1, F2, or F3, expecting a 4th byte between 80 and BF.", 4},
      {bytesOf({0xF4, 0x90, 0x80, 0x80}), 0, u"After a first byte of F4, expecting 2nd byte between 80 and 8F.", 2},
      {bytesOf({0xF5, 0x80, 0x80, 0x80}), 0, u"Expecting bytes in the following ranges: 00..7F C2..F4.", 1},
  };
  for (const auto& c : cases) {
    const char16_t* message = u"unset";
    int faultByte = -1;
    unsigned offset = validateUtf8Bytes(reinterpret_cast<const unsigned char*>(c.bytes.data()),
                                        static_cast<unsigned>(c.bytes.size()), &message, &faultByte);
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(offset, c.offset);
    if (c.message) {
      ASSERT_NE(message, nullptr);
      EXPECT_EQ(std::u16string(message), c.message);
    } else {
      EXPECT_EQ(message, nullptr);
    }
    EXPECT_EQ(faultByte, c.faultByte);
  }
}

// ---- Document checks ----------------------------------------------------------------------------

bool check(const std::string& bytes, int codePage, unsigned options, EncodingCheckRequest& r) {
  r.bytes = reinterpret_cast<const unsigned char*>(bytes.data());
  r.byteCount = static_cast<int>(bytes.size());
  r.codePage = codePage;
  r.options = options;
  return checkDocumentEncoding(r);
}

TEST(CheckDocumentEncoding, Utf8FaultTextNamesPositionAndMessage) {
  EncodingCheckRequest r;
  std::string doc = bytesOf({0xFF, 0x41});
  EXPECT_FALSE(check(doc, 65001, 0, r));
  ASSERT_TRUE(r.error);
  EXPECT_EQ(r.error->formatted(),
            u"UTF-8 encoding problem found. Found bad byte(s) at position 0. Expecting bytes in the following ranges: "
            u"00..7F C2..F4.");

  EncodingCheckRequest omit;
  std::string later = "abc" + bytesOf({0xE0, 0x80, 0x41});
  EXPECT_FALSE(check(later, 65001, EncodingCheckRequest::checkOmitPrefix, omit));
  EXPECT_EQ(omit.error->formatted(),
            u"Found bad byte(s) at position 3. After a first byte of E0, expecting a 2nd byte between A0 and BF.");

  EncodingCheckRequest good;
  EXPECT_TRUE(check("caf\xC3\xA9", 65001, 0, good));
  EXPECT_FALSE(good.error);
}

TEST(CheckDocumentEncoding, ARepeatedCheckDropsTheEarlierError) {
  EncodingCheckRequest r;
  std::string bad = bytesOf({0xFF});
  EXPECT_FALSE(check(bad, 65001, 0, r));
  std::string good = "ok";
  EXPECT_TRUE(check(good, 65001, 0, r));
  EXPECT_FALSE(r.error);
}

TEST(CheckDocumentEncoding, GzippedBytesGetTheGzipText) {
  for (int codePage : {65001, 1252}) {
    EncodingCheckRequest r;
    std::string gz = bytesOf({0x1F, 0x8B, 0x08, 0x00, 0xFF, 0x03});
    EXPECT_FALSE(check(gz, codePage, 0, r));
    EXPECT_EQ(r.error->formatted(),
              u"There appears to be a problem with this document's encoding. It looks like this document is gzipped "
              u"(is it gzipped twice?).");
  }
}

TEST(CheckDocumentEncoding, NulBytesFailOnlyForTheCheckedCodePages) {
  std::string doc("a\0b", 3);
  for (int codePage : {0, 1252, 1251, 20127, 28591, 28605}) {
    EncodingCheckRequest r;
    EXPECT_FALSE(check(doc, codePage, 0, r)) << codePage;
    EXPECT_EQ(r.findings, unsigned(EncodingCheckRequest::foundNulBytes));
    EXPECT_EQ(r.error->formatted(), u"The document contains one or more NULL bytes.");
  }
  for (int codePage : {1250, 1200, 28602, 932}) {
    EncodingCheckRequest r;
    EXPECT_TRUE(check(doc, codePage, 0, r)) << codePage;
    EXPECT_EQ(r.findings, 0u);
  }
}

TEST(CheckDocumentEncoding, RepairReplacesBadSequencesAndKeepsTheMessage) {
  EncodingCheckRequest r;
  std::string doc = "A" + bytesOf({0xFF}) + "B";
  EXPECT_TRUE(check(doc, 65001, EncodingCheckRequest::checkRepairUtf8, r));
  ASSERT_TRUE(r.convertedStream);
  MemoryStream* result = r.getResultStream();
  ASSERT_EQ(result, r.convertedStream.get());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(result->memory()), result->size()), "A\xEF\xBF\xBD" "B");
  ASSERT_TRUE(r.error);  // the finding stays on record
  EXPECT_NE(r.error->formatted().find(u"position 1"), std::u16string::npos);
}

TEST(CheckDocumentEncoding, ReadsStreamsAndFiles) {
  orvane::test::TempDir dir;
  orvane::test::writeFileBytes(dir / "doc.htm", "ok" + bytesOf({0xC3}));
  std::u16string name = (dir / "doc.htm").u16string();
  EncodingCheckRequest r;
  r.fileName = name.c_str();
  r.codePage = 65001;
  EXPECT_FALSE(checkDocumentEncoding(r));
  ASSERT_TRUE(r.loadedStream);
  EXPECT_EQ(r.loadedStream->size(), 3u);
  EXPECT_EQ(r.getResultStream(), r.loadedStream.get());

  MemoryStream caller;
  caller.write("fine", 4);
  EncodingCheckRequest s;
  s.sourceStream = &caller;
  s.fileName = name.c_str();  // the stream goes first
  s.codePage = 65001;
  EXPECT_TRUE(checkDocumentEncoding(s));
  EXPECT_FALSE(s.loadedStream);

  std::u16string missing = (dir / "missing.htm").u16string();
  EncodingCheckRequest m;
  m.fileName = missing.c_str();
  m.codePage = 65001;
  EXPECT_THROW(checkDocumentEncoding(m), Exception);
}

TEST(DocumentBytes, SmallHelpers) {
  const unsigned char withNul[] = {1, 2, 0, 3};
  EXPECT_TRUE(containsNulByte(withNul, 4));
  EXPECT_FALSE(containsNulByte(withNul, 2));
  EXPECT_FALSE(containsNulByte(nullptr, 4));

  std::u16string late(1100, u'x');
  late[1050] = u' ';
  EXPECT_FALSE(hasSpaceInFirst1024(late.data(), static_cast<unsigned>(late.size())));
  late[1023] = u' ';
  EXPECT_TRUE(hasSpaceInFirst1024(late.data(), static_cast<unsigned>(late.size())));
  EXPECT_FALSE(hasSpaceInFirst1024(late.data(), 1000));
  EXPECT_FALSE(hasSpaceInFirst1024(nullptr, 10));

  char16_t units[] = {0x4100, 0x00FE};
  swapBytes16(units, 2);
  EXPECT_EQ(units[0], 0x0041);
  EXPECT_EQ(units[1], 0xFE00);
}

// ---- Charset names ------------------------------------------------------------------------------

TEST(CharsetNames, MapBothWays) {
  EXPECT_EQ(charsetTableCount, 31u);
  const std::pair<const char16_t*, int> toCodePage[] = {
      {u"utf-8", 65001},       {u"UTF-8", 65001},  {u"Utf-16", 1201}, {u"utf-16LE", 1200}, {u"utf16", -1},
      {u"Shift_JIS", 932},     {u"iso-8859-15", 28605}, {u"windows-1258", 1258}, {u"latin1", -1}, {u"", -1},
  };
  for (auto [name, cp] : toCodePage) EXPECT_EQ(charsetToCodePage(name), cp) << testing::PrintToString(name);
  EXPECT_EQ(charsetToCodePage(nullptr), -1);

  EXPECT_EQ(std::u16string(codePageToCharset(1200)), u"utf-16le");
  EXPECT_EQ(std::u16string(codePageToCharset(1201)), u"utf-16");
  EXPECT_EQ(std::u16string(codePageToCharset(12001)), u"utf-32");
  EXPECT_EQ(std::u16string(codePageToCharset(932)), u"shift-jis");
  EXPECT_EQ(codePageToCharset(1), nullptr);
}

TEST(CharsetNames, ExtractCharsetValue) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"text/html; charset=UTF-8", u"UTF-8"},
      {u"text/html; CHARSET=iso-8859-1; x=y", u"iso-8859-1"},
      {u"text/html; charset=Shift_JIS", u"Shift_JIS"},
      {u"text/html; charset=\"utf-8\"", u"utf-8"},
      {u"text/html; charset='x-mac-roman' ", u"x-mac-roman"},
      {u"text/html; charset=windows-1252;q=1", u"windows-1252"},
      {u"text/html; charset=<script>", u""},
      {u"text/html", u""},
  };
  for (auto [text, value] : cases) {
    StrStoreW out(u"old");
    extractCharsetValue(out, text);
    EXPECT_EQ(str(out), value) << testing::PrintToString(text);
  }
}

// ---- Conversions --------------------------------------------------------------------------------

TEST(CodePages, EveryKnownCodePageHasAConverter) {
  const int known[] = {0,     37,    437,   500,   737,   775,   850,   852,   855,   857,   858,   860,
                       861,   862,   863,   864,   865,   866,   869,   874,   932,   936,   949,   950,
                       1026,  1047,  1200,  1201,  1250,  1251,  1252,  1253,  1254,  1255,  1256,  1257,
                       1258,  10000, 10007, 12000, 12001, 20127, 20866, 21866, 28591, 28592, 28593, 28594,
                       28595, 28596, 28597, 28598, 28599, 28600, 28601, 28603, 28604, 28605, 38598, 50220,
                       51932, 51949, 52936, 54936, 65000, 65001};
  for (int cp : known) {
    std::u16string out;
    EXPECT_TRUE(decodeCodePage(cp, "A", out)) << cp;
  }
  std::u16string out;
  EXPECT_FALSE(decodeCodePage(12345, "A", out));
  EXPECT_TRUE(codePageConverterName(12345).empty());
}

TEST(CodePages, Windows1252RoundTripsEveryByte) {
  std::string all;
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (int cp : {0, 1252}) {
    StrStoreW s;
    ASSERT_EQ(s.setStringFromCodePage(all.data(), static_cast<int64_t>(all.size()), cp, 2), 255);
    EXPECT_EQ(s.buffer[0x80 - 1], 0x20AC);  // euro sign
    EXPECT_EQ(s.buffer[0x81 - 1], 0x0081);  // undefined byte: its C1 control
    EXPECT_EQ(s.buffer[0x9D - 1], 0x009D);
    char* slot = nullptr;
    const char* back = s.getStringA(&slot, cp);
    EXPECT_EQ(std::string(back), all);
    delete[] slot;
  }
}

TEST(CodePages, IsoAndShiftJisFixtures) {
  struct Fixture {
    int codePage;
    std::string bytes;
    std::u16string text;
  };
  const Fixture fixtures[] = {
      {28591, bytesOf({0x41, 0xE9, 0xFF}), u"A\u00E9\u00FF"},
      {28592, bytesOf({0xA1, 0xB3, 0xE6}), u"\u0104\u0142\u0107"},
      {28595, bytesOf({0xB0, 0xD0, 0xEF}), u"\u0410\u0430\u044F"},
      {28597, bytesOf({0xC1, 0xE1, 0xF9}), u"\u0391\u03B1\u03C9"},
      {28599, bytesOf({0xD0, 0xDD, 0xFE}), u"\u011E\u0130\u015F"},
      {28605, bytesOf({0xA4, 0xBD}), u"\u20AC\u0153"},
      {932, bytesOf({0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA, 0xB1, 0x41}), u"\u65E5\u672C\u8A9E\uFF71A"},
      {65001, "\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u20AC\U0001F600"},
      {1200, bytesOf({0x41, 0x00, 0xAC, 0x20}), u"A\u20AC"},
      {1201, bytesOf({0x00, 0x41, 0x20, 0xAC}), u"A\u20AC"},
  };
  for (const auto& f : fixtures) {
    SCOPED_TRACE(f.codePage);
    StrStoreW s;
    EXPECT_EQ(s.setStringFromCodePage(f.bytes.data(), static_cast<int64_t>(f.bytes.size()), f.codePage, 0),
              static_cast<int64_t>(f.text.size()));
    EXPECT_EQ(str(s), f.text);
    std::string back;
    EXPECT_TRUE(encodeCodePage(f.codePage, f.text, back));
    EXPECT_EQ(back, f.bytes);
  }
}

TEST(CodePages, EncodingSubstitutesWhatTheCodePageCannotHold) {
  std::string out;
  bool lossy = false;
  EXPECT_TRUE(encodeCodePage(1252, u"a\u4E00b", out, &lossy));
  EXPECT_EQ(out, "a?b");
  EXPECT_TRUE(lossy);
  EXPECT_TRUE(encodeCodePage(1252, u"caf\u00E9", out, &lossy));
  EXPECT_FALSE(lossy);
  EXPECT_TRUE(encodeCodePage(65001, u"a\xD800" u"b", out, &lossy));  // unpaired surrogate
  EXPECT_EQ(out, "a\xEF\xBF\xBD" "b");
}

TEST(CodePages, LookAlikesAreNotExactMappings) {
  struct Case {
    int codePage;
    std::u16string text;
    std::string bytes;
    bool lossy;
  };
  const Case cases[] = {
      {28592, u"\u00A2", "?", true},                        // cent sign: no control byte 0x8D
      {28592, u"\u00B6", "?", true},                        // pilcrow: no 0x14
      {28592, u"\uFF21b", "?b", true},                      // fullwidth A: no plain A
      {1252, u"\uFF41\u0100", "??", true},                  // fullwidth a, A with macron
      {932, u"\u00A5", "?", true},                          // yen sign: not the backslash byte
      {28592, u"\u0104\u00A7", "\xA1\xA7", false},          // exact mappings
      {1252, u"\u0081\u008D\u20AC", "\x81\x8D\x80", false},  // C1 controls of the undefined bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    std::string out;
    bool lossy = !c.lossy;
    EXPECT_TRUE(encodeCodePage(c.codePage, c.text, out, &lossy));
    EXPECT_EQ(out, c.bytes);
    EXPECT_EQ(lossy, c.lossy);
  }
}

TEST(CodePages, ControlBytesOfThePcCodePagesAreThemselves) {
  // Bytes 0x00-0x7F decode as the characters of the same value and encode back.
  std::string ascii;
  std::u16string same;
  for (int b = 0; b < 0x80; ++b) {
    ascii.push_back(static_cast<char>(b));
    same.push_back(static_cast<char16_t>(b));
  }
  for (int cp : {437, 737, 775, 850, 852, 855, 857, 858, 860, 861, 862, 863, 865, 866, 869, 932, 1252, 28591}) {
    SCOPED_TRACE(cp);
    std::u16string text;
    ASSERT_TRUE(decodeCodePage(cp, ascii, text));
    EXPECT_EQ(text, same);
    std::string back;
    bool lossy = true;
    ASSERT_TRUE(encodeCodePage(cp, same, back, &lossy));
    EXPECT_EQ(back, ascii);
    EXPECT_FALSE(lossy);
  }
  // Beside other characters of those code pages.
  std::u16string text;
  ASSERT_TRUE(decodeCodePage(437, bytesOf({0x1A, 0xDB, 0x7F, 0x1C}), text));
  EXPECT_EQ(text, u"\u001A\u2588\u007F\u001C");
  ASSERT_TRUE(decodeCodePage(932, bytesOf({0x1A, 0x93, 0xFA, 0x7F}), text));
  EXPECT_EQ(text, u"\u001A\u65E5\u007F");
  std::string bytes;
  ASSERT_TRUE(encodeCodePage(866, u"\u0416\u001A\u007F", bytes));
  EXPECT_EQ(bytes, bytesOf({0x86, 0x1A, 0x7F}));
}

TEST(CodePages, PublishedMappingsHoldBothWays) {
  // ICU reads these bytes as other characters (or not at all) and knows the published ones at
  // most as fallbacks; the code pages' own tables map them both ways.
  struct Case {
    int codePage;
    unsigned char byte;
    char16_t published;
    char16_t icuReading;  // what ICU read the byte as, which now has no byte (0: none)
  };
  const Case cases[] = {
      {437, 0xE6, 0x00B5, 0x03BC},  {852, 0xAA, 0x00AC, 0},      {860, 0xE6, 0x00B5, 0x03BC},
      {861, 0xE6, 0x00B5, 0x03BC},  {862, 0xE6, 0x00B5, 0x03BC}, {863, 0xE6, 0x00B5, 0x03BC},
      {865, 0xE6, 0x00B5, 0x03BC},  {864, 0xD7, 0xFEC1, 0xFEC3}, {864, 0xD8, 0xFEC5, 0xFEC7},
      {864, 0xF1, 0x0651, 0xFE7C},  {869, 0x88, 0x00B7, 0x0387}, {869, 0xEF, 0x0384, 0x00B4},
      {1026, 0x9A, 0x00AA, 0x20BA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.codePage) + " byte " + std::to_string(c.byte));
    std::u16string text;
    ASSERT_TRUE(decodeCodePage(c.codePage, bytesOf({c.byte, c.byte}), text));
    EXPECT_EQ(text, std::u16string(2, c.published));
    std::string bytes;
    bool lossy = true;
    ASSERT_TRUE(encodeCodePage(c.codePage, text, bytes, &lossy));
    EXPECT_EQ(bytes, bytesOf({c.byte, c.byte}));
    EXPECT_FALSE(lossy);
    if (c.icuReading) {
      ASSERT_TRUE(encodeCodePage(c.codePage, std::u16string(1, c.icuReading), bytes, &lossy));
      EXPECT_EQ(bytes, "?");
      EXPECT_TRUE(lossy);
    }
  }
  // Every byte of these code pages that reads as a character writes back as itself, characters
  // outside them are still refused, and the fully defined tables of 437 and 852 read no byte as
  // U+FFFD.
  for (int cp : {437, 852, 860, 861, 862, 863, 864, 865, 869, 1026}) {
    SCOPED_TRACE(cp);
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    std::u16string text;
    ASSERT_TRUE(decodeCodePage(cp, all, text));
    ASSERT_EQ(text.size(), 256u);
    if (cp == 437 || cp == 852) {
      EXPECT_EQ(text.find(u'\uFFFD'), std::u16string::npos);
    }
    for (int b = 0; b < 256; ++b) {
      if (text[b] == 0xFFFD) continue;
      std::string back;
      bool lossy = true;
      ASSERT_TRUE(encodeCodePage(cp, text.substr(b, 1), back, &lossy));
      EXPECT_EQ(back, std::string(1, static_cast<char>(b))) << "byte " << b;
      EXPECT_FALSE(lossy);
    }
    std::string out;
    bool lossy = false;
    ASSERT_TRUE(encodeCodePage(cp, u"\u4E00\U0001F600", out, &lossy));
    EXPECT_EQ(out, "??");
    EXPECT_TRUE(lossy);
  }
}

TEST(CodePages, BadSequencesDecodeAsTheReplacementCharacter) {
  struct Case {
    int codePage;
    std::string bytes;
    std::u16string text;
  };
  const Case cases[] = {
      {932, bytesOf({0x41, 0x80, 0x42}), u"A\uFFFDB"},
      {932, bytesOf({0xA0, 0xFD}), u"\uFFFD\uFFFD"},
      {932, bytesOf({0x93}), u"\uFFFD"},  // a lead byte at the end
      {65001, bytesOf({0x41, 0xC3}), u"A\uFFFD"},
      {51932, bytesOf({0x41, 0x8E}), u"A\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codePage);
    std::u16string text;
    ASSERT_TRUE(decodeCodePage(c.codePage, c.bytes, text));
    EXPECT_EQ(text, c.text);
  }
}

TEST(CodePages, LongTextsConvertInPieces) {
  // Texts longer than a piece of conversion (a million units), with characters cut by the piece
  // boundaries: surrogate pairs, two-byte characters and the shift states of the stateful code pages.
  const std::u16string unit = u"a\u00E9\u65E5\U0001F600z\uFF71";
  std::u16string text;
  while (text.size() < 1'100'000) text += unit;
  for (int cp : {65001, 54936, 932, 50220, 65000, 1200, 12000}) {
    SCOPED_TRACE(cp);
    std::u16string source = text;
    if (cp == 932 || cp == 50220) {
      // Neither emoji nor accented letters in these, nor halfwidth katakana in ISO-2022-JP.
      for (char16_t& u : source)
        if ((u >= 0xD800 && u <= 0xDFFF) || u == 0xE9 || (cp == 50220 && u == 0xFF71)) u = u'-';
    }
    std::string bytes;
    bool lossy = true;
    ASSERT_TRUE(encodeCodePage(cp, source, bytes, &lossy));
    EXPECT_FALSE(lossy);
    std::u16string back;
    ASSERT_TRUE(decodeCodePage(cp, bytes, back));
    EXPECT_TRUE(back == source) << "round trip differs";
  }
}

TEST(SetStringFromCodePage, ByteOrderMarkFlagsAndFailures) {
  StrStoreW s;
  EXPECT_EQ(s.setStringFromCodePage("\xEF\xBB\xBF" "A", 4, 65001, 0), 1);
  EXPECT_EQ(str(s), u"A");
  EXPECT_EQ(s.setStringFromCodePage("\xEF\xBB\xBF" "A", 4, 65001, 2), 2);
  EXPECT_EQ(str(s), u"\uFEFFA");
  EXPECT_EQ(s.setStringFromCodePage("BC", 2, 65001, 1), 4);  // append
  EXPECT_EQ(str(s), u"\uFEFFABC");
  EXPECT_EQ(s.setStringFromCodePage("\xEF\xBB\xBF", 3, 65001, 0), 0);  // only a mark
  EXPECT_EQ(str(s), u"");
  s.setString(u"old");
  EXPECT_EQ(s.setStringFromCodePage("abc", 3, 12345, 0), -1);
  EXPECT_EQ(str(s), u"");
  s.setString(u"old");
  EXPECT_EQ(s.setStringFromCodePage(nullptr, 3, 65001, 0), 0);
  EXPECT_EQ(str(s), u"");
  EXPECT_EQ(s.setStringFromCodePage("a\xFF" "b", 3, 65001, 0), 3);
  EXPECT_EQ(str(s), u"a\uFFFDb");
}

TEST(GetStringA, KeepsTheSlotWhenTheBytesAreUnchanged) {
  StrStoreW s(u"caf\u00E9");
  char* slot = nullptr;
  const char* first = s.getStringA(&slot, 1252);
  EXPECT_STREQ(first, "caf\xE9");
  EXPECT_EQ(s.getStringA(&slot, 1252), first);
  const char* utf8 = s.getStringA(&slot, 65001);
  EXPECT_STREQ(utf8, "caf\xC3\xA9");
  EXPECT_EQ(slot, utf8);

  StrStoreW empty(u"");
  EXPECT_STREQ(empty.getStringA(&slot, 65001), "");
  EXPECT_EQ(slot, utf8);  // left alone
  EXPECT_THROW(s.getStringA(&slot, 12345), Exception);
  delete[] slot;
}

TEST(SetStringA, RangeRules) {
  const char* text = "hello world";
  StrStoreW s(u"old");
  s.setStringA(text, text + 4);
  EXPECT_EQ(str(s), u"hello");
  s.setStringA(text, nullptr);
  EXPECT_EQ(str(s), u"hello world");
  s.setStringA(text + 4, text);
  EXPECT_EQ(str(s), u"");
  s.setString(u"old");
  s.setStringA("", nullptr);
  EXPECT_EQ(str(s), u"");
  s.setStringA("\xE9t\xE9", nullptr);
  EXPECT_EQ(str(s), u"\u00E9t\u00E9");
}

TEST(SetStringAndStringLengthNoTerminatingNull, CopiesExactlyCountUnits) {
  const char16_t units[] = {u'a', u'b', u'c', u'd'};  // not terminated
  StrStoreW s(0, size_t(0));
  s.setStringAndStringLength_NoTerminatingNull(units, 3);
  EXPECT_EQ(str(s), u"abc");
  EXPECT_EQ(s.capacity, 4u);
  s.setString(u"xyz123");
  s.setStringAndStringLength_NoTerminatingNull(s.buffer + 3, 3);  // from its own text
  EXPECT_EQ(str(s), u"123");
  s.setStringAndStringLength_NoTerminatingNull(units, 0);
  EXPECT_EQ(str(s), u"");
}

TEST(ConvertUnicodeToUtf8, ReusesLargeEnoughBuffersAndWritesTheTerminator) {
  char* buffer = nullptr;
  int capacity = 0;
  EXPECT_EQ(StrStoreW::convertUnicodeToUtf8(u"a\u00E9\U0001F600", &buffer, &capacity, -1, 0), 1 + 2 + 4 + 1);
  EXPECT_STREQ(buffer, "a\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(capacity, 4 * 4 + 1 + 1024);
  char* before = buffer;
  EXPECT_EQ(StrStoreW::convertUnicodeToUtf8(u"xy", &buffer, &capacity, 1, 0), 2);
  EXPECT_EQ(buffer, before);
  EXPECT_STREQ(buffer, "x");
  EXPECT_EQ(StrStoreW::convertUnicodeToUtf8(u"a\xDC00", &buffer, &capacity, -1, 0), 5);
  EXPECT_STREQ(buffer, "a\xEF\xBF\xBD");
  EXPECT_EQ(StrStoreW::convertUnicodeToUtf8(nullptr, &buffer, &capacity, -1, 0), -1);
  delete[] buffer;

  char* exact = nullptr;
  int exactCapacity = 0;
  StrStoreW text(u"abc");
  EXPECT_EQ(text.toUtf8(&exact, &exactCapacity, 1), 4);
  EXPECT_EQ(exactCapacity, 13);
  delete[] exact;
}

TEST(ConvertWideCharToMultiByte, ConvertsWithoutTerminator) {
  char* buffer = nullptr;
  int capacity = 0;
  EXPECT_EQ(StrStoreW::convertWideCharToMultiByte(u"\u00E9\u20AC", &buffer, 1252, &capacity, -1, 0), 2);
  EXPECT_EQ(std::string(buffer, 2), "\xE9\x80");
  EXPECT_EQ(StrStoreW::convertWideCharToMultiByte(u"x", &buffer, -1, &capacity, -1, 0), -4);
  EXPECT_EQ(StrStoreW::convertWideCharToMultiByte(nullptr, &buffer, 1252, &capacity, -1, 0), -1);
  EXPECT_EQ(StrStoreW::convertWideCharToMultiByte(u"x", &buffer, 12345, &capacity, -1, 0), 0);
  delete[] buffer;
}

// ---- Characters ----------------------------------------------------------------------------------

TEST(ValidCodePointRanges, GeneratedTableHasTheExpectedShape) {
  ASSERT_EQ(validCodePointRangeCount, 639u);
  const CodePointRange first[] = {{9, 10}, {12, 13}, {32, 126}, {160, 887}, {890, 895}, {900, 906}, {908, 908},
                                  {910, 929}};
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(validCodePointRanges[i].start, first[i].start);
    EXPECT_EQ(validCodePointRanges[i].end, first[i].end);
  }
  EXPECT_EQ(validCodePointRanges[22].start, 0x800u);
  const CodePointRange last[] = {{0x2F800, 0x2FA1D}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(validCodePointRanges[635 + i].start, last[i].start);
    EXPECT_EQ(validCodePointRanges[635 + i].end, last[i].end);
  }
  for (size_t i = 1; i < validCodePointRangeCount; ++i)
    EXPECT_GT(validCodePointRanges[i].start, validCodePointRanges[i - 1].end + 1) << i;

  buildValidCharTable();
  EXPECT_EQ(validCharFlags[u'\t'], 1);
  EXPECT_EQ(validCharFlags[0x0B], 0);
  EXPECT_EQ(validCharFlags[0x7F], 0);
  EXPECT_EQ(validCharFlags[0xAD], 1);
  EXPECT_EQ(validCharFlags[0x378], 0);
  EXPECT_EQ(validCharFlags[0x7FA], 1);
  EXPECT_EQ(validCharFlags[0x7FF], 0);  // assigned after Unicode 9.0
}

TEST(ReplaceInvalidCharacters, ReplacesUnitsOutsideTheTables) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"a\u0001\xD800" u"b", u"a??b"},
      {u"\U0001F600", u"\U0001F600"},          // a correct pair stays
      {u"x\uFFFEy\uFFFF", u"x?y?"},
      {u"\uFDD0\uFDEF\uFDCF", u"???"},         // noncharacters (U+FDCF is unassigned in 9.0)
      {u"\xDC00" u"a\xD800", u"?a?"},
      {u"\u0378\u20AC\uE000\u1F00", u"?\u20AC\uE000\u1F00"},
      {u"\u4DB5\u9FD5\u9FD6", u"\u4DB5\u9FD5?"},  // U+9FD6 came after Unicode 9.0
      {u"tab\there\r\n", u"tab\there\r\n"},
  };
  for (const auto& [in, want] : cases) {
    StrStoreW s(in);
    int count = -1;
    int total = replaceInvalidCharacters(s, &count);
    EXPECT_EQ(str(s), want) << testing::PrintToString(in);
    int expected = 0;
    for (size_t i = 0; i < in.size(); ++i) expected += in[i] != want[i];
    EXPECT_EQ(total, expected);
    EXPECT_EQ(count, expected);
  }
  StrStoreW none(0, size_t(0));
  EXPECT_EQ(replaceInvalidCharacters(none, nullptr), 0);
}

TEST(LookupHtmlEntity, FindsEveryRowCaseSensitively) {
  ASSERT_EQ(htmlNamedReferenceCount, 2125u);
  EXPECT_EQ(std::u16string(htmlNamedReferences[0].name), u"AElig");
  EXPECT_EQ(std::u16string(htmlNamedReferences[htmlNamedReferenceCount - 1].name), u"zwnj");
  for (size_t i = 0; i < htmlNamedReferenceCount; ++i)
    ASSERT_EQ(lookupHtmlEntity(htmlNamedReferences[i].name), htmlNamedReferences[i].text)
        << testing::PrintToString(std::u16string(htmlNamedReferences[i].name));

  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"sup2", u"\u00B2"},    {u"sup", u"\u2283"},   {u"sup1", u"\u00B9"}, {u"emsp", u"\u2003"},
      {u"emsp13", u"\u2004"},  {u"amp", u"&"},        {u"AMP", u"&"},       {u"NotEqualTilde", u"\u2242\u0338"},
      {u"Afr", u"\U0001D504"}, {u"NewLine", u"\n"},
  };
  for (auto [name, text] : cases) {
    const char16_t* found = lookupHtmlEntity(name);
    ASSERT_NE(found, nullptr) << testing::PrintToString(name);
    EXPECT_EQ(std::u16string(found), text);
  }
  EXPECT_EQ(lookupHtmlEntity(u"Amp"), nullptr);
  EXPECT_EQ(lookupHtmlEntity(u"amp;"), nullptr);
  EXPECT_EQ(lookupHtmlEntity(u""), nullptr);
  EXPECT_EQ(lookupHtmlEntity(nullptr), nullptr);

  size_t legacy = 0;
  while (htmlLegacyEntityNames[legacy][0]) ++legacy;
  EXPECT_EQ(legacy, 106u);
}

// ---- Domain names ---------------------------------------------------------------------------------

TEST(CheckDomainName, ConvertsLabelsAndKeepsAsciiOnes) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"b\u00FCcher.example", u"xn--bcher-kva.example"},
      {u"www.example.com", u"www.example.com"},
      {u"WWW.Example.COM", u"www.example.com"},
      {u"\u00E9t\u00E9\u3002fr", u"xn--t-9fab.fr"},  // ideographic full stop separates labels
      {u"xn--bcher-kva.example", u"xn--bcher-kva.example"},
      {u"example.com.", u"example.com."},            // the root label of a fully qualified name
      {u"a_b.example", u"a_b.example"},
  };
  for (auto [in, want] : cases) {
    StrStoreW out;
    ErrorStoreW* error = nullptr;
    EXPECT_TRUE(checkDomainName(out, in, false, true, &error)) << testing::PrintToString(in);
    EXPECT_EQ(str(out), want);
    EXPECT_EQ(error, nullptr);
    delete error;
  }
}

TEST(CheckDomainName, FailuresAddTheirMessage) {
  std::u16string label64(64, u'a');
  std::u16string long254;
  while (long254.size() < 254) long254 += u"abcdefghi.";
  long254.resize(254);
  if (long254.back() == u'.') long254.back() = u'x';
  const std::pair<std::u16string, const char16_t*> cases[] = {
      {u"a..b", u"domain contains a label of 0 length (perhaps an invalid '..' sequence)"},
      {u"", u"domain contains a label of 0 length (perhaps an invalid '..' sequence)"},
      {label64 + u".com", u"domain contains a label greater than 63 characters"},
      {long254, u"domain length (excluding root label and its dot) exceeds 253 characters"},
      {u"xn--a-ecp.ru", u"error in domain name"},  // broken punycode
      {u"a\uFFFFb.com", u"error in domain name"},
  };
  for (const auto& [in, message] : cases) {
    StrStoreW out(u"old");
    ErrorStoreW* error = nullptr;
    EXPECT_FALSE(checkDomainName(out, in.c_str(), false, true, &error)) << testing::PrintToString(in);
    EXPECT_EQ(str(out), u"");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->formatted(), message);
    delete error;
  }
  // Without the length checks the same names pass; with no record pointer nothing is recorded.
  StrStoreW out;
  EXPECT_TRUE(checkDomainName(out, (label64 + u".com").c_str(), false, false, nullptr));
  EXPECT_TRUE(checkDomainName(out, u"a..b", false, false, nullptr));
  EXPECT_EQ(str(out), u"a..b");
  // The STD3 rules refuse characters that plain names allow, and an existing record is added to.
  ErrorStoreW* error = new ErrorStoreW();
  error->setError(0, u"first");
  EXPECT_FALSE(checkDomainName(out, u"a_b.example", true, true, &error));
  EXPECT_EQ(error->formatted(), u"first; error in domain name");
  delete error;
}

TEST(DomainNameToUnicode, AsciiFormsBecomeUnicode) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"xn--bcher-kva.example", u"b\u00FCcher.example"},
      {u"www.example.com", u"www.example.com"},
      {u"WWW.Example.COM", u"www.example.com"},
      {u"127.0.0.1", u"127.0.0.1"},
  };
  for (auto [in, want] : cases) {
    StrStoreW out;
    EXPECT_TRUE(domainNameToUnicode(out, in)) << testing::PrintToString(std::u16string(in));
    EXPECT_EQ(str(out), want);
  }
  StrStoreW out(u"old");
  EXPECT_FALSE(domainNameToUnicode(out, u"xn--a-ecp.ru"));  // broken punycode
  EXPECT_EQ(str(out), u"");
}

}  // namespace
