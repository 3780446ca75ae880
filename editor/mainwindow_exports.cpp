// The exports of the results window: the current document's messages as text, CSV or XML onto the
// clipboard or into a new tab (then offered to Save As), its links as text or CSV into a new tab;
// the export items of the results pop-up menu, and Ctrl+C in the message lists and trees.
#include <QKeyEvent>
#include <QMenu>
#include <QTabBar>
#include <QTreeWidget>

#include "app/editorapplication.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/documentexports.h"
#include "document/editadapter.h"
#include "document/editview.h"
#include "editor/mainwindow.h"

namespace {

// Bits of exportMessages' flags.
constexpr int kLinks = 0x01;
constexpr int kClipboard = 0x02;
constexpr int kXml = 0x04;
constexpr int kSelectedOnly = 0x08;
constexpr int kBadLinks = 0x10;
constexpr int kCsv = 0x20;
constexpr int kNewTab = 0x40;

// Document types of the export tabs: the XML file type, a plain CSV type, the Text File type.
constexpr int kXmlType = 22;
constexpr int kCsvType = 40;
constexpr int kTextType = 8;

bool isCtrlC(const QKeyEvent* event) {
  return event->key() == Qt::Key_C && (event->modifiers() & Qt::ControlModifier);
}

// Takes Ctrl+C from the message lists and trees of the results window. The key is claimed before
// the window's shortcuts are looked at, so an editing command's Ctrl+C does not copy the editor's
// selection while a list has the focus.
class CopyKeyFilter : public QObject {
 public:
  CopyKeyFilter(MainWindow* form, bool tree) : QObject(form), window_(form), tree_(tree) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride && isCtrlC(static_cast<QKeyEvent*>(event))) {
      event->accept();
      return true;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* view = qobject_cast<QTreeWidget*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    return tree_ ? window_->ResultsTreeViewKeyPress(view, key) : window_->ResultsListViewKeyDown(view, key);
  }

 private:
  MainWindow* window_;
  bool tree_;
};

}  // namespace

void MainWindow::exportMessages(int flags) {
  // The current document and the tab strip its exports open in.
  Document* document = currentDocument();
  if (!document) return;
  QWidget* tabSet = getCurrentTabControl();
  // An export into a new tab would close the placeholder it is read from (the placeholder goes
  // once a real document arrives): the document exported stays open beside its export.
  if ((flags & (kLinks | kNewTab)) && (document->flags & Document::kPlaceholder))
    document->flags &= ~Document::kPlaceholder;
  // The links into a new tab.
  if (flags & kLinks) {
    NewFileTabRequest request;
    request.targetTabControl = tabSet;
    request.codePage = -1;  // a fresh request: the code page is found when saving
    const int rc = AddNewFileTab(&request);
    if (rc < 0 || !request.newDocument) return;
    document->exportLinksText(request.newDocument, kLinkExportLinks | ((flags & kBadLinks) ? kLinkExportBadOnly : 0u) |
                                                       ((flags & kCsv) ? kLinkExportCsv : 0u));
    editGoToLine(activeEditView_, 0, 0, 0);
  }
  // The messages, onto the clipboard or into a new tab.
  if (!(flags & (kClipboard | kSelectedOnly | kNewTab))) return;
  const int writerFlags = ((flags & kSelectedOnly) ? kMessageExportCurrent : 0) | ((flags & kCsv) ? kMessageExportCsv : 0) |
                          ((flags & kXml) ? kMessageExportXml : 0);
  if (!(flags & kNewTab)) {
    document->exportMessages(nullptr, writerFlags);
  } else {
    NewFileTabRequest request;
    request.targetTabControl = tabSet;
    request.codePage = -1;  // a fresh request: the code page is found when saving
    const char16_t* name;
    if (flags & kXml) {
      request.documentType = kXmlType;
      name = u"messageexport.xml";
    } else if (flags & kCsv) {
      request.documentType = kCsvType;
      name = u"messageexport.csv";
    } else {
      request.documentType = kTextType;
      name = u"messageexport.txt";
    }
    const int rc = AddNewFileTab(&request);
    if (rc < 0 || !request.newDocument) return;
    Document* target = request.newDocument;
    // A bare name: Save As proposes it in the last save folder.
    target->filePath.setString(name);
    target->hasFilePath = true;
    document->exportMessages(target, writerFlags | kNewTab);
    target->updateTabCaption(0);
    editGoToLine(activeEditView_, 0, 0, 0);
  }
  if (!(flags & kSelectedOnly)) setFocusIfAllowed(activeEditView_);
  if (flags & kNewTab) FileSaveAsClick(FileSaveAs);
}

