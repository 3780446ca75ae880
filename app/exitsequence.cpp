#include "app/exitsequence.h"

#include <QCloseEvent>
#include <QFont>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <string>

#include "app/batchjoboptions.h"
#include "app/cursorguard.h"
#include "app/debuglog.h"
#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/entry.h"
#include "app/windowplacement.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/settingsstore.h"
#include "app/spellcheck.h"
#include "app/startup.h"
#include "core/exceptions.h"
#include "core/intstorew.h"
#include "core/registrykeychain.h"
#include "core/stringarraystorew.h"
#include "core/strstoreexw.h"
#include "platform/registry.h"
#include "platform/utf8text.h"

namespace {

ExitSequenceHost* gHost = nullptr;

constexpr const char16_t* kReopenKey = u"Software\\Kestrune\\Tarnwick v4\\Editor\\Reopen";
constexpr const char16_t* kReopenFoldersKey = u"Software\\Kestrune\\Tarnwick v4\\Editor\\ReopenFolders";
constexpr const char16_t* kBatchWizardReopenKey = u"Software\\Kestrune\\Tarnwick v4\\Editor\\BatchWizard\\Reopen";
constexpr int kRecentListSlots = 15;


intptr_t ownerHandle(ExitSequenceHost& host) { return reinterpret_cast<intptr_t>(host.applicationWindow()); }

void setEngineFlag(uint32_t mask) {
  if (QEL.QELSetFlag2) QEL.QELSetFlag2(exit_engine::kFlagWord, mask, 1);
}

int32_t linkCheckerActivity() {
  return QEL.QELGetInteger3EZ ? QEL.QELGetInteger3EZ(exit_engine::kLinkCheckerActive) : 0;
}

// A quit request that a cancelled question ends, so that the quit timer does not ask again.
void endQuitRequest(RuntimeState* state) {
  state->clearStateFlags(RuntimeState::kQuit);
  state->quitFromOutside = false;
}

// Saves one recent list to its key; the list save closes the accessor's keys unless flags keep
// them open. No accessor counts as a failure: the list is not written.
bool saveRecentList(StringArrayStoreW& list, const char16_t* key, unsigned flags) {
  EditorApplication* app = editorApplication;
  if (!app || !app->registry) return false;
  return list.saveToRegistry(app->registry, HKEY_CURRENT_USER, key, kRecentListSlots, flags);
}

// The active edit view's font as the editor options keep it: name, size in points, style bits.
// A font sized in pixels has no point size; the stored size stays then.
void storeEditorFont(const QFont& font, EditorFontRecord& record) {
  const std::u16string name = font.family().toStdU16String();
  record.name.setString(name.c_str());
  if (font.pointSize() > 0) record.size = font.pointSize();
  int32_t style = 0;
  if (font.bold()) style |= EditorFontRecord::kBold;
  if (font.italic()) style |= EditorFontRecord::kItalic;
  if (font.underline()) style |= EditorFontRecord::kUnderline;
  if (font.strikeOut()) style |= EditorFontRecord::kStrikeOut;
  record.style = style;
}

// The one report of settings that could not be written: a box while the user closed the window,
// else (a quit signal, nobody may be watching) a debug-log line and a line on stderr.
void reportSettingsNotSaved(bool interactive) {
  std::u16string file;
  try {
    file = orvane::platform::utf8ToUtf16(orvane::platform::registryFilePath(HKEY_CURRENT_USER));
  } catch (...) {
    file = u"(no settings folder)";
  }
  const std::u16string text = u"The settings could not be saved to \"" + file +
                              u"\". Changes made to the settings in this session are lost.";
  if (interactive) {
    showMessageBox(nullptr, text.c_str(), u"Orvane: Settings Not Saved", mb::kErrorBox,
                   u"The settings were not saved.", nullptr);
    return;
  }
  EditorApplication* app = editorApplication;
  if (app && (app->flags & EditorApplication::kDebugLogOn)) writeDebugLog(app, text.c_str());
  const std::string line = orvane::platform::utf16ToUtf8(text).value_or("The settings could not be saved.");
  std::fprintf(stderr, "orvane: %s\n", line.c_str());
}

// The five search-dialog values go into the list the main window filled at start-up (values past
// the fifth stay), and the list into the setting.
void storeSearchDialogState(ExitSequenceHost& host, EditorSettings& settings) {
  IntStoreW* list = host.searchDialogOptionList();
  if (!list) return;
  const SearchDialogValues v = host.searchDialogValues();
  list->setAt(0, v.direction);
  list->setAt(1, v.start);
  list->setAt(2, v.replaceAllBounds);
  list->setAt(3, v.options);
  list->setAt(4, v.dialogWidth);
  settings.EditorSearchDlgOptions.setFromIntList(list);
}

// The main window's bounds: a maximized or full-screen window keeps its last normal bounds, when
// any were recorded; otherwise its current bounds.
void storeMainWindowBounds(ExitSequenceHost& host, RuntimeState* state, EditorSettings* settings) {
  host.saveWindowPlacement();
  if (!settings) return;
  const bool fullScreen = (settings->Flags40 & EditorSettings::kFullScreen) != 0;
  int32_t left, top, width, height;
  if (fullScreen || host.isMaximized()) {
    if (!state->normalPlacementValid) return;
    left = state->normalLeft;
    top = state->normalTop;
    width = state->normalWidth;
    height = state->normalHeight;
  } else {
    const QRect r = host.windowBounds();
    left = r.x();
    top = r.y();
    width = r.width();
    height = r.height();
  }
  settings->MainFormLeft = left;
  settings->MainFormTop = top;
  settings->MainFormWidth = width;
  settings->MainFormHeight = height;
}

void destroyInserters(RuntimeState* state) {
  AppOwnedList* list = state->inserters;
  if (!list || !list->items) return;
  for (uint32_t i = 0; i < list->allocated; ++i) {
    AppOwned* item = list->items[i];
    list->items[i] = nullptr;
    delete item;
  }
  list->inarray = 0;
}

// What the exit does once it can no longer be declined (the hourglass is up).
bool finishExit(ExitSequenceHost& host, RuntimeState* state, bool interactive, WaitClock& clock) {
  // Without the settings record (an application object built without it) there is nothing to
  // record or save.
  EditorSettings* settings = appSettings();
  bool settingsSaved = true;
  // What the exit saves goes to the settings store in one write before the wait for the link
  // checker and one after it, not one write per value.
  auto firstWrite = std::make_unique<orvane::platform::RegistryWriteBatch>();

  host.freeUpdateCheckTimeoutTimer();
  if (host.dynamicHelpTimerExists()) {
    host.setDynamicHelpTimerEnabled(false);
    host.freeDynamicHelpTimer();
  }
  if (settings) storeSearchDialogState(host, *settings);
  host.saveSearchHistory(3);
  host.saveInterfaceSettings(1);

  state->shuttingDown = 1;
  host.freePendingDocuments();
  host.savePrinterOptions();

  host.setStatusBarText(u"Exiting...", 4);
  host.setCaption(u"Orvane - Exiting...");
  host.setMainWindowEnabled(false);
  host.setMainMenuEnabled(false);
  if (host.windowExists()) host.setBatchWizardEnabled(false);
  host.clearLineAttributeHooks();
  host.destroyEditorOptionsDialog();
  if (!firstWrite->commit()) settingsSaved = false;
  firstWrite.reset();

  waitForLinkChecker(host, clock);
  orvane::platform::RegistryWriteBatch secondWrite;

  host.saveLinksColumnSettings();
  if (settings) {
    host.saveFileListColumns(1, settings->fileList1ColumnWidths);
    host.saveFileListColumns(2, settings->fileList2ColumnWidths);
  }

  delete state->editorMarkers;  // each marker's timer goes with its marker
  state->editorMarkers = nullptr;
  host.destroyWebBrowser();
  host.freeAllMajorChangeCopies();
  host.saveScratchPads();

  if (settings && host.resultsPanelVisible()) settings->HorzSplit1Position = host.resultsPanelHeight();
  if (settings && (settings->Flags3 & EditorSettings::kPasswordSecurity)) host.deleteOpenFromWebCredentials(2, 0);
  storeMainWindowBounds(host, state, settings);

  if (host.windowExists()) {
    if (BatchWizardJobOptions* jobOptions = appBatchJobOptions();
        settings && jobOptions && !saveRecentList(jobOptions->recentLists, kBatchWizardReopenKey, 1))
      settingsSaved = false;
    if (settings) {
      storeWindowPlacement(settings->BatchWizardFormPosition, host.batchWizardWindow(), 0);
      if (QWidget* properties = host.wizardPropertiesDialog())
        storeWindowPlacement(settings->BatchWizardPropertiesFormPosition, properties, 0);
    }
    host.destroyBatchWizard();
  }

  if (settings) {
    if (host.isMaximized())
      settings->Flags40 |= EditorSettings::kMainWindowMaximized;
    else
      settings->Flags40 &= ~EditorSettings::kMainWindowMaximized;
    if (QWidget* dragDrop = host.dragDropWindow(); dragDrop && (settings->Flags40 & EditorSettings::kDragDropWindow)) {
      settings->DragDropWindowTop = dragDrop->y();
      settings->DragDropWindowLeft = dragDrop->x();
    }
    host.selectedFolder(1, settings->SelectedFolder);
    host.selectedFolder(2, settings->SelectedFolder2);
    if (!saveRecentList(settings->Reopen, kReopenKey, 3)) settingsSaved = false;
    if (!saveRecentList(settings->ReopenFolders, kReopenFoldersKey, 3)) settingsSaved = false;
  }
  if (editorApplication && editorApplication->registry) editorApplication->registry->closeKey();

  if (settings) {
    settings->StructureSplitPositionV16 = host.structureSplitterPercent();
    settings->ScratchPadSplitPositionV16 = host.scratchSplitterPercent();
  }

  // The inserters go first, so the settings written now carry no inserter positions.
  destroyInserters(state);
  if (settings && !saveEditorSettings()) settingsSaved = false;
  if (!secondWrite.commit()) settingsSaved = false;
  if (const int32_t handle = state->editorJobHandle.load(); handle >= 0 && QEL.QELWriteToRegistry)
    QEL.QELWriteToRegistry(ownerHandle(host), handle, 0);

  // The spell checker's word parser is released before and after the documents, which may make it
  // again while they go.
  releaseSpellParsing();
  RuntimeState::freeDocuments(state);
  releaseSpellParsing();

  if (!settingsSaved) reportSettingsNotSaved(interactive);
  return true;
}

}  // namespace

