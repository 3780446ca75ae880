// Running the deferred-command queue at idle time: the main window's idle handler calls
// processDeferredCommands on every pass. A queued text is a command word ("-BringToFront",
// "-LinkCheckMessage 40", "-b2 list.lst", ...) with its arguments, or a list of documents to open.
// The windows and subsystems that carry the commands out are reached through one handler
// interface that they fill in; a missing handler carries out nothing but the application layer's
// own commands.
#pragma once

#include <cstdint>
#include <string>

#include "core/strstorew.h"

class QWidget;

// After-open bit of a document the queue opens: validate it once it is open ("-v").
inline constexpr uint32_t kAfterOpenValidate = 0x1;

class DeferredCommandHandler {
 public:
  virtual ~DeferredCommandHandler() = default;
  // Main window.
  virtual bool mainWindowExists() { return false; }
  virtual void bringMainWindowToFront(int flags) {}
  virtual void searchFindAgain() {}
  virtual void openZarerizuzEngineOptions(int page) {}
  virtual void openConfigurationEditor() {}
  virtual void openEditorOptions() {}
  virtual void showEditorOptions(int flags) {}
  virtual void addEditFileAssociations() {}
  virtual void removeShellIntegration() {}
  virtual void checkForUpdatesNow(int flags) {}
  virtual void checkFilesChangedOnDisk(int flags) {}
  virtual void maximizeWebBrowserPanel() {}
  virtual void fileExit() {}
  // Documents: open one in a new tab (names beginning "http:" or "https:" as web addresses);
  // afterOpen holds what is done once it is open (kAfterOpenValidate).
  virtual void openDocument(const StrStoreW& pathOrUrl, uint32_t afterOpen) {}
  // The current document's link-check views.
  virtual bool hasCurrentDocument() { return false; }
  virtual void updateCurrentStatusIcon(int flags) {}
  virtual void updateCurrentLinksResults(int flags) {}
  virtual void updateLinkCheckCommands() {}
  // Batch Wizard window.
  virtual bool batchWizardExists() { return false; }
  virtual bool batchWizardRunning() { return false; }
  virtual void showBatchWizard(int flags) {}
  virtual void bringBatchWizardToFront(int flags) {}
  virtual void openBatchWizardOptions() {}
  virtual void showBatchWizardStatus(const StrStoreW& text) {}
  virtual void refreshBatchJobSummary() {}
  // Sets the tool of the Batch Wizard's default job options (1 to 9).
  virtual void setBatchJobTool(int tool) {}
  // Opens the target list; 0 when it was opened.
  virtual int openTargetList(const StrStoreW& path) { return -1; }
  virtual void startBatchProcessing() {}
  // The settings record's tip-flag word ("TipFlags"), or null.
  virtual uint32_t* tipFlags() { return nullptr; }
};

// Installs the handler (null removes it); the caller keeps it alive while installed.
void setDeferredCommandHandler(DeferredCommandHandler* handler);

// Runs the queued commands (main thread only). Returns at once when the queue is empty, when the
// Batch Wizard has a job or runs, or when another thread holds the queue's lock.
void processDeferredCommands();

// The link-check percentage at which the current document's status icon was last refreshed.
extern int lastLinkCheckPercent;

// Takes the first word of text (white space ends it; a word in double quotes may hold blanks and
// loses its quotes, a doubled quote in it standing for one) and leaves the rest in text.
std::u16string takeCommandWord(std::u16string_view& text);
// A word in the form takeCommandWord takes back whole: in double quotes, each quote doubled.
std::u16string quoteCommandWord(std::u16string_view word);
