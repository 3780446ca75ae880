#include "editor/idletasks.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <exception>
#include <typeinfo>

#include "app/batchjoboptions.h"
#include "app/debuglog.h"
#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/errorreporters.h"
#include "app/windowplacement.h"
#include "app/runtimestate.h"
#include "app/splashwindow.h"
#include "app/tips.h"
#include "core/exceptions.h"
#include "core/registrykeychain.h"
#include "core/strcut.h"
#include "core/strstoreexw.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/mainwindow.h"
#include "platform/registry.h"

namespace {

void traceLine(const char16_t* line) {
  if (editorApplication && (editorApplication->flags & EditorApplication::kDebugLogOn))
    writeDebugLog(editorApplication, line);
}

bool reopenOptionSet() {
  EditorOptionsRecord* options = appEditorOptions();
  return options && (options->Flags40 & EditorOptionsRecord::kReopenLastDocuments);
}

// The recent lists are written in their 15 stored slots.
constexpr int kRecentListSlots = 15;
constexpr int kHistoryMax = 100;
constexpr uint64_t kLastCountedTaskPass = 49;
// The pass of the last start-up stage, and the progress text the start-up shows until then.
constexpr uint64_t kLastStartupPass = 10;
constexpr const char16_t* kFinishingUp = u"Finishing up...";
// Flags40 of the settings: the integrated web browser panel is shown.
constexpr uint32_t kBrowserPanelShown = 0x00100000;

}  // namespace

void deleteAll(PendingDocumentList& list) {
  if (list.items) {
    uint32_t effective = list.indexedMode ? list.allocated : list.inarray;
    try {
      for (uint32_t i = 0; i < effective; ++i) {
        EditDocument* document = list.items[i];
        // The slot is emptied before its element goes, so that a failure part-way leaves no
        // pointer to a destroyed element behind.
        list.items[i] = nullptr;
        if (document && list.ownsItems) PointerArrayElementTraits<EditDocument>::destroy(document);
      }
    } catch (const Exception& e) {
      throw Exception(u"20120817121: Exception: " + e.message());
    } catch (const std::exception& e) {
      std::string what = e.what();
      throw Exception(u"20120817121: " + std::u16string(u"std::exception") + u": " +
                      std::u16string(what.begin(), what.end()));
    }
  }
  list.inarray = 0;
  list.indexedMode = false;
}

IdleTasks::IdleTasks(IdleTaskHost* host, QObject* parent) : QObject(parent), host_(host) {
  FiveMinuteTimer.setInterval(kFiveMinutes);
  FiveMinuteTimer.setSingleShot(false);
  connect(&FiveMinuteTimer, &QTimer::timeout, this, [this] { FiveMinuteTimerTimer(); });
}

IdleTasks::~IdleTasks() {
  delete lastSavedOpenFiles;
  // pendingDocuments destroys what it still holds.
}

uint64_t IdleTasks::runCountedIdlePass() {
  RuntimeState* state = appEngineState();
  if (!state) return idlePassCount;
  if (!state->startupFinished.load()) goFirstTimeIdleStuff();
  uint64_t count = ++idlePassCount;
  if (count <= kLastCountedTaskPass) {
    if (count == 2) goSecondTimeIdleStuff();
    else if (count == 3) goThirdTimeIdleStuff();
    else if (count == kLastStartupPass) go10TimeIdleStuff();
  }
  // The start-up is over: the status bar no longer says it is finishing.
  if (count == kLastStartupPass) host_->endProgressText(kFinishingUp);
  if (count % 100 == 0) {
    host_->releaseIdleQuickUpdateCheckClient();
    freePendingDocuments();
  }
  return count;
}

