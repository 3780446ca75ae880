// The offer to install a downloaded update, and the hand-over of the checked package to the
// desktop's package installer.
#include <string>

#include "app/editorapplication.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/updatestate.h"
#include "core/shellopen.h"

namespace {

constexpr unsigned kAfterDownload = 1;
constexpr unsigned kAtStartup = 2;
constexpr unsigned kBeforeCheck = 4;

constexpr char16_t kExitByHandFooter[] =
    u"IMPORTANT: Updating will require you to manually exit Orvane so the update can install.";
constexpr char16_t kExitFooter[] = u"Updating will require the program to exit so the update can be installed.";
constexpr char16_t kWaitingInstruction[] = u"A previously downloaded update is waiting to be installed. Install it now?";

// Without a key no downloaded package can be checked, so none is installed: say so once, before the
// package is forgotten.
void reportMissingKey(QWidget* owner, const AutoUpdateRecord& record) {
  const std::u16string content =
      u"The downloaded update \"" + record.downloadPath.toU16String() +
      u"\" cannot be checked because no key for checking updates is set (the setting \"UpdatePublicKey\"). The "
      u"update is not installed and is deleted.";
  MessageBoxRequest request;
  showMessageBox(owner, content.c_str(), u"Orvane: Update Not Installed", mb::kErrorBox,
                 u"The update cannot be checked.", &request);
}

void reportRefusedHandOver(QWidget* owner, const AutoUpdateRecord& record) {
  const std::u16string content = u"The desktop did not open the update \"" + record.downloadPath.toU16String() +
                                 u"\" with a package installer. You can install that file yourself.";
  MessageBoxRequest request;
  showMessageBox(owner, content.c_str(), u"Orvane: Update Not Installed", mb::kErrorBox,
                 u"The update could not be handed to the package installer.", &request);
}

}  // namespace

bool installDownloadedUpdate(unsigned mode) {
  UpdateCheckState* state = updateCheckState();
  AutoUpdateRecord* record = state ? state->autoUpdate : nullptr;
  if (!record) return false;
  QWidget* owner = mode == kAtStartup ? nullptr : state->mainWindow();
  if ((record->flags & AutoUpdateRecord::kDownloaded) && !isUpdatePublicKeyConfigured())
    reportMissingKey(owner, *record);
  if (!isUpdateReadyToInstall(record)) return false;

  MessageBoxRequest request;
  EditorApplication* application = editorApplication;
  const bool safe = mode != kAtStartup && isSafeToInstallUpdate(application);
  if ((mode == kAfterDownload || mode == kBeforeCheck) && !safe) request.setFooterInfo(kExitByHandFooter, 0);
  if (mode == kAtStartup) request.setFooterInfo(kExitFooter, 0);
  if (mode == kAtStartup || mode == kBeforeCheck) request.addButton(u"Delete Update");

  const bool afterDownload = mode == kAfterDownload;
  const int answer = showMessageBox(
      owner, nullptr, afterDownload ? u"Download Complete" : u"Update Now?", mb::kQuestionBox,
      afterDownload ? u"The update has been downloaded. Update now?" : kWaitingInstruction, &request);
  if (answer == mb::kIdFirstCustom) {
    forgetDownloadedUpdate(&record->downloadPath, 0);
    record->clear();
    return false;
  }
  if (answer != mb::kIdYes) return false;

  // The desktop's package installer shows the package and asks before it installs anything.
  if (!openWithDesktop(0, record->downloadPath.c_str(), 1)) {
    reportRefusedHandOver(owner, *record);
    return false;
  }
  if (safe && application) RuntimeState::postCommand(application->engineState, u"-FileExit", 0);
  return true;
}
