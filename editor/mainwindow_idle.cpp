// The main window's idle pass and its window events. The program has one idle timer: a
// single-shot zero-interval timer that an application event filter re-arms after input, focus,
// activation, clipboard, other timers' and posted events, so that one pass follows each burst of
// events and an idle window uses no processor time. A pass closes the window when asked to, runs
// the start-up stages and the deferred commands, keeps the commands' enabled state in step with
// the focus, the clipboard and the current document, and does the periodic housekeeping.
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QHeaderView>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStatusBar>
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
#include "app/tips.h"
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
#include "editor/mainwindow.h"
#include "editor/results/resultscommands.h"
#include "editor/validation/validationcommands.h"
#include "editor/mnemonics.h"
#include "editor/noticebar.h"
#include "editor/search/searchcommands.h"
#include "editor/selection/selectioncommands.h"
#include "editor/spellcheckcomponent.h"
#include "editor/spelling/spellingcommands.h"
#include "editor/tidy/tidycommands.h"
#include "editor/tabs/tabcommands.h"
#include "editor/tags/tagcommands.h"
#include "editor/tools/toolcommands.h"
#include "editor/view/viewcommands.h"

namespace {

std::function<Qt::KeyboardModifiers()> modifiersSource;
MainWindow::TipPresenter tipPresenter;

// The guards of the window's handlers: the application and its engine state exist, and the
// program is neither shutting down nor terminating.
bool guardsPass() {
  RuntimeState* state = appEngineState();
  return state && !state->shuttingDown.load() && !isApplicationTerminating();
}

bool started() {
  RuntimeState* state = appEngineState();
  return state && state->startupFinished.load();
}

// The queue's length read under a try-lock of its lock; -1 while another thread holds it.
int64_t queueLength(RuntimeState* state) {
  std::recursive_mutex* lock = editorApplication ? editorApplication->commandQueueLock : nullptr;
  if (!lock) return state->commandQueue.inarray;
  std::unique_lock<std::recursive_mutex> guard(*lock, std::try_to_lock);
  if (!guard.owns_lock()) return -1;
  return state->commandQueue.inarray;
}

// Text that is not only blank lines; stops at the first line that has some.
bool hasNonBlankText(const EditDocument* document) {
  if (!document) return false;
  const int lines = document->linesCount();
  for (int i = 0; i < lines; ++i) {
    for (char16_t c : document->lineText(i))
      if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n') return true;
  }
  return false;
}

bool writableDocument(const EditView* view) {
  return view && view->editDocument() && !view->editDocument()->readOnly();
}

// Where a command item lives: a menu of the window, a toolbar, a pop-up menu, or only the window.
enum Place { kFile, kEdit, kSearch, kView, kOptions, kTags, kMainBar, kEditorBar, kEditorPopup, kResultsPopup,
             kGenericPopup, kStatusPopup, kHidden };

struct ItemRow {
  const char* name;
  const char* caption;
  Place place;
  bool checkable;
};

// The command items the idle pass enables and the interface refresh checks.
constexpr ItemRow kItems[] = {
    {"EditSelectAll", "Se&lect All", kEdit, false},
    {"EditorPopupSelectAll", "Select &All", kEditorPopup, false},
    {"EditorPopupReload", "&Reload", kEditorPopup, false},
    {"GenericMemoPopupSelectAll", "Select All", kGenericPopup, false},
};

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
class IdleEventFilter : public QObject {
 public:
  explicit IdleEventFilter(MainWindow* form) : QObject(form), window_(form) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Timer) {
      // Other timers' ticks wake the pass; the idle timer's own does not.
      if (watched != window_->idleTimer) window_->idleTimer->start();
    } else if (wakesIdlePass(type)) {
      window_->idleTimer->start();
    }
    // A palette turned dark or light: the toolbar icons follow it.
    if (type == QEvent::ApplicationPaletteChange && watched == qApp) window_->applyDesktopLook();
    // A toolbar shown or hidden changes which buttons' Alt letters are reachable.
    if ((type == QEvent::Show || type == QEvent::Hide) && watched->isWidgetType()) {
      auto* toolbar = qobject_cast<QToolBar*>(watched);
      // Floating toolbars are windows of their own, still children of the main window.
      bool ours = false;
      for (QObject* up = toolbar; up && !ours; up = up->parent()) ours = up == window_;
      if (ours) window_->resolveMnemonics();
    }
    if (type == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::BackButton || mouse->button() == Qt::ForwardButton)
        return window_->onApplicationMessage(mouse->button(), mouse->modifiers() & Qt::ControlModifier);
    }
    // The last menu closed: its hint goes (when the pointer left no empty hint behind it).
    if (type == QEvent::Hide && qobject_cast<QMenu*>(watched)) {
      QPointer<MainWindow> form(window_);
      QTimer::singleShot(0, window_, [form] {
        if (form && !QApplication::activePopupWidget()) form->endApplicationHint();
      });
    }
    if (watched != window_) return false;
    switch (type) {
      case QEvent::WindowActivate: window_->onActivated(); break;
      case QEvent::Show: window_->onShown(); break;
      case QEvent::Resize: window_->onResized(); break;
      case QEvent::StatusTip:
        window_->onApplicationHint(static_cast<QStatusTipEvent*>(event)->tip());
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
      default: break;
    }
    return false;
  }

 private:
  MainWindow* window_;
};