void IdleTasks::restoreSearchDialogValues() {
  EditorSettings* settings = appSettings();
  searchDlgValues.clear();
  if (settings) settings->EditorSearchDlgOptions.parseIntList(&searchDlgValues);
  // What counts is how many values the reader stored, also before a damaged part.
  if (searchDlgValues.count >= 4) {
    searchDlgOptions.Direction = uint8_t(searchDlgValues[0] & 0xff);
    searchDlgOptions.Start = uint8_t(searchDlgValues[1] & 0xff);
    searchDlgOptions.ReplaceAllBounds = uint8_t(searchDlgValues[2] & 0xff);
    searchDlgOptions.Options = uint8_t(searchDlgValues[3] & 0xff);
  }
  if (searchDlgValues.count >= 5) searchDlgOptions.dialogWidth = searchDlgValues[4];
  searchDlgOptions.Position |= SearchOptions::spRememberPos | SearchOptions::spRememberWidth;
}

void IdleTasks::buildBookmarkItems() {
  QMenu* toggleMenu = host_->toggleBookmarkMenu();
  QMenu* gotoMenu = host_->gotoBookmarkMenu();
  for (int n = 0; n <= 9; ++n) {
    QString caption = QStringLiteral("Bookmark &%1").arg(n);
    auto* setItem = new QAction(caption, toggleMenu);
    setItem->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key(Qt::Key_0 + n)));
    setItem->setData(n);
    connect(setItem, &QAction::triggered, this, [this, n] { host_->toggleBookmark(n); });
    auto* gotoItem = new QAction(caption, gotoMenu);
    gotoItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + n)));
    gotoItem->setData(n);
    connect(gotoItem, &QAction::triggered, this, [this, n] { host_->goToBookmark(n); });
    if (toggleMenu) toggleMenu->addAction(setItem);
    if (gotoMenu) gotoMenu->addAction(gotoItem);
    bookmarkSetItems.push_back(setItem);
    bookmarkGotoItems.push_back(gotoItem);
  }
}

QAction* IdleTasks::appendMenuBarItem(QMenuBar* bar, QAction** separator, const QString& hint, int minWidth,
                                      QStyle::StandardPixmap standardIcon) {
  auto* item = new QAction(bar);
  // The style's own question or information mark: the Help item's theme icon comes out as the
  // theme's "missing image" picture on desktops without that name.
  item->setIcon(QApplication::style()->standardIcon(standardIcon));
  *separator = new QAction(bar);
  (*separator)->setSeparator(true);
  bar->addAction(*separator);
  bar->addAction(item);
  item->setToolTip(hint);
  item->setStatusTip(hint);
  item->setIconVisibleInMenu(true);
  host_->setMenuBarItemMinWidth(item, scaleForDpiAt(host_->screenPixelsPerInch(), minWidth));
  return item;
}

void IdleTasks::buildDynamicHelpItem() {
  RuntimeState* state = appEngineState();
  QMenuBar* bar = host_->mainMenuBar();
  if (!state || state->onlineHelpItem || !bar) return;
  QAction* item = appendMenuBarItem(bar, &dynamicHelpSeparator, QStringLiteral("Go to online help page."), 175,
                                    QStyle::SP_MessageBoxQuestion);
  state->onlineHelpItem = item;
  EditorSettings* settings = appSettings();
  item->setVisible(settings && (settings->Flags5 & EditorSettings::kDynamicHelp));
  connect(item, &QAction::triggered, this, [this] { host_->showDynamicHelp(); });
  item->setShortcut(QKeySequence(QStringLiteral("F1")));
}

void IdleTasks::buildAskQuestionItem() {
  RuntimeState* state = appEngineState();
  QMenuBar* bar = host_->mainMenuBar();
  if (!state || state->askQuestionItem || !bar) return;
  QAction* item = appendMenuBarItem(bar, &askQuestionSeparator,
                                    QStringLiteral("Opens a web page to ask a question or give feedback."), 130,
                                    QStyle::SP_MessageBoxInformation);
  state->askQuestionItem = item;
  connect(item, &QAction::triggered, this, [this] { host_->askQuestion(); });
  item->setText(QStringLiteral("Ask Question"));
}