void MainWindow::ResultsPopupCopyToClipboardClick(QObject*) { exportMessages(0x02); }
void MainWindow::ResultsPopupCopyToClipboardInCSVClick(QObject*) { exportMessages(0x22); }
void MainWindow::ResultsPopupCopyToClipboardInXMLClick(QObject*) { exportMessages(0x06); }
void MainWindow::ResultsPopupCopySelectedToClipboardInTextClick(QObject*) { exportMessages(0x08); }
void MainWindow::ResultsPopupSaveToFileClick(QObject*) { exportMessages(0x40); }
void MainWindow::ResultsPopupSaveToFileAsTextClick(QObject*) { exportMessages(0x40); }
void MainWindow::ResultsPopupSaveToFileAsCSVClick(QObject*) { exportMessages(0x60); }
void MainWindow::ResultsPopupSaveToFileAsXMLClick(QObject*) { exportMessages(0x44); }
void MainWindow::ResultsPopupExportLinksAllClick(QObject*) { exportMessages(0x01); }
void MainWindow::ResultsPopupExportLinksBadClick(QObject*) { exportMessages(0x11); }
void MainWindow::ResultsPopupExportLinksCSVAllClick(QObject*) { exportMessages(0x21); }

bool MainWindow::ResultsListViewKeyDown(QTreeWidget*, QKeyEvent* event) {
  if (!event || !isCtrlC(event)) return false;
  exportMessages(0x08);
  return true;
}

bool MainWindow::ResultsTreeViewKeyPress(QTreeWidget* view, QKeyEvent* event) {
  if (!event) return false;
  // Enter goes to the message's place and gives the editor the focus; the key goes on to the tree.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    jumpToMessageFromView(view, 2);
    return false;
  }
  if (!(isCtrlC(event) || event->text() == QString(QChar(3)))) return false;
  exportMessages(0x08);
  return true;
}

