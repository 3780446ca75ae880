#include "app/windowplacement.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <QWidgetAction>
#include <QWindow>

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/intstorew.h"

namespace {

// The primary screen's facts; without a screen (no GUI application), 96 pixels per inch and
// empty rectangles.
class PrimaryScreenFacts final : public ScreenFacts {
 public:
  int pixelsPerInch() const override {
    QScreen* s = primary();
    return s ? static_cast<int>(std::lround(s->logicalDotsPerInch())) : 96;
  }
  QRect desktopRect() const override {
    QScreen* s = primary();
    return s ? s->virtualGeometry() : QRect();
  }
  QSize primaryScreenSize() const override {
    QScreen* s = primary();
    return s ? s->size() : QSize();
  }
  QRect workArea() const override {
    QScreen* s = primary();
    return s ? s->availableGeometry() : QRect();
  }
  QRect workAreaAt(const QPoint& point) const override {
    if (!primary()) return QRect();
    QScreen* s = QGuiApplication::screenAt(point);
    return s ? s->availableGeometry() : workArea();
  }

 private:
  static QScreen* primary() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr; }
};

const PrimaryScreenFacts kPrimaryScreenFacts;
const ScreenFacts* gInstalledFacts = nullptr;
QPointer<QWidget> gMainWindowInstance;

// Values from a placement text or a caller may be anything: keep the arithmetic in 64 bits and
// clamp the results into int.
int clampToInt(int64_t v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

int truncToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(v);  // toward zero
}

// Bounds stored on another screen, a larger one or at a higher resolution, or placed beside their
// owner, would hang off the screen the window opens on: moved onto the desktop (which picks the
// screen: the one that holds the top-left corner), a side longer than that screen's work area is
// cut to it, and the bounds are then moved wholly onto the area.
QRect fitOntoScreen(int left, int top, int width, int height) {
  fitBoundsOntoDesktop(left, top, width, height);
  const QRect area = screenFacts().workAreaAt(QPoint(left, top));
  if (area.isEmpty()) return QRect(left, top, width, height);
  width = std::min(width, area.width());
  height = std::min(height, area.height());
  return fitFrameOntoArea(QRect(left, top, width, height), QMargins(), area);
}

void refitFrameOnceFramed(QWidget* window);

bool restorePlacement(const StrStoreExW& placement, QWidget* window) {
  if (!window) return false;
  IntStoreW values;
  const int n = placement.parseIntList(&values);
  if (n < 4) return false;
  int left = values[0];
  int top = values[1];
  int width = values[2];
  int height = values[3];

  const int ppi = screenFacts().pixelsPerInch();
  if (n >= 6) {
    const int saved = values[5];
    if (saved != ppi && saved >= 96 && saved <= 960) {
      const double factor = static_cast<double>(ppi) / saved;
      left = truncToInt(left * factor);
      top = truncToInt(top * factor);
      if (width != -1) width = truncToInt(width * factor);
      if (height != -1) height = truncToInt(height * factor);
    }
  }
  const QRect own = window->geometry();
  if (width < 0) width = own.width();
  if (height < 0) height = own.height();

  // Fitted whole onto the screen, also the bounds a maximized window returns to.
  window->setGeometry(fitOntoScreen(left, top, width, height));
  if (n >= 5 && (values[4] & kPlacementMaximized))
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
  refitFrameOnceFramed(window);
  return true;
}

QRect centreOf(const QRect& area, const QSize& size) {
  const int x = clampToInt(int64_t{area.x()} + (int64_t{area.width()} - size.width()) / 2);
  const int y = clampToInt(int64_t{area.y()} + (int64_t{area.height()} - size.height()) / 2);
  return QRect(QPoint(x, y), size);
}

void centreWindow(QWidget* window) {
  QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
  if (!owner && gMainWindowInstance && gMainWindowInstance != window) owner = gMainWindowInstance;
  const QRect area = owner ? owner->geometry() : screenFacts().workArea();
  // A window that was never sized takes its preferred size now, as showing it would.
  if (!window->testAttribute(Qt::WA_Resized) && !window->isVisible()) window->adjustSize();
  const QRect centred = centreOf(area, window->size());
  window->setGeometry(fitOntoScreen(centred.x(), centred.y(), centred.width(), centred.height()));
  refitFrameOnceFramed(window);
}

bool hasVisibleCaption(const QToolButton* button) {
  if (button->text().isEmpty()) return false;
  Qt::ToolButtonStyle style = button->toolButtonStyle();
  if (style == Qt::ToolButtonFollowStyle)
    style = static_cast<Qt::ToolButtonStyle>(button->style()->styleHint(QStyle::SH_ToolButtonStyle, nullptr, button));
  // An icon-only button without an icon shows its text.
  return style != Qt::ToolButtonIconOnly || button->icon().isNull();
}

