// How an edit view draws a coloured document: the program's own HTML scheme keeps the editor font
// in every style (the characters of a line stand where they stand without colouring, so that no
// tag is drawn over the text before it), a scheme change or plain text keeps that font, and the
// caret line over a coloured message line stays readable. Text is measured where Qt's layout puts
// it, in the editor's fixed fonts (which the control measures by their grid) and in others.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QImage>
#include <QTextLayout>
#include <QWidget>
#include <Qsci/qscilexer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "document/editdocument.h"
#include "document/editorappearance.h"
#include "document/editview.h"
#include "document/linepainting.h"
#include "platform/schemes/schemedocument.h"
#include "tests/app/appfakes.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

using Base = QsciScintillaBase;

// Lines of a real page where a tag follows text directly.
const char16_t* const kPage =
    u"<!DOCTYPE html>\n"
    u"<html><head><title>3.11.2 Documentation</title></head>\n"
    u"<body><p>Read it wit<a href=\"x.html\">the <b>index</b></a>, or <em>search</em> it.</p>\n"
    u"<!-- a comment --><p class=\"note\">&amp; more &lt;text&gt; here</p></body></html>\n";

class EditViewLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path schemes = sourceDir() / "app/ParserSchemes";
    SchemeItem* syntax = schemeDocument.SyntaxSchemes.Add();
    syntax->Name = u"HTML";
    syntax->loadFromFile((schemes / "syntax/HTML.xml").u16string());
    SchemeItem* colours = schemeDocument.ColorSchemes.Add();
    colours->Name = u"default";
    colours->loadFromFile((schemes / "color/default.xml").u16string());
    setSchemeLexerFactory([this](const QString& syntax, const QString& colour) -> QsciLexer* {
      if (syntax.isEmpty()) return nullptr;
      return createSchemeLexer(schemeDocument, syntax.toStdU16String(), colour.toStdU16String());
    });
    document.setText(kPage);
    view.resize(900, 300);
    view.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view.setEditDocument(&document);
    view.show();
    QApplication::processEvents();
  }
  void TearDown() override {
    clearAllLineAttributesHandlers();
    view.setEditDocument(nullptr);
    setSchemeLexerFactory(nullptr);
  }

  // The x position of every character of every line, relative to its line's start.
  std::vector<std::vector<long>> positions() {
    view.SendScintilla(Base::SCI_COLOURISE, 0UL, -1L);
    std::vector<std::vector<long>> out;
    for (int line = 0; line < document.linesCount(); ++line) {
      const long start = view.SendScintilla(Base::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
      const long end = view.SendScintilla(Base::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
      const long origin = view.SendScintilla(Base::SCI_POINTXFROMPOSITION, 0UL, start);
      std::vector<long> xs;
      for (long pos = start; pos <= end; ++pos)
        xs.push_back(view.SendScintilla(Base::SCI_POINTXFROMPOSITION, 0UL, pos) - origin);
      out.push_back(xs);
    }
    return out;
  }

  QString styleFont(int style) {
    char name[128] = {};
    view.SendScintilla(Base::SCI_STYLEGETFONT, static_cast<unsigned long>(style), name);
    return QString::fromLatin1(name);
  }

  QApplication* app = qtApp();
  SchemeDocument schemeDocument;
  EditDocument document;
  EditView view;
};

TEST_F(EditViewLookTest, ColouringMovesNoCharacterOfALine) {
  const auto plain = positions();
  document.setSchemes(QStringLiteral("HTML"), QStringLiteral("default"));
  ASSERT_NE(view.lexer(), nullptr);
  // The text is styled as it is drawn.
  view.repaint();
  // Tags are bold in the scheme: the style is bold, in the editor's family.
  const long html = view.SendScintilla(Base::SCI_POSITIONFROMLINE, 1UL);
  const int tagStyle = int(view.SendScintilla(Base::SCI_GETSTYLEAT, static_cast<unsigned long>(html + 1)));
  EXPECT_NE(tagStyle, 0);
  EXPECT_TRUE(view.lexer()->font(tagStyle).bold());
  EXPECT_EQ(styleFont(tagStyle), view.editorFont().family());
  // Message lines coloured as well: their text colour is an indicator over the line.
  std::map<int, QColor> backgrounds{{1, QColor(128, 0, 0)}, {2, QColor(0, 0, 128)}};
  setLineAttributesHandler(&view, [&backgrounds](EditView*, int line, LineAttributes& a) {
    auto it = backgrounds.find(line);
    if (it == backgrounds.end()) return;
    a.background = it->second;
    a.text = Qt::white;
    a.handled = true;
  });
  refreshLineAttributes(&view);
  const auto coloured = positions();
  ASSERT_EQ(plain.size(), coloured.size());
  for (size_t line = 0; line < plain.size(); ++line) EXPECT_EQ(plain[line], coloured[line]) << "line " << line;
}

// Naming the schemes a document has (a validation or a save finding the same file type again)
// leaves its view as it is: the same lexer, the text styled as far as it was. New names still
// reach the view at once.
TEST_F(EditViewLookTest, TheSameSchemesAgainKeepTheLexerAndItsStyling) {
  document.setSchemes(QStringLiteral("HTML"), QStringLiteral("default"));
  const QsciLexer* lexer = view.lexer();
  ASSERT_NE(lexer, nullptr);
  view.SendScintilla(Base::SCI_COLOURISE, 0UL, -1L);
  const long length = view.SendScintilla(Base::SCI_GETLENGTH);
  ASSERT_EQ(view.SendScintilla(Base::SCI_GETENDSTYLED), length);
  document.setSchemes(QStringLiteral("HTML"), QStringLiteral("default"));
  EXPECT_EQ(view.lexer(), lexer);
  EXPECT_EQ(view.SendScintilla(Base::SCI_GETENDSTYLED), length);
  document.setSchemes(QString(), QStringLiteral("default"));
  EXPECT_EQ(view.lexer(), nullptr);
  document.setSchemes(QStringLiteral("HTML"), QStringLiteral("default"));
  EXPECT_NE(view.lexer(), nullptr);
}

TEST_F(EditViewLookTest, TheEditorFontOutlivesSchemeChangesAndPlainText) {
  const QString family = view.editorFont().family();
  document.setSchemes(QStringLiteral("HTML"), QStringLiteral("default"));
  // A reload or a new file type sets the schemes again.
  document.setSchemes(QStringLiteral("HTML"), QStringLiteral("default"));
  for (int style : {0, 1, 3, 6, 9, 10}) EXPECT_EQ(styleFont(style), family) << "style " << style;
  document.setSchemes(QString(), QStringLiteral("default"));
  EXPECT_EQ(view.lexer(), nullptr);
  EXPECT_EQ(styleFont(0), family);
  EXPECT_EQ(styleFont(Base::STYLE_DEFAULT), family);
  // A new editor font reaches the styles of the lexer in place.
  document.setSchemes(QStringLiteral("HTML"), QStringLiteral("default"));
  QFont larger = view.editorFont();
  larger.setPointSize(larger.pointSize() + 4);
  view.setFont(larger);
  EXPECT_EQ(view.SendScintilla(Base::SCI_STYLEGETSIZE, 1UL), larger.pointSize());
  EXPECT_EQ(view.SendScintilla(Base::SCI_STYLEGETSIZE, 0UL), larger.pointSize());
}

// The caret line's band as drawn: its most frequent colour is the background, and the text is the
// colour inside the band (the frame's edges left out) that stands out most from it.
struct Band {
  QColor background;
  QColor text;
};

// The band of another line: the line that holds a position.
Band caretLineBand(EditView& view, long pos = -1) {
  view.SendScintilla(Base::SCI_SETCARETSTYLE, Base::CARETSTYLE_INVISIBLE);
  QApplication::processEvents();
  view.viewport()->repaint();
  const QImage image = view.viewport()->grab().toImage();
  if (pos < 0) pos = view.SendScintilla(Base::SCI_GETCURRENTPOS);
  const int top = int(view.SendScintilla(Base::SCI_POINTYFROMPOSITION, 0UL, pos));
  const int height = int(view.SendScintilla(Base::SCI_TEXTHEIGHT, 0UL));
  int left = 0;
  for (int margin = 0; margin < 5; ++margin) left += view.marginWidth(margin);
  const double ratio = image.devicePixelRatio();
  std::map<QRgb, int> counts;
  std::vector<QRgb> pixels;
  for (int y = top + 3; y < top + height - 3; ++y) {
    for (int x = left + 3; x < view.viewport()->width() - 3; ++x) {
      const QRgb rgb = image.pixel(int(x * ratio), int(y * ratio)) & 0xFFFFFF;
      ++counts[rgb];
      pixels.push_back(rgb);
    }
  }
  Band band;
  band.background = QColor::fromRgb(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                      return a.second < b.second;
                                    })->first);
  double best = 0;
  for (QRgb rgb : pixels) {
    const double c = contrastRatio(QColor::fromRgb(rgb), band.background);
    if (c > best) {
      best = c;
      band.text = QColor::fromRgb(rgb);
    }
  }
  return band;
}

