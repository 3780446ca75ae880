// DocumentTabBar: one of the main window's two document tab strips. Each tab's data is the
// document it shows and its tooltip the document's hint; the strip paints its colour as the tab
// background. Tabs may be moved by the user, so a document's tab is found by its data alone.
#pragma once

#include <QColor>
#include <QHash>
#include <QTabBar>

class DocumentTabBar : public QTabBar {
  Q_OBJECT

 public:
  explicit DocumentTabBar(QWidget* parent = nullptr);

  // The strip's background colour (invalid: the style's).
  QColor color() const { return color_; }
  void setColor(const QColor& color);
  // A tab's own background colour (invalid: none) and image index (-1: none), kept with the tab's
  // data so that they move with it.
  void setTabColor(int index, const QColor& color);
  QColor tabColor(int index) const;
  void setTabImageIndex(int index, int image);
  int tabImageIndex(int index) const;
  // Qt's tab bar scrolls instead of adding rows.
  bool multiLine() const { return false; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
  QHash<quintptr, QColor> tabColors_;
  QHash<quintptr, int> tabImages_;
};
