// Colours that stay readable on the palette they are drawn on: the contrast ratio of two colours
// (relative luminance, as accessibility guidelines measure it), and a chosen text colour moved
// lighter or darker, keeping its hue, until it reads on a given background.
#pragma once

#include <QColor>

// The relative luminance of a colour, 0 (black) to 1 (white).
double relativeLuminance(const QColor& colour);
// The contrast ratio of two colours, 1 (the same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);
// The wanted colour when it has at least the minimum contrast with the background; otherwise the
// colour of the same hue nearest to it in lightness that has (towards white on a dark background,
// towards black on a light one; white or black at the end when even that is short).
QColor readableOn(const QColor& wanted, const QColor& background, double minimum = 4.5);
