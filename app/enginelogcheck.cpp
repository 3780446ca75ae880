#include "app/enginelogcheck.h"

#include <QApplication>
#include <QFileInfo>
#include <QString>

#include "app/appservices.h"
#include "app/messagebox.h"

bool checkEngineLogFileExists(const char16_t* path) {
  if (path && *path && QFileInfo(QString::fromUtf16(path)).isFile()) return true;
  constexpr char16_t kText[] = u"There is currently no log file on disk.";
  constexpr char16_t kCaption[] = u"Orvane: No Log File On Disk";
  constexpr char16_t kInstruction[] = u"No log file.";
  MainWindowServices* window = mainWindowServices();
  if (window && window->mainWindowExists() && window->isMainWindowActive())
    window->showMessage(kText, kCaption, 0, kInstruction, nullptr);
  else
    showMessageBox(QApplication::activeWindow(), kText, kCaption, mb::kInformationBox, kInstruction, nullptr);
  return false;
}