void MainWindow::setKeyboardModifiersForTesting(std::function<Qt::KeyboardModifiers()> source) {
  modifiersSource = std::move(source);
}

void MainWindow::setTipPresenterForTesting(TipPresenter presenter) { tipPresenter = std::move(presenter); }

Qt::KeyboardModifiers MainWindow::currentKeyboardModifiers() {
  return modifiersSource ? modifiersSource() : QGuiApplication::queryKeyboardModifiers();
}

void MainWindow::showTip(const char16_t* text, uint32_t* tipFlags, uint32_t bit, int flags) {
  if (tipPresenter)
    tipPresenter(text, tipFlags, bit);
  else
    showDidYouKnowTip(nullptr, text, tipFlags, bit, flags);
}

void MainWindow::showLongLineNotice(Document* document, unsigned longest, int longestLine) {
  EditorSettings* settings = appSettings();
  if (!LongLineNoticeBar || !document || !settings || !(settings->TipFlags & kLongLineTipBit)) return;
  StrStoreW title(u"");
  document->getQuotedTitle(title, 1);
  const QString text =
      QStringLiteral(
          "IMPORTANT: the current document (%1) contains lines longer than the maximum line length to parse. "
          "The current setting is %2 characters and this document contains at least one line (line #%3) that is "
          "%4 characters.\nSyntax highlighting colours such lines in full, but live spelling checks each line only "
          "up to that length: a misspelled word after it is not underlined. To change the maximum line length to "
          "parse, please see the 'Editor->Other Editor' options page in the Editor Options. This limit keeps live "
          "spelling fast on very long lines.")
          .arg(QString::fromStdU16String(std::u16string(title.view())))
          .arg(unsigned(settings->EditorMaxLineLengthToParse))
          .arg(unsigned(longestLine))
          .arg(longest);
  longLineNoticeDocument = document;
  LongLineNoticeBar->showNotice(text);
}

void MainWindow::hideLongLineNoticeUnlessFor(const Document* document) {
  if (!LongLineNoticeBar || longLineNoticeDocument == document) return;
  longLineNoticeDocument = nullptr;
  LongLineNoticeBar->hide();
}

