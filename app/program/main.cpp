// The program orvane: its entry is the application layer's.
#include <QCoreApplication>

#include <cstdio>
#include <exception>

#include "app/editorsettings.h"
#include "app/entry.h"
#include "app/startup.h"
#include "app/updatestate.h"
#include "batch/settingpools.h"
#include "batch/ui/batchwizardwindow.h"
#include "batch/ui/listeditordialog.h"
#include "document/document.h"
#include "document/inserters.h"
#include "document/webrequest.h"
#include "editor/browser/qtwebbrowser.h"
#include "editor/browserpanel/browserpreview.h"
#include "editor/dropwindow.h"
#include "editor/mainwindow.h"
#include "editor/webdownloads.h"

namespace {

// The start-up routine of the program, which also empties the request options' text pools and the
// Batch Wizard's setting pools at the end.
class ProgramStartup : public StartupRoutine {
 public:
  void releaseRequestTextPools() override { releaseRequestOptionPools(); }
  void releaseTargetTextPools() override { releaseTargetSettingPools(); }
};

}  // namespace

int main(int argc, char** argv) {
  try {
    EntryServices services;
    addSettingsFactories(services.factories);
    addUpdateCheckFactory(services.factories);
    // The five text inserters, and their configuration loader as the settings' hook.
    installInserters(services.factories);
    ProgramStartup startup;
    services.startup = &startup;
    MainWindowFactoryImpl mainWindow;
    // The integrated browser is Qt WebEngine's.
    BrowserPreview::setWebBrowserFactory(createQtWebBrowser);
    // Web addresses download into documents; File > Open from the Web asks for the request.
    installWebDownloads();
    // The Open From the Web dialog edits its POST data in the list editor.
    installListEditor();
    // The drag-and-drop window and its default tool dialog.
    installDragDropWindows();
    // The Batch Wizard window, which the main window makes on first demand.
    installBatchWizardWindow();
    services.mainWindow = &mainWindow;
    // The integrated browser shares the application's OpenGL contexts (set before the application).
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    OrvaneApplication application(argc, argv);
    // The document layer: lexers from the loaded scheme files, the open documents' saved state.
    installDocumentLayer();
    return runOrvane(argc, argv, services);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvane: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "orvane: start-up failed\n");
  }
  return 1;
}