void setExitSequenceHost(ExitSequenceHost* host) { gHost = host; }
ExitSequenceHost* exitSequenceHost() { return gHost; }

void waitForLinkChecker(ExitSequenceHost& host, WaitClock& clock) {
  if (linkCheckerActivity() <= 0) return;
  host.setStatusBarText(u"<blink><b>Stopping link check</b> before exiting...</blink>", 0x28);
  const uint64_t start = clock.tickCount64();
  int questions = 0;
  for (;;) {
    if (linkCheckerActivity() <= 0) return;
    waitForInputThenProcessEvents(500, clock);
    const uint64_t elapsed = clock.tickCount64() - start;
    if ((questions == 0 && elapsed > 5000) || (questions == 1 && elapsed > 60000)) {
      MessageBoxRequest request;
      request.setFooterInfo(u"In most cases, it should be OK to force a shutdown while link checker threads are "
                            u"still active.",
                            0);
      const int answer = showMessageBox(nullptr,
                                        u"Some link checker threads are still active.\n\nDo you want to "
                                        u"force a shutdown anyway? If 'No', then "
                                        u"Orvane will continue waiting for up to 10 minutes.",
                                        u"Orvane: Force Shutdown?", mb::kQuestionBox,
                                        u"Do you want to force a shutdown?", &request);
      if (answer == mb::kIdYes) {
        setEngineFlag(exit_engine::kForceShutdown);
        return;
      }
      ++questions;
      continue;
    }
    if (elapsed > 600000) return;
  }
}

