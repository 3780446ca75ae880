// The main window's idle pass, its command items and its window events (idlepass.h).
#include "editor/idle/idlepass.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QDropEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcutEvent>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>

#include <initializer_list>
#include <mutex>

#include "app/deferredcommands.h"
#include "app/dropcopy.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/windowplacement.h"
#include "app/runtimestate.h"
#include "app/settingsstore.h"
#include "app/waits.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/batchwizardwindowinterface.h"
#include "editor/documenttabbar.h"
#include "editor/edit/editcommands.h"
#include "editor/filebrowser/filebrowsercommands.h"
#include "editor/inserters/insertercommands.h"
#include "editor/files/filecommands.h"
#include "editor/files/savecommands.h"
#include "editor/longlinenotice.h"
#include "editor/mainwindow.h"
#include "editor/statusbar/statustext.h"
#include "editor/results/resultscommands.h"
#include "editor/results/resultswindowside.h"
#include "editor/validation/validationcommands.h"
#include "editor/mnemonics.h"
#include "editor/search/searchcommands.h"
#include "editor/selection/selectioncommands.h"
#include "editor/spelling/spellingcommands.h"
#include "editor/tidy/tidycommands.h"
#include "editor/tabs/tabcommands.h"
#include "editor/tags/tagcommands.h"
#include "editor/tools/toolcommands.h"
#include "editor/view/viewcommands.h"
#include "editor/windowguards.h"


namespace {

std::function<Qt::KeyboardModifiers()> modifiersSource;
// The modifiers of the shortcut whose command runs now: they are part of its keys, not a request
// of their own (the Shift of Ctrl+Shift+S does not ask Save As for the encoding).
Qt::KeyboardModifiers shortcutModifiers;

// The queue's length read under a try-lock of its lock; -1 while another thread holds it.
int64_t queueLength(RuntimeState* state) {
  std::recursive_mutex* lock = editorApplication ? editorApplication->commandQueueLock : nullptr;
  if (!lock) return state->commandQueue.inarray;
  std::unique_lock<std::recursive_mutex> guard(*lock, std::try_to_lock);
  if (!guard.owns_lock()) return -1;
  return state->commandQueue.inarray;
}

// Text that is not only blank lines.
bool hasNonBlankText(const EditDocument* document) { return document && document->hasNonBlankText(); }

bool writableDocument(const EditView* view) {
  return view && view->editDocument() && !view->editDocument()->readOnly();
}

// Event types after which the idle pass runs again: input, focus, activation, the clipboard,
// queued calls and the program's own posted events. Paint and layout are not among them, so a
// pass that changes what is shown does not start another.
bool wakesIdlePass(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ApplicationStateChange:
    case QEvent::Clipboard:
    case QEvent::Drop:
    case QEvent::MetaCall:
    case QEvent::Shortcut:
      return true;
    default:
      return type >= QEvent::User && type <= QEvent::MaxUser;
  }
}

}  // namespace