// Watches a top-level window until the window manager has framed it, then fits the frame onto the
// screen. The frame's margins are known once the window manager has reparented the window, which
// it does before it maps it: the first exposure, move or resize of the shown window that finds a
// frame fits it. Without a reparenting window manager no frame is ever found and nothing moves.
// Parts that grow later (a toolbar, a tab strip) ask for a new layout: their window's minimum
// height is kept within the height its screen allows, through makeRoom again.
class FrameKeeper final : public QObject {
 public:
  static constexpr const char* kName = "orvaneFrameKeeper";
  FrameKeeper(QWidget* window, std::function<void(const QSize&)> makeRoom)
      : QObject(window), window_(window), makeRoom_(std::move(makeRoom)) {
    setObjectName(QString::fromLatin1(kName));
    window->installEventFilter(this);
    watchHandle();
  }
  void setMakeRoom(std::function<void(const QSize&)> makeRoom) { makeRoom_ = std::move(makeRoom); }
  // New bounds were given to the window: they are fitted once it is framed, as its first were (at
  // once when it is shown and framed already).
  void fitAgain() {
    done_ = false;
    refits_ = 0;
    if (QWindow* handle = window_->windowHandle()) {
      handle->installEventFilter(this);
      handle_ = handle;
    }
    if (!pending_ && window_->isVisible()) {
      pending_ = true;
      QMetaObject::invokeMethod(this, [this] { fitWhenFramed(); }, Qt::QueuedConnection);
    }
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
        watchHandle();
        [[fallthrough]];
      case QEvent::Expose:
      case QEvent::Move:
      case QEvent::Resize:
        // Fitted after the event is handled: the window's geometry is then its new one.
        if (!pending_ && !done_) {
          pending_ = true;
          QMetaObject::invokeMethod(this, [this] { fitWhenFramed(); }, Qt::QueuedConnection);
        } else if (!pending_ && done_ && allowed_.isValid() && event->type() == QEvent::Resize) {
          pending_ = true;
          QMetaObject::invokeMethod(this, [this] { keepRoom(); }, Qt::QueuedConnection);
        }
        break;
      case QEvent::LayoutRequest:
        // After the layout has taken the request.
        if (!pending_ && done_ && allowed_.isValid()) {
          pending_ = true;
          QMetaObject::invokeMethod(this, [this] { keepRoom(); }, Qt::QueuedConnection);
        }
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void watchHandle() {
    QWindow* handle = window_->windowHandle();
    if (handle && handle != handle_) {
      handle->installEventFilter(this);
      handle_ = handle;
    }
  }

  void fitWhenFramed() {
    pending_ = false;
    if (done_ || !window_->isVisible() || !handle_ || !handle_->isExposed()) return;
    if (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
    const QMargins frame = handle_->frameMargins();
    if (frame.isNull()) return;  // not framed yet
    done_ = true;
    const QRect client = window_->geometry();
    const QRect area = screenFacts().workAreaAt(client.center());
    if (!area.isEmpty()) {
      const QSize allowed(std::max(1, area.width() - frame.left() - frame.right()),
                          std::max(1, area.height() - frame.top() - frame.bottom()));
      allowed_ = allowed;
      area_ = area;
      fit(client, frame);
    }
    if (handle_) handle_->removeEventFilter(this);
  }

  void fit(const QRect& client, const QMargins& frame) {
    if (makeRoom_) makeRoom_(allowed_);
    if (QLayout* layout = window_->layout()) layout->activate();
    // A minimum the window's parts could not lower is cut to the area: the frame stays on it.
    const QSize minimum = window_->minimumSize();
    if (minimum.width() > allowed_.width() || minimum.height() > allowed_.height())
      window_->setMinimumSize(minimum.boundedTo(allowed_));
    const QRect fitted = fitFrameOntoArea(client, frame, area_);
    if (fitted != client) window_->setGeometry(fitted);
  }

  // After the fit: the parts' minimums reach the window through posted layout requests, and a
  // window manager holds a window to the minimum size it last heard of; a window that ends up
  // larger than the screen allowed is fitted again (a few times at most, should the window manager
  // insist). Its place is the user's from then on.
  void keepRoom() {
    pending_ = false;
    if (!handle_ || !window_->isVisible()) return;
    if (window_->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;
    // The screen the window stands on now (the user may have moved it to another).
    const QRect client = window_->geometry();
    const QMargins frame = handle_->frameMargins();
    const QRect area = screenFacts().workAreaAt(client.center());
    if (area.isEmpty()) return;
    allowed_ = QSize(std::max(1, area.width() - frame.left() - frame.right()),
                     std::max(1, area.height() - frame.top() - frame.bottom()));
    area_ = area;
    if (makeRoom_ && window_->minimumSizeHint().height() > allowed_.height()) makeRoom_(allowed_);
    if (client.width() <= allowed_.width() && client.height() <= allowed_.height()) return;
    if (refits_ >= 3) return;
    ++refits_;
    fit(client, frame);
  }

  QWidget* window_;
  QPointer<QWindow> handle_;
  std::function<void(const QSize&)> makeRoom_;
  QSize allowed_;  // the client size the screen allowed, once fitted
  QRect area_;     // the work area fitted onto
  int refits_ = 0;
  bool pending_ = false;
  bool done_ = false;
};

FrameKeeper* frameKeeperOf(QWidget* window) {
  // The keeper is the one child of that name (a plain QObject to Qt's casts).
  const QString name = QString::fromLatin1(FrameKeeper::kName);
  return static_cast<FrameKeeper*>(window->findChild<QObject*>(name, Qt::FindDirectChildrenOnly));
}

// The frame of a window given new bounds is fitted onto its screen once the window manager has
// framed the window (keepFrameOnScreen), also when an earlier showing was fitted already.
void refitFrameOnceFramed(QWidget* window) {
  if (!window || !window->isWindow()) return;
  FrameKeeper* keeper = frameKeeperOf(window);
  if (!keeper) keeper = new FrameKeeper(window, {});
  keeper->fitAgain();
}

}  // namespace

const ScreenFacts& screenFacts() { return gInstalledFacts ? *gInstalledFacts : kPrimaryScreenFacts; }

void setScreenFacts(const ScreenFacts* facts) { gInstalledFacts = facts; }

void setPlacementMainWindow(QWidget* mainWindowInstance) { gMainWindowInstance = mainWindowInstance; }

bool storeWindowPlacement(StrStoreExW& placement, QWidget* window, unsigned flags) {
  if (!window) return false;
  IntStoreW values;
  placement.parseIntList(&values);  // a faulty text keeps what was read before the fault
  const Qt::WindowStates state = window->windowState();
  int windowFlags = 0;
  if (state & Qt::WindowMinimized) {
    // The last normal bounds stay as the text had them.
  } else if (state & Qt::WindowMaximized) {
    // A window maximized before it ever had normal bounds keeps the stored ones.
    const QRect normal = window->normalGeometry();
    if (normal.isValid()) {
      values.setAt(0, normal.x());
      values.setAt(1, normal.y());
      values.setAt(2, normal.width());
      values.setAt(3, normal.height());
    }
    windowFlags = kPlacementMaximized;
  } else {
    const QRect g = window->geometry();
    if (!(flags & kPlacementSizeOnly)) {
      values.setAt(0, g.x());
      values.setAt(1, g.y());
    }
    values.setAt(2, g.width());
    values.setAt(3, g.height());
  }
  values.setAt(4, windowFlags);
  values.setAt(5, screenFacts().pixelsPerInch());
  placement.setFromIntList(&values);
  return true;
}

bool applyWindowPlacement(const StrStoreExW& placement, QWidget* window) {
  return guardedCall(u"2018031902: ", [&] { return restorePlacement(placement, window); });
}

bool centerWindowOnOwner(const StrStoreExW& placement, QWidget* window) {
  if (!window) return false;
  return guardedCall(u"2018031901: ", [&] {
    if (applyWindowPlacement(placement, window)) return true;
    centreWindow(window);
    return false;
  });
}

void setWindowBoundsOnScreen(QWidget* window, const int* left, const int* top, const int* width, const int* height) {
  if (!window) return;
  const QRect own = window->geometry();
  int l = left ? *left : own.x();
  int t = top ? *top : own.y();
  int w = (width && *width >= 0) ? *width : own.width();
  int h = (height && *height >= 0) ? *height : own.height();
  window->setGeometry(fitOntoScreen(l, t, w, h));
  refitFrameOnceFramed(window);
}

QRect fitFrameOntoArea(const QRect& client, const QMargins& frame, const QRect& area) {
  if (area.isEmpty()) return client;
  // In 64 bits: bounds and margins may come from anywhere.
  const int64_t horizontal = int64_t{frame.left()} + frame.right();
  const int64_t vertical = int64_t{frame.top()} + frame.bottom();
  const int64_t width = std::max<int64_t>(1, std::min<int64_t>(client.width(), area.width() - horizontal));
  const int64_t height = std::max<int64_t>(1, std::min<int64_t>(client.height(), area.height() - vertical));
  auto place = [](int64_t start, int64_t length, int64_t areaStart, int64_t areaLength) {
    if (start + length > areaStart + areaLength) start = areaStart + areaLength - length;
    return std::max(start, areaStart);
  };
  const int64_t left = place(int64_t{client.x()} - frame.left(), width + horizontal, area.x(), area.width());
  const int64_t top = place(int64_t{client.y()} - frame.top(), height + vertical, area.y(), area.height());
  // The far edges stay within int too (a window manager may report any margins).
  constexpr int64_t kMax = std::numeric_limits<int>::max();
  const int64_t w = std::min(width, kMax), h = std::min(height, kMax);
  return QRect(clampToInt(std::min(left + frame.left(), kMax - w)), clampToInt(std::min(top + frame.top(), kMax - h)),
               clampToInt(w), clampToInt(h));
}

void keepFrameOnScreen(QWidget* window, std::function<void(const QSize& allowed)> makeRoom) {
  if (!window || !window->isWindow()) return;
  if (FrameKeeper* keeper = frameKeeperOf(window))
    keeper->setMakeRoom(std::move(makeRoom));
  else
    new FrameKeeper(window, std::move(makeRoom));
}

bool fitBoundsOntoDesktop(int& left, int& top, int width, int height) {
  const QRect d = screenFacts().desktopRect();
  if (d.isEmpty()) return false;  // no screen known: nothing to fit onto
  const int64_t dLeft = d.x();
  const int64_t dTop = d.y();
  const int64_t dRight = dLeft + d.width();
  const int64_t dBottom = dTop + d.height();
  int64_t l = left;
  int64_t t = top;
  if (t < dTop)
    t = dTop;
  else if (t >= dBottom - 50)
    t = dBottom - height;
  if (l < dLeft)
    l = dLeft;
  else if (l >= dRight - 50)
    l = dRight - width;
  // A window taller or wider than the desktop keeps its top-left corner (and title bar) on it.
  if (t < dTop) t = dTop;
  if (l < dLeft) l = dLeft;
  const int newLeft = clampToInt(l);
  const int newTop = clampToInt(t);
  const bool changed = newLeft != left || newTop != top;
  left = newLeft;
  top = newTop;
  return changed;
}

void moveWindowOntoScreen(QWidget* window) {
  if (!window) return;
  const QRect g = window->geometry();
  int left = g.x();
  int top = g.y();
  if (fitBoundsOntoDesktop(left, top, g.width(), g.height())) window->setGeometry(left, top, g.width(), g.height());
}

void showWindowNoActivate(QWidget* window) {
  if (!window) return;
  window->setAttribute(Qt::WA_ShowWithoutActivating, true);
  window->show();
}

int getScreenPixelsPerInch() { return screenFacts().pixelsPerInch(); }
bool isDpiScaled() { return getScreenPixelsPerInch() != 96; }
bool isDpiAbove96() { return getScreenPixelsPerInch() > 96; }
bool isHighDpiScreen() { return getScreenPixelsPerInch() >= 144; }

int scaleForDpiAt(int pixelsPerInch, int value) {
  if (pixelsPerInch == 96) return value;
  return truncToInt(pixelsPerInch / 96.0 * value);
}

int scaleForDpi(int value) { return scaleForDpiAt(getScreenPixelsPerInch(), value); }

std::optional<int> toolbarItemMargin(int pixelsPerInch, bool verticalToolbar, bool hasCaption) {
  if (pixelsPerInch == 96) return std::nullopt;
  const double s = pixelsPerInch / 96.0;
  if (verticalToolbar) return truncToInt(2 * s);
  if (hasCaption) return pixelsPerInch < 144 ? 0 : truncToInt(9 * s);
  return truncToInt(5 * s);
}

void scaleToolbarItemMargins(QToolBar* toolbar) {
  if (!toolbar) return;
  const int ppi = getScreenPixelsPerInch();
  if (ppi == 96) return;
  const bool vertical = toolbar->orientation() == Qt::Vertical;
  const QList<QAction*> actions = toolbar->actions();
  for (QAction* action : actions) {
    if (action->isSeparator() || qobject_cast<QWidgetAction*>(action)) continue;
    auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
    if (!button) continue;
    const std::optional<int> margin = toolbarItemMargin(ppi, vertical, hasVisibleCaption(button));
    if (!margin) continue;
    button->setStyleSheet(QStringLiteral("QToolButton { padding-left: %1px; padding-right: %1px; }").arg(*margin));
  }
}
