#include "tests/support/screenshot.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace orvane::test {

std::filesystem::path saveScreenshot(QWidget* widget, const std::string& name) {
  if (!widget) return {};
  if (!widget->isVisible()) widget->show();
  if (!widget->testAttribute(Qt::WA_Resized)) widget->adjustSize();
  QApplication::processEvents();
  const std::filesystem::path folder = ORVANE_SCREENSHOT_DIR;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path file = folder / (name + ".png");
  if (!widget->grab().save(QString::fromStdString(file.string()), "PNG")) return {};
  return file;
}

std::filesystem::path saveScreenshotImage(const QImage& image, const std::string& name) {
  const std::filesystem::path folder = ORVANE_SCREENSHOT_DIR;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path file = folder / (name + ".png");
  if (!image.save(QString::fromStdString(file.string()), "PNG")) return {};
  return file;
}

QImage windowWithMenu(QWidget* window, QWidget* menu) {
  QImage image = window->grab().toImage();
  QPainter painter(&image);
  const QPoint at = menu->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0));
  painter.drawPixmap(at, menu->grab());
  return image;
}

double contrastRatio(const QColor& a, const QColor& b) {
  auto luminance = [](const QColor& c) {
    auto channel = [](double v) {
      v /= 255.0;
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace orvane::test
