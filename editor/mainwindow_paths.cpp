// The main window's engine configuration-file commands.
#include <QAction>
#include <QMenu>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "app/tips.h"
#include "document/document.h"
#include "editor/mainenginecalls.h"
#include "editor/mainwindow.h"

void MainWindow::buildPathMenuItems() {
  QMenu* parent = OptionsZarerizuzEngineOptions ? OptionsZarerizuzEngineOptions : OptionsMenu;
  OptionsEditConfigurationFiles = parent->addMenu(tr("Edit Configuration &Files"));
  OptionsEditConfigurationFiles->setObjectName(QStringLiteral("OptionsEditConfigurationFiles"));
  const auto add = [this](const char* name, const QString& caption, void (MainWindow::*handler)()) {
    QAction* item = OptionsEditConfigurationFiles->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    connect(item, &QAction::triggered, this, handler);
  };
  add("OptionsZarerizuzEngineOptionsEditLinkCheckerConfig", tr("&Link Checker"),
      &MainWindow::OptionsZarerizuzEngineOptionsEditLinkCheckerConfigClick);
  add("OptionsZarerizuzEngineOptionsEditHTMLTidyProfiles", tr("&HTML Tidy Profiles"),
      &MainWindow::OptionsZarerizuzEngineOptionsEditHTMLTidyProfilesClick);
  add("OptionsZarerizuzEngineOptionsEditMessageIDConfig", tr("&Message ID"),
      &MainWindow::OptionsZarerizuzEngineOptionsEditMessageIDConfigClick);
  add("OptionsZarerizuzEngineOptionsReloadMessageIDConfig", tr("&Reload Message ID Config"),
      &MainWindow::OptionsZarerizuzEngineOptionsReloadMessageIDConfigClick);
}

namespace {

void openEngineFile(MainWindow* window, const char16_t* name) {
  if (!name || !*name) return;
  NewFileTabRequest request;
  request.codePage = -1;
  request.hasFileName = true;
  request.fileName = name;
  window->AddNewFileTab(request);
}

}  // namespace

void MainWindow::OptionsZarerizuzEngineOptionsEditLinkCheckerConfigClick() {
  openEngineFile(this, engineConfigurationText(main_engine::kLinkCheckerConfiguration));
}

void MainWindow::OptionsZarerizuzEngineOptionsEditHTMLTidyProfilesClick() {
  openEngineFile(this, engineConfigurationText(main_engine::kTidyProfiles));
}

void MainWindow::OptionsZarerizuzEngineOptionsEditMessageIDConfigClick() {
  const char16_t* name = engineConfigurationText(main_engine::kMessageIdConfiguration);
  if (!name) return;
  // The engine's text may not outlive the tip's event loop.
  const std::u16string kept(name);
  if (EditorSettings* settings = appSettings())
    showDidYouKnowTip(nullptr,
                      u"If changes are made to the message ID configuration file then be sure to save the file and "
                      u"then reload it by choosing 'Options->Zarerizuz Engine Options->Edit Configuration "
                      u"Files->Reload Message ID Config'.",
                      &settings->TipFlags, 0x20000, 0);
  openEngineFile(this, kept.c_str());
}

void MainWindow::OptionsZarerizuzEngineOptionsReloadMessageIDConfigClick() {
  engineConfigurationOperation(this, main_engine::kReloadMessageIds);
}
