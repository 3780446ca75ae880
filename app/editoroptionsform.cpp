#include "app/editoroptionsform.h"

#include <QPointer>

namespace {

EditorOptionsFormFactory& factorySlot() {
  static EditorOptionsFormFactory factory;
  return factory;
}

// Cleared by Qt when the dialog goes with its owner.
QPointer<TEditorOptionsForm>& formSlot() {
  static QPointer<TEditorOptionsForm> form;
  return form;
}

}  // namespace

void setEditorOptionsFormFactory(EditorOptionsFormFactory factory) {
  factorySlot() = std::move(factory);
}

TEditorOptionsForm* editorOptionsForm() {
  return formSlot().data();
}

TEditorOptionsForm* ensureEditorOptionsForm(QWidget* owner) {
  if (!formSlot() && factorySlot()) formSlot() = factorySlot()(owner);
  return formSlot().data();
}

void destroyEditorOptionsForm() {
  delete formSlot().data();
}
