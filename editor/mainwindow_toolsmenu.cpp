// The start of outside programs (without a shell; tests replace it); the Tools menu's popup, which
// enables its families' document commands by the active document; the hidden developer submenu's
// Crash.
#include <QAction>
#include <QMenu>
#include <QProcess>

#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "app/waits.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/dragdrop/dragdropcommands.h"
#include "editor/mainwindow.h"
#include "editor/spelling/spellingcommands.h"
#include "editor/tools/toolcommands.h"
#include "editor/validation/validationcommands.h"

namespace {

MainWindow::ExternalProgramStarter programStarter;

}  // namespace

void MainWindow::setExternalProgramStarter(ExternalProgramStarter starter) { programStarter = std::move(starter); }

bool MainWindow::startExternalProgram(const QString& program, const QStringList& arguments) {
  if (programStarter) return programStarter(program, arguments);
  return QProcess::startDetached(program, arguments);
}

void MainWindow::setUpToolsMenuCommands() {
  tools_->makeTextEditorItems();
  connect(ToolsMenu, &QMenu::aboutToShow, this, [this] { updateToolsMenu(); });

  // View > Menus: the Drag and Drop menu's switch, first in the submenu.
  dragDrop_->makeMenuSwitch(findChild<QMenu*>(QStringLiteral("ViewMenus")));
  // The developer submenu (hidden for good) holds "Crash", which does nothing.
  auto* crash = new QAction(tr("Crash"), OstrelSubmenu);
  crash->setObjectName(QStringLiteral("CrashItem"));
  OstrelSubmenu->addAction(crash);
  connect(crash, &QAction::triggered, this, [this] { ignoreCrashItem(); });
}

void MainWindow::ignoreCrashItem() {}

void MainWindow::updateToolsMenu() {
  RuntimeState* state = appEngineState();
  if (!editorApplication || !state || state->shuttingDown.load() || isApplicationTerminating() || !activeEditView_)
    return;
  EditDocument* text = activeEditView_->editDocument();
  const std::vector<std::u16string> lines = text ? text->lines() : std::vector<std::u16string>();
  const bool blank = editAreAllLinesBlank(&lines);
  const bool readOnly = text && text->readOnly();
  tools_->updateToolsMenuItems(blank, readOnly);
  if (QAction* check = spelling_->ToolsSpellCheck) check->setEnabled(spelling_->queryEditViewState(nullptr, 2, nullptr));
  for (QAction* item : {validation_->validateStyleSheetItem, validation_->validateWithBatchWizardItem})
    if (item) item->setEnabled(!blank);
  for (const char* name : {"ToolsTidy", "ToolsTidyNoDialog"})
    if (auto* item = findChild<QAction*>(QString::fromLatin1(name))) item->setEnabled(!blank && !readOnly);
}