void IdleTasks::goFirstTimeIdleStuff() {
  RuntimeState* state = appEngineState();
  if (!state) return;
  restoreSearchDialogValues();
  buildBookmarkItems();
  traceLine(u"goFirstTimeIdleStuff()");
  state->startupFinished.store(1);
  host_->showDragDropWindow();
  setSplashStatus(kFinishingUp, 0);
  if (!state->onlineHelpItem) {
    buildDynamicHelpItem();
    host_->updateDynamicHelpPane();
  }
  if (!state->askQuestionItem) buildAskQuestionItem();
  host_->createSecondFileBrowser();
  reopenLastOpenFiles();
  host_->setFirstPassHints();
  host_->setupDynamicHelpTimer();
  loadSearchHistories();
  host_->focusFirstEditView();

  if (QWidget* tabControl = host_->getCurrentTabControl()) {
    if (host_->tabIndex(tabControl) < 0) host_->setTabIndex(tabControl, 0);
    TabDocumentFacts document = host_->documentOfTab(tabControl, -1);
    if (document.exists) {
      bool unchanged = !document.hasEditDocument || !document.modified;
      bool readOnly = document.hasEditDocument && document.readOnly;
      host_->updateDocumentStatusPanels(0x1c, unchanged, readOnly);
    }
  } else {
    reportFunctionError(0, u"getCurrentTabControl", u"retval is NULL");
  }

  std::u16string caption;
  if (host_->updateMainCaption(&caption)) host_->setWindowCaption(caption);
  FiveMinuteTimer.start();
  destroySplashWindow();

  EditorSettings* settings = appSettings();
  if (settings && (settings->Flags40 & kBrowserPanelShown) &&
      (settings->Flags2V45 & EditorSettings::kBrowserPreviewMode)) {
    int dock = host_->browserPanelDock();
    if (dock == 1 || dock == 2) host_->showPreviewSheet(dock);
  }
}

void IdleTasks::reopenLastOpenFiles() {
  if (reopenOptionSet() && editorApplication && editorApplication->registry) {
    StringArrayStoreW list;
    list.loadFromRegistry(editorApplication->registry, HKEY_CURRENT_USER, kLastOpenFilesKey, -2, 0);
    int n = int(list.inarray);
    if (n > 0) {
      StrStoreW word = pluralizeWord(u"document", n);
      std::u16string text = u"Reopening " + QString::number(n).toStdU16String() + u" last opened " + word.toU16String() + u"...";
      host_->setStatusBarText(text.c_str(), 4);
      for (int i = 0; i < n; ++i) {
        NewFileTabRequest request;
        int codePage = list.getItemInt(unsigned(i), 0);
        request.codePage = codePage < -1 ? -1 : codePage;
        request.hasFileName = true;
        request.fileName = list.items[i]->text.toU16String();
        request.flags = kReopenTabFlags;
        if (host_->AddNewFileTab(request) == 5) break;  // "Cancel Opening All"
      }
    }
    if (RuntimeState* state = appEngineState(); state && state->tabSets) {
      ControlPairList& sets = *state->tabSets;
      for (uint32_t i = 0; i < sets.inarray; ++i) {
        ControlPairRecord* set = sets.items[i];
        if (set && set->tabControl && host_->tabCount(set->tabControl) > 0)
          host_->selectTabWithIndex(set->tabControl, 0, 4);
      }
    }
    host_->adviseManyOpenDocuments();
    // In green like the line that began the reopening: it ends the hold of the last "Opened ..."
    // line, which named a document that is not the one in front.
    if (n != 0) host_->setStatusBarText(u"Done reopening documents.", 4);
    host_->updateInterface(0x4008);
  }
  host_->UpdateTabControls();
}

