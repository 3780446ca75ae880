#include "app/cursorguard.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QVariant>
#include <QWidget>

namespace {

struct CursorName {
  int16_t id;
  Qt::CursorShape shape;
};
// The program's cursor ids and the shapes that stand for them.
constexpr CursorName kCursors[] = {
    {crDefault, Qt::ArrowCursor}, {crArrow, Qt::ArrowCursor},        {-3, Qt::CrossCursor},
    {crIBeam, Qt::IBeamCursor},   {-6, Qt::SizeBDiagCursor},         {-7, Qt::SizeVerCursor},
    {-8, Qt::SizeFDiagCursor},    {-9, Qt::SizeHorCursor},           {-10, Qt::UpArrowCursor},
    {crHourGlass, Qt::WaitCursor}, {-12, Qt::ForbiddenCursor},       {-19, Qt::BusyCursor},
    {-20, Qt::WhatsThisCursor},   {crHandPoint, Qt::PointingHandCursor}, {-22, Qt::SizeAllCursor},
};

Qt::CursorShape shapeOf(int16_t id) {
  for (const CursorName& c : kCursors)
    if (c.id == id) return c.shape;
  return Qt::ArrowCursor;
}

int16_t idOf(Qt::CursorShape shape) {
  for (const CursorName& c : kCursors)
    if (c.shape == shape && c.id != crDefault) return c.id;
  return crDefault;
}

// The screen cursor as this unit set it; only the GUI thread changes it.
int16_t gScreenCursor = crDefault;

}  // namespace

int16_t getScreenCursor() { return gScreenCursor; }

void setScreenCursor(int16_t cursor) {
  if (cursor == gScreenCursor) return;
  if (cursor == crDefault) {
    QApplication::restoreOverrideCursor();
  } else if (gScreenCursor == crDefault) {
    QApplication::setOverrideCursor(QCursor(shapeOf(cursor)));
  } else {
    QApplication::changeOverrideCursor(QCursor(shapeOf(cursor)));
  }
  gScreenCursor = cursor;
}

CursorStateGuard::CursorStateGuard(QWidget* control, int flags) : CursorStateGuard(control, nullptr, flags) {}

CursorStateGuard::CursorStateGuard(QWidget* control, QAction* toolbarItem, int flags)
    : control(control), toolbarItem(toolbarItem), flags(flags) {
  if (flags & kScreenCursor) savedScreenCursor = screenCursorCopy = currentScreenCursor = getScreenCursor();
  if ((flags & kControlText) && control) {
    const QString text = control->property("text").toString();
    savedText = new StrStoreW(reinterpret_cast<const char16_t*>(text.utf16()), StrStoreW::exactSize);
  }
  if ((flags & kControlCursor) && control)
    savedControlCursor = controlCursorCopy = currentControlCursor = idOf(control->cursor().shape());
}

CursorStateGuard::~CursorStateGuard() {
  if (flags & kScreenCursor) setScreenCursor(savedScreenCursor);
  if ((flags & kControlText) && savedText && control)
    control->setProperty("text", QString::fromUtf16(savedText->c_str(), savedText->length));
  if ((flags & kControlCursor) && control) {
    if (savedControlCursor == crDefault)
      control->unsetCursor();
    else
      control->setCursor(shapeOf(savedControlCursor));
  }
  delete savedText;
}

void CursorStateGuard::showWaitCursor() {
  if (currentScreenCursor == crHourGlass || flags == 0) return;
  setScreenCursor(crHourGlass);
  currentScreenCursor = crHourGlass;
}
