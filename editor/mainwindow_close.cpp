// Closing documents: one tab, every tab of a strip, all documents, with the save question (Save,
// Don't Save, Cancel and Save All), and the modified mark set from outside the editor.
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "app/cursorguard.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/errorreporters.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabs.h"
#include "editor/mainwindow.h"

namespace {

bool programReady() { return programMayAct(); }

}  // namespace

int MainWindow::CloseFileTab(QTabBar* tabs, Document* document, unsigned flags) {
  if (!programReady()) return 2;
  RuntimeState* state = appEngineState();
  // The tab strip (the current one by default), the document and its tab.
  if (!tabs) tabs = qobject_cast<QTabBar*>(getCurrentTabControl());
  if (!tabs) return QELError(-1, u"CloseFileTab", 1);
  if (!document) return reportFunctionError(-2, u"CloseFileTab", u"ficptr is NULL");
  int index = tabIndexOfDocument(tabs, document);
  if (index == -1) index = tabs->currentIndex();
  const bool wasCurrent = index == tabs->currentIndex();
  if (index < 0) return reportFunctionError(-7, u"CloseFileTab", u"tabindextoclose<0");
  // The question and the save run the event loop: what they let happen may close the document, and
  // then it is not touched again.
  const uint64_t documentId = document->documentId;
  auto gone = [&] { return documentById(documentId) != document; };
  // The save question.
  int result = 0;
  bool save = false, saveAll = false;
  if (document->editDocument && document->editDocument->modified() && !(flags & 0x2)) {
    if (flags & 0x4000) {
      save = true;
    } else {
      bool changedOnDisk = false;
      if (tabsReady && tabSelectionDepth <= 0) {
        const unsigned selectFlags = 0x1 | ((flags & 0x10) ? 0 : 0x2) | (flags & 0x1000) |
                                     ((flags & 0x2000) ? 0x40 : 0) | ((flags & 0x20) ? 0x4 : 0);
        ++tabSelectionDepth;
        int rc;
        try {
          rc = selectTabWork(tabs, document, selectFlags);
        } catch (...) {
          --tabSelectionDepth;
          throw;
        }
        --tabSelectionDepth;
        changedOnDisk = rc == 1 || (rc == 2 && checkFilesChangedOnDisk(1, nullptr) == 1);
      }
      StrStoreW title(0, size_t(0));
      document->getQuotedTitle(title, 1);
      std::u16string instruction = u"Save changes to " + title.toU16String() + u"?";
      MessageBoxRequest box;
      if (changedOnDisk) {
        static const char16_t kOnDisk[] =
            u"This file has also changed on disk. If you save, then the changes on disk will be lost.";
        instruction += u"\\n\\n";
        instruction += kOnDisk;
        box.setFooterWarning(kOnDisk, 0);
      } else {
        box.setUnsavedChangesFooter(1);
      }
      box.flags = (flags & 0x1) ? 0x201 : 0x601;
      if (flags & 0x8000) box.addButton(u"Save &All");
      const int answer = showMessageBox(this, nullptr, u"Orvane: Save Changes?",
                                        mb::kIconQuestion | mb::kSetForeground, instruction.c_str(), &box);
      if (answer == mb::kIdCancel) return 1;
      if (gone()) return 0;
      save = answer == 100 || answer == 102;
      saveAll = answer == 102;
    }
  }
  // The save; one that is cancelled or fails keeps the document open.
  if (save) {
    const int saved = saveFileTab(tabs, document, nullptr, 0);
    if (gone()) return saved == 1 ? 1 : 0;
    if (saved == 1) return 1;
    if (saved < 0) return -3;
    result = saveAll ? 3 : 0;
  }
  // Asked and saved without closing (the exit asks about every document before it closes any).
  if (flags & 0x10000) return result;
  // The status text names the document while it is still there.
  StrStoreW name(0, size_t(0));
  document->getDocumentTitle(name, 1);
  const std::u16string status = u"Closed \"" + name.toU16String() + u"\".";
  // The tab and its document go.
  const unsigned deleteFlags = 0x1 | ((flags & 0x10) ? 0x2 : 0) | ((flags & 0x20) ? 0x4 : 0) | (flags & 0x1000);
  DocumentTabs::DeleteTab(state->tabSets, document, state->openDocuments, deleteFlags);
  // The tab at the same place (or the last) follows a current tab that closed.
  if (!(flags & 0x10) && wasCurrent && tabs->count() > 0) {
    selectTabWithIndex(tabs, std::min(index, tabs->count() - 1),
                       int(0x10000 | (flags & 0x1000) | ((flags & 0x2000) ? 0x40 : 0) | ((flags & 0x20) ? 0x4 : 0)));
  }
  // The status text, the tab strips and the interface.
  if (!(flags & (0x4 | 0x1000))) setStatusBarText(status.c_str(), 4);
  if (!(flags & 0x40)) UpdateTabControls();
  updateInterface(0x10);
  return result;
}