void IdleTasks::saveLastOpenFiles(int flags) {
  if (!reopenOptionSet() || !editorApplication || !editorApplication->registry) return;
  StringArrayStoreW list;
  if (QWidget* tabs = host_->firstTabControl()) {
    int count = host_->tabCount(tabs);
    for (int i = 0; i < count; ++i) {
      TabDocumentFacts document = host_->documentOfTab(tabs, i);
      if (!document.exists || !document.hasFile) continue;
      StrStoreW path(document.path);
      int index = -1;
      if (list.addStringEx2(&path, StringArrayStoreW::kPtrStore, &index, StringArrayStoreW::kAddAtEnd) &&
          document.codePage > 0)
        list.setItemInt(unsigned(index), 0, document.codePage);
    }
  }
  if (lastSavedOpenFiles && lastSavedOpenFiles->equals(list)) return;
  bool written = list.saveToRegistry(editorApplication->registry, HKEY_CURRENT_USER, kLastOpenFilesKey, -2,
                                     (flags & 2) ? 2u : 0u);
  // Only a list that reached the registry is remembered, so a failed write is tried again.
  if (!written) return;
  if (!lastSavedOpenFiles) lastSavedOpenFiles = new StringArrayStoreW;
  lastSavedOpenFiles->copyFrom(list, &StringArrayStoreW::cloneItem, 0);
}

void IdleTasks::loadSearchHistories() {
  if (editorApplication && editorApplication->registry) {
    StringArrayStoreW list;
    list.loadFromRegistry(editorApplication->registry, HKEY_CURRENT_USER, kSearchStringsKey, -2, 0);
    list.toUnicodeStringArray(searchDlgOptions.Searches);
    list.loadFromRegistry(editorApplication->registry, HKEY_CURRENT_USER, kReplaceStringsKey, -2, 0);
    list.toUnicodeStringArray(searchDlgOptions.Replaces);
  }
  historiesLoaded = true;
}

void IdleTasks::saveSearchHistory(int which) {
  if (!historiesLoaded || !editorApplication || !editorApplication->registry) return;
  StringArrayStoreW list;
  list.maxCount = kHistoryMax;
  orvane::platform::RegistryWriteBatch oneWrite;
  if (which & 1) {
    list.setFromStrings(searchDlgOptions.Searches);
    list.saveToRegistry(editorApplication->registry, HKEY_CURRENT_USER, kSearchStringsKey, -2, 2);
  }
  if (which & 2) {
    list.setFromStrings(searchDlgOptions.Replaces);
    list.saveToRegistry(editorApplication->registry, HKEY_CURRENT_USER, kReplaceStringsKey, -2, 2);
  }
}

void IdleTasks::FiveMinuteTimerTimer() {
  RuntimeState* state = appEngineState();
  if (!state || state->shuttingDown.load() || QCoreApplication::closingDown()) return;
  ++fiveMinuteTickCount;
  RegistryKeyChain* registry = editorApplication->registry;
  {
    // The lists saved every five minutes go to the settings store in one write.
    orvane::platform::RegistryWriteBatch oneWrite;
    if (EditorSettings* settings = appSettings(); settings && registry) {
      settings->Reopen.saveToRegistry(registry, HKEY_CURRENT_USER, kReopenKey, kRecentListSlots, 2);
      settings->ReopenFolders.saveToRegistry(registry, HKEY_CURRENT_USER, kReopenFoldersKey, kRecentListSlots, 2);
    }
    saveLastOpenFiles(2);
    host_->saveScratchPads();
    if (host_->batchWizardWindowExists())
      if (BatchWizardJobOptions* options = appBatchJobOptions(); options && registry)
        options->recentLists.saveToRegistry(registry, HKEY_CURRENT_USER, kBatchWizardReopenKey, kRecentListSlots, 2);
    if (fiveMinuteTickCount % 2 == 0 && historiesLoaded) saveSearchHistory(3);
    if (registry) registry->closeKey();
  }
  EditorOptionsRecord* options = appEditorOptions();
  if (fiveMinuteTickCount == 12 && state->hasStateFlags(RuntimeState::kUpdateCheckWanted) && options &&
      (options->Flags40 & EditorOptionsRecord::kCheckForNewVersion) && !state->hasStateFlags(RuntimeState::kQuietRun))
    RuntimeState::postCommand(state, u"-CheckForUpdates", 0);
  host_->adviseManyOpenDocuments();
}