// Creates the idle timer and its event filter, the command items, and connects the tab strips,
// the application's activation and the spell checker; the first pass follows at once.
void MainWindow::setUpIdleHandling() {
  if (idleTimer) return;
  if (commandItems_.isEmpty()) buildCommandItems();
  idleTimer = new QTimer(this);
  idleTimer->setObjectName(QStringLiteral("ApplicationEvents1"));
  idleTimer->setSingleShot(true);
  idleTimer->setInterval(0);
  connect(idleTimer, &QTimer::timeout, this, [this] {
    ++idleTimerPasses;
    idlePass();
    // The start-up stages run on consecutive passes, input or not.
    if (idleTasks && idleTasks->idlePassCount < 10 && isVisible()) idleTimer->start();
  });
  idleFilter_ = new IdleEventFilter(this);
  qApp->installEventFilter(idleFilter_);
  for (DocumentTabBar* tabs : {primaryTabs, secondaryTabs})
    connect(tabs, &QTabBar::currentChanged, this, [this, tabs](int) { TabControlChange(tabs); });
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState applicationState) {
    if (applicationState == Qt::ApplicationActive) onApplicationActivate();
  });
  for (const char* name : {"EditSelectAll", "EditorPopupSelectAll", "GenericMemoPopupSelectAll"}) {
    QAction* item = commandItem(name);
    connect(item, &QAction::triggered, this, [this, item] { selectAllText(item); });
  }
  idleTimer->start();
}

void MainWindow::tearDownIdleHandling() noexcept {
  // No idle pass or window event reaches a window on its way out.
  delete idleFilter_;
  idleFilter_ = nullptr;
  if (idleTimer) idleTimer->stop();
  for (DocumentTabBar* tabs : {primaryTabs, secondaryTabs})
    if (tabs) disconnect(tabs, &QTabBar::currentChanged, this, nullptr);
  disconnect(qApp, &QGuiApplication::applicationStateChanged, this, nullptr);
  if (inClipboardChain) disconnect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, nullptr);
  inClipboardChain = false;
  // Dynamic help's look goes with its timer, and with it the connections that ask for one (the
  // application's focus changes among them, which closing the window still sends).
  freeDynamicHelpTimer();
}

void MainWindow::resolveMnemonics() {
  resolveMnemonicClashes(mainMenu, findChildren<QToolBar*>(), altKeyShortcuts(findChildren<QAction*>()));
}

QAction* MainWindow::commandItem(const char* name) {
  if (commandItems_.isEmpty()) buildCommandItems();
  return commandItems_.value(QString::fromLatin1(name));
}

QMenu* MainWindow::commandMenu(const char* name) {
  if (commandItems_.isEmpty()) buildCommandItems();
  return findChild<QMenu*>(QString::fromLatin1(name));
}

void MainWindow::buildCommandItems() {
  auto menu = [this](QMenu* parent, const char* name, const char* caption) {
    auto* m = new QMenu(tr(caption), this);
    m->setObjectName(QString::fromLatin1(name));
    if (parent)
      parent->addMenu(m);
    else
      mainMenu->insertMenu(ToolsMenu->menuAction(), m);
    return m;
  };
  QMenu* tags = menu(nullptr, "TagsMenu", "T&ags");
  inserters_->makeTagsMenu(tags);
  menu(nullptr, "DragAndDropMenu", "&Drag and Drop");
  QMenu* statusPopup = menu(nullptr, "StatusBarPopupMenu", "Status Bar");
  statusPopup->menuAction()->setVisible(false);
  QMenu* search = menu(EditMenu, "SearchMenu", "&Search");
  for (const ItemRow& row : kItems) {
    auto* item = new QAction(tr(row.caption), this);
    item->setObjectName(QString::fromLatin1(row.name));
    item->setCheckable(row.checkable);
    switch (row.place) {
      case kFile: FileMenu->addAction(item); break;
      case kEdit: EditMenu->addAction(item); break;
      case kSearch: search->addAction(item); break;
      case kView: ViewMenu->addAction(item); break;
      case kOptions: OptionsMenu->addAction(item); break;
      case kTags: tags->addAction(item); break;
      // The toolbars' buttons keep the window's order, whichever command family made its own first.
      case kMainBar: place(Container::MainToolbar, item); break;
      case kEditorBar: place(Container::EditorToolbar, item); break;
      case kEditorPopup: EditorPopupMenu->addAction(item); break;
      case kResultsPopup: ResultsPopupMenu->addAction(item); break;
      case kGenericPopup: GenericEditPopup->addAction(item); break;
      case kStatusPopup: statusPopup->addAction(item); break;
      case kHidden: addAction(item); break;
    }
    commandItems_.insert(item->objectName(), item);
  }
}

