// The Batch Wizard window opened the user's way, Tools > Batch Wizard, on the shared started main
// window: the base of the window's offscreen tests.
#pragma once

#include <gtest/gtest.h>

#include <QAction>

#include "batch/ui/batchwizardwindow.h"
#include "tests/editor/startedwindow.h"

namespace orvane::test {

class BatchWizardWindowSuite : public StartedWindowSuite<MainWindow> {
 protected:
  static void SetUpTestSuite() {
    installBatchWizardWindow();
    StartedWindowSuite<MainWindow>::SetUpTestSuite();
  }

  // Opens the window once per suite through its menu command, which must be enabled, and shows
  // it with the first-use chooser marked as seen (that chooser has tests of its own).
  void openBatchWizard() {
    if (!gBatchWizardWindow) {
      QAction* tools = window->findChild<QAction*>(QStringLiteral("ToolsBatchWizard"));
      ASSERT_NE(tools, nullptr);
      ASSERT_TRUE(tools->isEnabled()) << tools->toolTip().toStdString();
      tools->trigger();
    }
    ASSERT_NE(gBatchWizardWindow, nullptr);
    form = gBatchWizardWindow;
    form->firstUsePromptShown = true;
    form->show();
  }

  BatchWizardWindow* form = nullptr;
};

}  // namespace orvane::test
