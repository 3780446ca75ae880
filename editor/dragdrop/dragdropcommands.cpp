// The drag-and-drop commands: the Drag and Drop menu's switches and tool options, the
// drag-and-drop window, and View > Menus' switch of the Drag and Drop menu.
#include "editor/dragdrop/dragdropcommands.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <algorithm>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/enginedialogs.h"
#include "app/runtimestate.h"
#include "app/windowplacement.h"

namespace {

std::function<QWidget*(QWidget*)> dragDropFactory;

bool programStarted() {
  RuntimeState* state = appEngineState();
  return state && state->startupFinished.load();
}

}  // namespace

DragDropCommands::DragDropCommands(WindowFrame& frame) : CommandFamily(frame, "dragDropCommands") {}

void DragDropCommands::setDragDropWindowFactory(std::function<QWidget*(QWidget*)> factory) {
  dragDropFactory = std::move(factory);
}

void DragDropCommands::makeMenuItems(QMenu* menu) {
  if (!menu) return;
  validateItem_ = makeMenuItem(menu, "DragDropUseZarerizuz", tr("Use &Zarerizuz on Dropped Files"));
  validateItem_->setCheckable(true);
  connect(validateItem_, &QAction::triggered, this, [this] { toggleValidateDroppedFiles(); });
  toolItem_ = makeMenuItem(menu, "DragDropUseTool", tr("Use Selected &Tool on Dropped Files"));
  toolItem_->setCheckable(true);
  connect(toolItem_, &QAction::triggered, this, [this] { toggleToolOnDroppedFiles(); });
  windowItem_ = makeMenuItem(menu, "DragDropViewDragDropWindow", tr("Vie&w Drag and Drop Window"));
  windowItem_->setCheckable(true);
  connect(windowItem_, &QAction::triggered, this, [this] { toggleDragDropWindow(); });
  QAction* options = makeMenuItem(menu, "DragDropOptions", tr("&Drag and Drop Options..."));
  connect(options, &QAction::triggered, this, [this, options] { showDragDropToolOptions(options); });
  connect(menu, &QMenu::aboutToShow, this, &DragDropCommands::updateMenuChecks);
}

void DragDropCommands::makeMenuSwitch(QMenu* menus) {
  if (!menus) return;
  const QString dragHint =
      tr("Toggle whether the Drag and Drop Menu is visible. Most people do not use this menu.");
  auto* dragAndDrop = new QAction(tr("&Drag and Drop"), menus);
  dragAndDrop->setObjectName(QStringLiteral("ViewMenusDragAndDrop"));
  dragAndDrop->setCheckable(true);
  dragAndDrop->setToolTip(dragHint);
  dragAndDrop->setStatusTip(dragHint);
  menus->insertAction(menus->actions().value(0), dragAndDrop);
  connect(dragAndDrop, &QAction::triggered, this, [this] { toggleDragAndDropMenu(); });
}

void DragDropCommands::toggleValidateDroppedFiles() {
  if (EditorOptionsRecord* options = appEditorOptions()) {
    options->Flags40 ^= EditorOptionsRecord::kValidateDroppedFiles;
    frame_.updateViewToggleChecks();
  }
}

void DragDropCommands::toggleToolOnDroppedFiles() {
  if (EditorOptionsRecord* options = appEditorOptions()) {
    options->Flags40 ^= EditorOptionsRecord::kToolOnDroppedFiles;
    frame_.updateViewToggleChecks();
  }
}

void DragDropCommands::toggleDragDropWindow() {
  if (EditorSettings* settings = appSettings()) {
    settings->Flags40 ^= EditorSettings::kDragDropWindow;
    showDragDropWindow();
  }
}

void DragDropCommands::hideDragDropWindow() {
  if (EditorSettings* settings = appSettings()) {
    settings->Flags40 &= ~EditorSettings::kDragDropWindow;
    showDragDropWindow();
  }
}

void DragDropCommands::showDragDropToolOptions(QObject* sender) {
  if (programStarted()) showDragDropToolDialog(sender, 0);
}

void DragDropCommands::toggleDragAndDropMenu() {
  if (EditorSettings* settings = appSettings()) {
    settings->Flags4 ^= 0x1;
    frame_.updateInterface(0x80000);
  }
}

void DragDropCommands::updateMenuChecks() {
  const EditorOptionsRecord* options = appEditorOptions();
  const EditorSettings* settings = appSettings();
  const auto check = [](QAction* item, bool on) {
    if (item) item->setChecked(on);
  };
  check(validateItem_, options && (options->Flags40 & 0x1));
  check(toolItem_, options && (options->Flags40 & 0x2));
  check(windowItem_, settings && (settings->Flags40 & 0x1000));
}

void DragDropCommands::showDragDropWindow() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  const bool wanted = settings->Flags40 & EditorSettings::kDragDropWindow;
  if (!dropWindow_) {
    if (!wanted || !dragDropFactory) return;
    dropWindow_ = dragDropFactory(frame_.frameWidget());
    if (!dropWindow_) return;
    dropWindow_->setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowBoundsOnScreen(dropWindow_, &settings->DragDropWindowLeft, &settings->DragDropWindowTop, nullptr,
                            nullptr);
  }
  if (wanted) {
    // Shown without taking the focus from the window that has it.
    settings->DragDropWindowTop = std::max(settings->DragDropWindowTop, 0);
    settings->DragDropWindowLeft = std::max(settings->DragDropWindowLeft, 0);
    dropWindow_->show();
  } else {
    settings->DragDropWindowTop = dropWindow_->y();
    settings->DragDropWindowLeft = dropWindow_->x();
    dropWindow_->hide();
  }
}
