// Screenshots of windows for the GUI tests: a widget grabbed to a PNG in the build's "screenshots"
// folder, which CI keeps as an artefact.
#pragma once

#include <filesystem>
#include <string>

class QColor;
class QImage;
class QWidget;

namespace orvane::test {

// Grabs widget (shown and laid out first) to screenshots/<name>.png; returns the file's path, or an
// empty path when the picture could not be written.
std::filesystem::path saveScreenshot(QWidget* widget, const std::string& name);
// Saves a picture made by the test (a window with its open menu drawn over it) the same way.
std::filesystem::path saveScreenshotImage(const QImage& image, const std::string& name);
// The window with an open menu drawn where it stands.
QImage windowWithMenu(QWidget* window, QWidget* menu);
// The contrast ratio of two colours as the accessibility guidelines define it (1 to 21; 4.5 is the
// least for readable text).
double contrastRatio(const QColor& a, const QColor& b);

}  // namespace orvane::test