// Watches the application's events for the main window: re-arms the idle timer, takes the extra
// mouse buttons, and gives the window its activation, show, resize, hint and drop events.
class IdlePass::EventFilter : public QObject {
 public:
  EventFilter(IdlePass& pass, MainWindow* form) : QObject(form), pass_(pass), window_(form) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Shortcut && qobject_cast<QAction*>(watched)) {
      // The item's command runs here, with the shortcut's own modifiers set apart while it runs.
      pass_.timer_->start();
      const QKeySequence keys = static_cast<QShortcutEvent*>(event)->key();
      struct Scope {
        Qt::KeyboardModifiers before = shortcutModifiers;
        ~Scope() { shortcutModifiers = before; }
      } scope;
      shortcutModifiers = keys.isEmpty() ? Qt::NoModifier : keys[0].keyboardModifiers();
      watched->event(event);
      return true;
    }
    if (type == QEvent::Timer) {
      // Other timers' ticks wake the pass; the idle timer's own does not.
      if (watched != pass_.timer_) pass_.timer_->start();
    } else if (wakesIdlePass(type)) {
      pass_.timer_->start();
    }
    // A palette turned dark or light: the toolbar icons follow it.
    if (type == QEvent::ApplicationPaletteChange && watched == qApp) window_->applyDesktopLook();
    // A toolbar shown or hidden changes which buttons' Alt letters are reachable.
    if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType()) {
      auto* toolbar = qobject_cast<QToolBar*>(watched);
      // Floating toolbars are windows of their own, still children of the main window.
      bool ours = false;
      for (QObject* up = toolbar; up && !ours; up = up->parent()) ours = up == window_;
      if (ours) pass_.resolveMnemonics();
    }
    if (type == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::BackButton || mouse->button() == Qt::ForwardButton)
        return pass_.onBackOrForwardButton(mouse->button(), mouse->modifiers() & Qt::ControlModifier);
    }
    // The last menu closed: its hint goes (when the pointer left no empty hint behind it).
    if (type == QEvent::Hide && qobject_cast<QMenu*>(watched)) {
      QPointer<MainWindow> form(window_);
      QTimer::singleShot(0, window_, [form] {
        if (form && !QApplication::activePopupWidget()) form->statusText().endHint();
      });
    }
    if (watched != window_) return false;
    switch (type) {
      case QEvent::WindowActivate:
        pass_.onActivated();
        break;
      case QEvent::Show:
        pass_.onShown();
        break;
      case QEvent::Resize:
        pass_.onResized();
        break;
      case QEvent::StatusTip:
        window_->statusText().showHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
      case QEvent::DragEnter: {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        if (drag->mimeData() && drag->mimeData()->hasUrls()) acceptDropAsCopy(drag);
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        QStringList files;
        if (drop->mimeData())
          for (const QUrl& url : drop->mimeData()->urls())
            if (url.isLocalFile()) files.append(url.toLocalFile());
        if (!acceptDropAsCopy(drop)) return true;
        if (!files.isEmpty()) window_->handleDropFiles(files);
        return true;
      }
      default:
        break;
    }
    return false;
  }

 private:
  IdlePass& pass_;
  MainWindow* window_;
};

IdlePass::IdlePass(MainWindow& window) : window_(window) {
  buildCommandItems();
}

void IdlePass::setKeyboardModifiersForTesting(std::function<Qt::KeyboardModifiers()> source) {
  modifiersSource = std::move(source);
}

Qt::KeyboardModifiers IdlePass::currentKeyboardModifiers() {
  const Qt::KeyboardModifiers held = modifiersSource ? modifiersSource() : QGuiApplication::queryKeyboardModifiers();
  return held & ~shortcutModifiers;
}

void IdlePass::start() {
  if (timer_) return;
  MainWindow* window = &window_;
  timer_ = new QTimer(window);
  timer_->setObjectName(QStringLiteral("ApplicationEvents1"));
  timer_->setSingleShot(true);
  timer_->setInterval(0);
  QObject::connect(timer_, &QTimer::timeout, window, [this] {
    ++timerPasses_;
    run();
    // The start-up stages run on consecutive passes, input or not.
    if (window_.idleTasks && window_.idleTasks->idlePassCount < 10 && window_.isVisible()) timer_->start();
  });
  filter_ = new EventFilter(*this, window);
  qApp->installEventFilter(filter_);
  for (DocumentTabBar* tabs : {window_.primaryTabs, window_.secondaryTabs})
    QObject::connect(tabs, &QTabBar::currentChanged, window,
                     [window, tabs](int) { window->TabControlChange(tabs); });
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, window,
                   [this](Qt::ApplicationState applicationState) {
                     if (applicationState == Qt::ApplicationActive) onApplicationActivate();
                   });
  for (QAction* item : {EditSelectAll, EditorPopupSelectAll, GenericMemoPopupSelectAll})
    QObject::connect(item, &QAction::triggered, window, [window, item] { window->selectAllText(item); });
  timer_->start();
}

