// The line store (building from texts with line breaks, reading back, whole-store edits) and its
// read cursor with the markup tokens.
#include "core/filestorew.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::u16string>;

Lines linesOf(FileStoreW& s) {
  Lines out;
  for (unsigned i = 0; i < s.lines.inarray; ++i) {
    const char16_t* p = s.getLine(i);
    out.emplace_back(p ? p : u"");
  }
  return out;
}

void add(FileStoreW& s, const char16_t* text, unsigned flags = 0) { s.addText(text, flags); }

FileStoreW storeOf(const Lines& lines) {
  FileStoreW s;
  for (const auto& l : lines) add(s, l.c_str());
  return s;
}

std::u16string textOf(const FileStoreW& s, unsigned flags = 0) {
  StrStoreW out;
  s.getText(out, flags);
  return out.toU16String();
}

TEST(FileStoreW, AddTextCutsAtEveryKindOfLineBreak) {
  struct Case {
    const char16_t* text;
    Lines expected;
  } cases[] = {
      {u"", {u""}},
      {u"\n", {u""}},
      {u"a\n", {u"a"}},
      {u"a\nb\n", {u"a", u"b"}},
      {u"a\n\n", {u"a", u""}},
      {u"\r\n", {u""}},
      {u"a\n\rb", {u"a", u"b"}},
      {u"a\r\rb", {u"a", u"", u"b"}},
      {u"a\r\nb\rc", {u"a", u"b", u"c"}},
  };
  for (const auto& c : cases) {
    FileStoreW s;
    add(s, c.text);
    EXPECT_EQ(linesOf(s), c.expected) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
}

TEST(FileStoreW, AddTextTakesTheStringAndNullsThePointer) {
  FileStoreW s;
  StrStoreW* text = new StrStoreW(u"x");
  s.addText(&text, 0);
  EXPECT_EQ(text, nullptr);
  StrStoreW* none = nullptr;
  s.addText(&none, 0);  // a null text adds one empty line
  EXPECT_EQ(linesOf(s), (Lines{u"x", u""}));
}

TEST(FileStoreW, AddTextOfOneWholeLine) {
  // A text with an inner zero unit ends there, as everywhere else.
  FileStoreW z;
  auto* cut = new StrStoreW(0, size_t(0));
  cut->setStringAndStringLength(u"ab\0cd", 5);
  z.addText(&cut, 0);
  ASSERT_EQ(z.lines.inarray, 1u);
  EXPECT_EQ(z.lines.items[0]->length, 2u);
  EXPECT_EQ(linesOf(z), (Lines{u"ab"}));

  // An empty text is a line without a buffer; one from a roomy block keeps just its text.
  FileStoreW e;
  auto* empty = new StrStoreW(0, size_t(100));
  e.addText(&empty, 0);
  EXPECT_EQ(e.getLine(0), nullptr);
  auto* roomy = new StrStoreW(0, size_t(100));
  roomy->append(u"xy", 2);
  e.addText(&roomy, 0);
  EXPECT_EQ(linesOf(e), (Lines{u"", u"xy"}));
  EXPECT_EQ(e.lines.items[1]->buffer[2], u'\0');

  // References decoded into line breaks cut the text like written ones.
  FileStoreW r;
  add(r, u"a&#10;b&#13;&#10;c", FileStoreW::kAddDecodeReferences);
  EXPECT_EQ(linesOf(r), (Lines{u"a", u"b", u"c"}));
}

TEST(FileStoreW, OpenLastLine) {
  FileStoreW s;
  add(s, u"ab", FileStoreW::kAddLeaveOpen);
  EXPECT_EQ(s.getLineCount(), 0u);  // the open line is not finished
  EXPECT_EQ(textOf(s), u"ab");
  add(s, u"cd\nef");
  EXPECT_EQ(linesOf(s), (Lines{u"abcd", u"ef"}));
  EXPECT_EQ(s.settings[2], 0);

  for (const char16_t* first : {u"ab", u"ab "}) {
    FileStoreW j;
    add(j, first, FileStoreW::kAddLeaveOpen);
    add(j, u"cd", FileStoreW::kAddJoinWithSpace);
    EXPECT_EQ(linesOf(j), (Lines{u"ab cd"}));
  }

  FileStoreW n;
  add(n, u"x", FileStoreW::kAddLeaveOpen);
  add(n, u"y", FileStoreW::kAddStartNewLine);
  EXPECT_EQ(linesOf(n), (Lines{u"x", u"y"}));

  FileStoreW lf;
  add(lf, u"a", FileStoreW::kAddOpenUnlessLf);
  EXPECT_EQ(lf.settings[2], 1);
  add(lf, u"b\n", FileStoreW::kAddOpenUnlessLf);
  EXPECT_EQ(lf.settings[2], 0);
  EXPECT_EQ(linesOf(lf), (Lines{u"ab"}));

  // Deleting the last line leaves nothing to continue.
  FileStoreW d;
  add(d, u"z", FileStoreW::kAddLeaveOpen);
  EXPECT_TRUE(d.deleteLine(0));
  add(d, u"w");
  EXPECT_EQ(linesOf(d), (Lines{u"w"}));
}

TEST(FileStoreW, AddTextEntityFlags) {
  struct Case {
    const char16_t* text;
    unsigned flags;
    const char16_t* expected;
  } cases[] = {
      {u"&lt;b&gt; &amp;amp;", FileStoreW::kAddUnescapeBasic, u"<b> &amp;"},
      {u"&amp;lt;", FileStoreW::kAddUnescapeBasic, u"<"},
      {u"&quot;", FileStoreW::kAddUnescapeBasic, u"&quot;"},
      {u"&quot;&#65;", FileStoreW::kAddDecodeReferences | FileStoreW::kAddUnescapeBasic, u"\"A"},
  };
  for (const auto& c : cases) {
    FileStoreW s;
    add(s, c.text, c.flags);
    EXPECT_EQ(linesOf(s), (Lines{c.expected}));
  }
}

TEST(FileStoreW, GetTextJoinsWithSeparatorsOnly) {
  FileStoreW s = storeOf({u"a", u"", u"b"});
  EXPECT_EQ(textOf(s), u"a\n\nb");
  EXPECT_EQ(textOf(s, FileStoreW::kTextCrLf), u"a\r\n\r\nb");
  StrStoreW out(u"x:");
  EXPECT_EQ(s.getText(out, FileStoreW::kTextAppend), nullptr);
  EXPECT_EQ(out.toU16String(), u"x:a\n\nb");
  EXPECT_EQ(std::u16string(s.getText(out, FileStoreW::kTextReturnBuffer)), u"a\n\nb");
  FileStoreW empty;
  EXPECT_EQ(textOf(empty), u"");
}

TEST(FileStoreW, GetLineMovesTheCursor) {
  FileStoreW s = storeOf({u"a", u"b"});
  s.position = LocationRecord{-1, 1, 3};
  EXPECT_EQ(s.getLine(2), nullptr);
  EXPECT_EQ(s.position.column, 3);
  LocationRecord where;
  EXPECT_EQ(std::u16string(s.getLine(1, &where)), u"b");
  EXPECT_EQ(where.line, 2);
  EXPECT_EQ(where.column, -1);
  EXPECT_EQ(where.length, -1);
  EXPECT_EQ(s.settings[1], 2);
}

TEST(FileStoreW, WholeStoreEdits) {
  FileStoreW d = storeOf({u"a", u"", u"a", u"", u"b", u"a"});
  EXPECT_EQ(d.removeDuplicateLines(), 2u);
  EXPECT_EQ(linesOf(d), (Lines{u"a", u"", u"", u"b"}));
  EXPECT_FALSE(d.deleteLine(4));

  FileStoreW r = storeOf({u"aXa", u"b"});
  EXPECT_EQ(r.replaceAll(u"a", u"bb"), 2);
  EXPECT_EQ(linesOf(r), (Lines{u"bbXbb", u"b"}));

  FileStoreW t = storeOf({u"  a b ", u"\tc"});
  t.trimLines();
  EXPECT_EQ(linesOf(t), (Lines{u"a b", u"c"}));

  FileStoreW s = storeOf({u"b", u"B", u"a", u"", u"C"});
  s.sortLines();
  EXPECT_EQ(linesOf(s), (Lines{u"", u"B", u"C", u"a", u"b"}));
  s.sortLinesDescending();
  EXPECT_EQ(linesOf(s), (Lines{u"b", u"a", u"C", u"B", u""}));
  s.sortLinesNoCase();
  EXPECT_EQ(linesOf(s)[0], u"");
  EXPECT_EQ(linesOf(s)[4], u"C");
  s.sortLinesNoCaseDescending();
  EXPECT_EQ(linesOf(s)[0], u"C");

  EXPECT_TRUE(s.containsLine(StrStoreW(u"C")));
  EXPECT_TRUE(s.containsLine(StrStoreW(u"")));
  EXPECT_FALSE(s.containsLine(StrStoreW(u"c")));
}

TEST(FileStoreW, CopyAndClear) {
  FileStoreW a = storeOf({u"x", u"y"});
  add(a, u"z", FileStoreW::kAddLeaveOpen);
  a.errorRecord().setErrorEx(5, u"boom");
  a.codePage = 1252;
  a.position = LocationRecord{-1, 2, 2};

  FileStoreW b;
  b = a;
  EXPECT_EQ(b.position.line, 1);  // the copy's cursor is rewound
  EXPECT_EQ(linesOf(b), (Lines{u"x", u"y", u"z"}));
  EXPECT_EQ(b.settings[2], 1);  // the open line stays open in the copy
  ASSERT_NE(b.errors, nullptr);
  EXPECT_EQ(b.errors->formatted(), u"5: boom");
  EXPECT_EQ(b.codePage, 1252);
  b = b;
  EXPECT_EQ(b.lines.inarray, 3u);

  FileStoreW c(b);
  EXPECT_EQ(linesOf(c), linesOf(b));

  b.clear(FileStoreW::kClearKeepErrors);
  EXPECT_EQ(b.lines.inarray, 0u);
  EXPECT_NE(b.errors, nullptr);
  EXPECT_EQ(b.settings.count, 3u);
  EXPECT_EQ(b.settings[0], -1);
  EXPECT_EQ(b.settings[2], 0);
  EXPECT_TRUE(b.hasByteOrderMark);
  b.clear();
  EXPECT_EQ(b.errors, nullptr);

  FileStoreW target = storeOf({u"1"});
  add(target, u"2", FileStoreW::kAddLeaveOpen);
  target.appendLinesFrom(a.lines);  // the first line continues the open one
  EXPECT_EQ(linesOf(target), (Lines{u"1", u"2x", u"y", u"z"}));
}

TEST(FileStoreW, DocumentTypeHelpers) {
  EXPECT_EQ(documentTypeFromExtension(StrStoreW(u"PHP")), 1);
  EXPECT_EQ(documentTypeFromExtension(StrStoreW(u"xhtml")), 1);
  EXPECT_EQ(documentTypeFromExtension(StrStoreW(u"txt")), 7);
  EXPECT_EQ(documentTypeFromExtension(StrStoreW(u"ht")), 7);  // whole elements only
  EXPECT_EQ(documentTypeFromExtension(StrStoreW(u"")), 10);
  EXPECT_EQ(documentTypeFromMediaType(StrStoreW(u"TEXT/HTML; charset=utf-8")), 1);
  EXPECT_EQ(documentTypeFromMediaType(StrStoreW(u"text/htmlx")), 1);
  EXPECT_EQ(documentTypeFromMediaType(StrStoreW(u"text/xml")), 7);
  EXPECT_EQ(documentTypeFromMediaType(StrStoreW(0, size_t(0))), 7);
  int flag = -1;
  for (auto [cp, expected] : {std::pair{1200, 4}, {1201, 2}, {65001, 1}, {1252, 0}}) {
    encodingFlagFromCodePage(cp, &flag);
    EXPECT_EQ(flag, expected) << cp;
  }
}

// ---- The cursor ----

TEST(FileStoreCursor, MarkupTokensOfATag) {
  FileStoreW s = storeOf({u"  <a href=\"x\">"});
  s.rewind();
  EXPECT_EQ(s.skipWhitespace(), 0);
  EXPECT_EQ(s.position.line, 1);
  EXPECT_EQ(s.position.column, 3);
  StrStoreW token;
  s.readMarkupToken(token, 1);
  EXPECT_EQ(token.toU16String(), u"<");
  EXPECT_EQ(s.position.column, 4);
  std::vector<std::u16string> rest;
  for (int i = 0; i < 5; ++i) {
    s.readMarkupToken(token, 1);
    rest.push_back(token.toU16String());
  }
  EXPECT_EQ(rest, (std::vector<std::u16string>{u"a", u"href", u"=", u"x", u">"}));
  EXPECT_TRUE(s.isAtEnd());
  s.readMarkupToken(token, 1);
  EXPECT_EQ(token.toU16String(), u"");
}

TEST(FileStoreCursor, MarkupTokenKinds) {
  struct Case {
    Lines lines;
    int mode;
    const char16_t* token;
  } cases[] = {
      {{u"<!DOCTYPE html>"}, 1, u"<"},
      {{u"!DOCTYPE html>"}, 1, u"!DOCTYPE"},
      {{u"?xml version"}, 1, u"?xml"},
      {{u"!-x"}, 1, u"!"},  // no name-start character after '!'
      {{u"d\u00e9f:g.h-1 x"}, 1, u"d\u00e9f:g.h-1"},
      {{u"abc-1.5"}, 0, u"abc-1"},
      {{u"title=\"a", u"b\" x"}, 1, u"title"},
      {{u"  ", u"", u"'a", u" b'"}, 1, u"a  b"},
      {{u"\"open", u"end"}, 1, u"open end"},
  };
  for (const auto& c : cases) {
    FileStoreW s = storeOf(c.lines);
    s.rewind();
    StrStoreW token;
    s.readMarkupToken(token, c.mode);
    EXPECT_EQ(token.toU16String(), c.token);
  }
  // A value that spans lines; and one that never closes ends on the last line's terminator.
  FileStoreW q = storeOf({u"title=\"a", u"b\""});
  q.rewind();
  StrStoreW token;
  for (int i = 0; i < 3; ++i) q.readMarkupToken(token, 1);
  EXPECT_EQ(token.toU16String(), u"a b");
  EXPECT_EQ(q.position.line, 2);
  EXPECT_EQ(q.position.column, 3);

  FileStoreW open = storeOf({u"\"open", u"end"});
  open.rewind();
  open.readMarkupToken(token, 1);
  EXPECT_EQ(open.position.line, 2);
  EXPECT_EQ(open.position.column, 4);

  FileStoreW empty;
  empty.readMarkupToken(token, 1);
  EXPECT_EQ(token.toU16String(), u"");
  EXPECT_EQ(empty.position.line, -1);
}

TEST(FileStoreCursor, ReadUntilText) {
  FileStoreW s = storeOf({u"<!-- a", u"b -->c"});
  s.position = LocationRecord{-1, 1, 1};
  StrStoreExW out;
  EXPECT_EQ(s.readUntilText(out, u"-->", 0x05), 1);
  EXPECT_EQ(out.text.toU16String(), u"!-- a b ");
  EXPECT_EQ(s.position.line, 2);
  EXPECT_EQ(s.position.column, 6);
  EXPECT_EQ(s.getCurrentChar(), u'c');

  s.position = LocationRecord{-1, 1, 1};
  EXPECT_EQ(s.readUntilText(out, u"-->", 0x01), 0);
  EXPECT_EQ(out.text.toU16String(), u"");
  EXPECT_EQ(s.readUntilText(out, nullptr, 0x01), -2);
  EXPECT_EQ(s.readUntilText(out, u"-->", 0), 0);

  // Rewound (column -1): the search starts at the first character; white space collapses.
  FileStoreW w = storeOf({u"a \t b]]>rest"});
  w.rewind();
  EXPECT_EQ(w.readUntilText(&out, u"]]>", 0x03), 1);
  EXPECT_EQ(out.text.toU16String(), u"a b");
  EXPECT_EQ(w.getCurrentChar(), u'r');
}

TEST(FileStoreCursor, ReadUntilCharAndLineContent) {
  FileStoreW s = storeOf({u"a:b;c"});
  s.position = LocationRecord{-1, 1, 2};
  EXPECT_TRUE(s.restOfLineContains(u';', 1));
  EXPECT_TRUE(s.restOfLineContains(0, 1));
  EXPECT_FALSE(s.restOfLineContains(u':', 1));  // only after the cursor character
  EXPECT_FALSE(s.restOfLineContains(u';', 0));
  EXPECT_TRUE(s.restOfLineContainsText(u"b;", 1));
  EXPECT_TRUE(s.matchesAtCursor(u"", 1));
  EXPECT_FALSE(s.restOfLineContainsText(u":b", 1));
  EXPECT_EQ(s.peekNextChar(0), u'b');

  StrStoreExW out;
  EXPECT_EQ(s.readUntilChar(&out, u';', 1), 1);
  EXPECT_EQ(out.text.toU16String(), u":b");
  EXPECT_EQ(s.position.column, 4);
  EXPECT_EQ(s.getCurrentChar(), u';');
  EXPECT_EQ(s.readUntilChar(&out, u'#', 1), 0);
  EXPECT_EQ(s.position.column, -1);
}

TEST(FileStoreCursor, AdvanceIfMatches) {
  FileStoreW s = storeOf({u" />"});
  s.rewind();
  EXPECT_TRUE(s.advanceIfMatches(u"/>", 0x01));
  EXPECT_EQ(s.position.column, -1);
  EXPECT_FALSE(s.advanceIfMatches(u"/>", 0));  // the space is not skipped
  EXPECT_TRUE(s.advanceIfMatches(u"/>", 0x03));
  EXPECT_TRUE(s.isAtEnd());
  EXPECT_FALSE(s.advanceIfMatches(u"", 0x03));  // at the end of the line nothing matches
  EXPECT_FALSE(s.advanceIfMatches(nullptr, 0x03));
}

TEST(FileStoreCursor, AtEndAndWhiteSpace) {
  FileStoreW fresh;
  EXPECT_TRUE(fresh.isAtEnd());
  EXPECT_EQ(fresh.getCurrentCharPtr(), nullptr);
  fresh.clear();
  EXPECT_TRUE(fresh.isAtEnd());

  FileStoreW s = storeOf({u"a", u"b"});
  s.position = LocationRecord{-1, 2, 2};
  EXPECT_TRUE(s.getCursorState());
  s.position = LocationRecord{-1, 1, 2};
  EXPECT_FALSE(s.isAtEnd());

  FileStoreW w = storeOf({u"x  ", u"", u"  y"});
  w.position = LocationRecord{-1, 1, 2};
  EXPECT_EQ(w.skipWhitespace(), 0);
  EXPECT_EQ(w.position.line, 3);
  EXPECT_EQ(w.position.column, 3);
  const char16_t* p = w.getCurrentCharPtr();
  w.setCursorToPointer(p - 2);
  EXPECT_EQ(w.position.column, 1);
  w.setCursorToPointer(u"elsewhere");
  EXPECT_EQ(w.position.column, 1);

  FileStoreW blank = storeOf({u"a  ", u"   "});
  blank.position = LocationRecord{-1, 1, 2};
  EXPECT_EQ(blank.skipWhitespace(), 1);  // ran out of lines: the cursor stays
  EXPECT_EQ(blank.position.column, 2);
  EXPECT_EQ(blank.peekNextChar(0x01), 0);
}

TEST(FileStoreCursor, ReadLinesUntilCharOrText) {
  FileStoreW s = storeOf({u"<![CDATA[one", u"two", u"th]]>ree"});
  s.position = LocationRecord{-1, 1, 10};
  FileStoreW out;
  EXPECT_EQ(s.readLinesUntilText(&out, u"]]>", 1), 0);
  EXPECT_EQ(linesOf(out), (Lines{u"one", u"two", u"th"}));
  EXPECT_EQ(s.getCurrentChar(), u'r');

  s.position = LocationRecord{-1, 1, 1};
  EXPECT_EQ(s.readLinesUntilText(&out, u"@@", 1), -3);
  EXPECT_EQ(out.lines.inarray, 3u);  // everything to the end went in
  EXPECT_TRUE(s.isAtEnd());
  s.rewind();
  EXPECT_EQ(s.readLinesUntilText(&out, u"", 1), 0);
  EXPECT_EQ(s.readLinesUntilText(nullptr, u"x", 1), -1);
  EXPECT_EQ(s.readLinesUntilText(&out, nullptr, 1), -2);

  FileStoreW t = storeOf({u"text &amp; more", u"next <b>"});
  t.rewind();
  EXPECT_EQ(t.appendLinesInRange(&out, u'<', 0x09), 0);
  EXPECT_EQ(linesOf(out), (Lines{u"text & more", u"next "}));
  EXPECT_EQ(out.settings[2], 1);  // the part before the stop is left open
  EXPECT_EQ(t.getCurrentChar(), u'<');

  FileStoreW u = storeOf({u"no stop", u"here"});
  u.rewind();
  EXPECT_EQ(u.readLinesUntilChar(nullptr, u'<', 1), 0);
  EXPECT_TRUE(u.isAtEnd());
}

}  // namespace
