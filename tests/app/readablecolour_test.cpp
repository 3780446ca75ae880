// Readable colours: the contrast ratio's ends, and text colours moved to read on light and dark
// backgrounds while they keep their hue.
#include <gtest/gtest.h>

#include <QColor>

#include "app/readablecolour.h"

namespace {

TEST(ReadableColour, ContrastRatioEnds) {
  EXPECT_NEAR(contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
  EXPECT_NEAR(contrastRatio(Qt::white, Qt::black), 21.0, 0.01);
  EXPECT_NEAR(contrastRatio(QColor(90, 10, 200), QColor(90, 10, 200)), 1.0, 1e-9);
  // Mid grey (#777) on white is just under the 4.5 that text needs.
  EXPECT_NEAR(contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.02);
}

TEST(ReadableColour, MovedUntilItReadsKeepingItsHue) {
  const QColor darkGrey(45, 45, 48), lightGrey(0xef, 0xef, 0xef), black(Qt::black);
  const struct {
    const char* name;
    QColor wanted, background;
    bool kept;
  } cases[] = {
      {"navy on light grey reads as it is", QColor(0, 0, 128), lightGrey, true},
      {"navy on dark grey", QColor(0, 0, 128), darkGrey, false},
      {"green on dark grey", QColor(0, 128, 0), darkGrey, false},
      {"red on dark grey", QColor(255, 0, 0), darkGrey, false},
      {"red on light grey", QColor(255, 0, 0), lightGrey, false},
      {"dark grey text on black", QColor(80, 80, 80), black, false},
      {"white on black reads", QColor(Qt::white), black, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QColor got = readableOn(c.wanted, c.background);
    EXPECT_GE(contrastRatio(got, c.background), 4.5) << got.name().toStdString();
    EXPECT_EQ(got == c.wanted, c.kept) << got.name().toStdString();
    if (c.wanted.hslSaturation() > 0 && got != Qt::white && got != Qt::black)
      EXPECT_NEAR(got.hslHue(), c.wanted.hslHue(), 2) << got.name().toStdString();
    // Towards the end with more room: lighter on a dark background, darker on a light one.
    if (!c.kept) {
      const bool darkBackground = c.background.lightness() < 128;
      EXPECT_EQ(got.lightness() > c.wanted.lightness(), darkBackground) << got.name().toStdString();
    }
  }
  // A background in the middle where neither end reaches the minimum: the end with more room.
  const QColor middle(0x76, 0x76, 0x76);
  const QColor got = readableOn(QColor(0x70, 0x70, 0x70), middle, 7.0);
  EXPECT_EQ(got, QColor(Qt::black));
}

}  // namespace
