#include "app/appservices.h"

#include <atomic>
#include <mutex>

namespace {
std::atomic<MainWindowServices*> gMainWindow{nullptr};
std::atomic<BatchWizardState*> gBatchWizard{nullptr};
std::mutex gSavedCheckLock;
AllDocumentsSavedCheck gSavedCheck;
}  // namespace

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