void IdlePass::stop() noexcept {
  delete filter_;
  filter_ = nullptr;
  if (timer_) timer_->stop();
  for (DocumentTabBar* tabs : {window_.primaryTabs, window_.secondaryTabs})
    if (tabs) QObject::disconnect(tabs, &QTabBar::currentChanged, &window_, nullptr);
  QObject::disconnect(qApp, &QGuiApplication::applicationStateChanged, &window_, nullptr);
}

void IdlePass::resolveMnemonics() {
  resolveMnemonicClashes(window_.mainMenu, window_.findChildren<QToolBar*>(),
                         altKeyShortcuts(window_.findChildren<QAction*>()));
}

void IdlePass::buildCommandItems() {
  MainWindow* window = &window_;
  auto menu = [window](QMenu* parent, const char* name, const QString& caption) {
    auto* m = new QMenu(caption, window);
    m->setObjectName(QString::fromLatin1(name));
    if (parent)
      parent->addMenu(m);
    else
      window->mainMenu->insertMenu(window->ToolsMenu->menuAction(), m);
    return m;
  };
  TagsMenu = menu(nullptr, "TagsMenu", MainWindow::tr("T&ags"));
  window_.inserterCommands().makeTagsMenu(TagsMenu);
  DragAndDropMenu = menu(nullptr, "DragAndDropMenu", MainWindow::tr("&Drag and Drop"));
  StatusBarPopupMenu = menu(nullptr, "StatusBarPopupMenu", MainWindow::tr("Status Bar"));
  StatusBarPopupMenu->menuAction()->setVisible(false);
  SearchMenu = menu(window_.EditMenu, "SearchMenu", MainWindow::tr("&Search"));
  // The items the idle pass enables and the interface refresh checks.
  auto item = [window](QMenu* container, const char* name, const QString& caption) {
    auto* action = new QAction(caption, window);
    action->setObjectName(QString::fromLatin1(name));
    container->addAction(action);
    return action;
  };
  EditSelectAll = item(window_.EditMenu, "EditSelectAll", MainWindow::tr("Se&lect All"));
  EditorPopupSelectAll = item(window_.EditorPopupMenu, "EditorPopupSelectAll", MainWindow::tr("Select &All"));
  EditorPopupReload = item(window_.EditorPopupMenu, "EditorPopupReload", MainWindow::tr("&Reload"));
  GenericMemoPopupSelectAll =
      item(window_.GenericEditPopup, "GenericMemoPopupSelectAll", MainWindow::tr("Select All"));
}

