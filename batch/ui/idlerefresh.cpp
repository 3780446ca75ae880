// The Batch Wizard window's refresh on the main window's idle passes (the Start/Pause/Resume
// button, the commands' enabled states, the end of a run noticed, the first-use chooser), the
// chooser of the "Add Target" button, the "Target List" tab shown, and the help topics.
#include <QAction>
#include <QTabWidget>
#include <QTreeWidget>

#include "app/batchjoboptions.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/waits.h"
#include "batch/ui/batchwizardwindow.h"
#include "batch/ui/targetlistview.h"
#include "core/exceptions.h"
#include "editor/mainenginecalls.h"

namespace {

void enableItem(QAction* action, bool enabled) {
  if (action) action->setEnabled(enabled);
}

}  // namespace

void BatchWizardWindow::refreshIdleState() {
  EditorApplication* app = editorApplication;
  RuntimeState* state = appEngineState();
  if (!app || !state || state->shuttingDown.load() || isApplicationTerminating() || !isVisible()) return;
  try {
    const BatchWizardTargetList* list = currentBatchTargetList();
    const uint32_t count = list ? list->targets.inarray : 0;
    const bool busy = isBusy();
    const bool paused = busy && (jobControlWord.load() & job_control::kPaused);

    if (busy != wasBusy) {
      if (!busy) setRunningState(false);
      wasBusy = busy;
    }
    if (const BatchWizardJobOptions* options = appBatchJobOptions())
      enableItem(item("FileReopenLastReport"), options->stateFlags & BatchWizardJobOptions::kLastReportExists);

    enableStart(PlayBtn, count != 0 || busy);
    if (busy && paused) {
      PlayBtn->setText(QStringLiteral("Resume"));
      PlayBtn->setProperty("imageIndex", 10);
      PlayBtn->setStatusTip(QStringLiteral("Resume processing."));
    } else if (busy) {
      PlayBtn->setText(QStringLiteral("Pause"));
      PlayBtn->setProperty("imageIndex", 11);
      PlayBtn->setStatusTip(item("FilePauseProcessing")->statusTip());
    } else {
      PlayBtn->setText(QStringLiteral("Start"));
      PlayBtn->setProperty("imageIndex", 10);
      PlayBtn->setStatusTip(item("FileStartProcessing")->statusTip());
    }
    PlayBtn->setToolTip(PlayBtn->statusTip());

    enableStart(item("FileStartProcessing"), paused || (!busy && count != 0));
    enableItem(item("OptionsWizard"), !busy);
    enableStart(WizardPopupProcessList, !busy && count != 0);
    for (QAction* action : {StopBtn, item("FilePauseProcessing"), item("FileStopProcessing"), WizardPopupStopProcessing})
      enableItem(action, busy);
    const bool modified = list && !list->saved;
    for (const char* name : {"FileSaveBtn", "FileSave"}) enableItem(item(name), !busy && modified);

    // The selection's commands: the list view is walked at most every 750 ms.
    const uint64_t now = app->tickCount();
    if (now - lastIdleRefreshTick > 750) {
      lastIdleRefreshTick = now;
      const bool selected = BatchWizardPageControl->currentWidget() == TargetSheet && !busy &&
                            !targetListView->selectedItems().isEmpty();
      if (QAction* selection = item("TargetSelection")) enableItem(selection, selected);
      for (const char* name : {"WizardPopupDeleteTarget", "TargetDelete", "TargetDeleteBtn", "TargetProperties",
                               "TargetPropertiesBtn"})
        enableItem(item(name), selected);
    }

    if (!firstUsePromptShown) {
      // Considered once per window, before anything is shown.
      firstUsePromptShown = true;
      if (count == 0 && !(windowFlags.load() & kOpenedForTask)) showTargetChooser();
    }
  } catch (const Exception& failure) {
    StrStoreW text(u"2018011506: ");
    text.appendObjectText(failure);
    throw Exception(text.view());
  }
}

// ==== The chooser ====

void BatchWizardWindow::TargetAddBtnClick() { showTargetChooser(); }

void BatchWizardWindow::showTargetChooser() {
  MessageBoxRequest request;
  request.defaultButton = -1;
  request.inputType = MessageBoxRequest::kInputNone;
  request.flags = 0x1d;
  request.addButton(u"Add &file target(s)");
  request.addButton(u"Add fol&der target");
  request.addButton(u"Add &URL target (http or https)");
  request.addButton(u"&Open an existing target list file");
  request.addButton(u"Open Batch Wizard &Help");
  const QPointer<BatchWizardWindow> alive(this);
  const int answer =
      showMessageBox(this, nullptr, u"Orvane: Batch Wizard", 0x20, u"What would you like to do?", &request);
  destroyMessageBoxRequest(&request);
  if (!alive) return;  // an exit while the box was open
  // The add commands run through their items.
  auto run = [this](const char* name) {
    if (QAction* action = item(name)) action->trigger();
  };
  switch (answer - mb::kIdFirstCustom) {
    case 0:
      run("TargetAddFile");
      break;
    case 1:
      run("TargetAddFolder");
      break;
    case 2:
      run("TargetAddURL");
      break;
    case 3:
      openTargetList(nullptr, 1);
      break;
    case 4:
      HelpWizardClick();
      break;
    default:
      break;
  }
}

void BatchWizardWindow::TargetSheetShow() { showStatusText(0x01); }

// ==== Help ====

void BatchWizardWindow::showHelpTopic(const char16_t* topic) { engineDisplayHelp(this, main_engine::kHelpTopic, topic); }

void BatchWizardWindow::HelpWizardClick() {
  QWidget* page = BatchWizardPageControl->currentWidget();
  if (page == TargetOptionsSheet)
    showHelpTopic(u"wizard_target_list_options_tab.htm");
  else if (page == ExclusionsSheet)
    showHelpTopic(u"wizard_exclusions_tab.htm");
  else if (page == TargetSheet)
    showHelpTopic(u"wizard_target_list_tab.htm");
  else if (page == AdvancedSheet)
    showHelpTopic(u"wizard_advanced_tab.htm");
  else
    showHelpTopic(u"wizard_main.htm");
}

void BatchWizardWindow::HelpWizardTipsClick() { showHelpTopic(u"wizard_tips.htm"); }
