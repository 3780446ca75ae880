// The Tools menu's hand-off of the current document to an outside text editor (found in the
// user's settings or the store's machine-wide keys, started without a shell), and the menu's popup,
// which enables its document commands by the active document.
#include <QAction>
#include <QMenu>
#include <QProcess>
#include <QStyle>

#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/productfacts.h"
#include "app/runtimestate.h"
#include "app/waits.h"
#include "core/registrykeychain.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/externalsave.h"
#include "editor/mainwindow.h"
#include "editor/spelling/spellingcommands.h"
#include "editor/validation/validationcommands.h"

namespace {

constexpr const char16_t* kOptionsKey = u"Software\\Kestrune\\Tarnwick v4\\Editor\\Options";
constexpr const char16_t* kEditorPlaces[] = {
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\uedit64.exe",
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\uestudio.exe",
    u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Uedit32.exe",
};

MainWindow::ExternalProgramStarter programStarter;

}  // namespace

void MainWindow::setExternalProgramStarter(ExternalProgramStarter starter) { programStarter = std::move(starter); }

bool MainWindow::startExternalProgram(const QString& program, const QStringList& arguments) {
  if (programStarter) return programStarter(program, arguments);
  return QProcess::startDetached(program, arguments);
}

void MainWindow::setUpToolsMenuCommands() {
  ToolsMenu->addSeparator()->setObjectName(QStringLiteral("N30"));
  const QString hint = tr("Edit with UEStudio or UltraEdit (requires UEStudio or UltraEdit).");
  EditWithUltraEdit = new QAction(imageOrStandard(V11EditorIcons, 32, QStyle::SP_FileIcon),
                                  tr("Edit with UEStudio/UltraEdit"), ToolsMenu);
  EditWithUltraEdit->setObjectName(QStringLiteral("EditWithUltraEdit"));
  EditWithUltraEdit->setToolTip(hint);
  EditWithUltraEdit->setStatusTip(hint);
  ToolsMenu->addAction(EditWithUltraEdit);
  ToolsUltraEditSep = ToolsMenu->addSeparator();
  ToolsUltraEditSep->setObjectName(QStringLiteral("ToolsUltraEditSep"));
  connect(EditWithUltraEdit, &QAction::triggered, this, [this] { EditWithUltraEditClick(EditWithUltraEdit); });
  connect(ToolsMenu, &QMenu::aboutToShow, this, [this] { Tools1Popup(); });

  // View > Menus: the Drag and Drop menu's switch, first in the submenu.
  if (auto* menus = findChild<QMenu*>(QStringLiteral("ViewMenus"))) {
    const QString dragHint = tr("Toggle whether the Drag and Drop Menu is visible. Most people do not use this menu.");
    auto* dragAndDrop = new QAction(tr("&Drag and Drop"), menus);
    dragAndDrop->setObjectName(QStringLiteral("ViewMenusDragAndDrop"));
    dragAndDrop->setCheckable(true);
    dragAndDrop->setToolTip(dragHint);
    dragAndDrop->setStatusTip(dragHint);
    menus->insertAction(menus->actions().value(0), dragAndDrop);
    connect(dragAndDrop, &QAction::triggered, this, [this] { ViewMenusDragAndDropClick(); });
  }
  // The developer submenu (hidden for good) holds "Crash", which does nothing.
  auto* crash = new QAction(tr("Crash"), OstrelSubmenu);
  crash->setObjectName(QStringLiteral("CrashItem"));
  OstrelSubmenu->addAction(crash);
  connect(crash, &QAction::triggered, this, [this] { CrashItemClick(); });
}

void MainWindow::ViewMenusDragAndDropClick() {
  if (flipViewBit(&EditorSettings::Flags4, 0x1)) updateInterface(0x80000);
}

void MainWindow::CrashItemClick() {}