TEST_F(EditViewLookTest, TheCaretLineOverAMessageLineKeepsItsTextReadable) {
  document.setSchemes(QStringLiteral("HTML"), QStringLiteral("default"));
  view.setCaretLineVisible(true);
  view.setCaretLineBackgroundColor(QColor(0xf2, 0xf6, 0xff));
  // Errors maroon, warnings yellow, other messages navy: each with the text colour chosen for it.
  const struct {
    QColor background, text;
  } kinds[] = {{QColor(128, 0, 0), Qt::white}, {QColor(255, 255, 0), Qt::black}, {QColor(0, 0, 128), Qt::white}};
  for (const auto& kind : kinds) {
    setLineAttributesHandler(&view, [&kind](EditView*, int line, LineAttributes& a) {
      if (line != 2) return;
      a.background = kind.background;
      a.text = kind.text;
      a.handled = true;
    });
    view.setCursorPosition(2, 12);
    // The message's own highlight lies on the line as well.
    const std::u16string page(kPage);
    const int lineTwo = int(page.find(u'\n', page.find(u'\n') + 1) + 1);
    view.addHighlight(lineTwo, 40);
    refreshLineAttributes(&view);
    const Band band = caretLineBand(view);
    view.clearHighlight();
    EXPECT_GE(contrastRatio(band.text, band.background), 4.5)
        << "text " << band.text.name().toStdString() << " on " << band.background.name().toStdString();
    EXPECT_EQ(band.background, kind.background);
    // On an ordinary line the caret line is the pale background again.
    view.setCursorPosition(0, 3);
    refreshLineAttributes(&view);
    EXPECT_EQ(caretLineBand(view).background, QColor(0xf2, 0xf6, 0xff));
  }
}