void IdlePass::run() {
  // Nothing runs before the window's idle tasks exist or once the program shuts down.
  if (!guardsPass() || !window_.idleTasks) return;
  RuntimeState* state = appEngineState();
  // Close and quit first: a pass that closes the window ends here.
  if (state->hasStateFlags(RuntimeState::kQuit)) {
    // A close the exit sequence declines is tried again by the quit timer.
    window_.runQuitTimerWhileQuitting();
    window_.close();
    return;
  }
  if (!state->startupFinished.load() && state->hasStateFlags(RuntimeState::kRunQueueThenClose)) {
    processDeferredCommands();
    window_.close();
    return;
  }
  // The first-time set-up, the counter and the start-up stages.
  const uint64_t count = window_.idleTasks->runCountedIdlePass();
  // The deferred commands; a pass that took some ends here.
  const int64_t before = queueLength(state);
  if (before > 0) {
    processDeferredCommands();
    // A "-Quit" among them: the quit timer closes the window if no later pass does.
    window_.runQuitTimerWhileQuitting();
    const int64_t after = queueLength(state);
    if (after >= 0 && after < before) return;
  }
  // Before the focus is looked at: the long-line notice of the document in front, as soon
  // as it is in front, whether or not a view has the focus yet. Once per document: the check answers
  // from its cache after the first time, and the notice is shown only when it was just computed. A
  // notice about another document goes.
  EditorSettings* settings = appSettings();
  Document* front = window_.currentDocument();
  window_.longLineNotice().hideUnlessFor(front);
  // The last document closed: the results window loses its result once.
  RuntimeState* openState = appEngineState();
  const bool noDocument = !front && openState && openState->openDocuments && openState->openDocuments->inarray == 0;
  if (noDocument && !resultsWithoutDocument_) window_.showResultsWithoutDocument();
  resultsWithoutDocument_ = noDocument;
  if (settings && front && (settings->TipFlags & LongLineNotice::kTipBit) && started()) {
    bool computedNow = false;
    unsigned longest = 0;
    int longestLine = 0;
    if (front->hasOverlongLines(&computedNow, &longest, &longestLine) && computedNow)
      window_.longLineNotice().show(front, longest, longestLine);
  }
  // The Batch Wizard's refresh runs on every pass that gets this far: it notices the end of the
  // wizard's run, which gives the editor back, also while the editor has no view to judge by.
  auto refreshBatchWizard = [this] {
    if (BatchWizardWindowInterface* wizard = window_.batchWizardWindowObject()) wizard->refreshIdle();
  };
  // The view the enabling is judged by: the focused edit view, else the active one.
  QWidget* focused = window_.focusWidget();
  if (!focused) {
    refreshBatchWizard();
    return;
  }
  auto* focusedView = qobject_cast<EditView*>(focused);
  EditView* view = focusedView ? focusedView : window_.activeEditView_;
  if (!view) {
    refreshBatchWizard();
    return;
  }
  // The current document.
  Document* document = window_.currentDocument();
  // The commands' enabled state.
  enableCommands(view, focused, focusedView == nullptr, document);
  // The window's normal placement, remembered for the next start.
  window_.updateInterface(0x800);
  // The automatic link check, when the settings ask for it.
  if (settings && (settings->Flags2V45 & 0x800000)) window_.runLinkCheck(timer_, 6);
  // The line count of the results' layout: a changed count refreshes the messages.
  if (document && document->editDocument &&
      window_.ResultsPageControl->currentWidget() == window_.MessagesSheet) {
    const int lines = document->editDocument->linesCount();
    if (lines != document->layoutLineCount) {
      document->layoutLineCount = lines;
      if (started()) {
        window_.refreshResultsForDocument(document, 39, 0);
        setFocusIfAllowed(window_.activeEditView_);
      }
    }
  }
  // The periodic tasks (the release of pending documents runs with the counter).
  if (count % 5 == 0 && window_.statusText().caretPositionPending()) window_.statusText().updateCaretPosition();
  if (count % 50 == 0) {
    loadInserterConfigs(2);
  }
  // The Batch Wizard's own refresh, while its window exists.
  refreshBatchWizard();
}

void IdlePass::enableCommands(EditView* view, QWidget* focused, bool elsewhere, Document* document) {
  EditDocument* text = view->editDocument();
  const bool selection = view->hasSelectedText();
  const bool hasText = hasNonBlankText(text);
  const bool writable = writableDocument(view);
  RuntimeState* state = appEngineState();
  const Qt::KeyboardModifiers modifiers = currentKeyboardModifiers();
  const bool unsaved = !areAllDocumentsSaved(state ? state->openDocuments : nullptr);
  window_.saveCommands().updateItems(unsaved || (modifiers & Qt::ShiftModifier), document);
  window_.editCommands().EditorPopupSelection->setEnabled(selection);
  const bool inDocumentView = focused == window_.primaryView || focused == window_.secondaryView;
  window_.selectionCommands().updateItems(writable, inDocumentView);
  TagsMenu->setEnabled(writable);
  window_.toolCommands().updateItems(hasText);
  EditSelectAll->setEnabled(hasText || elsewhere);
  if (view == window_.activeEditView_) window_.viewCommands().updateItems(hasText);
  window_.tagCommands().updateItems(hasText);
  window_.searchCommands().updateItems(hasText, writable);
  const bool validatable = document && hasNonBlankText(document->editDocument);
  window_.validationCommands().updateItems(hasText, validatable);
  window_.tidyCommands().updateItems(validatable);
  window_.spellingCommands().updateItems();
  window_.editCommands().updateItems(view, writable, elsewhere, document);
  window_.updateLinkCheckCommands();
  // The document stepping items (and their Ctrl+Tab keys) follow the tab count, not only the menu.
  if (auto* tabs = qobject_cast<QTabBar*>(window_.getCurrentTabControl()))
    window_.tabCommands().updateItems(tabs);
  if (document) {
    window_.fileCommands().updateItems(document->canReload());
    EditorPopupReload->setEnabled(document->canReload());
  }
  // The browser's Stop button follows the browser once it exists.
}