bool runExitSequence(WaitClock& clock) {
  ExitSequenceHost* hostPointer = gHost;
  EditorApplication* app = editorApplication;
  RuntimeState* state = app ? app->engineState : nullptr;
  if (!hostPointer || !state) return true;  // nothing above the application layer to tidy up
  ExitSequenceHost& host = *hostPointer;

  host.destroyTipWindow();
  if (!state->engineModule) return true;
  host.freeUpdateCheckClients();

  // The mode. A quit signal from outside the program asks about unsaved work as a close by the user
  // does, and a cancel there ends the quit request; the program's own quit asks nothing.
  const bool quitMode = state->hasStateFlags(RuntimeState::kQuit);
  const bool fromOutside = quitMode && state->quitFromOutside.load();
  const bool asks = !quitMode || fromOutside;
  const bool batchBusy = host.windowExists() && (host.hasJob() || host.isRunning());
  if (quitMode) {
    if (batchBusy) {
      host.setStatusBarText(u"Quit signal received--waiting for Batch Wizard to finish before exiting...", 8);
      return false;
    }
    host.setStatusBarText(fromOutside ? u"Quit signal received--exiting."
                                      : u"Quit signal received--exiting--unsaved changes will be lost.",
                          2);
  }
  if (batchBusy) {
    host.showBatchWizard();
    showMessageBox(
        nullptr,
        u"The Batch Wizard is processing. Before exiting, the Batch Wizard must finish.\n\nPlease stop "
        u"the Batch Wizard processing if you still want to exit.",
        u"Orvane: Batch Wizard is Processing.", mb::kInformationBox,
        u"Orvane: The Batch Wizard is still processing.", nullptr);
    return false;
  }
  auto decline = [&] {
    if (fromOutside) endQuitRequest(state);
    return false;
  };

  if (UpdateStateLink* update = updateStateLink(); update->downloadRunning()) {
    const int answer =
        showMessageBox(nullptr, nullptr, u"Orvane: Exit?", mb::kQuestionBox,
                       u"An update is currently being downloaded. Do you still want to exit?", nullptr);
    if (answer != mb::kIdYes) return decline();
    update->abandonDownload();
  }

  setEngineFlag(exit_engine::kStopLinkChecking);

  if (asks) {
    int32_t handle = state->editorJobHandle.load();
    if (handle < 0) handle = RuntimeState::loadDLLConfig(state);
    if (QEL.QELHTMLConfiguration && QEL.QELHTMLConfiguration(ownerHandle(host), handle, 0x100) == 1) return decline();
    if (host.windowExists()) {
      if (host.promptSaveTargetList() == 1) return decline();
      host.closeBatchWizard();
    }
  }

  // Without an active edit view the editor font stays as it is.
  if (const QFont* font = host.activeEditViewFont(); font && appEditorOptions())
    storeEditorFont(*font, appEditorOptions()->EditorFont);

  if (host.CloseALLFiles(asks ? 0x18 : 0x1a) == 1) return decline();
  if (!quitMode) {
    host.saveLastOpenFiles(0);
    if (host.CloseALLFiles(0x0b) == 1) return false;
  }

  // From here on the exit is no longer declined.
  CursorStateGuard hourglass(nullptr, CursorStateGuard::kScreenCursor);
  hourglass.showWaitCursor();
  return finishExit(host, state, !quitMode, clock);
}

bool beginExit(WaitClock& clock) {
  ExitSequenceHost* host = gHost;
  bool timerWasEnabled = false;
  if (host && host->dynamicHelpTimerExists()) {
    timerWasEnabled = host->dynamicHelpTimerEnabled();
    host->setDynamicHelpTimerEnabled(false);
  }
  bool result = false;
  try {
    result = runExitSequence(clock);
  } catch (const Exception& e) {
    showEntryException(e.message());
    return false;
  } catch (...) {
    showEntryException(u"2017101300");
    return false;
  }
  host = gHost;
  if (!result && host && host->dynamicHelpTimerExists()) host->setDynamicHelpTimerEnabled(timerWasEnabled);
  return result;
}

void answerCloseQuery(QCloseEvent* event, WaitClock& clock) {
  if (!event) return;
  event->setAccepted(beginExit(clock));
}
