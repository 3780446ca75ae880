// The Welcome dialog: started by the third idle pass through the Welcome timer, which waits until
// start-up is under way and the user works in one of the document views, then offers five
// choices (go on, the Getting Started topic, validate a URL, a local document, or a website with
// the Batch Wizard) and a check box that keeps it coming at start-up.
#include "editor/welcome/welcomescreen.h"

#include <QTabWidget>
#include <QTimer>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/filedialogs.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/tips.h"
#include "app/waits.h"
#include "document/editview.h"
#include "editor/files/filecommands.h"
#include "editor/mainenginecalls.h"
#include "editor/mainwindow.h"

namespace {

constexpr uint32_t kWelcomeAtStartup = 0x40000;  // EditorSettings::Flags5
constexpr uint32_t kWelcomeRequestFlags = MessageBoxRequest::kLinks | MessageBoxRequest::kCommandLinks |
                                          MessageBoxRequest::kAddCancel | MessageBoxRequest::kRemoveOk;  // 0x1d

std::function<bool(MainWindow*)> welcomeFocusSource;

// Starts the timer once the widget is hidden (closed): the Welcome dialog waits on the tip of
// the day without polling, so the window stays idle while the tip is read.
class StartOnHide : public QObject {
 public:
  StartOnHide(QWidget* widget, QTimer* timer) : QObject(widget), timer_(timer) {
    setObjectName(QStringLiteral("welcomeStartOnHide"));
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide) {
      watched->removeEventFilter(this);
      if (timer_) {
        timer_->setInterval(500);
        timer_->start();
      }
      deleteLater();
    }
    return false;
  }

 private:
  QPointer<QTimer> timer_;
};

void startWhenHidden(QWidget* widget, QTimer* timer) {
  if (!widget->findChild<StartOnHide*>(QStringLiteral("welcomeStartOnHide"), Qt::FindDirectChildrenOnly))
    new StartOnHide(widget, timer);
}

}  // namespace

WelcomeScreen::WelcomeScreen(MainWindow& window) : window_(window) {}

void WelcomeScreen::setFocusForTesting(std::function<bool(MainWindow*)> source) {
  welcomeFocusSource = std::move(source);
}

// The third idle pass creates the Welcome timer once: its first test comes 100 ms later.
void WelcomeScreen::start() {
  if (timer_) return;
  timer_ = new QTimer(&window_);
  timer_->setObjectName(QStringLiteral("WelcomeTimer"));
  timer_->setInterval(100);
  QObject::connect(timer_, &QTimer::timeout, &window_, [this] { showWhenReady(timer_); });
  timer_->start();
}

void WelcomeScreen::showWhenReady(QObject* sender) {
  RuntimeState* state = appEngineState();
  if (!state || state->shuttingDown.load() || isApplicationTerminating()) return;
  auto* timer = qobject_cast<QTimer*>(sender);
  if (!timer) return;
  bool ready = state->startupFinished.load();
  // The tip of the day comes first: with both open the Welcome dialog, being modal, would hold
  // the keyboard and the mouse while the tip stood over it with buttons that do nothing. The
  // Welcome dialog waits until the tip is closed, then follows it shortly.
  if (ready && tipWindow() && tipWindow()->isVisible()) {
    timer->stop();
    startWhenHidden(tipWindow(), timer);
    return;
  }
  if (ready) {
    if (welcomeFocusSource) {
      ready = welcomeFocusSource(&window_);
    } else {
      QWidget* focused = window_.focusWidget();
      ready = isFocusInside(&window_) && (focused == window_.primaryView || focused == window_.secondaryView);
    }
  }
  if (!ready) {
    timer->setInterval(10000);
    timer->start();
    return;
  }
  // Off for good before the dialog opens: its loop cannot fire the timer again.
  timer->stop();
  showDialog(sender);
}

void WelcomeScreen::showF6Reminder() {
  showMessageBox(&window_, nullptr, u"Orvane: Press F6 to Validate", mb::kIconInformation,
                 u"Don't forget, after the document is opened, just press F6 to validate it.", nullptr);
}

void WelcomeScreen::showDialog(QObject* sender) {
  EditorSettings* settings = appSettings();
  MessageBoxRequest request;
  request.flags = kWelcomeRequestFlags;
  for (const char16_t* button :
       {u"&Continue using Orvane", u"View &Getting Started Documentation", u"Validate a &URL",
        u"Validate a &local document", u"Validate a &website with the Batch Wizard"})
    request.addButton(button);
  request.verificationText = new StrStoreW(u"&Show this at startup");
  if (settings && (settings->Flags5 & kWelcomeAtStartup)) request.flags |= MessageBoxRequest::kVerifyTicked;
  const int choice = showMessageBox(&window_, nullptr, u"Orvane: Welcome!", mb::kIconQuestion,
                                    u"What would you like to do?", &request);
  // However the dialog closed, the check box decides the next start-ups.
  if (settings) {
    if (request.verifyState & 1)
      settings->Flags5 |= kWelcomeAtStartup;
    else
      settings->Flags5 &= ~kWelcomeAtStartup;
  }
  destroyMessageBoxRequest(&request);
  switch (choice) {
    case 101:
      engineDisplayHelp(&window_, main_engine::kHelpTopic, u"getting_started.htm");
      break;
    case 102: {
      MessageBoxRequest url;
      url.flags = kWelcomeRequestFlags;
      url.addButton(u"Use the integrated &web browser");
      url.addButton(u"Use 'File->Open from the We&b'");
      url.setFooterInfo(
          u"The integrated web browser allows you to browse a website manually while checking the source of each "
          u"visited page.",
          0);
      const int how = showMessageBox(&window_, nullptr, u"Orvane: Validate a URL", mb::kIconQuestion,
                                     u"How would you like to validate the URL?", &url);
      destroyMessageBoxRequest(&url);
      if (how == 101) {
        showF6Reminder();
        window_.fileCommands().openFromWeb();
      } else if (how == 100) {
        showMessageBox(
            &window_,
            u"The integrated web browser, when in browse mode instead of preview mode, lets you browse a "
            u"website manually (page by page) while the source is checked.",
            u"Orvane: Switching to Browser Tab", mb::kIconInformation,
            u"The program will now switch to the 'Browser' tab to use the integrated web browser.", nullptr);
        if (window_.MainPageControl && window_.BrowserSheet)
          window_.MainPageControl->setCurrentWidget(window_.BrowserSheet);
      }
      break;
    }
    case 103:
      showF6Reminder();
      window_.fileCommands().openFiles(sender, nullptr, nullptr, -1, 0);
      break;
    case 104:
      if (RuntimeState* state = appEngineState(); state && state->startupFinished.load())
        window_.showBatchWizard(0);
      break;
    default:
      break;
  }
}
