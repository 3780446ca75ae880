// The window's own closing: every close (its close button, Alt+F4, the window manager, the end of
// the desktop session, File > Exit) runs the exit sequence.
#include <QCloseEvent>

#include "app/editorapplication.h"
#include "app/runtimestate.h"
#include "editor/mainwindow.h"

void MainWindow::closeEvent(QCloseEvent* event) {
  // Once the sequence has allowed the exit the program is shutting down and closes without asking.
  RuntimeState* state = appEngineState();
  if (!state || state->shuttingDown.load() || isApplicationTerminating()) {
    event->accept();
    return;
  }
  answerCloseQuery(event);
}
