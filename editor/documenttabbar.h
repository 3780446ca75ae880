// DocumentTabBar: one of the main window's two document tab strips. Each tab's data is the
// document it shows and its tooltip the document's hint; the strip paints its colour as the tab
// background. Tabs may be moved by the user, so a document's tab is found by its data alone.
#pragma once

#include <QColor>
#include <QTabBar>

class DocumentTabBar : public QTabBar {
  Q_OBJECT

 public:
  explicit DocumentTabBar(QWidget* parent = nullptr);

  // The strip's background colour (invalid: the style's).
  QColor color() const { return color_; }
  void setColor(const QColor& color);
  // Qt's tab bar scrolls instead of adding rows.
  bool multiLine() const { return false; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
};
