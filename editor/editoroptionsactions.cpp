// The Editor Options dialog's actions: OK, Cancel and the close box, and the buttons of its pages.
#include <QCloseEvent>
#include <QPushButton>

#include "editor/editoroptionsdialog.h"

namespace {

// A button whose action is not built yet: disabled, saying why.
void disableButtonWithReason(QPushButton* button, const QString& reason) {
  if (!button) return;
  button->setEnabled(false);
  button->setToolTip(reason);
}

}  // namespace

void EditorOptionsDialog::wireActions() {
  const QString reason = tr("Not available yet: this button comes in a later version.");
  for (const char* name : {"VEOSpellingOptionsButton", "MoreSpellingOptionsButton", "MoreLinkCheckingOptionsBtn",
                           "FAAddBtn", "FARemoveBtn", "IEMakeSourceViewerBtn", "IERestoreSourceViewerBtn",
                           "EditRowBtn"})
    disableButtonWithReason(qobject_cast<QPushButton*>(control(name)), reason);
  disableButtonWithReason(VEOButton, reason);
  disableButtonWithReason(HelpBtn, reason);
}

void EditorOptionsDialog::reject() { done(2); }

void EditorOptionsDialog::closeEvent(QCloseEvent* event) {
  if (isVisible()) done(2);
  event->accept();
}

void installEditorOptionsDialog() {
  setEditorOptionsFormFactory([](QWidget* owner) -> TEditorOptionsForm* { return new EditorOptionsDialog(owner); });
}