// Two views of one document each draw their own caret line, on a coloured line as on a plain one:
// neither shows the other's.
TEST_F(EditViewLookTest, EachViewOfADocumentDrawsOnlyItsOwnCaretLine) {
  document.setSchemes(QStringLiteral("HTML"), QStringLiteral("default"));
  EditView other;
  other.resize(900, 300);
  other.setFont(view.editorFont());
  other.setEditDocument(&document);
  other.show();
  const QColor pale(0xf2, 0xf6, 0xff), maroon(128, 0, 0);
  for (EditView* v : {&view, &other}) {
    v->setCaretLineVisible(true);
    v->setCaretLineBackgroundColor(pale);
    // Both views show their caret line, focused or not.
    v->SendScintilla(Base::SCI_SETCARETLINEVISIBLEALWAYS, 1UL);
    setLineAttributesHandler(v, [maroon](EditView*, int line, LineAttributes& a) {
      if (line != 1) return;
      a.background = maroon;
      a.text = Qt::white;
      a.handled = true;
    });
  }
  auto lineStart = [this](int line) {
    return view.SendScintilla(Base::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  };
  view.setCursorPosition(2, 4);
  other.setCursorPosition(0, 2);
  const QColor plain = caretLineBand(view, lineStart(3)).background;
  ASSERT_NE(plain, pale);
  EXPECT_EQ(caretLineBand(view).background, pale);
  EXPECT_EQ(caretLineBand(view, lineStart(0)).background, plain);
  EXPECT_EQ(caretLineBand(other).background, pale);
  EXPECT_EQ(caretLineBand(other, lineStart(2)).background, plain);
  // On the coloured line the colour stays inside the caret line's frame; the other view's plain
  // caret line stays its own.
  view.setCursorPosition(1, 4);
  EXPECT_EQ(caretLineBand(view).background, maroon);
  EXPECT_EQ(caretLineBand(other).background, pale);
  EXPECT_EQ(caretLineBand(other, lineStart(1)).background, maroon);
  EXPECT_EQ(caretLineBand(view, lineStart(0)).background, plain);
  // Switched off, the caret line leaves no band behind.
  view.setCaretLineVisible(false);
  view.setCursorPosition(2, 1);
  EXPECT_EQ(caretLineBand(view).background, plain);
  setLineAttributesHandler(&other, {});
  other.setEditDocument(nullptr);
}

// ---- Where the characters of a line stand ----

// Random lines of page-like text: words, tags and attributes, runs of the punctuation that fonts
// for program text join into ligatures, and spaces; with `otherChance` of 100, a character outside
// printable ASCII now and then.
std::vector<QString> randomLines(int count, int maxLength, int otherChance, unsigned seed) {
  static const char* const kPieces[] = {"<a href=\"", "\">", "</p>", "&amp;", "->", "=>", "!==", "<!--", "-->",
                                        "::", "||", "&&", "...", "www", "fi", "ffi", "ll", "Wa", "AV", "To",
                                        "r.", "T,", "//", "/*", "*/", "#{", "%>", "<=", ">=", "~~", "__"};
  static const char16_t kOthers[] = {u'\u00e9', u'\u00b6', u'\u2014', u'\u201c', u'\u00fc', u'\u4e2d', u'\u0301'};
  std::mt19937 rng(seed);
  std::vector<QString> lines;
  for (int n = 0; n < count; ++n) {
    const int length = std::uniform_int_distribution<int>(2, maxLength)(rng);
    QString line;
    while (line.size() < length) {
      const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
      if (kind < 30) {
        line += QLatin1String(kPieces[std::uniform_int_distribution<size_t>(0, std::size(kPieces) - 1)(rng)]);
      } else if (kind < 30 + otherChance / 5) {
        line += QChar(kOthers[std::uniform_int_distribution<size_t>(0, std::size(kOthers) - 1)(rng)]);
      } else {
        line += QChar(char16_t(std::uniform_int_distribution<int>(0x20, 0x7e)(rng)));
      }
    }
    line.truncate(length);
    // The control lays a piece of more than 300 bytes out in parts; a line here stays one piece.
    while (line.toUtf8().size() >= 300) line.chop(1);
    // A line of a lone space is measured by the control's own space width, not as text.
    if (line == QLatin1String(" ")) line = QStringLiteral("x ");
    lines.push_back(line);
  }
  return lines;
}

// The x where Qt's layout ends each character of text (index i: the end of the first i UTF-16
// units), as the control's text measuring laid text out before it knew fixed grids.
std::vector<qreal> layoutEnds(const QString& text, const QFont& font, QPaintDevice* device) {
  QTextLayout layout(text, font, device);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  std::vector<qreal> ends;
  for (int i = 0; i <= text.size(); ++i) ends.push_back(line.cursorToX(i));
  return ends;
}

// The editor's fonts: the desktop's fixed font that the default font name gives, in the sizes and
// styles the editor options offer.
std::vector<QFont> editorFonts() {
  std::vector<QFont> fonts;
  for (int size : {7, 8, 9, 10, 11, 12, 13, 14, 16, 20, 28})
    for (int style : {0, kFontStyleBold, kFontStyleItalic, kFontStyleBold | kFontStyleItalic})
      fonts.push_back(editorFontFromStored(QStringLiteral("Consolas"), size, style));
  return fonts;
}

// The control measures printable ASCII text in a font whose characters each take the same advance
// alone, and side by side in pairs, by that advance instead of laying the text out. What that
// relies on, checked exactly (Qt adds advances in 1/64 pixel) for each of the editor's fonts over
// texts it was not checked with: Qt's layout ends every character at a multiple of that advance.
TEST(TextMeasuringTest, TheEditorsFixedFontsLayAsciiTextOutOnTheirGrid) {
  QApplication* app = qtApp();
  (void)app;
  QWidget device;
  const std::vector<QString> texts = randomLines(150, 300, 0, 154);
  int onGrid = 0;
  for (const QFont& font : editorFonts()) {
    SCOPED_TRACE(font.toString().toStdString());
    const qreal advance = layoutEnds(QStringLiteral("M"), font, &device)[1];
    bool fixed = true;
    for (char16_t c = 0x20; c <= 0x7e && fixed; ++c)
      fixed = layoutEnds(QString(QChar(c)), font, &device)[1] == advance;
    if (!fixed) continue;
    ++onGrid;
    const int advance64 = int(std::lround(advance * 64));
    ASSERT_EQ(advance64 / 64.0, advance);
    for (const QString& text : texts) {
      const std::vector<qreal> ends = layoutEnds(text, font, &device);
      for (int i = 0; i <= text.size(); ++i)
        ASSERT_EQ(ends[size_t(i)], qreal(qint64(advance64) * i) / 64.0) << "at " << i << " of " << text.toStdString();
    }
  }
  // The desktop's fixed font (here DejaVu Sans Mono) is one such font: without one the check says
  // nothing.
  EXPECT_GT(onGrid, 0);
}

// Through the control: every character of random lines in the editor's fonts, and in proportional
// fonts that the control measures by laying the text out, stands where Qt's layout of the line ends
// the characters before it (the control gives whole pixels). Lines with characters outside ASCII
// are laid out in every font.
TEST_F(EditViewLookTest, EveryCharacterStandsWhereQtsLayoutPutsIt) {
  view.setWrapMode(QsciScintilla::WrapNone);
  // Every line laid out once for each font, not again for every position asked about.
  view.SendScintilla(Base::SCI_SETLAYOUTCACHE, Base::SC_CACHE_DOCUMENT);
  std::vector<QFont> fonts = {editorFontFromStored(QStringLiteral("Consolas"), 10, 0),
                              editorFontFromStored(QStringLiteral("Consolas"), 13, kFontStyleBold),
                              editorFontFromStored(QStringLiteral("Consolas"), 9, kFontStyleItalic),
                              QFont(QStringLiteral("DejaVu Sans"), 10), QFont(QStringLiteral("DejaVu Serif"), 12)};
  fonts.back().setItalic(true);
  // Lines of printable ASCII alone (measured by the grid in a fixed font), and lines with other
  // characters too (laid out in every font).
  std::vector<QString> lines = randomLines(100, 280, 0, 4);
  for (const QString& line : randomLines(50, 280, 100, 5)) lines.push_back(line);
  QString all;
  for (const QString& line : lines) all += line + QLatin1Char('\n');
  EditDocument text;
  text.setText(all.toStdU16String());
  view.setEditDocument(&text);
  for (const QFont& font : fonts) {
    SCOPED_TRACE(font.toString().toStdString());
    view.setFont(font);
    // The font as the control makes it from its style.
    char family[128] = {};
    view.SendScintilla(Base::SCI_STYLEGETFONT, 0UL, family);
    QFont drawn;
    drawn.setFamily(QString::fromLatin1(family));
    drawn.setPointSizeF(double(view.SendScintilla(Base::SCI_STYLEGETSIZEFRACTIONAL, 0UL)) / int(Base::SC_FONT_SIZE_MULTIPLIER));
    drawn.setItalic(view.SendScintilla(Base::SCI_STYLEGETITALIC, 0UL) != 0);
    drawn.setWeight(QFont::Weight(std::abs(int(view.SendScintilla(Base::SCI_STYLEGETWEIGHT, 0UL)))));
    for (int n = 0; n < int(lines.size()); ++n) {
      const QString& line = lines[size_t(n)];
      const std::vector<qreal> ends = layoutEnds(line, drawn, view.viewport());
      const long start = view.SendScintilla(Base::SCI_POSITIONFROMLINE, static_cast<unsigned long>(n));
      const long origin = view.SendScintilla(Base::SCI_POINTXFROMPOSITION, 0UL, start);
      long pos = start;
      // Up to the last character's start: the control widens a line that ends in italic text by a
      // little, so that its last glyph is not cut off.
      for (int i = 0; i < line.size(); ++i) {
        // The control keeps positions as float and answers in whole pixels.
        const long expected = long(std::floor(float(ends[size_t(i)])));
        ASSERT_EQ(view.SendScintilla(Base::SCI_POINTXFROMPOSITION, 0UL, pos) - origin, expected)
            << "line " << n << " at " << i << ": " << line.toStdString();
        const bool pair = line[i].isHighSurrogate() && i + 1 < line.size();
        pos += QString(line.mid(i, pair ? 2 : 1)).toUtf8().size();
        if (pair) ++i;
      }
    }
  }
  view.setEditDocument(&document);
  view.SendScintilla(Base::SCI_SETLAYOUTCACHE, Base::SC_CACHE_PAGE);
}

// A view that has never been shown wraps nothing: a hidden widget keeps Qt's default size, and the
// control would wrap a line of millions of characters into millions of rows of a few characters
// in its idle time. Shown, it wraps to its real width; hidden again, it keeps wrapping.
TEST_F(EditViewLookTest, AViewNeverShownWrapsNothingUntilItIsShown) {
  EditDocument longLine;
  longLine.setText(std::u16string(200000, u'x'));
  QWidget box;
  box.resize(600, 300);
  EditView hidden(&box);
  hidden.setWrapMode(QsciScintilla::WrapWord);
  hidden.setEditDocument(&longLine);
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  EXPECT_EQ(hidden.wrapMode(), QsciScintilla::WrapWord);
  EXPECT_EQ(hidden.SendScintilla(Base::SCI_GETWRAPMODE), long(Base::SC_WRAP_NONE));
  EXPECT_EQ(hidden.SendScintilla(Base::SCI_WRAPCOUNT, 0UL), 1);

  hidden.resize(600, 300);
  box.show();
  QApplication::processEvents();
  EXPECT_EQ(hidden.SendScintilla(Base::SCI_GETWRAPMODE), long(Base::SC_WRAP_WORD));
  const long rows = hidden.SendScintilla(Base::SCI_WRAPCOUNT, 0UL);
  EXPECT_GT(rows, 1);
  // Far fewer rows than a few characters each: the line is wrapped to the view's own width.
  EXPECT_LT(rows, 200000 / 20);

  box.hide();
  hidden.setWrapMode(QsciScintilla::WrapWord);
  EXPECT_EQ(hidden.SendScintilla(Base::SCI_GETWRAPMODE), long(Base::SC_WRAP_WORD));
  hidden.setEditDocument(nullptr);
}

// A large document is coloured as it is drawn, not all at once when it is shown or its scheme
// changes: the text past the shown lines is still unstyled right after, word wrap is back on, and
// the shown lines are coloured once drawn.
TEST_F(EditViewLookTest, ALargeDocumentIsColouredAsItIsDrawn) {
  std::u16string page;
  while (page.size() < 2'000'000) page += kPage;
  EditDocument large;
  large.setText(page);
  large.setSchemes(QStringLiteral("HTML"), QStringLiteral("default"));
  view.setWrapMode(QsciScintilla::WrapWord);
  view.setEditDocument(&large);
  const long length = view.SendScintilla(Base::SCI_GETLENGTH);
  EXPECT_EQ(view.wrapMode(), QsciScintilla::WrapWord);
  EXPECT_LT(view.SendScintilla(Base::SCI_GETENDSTYLED), length / 2);
  // A scheme change (a new file type) marks the text unstyled again instead of styling it whole.
  large.setSchemes(QStringLiteral("HTML"), QStringLiteral("default"));
  EXPECT_LT(view.SendScintilla(Base::SCI_GETENDSTYLED), length / 2);
  EXPECT_EQ(view.wrapMode(), QsciScintilla::WrapWord);
  // Drawn, the first line's tag has the tag colour of the scheme, not the default text's.
  view.repaint();
  EXPECT_GT(view.SendScintilla(Base::SCI_GETENDSTYLED), 0);
  EXPECT_NE(view.SendScintilla(Base::SCI_GETSTYLEAT, 1UL), 0);
  // A range asked for is styled at once.
  view.recolor(0, 5000);
  EXPECT_GE(view.SendScintilla(Base::SCI_GETENDSTYLED), 5000);
  view.setWrapMode(QsciScintilla::WrapNone);
  view.setEditDocument(&document);
}

}  // namespace
}  // namespace orvane::test
