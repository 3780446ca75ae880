// The integrated browser and the preview: the browser control made the first time its panel is
// shown (through the installed factory: Qt WebEngine in the program), the panel shown or hidden as
// the settings say, previewing the current document through its temporary copy or an address, what
// can be previewed, the browser toolbar's Refresh, Back, Forward and Stop with the address box's
// width, and making the page-source document current.
//
// The browser's location is compared with the preview copy as a local path (QUrl::toLocalFile),
// case-sensitively; an absolute local path starts with "/".
#include "editor/browserpanel/browserpreview.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStatusBar>
#include <QPointer>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/cursorguard.h"
#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/productfacts.h"
#include "app/runtimestate.h"
#include "app/waits.h"
#include "app/windowplacement.h"
#include "core/stringarraystorew.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editview.h"
#include "editor/browserpanel/browserpanelcommands.h"
#include "editor/mainenginecalls.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/tabs/tabcommands.h"

namespace {

// Calls the handler whenever the watched widget changes its size.
class ResizeWatcher : public QObject {
 public:
  ResizeWatcher(QWidget* watched, std::function<void()> handler)
      : QObject(watched), handler_(std::move(handler)) {
    watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) handler_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> handler_;
};

BrowserPreview::WebBrowserFactory& browserFactory() {
  static BrowserPreview::WebBrowserFactory factory;
  return factory;
}

constexpr const char16_t* kAddressListKey = u"Software\\Kestrune\\Tarnwick v4\\Editor\\OpenInWebBrowser";
constexpr uint32_t kBrowserShown = 0x100000;  // Flags40
constexpr uint32_t kSilentMode = 0x1;         // Flags5
constexpr uint32_t kPathMapping = 0x400;      // Flags5
constexpr uint32_t kMapNavigatedOnly = 0x800;  // Flags5
constexpr uint32_t kHideSourceTab = 0x20;      // Flags4
constexpr int kRefreshInterval = 10000;
constexpr const char16_t* kDefaultPreviewExtensions = u"htm,html,cfm,cfml,php,php3,php4,shtm,shtml,txt,xhtml";

bool previewMode() {
  EditorSettings* settings = appSettings();
  return settings && (settings->Flags2V45 & EditorSettings::kBrowserPreviewMode);
}

// Whether an extension (without its dot) is in the comma-separated list, without regard to case.
bool extensionListed(const QString& extension) {
  const EditorOptionsRecord* options = appEditorOptions();
  const QString list = options ? QString::fromStdU16String(options->BrowserPreviewExtensions.toU16String())
                               : QString::fromUtf16(kDefaultPreviewExtensions);
  if (extension.isEmpty()) return false;
  for (const QString& item : list.split(QLatin1Char(',')))
    if (item.trimmed().compare(extension, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The extension of the last path segment of an address: after its last "." and before a query or
// fragment.
QString addressExtension(const QString& address) {
  QString path = address;
  const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
  if (cut >= 0) path.truncate(cut);
  const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : name.mid(dot + 1);
}

}  // namespace

BrowserPreview::BrowserPreview(MainWindow& window) : QObject(&window), window_(window) {}

void BrowserPreview::setWebBrowserFactory(WebBrowserFactory factory) { browserFactory() = std::move(factory); }

bool BrowserPreview::createWebBrowser() {
  if (webBrowser) return true;
  bool created = false;
  try {
    WebBrowserControl* control = browserFactory() ? browserFactory()(window_.WBMainPanel) : nullptr;
    if (!control) throw std::runtime_error("no browser control");
    webBrowser = control;
    browserNavigated = false;
    previewPending = false;
    pendingPreviewAddress.clear();
    if (QWidget* view = control->view()) {
      // The view takes the place between the browser toolbar and the status bar.
      auto* layout = qobject_cast<QVBoxLayout*>(window_.WBMainPanel->layout());
      for (int i = 0; layout && i < layout->count(); ++i) {
        if (layout->itemAt(i)->spacerItem()) {
          delete layout->takeAt(i);
          layout->insertWidget(i, view, 1);
          break;
        }
      }
      view->show();
    }
    connect(control, &WebBrowserControl::statusTextChanged, this, &BrowserPreview::onBrowserStatusTextChange);
    connect(control, &WebBrowserControl::commandStateChanged, this, &BrowserPreview::onBrowserCommandStateChange);
    connect(control, &WebBrowserControl::titleChanged, this, &BrowserPreview::onBrowserTitleChange);
    connect(control, &WebBrowserControl::documentComplete, this, &BrowserPreview::onBrowserDocumentComplete);
    connect(control, &WebBrowserControl::closeRequested, this, &BrowserPreview::onBrowserCloseRequested);
    for (QAction* button : {window_.WBBackBtn, window_.WBForwardBtn, window_.WBStopBtn})
      if (button) button->setEnabled(false);
    EditorSettings* settings = appSettings();
    if (settings) {
      StringArrayStoreW& list = settings->OpenInWebBrowser;
      if (editorApplication && editorApplication->registry)
        list.loadFromRegistry(editorApplication->registry, HKEY_CURRENT_USER, kAddressListKey, -1, 0);
      if (list.inarray == 0) list.addStringEx2(product::kHomePage, StringArrayStoreW::kPtrText, nullptr, 7);
      QComboBox* box = window_.WBOpenCombo;
      box->clear();
      for (uint32_t i = 0; i < list.inarray; ++i)
        if (list.items[i]) box->addItem(QString::fromStdU16String(list.items[i]->text.toU16String()));
      box->setEditText(box->itemText(0));
      const bool silent = settings->Flags5 & kSilentMode;
      control->setSilent(silent);
      if (QAction* item = window_.browserPanelCommands().WBOptionsSilentMode) item->setChecked(silent);
    }
    delete webBrowserRefreshTimer;
    webBrowserRefreshTimer = new QTimer(this);
    webBrowserRefreshTimer->setInterval(kRefreshInterval);
    connect(webBrowserRefreshTimer, &QTimer::timeout, this, &BrowserPreview::onWebBrowserRefreshTick);
    webBrowserRefreshTimer->start();
    created = true;
  } catch (const std::exception& e) {
    delete webBrowser;
    webBrowser = nullptr;
    // A browser that cannot start here is refused before it is made (it would end the program);
    // the box says why.
    MessageBoxRequest why;
    const bool known = dynamic_cast<const WebBrowserUnavailable*>(&e) != nullptr;
    const std::u16string reason = QString::fromUtf8(e.what()).toStdU16String();
    if (known) why.setFooterInfo(reason.c_str(), 0);
    window_.showMessage(u"Could not create browser object. This feature requires Qt WebEngine.",
                u"Orvane: Can't Create Web Browser Object", 1, u"Can't create browser object.", known ? &why : nullptr);
  }
  updateBrowserNavCaptions();
  return created;
}

void BrowserPreview::makeNavigationItems() {
  QAction*& back = window_.WBBackBtn;
  QAction*& forward = window_.WBForwardBtn;
  QAction*& refresh = window_.WBRefreshBtn;
  if (auto* bar = window_.WBMainPanel->findChild<QToolBar*>()) {
    QAction* first = bar->actions().value(0);
    QStyle* style = window_.style();
    back = new QAction(style->standardIcon(QStyle::SP_ArrowBack), MainWindow::tr("Back"), bar);
    back->setObjectName(QStringLiteral("WBBackBtn"));
    forward = new QAction(style->standardIcon(QStyle::SP_ArrowForward), MainWindow::tr("Forward"), bar);
    forward->setObjectName(QStringLiteral("WBForwardBtn"));
    bar->insertActions(first, {back, forward});
    refresh = bar->addAction(style->standardIcon(QStyle::SP_BrowserReload), MainWindow::tr("Refresh"));
    refresh->setObjectName(QStringLiteral("WBRefreshBtn"));
    connect(back, &QAction::triggered, this, [this] { goBackInBrowser(window_.WBBackBtn); });
    connect(forward, &QAction::triggered, this, [this] { goForwardInBrowser(window_.WBForwardBtn); });
    connect(refresh, &QAction::triggered, this, [this] { reloadBrowserPage(window_.WBRefreshBtn); });
    connect(window_.WBStopBtn, &QAction::triggered, this, [this] {
      if (webBrowser) webBrowser->stop();
    });
  }
  if (QLineEdit* edit = window_.WBOpenCombo->lineEdit())
    connect(edit, &QLineEdit::returnPressed, this, [this] { window_.browserPanelCommands().go(); });
  updateBrowserNavCaptions();
  // The address box follows its panel's width.
  if (window_.WBAddressBarPanel)
    new ResizeWatcher(window_.WBAddressBarPanel, [this] { fitAddressBoxToPanel(); });
}

void BrowserPreview::fitAddressBoxToPanel() {
  QWidget* panel = window_.WBAddressBarPanel;
  QComboBox* box = window_.WBOpenCombo;
  if (!panel || !box) return;
  const int width = std::max(panel->width() - scaleForDpi(2), scaleForDpi(50));
  const int height = box->sizeHint().height();
  box->setGeometry(0, std::max(0, (panel->height() - height) / 2), width, height);
}

void BrowserPreview::updateWebBrowserPanel(unsigned flags) {
  MainWindow& w = window_;
  EditorSettings* settings = appSettings();
  if (!settings) return;
  RuntimeState* state = appEngineState();
  const bool inBrowserDock = w.BrowserDock->isAncestorOf(w.browserDock) || w.PreviewDock->isAncestorOf(w.browserDock);
  if (state && state->hasStateFlags(RuntimeState::kStartingUp) && (settings->Flags40 & 0x100000) && inBrowserDock)
    settings->Flags40 &= ~0x100000u;
  bool browserOn = settings->Flags40 & 0x100000;
  if (browserOn && !createWebBrowser()) {
    settings->Flags40 &= ~0x100000u;
    w.updateViewToggleChecks();
    browserOn = false;
  }
  if (browserOn) {
    if (!browserTipPosted) {
      browserTipPosted = true;
      RuntimeState::postCommand(state, u"-PAUSE", 0);
      RuntimeState::postCommand(state, u"-PAUSE", 0);
      RuntimeState::postCommand(state, u"-IFACETIPFLAGINTEGRATEDBROWSER", RuntimeState::kPostUnique);
    }
    bool shownInPreviewMode = false;
    if (w.browserDock->isHidden()) {
      w.browserDock->show();
      w.updateInterface(0x100);
      shownInPreviewMode = settings->Flags2V45 & EditorSettings::kBrowserPreviewMode;
    }
    // The browser counts as navigated once the preview has gone to its address (updatePreview).
    if (!(flags & 0x8) && (shownInPreviewMode || !browserNavigated)) w.updatePreview(nullptr, 0x40);
  } else {
    if (!w.browserDock->isHidden()) {
      stopWebBrowserAndWait(webBrowser, kBrowserStopAndWait);
      w.browserDock->hide();
      setFocusIfAllowed(w.activeEditView_);
    }
    QWidget* page = w.MainPageControl->currentWidget();
    if (page == w.VertPreviewSheet || page == w.HorzPreviewSheet || page == w.BrowserSheet || page == w.PreviewSheet)
      w.MainPageControl->setCurrentWidget(w.editorsPage);
  }
  if (settings->Flags4 & 0x20) selectWBSourceTab(0x43);
}

int BrowserPreview::updatePreview(const char16_t* text, int flags) {
  std::u16string address = text ? text : u"";
  if (flags & 0x40) return window_.updatePreview(nullptr, previewMode() ? 0x0f : 0x11);
  EditorSettings* settings = appSettings();
  RuntimeState* state = appEngineState();
  if (!(flags & 0x01) && settings && !(settings->Flags40 & kBrowserShown) && state &&
      !state->hasStateFlags(RuntimeState::kStartingUp) && programMayAct()) {
    settings->Flags40 |= kBrowserShown;
    updateWebBrowserPanel(0x8);
  }
  int result = 0;
  bool suppressed = false;
  bool alreadyShown = false;
  if (flags & 0x08) {
    Document* document = window_.currentDocument();
    if (!document) {
      previewedDocument = nullptr;
    } else {
      if (!document->hasText()) return 1;
      const int written = window_.writePreviewCopy(document);
      if (written < 0) {
        address.clear();
        previewedDocument = nullptr;
      } else {
        address = document->previewCopyPath.toU16String();
        if (settings && (settings->Flags5 & kPathMapping) && (settings->Flags5 & kMapNavigatedOnly)) {
          // A path outside every mapping stays a path.
          const char16_t* mapped = engineWebAddressForPath(address.c_str());
          if (mapped && *mapped) address = mapped;
        }
        if (flags & 0x100) {
          if (written == 1) {
            result = 3;
            suppressed = true;
          } else if (webBrowser && !address.empty() &&
                     webBrowser->location().toLocalFile() == QString::fromStdU16String(address)) {
            result = 3;
            suppressed = true;
            alreadyShown = true;
          }
        }
        previewedDocument = document;
      }
    }
  }
  if (flags & 0x10) address = window_.WBOpenCombo->currentText().toStdU16String();
  if (address.empty()) return -1;
  const bool previewable = canPreviewAddress(address);
  if (webBrowser && previewable) {
    if (suppressed) {
      // Nothing new to show; an address asked for before this one is not shown either.
      previewPending = false;
      pendingPreviewAddress.clear();
      if (alreadyShown) browserNavigated = true;
    } else {
      // The latest request wins: it replaces one still waiting for the browser. The browser goes
      // there now when it is idle and its page complete; otherwise as soon as it is (the browser's
      // command state and finished page, showPendingPreview), without waiting here.
      previewPending = true;
      pendingPreviewAddress = address;
      if (!(flags & 0x80) && webBrowser->isBusy()) webBrowser->stop();
      showPendingPreview();
    }
  }
  if (previewable) {
    if (flags & 0x02) window_.WBOpenCombo->setEditText(QString::fromStdU16String(address));
    if ((flags & 0x04) && webBrowserRefreshTimer) {
      webBrowserRefreshTimer->stop();
      webBrowserRefreshTimer->start();
    }
  }
  return result;
}

bool BrowserPreview::showPendingPreview() {
  if (!previewPending || !webBrowser || !programMayAct()) return false;
  if (webBrowser->isBusy() || !webBrowser->isPageComplete()) return false;
  previewPending = false;
  const QString address = QString::fromStdU16String(pendingPreviewAddress);
  pendingPreviewAddress.clear();
  browserNavigated = true;
  webBrowser->navigate(address);
  return true;
}

void BrowserPreview::showPendingPreviewLater() {
  if (!previewPending) return;
  // After the handlers of the event that made the browser ready (its own among them).
  QTimer::singleShot(0, this, [this] { showPendingPreview(); });
}

bool BrowserPreview::canPreviewDocument(Document* document, int flags) {
  if (!(flags & 0x01) || !document) return false;
  StrStoreW extension(0, size_t(0));
  document->getDocumentTitle(extension, 0x80);
  if (!document->hasFilePath || extensionListed(QString::fromStdU16String(extension.toU16String())))
    return !(flags & 0x04) || document->hasText();
  return false;
}

bool BrowserPreview::canPreviewAddress(const std::u16string& address) {
  const QString text = QString::fromStdU16String(address);
  if (extensionListed(addressExtension(text))) return true;
  // A local file of another type is not shown; a web address or a relative name is.
  return !text.startsWith(QLatin1Char('/'));
}

void BrowserPreview::reloadBrowserPage(QObject* sender) {
  if (!browserNavigated) return;
  QPointer<QWidget> focused = QApplication::focusWidget();
  CursorStateGuard cursor(nullptr, CursorStateGuard::kScreenCursor);
  Document* document = window_.currentDocument();
  if (previewMode() && document && !(document->flags & Document::kBrowserSource) &&
      canPreviewDocument(document, 0x05)) {
    if (window_.updatePreview(nullptr, 0x10f) != 3) return;
  }
  if (webBrowser) {
    QPointer<WebBrowserControl> browser(webBrowser);
    stopWebBrowserAndWait(browser, kBrowserStopAndWait);
    if (browser && !browser->isBusy()) browser->refresh();
  }
  window_.copyPageSource(sender, 2);
  if (focused) focused->setFocus();
  EditorSettings* settings = appSettings();
  if (previewMode() && settings && (settings->Flags2V45 & EditorSettings::kBrowserAutoRefresh) && webBrowserRefreshTimer) {
    webBrowserRefreshTimer->stop();
    webBrowserRefreshTimer->start();
  }
}

void BrowserPreview::goBackInBrowser(QObject* sender) {
  if (previewMode())
    window_.tabCommands().showPreviousDocument(sender);
  else if (webBrowser)
    webBrowser->goBack();
}

void BrowserPreview::goForwardInBrowser(QObject* sender) {
  if (previewMode())
    window_.tabCommands().showNextDocument(sender);
  else if (webBrowser)
    webBrowser->goForward();
}

void BrowserPreview::handleBackForward(int direction) {
  EditorSettings* settings = appSettings();
  const bool preview = settings && (settings->Flags2V45 & EditorSettings::kBrowserPreviewMode);
  if (direction == 1) {
    if (preview)
      window_.tabCommands().showNextDocument();
    else if (webBrowser)
      webBrowser->goForward();
  } else if (direction == 0) {
    if (preview)
      window_.tabCommands().showPreviousDocument();
    else if (webBrowser)
      webBrowser->goBack();
  }
}

int BrowserPreview::selectWBSourceTab(int flags) {
  Document* current = window_.currentDocument();
  if ((flags & 0x01) && current && (current->flags & Document::kBrowserSource)) return 1;
  Document* source = getWBSourceDocument(nullptr, (flags & 0x02) ? 0x03 : 0x01);
  if (!source) return (flags & 0x02) ? 2 : -1;
  unsigned selection = unsigned(flags & 0x40);
  EditorSettings* settings = appSettings();
  if ((flags & 0x02) && settings && (settings->Flags4 & kHideSourceTab)) selection |= 0xc000;
  if (!window_.windowTabs().tabsReady) return 6;
  if (WindowTabs::tabSelectionDepth > 0 && !(selection & 0x8000)) return 5;
  ++WindowTabs::tabSelectionDepth;
  const int rc = window_.windowTabs().selectTabWork(nullptr, source, selection);
  --WindowTabs::tabSelectionDepth;
  return rc;
}

void BrowserPreview::updateBrowserNavCaptions() {
  const bool preview = previewMode();
  QAction* back = window_.WBBackBtn;
  QAction* forward = window_.WBForwardBtn;
  if (back) {
    back->setText(preview ? MainWindow::tr("Preview Previous Document") : MainWindow::tr("Back"));
    back->setToolTip(back->text());
  }
  if (forward) {
    forward->setText(preview ? MainWindow::tr("Preview Next Document") : MainWindow::tr("Forward"));
    forward->setToolTip(forward->text());
  }
  // Preview mode steps through the documents: both ways are open.
  if (preview) {
    if (back) back->setEnabled(true);
    if (forward) forward->setEnabled(true);
  } else if (webBrowser) {
    onBrowserCommandStateChange();
  }
}

int BrowserPreview::writePreviewCopy(Document* document) {
  return document->writeToFile(nullptr, document->codePage, document->usePreamble, 4);
}

void BrowserPreview::refreshWebBrowser() {
  if (webBrowser) webBrowser->refresh();
}
