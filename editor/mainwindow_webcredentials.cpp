// The main window's deletion of the remembered Open From the Web credentials: the exit sequence
// asks for it while password security is on, with the main window owning any box it shows.
#include "editor/mainwindow.h"
#include "web/openfromwebhistories.h"

void MainWindow::deleteOpenFromWebCredentials(int which, int flags) {
  ::deleteOpenFromWebCredentials(this, which, static_cast<unsigned>(flags));
}
