// The main window as the text inserters' host: what the inserters' toolbars ask of the window (the
// window itself, the icons of items they show, the stored layout, the View menu's toggles and the
// opening and reloading of an inserter), installed while the window exists.
#include <QAction>

#include "document/insertermenus.h"
#include "editor/inserters/insertercommands.h"
#include "editor/files/filecommands.h"
#include "editor/mainwindow.h"
#include "editor/docking/windowdocking.h"
#include "editor/options/optionscommands.h"

// What the inserters ask of the window; installed while the window exists.
class MainWindow::InserterSide : public InserterHost {
 public:
  explicit InserterSide(MainWindow* form) : window_(form) {}
  QMainWindow* inserterWindow() override { return window_; }
  QAction* inserterIconSource(int image) override {
    switch (image) {
      case 1: return window_->fileCommands().FileExit;
      case 3: return window_->files_->FileReload;
      case 41: return window_->inserters_->TagsComment;
      default: return nullptr;
    }
  }
  void loadInterfaceSettings(int) override { window_->docking().restoreLayout(); }
  void saveInterfaceSettings(int flags) override { window_->saveInterfaceSettings(flags); }
  void updateViewToggleChecks() override { window_->updateViewToggleChecks(); }
  int openOrReloadInserter(int id, int flags) override { return window_->inserters_->openOrReloadInserter(id, flags); }

 private:
  MainWindow* window_;
};

void MainWindow::installInserterHost() {
  inserterSide_ = {new InserterSide(this), [](InserterSide* side) {
                     if (inserterHost() == side) setInserterHost(nullptr);
                     delete side;
                   }};
  setInserterHost(inserterSide_.get());
}
