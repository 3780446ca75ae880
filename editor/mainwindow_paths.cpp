// The main window's document path commands (copy the path, open the folder) and the link under the
// caret (copy it, open it).
#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QTreeWidget>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "app/tips.h"
#include "core/charclass.h"
#include "core/shellopen.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editview.h"
#include "editor/linkatcaret.h"
#include "editor/mainenginecalls.h"
#include "editor/mainwindow.h"

namespace {

RuntimeState* pathsEngineState() { return editorApplication ? editorApplication->engineState : nullptr; }

// The document's full path or web address; empty without either.
std::u16string documentPath(Document* document) {
  StrStoreW title{0, size_t(0)};
  document->getDocumentTitle(title, 0x40a);
  return title.toU16String();
}

// A CSS style sheet shown in the control: its references are not HTML's.
bool showsStyleSheet(QObject* control) {
  RuntimeState* state = pathsEngineState();
  if (!state || state->shuttingDown.load() || !QCoreApplication::instance()) return false;
  auto* view = qobject_cast<EditView*>(control);
  if (!view || !view->editDocument()) return false;
  Document* info = findDocumentOfEditDocument(state->openDocuments, view->editDocument(), 1);
  return info && info->getDocumentType() == 11;
}

}  // namespace

void MainWindow::buildPathMenuItems() {
  const auto fileItem = [this](const char* name, const QString& caption, const QString& hint,
                               void (MainWindow::*handler)()) {
    connect(addCommandItem(FileMenu, name, caption, hint), &QAction::triggered, this, handler);
  };
  fileItem("FileCopyPathToClipboard", tr("Copy File Path to Clipboard"),
           tr("Copy full file/URL path to the clipboard for pasting elsewhere."),
           &MainWindow::FileCopyPathToClipboardClick);
  fileItem("FileOpenFileLocation", tr("Open File Location"), tr("Open the folder of the document in the file manager."),
           &MainWindow::FileOpenFileLocationClick);

  // The Open Documents list's pop-up menu.
  OpenDocsPopup = new QMenu(this);
  OpenDocsPopup->setObjectName(QStringLiteral("OpenDocsPopup"));
  connect(addCommandItem(OpenDocsPopup, "OpenedCopyPath", tr("Copy as Path"),
                         tr("Copy the full path of the document to the clipboard.")),
          &QAction::triggered, this, &MainWindow::OpenedCopyPathClick);
}

void MainWindow::copyDocumentPathToClipboard(Document* document) {
  if (!document) return;
  const std::u16string path = documentPath(document);
  if (path.empty()) {
    setStatusBarText(u"Path NOT copied. Is a full path available?", 0x12);
    return;
  }
  QGuiApplication::clipboard()->setText(QString::fromStdU16String(path));
  setStatusBarText(u"Path copied.", 4);
}

void MainWindow::OpenedCopyPathClick() {
  QTreeWidgetItem* row = OpenedListView ? OpenedListView->currentItem() : nullptr;
  if (!row || !row->isSelected()) return;
  copyDocumentPathToClipboard(documentOfListItem(row));
}

void MainWindow::FileCopyPathToClipboardClick() { copyDocumentPathToClipboard(currentDocument()); }

void MainWindow::FileOpenFileLocationClick() { openDocumentFolder(currentDocument()); }

void MainWindow::openDocumentFolder(Document* document) {
  if (!document) return;
  std::u16string path = documentPath(document);
  if (path.empty()) {
    setStatusBarText(u"Can't get the path. Is a full path available?", 0x12);
    return;
  }
  // A local document has an absolute path; web addresses end here.
  if (!path.starts_with(u'/')) {
    setStatusBarText(u"Not a local file.", 0x12);
    return;
  }
  while (!path.empty() && isAsciiWhiteSpace(path.back())) path.pop_back();
  if (path.size() > 1 && path.back() == u'/') path.pop_back();
  const size_t cut = path.rfind(u'/');
  const std::u16string folder = cut == 0 ? std::u16string(u"/") : path.substr(0, cut);
  openDocumentWithShell(0, folder.c_str(), 1);
  const std::u16string status = u"Opened \"" + folder + u"\".";
  setStatusBarText(status.c_str(), 0);
}

void MainWindow::getLinkAtCaret(StrStoreW* out, QObject* control, int flags) {
  if (!out) return;
  out->setString(u"");
  if (!control) return;
  const EditPosition caret = editGetCaretPos(control);
  const std::u16string line = editGetLineText(control, caret.line);
  const bool decode = !(flags & 1) && !showsStyleSheet(control);
  out->setString(findLinkAtColumn(line, caret.column, decode).c_str());
}

void MainWindow::copyToClipboardWithStatus(QObject* control, int flags) {
  StrStoreW link{0, size_t(0)};
  getLinkAtCaret(&link, control, flags);
  if (link.length == 0) return;
  QGuiApplication::clipboard()->setText(QString::fromStdU16String(link.toU16String()));
  const std::u16string status = u"Copied: " + link.toU16String();
  setStatusBarText(status.c_str(), 4);
}

void MainWindow::openLinkAtCaret(QObject* control, int flags) {
  StrStoreW link{0, size_t(0)};
  getLinkAtCaret(&link, control, flags);
  const std::u16string text = link.toU16String();
  // Only web addresses are handed on: document text must not start anything else.
  if (!isOpenableLink(text)) return;
  engineDisplayHelp(this, main_engine::kHelpWebAddress, text.c_str());
}
