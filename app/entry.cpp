#include "app/entry.h"

#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/debuglog.h"
#include "app/deferredcommands.h"
#include "app/editorapplication.h"
#include "app/filetypes.h"
#include "app/messagebox.h"
#include "app/productfacts.h"
#include "app/runtimestate.h"
#include "app/settingsstore.h"
#include "app/shellservices.h"
#include "core/codepages.h"
#include "core/exceptions.h"
#include "core/textencodings.h"
#include "platform/registry.h"
#include "platform/utf8text.h"

namespace {

std::u16string gHelpFile;

// Runs body; an exception is shown (otherMessage for one that is not the platform's Exception).
template <class Body>
void guarded(Body&& body, const char16_t* otherMessage) {
  try {
    body();
  } catch (const Exception& e) {
    showEntryException(e.message());
  } catch (...) {
    showEntryException(otherMessage);
  }
}

// The settings store's diagnostic lines (a damaged store kept aside) go to the debug log while it is on.
void registryLineToDebugLog(const std::string& line) {
  EditorApplication* app = editorApplication;
  if (!app || !(app->flags & EditorApplication::kDebugLogOn)) return;
  writeDebugLog(app, orvane::platform::utf8ToUtf16(line).c_str());
}

}  // namespace

OrvaneApplication::OrvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool OrvaneApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const Exception& e) {
    showEntryException(e.message());
  } catch (...) {
    showEntryException(u"2017101300");
  }
  return false;
}

void showEntryException(const std::u16string& message) {
  showMessageBox(nullptr, message.c_str(), product::kName, mb::kErrorBox, nullptr, nullptr);
}

const std::u16string& applicationHelpFile() { return gHelpFile; }

std::u16string joinCommandLine(int argc, char** argv) {
  // Each argument is one word of the line: one with white space (line breaks included) or a quote, or an empty one, is quoted
  // as the command queue takes it back whole.
  std::u16string line;
  for (int i = 1; i < argc; ++i) {
    const std::u16string arg = orvane::platform::utf8ToUtf16(argv[i] ? argv[i] : "");
    if (!line.empty()) line += u' ';
    const bool plain = !arg.empty() && arg.find_first_of(u" \t\r\n\f\v\"") == std::u16string::npos;
    line += plain ? arg : quoteCommandWord(arg);
  }
  return line;
}

int runOrvane(int argc, char** argv, const EntryServices& services) {
  std::unique_ptr<OrvaneApplication> ownApplication;
  if (!QCoreApplication::instance()) ownApplication = std::make_unique<OrvaneApplication>(argc, argv);

  DesktopShellOpener shellOpener;
  TaskDialogShellMessageBox shellMessageBox;
  setShellOpener(&shellOpener);
  setShellMessageBox(&shellMessageBox);
  if (services.startup) setStartupServices(services.startup);
  StartupServices* startup = startupServices();

  int exitCode = 0;
  bool loopRan = false;
  bool quit = true;
  QPointer<QWidget> mainWindow;
  try {
    new EditorApplication(&editorApplication, services.factories);
  } catch (...) {
    setShellOpener(nullptr);
    setShellMessageBox(nullptr);
    throw;
  }
  orvane::platform::setRegistryLogSink(&registryLineToDebugLog);
  setFileTypesWriter(&writeProgramFileTypes);
  editorApplication->engineState->commandLine.setString(joinCommandLine(argc, argv).c_str());
  startup->parseCommandLine();

  guarded(
      [&] {
        // No application display name: the window system would add it to every caption, which
        // names the program already.
        gHelpFile = editorApplication->programFolder.toU16String() + product::kHelpFile;
        buildValidCharTable();
        startup->readEarlyInterfaceFlags();
        {
          // The settings and the window write their missing values (all of them at a first start)
          // in one write of the store.
          orvane::platform::RegistryWriteBatch batch;
          exitCode = startup->runStartup(&quit);
          if (!quit && services.mainWindow) {
            mainWindow = services.mainWindow->createMainWindow();
            services.mainWindow->setUpMainWindowAtStart(mainWindow);
            startup->setSplashStatus(u"Running...", 0);
          }
        }
        if (!quit && mainWindow) {
          loopRan = true;
          QApplication::exec();
        }
      },
      u"2017101300");

  // Shutdown, whichever way start-up ended.
  startup->closeSplash();
  if (!loopRan) guarded([] { QCoreApplication::processEvents(); }, u"2017101301");
  if (editorApplication && editorApplication->updateCheck) startup->saveOnExit();
  orvane::platform::setRegistryLogSink(nullptr);
  setFileTypesWriter({});
  delete editorApplication;
  editorApplication = nullptr;
  freeGlobalBuffer();
  startup->releaseRequestTextPools();
  startup->releaseTargetTextPools();
  delete mainWindow.data();

  if (services.startup) setStartupServices(nullptr);
  setShellOpener(nullptr);
  setShellMessageBox(nullptr);
  return exitCode;
}