void IdleTasks::goSecondTimeIdleStuff() {
  RuntimeState* state = appEngineState();
  if (!state) return;
  traceLine(u"goSecondTimeIdleStuff()");
  host_->startQuitTimer();
  if (!state->hasStateFlags(RuntimeState::kFirstStartAfterInstall))
    RuntimeState::postCommand(state, u"-ShowStartupTips", RuntimeState::kPostUnique);
  host_->registerLiveSpelling();
  if (state->editorJobHandle.load() < 0) {
    host_->setStatusBarText(u"Loading configuration...", 0);
    if (state->editorJobHandle.load() < 0) RuntimeState::loadDLLConfig(state);
  }
  host_->updateInterface(0x20);
  EditorSettings* settings = appSettings();
  if (settings && (settings->Flags40 & kBrowserPanelShown) &&
      !state->hasStateFlags(RuntimeState::kQuietRun)) {
    host_->setStatusBarText(u"Navigating to location with web browser...", 0);
    host_->updatePreview(nullptr, 0x40);
  }
  if (state->hasStateFlags(RuntimeState::kStartedMinimized)) host_->minimizeApplication();
}

void IdleTasks::goThirdTimeIdleStuff() {
  RuntimeState* state = appEngineState();
  if (!state) return;
  traceLine(u"goThirdTimeIdleStuff()");
  host_->useSystemSmallIcons();
  EditorSettings* settings = appSettings();
  if (settings && state->hasStateFlags(RuntimeState::kFirstStartAfterInstall))
    settings->Flags5 |= EditorSettings::kStartupTipsShown;
  if (!state->hasStateFlags(RuntimeState::kQuietRun)) {
    bool welcome = settings && (settings->Flags5 & EditorSettings::kStartupTipsShown);
    bool shiftHeld = IdlePass::currentKeyboardModifiers() & Qt::ShiftModifier;
    if (welcome || shiftHeld) host_->startWelcomeTimer();
  }
  host_->clampMessagePanelWidth();
}

void IdleTasks::go10TimeIdleStuff() {
  traceLine(u"go10TimeIdleStuff()");
  // The greeting after an update: the engine keeps the mark until it is read here.
  if (QEL.QELGetFlag2 && QEL.QELGetFlag2(26002, 0x1) != 0) {
    if (QEL.QELSetFlag2) QEL.QELSetFlag2(26002, 0x1, 0);
    if (EditorSettings* settings = appSettings()) settings->Flags5 &= ~EditorSettings::kOutOfDate;
    host_->setStatusBarText(u"Thanks for updating!", 8);
    std::u16string caption;
    if (host_->updateMainCaption(&caption)) host_->setWindowCaption(caption);
  }
  host_->correctSplitters();
  host_->goQuickUpdateCheck(0);
}

void IdleTasks::freePendingDocuments() {
  uint32_t effective = pendingDocuments.indexedMode ? pendingDocuments.allocated : pendingDocuments.inarray;
  if (effective == 0) return;
  EditDocument* master = host_->masterEditDocument();
  EditView* views[2] = {host_->editView1(), host_->editView2()};
  for (uint32_t i = 0; i < effective; ++i) {
    EditDocument* document = pendingDocuments.items[i];
    if (!document || document == master) continue;
    for (EditView* view : views) {
      if (view && view->editDocument() == document) {
        view->clearHighlight();
        view->setEditDocument(master);
      }
    }
  }
  deleteAll(pendingDocuments);
}

SearchDialogValues IdleTasks::searchDialogValues() const {
  SearchDialogValues values;
  values.direction = searchDlgOptions.Direction;
  values.start = searchDlgOptions.Start;
  values.replaceAllBounds = searchDlgOptions.ReplaceAllBounds;
  values.options = searchDlgOptions.Options;
  values.dialogWidth = searchDlgOptions.dialogWidth;
  return values;
}
