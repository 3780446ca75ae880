// Small handlers of the main window: the document views' Tab and indent commands while text is
// selected, and the read-only guard of the commands that change text.
#include <QAction>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/indentcommands.h"
#include "editor/mainwindow.h"
#include "editor/selection/selectioncommands.h"
#include "editor/selectiontools.h"

namespace {

constexpr uint32_t kUseTabCharacter = EditorSettings::kUseTabCharacter;  // Flags40
constexpr uint32_t kSmartIndent = EditorSettings::kSmartIndent;    // Flags4

}  // namespace

bool MainWindow::viewBeforeCommand(EditView* view, QKeyEvent* event) {
  if (!view || !event || view->isListActive()) return false;
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  // The desktop delivers Shift+Tab as Backtab: the view's unindent.
  if (event->key() == Qt::Key_Tab) return runIndentCommand(view, IndentCommand::Tab, shift);
  if (event->key() == Qt::Key_Backtab) return runIndentCommand(view, IndentCommand::Unindent, shift);
  return false;
}

bool MainWindow::runIndentCommand(EditView* view, IndentCommand command, bool shift) {
  if (!view) return false;
  const EditorSettings* settings = appSettings();
  const bool useTab = settings && (settings->Flags40 & kUseTabCharacter);
  const bool smart = settings && (settings->Flags4 & kSmartIndent);
  const IndentAction action = routeIndentCommand(command, view->hasSelectedText(), useTab, smart, shift);
  switch (action) {
    case IndentAction::ViewOwn:
      return false;
    case IndentAction::TabEachLine:
      selection_->processLineBlock(view, u"\t", LineBlockPrefix);
      return true;
    case IndentAction::Indent:
    case IndentAction::IndentToPrevious:
    case IndentAction::Unindent:
    case IndentAction::UnindentToPrevious: {
      const bool indent = action == IndentAction::Indent || action == IndentAction::IndentToPrevious;
      const bool toPrevious = action == IndentAction::IndentToPrevious || action == IndentAction::UnindentToPrevious;
      runCommandGuarded([&] { selection_->shiftSelectedLines(view, indent, toPrevious); });
      return true;
    }
  }
  return false;
}

int MainWindow::refuseIfReadOnly(QWidget** control, int flags) {
  if (!control || !*control) return 0;
  // A view is read-only when it, or the document it shows, is; a view without a document too.
  auto readOnly = [](QWidget* candidate) {
    if (auto* view = qobject_cast<EditView*>(candidate))
      return editIsReadOnly(view) || !view->editDocument() || view->editDocument()->readOnly();
    return editIsReadOnly(candidate);
  };
  // At most twice: the second control is the active edit view.
  while (readOnly(*control)) {
    if (*control == activeEditView_) {
      if (!(flags & WindowFrame::kRefuseQuietly))
        setStatusBarText(u"Cannot do this with a read-only document or view.", 0x12);
      return 0;
    }
    *control = activeEditView_;
    if (!(flags & 0x1)) setFocusIfAllowed(activeEditView_);
    if (!*control || !(qobject_cast<EditView*>(*control) || qobject_cast<QPlainTextEdit*>(*control))) return 0;
  }
  return 1;
}

int MainWindow::refuseIfReadOnly(EditView** view, int flags) {
  if (!view) return 0;
  QWidget* control = *view;
  const int allowed = refuseIfReadOnly(&control, flags);
  *view = qobject_cast<EditView*>(control);
  return allowed && *view ? 1 : 0;
}
