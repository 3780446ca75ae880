#include "app/readablecolour.h"

#include <algorithm>
#include <cmath>

namespace {

double channel(double value) {
  return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

}  // namespace

double relativeLuminance(const QColor& colour) {
  const QColor rgb = colour.toRgb();
  return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& wanted, const QColor& background, double minimum) {
  if (contrastRatio(wanted, background) >= minimum) return wanted;
  // Which end gives more room: white on a dark background, black on a light one.
  const bool lighter = contrastRatio(Qt::white, background) >= contrastRatio(Qt::black, background);
  const QColor hsl = wanted.toHsl();
  const float hue = hsl.hslHueF(), saturation = hsl.hslSaturationF();
  const float from = hsl.lightnessF();
  // Lightness in 64 steps towards the end: the first step that reads is the nearest such colour.
  for (int step = 1; step <= 64; ++step) {
    const float lightness = lighter ? from + (1.0f - from) * float(step) / 64 : from * (1.0f - float(step) / 64);
    const QColor candidate = QColor::fromHslF(hue < 0 ? 0 : hue, saturation, lightness);
    if (contrastRatio(candidate, background) >= minimum) return candidate;
  }
  return lighter ? QColor(Qt::white) : QColor(Qt::black);
}