void MainWindow::findUltraEdit() {
  if (ultraEditPath && ultraEditPath->length > 0) return;
  if (!ultraEditPath) ultraEditPath = std::make_unique<StrStoreW>(0, size_t(0));
  // The user's setting (with the default-user mirror), read only.
  {
    RegistryKeyChain store(true);
    if (store.openKeyReadOnly(kOptionsKey)) {
      store.readString(u"UltraEditPath", ultraEditPath.get(), 0);
      store.closeKeyNoResult();
    }
    store.closeKey();
  }
  // The machine-wide keys, where an administrator registers the editor.
  RegistryKeyChain machine(false);
  machine.registry->setRootKey(HKEY_LOCAL_MACHINE);
  for (const char16_t* key : kEditorPlaces) {
    if (ultraEditPath->length > 0) break;
    if (!machine.openKeyReadOnly(key)) continue;
    machine.readString(u"", ultraEditPath.get(), 0);
    machine.closeKeyNoResult();
  }
  machine.closeKey();
}

void MainWindow::EditWithUltraEditClick(QObject* sender) {
  RuntimeState* state = appEngineState();
  if (!editorApplication || !state || !state->startupFinished.load()) return;
  findUltraEdit();
  if (!ultraEditPath || ultraEditPath->length == 0) {
    MessageBoxRequest request;
    request.flags = MessageBoxRequest::kLinks;
    const std::u16string site = product::kUltraEditPage;
    const std::u16string footer = u"These products are available from <a href=\"" + site + u"\">" + site + u"</a>.";
    request.setFooterInfo(footer.c_str(), 2);
    showMessage(u"This feature requires UltraEdit or UEStudio. Neither were found on this system.\\n\\nUltraEdit is a "
                u"text, HEX, HTML, and programmer's editor with integrated support for Orvane. UEStudio includes all "
                u"the features of UltraEdit plus more.",
                u"Orvane: UltraEdit/UEStudio Not Found", 2, u"A required program was not found.", &request);
    destroyMessageBoxRequest(&request);
    return;
  }
  Document* document = currentDocument();
  if (!document) return;
  askSaveBeforeExternal(this, sender, document, u" before editing in UltraEdit");
  if (!document->hasFilePath || document->filePath.length == 0 || !document->editDocument ||
      document->editDocument->modified())
    return;
  StrStoreW path(0, size_t(0));
  document->getDocumentTitle(path, 0x102);
  const QString program = QString::fromStdU16String(ultraEditPath->toU16String());
  // One argument, whatever the path holds.
  if (!startExternalProgram(program, {QString::fromStdU16String(path.toU16String())})) {
    const std::u16string content =
        u"An error occurred opening this document with \"" + ultraEditPath->toU16String() + u"\".";
    showMessage(content.c_str(), u"Orvane: Could Not Open With UltraEdit/UEStudio", 1, u"Can't open document.", nullptr);
  }
}

void MainWindow::Tools1Popup() {
  RuntimeState* state = appEngineState();
  if (!editorApplication || !state || state->shuttingDown.load() || isApplicationTerminating() || !activeEditView_)
    return;
  if (!toolsMenuPrepared) {
    toolsMenuPrepared = true;
    findUltraEdit();
    if (!ultraEditPath || ultraEditPath->length == 0) {
      EditWithUltraEdit->setVisible(false);
      ToolsUltraEditSep->setVisible(false);
    }
  }
  EditDocument* text = activeEditView_->editDocument();
  const std::vector<std::u16string> lines = text ? text->lines() : std::vector<std::u16string>();
  const bool blank = editAreAllLinesBlank(&lines);
  const bool readOnly = text && text->readOnly();
  if (QAction* check = spelling_->ToolsSpellCheck) check->setEnabled(spelling_->queryEditViewState(nullptr, 2, nullptr));
  for (QAction* item : {EditWithUltraEdit, validation_->validateStyleSheetItem, validation_->validateWithBatchWizardItem})
    if (item) item->setEnabled(!blank);
  for (const char* name : {"ToolsTidy", "ToolsTidyNoDialog", "ToolsLowercase", "ToolsUppercase", "ToolsStrip",
                           "ToolsTemplate", "ToolsQuote"})
    if (auto* item = findChild<QAction*>(QString::fromLatin1(name))) item->setEnabled(!blank && !readOnly);
}
