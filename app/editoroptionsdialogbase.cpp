#include "app/editoroptionsdialogbase.h"

#include <QPointer>

namespace {

EditorOptionsDialogFactory& factorySlot() {
  static EditorOptionsDialogFactory factory;
  return factory;
}

// Cleared by Qt when the dialog goes with its owner.
QPointer<EditorOptionsDialogBase>& formSlot() {
  static QPointer<EditorOptionsDialogBase> form;
  return form;
}

}  // namespace

void setEditorOptionsDialogFactory(EditorOptionsDialogFactory factory) {
  factorySlot() = std::move(factory);
}

EditorOptionsDialogBase* sharedEditorOptionsDialog() {
  return formSlot().data();
}

EditorOptionsDialogBase* ensureSharedEditorOptionsDialog(QWidget* owner) {
  if (!formSlot() && factorySlot()) formSlot() = factorySlot()(owner);
  return formSlot().data();
}

void destroySharedEditorOptionsDialog() {
  delete formSlot().data();
}
