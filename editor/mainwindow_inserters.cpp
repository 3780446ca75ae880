// The main window's side of the text inserters: the View > Inserters items that show and hide the
// inserter toolbars, the Options items that open an inserter's configuration file or rebuild its
// toolbar from it, and openOrReloadInserter, which the inserters' own items and close buttons call
// through the window's InserterHost.
#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "document/editadapter.h"
#include "document/insertermenus.h"
#include "document/inserters.h"
#include "editor/files/filecommands.h"
#include "editor/mainwindow.h"

// What the inserters ask of the window; installed while the window exists.
class MainWindow::InserterSide : public InserterHost {
 public:
  explicit InserterSide(MainWindow* form) : window_(form) {}
  QMainWindow* inserterWindow() override { return window_; }
  QAction* inserterIconSource(int image) override {
    switch (image) {
      case 1: return window_->commandItem("FileExit");
      case 2: return window_->commandItem("FileNewFromTemplate");
      case 3: return window_->files_->FileReload;
      case 21: return window_->commandItem("ViewEditor");
      case 41: return window_->commandItem("TagsComment");
      default: return nullptr;
    }
  }
  void loadInterfaceSettings(int) override { window_->restoreInterfaceLayout(); }
  void saveInterfaceSettings(int flags) override { window_->saveInterfaceSettings(flags); }
  void updateViewToggleChecks() override { window_->updateViewToggleChecks(); }
  int openOrReloadInserter(int id, int flags) override { return window_->openOrReloadInserter(id, flags); }

 private:
  MainWindow* window_;
};

namespace {

struct InserterRow {
  int32_t id;
  const char* name;  // the inserter's part of the item names
  const char* caption;
  const char* hint;
};

constexpr InserterRow kInserterRows[] = {
    {EditorSettings::kHtmlInserter, "Tag", "&HTML", "The HTML tag inserter."},
    {EditorSettings::kCssInserter, "CSS", "&CSS", "The CSS property/value inserter."},
    {EditorSettings::kPhpInserter, "PHP", "&PHP", nullptr},
    {EditorSettings::kUserInserter, "User", "&User", nullptr},
    {EditorSettings::kJavaScriptInserter, "JavaScript", "&JavaScript", nullptr},
};

constexpr uint32_t kAllInserters = EditorSettings::kHtmlInserter | EditorSettings::kCssInserter |
                                   EditorSettings::kPhpInserter | EditorSettings::kUserInserter |
                                   EditorSettings::kJavaScriptInserter;

// The inserter with that id while the program may act on it; null otherwise.
TextInserter* actingInserter(int32_t id) {
  RuntimeState* state = appEngineState();
  if (!programMayAct() || !QCoreApplication::instance()) return nullptr;
  return findInserterById(state->inserters, id, 1);
}

// Menu commands wait for the start-up to finish.
bool commandsStarted() {
  RuntimeState* state = appEngineState();
  return programMayAct() && state->startupFinished.load();
}

// Sets the bits given by set and clears those given by clear, then makes every toolbar match its
// bit and gives the window the focus back.
void applyInserterBits(MainWindow* form, uint32_t set, uint32_t clear, uint32_t flip) {
  if (!commandsStarted()) return;
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->TextInserterFlags = ((settings->TextInserterFlags | set) & ~clear) ^ flip;
  loadInserterConfigs(appEngineState()->inserters, 2);
  setFocusIfAllowed(form);
}

}  // namespace

