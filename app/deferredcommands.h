// Running the deferred-command queue at idle time: the main window's idle handler calls
// processDeferredCommands on every pass. A queued text is a command word ("-BringToFront",
// "-LinkCheckMessage 40", "-b2 list.lst", ...) with its arguments, or a list of documents to open.
// The windows and subsystems that carry the commands out are reached through one handler
// interface that the main window fills in; without it the queue carries out nothing but the
// application layer's own commands.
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
  virtual bool mainWindowExists() = 0;
  virtual void bringMainWindowToFront(int flags) = 0;
  virtual void searchFindAgain() = 0;
  virtual void openZarerizuzEngineOptions(int page) = 0;
  virtual void openConfigurationEditor() = 0;
  virtual void openEditorOptions() = 0;
  virtual void showEditorOptions(int flags) = 0;
  virtual void addEditFileAssociations() = 0;
  virtual void removeShellIntegration() = 0;
  virtual void checkForUpdatesNow(int flags) = 0;
  virtual void checkFilesChangedOnDisk(int flags) = 0;
  virtual void maximizeWebBrowserPanel() = 0;
  virtual void fileExit() = 0;
  // Documents: open one in a new tab (names beginning "http:" or "https:" as web addresses);
  // afterOpen holds what is done once it is open (kAfterOpenValidate).
  virtual void openDocument(const StrStoreW& pathOrUrl, uint32_t afterOpen) = 0;
  // The current document's link-check views.
  virtual bool hasCurrentDocument() = 0;
  virtual void updateCurrentStatusIcon(int flags) = 0;
  virtual void updateCurrentLinksResults(int flags) = 0;
  virtual void updateLinkCheckCommands() = 0;
  // Batch Wizard window.
  virtual bool batchWizardExists() = 0;
  virtual bool batchWizardRunning() = 0;
  virtual void showBatchWizard(int flags) = 0;
  virtual void bringBatchWizardToFront(int flags) = 0;
  virtual void openBatchWizardOptions() = 0;
  virtual void showBatchWizardStatus(const StrStoreW& text) = 0;
  virtual void refreshBatchJobSummary() = 0;
  // Sets the tool of the Batch Wizard's default job options (1 to 9).
  virtual void setBatchJobTool(int tool) = 0;
  // Opens the target list; 0 when it was opened.
  virtual int openTargetList(const StrStoreW& path) = 0;
  virtual void startBatchProcessing() = 0;
  // The settings record's tip-flag word ("TipFlags"), or null.
  virtual uint32_t* tipFlags() = 0;
};

// Installs the handler (null removes it); the caller keeps it alive while installed. Without one,
// the queue runs as if there were no windows: only the application layer's own commands act.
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