void MainWindow::idlePass() {
  // Nothing runs before the window's idle tasks exist or once the program shuts down.
  if (!guardsPass() || !idleTasks) return;
  RuntimeState* state = appEngineState();
  // Close and quit first: a pass that closes the window ends here.
  if (state->hasStateFlags(RuntimeState::kQuit)) {
    // A close the exit sequence declines is tried again by the quit timer.
    runQuitTimerWhileQuitting();
    close();
    return;
  }
  if (!state->startupFinished.load() && state->hasStateFlags(RuntimeState::kRunQueueThenClose)) {
    processDeferredCommands();
    close();
    return;
  }
  // The first-time set-up, the counter and the start-up stages.
  const uint64_t count = idleTasks->runCountedIdlePass();
  // The deferred commands; a pass that took some ends here.
  const int64_t before = queueLength(state);
  if (before > 0) {
    processDeferredCommands();
    // A "-Quit" among them: the quit timer closes the window if no later pass does.
    runQuitTimerWhileQuitting();
    const int64_t after = queueLength(state);
    if (after >= 0 && after < before) return;
  }
  // Before the focus is looked at: the long-line notice of the document in front, as soon
  // as it is in front, whether or not a view has the focus yet. Once per document: the check answers
  // from its cache after the first time, and the notice is shown only when it was just computed. A
  // notice about another document goes.
  EditorSettings* settings = appSettings();
  Document* front = currentDocument();
  hideLongLineNoticeUnlessFor(front);
  if (settings && front && (settings->TipFlags & kLongLineTipBit) && started()) {
    bool computedNow = false;
    unsigned longest = 0;
    int longestLine = 0;
    if (front->hasOverlongLines(&computedNow, &longest, &longestLine) && computedNow)
      showLongLineNotice(front, longest, longestLine);
  }
  // The Batch Wizard's refresh runs on every pass that gets this far: it notices the end of the
  // wizard's run, which gives the editor back, also while the editor has no view to judge by.
  auto refreshBatchWizard = [this] {
    if (BatchWizardWindowInterface* wizard = batchWizardWindowObject()) wizard->refreshIdle();
  };
  // The view the enabling is judged by: the focused edit view, else the active one.
  QWidget* focused = focusWidget();
  if (!focused) {
    refreshBatchWizard();
    return;
  }
  auto* focusedView = qobject_cast<EditView*>(focused);
  EditView* view = focusedView ? focusedView : activeEditView_;
  if (!view) {
    refreshBatchWizard();
    return;
  }
  // The current document.
  Document* document = currentDocument();
  // The commands' enabled state.
  enableCommands(view, focused, focusedView == nullptr, document);
  // The window's normal placement, remembered for the next start.
  updateInterface(0x800);
  // The automatic link check, when the settings ask for it.
  if (settings && (settings->Flags2V45 & 0x800000)) runLinkCheck(idleTimer, 6);
  // The line count of the results' layout: a changed count refreshes the messages.
  if (document && document->editDocument && ResultsPageControl->currentWidget() == MessagesSheet) {
    const int lines = document->editDocument->linesCount();
    if (lines != document->layoutLineCount) {
      document->layoutLineCount = lines;
      if (started()) {
        refreshResultsForDocument(document, 39, 0);
        setFocusIfAllowed(activeEditView_);
      }
    }
  }
  // The periodic tasks (the release of pending documents runs with the counter).
  if (count % 5 == 0 && caretStatusPending) updateCaretPositionStatus();
  if (count % 50 == 0) {
    loadInserterConfigs(2);
  }
  // The Batch Wizard's own refresh, while its window exists.
  refreshBatchWizard();
}

