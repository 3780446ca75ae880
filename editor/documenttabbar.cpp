#include "editor/documenttabbar.h"

#include <QPainter>

DocumentTabBar::DocumentTabBar(QWidget* parent) : QTabBar(parent) {
  setMovable(true);
  setDocumentMode(true);
  setExpanding(false);
  setUsesScrollButtons(true);
  setElideMode(Qt::ElideNone);
}

void DocumentTabBar::setColor(const QColor& color) {
  if (color_ == color) return;
  color_ = color;
  update();
}

namespace {
quintptr keyOf(const QTabBar* tabs, int index) { return tabs->tabData(index).value<quintptr>(); }
}  // namespace

void DocumentTabBar::setTabColor(int index, const QColor& color) {
  if (index < 0 || index >= count()) return;
  if (color.isValid())
    tabColors_.insert(keyOf(this, index), color);
  else
    tabColors_.remove(keyOf(this, index));
  update();
}

QColor DocumentTabBar::tabColor(int index) const {
  return index >= 0 && index < count() ? tabColors_.value(keyOf(this, index)) : QColor();
}

void DocumentTabBar::setTabImageIndex(int index, int image) {
  if (index < 0 || index >= count()) return;
  tabImages_.insert(keyOf(this, index), image);
}

int DocumentTabBar::tabImageIndex(int index) const {
  return index >= 0 && index < count() ? tabImages_.value(keyOf(this, index), -1) : -1;
}

void DocumentTabBar::paintEvent(QPaintEvent* event) {
  {
    QPainter painter(this);
    if (color_.isValid()) painter.fillRect(rect(), color_);
    for (int i = 0; i < count(); ++i) {
      const QColor c = tabColor(i);
      if (c.isValid()) painter.fillRect(tabRect(i), c);
    }
  }
  QTabBar::paintEvent(event);
}