int MainWindow::CloseAllTabFiles(QTabBar* tabs, unsigned flags) {
  if (!programReady()) return 2;
  ControlPairRecord* set = tabSetOf(tabs);
  if (!set) return reportFunctionError(-1, u"CloseAllTabFiles", u"tabinfo is NULL");
  if (!set->documents) return reportFunctionError(-2, u"CloseAllTabFiles", u"filearray is NULL");
  unsigned closeFlags = 0x8011 | ((flags & 0x4) ? 0x2 : 0) | ((flags & 0x1) ? 0x40 : 0) | ((flags & 0x10) ? 0x10000 : 0);
  if (set->documents->inarray == 1) closeFlags &= 0x1005B;
  int result = 0;
  for (int i = int(set->documents->inarray) - 1; i >= 0; --i) {
    Document* document = tabDocument(tabs, i);
    if (!document) continue;
    const int rc = CloseFileTab(tabs, document, closeFlags);
    if (rc == 1) {
      result = 1;
      break;
    }
    if (rc < 0) {
      result = -3;
      break;
    }
    if (rc == 3) closeFlags |= 0x4000;
  }
  // The closes selected no following tab: a Close All stopped part way (Cancel, a failed save)
  // leaves the documents in front that the caption and the status bar now name.
  if (tabs->count() > 0) showFrontDocumentState();
  if (!(flags & 0x1)) UpdateTabControls();
  return result;
}

void MainWindow::showFrontDocumentState() {
  if (!programReady()) return;
  updateDocumentStatusPanels(0x40, false, false);
  std::u16string caption;
  if (updateMainCaption(&caption)) setWindowTitle(QString::fromStdU16String(caption));
}

int MainWindow::CloseALLFiles(int flagWord) {
  if (!programReady()) return 2;
  const unsigned flags = unsigned(flagWord);
  CursorStateGuard cursor(this, CursorStateGuard::kScreenCursor);
  cursor.showWaitCursor();
  EditorSettings* settings = appSettings();
  if (settings && (settings->Flags40 & EditorSettings::kResultsWindow)) ResultsPageControl->setCurrentWidget(MessagesSheet);
  const bool helpTimerWasOn = dynamicHelpTimerEnabled();
  setDynamicHelpTimerEnabled(false);
  struct RestoreTimer {
    MainWindow* window;
    bool on;
    ~RestoreTimer() { window->setDynamicHelpTimerEnabled(on); }
  } restoreTimer{this, helpTimerWasOn};
  RuntimeState* state = appEngineState();
  if (!state->tabSets) return reportFunctionError(-1, u"CloseALLFiles", u"tabinfoarray is NULL");
  int result = 0;
  if (state->tabSets->inarray > 0) {
    const unsigned tabFlags = (flags & 0x10) | ((flags & 0x2) ? 0x4 : 0) | ((flags & 0x8) ? 0x1 : 0);
    const int rc = CloseAllTabFiles(tabStripOf(state->tabSets->items[0]), tabFlags);
    result = (rc == 1 || rc < 0) ? 1 : 0;
  }
  if (!(flags & 0x8)) UpdateTabControls();
  return result;
}

void MainWindow::setFileSaved(Document* document) {
  if (!document) document = tabDocument(qobject_cast<QTabBar*>(getCurrentTabControl()), -1);
  if (!document) throw Exception(u"TQELQEForm::setFileSaved(): file is NULL");
  EditDocument* text = document->editDocument;
  if (!text || !text->modified()) return;
  document->markSaved(true);
  if (document == tabDocument(qobject_cast<QTabBar*>(getCurrentTabControl()), -1))
    updateDocumentStatusPanels(4, !text->modified(), text->readOnly());
}

void MainWindow::setFileChanged(Document* document) {
  if (!document) document = tabDocument(qobject_cast<QTabBar*>(getCurrentTabControl()), -1);
  if (!document) throw Exception(u"TQELQEForm::setFileChanged(): file is NULL");
  EditDocument* text = document->editDocument;
  if (text && text->modified()) return;
  document->markSaved(false);
  if (document == tabDocument(qobject_cast<QTabBar*>(getCurrentTabControl()), -1))
    updateDocumentStatusPanels(4, text ? !text->modified() : true, text ? text->readOnly() : false);
}