void MainWindow::buildInserterMenuItems() {
  ViewInserters = ViewMenu->addMenu(tr("&Inserters"));
  ViewInserters->setObjectName(QStringLiteral("ViewInserters"));
  connect(ViewInserters, &QMenu::aboutToShow, this, &MainWindow::ViewInsertersPopup);
  QMenu* edits = OptionsEditConfigurationFiles ? OptionsEditConfigurationFiles : OptionsMenu;
  OptionsInserters = edits->addMenu(tr("&Inserters"));
  OptionsInserters->setObjectName(QStringLiteral("OptionsInserters"));
  void (MainWindow::*const viewHandlers[])() = {&MainWindow::ViewTagInserterClick, &MainWindow::ViewCSSInserterClick,
                                                 &MainWindow::ViewPHPInserterClick, &MainWindow::ViewUserInserterClick,
                                                 &MainWindow::ViewJavaScriptInserterClick};
  const auto add = [this](QMenu* menu, const QString& name, const QString& caption, const char* hint) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    if (hint) {
      item->setToolTip(tr(hint));
      item->setStatusTip(tr(hint));
    }
    return item;
  };
  int index = 0;
  for (const InserterRow& row : kInserterRows) {
    const QString part = QString::fromLatin1(row.name);
    QAction* view = add(ViewInserters, QStringLiteral("View%1Inserter").arg(part), tr(row.caption), row.hint);
    view->setCheckable(true);
    connect(view, &QAction::triggered, this, viewHandlers[index++]);
    QMenu* options = OptionsInserters->addMenu(tr(row.caption));
    options->setObjectName(QStringLiteral("Options%1Inserter").arg(part));
    const int32_t id = row.id;
    connect(add(options, QStringLiteral("Options%1InserterEdit").arg(part), tr("&Edit Configuration"), nullptr),
            &QAction::triggered, this, [this, id] { insertersOptionClick(id, 1); });
    connect(add(options, QStringLiteral("Options%1InserterReload").arg(part), tr("&Reload Configuration"), nullptr),
            &QAction::triggered, this, [this, id] { insertersOptionClick(id, 2); });
  }
  ViewInserters->addSeparator();
  connect(add(ViewInserters, QStringLiteral("ViewInsertersAll"), tr("All"), "View all inserters."), &QAction::triggered,
          this, &MainWindow::ViewInsertersAllClick);
  connect(add(ViewInserters, QStringLiteral("ViewInsertersNone"), tr("None"), "Hide all inserters."),
          &QAction::triggered, this, &MainWindow::ViewInsertersNoneClick);

  inserterSide_ = {new InserterSide(this), [](InserterSide* side) {
                     if (inserterHost() == side) setInserterHost(nullptr);
                     delete side;
                   }};
  setInserterHost(inserterSide_.get());
}

int MainWindow::openOrReloadInserter(int32_t id, int flags) {
  TextInserter* inserter = actingInserter(id);
  if (!inserter) return 0;
  if (flags & 1) {
    // An inserter not yet shown has not loaded its file, so in a fresh home the file is not there
    // yet: the shipped one is copied first, as loading would.
    copyShippedStandardFile(*inserter);
    NewFileTabRequest request;
    request.codePage = -1;
    request.hasFileName = true;
    request.fileName = inserter->configFile.toU16String();
    AddNewFileTab(&request);
  }
  if (flags & 2) {
    inserter->refreshToolbar(4);
    inserter->refreshToolbar(1);
  }
  if (flags & 0x10) {
    if (EditorSettings* settings = appSettings()) settings->TextInserterFlags &= ~static_cast<uint32_t>(id);
    inserter->refreshToolbar(0x10);
    updateViewToggleChecks();
    setFocusIfAllowed(this);
  }
  return 0;
}

void MainWindow::insertersOptionClick(int32_t id, int flags) {
  if (commandsStarted()) openOrReloadInserter(id, flags);
}

void MainWindow::ViewTagInserterClick() { applyInserterBits(this, 0, 0, EditorSettings::kHtmlInserter); }
void MainWindow::ViewCSSInserterClick() { applyInserterBits(this, 0, 0, EditorSettings::kCssInserter); }
void MainWindow::ViewPHPInserterClick() { applyInserterBits(this, 0, 0, EditorSettings::kPhpInserter); }
void MainWindow::ViewUserInserterClick() { applyInserterBits(this, 0, 0, EditorSettings::kUserInserter); }
void MainWindow::ViewJavaScriptInserterClick() { applyInserterBits(this, 0, 0, EditorSettings::kJavaScriptInserter); }
void MainWindow::ViewInsertersAllClick() { applyInserterBits(this, kAllInserters, 0, 0); }
void MainWindow::ViewInsertersNoneClick() { applyInserterBits(this, 0, kAllInserters, 0); }

void MainWindow::ViewInsertersPopup() {
  EditorSettings* settings = appSettings();
  if (!settings || !ViewInserters) return;
  for (const InserterRow& row : kInserterRows) {
    const QString name = QStringLiteral("View%1Inserter").arg(QString::fromLatin1(row.name));
    if (auto* item = ViewInserters->findChild<QAction*>(name, Qt::FindDirectChildrenOnly))
      item->setChecked(settings->TextInserterFlags & static_cast<uint32_t>(row.id));
  }
}
