// The Editor Options dialog as the main window drives it: one dialog for the run, made on first use
// with the main window as its owner, told the page to start on, and shown modally (accepted = OK).
// The dialog's own pages belong to the tools subsystem, which installs the factory; while no
// factory is installed no dialog can be made, and the Editor Options command does nothing.
#pragma once

#include <QDialog>
#include <functional>

class EditorOptionsDialogBase : public QDialog {
 public:
  explicit EditorOptionsDialogBase(QWidget* owner) : QDialog(owner) {}
  // The page asked for by the opener: 1 File Types, 2 Results Window; the dialog sets -1 once it
  // has shown it (0 when none was ever asked for).
  int pageRequest = 0;
};

using EditorOptionsDialogFactory = std::function<EditorOptionsDialogBase*(QWidget* owner)>;
// Installs the factory (empty: none can be made).
void setEditorOptionsDialogFactory(EditorOptionsDialogFactory factory);
// The dialog once made (null before, and after it was destroyed).
EditorOptionsDialogBase* sharedEditorOptionsDialog();
// The dialog, made through the factory when there is none yet; null when none can be made.
EditorOptionsDialogBase* ensureSharedEditorOptionsDialog(QWidget* owner);
// Destroys the dialog at the end of the run.
void destroySharedEditorOptionsDialog();
