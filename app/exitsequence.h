// The exit sequence: what runs between the user (or a quit signal) closing the main window and the
// window really closing. It either declines the exit, leaving everything running, or finishes the
// work that must finish, offers to save what is unsaved, records the window layout and lists,
// writes the settings and the engine's options, and frees the documents, in one fixed order.
//
// The windows above the application layer (main window, Batch Wizard, dialogs) are reached through
// ExitSequenceHost, which the main window implements; the update-check state through
// UpdateStateLink. The exit writes into the application object's settings record, editor options
// and Batch Wizard job options, and saves them with the settings saver. Closing the engine's help
// system does nothing here: help pages are opened by the desktop, so the engine keeps no help session.
#pragma once

#include <QRect>

#include <cstdint>

#include "app/appservices.h"
#include "app/waits.h"

class IntStoreW;
class QCloseEvent;
class QFont;
class QWidget;
class StrStoreExW;
class StrStoreW;

// The editor control's search-dialog state that is kept between runs.
struct SearchDialogValues {
  int32_t direction = 0;
  int32_t start = 0;
  int32_t replaceAllBounds = 0;
  int32_t options = 0;
  int32_t dialogWidth = 0;  // the width the editor control remembers for its search dialog
};

// The main window (with the Batch Wizard window it owns) as the exit sequence sees it. Every call
// acts only on what exists: destroying a window that does not exist does nothing.
class ExitSequenceHost : public MainWindowServices, public BatchWizardState {
 public:
  // The window whose handle the engine receives as owner.
  virtual QWidget* applicationWindow() = 0;
  virtual void destroyTipWindow() = 0;
  // Frees the full update check's client and the quick check's client with its received data.
  virtual void freeUpdateCheckClients() = 0;
  virtual void freeUpdateCheckTimeoutTimer() = 0;

  // The Dynamic Help timer (may not exist).
  virtual bool dynamicHelpTimerExists() const = 0;
  virtual bool dynamicHelpTimerEnabled() const = 0;
  virtual void setDynamicHelpTimerEnabled(bool enabled) = 0;
  virtual void freeDynamicHelpTimer() = 0;

  // The Batch Wizard window (windowExists, hasJob and isRunning come from BatchWizardState).
  virtual void showBatchWizard() = 0;
  // 0 to go on, 1 to stop (cancelled, or the list could not be saved).
  virtual int promptSaveTargetList() = 0;
  // Hides the Batch Wizard window; the window object stays.
  virtual void closeBatchWizard() = 0;
  virtual QWidget* batchWizardWindow() = 0;
  virtual QWidget* wizardPropertiesDialog() = 0;  // null while it does not exist
  virtual void setBatchWizardEnabled(bool enabled) = 0;
  virtual void destroyBatchWizard() = 0;

  // Documents. Flags of CloseALLFiles: 0x2 no save prompts, 0x8 leave the tab controls, 0x10 only
  // ask about and save modified documents, keeping them open. 1 when a save prompt was cancelled.
  virtual int CloseALLFiles(int flags) = 0;
  virtual void saveLastOpenFiles(int flags) = 0;
  virtual void saveSearchHistory(int flags) = 0;
  virtual void freePendingDocuments() = 0;
  virtual void freeAllMajorChangeCopies() = 0;
  virtual void saveScratchPads() = 0;
  virtual SearchDialogValues searchDialogValues() const = 0;
  // The integer list the main window filled from the stored search-dialog setting at start-up.
  virtual IntStoreW* searchDialogOptionList() = 0;

  // Layout and settings the main window keeps itself.
  virtual void saveInterfaceSettings(int flags) = 0;
  virtual void saveLinksColumnSettings() = 0;
  virtual void savePrinterOptions() = 0;
  // Records the normal bounds in the engine state when the window is visible and in its normal state.
  virtual void saveWindowPlacement() = 0;
  virtual const QFont* activeEditViewFont() const = 0;  // null without an active edit view

  // Shutting the window down.
  virtual void setCaption(const char16_t* caption) = 0;
  virtual void setMainWindowEnabled(bool enabled) = 0;
  virtual void setMainMenuEnabled(bool enabled) = 0;
  virtual void clearLineAttributeHooks() = 0;
  virtual void destroyEditorOptionsDialog() = 0;
  virtual void destroyWebBrowser() = 0;
  // which 2: the remembered Open From Web passwords only.
  virtual void deleteOpenFromWebCredentials(int which, int flags) = 0;

  // File browser (which: 1 or 2).
  virtual void saveFileListColumns(int which, StrStoreExW& placement) = 0;
  // False when that folder tree does not exist.
  virtual bool selectedFolder(int which, StrStoreW& folder) const = 0;

  // Panes and window state.
  virtual bool resultsPanelVisible() const = 0;
  virtual int resultsPanelHeight() const = 0;
  virtual int structureSplitterPercent() const = 0;
  virtual int scratchSplitterPercent() const = 0;
  virtual QWidget* dragDropWindow() = 0;  // null while it does not exist
  virtual bool isMaximized() const = 0;
  virtual QRect windowBounds() const = 0;  // Left, Top, Width and Height
};

// Installs the implementations (null removes one); the caller keeps them alive while installed.
void setExitSequenceHost(ExitSequenceHost* host);
ExitSequenceHost* exitSequenceHost();

// Flags of the engine-wide word 26000 and the values the exit reads.
namespace exit_engine {
constexpr int32_t kFlagWord = 26000;
constexpr uint32_t kStopLinkChecking = 0x1;
constexpr uint32_t kForceShutdown = 0x40;
constexpr int32_t kLinkCheckerActive = 16002;
}  // namespace exit_engine

// True when the window may close: everything has been saved and freed. False when the exit is
// declined; nothing done up to then is undone. Main thread only; an exception of a step leaves it.
bool runExitSequence(WaitClock& clock = systemWaitClock());

// Waits for the engine's link checker to stop (at most ten minutes; asks after 5 and 60 seconds
// whether to force the shutdown), processing events meanwhile.
void waitForLinkChecker(ExitSequenceHost& host, WaitClock& clock = systemWaitClock());

// The main window's answer to its close query: pauses the Dynamic Help timer around the sequence
// and gives it back when the exit is declined. An exception of the sequence is reported and
// declines the exit, leaving the timer off.
bool beginExit(WaitClock& clock = systemWaitClock());

// The close event is accepted only when beginExit allows the exit.
void answerCloseQuery(QCloseEvent* event, WaitClock& clock = systemWaitClock());
