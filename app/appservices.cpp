#include "app/appservices.h"

#include <atomic>
#include <mutex>

#include <QWidget>

#include "app/messagebox.h"
#include "app/printeroptions.h"

namespace {
std::atomic<MainWindowServices*> gMainWindow{nullptr};
std::atomic<BatchWizardState*> gBatchWizard{nullptr};
std::atomic<StartupServices*> gStartup{nullptr};
StartupServices gNoStartupServices;
std::mutex gSavedCheckLock;
AllDocumentsSavedCheck gSavedCheck;
}  // namespace

MainWindowServices::~MainWindowServices() = default;

void restoreMinimizedWindow(QWidget* window, bool restoreIfMinimized) {
  if (window && restoreIfMinimized && window->isMinimized())
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
}

int showOwnerlessMessage(const char16_t* text, const char16_t* caption, int flags, const char16_t* instruction,
                         MessageBoxRequest* request) {
  return showMessageBox(nullptr, text, caption, (flags & 1) ? mb::kErrorBox : mb::kSetForeground, instruction,
                        request);
}

void setStartupServices(StartupServices* services) { gStartup = services; }
StartupServices* startupServices() {
  StartupServices* s = gStartup;
  return s ? s : &gNoStartupServices;
}
void setMainWindowServices(MainWindowServices* services) { gMainWindow = services; }
MainWindowServices* mainWindowServices() { return gMainWindow; }
void setBatchWizardState(BatchWizardState* state) { gBatchWizard = state; }
BatchWizardState* batchWizardState() { return gBatchWizard; }

void setAllDocumentsSavedCheck(AllDocumentsSavedCheck check) {
  std::lock_guard<std::mutex> guard(gSavedCheckLock);
  gSavedCheck = std::move(check);
}

bool areAllDocumentsSaved(const AppOwnedList* documents) {
  AllDocumentsSavedCheck check;
  {
    std::lock_guard<std::mutex> guard(gSavedCheckLock);
    check = gSavedCheck;
  }
  return check ? check(documents) : true;
}
