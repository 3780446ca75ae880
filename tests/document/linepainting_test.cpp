// Line colours of edit views: what a view's handler answers becomes background markers and a
// text-colour indicator on the lines on screen; changes are applied as differences, two views of
// one document keep each other's colours, and taking the handler away takes its colours away.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "document/editdocument.h"
#include "document/editview.h"
#include "document/linepainting.h"
#include "tests/app/appfakes.h"

namespace {

using Base = QsciScintillaBase;

class LinePaintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 6; ++i) document.appendLine(u"some text");
    view.resize(400, 300);
    view.setEditDocument(&document);
    view.show();
  }
  void TearDown() override {
    clearAllLineAttributesHandlers();
    view.setEditDocument(nullptr);
    other.setEditDocument(nullptr);
  }
  // The background-marker bits of a line (markers kFirstLineColourMarker on).
  long backgroundBits(int line) const {
    return (document.send(Base::SCI_MARKERGET, static_cast<unsigned long>(line)) >> kFirstLineColourMarker) & 0xFF;
  }
  // The text colour on a line's first character (0x00BBGGRR), or -1 without one.
  long textColour(int line) const {
    const long pos = document.send(Base::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long value = document.send(Base::SCI_INDICATORVALUEAT, EditDocument::kLineTextIndicator, pos);
    return value ? (value & 0xFFFFFF) : -1;
  }
  // A handler colouring the lines of a table.
  static LineAttributesHandler table(std::map<int, std::pair<QColor, QColor>>* colours, int* asked = nullptr) {
    return [colours, asked](EditView*, int line, LineAttributes& a) {
      if (asked) ++*asked;
      auto it = colours->find(line);
      if (it == colours->end()) return;
      a.background = it->second.first;
      a.text = it->second.second;
      a.handled = true;
    };
  }

  QApplication* app = orvane::test::qtApp();
  EditDocument document;
  EditView view;
  EditView other;
};

TEST_F(LinePaintingTest, HandlerAnswersBecomeLineColoursAndChangesApplyAsDifferences) {
  std::map<int, std::pair<QColor, QColor>> colours{{1, {QColor(128, 0, 0), Qt::white}},
                                                   {3, {QColor(255, 255, 0), Qt::black}}};
  int asked = 0;
  setLineAttributesHandler(&view, table(&colours, &asked));
  ASSERT_TRUE(hasLineAttributesHandler(&view));
  refreshLineAttributes(&view);
  EXPECT_GT(asked, 0);
  EXPECT_EQ(backgroundBits(1), 0x1);  // maroon: the first marker
  EXPECT_EQ(backgroundBits(3), 0x2);  // yellow: the second
  EXPECT_EQ(backgroundBits(0), 0);
  EXPECT_EQ(textColour(1), 0xFFFFFF);
  EXPECT_EQ(textColour(3), 0x000000);
  EXPECT_EQ(textColour(2), -1);
  // The view draws the markers as backgrounds in their colours.
  EXPECT_EQ(view.SendScintilla(Base::SCI_MARKERSYMBOLDEFINED, kFirstLineColourMarker), Base::SC_MARK_BACKGROUND);

  // Nothing changed: no marker is added again.
  refreshLineAttributes(&view);
  EXPECT_EQ(backgroundBits(1), 0x1);
  int markersOnLine1 = 0;
  for (int handle = 0; handle < 64; ++handle)
    markersOnLine1 += document.send(Base::SCI_MARKERLINEFROMHANDLE, static_cast<unsigned long>(handle)) == 1;
  EXPECT_EQ(markersOnLine1, 1);

  // Line 1 loses its colour, line 2 takes another one (a new palette colour).
  colours.erase(1);
  colours[2] = {QColor(0, 128, 0), Qt::white};
  refreshLineAttributes(&view);
  EXPECT_EQ(backgroundBits(1), 0);
  EXPECT_EQ(textColour(1), -1);
  EXPECT_EQ(backgroundBits(2), 1 << 3);
  EXPECT_EQ(textColour(2), 0xFFFFFF);

  // Lines inserted above: the colours moved with their lines are found and kept or taken back.
  document.insert(0, u"new\nnew\n");
  colours = {{5, {QColor(255, 255, 0), Qt::black}}};
  refreshLineAttributes(&view);
  EXPECT_EQ(backgroundBits(4), 0);
  EXPECT_EQ(backgroundBits(5), 0x2);

  setLineAttributesHandler(&view, {});
  EXPECT_FALSE(hasLineAttributesHandler(&view));
  for (int line = 0; line < document.linesCount(); ++line) {
    EXPECT_EQ(backgroundBits(line), 0) << line;
    EXPECT_EQ(textColour(line), -1) << line;
  }
}

