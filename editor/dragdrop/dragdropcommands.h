// The drag-and-drop commands: the Drag and Drop menu's switches (whether dropped files are
// validated or given to the selected tool, whether the drag-and-drop window shows), its tool
// options, the drag-and-drop window itself (made by the installed factory when first shown), and
// View > Menus' switch that shows or hides the Drag and Drop menu.
#pragma once

#include <functional>

#include "editor/windowframe.h"

class QAction;
class QMenu;
class QWidget;

class DragDropCommands : public CommandFamily {
 public:
  explicit DragDropCommands(WindowFrame& frame);

  // Makes the Drag and Drop menu's items in menu (null: none), their check marks following the
  // settings as it opens.
  void makeMenuItems(QMenu* menu);
  // Makes View > Menus' "&Drag and Drop" switch, first in that submenu (null: none).
  void makeMenuSwitch(QMenu* menus);

  // The switches of the Drag and Drop menu and of the drag-and-drop window's pop-up menu.
  void toggleValidateDroppedFiles();
  void toggleToolOnDroppedFiles();
  void toggleDragDropWindow();
  void hideDragDropWindow();
  // The drag-and-drop tool's options dialog, once the program has started.
  void showDragDropToolOptions(QObject* sender);
  // View > Menus > "&Drag and Drop": shows or hides the Drag and Drop menu.
  void toggleDragAndDropMenu();
  // The Drag and Drop menu's check marks from the options' and settings' bits.
  void updateMenuChecks();

  // Shows or hides the drag-and-drop window as the settings say, without taking the focus; it is
  // made on first showing and placed where it last was.
  void showDragDropWindow();
  // The drag-and-drop window; null while it does not exist.
  QWidget* dragDropWindow() const { return dropWindow_; }
  // Makes the drag-and-drop window (installDragDropWindows installs the program's, tests their own;
  // none: it stays absent).
  static void setDragDropWindowFactory(std::function<QWidget*(QWidget* owner)> factory);

 private:
  QWidget* dropWindow_ = nullptr;
  QAction* validateItem_ = nullptr;
  QAction* toolItem_ = nullptr;
  QAction* windowItem_ = nullptr;
};