void MainWindow::enableCommands(EditView* view, QWidget* focused, bool elsewhere, Document* document) {
  EditDocument* text = view->editDocument();
  const bool selection = view->hasSelectedText();
  const bool hasText = hasNonBlankText(text);
  const bool writable = writableDocument(view);
  auto enable = [this](std::initializer_list<const char*> names, bool on) {
    for (const char* name : names) {
      if (QAction* item = commandItem(name)) item->setEnabled(on);
    }
  };
  RuntimeState* state = appEngineState();
  const Qt::KeyboardModifiers modifiers =
      modifiersSource ? modifiersSource() : QGuiApplication::queryKeyboardModifiers();
  save_->updateItems(!areAllDocumentsSaved(state ? state->openDocuments : nullptr) || (modifiers & Qt::ShiftModifier),
                     document);
  edit_->EditorPopupSelection->setEnabled(selection);
  selection_->updateItems(writable, focused == primaryView || focused == secondaryView);
  if (QMenu* tags = commandMenu("TagsMenu")) tags->setEnabled(writable);
  tools_->updateItems(hasText);
  enable({"EditSelectAll"}, hasText || elsewhere);
  if (view == activeEditView_) view_->updateItems(hasText);
  tags_->updateItems(hasText);
  search_->updateItems(hasText, writable);
  const bool validatable = document && hasNonBlankText(document->editDocument);
  validation_->updateItems(hasText, validatable);
  tidy_->updateItems(validatable);
  spelling_->updateItems();
  edit_->updateItems(view, writable, elsewhere, document);
  updateLinkCheckCommands();
  // The document stepping items (and their Ctrl+Tab keys) follow the tab count, not only the menu.
  if (auto* tabs = qobject_cast<QTabBar*>(getCurrentTabControl())) tabs_->updateItems(tabs);
  if (document) {
    files_->updateItems(document->canReload());
    enable({"EditorPopupReload"}, document->canReload());
  }
  // The browser's Stop button follows the browser once it exists.
}

int MainWindow::refuseIfReadOnly(QWidget** control, int flags) {
  if (!control || !*control) return 0;
  // A view is read-only when it, or the document it shows, is; a view without a document too.
  auto readOnly = [](QWidget* candidate) {
    if (auto* view = qobject_cast<EditView*>(candidate))
      return editIsReadOnly(view) || !view->editDocument() || view->editDocument()->readOnly();
    return editIsReadOnly(candidate);
  };
  // At most twice: the second control is the active edit view.
  while (readOnly(*control)) {
    if (*control == activeEditView_) {
      if (!(flags & kRefuseQuietly)) setStatusBarText(u"Cannot do this with a read-only document or view.", 0x12);
      return 0;
    }
    *control = activeEditView_;
    if (!(flags & 0x1)) setFocusIfAllowed(activeEditView_);
    if (!*control || !(qobject_cast<EditView*>(*control) || qobject_cast<QPlainTextEdit*>(*control))) return 0;
  }
  return 1;
}

int MainWindow::refuseIfReadOnly(EditView** view, int flags) {
  if (!view) return 0;
  QWidget* control = *view;
  const int allowed = refuseIfReadOnly(&control, flags);
  *view = qobject_cast<EditView*>(control);
  return allowed && *view ? 1 : 0;
}

int MainWindow::updateWindowCaption(int flags) {
  if (flags & 0x2) return 1;
  std::u16string caption;
  if (updateMainCaption(&caption)) setCaption(caption.c_str());
  applyViewSettings(0);
  return 1;
}

void MainWindow::onActivated() {
  if (!guardsPass()) return;
  loadInserterConfigs(2);
  RuntimeState::postCommand(appEngineState(), u"-CheckForFileTimeChange", RuntimeState::kPostUnique);
}

void MainWindow::onShown() {
  if (!guardsPass()) return;
  EditorSettings* settings = appSettings();
  if (settings && (settings->Flags40 & EditorSettings::kMainWindowMaximized) && !isMaximized())
    setWindowState(windowState() | Qt::WindowMaximized);
  ResultsPageControl->setCurrentWidget(MessagesSheet);
  ResultsListView->hide();
  MessagesPanel->raise();
  MessagesPanel->show();
}

void MainWindow::onResized() {
  showResultsArea(-1, 0x1);
  clampMessagePanelWidth();
}

