// Saving documents: one document saved, saved as (the name asked first, then written), copied to a
// chosen file, or re-saved with one encoding during Save All; the Save, Save with Encoding, Save As
// and Save All commands; and the browser's reload after the document it shows was saved.
//
// Paths compare case-sensitively (two files that differ in case are two files). A document whose
// path is not absolute (an export tab's bare name) is saved through Save As in the last save
// folder, never relative to the working folder.
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <sys/stat.h>

#include <optional>
#include <string>

#include "app/cursorguard.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/errorreporters.h"
#include "app/filedialogs.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/treehelpers.h"
#include "app/waits.h"
#include "core/codepages.h"
#include "core/strcut.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "editor/documenttabs.h"
#include "editor/mainwindow.h"
#include "platform/utf8text.h"

namespace {

// Bits of saveFileTab's flags.
constexpr unsigned kSaveAs = 0x1;
constexpr unsigned kOnlyWhenNeeded = 0x2;
constexpr unsigned kNoDiskCheck = 0x4;
constexpr unsigned kSkipReadOnly = 0x8;
constexpr unsigned kSaveCopy = 0x10;
constexpr unsigned kWriteCopy = 0x20;
constexpr unsigned kAskEncoding = 0x40;
constexpr unsigned kSaveAsWrite = 0x80;
constexpr unsigned kOneEncoding = 0x100;

bool fileExists(const std::u16string& path) {
  const std::optional<std::string> bytes = orvane::platform::utf16ToUtf8(path);
  struct stat facts {};
  return bytes && ::stat(bytes->c_str(), &facts) == 0;
}

std::u16string folderOf(const std::u16string& path) {
  const size_t slash = path.rfind(u'/');
  if (slash == std::u16string::npos) return {};
  return slash == 0 ? std::u16string(u"/") : path.substr(0, slash);
}

std::u16string fileNameOf(const std::u16string& path) {
  const size_t slash = path.rfind(u'/');
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The document has a file of its own that a plain save can write: an absolute path.
bool hasOwnFile(const Document* document) {
  return document->hasFilePath && !document->filePath.isEmpty() && document->filePath.c_str()[0] == u'/';
}

// A typed name made absolute: relative to the proposed folder, else to the home folder.
std::u16string absoluteName(const std::u16string& name, const std::u16string& folder) {
  if (name.empty() || name.front() == u'/') return name;
  std::u16string base = !folder.empty() && folder.front() == u'/' ? folder : QDir::homePath().toStdU16String();
  if (base.back() != u'/') base += u'/';
  return base + name;
}

// Another open document (or, for a copy, this one) holds the name.
bool nameIsOpen(const Document* document, const std::u16string& name, bool copy) {
  RuntimeState* state = appEngineState();
  const AppOwnedList* documents = state ? state->openDocuments : nullptr;
  if (!documents) return false;
  for (uint32_t i = 0; i < documents->inarray; ++i) {
    auto* other = dynamic_cast<Document*>(documents->at(i));
    if (!other || (other == document && !copy)) continue;
    if (other->hasFilePath && other->filePath.view() == name) return true;
  }
  return false;
}

}  // namespace

int MainWindow::saveFileTab(QTabBar* tabs, Document* document, const char16_t* initialFolder, int flagWord) {
  unsigned flags = unsigned(flagWord);
  // Nothing while the program cannot act.
  if (!editorApplication || !programMayAct()) return -5;
  // The tab strip and the document: the current ones when not given.
  if (!tabs) tabs = qobject_cast<QTabBar*>(getCurrentTabControl());
  if (!tabs) return reportFunctionError(-3, u"saveFileTab", u"cannot get TabControl");
  if (!document) {
    if (tabs->count() > 0 && tabs->currentIndex() < 0) tabs->setCurrentIndex(0);
    document = tabDocument(tabs, -1);
  }
  if (!document) return reportFunctionError(-1, u"saveFileTab", u"ficptr is NULL, bad index?");
  // The browser's refresh timer rests until the end, also when an exception passes.
  struct TimerRest {
    QTimer* timer;
    bool wasActive;
    ~TimerRest() {
      if (timer && wasActive) timer->start();
    }
  } timerRest{webBrowserRefreshTimer, webBrowserRefreshTimer && webBrowserRefreshTimer->isActive()};
  if (webBrowserRefreshTimer) webBrowserRefreshTimer->stop();
  // Whether to ask for the encoding; never in the write that follows a chosen name or copy
  // target, as the name and encoding were chosen together.
  bool askEncoding = !(flags & (kWriteCopy | kSaveAsWrite)) &&
                     (((flags & kOneEncoding) && !saveAllEncoding) || (flags & kAskEncoding) ||
                      (currentKeyboardModifiers() & Qt::ShiftModifier));
  const bool copy = (flags & kSaveCopy) != 0;
  std::u16string encodingCaption = copy ? u"Save Copy/Backup with Encoding" : u"Save File with Encoding";
  if (askEncoding) {
    flags |= kSaveAs;
    if (!encodingChooser)
      encodingChooser = createEncodingChooser(this, [this] { return fileChooser.get(); }, openDialog, SaveDialog);
    if (!encodingChooser) askEncoding = false;
  }
  // The last save folder: the one given, else (when none is kept) the file browser's selection.
  EditorSettings* settings = appSettings();
  if (settings && initialFolder) settings->LastSaveFileFolder.setString(initialFolder);
  if (settings && settings->LastSaveFileFolder.isEmpty()) {
    StrStoreW folder(0, size_t(0));
    if (selectedFolder(1, folder)) settings->LastSaveFileFolder.setString(folder.c_str());
  }
  // A wait cursor until the save ends.
  CursorStateGuard cursor(this, CursorStateGuard::kScreenCursor);
  cursor.showWaitCursor();

  int result = 0;
  EditDocument* text = document->editDocument;
  // The document must have a tab in a known tab set.
  if (tabIndexOfDocument(tabs, document) < 0) return reportFunctionError(-7, u"saveFileTab", u"tabindex<0");
  if (!tabSetOf(tabs)) return reportFunctionError(-4, u"saveFileTab", u"tabinfo is NULL");

  // The skip rules (not for the write of a name just chosen).
  bool skipped = false;
  if (!(flags & kSaveAsWrite)) {
    if ((flags & kOnlyWhenNeeded) && document->hasFilePath && (!text || !text->modified()) &&
        !(flags & kOneEncoding) && !saveAllEncoding)
      skipped = true;
    if ((flags & kSkipReadOnly) && text && text->readOnly()) skipped = true;
  }

  if (!skipped) {
    // The changed-on-disk question.
    if (!(flags & (kSaveAs | kNoDiskCheck | kSaveCopy)) && hasOwnFile(document) &&
        fileExists(document->filePath.toU16String()) && document->hasFileChangedOnDisk(0) == 1) {
      StrStoreW title(0, size_t(0));
      document->getQuotedTitle(title, 1);
      const std::u16string content =
          title.toU16String() +
          u" has changed on disk. Are you sure that you want to save this file and overwrite the changes on disk?";
      MessageBoxRequest request;
      request.flags = 0x601;  // "&Save" and "Do&n't Save", no Cancel
      const int answer =
          showMessageBox(this, content.c_str(), u"Orvane: Overwrite Changes?",
                         mb::kSetForeground | mb::kIconWarning, u"Overwrite changes on disk?", &request);
      if (answer != mb::kIdFirstCustom) return 1;
    }

    if (flags & kWriteCopy) {
      // The copy's write.
      if (saveAllEncoding) document->setSaveEncoding(saveAllEncoding->codePage, saveAllEncoding->signature, 1);
      const std::u16string target = document->copyPath.toU16String();
      if (document->writeToFile(target.c_str(), document->codePage, document->usePreamble, Document::kWriteCopy) >= 0) {
        StrStoreW status(0, size_t(0));
        status.setString((u"Saved copy to \"" + target + u"\"").c_str());
        document->getEncodingName(status, 15);
        setStatusBarText(status.c_str(), 4);
        result = 0;
      } else {
        setStatusBarText((u"Error saving copy to \"" + target + u"\".").c_str(), 2);
        result = -6;
      }
    } else if (hasOwnFile(document) && !(flags & (kSaveAs | kSaveCopy))) {
      // A plain save.
      if (saveAllEncoding) document->setSaveEncoding(saveAllEncoding->codePage, saveAllEncoding->signature, 0);
      if (document->saveToFile() >= 0) {
        setFileSaved(document);
        document->flags &= ~Document::kPlaceholder;
        StrStoreW name(0, size_t(0));
        document->getDocumentTitle(name, 1);
        StrStoreW status(0, size_t(0));
        status.setString((u"Saved \"" + name.toU16String() + u"\"").c_str());
        document->getEncodingName(status, 11);
        setStatusBarText(status.c_str(), 4);
        std::u16string caption;
        if (updateMainCaption(&caption)) setWindowTitle(QString::fromStdU16String(caption));
        result = 0;
      } else {
        setFileChanged(document);
        StrStoreW title(0, size_t(0));
        document->getQuotedTitle(title, 1);
        StrStoreW message(0, size_t(0));
        MessageBoxRequest request;
        request.flags = 0x1;
        buildSaveErrorMessage(message, title.c_str(), &request, nullptr);
        if (!document->fileErrorText.isEmpty()) {
          message += u"\\n\\nMore info: ";
          message += document->fileErrorText;
        }
        showMessage(message.c_str(), u"Orvane: Error", 1, u"Can't save document.", &request);
        result = -6;
      }
    } else {
      // The dialogs of save as and of a copy; the document's tab comes to the front
      // unless a selection is under way.
      selectTab(tabs, document, 0x2);
      FileDialogSetup browse;
      document->prepareSaveDialog(&browse);
      browse.title = copy ? u"Save Copy/Backup As" : u"Save As";
      int proposedCodePage = 65001;
      if (document->codePage == -1 && document->saveCodePage == -1) document->detectCodePage(&proposedCodePage);
      const int ownCodePage = copy ? document->codePage : document->saveCodePage;
      if (ownCodePage != -1) proposedCodePage = ownCodePage;
      bool proposedSignature = copy ? document->usePreamble : document->saveUsePreamble;
      const std::u16string lastFolder = settings ? settings->LastSaveFileFolder.toU16String() : std::u16string();
      std::u16string encodingPath;
      if (hasOwnFile(document)) {
        const std::u16string path = document->filePath.toU16String();
        browse.fileName = fileNameOf(path);
        if (initialFolder) {
          browse.folder = initialFolder;
          encodingPath = browse.folder + u"/" + browse.fileName;
        } else {
          StrStoreW trimmed(0, size_t(0));
          browse.folder = folderOf(document->getDocumentTitle(trimmed, 0x800).toU16String());
          encodingPath = path;
        }
      } else {
        // Without a file (or with a bare name, such as an export tab's) the last save folder.
        browse.folder = lastFolder;
        encodingPath = lastFolder;
        if (document->hasFilePath && !document->filePath.isEmpty()) {
          browse.fileName = fileNameOf(document->filePath.toU16String());
          if (!lastFolder.empty()) encodingPath = absoluteName(browse.fileName, lastFolder);
        }
      }

      // The name loop.
      for (;;) {
        std::u16string name;
        if (askEncoding) {
          int chosenCodePage = proposedCodePage;
          bool chosenSignature = proposedSignature;
          std::u16string path = encodingPath;
          if (!encodingChooser->executeForSave(encodingCaption, browse, path, chosenCodePage, chosenSignature)) {
            result = 1;
            break;
          }
          if ((flags & kOneEncoding) && !saveAllEncoding) {
            const char16_t* charset = codePageToCharset(chosenCodePage);
            const std::u16string content =
                charset ? u"ALL opened documents will now be resaved using \"" + std::u16string(charset) + u"\" encoding."
                        : std::u16string(u"ALL opened documents will now be resaved using the previously selected encoding.");
            MessageBoxRequest request;
            request.flags = 0x1;
            request.setFooterInfo(u"It is highly recommended that you make backups of your documents before proceeding.", 0);
            if (showMessageBox(this, content.c_str(), u"Orvane: Final Confirmation",
                               mb::kSetForeground | mb::kIconQuestion | mb::kOkCancel,
                               u"(Final Confirmation) Are you sure you want to continue?",
                               &request) == mb::kIdCancel) {
              result = 1;
              break;
            }
            saveAllEncoding = std::make_unique<SaveAllEncoding>();
            saveAllEncoding->codePage = chosenCodePage;
            saveAllEncoding->signature = chosenSignature;
          }
          document->setSaveEncoding(chosenCodePage, chosenSignature, copy ? 1 : 0);
          proposedCodePage = chosenCodePage;
          proposedSignature = chosenSignature;
          encodingPath = path;
          name = path;
        } else {
          FileDialogAnswer answer;
          answer.filterIndex = browse.filterIndex;
          if (!fileChooser || !fileChooser->chooseSave(SaveDialog, browse, answer) || answer.files.empty()) {
            result = 1;
            break;
          }
          document->saveFilterIndex = answer.filterIndex;
          browse.filterIndex = answer.filterIndex;
          name = answer.files.front();
        }
        if (name.empty()) continue;
        name = absoluteName(name, browse.folder);
        name = addDefaultExtension(name.c_str(), document->getTypeExtension().c_str(), 1).toU16String();
        browse.fileName = fileNameOf(name);
        browse.folder = folderOf(name);

        // Another open document holds the name (for a copy, this one too).
        if (nameIsOpen(document, name, copy)) {
          const std::u16string content = std::u16string(u"Cannot save") + (copy ? u" copy/backup" : u"") + u" as \"" +
                                         name + u"\" because that document is open in the editor.";
          MessageBoxRequest request;
          request.flags = 0x9;
          request.setFooterInfo(u"Please choose another filename or first close the open document with the same filename.", 0);
          if (showMessage(content.c_str(), u"Orvane: Cannot Save", 0x401, u"Can't save document.", &request) ==
              mb::kIdCancel) {
            result = 1;
            break;
          }
          continue;
        }
        // An existing file that is not the document's own.
        if (fileExists(name) && !(document->hasFilePath && document->filePath.view() == name)) {
          const std::u16string content = u"Document \"" + name + u"\" already exists.\\n\\nOverwrite it?";
          MessageBoxRequest request;
          request.flags = 0x9;
          request.setFooterWarning(u"If overwritten, then the contents of the overwritten file will be lost.", 0);
          const int answer = showMessage(content.c_str(), u"Orvane: Document Already Exists", 0x40C,
                                         u"Overwrite document?", &request);
          if (answer == mb::kIdCancel) {
            result = 1;
            break;
          }
          if (answer != mb::kIdYes) continue;
        }

        if (copy) {
          document->copyPath.setString(name.c_str());
          const int rc = saveFileTab(tabs, document, nullptr, int((flags & ~0x75u) | 0x24u));
          if (rc < 0) result = rc;
          break;
        }
        // Save as: the document takes the name; a failed write gives it back what it had.
        const StrStoreW oldPath = document->filePath;
        const bool oldHasPath = document->hasFilePath;
        const int64_t oldTime = document->fileTime;
        const bool oldTimeValid = document->fileTimeValid;
        const uint64_t oldSize = document->fileSize;
        const int oldType = document->documentType;
        const uint64_t oldCheck = document->lastDiskCheck;
        document->lastDiskCheck = 0;
        document->filePath.setString(name.c_str());
        document->hasFilePath = true;
        setFileSaved(document);
        if (settings) settings->LastSaveFileFolder.setString(folderOf(name).c_str());
        const int rc = saveFileTab(tabs, document, nullptr, int((flags & ~0xC5u) | 0x84u));
        if (rc >= 0) {
          rememberRecentFile(name.c_str(), document->saveCodePage);
        } else {
          document->filePath = oldPath;
          document->hasFilePath = oldHasPath;
          document->fileTime = oldTime;
          document->fileTimeValid = oldTimeValid;
          document->fileSize = oldSize;
          document->lastDiskCheck = oldCheck;
          document->documentType = oldType;
          result = rc;
        }
        document->updateDocumentType();
        break;
      }
    }
  }

  // The browser shows the saved document again.
  if (document == webBrowserDocument() && result >= 0 && result != 1 && !(flags & (kSaveCopy | kWriteCopy | kSaveAsWrite)) &&
      settings && (settings->Flags2V45 & 0x40000) && (settings->Flags2V45 & 0x200000) &&
      (settings->Flags40 & 0x100000) && !(document->flags & Document::kBrowserSource)) {
    if (updatePreview(nullptr, 0x10F) == 3 && (settings->Flags40 & 0x100000)) {
      const bool docked = BrowserDock->isAncestorOf(browserDock) || PreviewDock->isAncestorOf(browserDock);
      QWidget* page = MainPageControl->currentWidget();
      if (!docked || page == BrowserSheet || page == PreviewSheet) refreshBrowserAfterSave(this, 0x1);
    }
  }
  // The tab's caption, and the status bar when the save was cancelled (not for copies).
  if (!(flags & (kSaveCopy | kWriteCopy))) {
    if (!tabSetOf(tabs)) {
      reportFunctionError(-3, u"UpdateTab", u"tabinfo is NULL");
      return -2;
    }
    if (updateTabCaption(document, tabs, 0) < 0) return reportFunctionError(-2, u"UpdateTab", u"UpdateTabName() failed");
    if (result == 1) setStatusBarText(u"Save canceled.", 4);
  }
  return result;
}

void MainWindow::refreshBrowserAfterSave(QObject* sender, unsigned flags) {
  QPointer<QWidget> focused = (flags & 0x1) ? QApplication::focusWidget() : nullptr;
  stopWebBrowserAndWait(webBrowserControl(), kBrowserStopAndWait);
  WebBrowserControl* browser = webBrowserControl();
  if (!browser) return;
  if (!browser->isBusy()) refreshWebBrowser();
  QZWBDocumentComplete(sender, 2);
  if ((flags & 0x1) && focused) focused->setFocus();
}

void MainWindow::FileSaveClick(QObject* sender) {
  if (sender && sender == OpenedSave) {
    Document* document = OpenedListView ? documentOfListItem(OpenedListView->currentItem()) : nullptr;
    if (document) saveFileTab(nullptr, document, nullptr, 0);
    return;
  }
  RuntimeState* state = appEngineState();
  if (!state || !state->startupFinished.load()) return;
  saveFileTab(nullptr, nullptr, nullptr, sender && sender == FileSaveWithEncoding ? 0x40 : 0);
}

void MainWindow::FileSaveAsClick(QObject*) {
  RuntimeState* state = appEngineState();
  if (!state || !state->startupFinished.load()) return;
  auto* tabs = qobject_cast<QTabBar*>(getCurrentTabControl());
  Document* document = tabs && tabs->currentIndex() >= 0 ? tabDocument(tabs, -1) : nullptr;
  saveFileTab(tabs, document, nullptr, 0x1);
}

void MainWindow::FileSaveAllClick(QObject*) { SaveALLFiles(); }

void MainWindow::SaveALLFiles() {
  RuntimeState* state = appEngineState();
  if (!state || !state->startupFinished.load() || !programMayAct()) return;
  unsigned mode = 0;
  if ((currentKeyboardModifiers() & Qt::ShiftModifier) && !saveAllEncoding) {
    MessageBoxRequest request;
    request.flags = 0x1;
    request.setExpandedText(
        u"If you continue, you'll be asked the filename and encoding to use to save the first document. After that, ALL "
        u"opened documents will automatically be saved using the same encoding (with no prompting).",
        0);
    const int answer =
        showMessageBox(this,
                       u"The Shift key was held down for a 'Save All' operation.\\n\\nThis will force all "
                       u"opened documents to be "
                       u"resaved with a single specified character encoding (that you will be asked for "
                       u"next).\\n\\nIt is highly "
                       u"recommended that you make backups of your documents before proceeding.",
                       u"Orvane: Continue?", mb::kSetForeground | mb::kIconWarning | mb::kOkCancel,
                       u"Are you sure you want to continue?", &request);
    if (answer == mb::kIdCancel) {
      setStatusBarText(u"Canceled 'Save All' with encoding.", 8);
      return;
    }
    mode = 0x100;
  }
  // A one-encoding Save All ends with its reminder, also when an exception passes.
  struct Finish {
    MainWindow* window;
    unsigned mode;
    ~Finish() {
      if (!(mode & 0x100) || !window->saveAllEncoding) return;
      window->saveAllEncoding.reset();
      window->showMessage(
          u"Make sure that any document encoding that is specified in the document's text (such as in a \"meta\" "
          u"charset tag) matches the encoding that was just used to resave all open documents.",
          u"Orvane: Complete", 0x2, u"The 'Save All' with encoding operation is complete.", nullptr);
    }
  } finish{this, mode};
  CursorStateGuard cursor(this, CursorStateGuard::kScreenCursor);
  cursor.showWaitCursor();
  if (!state->tabSets) {
    reportFunctionError(-2, u"SaveALLFiles", u"tabinfoarray is NULL");
    return;
  }
  auto* currentTabs = qobject_cast<QTabBar*>(getCurrentTabControl());
  Document* frontDocument = currentTabs ? tabDocument(currentTabs, -1) : nullptr;
  for (uint32_t i = 0; i < state->tabSets->inarray; ++i) {
    const int rc = saveAllTabFiles(tabStripOf(state->tabSets->items[i]), mode);
    if (rc < 0 || rc == 1) break;
  }
  if (currentTabs && frontDocument && tabIndexOfDocument(currentTabs, frontDocument) >= 0)
    selectTab(currentTabs, frontDocument, 0x2);
}

int MainWindow::saveAllTabFiles(QTabBar* tabs, unsigned mode) {
  if (!editorApplication || !programMayAct()) return -4;
  ControlPairRecord* set = tabSetOf(tabs);
  if (!set) return reportFunctionError(-1, u"saveAllTabFiles", u"tabinfo is NULL");
  if (!set->documents) return reportFunctionError(-2, u"saveAllTabFiles", u"filearray is NULL");
  const int count = std::min(int(set->documents->inarray), tabs->count());
  for (int i = 0; i < count; ++i) {
    Document* document = tabDocument(tabs, i);
    if (!document) continue;
    const int rc = saveFileTab(tabs, document, nullptr, int(0x0Au | (mode & 0x100u)));
    if (rc == 1) return 1;
    if (rc < 0) return -3;
  }
  return 0;
}

void MainWindow::buildSaveCommands() {
  struct Row {
    QAction** slot;
    const char* name;
    const char* caption;
    const char* hint;
    QKeySequence shortcut;
    QMenu* menu;
  };
  const Row rows[] = {
      {&FileSave, "FileSave", "&Save", "Save only the current document. (Ctrl+S)", QKeySequence(Qt::CTRL | Qt::Key_S),
       nullptr},
      {&FileSaveWithEncoding, "FileSaveWithEncoding", "Save with Encoding...",
       "Save the current document with a specified encoding.", QKeySequence(), FileMenu},
      {&FileSaveAs, "FileSaveAs", "Save &As...", "Save the current document to a new filename. (Shift+Ctrl+S)",
       QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S), FileMenu},
      {&FileSaveAll, "FileSaveAll", "Sa&ve All", "Save all open documents that have changed.", QKeySequence(), nullptr},
      {&FileSaveBtn, "FileSaveBtn", "Save", "Save only the current document. (Ctrl+S)", QKeySequence(), nullptr},
      {&FileSaveAllBtn, "FileSaveAllBtn", "Save All", "Save all open documents that have changed.", QKeySequence(),
       nullptr},
      {&EditorPopupSave, "EditorPopupSave", "&Save", "Save only the current document. (Ctrl+S)", QKeySequence(),
       EditorPopupMenu},
      {&OpenedSave, "OpenedSave", "&Save", "Save this document.", QKeySequence(), nullptr},
  };
  for (const Row& row : rows) {
    // The enabled-state items exist already; the others are made here.
    QAction* item = commandItem(row.name);
    if (!item) {
      item = new QAction(this);
      item->setObjectName(QString::fromLatin1(row.name));
      if (row.menu) row.menu->addAction(item);
    }
    item->setText(tr(row.caption));
    item->setStatusTip(tr(row.hint));
    item->setToolTip(tr(row.hint));
    if (!row.shortcut.isEmpty()) item->setShortcut(row.shortcut);
    *row.slot = item;
  }
  for (QAction* item : {FileSave, FileSaveWithEncoding, FileSaveBtn, EditorPopupSave, OpenedSave})
    connect(item, &QAction::triggered, this, [this, item] { FileSaveClick(item); });
  connect(FileSaveAs, &QAction::triggered, this, [this] { FileSaveAsClick(FileSaveAs); });
  for (QAction* item : {FileSaveAll, FileSaveAllBtn})
    connect(item, &QAction::triggered, this, [this, item] { FileSaveAllClick(item); });
}
