#include "app/editoroptionsdialogbase.h"

#include <QPointer>

namespace {

EditorOptionsFormFactory& factorySlot() {
  static EditorOptionsFormFactory factory;
  return factory;
}

// Cleared by Qt when the dialog goes with its owner.
QPointer<EditorOptionsDialogBase>& formSlot() {
  static QPointer<EditorOptionsDialogBase> form;
  return form;
}

}  // namespace

void setEditorOptionsFormFactory(EditorOptionsFormFactory factory) {
  factorySlot() = std::move(factory);
}

EditorOptionsDialogBase* editorOptionsForm() {
  return formSlot().data();
}

EditorOptionsDialogBase* ensureEditorOptionsForm(QWidget* owner) {
  if (!formSlot() && factorySlot()) formSlot() = factorySlot()(owner);
  return formSlot().data();
}

void destroyEditorOptionsForm() {
  delete formSlot().data();
}