void MainWindow::onApplicationHint(const QString& hint) {
  if (!guardsPass()) return;
  const std::u16string text = hint.toStdU16String();
  hintText.setString(text.c_str());
  // The Batch Wizard shows the hint in its own status bar once it exists.
  if (BatchWizardWindowInterface* wizard = batchWizardWindowObject()) wizard->getJobSummaryText(&hintText, 2);
  if (WBStatusBar && WBStatusBar->isVisible()) WBStatusBar->showMessage(hint);
  if (hint.isEmpty()) {
    endApplicationHint();
    return;
  }
  const QString before = StatusTextStatusBarLabel->text();
  const unsigned colourBefore = statusTextColour;
  setStatusBarText(text.c_str(), 0);
  if (StatusTextStatusBarLabel->text() == before) return;  // held back, or the same text
  if (!hintShowing_) {
    textBeforeHint_ = before;
    colourBeforeHint_ = colourBefore;
  }
  hintShowing_ = true;
  hintShown_ = StatusTextStatusBarLabel->text();
}

void MainWindow::endApplicationHint() {
  if (!hintShowing_) return;
  hintShowing_ = false;
  if (!StatusTextStatusBarLabel || StatusTextStatusBarLabel->text() != hintShown_) return;
  StatusTextStatusBarLabel->setText(textBeforeHint_);
  statusTextColour = colourBeforeHint_;
  applyStatusTextColour();
}

void MainWindow::onApplicationActivate() {
  if (!guardsPass()) return;
  loadInserterConfigs(2);
  if (QApplication::activeWindow() == this)
    RuntimeState::postCommand(appEngineState(), u"-CheckForFileTimeChange", RuntimeState::kPostUnique);
}

bool MainWindow::onApplicationMessage(Qt::MouseButton button, bool ctrl) {
  const bool back = button == Qt::BackButton;
  QWidget* focus = focusWidget();
  auto inside = [focus](QWidget* area) { return focus && area && (focus == area || area->isAncestorOf(focus)); };
  if (inside(editorsPage) || inside(ResultsPageControl)) {
    if (ctrl) {
      // The next or previous document tab, wrapping round.
      if (!started()) return true;
      auto* tabs = qobject_cast<QTabBar*>(getCurrentTabControl());
      if (tabs && tabs->count() > 0) {
        const int index = tabs->currentIndex();
        const int target = back ? (index <= 0 ? tabs->count() - 1 : index - 1)
                                : (index + 1 >= tabs->count() ? 0 : index + 1);
        selectTabWithIndex(tabs, target, 0x2);
      }
    } else if (back) {
      if (started()) stepMessage(nullptr, 1);
    } else {
      results_->showPreviousMessage(nullptr);
    }
    return true;
  }
  if (back && fileBrowser_->firstTree && inside(fileBrowserDock1)) return true;
  if (back && fileBrowser_->secondTree && inside(fileBrowserDock2)) return true;
  EditorSettings* settings = appSettings();
  if (browserPreview_->webBrowser && settings && (settings->Flags40 & 0x100000)) {
    const int direction = back ? 0 : 1;
    QMetaObject::invokeMethod(
        this, [this, direction] { browserPreview_->handleBackForward(direction); }, Qt::QueuedConnection);
    return true;
  }
  return false;
}

void MainWindow::TabControlChange(QTabBar* tabs) {
  // Qt also reports changes the program makes while a tab is added or removed, before the tab
  // holds its document: only a tab with a document is selected.
  if (!tabs || tabs->currentIndex() < 0 || !tabDocument(tabs, tabs->currentIndex())) return;
  tabSwitchInProgress = true;
  selectTabWithIndex(tabs, tabs->currentIndex(), 0x492000);
  if (auto* record = static_cast<ControlPairRecord*>(tabs->property("tag").value<void*>());
      record && record->editView && focusEditorOnTabChange)
    setFocusIfAllowed(record->editView);
  tabSwitchInProgress = false;
}

void MainWindow::spellingString(int id, std::u16string& text) {
  if (spellCheckComponent) spellCheckComponent->spellingString(id, text);
}

void MainWindow::completeSpellCheck() {
  if (spellCheckComponent) spellCheckComponent->completeSpellCheck();
}
