// The main window's members that wait for commands still to be built. Each body is one line that
// writes a debug-log line naming its command; the commands' menu items stay disabled with the
// reason as their hint, so the user never meets a command that silently does nothing.
#include <QAction>
#include <QMenu>

#include <set>
#include <string>

#include "app/debuglog.h"
#include "app/editorapplication.h"
#include "editor/mainwindow.h"

// ==== The seams' members waiting for later commands ====
// The Batch Wizard, bookmarks, the quick update check and the update check from the menu, the
// first pass's hints, the Welcome dialog, the editing commands' key handlers, Open From Web's
// stored passwords and the menu bar's item widths. Each later piece of work replaces its bodies
// here and takes its items out of kPendingSeamItems.

namespace {

struct PendingSeamItem {
  const char* name;    // the command item or menu
  const char* reason;  // shown as its hint
};

constexpr PendingSeamItem kPendingSeamItems[] = {
    {"ToolsBatchWizard", "The Batch Wizard is not available yet."},
    {"FileOpenFromTheWeb", "Open From Web is not available yet."},
};

constexpr char kBookmarksReason[] = "Bookmarks are not available yet.";

}  // namespace

void TQELQEForm::notAvailableYet(const char16_t* command) {
  static std::set<std::u16string> written;
  if (!written.insert(command).second) return;
  const std::u16string line = std::u16string(command) + u": not available yet";
  writeDebugLog(editorApplication, line.c_str());
}

void TQELQEForm::disablePendingSeamCommands() {
  for (const PendingSeamItem& row : kPendingSeamItems) {
    QAction* item = findChild<QAction*>(QString::fromLatin1(row.name));
    if (!item) continue;
    item->setEnabled(false);
    item->setStatusTip(QString::fromLatin1(row.reason));
    item->setToolTip(QString::fromLatin1(row.reason));
  }
  // The bookmark items are made at the first idle pass; each showing of the submenus keeps them off.
  for (QMenu* menu : {EditToggleBookmark, EditGotoBookmark}) {
    if (!menu) continue;
    menu->setToolTipsVisible(true);
    connect(menu, &QMenu::aboutToShow, menu, [menu] {
      for (QAction* item : menu->actions()) {
        item->setEnabled(false);
        item->setToolTip(QString::fromLatin1(kBookmarksReason));
        item->setStatusTip(QString::fromLatin1(kBookmarksReason));
      }
    });
  }
}

void TQELQEForm::searchFindAgain() { notAvailableYet(u"SearchFindAgain"); }
void TQELQEForm::checkForUpdatesNow(int) { notAvailableYet(u"CheckForUpdates"); }
bool TQELQEForm::batchWizardExists() { return false; }  // no Batch Wizard window yet
bool TQELQEForm::batchWizardRunning() { return false; }
void TQELQEForm::bringBatchWizardToFront(int) { notAvailableYet(u"BatchWizardBringToFront"); }
void TQELQEForm::openBatchWizardOptions() { notAvailableYet(u"BatchWizardOptions"); }
void TQELQEForm::showBatchWizardStatus(const StrStoreW&) { notAvailableYet(u"BatchWizardStatus"); }
void TQELQEForm::refreshBatchJobSummary() { notAvailableYet(u"BatchWizardJobSummary"); }
void TQELQEForm::setBatchJobTool(int) { notAvailableYet(u"BatchWizardTool"); }
int TQELQEForm::openTargetList(const StrStoreW&) { return notAvailableYet(u"BatchWizardOpenTargetList"), -1; }
void TQELQEForm::startBatchProcessing() { notAvailableYet(u"BatchWizardStart"); }
bool TQELQEForm::batchWizardWindowExists() const { return false; }
QWidget* TQELQEForm::windowWidget() { return nullptr; }
QWidget* TQELQEForm::createWindow(QWidget*) { return notAvailableYet(u"ToolsBatchWizard"), nullptr; }
void TQELQEForm::setWindowFlagBits(uint32_t) { notAvailableYet(u"BatchWizardFlags"); }
int TQELQEForm::openTargetList(QObject*, const StrStoreW*, int) { return notAvailableYet(u"BatchWizardOpenTargetList"), -1; }
QObject* TQELQEForm::batchWizardHelpAbout() { return nullptr; }
void TQELQEForm::showBatchWizard() { notAvailableYet(u"ToolsBatchWizard"); }
void TQELQEForm::batchWizardFileExitClick() { notAvailableYet(u"BatchWizardFileExit"); }
void TQELQEForm::setBatchWizardEnabled(bool) { notAvailableYet(u"BatchWizardEnabled"); }
void TQELQEForm::destroyBatchWizard() { notAvailableYet(u"BatchWizardDestroy"); }
void TQELQEForm::BookmarkSetItemClick(int) { notAvailableYet(u"EditToggleBookmark"); }
void TQELQEForm::BookmarkGotoItemClick(int) { notAvailableYet(u"EditGotoBookmark"); }
void TQELQEForm::goQuickUpdateCheck(int) { notAvailableYet(u"QuickUpdateCheck"); }
void TQELQEForm::releaseIdleQuickUpdateCheckClient() { notAvailableYet(u"QuickUpdateCheckRelease"); }
void TQELQEForm::freeUpdateCheckClients() { notAvailableYet(u"UpdateCheckClients"); }
void TQELQEForm::freeUpdateCheckTimeoutTimer() { notAvailableYet(u"UpdateCheckTimeoutTimer"); }
void TQELQEForm::setFirstPassHints() { notAvailableYet(u"FirstPassHints"); }
void TQELQEForm::startWelcomeTimer() { notAvailableYet(u"WelcomeDialog"); }
void TQELQEForm::setMenuBarItemMinWidth(QAction*, int) { notAvailableYet(u"MenuBarItemMinWidth"); }
bool TQELQEForm::LMDEdit1BeforeCommand(EditView*, QKeyEvent*) { return notAvailableYet(u"EditorKeyCommands"), false; }
void TQELQEForm::LMDEdit1AfterCommand(EditView*, int) { notAvailableYet(u"EditorTypedCommands"); }
void TQELQEForm::deleteOpenFromWebCredentials(int, int) { notAvailableYet(u"OpenFromWebCredentials"); }

// ==== End of the seams' members waiting for later commands ====