// The view's caret-line fill stands on the caret's line alone as the caret moves, also after edits
// that insert and remove lines before it.
TEST_F(LinePaintingTest, TheCaretLineFillFollowsTheCaretThroughLineEdits) {
  std::map<int, std::pair<QColor, QColor>> none;
  view.SendScintilla(Base::SCI_SETCARETLINEVISIBLE, 1UL);
  view.SendScintilla(Base::SCI_SETCARETLINEVISIBLEALWAYS, 1UL);
  setLineAttributesHandler(&view, table(&none));
  // The lines carrying a marker below the line colours' numbers (the caret-line fill).
  auto filled = [&] {
    std::vector<int> lines;
    for (int line = 0; line < document.linesCount(); ++line)
      if (document.send(Base::SCI_MARKERGET, static_cast<unsigned long>(line)) & ((1L << kFirstLineColourMarker) - 1))
        lines.push_back(line);
    return lines;
  };
  auto caretTo = [&](int line) {
    view.SendScintilla(Base::SCI_GOTOLINE, static_cast<unsigned long>(line));
    refreshLineAttributes(&view);
  };
  caretTo(2);
  EXPECT_EQ(filled(), std::vector<int>{2});
  caretTo(4);
  EXPECT_EQ(filled(), std::vector<int>{4});
  document.insert(0, u"new\nlines\n");  // the caret and its fill move down two lines
  refreshLineAttributes(&view);
  EXPECT_EQ(filled(), std::vector<int>{6});
  caretTo(1);
  EXPECT_EQ(filled(), std::vector<int>{1});
  int start = 0, end = 0;
  document.getLine(0, &start, nullptr);
  document.getLine(3, &end, nullptr);
  document.deleteRange(start, end - start);
  caretTo(2);
  EXPECT_EQ(filled(), std::vector<int>{2});
}

TEST_F(LinePaintingTest, TwoViewsOfOneDocumentKeepEachOthersColours) {
  other.resize(400, 300);
  other.setEditDocument(&document);
  other.show();
  std::map<int, std::pair<QColor, QColor>> first{{2, {QColor(0, 0, 128), Qt::white}}};
  std::map<int, std::pair<QColor, QColor>> second{{2, {QColor(0, 0, 128), Qt::white}}};
  setLineAttributesHandler(&view, table(&first));
  setLineAttributesHandler(&other, table(&second));
  refreshLineAttributes(&view);
  refreshLineAttributes(&other);
  first.clear();
  refreshLineAttributes(&view);
  // The other view still colours line 2.
  EXPECT_EQ(backgroundBits(2), 0x4);
  EXPECT_EQ(textColour(2), 0xFFFFFF);
  second.clear();
  refreshLineAttributes(&other);
  EXPECT_EQ(backgroundBits(2), 0);
  EXPECT_EQ(textColour(2), -1);
}

TEST_F(LinePaintingTest, AnotherDocumentInTheViewTakesTheOldColoursAway) {
  std::map<int, std::pair<QColor, QColor>> colours{{0, {QColor(128, 0, 0), Qt::white}}};
  setLineAttributesHandler(&view, table(&colours));
  refreshLineAttributes(&view);
  ASSERT_EQ(backgroundBits(0), 0x1);
  EditDocument second;
  second.appendLine(u"other");
  view.setEditDocument(&second);
  refreshLineAttributes(&view);
  EXPECT_EQ(backgroundBits(0), 0);
  EXPECT_EQ(second.send(Base::SCI_MARKERGET, 0UL) >> kFirstLineColourMarker & 0xFF, 0x1);
  view.setEditDocument(&document);
}

}  // namespace