void IdlePass::onActivated() {
  if (!guardsPass()) return;
  loadInserterConfigs(2);
  RuntimeState::postCommand(appEngineState(), u"-CheckForFileTimeChange", RuntimeState::kPostUnique);
}

void IdlePass::onShown() {
  if (!guardsPass()) return;
  EditorSettings* settings = appSettings();
  if (settings && (settings->Flags40 & EditorSettings::kMainWindowMaximized) && !window_.isMaximized())
    window_.setWindowState(window_.windowState() | Qt::WindowMaximized);
  window_.ResultsPageControl->setCurrentWidget(window_.MessagesSheet);
  window_.ResultsListView->hide();
  window_.MessagesPanel->raise();
  window_.MessagesPanel->show();
}

void IdlePass::onResized() {
  window_.resultsWindowSide().showResultsArea(-1, 0x1);
  window_.clampMessagePanelWidth();
}

void IdlePass::onApplicationActivate() {
  if (!guardsPass()) return;
  loadInserterConfigs(2);
  if (QApplication::activeWindow() == &window_)
    RuntimeState::postCommand(appEngineState(), u"-CheckForFileTimeChange", RuntimeState::kPostUnique);
}

bool IdlePass::onBackOrForwardButton(Qt::MouseButton button, bool ctrl) {
  const bool back = button == Qt::BackButton;
  QWidget* focus = window_.focusWidget();
  auto inside = [focus](QWidget* area) {
    return focus && area && (focus == area || area->isAncestorOf(focus));
  };
  if (inside(window_.editorsPage) || inside(window_.ResultsPageControl)) {
    if (ctrl) {
      // The next or previous document tab, wrapping round.
      if (!started()) return true;
      auto* tabs = qobject_cast<QTabBar*>(window_.getCurrentTabControl());
      if (tabs && tabs->count() > 0) {
        const int index = tabs->currentIndex();
        const int target = back ? (index <= 0 ? tabs->count() - 1 : index - 1)
                                : (index + 1 >= tabs->count() ? 0 : index + 1);
        window_.selectTabWithIndex(tabs, target, 0x2);
      }
    } else if (back) {
      if (started()) window_.stepMessage(nullptr, 1);
    } else {
      window_.resultsCommands().showPreviousMessage(nullptr);
    }
    return true;
  }
  if (back && window_.fileBrowserCommands().firstTree && inside(window_.fileBrowserDock1)) return true;
  if (back && window_.fileBrowserCommands().secondTree && inside(window_.fileBrowserDock2)) return true;
  EditorSettings* settings = appSettings();
  if (window_.browserPreview().webBrowser && settings && (settings->Flags40 & 0x100000)) {
    const int direction = back ? 0 : 1;
    MainWindow* window = &window_;
    QMetaObject::invokeMethod(
        window, [window, direction] { window->browserPreview().handleBackForward(direction); }, Qt::QueuedConnection);
    return true;
  }
  return false;
}