void MainWindow::buildExportCommands() {
  struct Row {
    const char* name;
    const char* caption;
    const char* hint;
    void (MainWindow::*handler)(QObject*);
  };
  auto add = [this](QMenu* menu, const Row& row) {
    auto* item = new QAction(tr(row.caption), this);
    item->setObjectName(QString::fromLatin1(row.name));
    if (row.hint && *row.hint) {
      item->setStatusTip(tr(row.hint));
      item->setToolTip(tr(row.hint));
    }
    if (menu) menu->addAction(item);
    connect(item, &QAction::triggered, this, [this, item, handler = row.handler] { (this->*handler)(item); });
    return item;
  };
  // A submenu whose own item (its drop-down part) runs a command too.
  auto submenu = [this](const Row& row) {
    auto* menu = new QMenu(tr(row.caption), this);
    menu->setObjectName(QString::fromLatin1(row.name));
    QAction* item = menu->menuAction();
    item->setStatusTip(tr(row.hint));
    item->setToolTip(tr(row.hint));
    connect(item, &QAction::triggered, this, [this, item, handler = row.handler] { (this->*handler)(item); });
    return menu;
  };
  const char* copyHint = "Copy messages to clipboard so you can paste them into an email or other text document.";
  const char* selectedHint = "Copy only the selected message to the clipboard (as text).";
  ResultsPopupCopyToClipboard = submenu({"ResultsPopupCopyToClipboard", "Copy Messages to Clipboard", copyHint,
                                         &MainWindow::ResultsPopupCopyToClipboardClick});
  add(ResultsPopupCopyToClipboard, {"ResultsPopupCopyToClipboardInCSV", "As &CSV",
                                    "Copy messages to clipboard in CSV (Comma Separated Values) format.",
                                    &MainWindow::ResultsPopupCopyToClipboardInCSVClick});
  add(ResultsPopupCopyToClipboard, {"ResultsPopupCopyToClipboardInText", "As &Text", copyHint,
                                    &MainWindow::ResultsPopupCopyToClipboardClick});
  add(ResultsPopupCopyToClipboard, {"ResultsPopupCopyToClipboardInXML", "As &XML",
                                    "Copy messages to clipboard in XML format.",
                                    &MainWindow::ResultsPopupCopyToClipboardInXMLClick});
  ResultsPopupCopyToClipboard->addSeparator()->setObjectName(QStringLiteral("SpTBXSeparatorItem4"));
  add(ResultsPopupCopyToClipboard, {"ResultsPopupCopySelectedToClipboardInText", "&Selected Only", selectedHint,
                                    &MainWindow::ResultsPopupCopySelectedToClipboardInTextClick});

  ResultsPopupSaveToFile = submenu({"ResultsPopupSaveToFile", "Save Messages to File",
                                    "Save (export) the validation messages to a file.",
                                    &MainWindow::ResultsPopupSaveToFileClick});
  add(ResultsPopupSaveToFile, {"ResultsPopupSaveToFileAsCSV", "As &CSV", "", &MainWindow::ResultsPopupSaveToFileAsCSVClick});
  add(ResultsPopupSaveToFile, {"ResultsPopupSaveToFileAsText", "As &Text", "", &MainWindow::ResultsPopupSaveToFileAsTextClick});
  add(ResultsPopupSaveToFile, {"ResultsPopupSaveToFileAsXML", "As &XML", "", &MainWindow::ResultsPopupSaveToFileAsXMLClick});
  ResultsPopupSaveToFile->addSeparator()->setObjectName(QStringLiteral("SpTBXSeparatorItem22"));
  add(ResultsPopupSaveToFile, {"ResultsPopupSaveToFileSelectedOnly", "&Selected Only", selectedHint,
                               &MainWindow::ResultsPopupCopySelectedToClipboardInTextClick});

  ResultsPopupExportLinksAll =
      add(nullptr, {"ResultsPopupExportLinksAll", "E&xport Links to Text (all)",
                    "Create a text document with all the links, one per line. Allows easy cutting, pasting, and "
                    "printing of links.",
                    &MainWindow::ResultsPopupExportLinksAllClick});
  ResultsPopupExportLinksBad =
      add(nullptr, {"ResultsPopupExportLinksBad", "Export Links to Text (bad)",
                    "Create a text document with only the bad links, one per line. Allows easy cutting, pasting, and "
                    "printing of links.",
                    &MainWindow::ResultsPopupExportLinksBadClick});
  ResultsPopupExportLinksCSVAll =
      add(nullptr, {"ResultsPopupExportLinksCSVAll", "Export Links to CSV (all)",
                    "Create a text document in CSV format with all fields and links, one link per line.",
                    &MainWindow::ResultsPopupExportLinksCSVAllClick});

  // The results window's pop-up menu offers the copy and save submenus.
  if (ResultsTabsPopup) {
    ResultsTabsPopup->addMenu(ResultsPopupCopyToClipboard);
    ResultsTabsPopup->addMenu(ResultsPopupSaveToFile);
  }

  auto* lists = new CopyKeyFilter(this, false);
  for (QTreeWidget* view : {ResultsListView, ResultsErrorsListView, ResultsWarningsListView, ResultsLineListView})
    if (view) view->installEventFilter(lists);
  auto* trees = new CopyKeyFilter(this, true);
  for (QTreeWidget* view : {ResultsTreeViewNew, AccessibilityTreeView, StyleMessagesTreeView})
    if (view) view->installEventFilter(trees);
}
