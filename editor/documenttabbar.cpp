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

void DocumentTabBar::paintEvent(QPaintEvent* event) {
  if (color_.isValid()) {
    QPainter painter(this);
    painter.fillRect(rect(), color_);
  }
  QTabBar::paintEvent(event);
}