void MainWindow::documentModifiedChanged(EditDocument* text) {
  markDocumentModifiedState(text);
  if (!programReady() || !text) return;
  // A placeholder document that gets modified is kept when another one opens beside it.
  if (auto* owner = reinterpret_cast<Document*>(text->tag); owner && text->modified())
    owner->flags &= ~Document::kPlaceholder;
  RuntimeState* state = appEngineState();
  const bool allSaved = areAllDocumentsSaved(state->openDocuments);
  for (QAction* item : {FileSaveAll, FileSaveAllBtn})
    if (item) item->setEnabled(!allSaved);
  // The status, the tab mark and the caption of the document that the active view shows.
  editDocumentChanged(text);
}

void MainWindow::FileCloseClick() {
  RuntimeState* state = appEngineState();
  if (!state || !state->startupFinished.load() || !activeEditView_) return;
  auto* tabs = qobject_cast<QTabBar*>(activeEditView_->property("tag").value<QObject*>());
  if (!tabs) {
    reportFunctionError(0, u"getCurrentTabControl", u"retval is NULL");
    return;
  }
  CloseFileTab(tabs, tabDocument(tabs, -1), 0x1);
}

void MainWindow::FileCloseAllClick() {
  RuntimeState* state = appEngineState();
  if (!state || !state->startupFinished.load()) return;
  CloseALLFiles(0);
}

void MainWindow::FileExitClick() { close(); }

void MainWindow::closeEvent(QCloseEvent* event) {
  // Once the sequence has allowed the exit the program is shutting down and closes without asking.
  RuntimeState* state = appEngineState();
  if (!state || state->shuttingDown.load() || isApplicationTerminating()) {
    event->accept();
    return;
  }
  answerCloseQuery(event);
}

namespace {

// The File menu in the usual order: making and opening, saving and reloading, closing, the rest,
// printing, and Exit last, each group after a separator. Items not named here keep their order in
// the group of the rest.
void arrangeFileMenu(QMenu* menu) {
  static const std::vector<std::vector<const char*>> kGroups = {
      {"FileNew", "FileNewFromTemplate", "FileOpen", "FileOpenWithEncoding", "FileOpenFromTheWeb", "FileRecentFiles",
       "FileOpenFromRecentFolder", "FileOpenFileLocation"},
      {"FileSave", "FileSaveAs", "FileSaveAsToRecentFolder", "FileSaveAll", "FileReload", "FileReloadAll"},
      {"FileClose", "FileCloseAll", "FileCloseComplete"},
      {},  // the rest
      {"FilePrintOptionsSubmenu", "FilePrint"},
      {"FileExit"}};
  constexpr size_t kRest = 3;
  auto nameOf = [](QAction* item) { return item->menu() ? item->menu()->objectName() : item->objectName(); };
  std::vector<std::vector<QAction*>> grouped(kGroups.size());
  const QList<QAction*> items = menu->actions();
  for (QAction* item : items) {
    menu->removeAction(item);
    if (item->isSeparator()) {
      if (item->parent() == menu) item->deleteLater();
      continue;
    }
    size_t group = kRest;
    for (size_t g = 0; g < kGroups.size(); ++g)
      for (const char* name : kGroups[g])
        if (nameOf(item) == QLatin1String(name)) group = g;
    grouped[group].push_back(item);
  }
  for (size_t g = 0; g < kGroups.size(); ++g) {
    std::vector<QAction*>& group = grouped[g];
    if (g != kRest) {
      const std::vector<const char*>& order = kGroups[g];
      auto rank = [&](QAction* item) {
        for (size_t i = 0; i < order.size(); ++i)
          if (nameOf(item) == QLatin1String(order[i])) return i;
        return order.size();
      };
      std::stable_sort(group.begin(), group.end(), [&](QAction* a, QAction* b) { return rank(a) < rank(b); });
    }
    if (group.empty()) continue;
    if (!menu->actions().isEmpty()) menu->addSeparator();
    for (QAction* item : group) menu->addAction(item);
  }
}

}  // namespace

void MainWindow::buildExitItem() {
  commandItem("FileExit");  // the command items are built first, so the hash is not taken as empty
  FileMenu->addSeparator();
  FileExit = FileMenu->addAction(tr("E&xit"));
  FileExit->setObjectName(QStringLiteral("FileExit"));
  FileExit->setStatusTip(tr("Exit Orvane. (Alt+F4)"));
  FileExit->setToolTip(FileExit->statusTip());
  FileExit->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
  commandItems_.insert(FileExit->objectName(), FileExit);
  connect(FileExit, &QAction::triggered, this, [this] { FileExitClick(); });
  arrangeFileMenu(FileMenu);
}
