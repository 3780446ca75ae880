// The factory of the Batch Wizard window that the program installs.
#include "editor/batchwizardwindowinterface.h"

namespace {
BatchWizardWindowFactory& factorySlot() {
  static BatchWizardWindowFactory factory;
  return factory;
}
}  // namespace

void setBatchWizardWindowFactory(BatchWizardWindowFactory factory) { factorySlot() = std::move(factory); }
const BatchWizardWindowFactory& batchWizardWindowFactory() { return factorySlot(); }
