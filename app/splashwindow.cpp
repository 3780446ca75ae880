#include "app/splashwindow.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <string>

#include "app/appservices.h"
#include "app/debuglog.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/windowplacement.h"
#include "app/productfacts.h"
#include "app/readablecolour.h"
#include "app/runtimestate.h"
#include "core/shellopen.h"

namespace {

QPointer<SplashWindow> gSplash;

QString qs(const char16_t* text) { return QString::fromUtf16(text); }

// A font of the given height in pixels (a negative height, as font records give it, is the same).
void setPixelHeight(QLabel* label, int height, bool bold) {
  QFont font = label->font();
  font.setPixelSize(std::abs(height));
  font.setBold(bold);
  label->setFont(font);
}

// Paints what is pending now, without taking user input.
void repaintNow(QWidget* form) {
  form->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

SplashWindow::SplashWindow(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("SplashForm"));
  setFixedSize(scaleForDpi(568), scaleForDpi(97));
  setWindowTitle(qs(product::kName));
  setAutoFillBackground(true);
  setFont(QApplication::font());

  LoadingLabel = new QLabel(QStringLiteral("Loading Orvane..."), this);
  LoadingLabel->setObjectName(QStringLiteral("LoadingLabel"));
  LoadingLabel->setGeometry(scaleForDpi(12), scaleForDpi(14), scaleForDpi(540), scaleForDpi(16));
  // Navy, or a lighter blue that reads on a dark palette's window colour.
  const QString navy = readableOn(QColor(0, 0, 128), palette().color(QPalette::Window)).name();
  LoadingLabel->setStyleSheet(QStringLiteral("color: %1").arg(navy));
  setPixelHeight(LoadingLabel, scaleForDpi(-13), true);

  Copyright = new QLabel(this);
  Copyright->setObjectName(QStringLiteral("Copyright"));
  Copyright->setGeometry(scaleForDpi(12), scaleForDpi(32), scaleForDpi(500), scaleForDpi(19));

  StatusLabel = new QLabel(QStringLiteral("Status"), this);
  StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
  StatusLabel->setGeometry(scaleForDpi(196), scaleForDpi(59), scaleForDpi(361), scaleForDpi(25));
  StatusLabel->setAlignment(Qt::AlignCenter);
  setPixelHeight(StatusLabel, scaleForDpi(-13), true);

  // The maker's site, opened through the desktop (an http or https address only).
  QELHomeLinkLabel = new QLabel(this);
  QELHomeLinkLabel->setObjectName(QStringLiteral("QELHomeLinkLabel"));
  QELHomeLinkLabel->setGeometry(scaleForDpi(12), scaleForDpi(65), scaleForDpi(160), scaleForDpi(16));
  const QString address = qs(product::kHomePage);
  QELHomeLinkLabel->setText(QStringLiteral("<a href=\"%1\" style=\"color: %3\">%2</a>")
                                .arg(address.toHtmlEscaped(), QString(address).remove(QStringLiteral("https://"))
                                                                  .remove(u'/')
                                                                  .toHtmlEscaped(),
                                     navy));
  QELHomeLinkLabel->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  setPixelHeight(QELHomeLinkLabel, scaleForDpi(-13), false);
  connect(QELHomeLinkLabel, &QLabel::linkActivated, this, [](const QString& link) {
    if (link.startsWith(QStringLiteral("https://")) || link.startsWith(QStringLiteral("http://")))
      openDocumentWithShell(0, link.toStdU16String().c_str(), 0);
  });
}

void SplashWindow::mouseMoveEvent(QMouseEvent* event) {
  if ((event->buttons() & Qt::LeftButton) && windowHandle()) windowHandle()->startSystemMove();
  QWidget::mouseMoveEvent(event);
}

SplashWindow* splashWindow() { return gSplash.data(); }

void showSplashWindow() {
  EditorApplication* application = editorApplication;
  EditorSettings* settings = appSettings();
  RuntimeState* state = application ? application->engineState : nullptr;
  if (!settings || !(settings->Flags5 & EditorSettings::kShowSplash) || gSplash) return;
  if (state && state->hasStateFlags(RuntimeState::kStartedMinimized)) return;
  auto* form = new SplashWindow;
  gSplash = form;
  const QString title = qs(product::kSplashTitle);
  form->setWindowTitle(title);
  form->LoadingLabel->setText(QStringLiteral("Loading ") + title + QStringLiteral("..."));
  form->Copyright->setText(
      form->Copyright->fontMetrics().elidedText(qs(product::kRightsNotice), Qt::ElideRight, form->Copyright->width()));
  setSplashStatus(u"Loading...", 0);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    form->move(screen->availableGeometry().center() - form->rect().center());
  form->show();
  repaintNow(form);
}

void setSplashStatus(const char16_t* text, int flags) {
  EditorApplication* application = editorApplication;
  if (application && (application->flags & EditorApplication::kDebugLogOn)) {
    std::u16string line = u"setSplashStatus(): ";
    if (text) line += text;
    writeDebugLog(application, line.c_str());
  }
  if (!text) return;
  if (SplashWindow* form = gSplash.data()) {
    form->StatusLabel->setText(QString::fromUtf16(text));
    form->show();
    repaintNow(form);
  }
  RuntimeState* state = application ? application->engineState : nullptr;
  MainWindowServices* window = mainWindowServices();
  if (window && window->mainWindowExists() && state && state->startupFinished.load())
    window->setStatusBarText(text, 4 | ((flags & 1) ? 0x100 : 0));
}

void destroySplashWindow() {
  if (SplashWindow* form = gSplash.data()) {
    gSplash = nullptr;
    form->close();
    delete form;
  }
}
