// The main window's caption, files dropped on the window, and the wiring of the File, Tools and
// browser items that several families and parts share.
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>

#include "app/cursorguard.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginedialogs.h"
#include "app/productfacts.h"
#include "app/runtimestate.h"
#include "app/waits.h"
#include "document/document.h"
#include "document/documentlist.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabs.h"
#include "editor/files/filecommands.h"
#include "editor/files/savecommands.h"
#include "editor/links/linkcommands.h"
#include "editor/mainenginecalls.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/statusbar/statustext.h"
#include "editor/opendocuments/opendocumentscommands.h"
#include "editor/tools/toolcommands.h"

const StrStoreW* MainWindow::updateMainCaption(QTabBar* tabs, Document* document) {
  if (!programMayAct()) {
    mainCaptionText.setString(u"[shutting down]");
    return &mainCaptionText;
  }
  std::u16string text;
  if (!tabs) tabs = qobject_cast<QTabBar*>(getCurrentTabControl());
  Document* current = tabs && tabSetOf(tabs) ? tabDocument(tabs, tabs->currentIndex()) : nullptr;
  if (current) {
    if (document && document != current) return nullptr;
    StrStoreW name(0, size_t(0));
    text = current->getDocumentTitle(name, 0x200).toU16String();
    if (EditDocument* edit = current->editDocument) {
      if (edit->modified()) text += u"**";
      if (edit->readOnly()) text += u" [READ-ONLY]";
    }
  }
  if (!text.empty()) text += u" - ";
  text += product::kName;
  text += u" ";
  text += product::kVersionYear;
  EditorSettings* settings = appSettings();
  if (settings && (settings->Flags5 & EditorSettings::kOutOfDate)) text += u" (out-of-date)";
  mainCaptionText.setString(text.c_str());
  // The main window is the application's entry in the task bar: its title is the caption.
  setWindowTitle(QString::fromStdU16String(text));
  return &mainCaptionText;
}

bool MainWindow::updateMainCaption(std::u16string* caption) {
  const StrStoreW* text = updateMainCaption(nullptr, nullptr);
  if (!text) return false;
  if (caption) *caption = text->toU16String();
  return true;
}

int MainWindow::updateWindowCaption(int flags) {
  if (flags & 0x2) return 1;
  std::u16string caption;
  if (updateMainCaption(&caption)) setCaption(caption.c_str());
  applyViewSettings(0);
  return 1;
}

void MainWindow::handleDropFiles(const QStringList& files) {
  if (!programMayAct()) return;
  CursorStateGuard cursor(this, CursorStateGuard::kScreenCursor);
  raise();
  activateWindow();
  const int count = int(files.size());
  for (int i = 0; i < count; ++i) {
    // The full local path: no length limit cuts a long name into another file's name.
    const QString name = files.at(i);
    if (QFileInfo(name).isDir()) continue;
    const QString display = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    const QString progress = QStringLiteral("[%1<>%2] %3").arg(unsigned(i + 1)).arg(unsigned(count)).arg(display);
    setWindowTitle(progress);
    statusText_->setLabelText(progress.toStdU16String().c_str());
    NewFileTabRequest request;
    request.codePage = -1;
    request.hasFileName = true;
    request.fileName = name.toStdU16String();
    // Only the last dropped item's tab is made current.
    request.flags = i == count - 1 ? 0 : 0x300;
    windowTabs_->addNewFileTab(&request);
  }
  updateMainCaption(nullptr, nullptr);
}

void MainWindow::buildFileAndBrowserItems() {
  // The editor pop-up menu's Reload runs the file commands' Reload.
  connect(idlePass_->EditorPopupReload, &QAction::triggered, files_, [this] { files_->reload(); });
  // Tools, the results pop-up and the Open Documents pane with its pop-up's Save and Close.
  tools_->makeBatchWizardItem();
  links_->makeResetCacheItem(ResultsTabsPopup);
  openDocuments_->makeListItems();
  if (OpenDocsPopup) {
    QAction* head = OpenDocsPopup->actions().value(0);
    if (save_->OpenedSave) OpenDocsPopup->insertAction(head, save_->OpenedSave);
    openDocuments_->makePopupItems(OpenDocsPopup, head, save_->OpenedSave, tools_->copyListedPathItem);
  }
  // The browser toolbar's Back, Forward and Refresh, with Stop and the address box's Enter.
  browserPreview_->makeNavigationItems();
}
