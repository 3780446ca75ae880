// Small steps GUI tests take on a real window: a click on a menu bar title as the mouse makes it,
// and a parser scheme loaded from the program's own scheme files.
#pragma once

#include <QCoreApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRectF>

#include <filesystem>

#include "platform/schemes/schemedocument.h"

namespace orvane::test {

// Posts a press and a release on the title's place in the menu bar, so that the menu opens through
// the event loop as after a user's click.
inline void clickMenuTitle(QMenuBar* bar, QAction* title) {
  const QPointF at = QRectF(bar->actionGeometry(title)).center();
  const QPointF global = bar->mapToGlobal(at);
  QCoreApplication::postEvent(
      bar, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(
      bar, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

// Adds a colour scheme (colour true) or a syntax scheme of the given name, read from `file`.
inline void loadScheme(SchemeDocument& schemes, bool colour, const char16_t* name, const std::filesystem::path& file) {
  SchemeItem* item = colour ? schemes.ColorSchemes.Add() : schemes.SyntaxSchemes.Add();
  item->Name = name;
  item->loadFromFile(file.u16string());
}

}  // namespace orvane::test
