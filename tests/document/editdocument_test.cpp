// Edit documents: UTF-16 positions over Scintilla's bytes, lines, marks that follow edits, undo of
// compound edits, and byte-exact load and save round trips.
#include <gtest/gtest.h>

#include <set>

#include <QString>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <Qsci/qsciscintillabase.h>

#include "document/editdocument.h"
#include "tests/app/widgettestapp.h"
#include "tests/support/testsupport.h"

namespace {

// A tab, "é", an emoji (a surrogate pair) and the three kinds of line break.
const std::u16string kFixture = u"\tcaf\u00e9 \U0001F600 x\r\nline two\nthird\rlast";

TEST(EditDocument, MarkedModifiedWithoutAChangeUntilMarkedSaved) {
  EditDocument document;
  EXPECT_FALSE(document.modified());
  document.setModified(true);
  EXPECT_TRUE(document.modified());
  document.setModified(false);
  EXPECT_FALSE(document.modified());
  document.appendLine(u"x");
  EXPECT_TRUE(document.modified());
  document.setModified(false);
  EXPECT_FALSE(document.modified());
}

TEST(EditDocument, OffsetsLinesAndColumnsAgreeWithQStringIndexing) {
  EditDocument document;
  document.setText(kFixture);
  const QString reference = QString::fromStdU16String(kFixture);
  ASSERT_EQ(document.charsCount(), reference.size());
  ASSERT_EQ(document.linesCount(), 4);
  // Line starts and lengths as QString sees them.
  const struct { int start, length; } expected[] = {{0, 10}, {12, 8}, {21, 5}, {27, 4}};
  for (int line = 0; line < 4; ++line) {
    int start = -1, length = -1;
    ASSERT_TRUE(document.getLine(line, &start, &length));
    EXPECT_EQ(start, expected[line].start) << line;
    EXPECT_EQ(length, expected[line].length) << line;
    EXPECT_EQ(QString::fromStdU16String(document.lineText(line)), reference.mid(start, length));
  }
  EXPECT_FALSE(document.getLine(4, nullptr, nullptr));
  // Every offset maps to a byte position and back, except the middle of the emoji's pair.
  for (int offset = 0; offset <= document.charsCount(); ++offset) {
    if (offset == 7) continue;
    EXPECT_EQ(document.offsetFromBytePos(document.bytePosFromOffset(offset)), offset) << offset;
  }
  EXPECT_EQ(document.lineByOffset(11), 0);  // between CR and LF still belongs to line 0
  EXPECT_EQ(document.lineByOffset(12), 1);
  EXPECT_EQ(document.lineByOffset(document.charsCount()), 3);
  EXPECT_EQ(document.text(), kFixture);
}

// Offsets and byte positions agree with the text's UTF-8 encoding at every character boundary of
// lines whose two- three- and four-byte characters stand at their starts, middles and ends (each
// offset is counted from the nearer end of its line, so each half of each line is met), over the
// three kinds of line break.
TEST(EditDocument, ByteOffsetsMatchTheUtf8EncodingFromEitherEndOfALine) {
  const std::u16string text = u"\U0001F600a\u00e9\u4e2d\u00e9\u00e9bb\U0001F600\r\n\u4e2d\u4e2dx\u00e9\U0001F600\U0001F600\n"
                              u"plain ascii line\r\U0001F600\U0001F600\u00e9";
  EditDocument document;
  document.setText(text);
  ASSERT_EQ(document.charsCount(), int(text.size()));
  int64_t bytes = 0;
  for (int offset = 0; offset <= int(text.size()); ++offset) {
    const bool midPair = offset > 0 && offset < int(text.size()) && text[size_t(offset)] >= 0xDC00 &&
                         text[size_t(offset)] <= 0xDFFF;
    if (!midPair) {
      EXPECT_EQ(document.bytePosFromOffset(offset), bytes) << offset;
      EXPECT_EQ(document.offsetFromBytePos(bytes), offset) << offset;
    }
    if (offset == int(text.size())) break;
    const char16_t c = text[size_t(offset)];
    bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : (c >= 0xD800 && c <= 0xDBFF) ? 4 : (c >= 0xDC00 && c <= 0xDFFF) ? 0 : 3;
  }
}

// The longest line agrees with getLine's lengths: line breaks of every kind left out, a character
// beyond the first plane counted as its two units, the first of equal lines kept.
TEST(EditDocument, LongestLineCountsUnitsWithoutLineBreaks) {
  const struct {
    const char* name;
    std::u16string text;
    bool any;
    int line, length;
  } cases[] = {
      {"the fixture's first line", kFixture, true, 0, 10},
      {"no text", u"", false, 0, 0},
      {"only line breaks", u"\r\n\n\r", true, 0, 0},
      {"the last line, without a break", u"ab\r\nabc\nabcd", true, 2, 4},
      {"a CR LF line is no longer for its break", u"abc\r\nabc\nab", true, 0, 3},
      {"three-byte characters are one unit", u"\u20ac\u20ac\u20ac\nabcd", true, 1, 4},
      {"a pair beyond the first plane is two", u"\U0001F600\U0001F600\nabc", true, 0, 4},
      {"the first of equal lines", u"ab\ncd\nef", true, 0, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditDocument document;
    document.setText(c.text);
    int line = -1, length = -1;
    EXPECT_EQ(document.longestLine(&line, &length), c.any);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(length, c.length);
    if (!c.any) continue;
    int start = 0, byGetLine = 0;
    ASSERT_TRUE(document.getLine(line, &start, &byGetLine));
    EXPECT_EQ(byGetLine, length);
  }
}

// Non-blank text is anything but blanks, tabs and line breaks, wherever it stands: read from the
// control's bytes in pieces, a character past the first piece counts as one at the start.
TEST(EditDocument, NonBlankTextIsAnythingButBlanksTabsAndLineBreaks) {
  const std::u16string blanks(70000, u' ');
  const struct {
    const char* name;
    std::u16string text;
    bool nonBlank;
  } cases[] = {
      {"no text", u"", false},
      {"blanks, tabs and line breaks of every kind", u" \t\r\n \n\r\t", false},
      {"a letter", u"  \n x", true},
      {"a character outside ASCII", u"\n\u00e9\n", true},
      {"a no-break space is not a blank", u" \u00a0 ", true},
      {"a pair beyond the first plane", u"\t\U0001F600", true},
      {"a letter after 70,000 blanks", blanks + u"x", true},
      {"70,000 blanks alone", blanks, false},
      {"a character read across two pieces", std::u16string(65535, u' ') + u"\u00e9", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditDocument document;
    document.setText(c.text);
    EXPECT_EQ(document.hasNonBlankText(), c.nonBlank);
  }
}

TEST(EditDocument, LoneSurrogateBecomesOneReplacementCharacter) {
  EditDocument document;
  document.setText(std::u16string(u"a") + char16_t(0xD800) + u"b");
  EXPECT_EQ(document.charsCount(), 3);
  EXPECT_EQ(document.text(), u"a\uFFFDb");
  document.insert(1, std::u16string(1, char16_t(0xDC00)));
  EXPECT_EQ(document.text(), u"a\uFFFD\uFFFDb");
}

TEST(EditDocument, AppendedLinesAndTheEmptyDocument) {
  EditDocument document;
  EXPECT_EQ(document.linesCount(), 0);
  EXPECT_EQ(document.charsCount(), 0);
  document.appendLine(u"");
  EXPECT_EQ(document.linesCount(), 1);
  document.appendLine(u"b");
  EXPECT_EQ(document.linesCount(), 2);
  EXPECT_EQ(document.text(), u"\nb");
  document.clear();
  EXPECT_EQ(document.linesCount(), 0);
}

TEST(EditDocument, UpdateBracketsSignalOnceWhenTheOutermostCloses) {
  EditDocument document;
  int emitted = 0;
  QObject::connect(&document, &EditDocument::changed, [&] { ++emitted; });
  document.beginUpdate();
  document.beginUpdate();
  document.endUpdate();
  EXPECT_EQ(emitted, 0);
  document.endUpdate();
  EXPECT_EQ(emitted, 1);
  document.endUpdate();  // unbalanced: ignored
  EXPECT_EQ(emitted, 1);
}

TEST(EditDocument, CompoundEditUndoesAsOneStepAndReadOnlyKeepsOwnEdits) {
  EditDocument document;
  document.setText(u"start");
  document.clearUndo();
  document.setModified(false);
  document.beginCompoundEdit();
  document.appendLine(u"one");
  document.appendLine(u"two");
  document.endCompoundEdit();
  EXPECT_TRUE(document.modified());
  ASSERT_TRUE(document.canUndo());
  document.undo();
  EXPECT_EQ(document.text(), u"start");
  EXPECT_FALSE(document.canUndo());
  document.redo();
  EXPECT_EQ(document.text(), u"start\none\ntwo");

  document.setReadOnly(true);
  document.appendLine(u"log");
  EXPECT_EQ(document.lineText(3), u"log");
  EXPECT_TRUE(document.readOnly());
}

TEST(EditDocument, WordSeparatorsEndWords) {
  EditDocument document;
  document.setText(u"ab_cd ef");
  auto wordEnd = [&] { return document.send(QsciScintillaBase::SCI_WORDENDPOSITION, 0, 1); };
  EXPECT_EQ(wordEnd(), 5);  // '_' belongs to words by default
  document.setWordSeparators(u"_");
  EXPECT_EQ(wordEnd(), 2);
  EXPECT_EQ(document.wordSeparators(), u"_");
  document.setWordSeparators(u"");
  EXPECT_EQ(wordEnd(), 5);
}

TEST(EditMarks, PositionMarksFollowEditsAndDieWithTheirCharacter) {
  EditDocument document;
  document.setText(u"a\nb\nc\n\u00e9target here");
  EditMarks* marks = document.createMarks();
  EditMark* mark = marks->addPositionMark(7);  // 't' of "target" on line 3
  mark->setName(u"mark0");
  mark->setData(42);
  ASSERT_EQ(mark->line(), 3);
  document.insert(0, u"x\ny\nz\n");
  EXPECT_EQ(mark->line(), 6);
  EXPECT_EQ(mark->offset(), 13);
  EXPECT_EQ(marks->find(u"mark0"), mark);
  EXPECT_EQ(marks->find(u"mark0")->data(), 42);
  // Deleting text before it moves it back; deleting its character invalidates it.
  document.deleteRange(0, 2);
  EXPECT_EQ(mark->offset(), 11);
  document.deleteRange(11, 1);
  EXPECT_FALSE(mark->isValid());
  EXPECT_EQ(mark->offset(), -1);
  EXPECT_TRUE(marks->removeByName(u"mark0"));
  EXPECT_EQ(marks->find(u"mark0"), nullptr);
}

TEST(EditMarks, LineMarksFollowTheirLine) {
  EditDocument document;
  document.setText(u"zero\none\ntwo");
  EditMarks* markers = document.createMarks();
  EditMark* first = markers->addLineMark(1);
  first->setData(1);
  EditMark* second = markers->addLineMark(1);
  second->setData(2);
  EXPECT_EQ(markers->lastLineMark(1), second);
  EXPECT_EQ(markers->lastLineMark(0), nullptr);
  document.insert(0, u"new\n");
  EXPECT_EQ(first->line(), 2);
  EXPECT_EQ(markers->lastLineMark(2), second);
  EXPECT_EQ(first->offset(), 9);
  markers->remove(second);
  EXPECT_EQ(markers->lastLineMark(2), first);
}

// The lines the marks answer are the lines that carry their markers in the control, through edits
// that insert and delete lines, split and join a CR LF pair, merge marked lines, and undo.
TEST(EditMarks, LineMarksAnswerTheControlsLinesThroughEdits) {
  EditDocument document;
  std::u16string text;
  for (int i = 0; i < 30; ++i) text += u"line " + std::u16string(1, char16_t(u'a' + i % 26)) + u"\r\n";
  document.setText(text);
  EditMarks* marks = document.createMarks();
  EditMarks* others = document.createMarks();
  for (int line = 1; line < 30; line += 3) marks->addLineMark(line)->setData(line);
  others->addLineMark(2);
  auto check = [&](const char* after) {
    SCOPED_TRACE(after);
    std::set<int> carried;
    for (int line = 0; line < document.linesCount(); ++line)
      if (document.send(QsciScintillaBase::SCI_MARKERGET, line) & (1L << EditDocument::kLineMarkMarker))
        carried.insert(line);
    std::set<int> answered;
    for (EditMarks* collection : {marks, others})
      for (int i = 0; i < collection->count(); ++i) {
        const int line = collection->at(i)->line();
        answered.insert(line);
        EXPECT_NE(collection->lastLineMark(line), nullptr) << line;
      }
    EXPECT_EQ(answered, carried);
  };
  check("adding");
  const auto lineStart = [&](int line) {
    int start = 0;
    document.getLine(line, &start, nullptr);
    return start;
  };
  document.insert(lineStart(4), u"new\r\nlines\n");
  check("lines inserted at a line's start");
  document.insert(lineStart(10) + 2, u"x\ry\r\n");
  check("lines inserted within a line");
  document.insert(lineStart(14) + 6, u"q");  // between the CR and the LF
  check("a CR LF pair split");
  document.deleteRange(lineStart(14) + 6, 1);
  check("the pair joined again");
  document.deleteRange(lineStart(3), lineStart(9) - lineStart(3));
  check("marked lines deleted and merged");
  document.send(QsciScintillaBase::SCI_UNDO);
  check("the deletion undone");
  document.insert(0, u"top\n");
  check("a line before all");
  EXPECT_EQ(marks->at(0)->line(), 2);
  marks->addLineMark(0)->setData(99);
  check("a mark added after edits");
  EXPECT_EQ(marks->lastLineMark(0)->data(), 99);
}

// Emptying a collection, removing a mark and destroying a collection take off only their own
// markers, also where another collection's marks share the line, before and after edits that moved
// or merged the marked lines; the marks that stay answer the control's lines through later edits.
TEST(EditMarks, MarksTakenAwayLeaveTheOthersMarkersInPlace) {
  EditDocument document;
  std::u16string text;
  for (int i = 0; i < 20; ++i) text += u"line\n";
  document.setText(text);
  EditMarks* leaving = document.createMarks();
  EditMarks* staying = document.createMarks();
  EditMarks* destroyed = document.createMarks();
  for (int line : {1, 3, 5, 7, 9}) leaving->addLineMark(line);
  for (int line : {3, 4, 7, 12}) staying->addLineMark(line)->setData(line);
  destroyed->addLineMark(4);
  destroyed->addLineMark(15);
  const auto lineStart = [&](int line) {
    int start = 0;
    document.getLine(line, &start, nullptr);
    return start;
  };
  // The lines carrying the marker against the lines the given collections' marks answer.
  auto check = [&](const char* after, std::initializer_list<EditMarks*> collections) {
    SCOPED_TRACE(after);
    std::set<int> carried;
    for (int line = 0; line < document.linesCount(); ++line)
      if (document.send(QsciScintillaBase::SCI_MARKERGET, line) & (1L << EditDocument::kLineMarkMarker))
        carried.insert(line);
    std::set<int> answered;
    for (EditMarks* collection : collections)
      for (int i = 0; i < collection->count(); ++i) {
        ASSERT_TRUE(collection->at(i)->isValid());
        answered.insert(collection->at(i)->line());
      }
    EXPECT_EQ(answered, carried);
  };
  document.insert(0, u"top\n");
  document.deleteRange(lineStart(8), lineStart(10) - lineStart(8));  // marked lines 8 and 10 merge
  check("edits", {leaving, staying, destroyed});
  leaving->remove(leaving->at(0));
  check("one mark removed", {leaving, staying, destroyed});
  leaving->clear();
  check("the collection emptied", {staying, destroyed});
  document.destroyMarks(destroyed);
  check("a collection destroyed", {staying});
  std::vector<int> lines;
  for (int i = 0; i < staying->count(); ++i) lines.push_back(staying->at(i)->line());
  EXPECT_EQ(lines, (std::vector<int>{4, 5, 8, 11}));
  document.insert(lineStart(5), u"a\nb\n");
  document.deleteRange(lineStart(3), lineStart(5) - lineStart(3));
  check("edits after", {staying});
  EXPECT_EQ(staying->lastLineMark(staying->at(0)->line())->data(), 3);
}

TEST(EditMarks, ReplacingTheWholeTextDropsMarksUnlessKept) {
  EditDocument document;
  document.setText(u"one two three");
  EditMarks* dropped = document.createMarks(false);
  EditMarks* kept = document.createMarks(true);
  dropped->addPositionMark(4);
  dropped->addLineMark(0);
  EditMark* keptMark = kept->addPositionMark(8);
  document.setText(u"short");
  EXPECT_EQ(dropped->count(), 0);
  ASSERT_EQ(kept->count(), 1);
  EXPECT_TRUE(keptMark->isValid());
  EXPECT_EQ(keptMark->offset(), 5);  // clamped to the new text
}

class EditDocumentFiles : public ::testing::Test {
 protected:
  orvane::test::TempDir dir;
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = (dir.path() / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }
};

TEST_F(EditDocumentFiles, LoadAndSaveRoundTripByteForByte) {
  const struct {
    const char* name;
    std::string bytes;
    int requested;  // the caller's code page; -1 leaves it to the mark
    int codePage;
    bool preamble;
    std::u16string firstLine;
  } cases[] = {
      {"utf8.html", "<p>caf\xC3\xA9</p>\r\nx\n", 65001, 65001, false, u"<p>caf\u00e9</p>"},
      {"utf8bom.html", "\xEF\xBB\xBF<p>\xF0\x9F\x98\x80</p>\nend", -1, 65001, true, u"<p>\U0001F600</p>"},
      {"le.txt", std::string("\xFF\xFE" "a\0\xE9\0\n\0", 8), 1252, 1200, true, u"a\u00e9"},
      {"be.txt", std::string("\xFE\xFF" "\0a\0\xE9\0\r", 8), -1, 1201, true, u"a\u00e9"},
      {"ansi.txt", "na\xEFve \x80\r\n", 1252, 1252, false, u"na\u00efve \u20ac"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write(c.name, c.bytes);
    EditDocument document;
    std::u16string error;
    ASSERT_TRUE(document.loadFromFile(u16(path), c.requested, &error)) << QString::fromStdU16String(error).toStdString();
    EXPECT_EQ(document.codePage(), c.codePage);
    EXPECT_EQ(document.hasPreamble(), c.preamble);
    EXPECT_EQ(document.lineText(0), c.firstLine);
    const std::string out = (dir.path() / (std::string("out-") + c.name)).string();
    ASSERT_TRUE(document.saveToFile(u16(out), nullptr, &error));
    EXPECT_EQ(read(out), c.bytes);

    EditDocument fromBytes;
    ASSERT_TRUE(fromBytes.loadFromBytes(c.bytes, c.requested));
    EXPECT_EQ(fromBytes.text(), document.text());
  }
}

TEST_F(EditDocumentFiles, SavingWithALineBreakConvertsEveryBreak) {
  EditDocument document;
  document.setText(u"a\rb\r\nc\n");
  document.setCodePage(65001);
  const std::string out = (dir.path() / "crlf.txt").string();
  ASSERT_TRUE(document.saveToFile(u16(out), u"\r\n"));
  EXPECT_EQ(read(out), "a\r\nb\r\nc\r\n");
}

TEST_F(EditDocumentFiles, FailuresLeaveTheTextAndSayWhy) {
  EditDocument document;
  document.setText(u"kept");
  std::u16string error;
  EXPECT_FALSE(document.loadFromFile(u16((dir.path() / "missing.txt").string()), -1, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(document.text(), u"kept");
  document.setCodePage(1252);
  document.setText(u"\u4e2d");
  error.clear();
  EXPECT_FALSE(document.saveToFile(u16((dir.path() / "cjk.txt").string()), nullptr, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "cjk.txt"));
}

}  // namespace
