#include "tests/support/screenshot.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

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

}  // namespace orvane::test
