// Saving and closing documents: one document saved, saved as (the name asked first, then written),
// copied to a chosen file, or re-saved with one encoding during Save All; one tab, every tab of a
// strip or all documents closed, with the save question (Save, Don't Save, Cancel and Save All);
// the Save, Save with Encoding, Save As, Save Copy/Backup, Save All, Close and Close All commands;
// and the exports of the results window: the current document's messages as text, CSV or XML onto
// the clipboard or into a new tab (then offered to Save As), its links as text or CSV into a new
// tab, the export items of the results pop-up menu, and Ctrl+C in the message lists and trees.
//
// Paths compare case-sensitively (two files that differ in case are two files). A document whose
// path is not absolute (an export tab's bare name) is saved through Save As in the last save
// folder, never relative to the working folder.
#include "editor/files/savecommands.h"

#include <sys/stat.h>

#include <QAction>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>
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
#include "core/codepages.h"
#include "core/strcut.h"
#include "document/document.h"
#include "document/documentexports.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabs.h"
#include "editor/filechooser.h"
#include "editor/idletasks.h"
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
  std::u16string base =
      !folder.empty() && folder.front() == u'/' ? folder : QDir::homePath().toStdU16String();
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

SaveCommands::SaveCommands(WindowFrame& frame) : CommandFamily(frame, "SaveCommands") {}

// ---- Saving ----

int SaveCommands::saveDocument(QTabBar* tabs, Document* document, const char16_t* initialFolder,
                               int flagWord) {
  unsigned flags = unsigned(flagWord);
  // Nothing while the program cannot act.
  if (!editorApplication || !programMayAct()) return -5;
  // The tab strip and the document: the current ones when not given.
  if (!tabs) tabs = frame_.currentTabs();
  if (!tabs) return reportFunctionError(-3, u"saveFileTab", u"cannot get TabControl");
  if (!document) {
    if (tabs->count() > 0 && tabs->currentIndex() < 0) tabs->setCurrentIndex(0);
    document = tabDocument(tabs, -1);
  }
  if (!document) return reportFunctionError(-1, u"saveFileTab", u"ficptr is NULL, bad index?");
  // The browser's refresh timer rests until the end, also when an exception passes.
  QTimer* refreshTimer = frame_.browserRefreshTimer();
  struct TimerRest {
    QTimer* timer;
    bool wasActive;
    ~TimerRest() {
      if (timer && wasActive) timer->start();
    }
  } timerRest{refreshTimer, refreshTimer && refreshTimer->isActive()};
  if (refreshTimer) refreshTimer->stop();
  // Whether to ask for the encoding; never in the write that follows a chosen name or copy
  // target, as the name and encoding were chosen together.
  bool askEncoding = !(flags & (kWriteCopy | kSaveAsWrite)) &&
                     (((flags & kOneEncoding) && !saveAllEncoding) || (flags & kAskEncoding) ||
                      (frame_.heldKeyboardModifiers() & Qt::ShiftModifier));
  const bool copy = (flags & kSaveCopy) != 0;
  std::u16string encodingCaption = copy ? u"Save Copy/Backup with Encoding" : u"Save File with Encoding";
  EncodingChooser* encodingChooser = nullptr;
  if (askEncoding) {
    flags |= kSaveAs;
    encodingChooser = frame_.encodingDialog();
    if (!encodingChooser) askEncoding = false;
  }
  // The last save folder: the one given, else (when none is kept) the file browser's selection.
  EditorSettings* settings = appSettings();
  if (settings && initialFolder) settings->LastSaveFileFolder.setString(initialFolder);
  if (settings && settings->LastSaveFileFolder.isEmpty()) {
    StrStoreW folder(0, size_t(0));
    if (frame_.fileBrowserFolder(folder)) settings->LastSaveFileFolder.setString(folder.c_str());
  }
  // A wait cursor until the save ends.
  CursorStateGuard cursor(frame_.frameWidget(), CursorStateGuard::kScreenCursor);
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
      const std::u16string content = title.toU16String() +
                                     u" has changed on disk. Are you sure that you want to save this file "
                                     u"and overwrite the changes on disk?";
      MessageBoxRequest request;
      request.flags = 0x601;  // "&Save" and "Do&n't Save", no Cancel
      const int answer =
          showMessageBox(frame_.frameWidget(), content.c_str(), u"Orvane: Overwrite Changes?",
                         mb::kSetForeground | mb::kIconWarning, u"Overwrite changes on disk?", &request);
      if (answer != mb::kIdFirstCustom) return 1;
    }

    if (flags & kWriteCopy) {
      // The copy's write.
      if (saveAllEncoding)
        document->setSaveEncoding(saveAllEncoding->codePage, saveAllEncoding->signature, 1);
      const std::u16string target = document->copyPath.toU16String();
      if (document->writeToFile(target.c_str(), document->codePage, document->usePreamble,
                                Document::kWriteCopy) >= 0) {
        StrStoreW status(0, size_t(0));
        status.setString((u"Saved copy to \"" + target + u"\"").c_str());
        document->getEncodingName(status, 15);
        frame_.setStatusBarText(status.c_str(), 4);
        result = 0;
      } else {
        frame_.setStatusBarText((u"Error saving copy to \"" + target + u"\".").c_str(), 2);
        result = -6;
      }
    } else if (hasOwnFile(document) && !(flags & (kSaveAs | kSaveCopy))) {
      // A plain save.
      if (saveAllEncoding)
        document->setSaveEncoding(saveAllEncoding->codePage, saveAllEncoding->signature, 0);
      if (document->saveToFile() >= 0) {
        frame_.setFileSaved(document);
        document->flags &= ~Document::kPlaceholder;
        StrStoreW name(0, size_t(0));
        document->getDocumentTitle(name, 1);
        StrStoreW status(0, size_t(0));
        status.setString((u"Saved \"" + name.toU16String() + u"\"").c_str());
        document->getEncodingName(status, 11);
        frame_.setStatusBarText(status.c_str(), 4);
        frame_.refreshMainCaption();
        result = 0;
      } else {
        frame_.setFileChanged(document);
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
        frame_.showMessage(message.c_str(), u"Orvane: Error", 1, u"Can't save document.", &request);
        result = -6;
      }
    } else {
      // The dialogs of save as and of a copy; the document's tab comes to the front
      // unless a selection is under way.
      frame_.selectTab(tabs, document, 0x2);
      FileDialogSetup browse;
      document->prepareSaveDialog(&browse);
      browse.title = copy ? u"Save Copy/Backup As" : u"Save As";
      int proposedCodePage = 65001;
      if (document->codePage == -1 && document->saveCodePage == -1)
        document->detectCodePage(&proposedCodePage);
      const int ownCodePage = copy ? document->codePage : document->saveCodePage;
      if (ownCodePage != -1) proposedCodePage = ownCodePage;
      bool proposedSignature = copy ? document->usePreamble : document->saveUsePreamble;
      const std::u16string lastFolder =
          settings ? settings->LastSaveFileFolder.toU16String() : std::u16string();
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
          if (!encodingChooser->executeForSave(encodingCaption, browse, path, chosenCodePage,
                                               chosenSignature)) {
            result = 1;
            break;
          }
          if ((flags & kOneEncoding) && !saveAllEncoding) {
            const char16_t* charset = codePageToCharset(chosenCodePage);
            const std::u16string content = charset ? u"ALL opened documents will now be resaved using \"" +
                                                         std::u16string(charset) + u"\" encoding."
                                                   : std::u16string(
                                                         u"ALL opened documents will now be resaved using "
                                                         u"the previously selected encoding.");
            MessageBoxRequest request;
            request.flags = 0x1;
            request.setFooterInfo(
                u"It is highly recommended that you make backups of your documents before proceeding.", 0);
            if (showMessageBox(frame_.frameWidget(), content.c_str(), u"Orvane: Final Confirmation",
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
          if (!frame_.chooseSaveFile(browse, answer) || answer.files.empty()) {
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
          const std::u16string content = std::u16string(u"Cannot save") + (copy ? u" copy/backup" : u"") +
                                         u" as \"" + name +
                                         u"\" because that document is open in the editor.";
          MessageBoxRequest request;
          request.flags = 0x9;
          request.setFooterInfo(
              u"Please choose another filename or first close the open document with the same filename.", 0);
          if (frame_.showMessage(content.c_str(), u"Orvane: Cannot Save", 0x401, u"Can't save document.",
                                 &request) == mb::kIdCancel) {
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
          request.setFooterWarning(u"If overwritten, then the contents of the overwritten file will be lost.",
                                   0);
          const int answer = frame_.showMessage(content.c_str(), u"Orvane: Document Already Exists", 0x40C,
                                                u"Overwrite document?", &request);
          // No, Cancel, Escape and the close button keep the file: the save dialog opens again to
          // pick another name (cancelling the dialog ends the save).
          if (answer != mb::kIdYes) continue;
        }

        if (copy) {
          document->copyPath.setString(name.c_str());
          const int rc = frame_.saveFileTab(tabs, document, nullptr, int((flags & ~0x75u) | 0x24u));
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
        frame_.setFileSaved(document);
        if (settings) settings->LastSaveFileFolder.setString(folderOf(name).c_str());
        const int rc = frame_.saveFileTab(tabs, document, nullptr, int((flags & ~0xC5u) | 0x84u));
        if (rc >= 0) {
          frame_.rememberRecentFile(name.c_str(), document->saveCodePage);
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
  if (result >= 0 && result != 1 && !(flags & (kSaveCopy | kWriteCopy | kSaveAsWrite)))
    frame_.showSavedDocumentInBrowser(document);
  // The tab's caption, and the status bar when the save was cancelled (not for copies).
  if (!(flags & (kSaveCopy | kWriteCopy))) {
    if (!tabSetOf(tabs)) {
      reportFunctionError(-3, u"UpdateTab", u"tabinfo is NULL");
      return -2;
    }
    if (frame_.updateTabCaption(document, tabs, 0) < 0)
      return reportFunctionError(-2, u"UpdateTab", u"UpdateTabName() failed");
    if (result == 1) frame_.setStatusBarText(u"Save canceled.", 4);
  }
  return result;
}

void SaveCommands::save(QObject* sender) {
  if (sender && sender == OpenedSave) {
    QTreeWidget* openedList = frame_.openedListView();
    Document* document = openedList ? documentOfListItem(openedList->currentItem()) : nullptr;
    if (document) frame_.saveFileTab(nullptr, document, nullptr, 0);
    return;
  }
  RuntimeState* state = appEngineState();
  if (!state || !state->startupFinished.load()) return;
  frame_.saveFileTab(nullptr, nullptr, nullptr, sender && sender == FileSaveWithEncoding ? 0x40 : 0);
}

void SaveCommands::saveAs() {
  RuntimeState* state = appEngineState();
  if (!state || !state->startupFinished.load()) return;
  QTabBar* tabs = frame_.currentTabs();
  Document* document = tabs && tabs->currentIndex() >= 0 ? tabDocument(tabs, -1) : nullptr;
  frame_.saveFileTab(tabs, document, nullptr, 0x1);
}

void SaveCommands::saveCopy() {
  RuntimeState* state = appEngineState();
  if (!programMayAct() || !state->startupFinished.load()) return;
  QTabBar* tabs = frame_.currentTabs();
  Document* document = tabs && tabs->currentIndex() >= 0 ? frame_.currentDocument() : nullptr;
  frame_.saveFileTab(tabs, document, nullptr, 0x10);
}

void SaveCommands::saveAll() {
  RuntimeState* state = appEngineState();
  if (!state || !state->startupFinished.load() || !programMayAct()) return;
  unsigned mode = 0;
  if ((frame_.heldKeyboardModifiers() & Qt::ShiftModifier) && !saveAllEncoding) {
    MessageBoxRequest request;
    request.flags = 0x1;
    request.setExpandedText(
        u"If you continue, you'll be asked the filename and encoding to use to save the first document. "
        u"After that, ALL "
        u"opened documents will automatically be saved using the same encoding (with no prompting).",
        0);
    const int answer =
        showMessageBox(frame_.frameWidget(),
                       u"The Shift key was held down for a 'Save All' operation.\\n\\nThis will force all "
                       u"opened documents to be "
                       u"resaved with a single specified character encoding (that you will be asked for "
                       u"next).\\n\\nIt is highly "
                       u"recommended that you make backups of your documents before proceeding.",
                       u"Orvane: Continue?", mb::kSetForeground | mb::kIconWarning | mb::kOkCancel,
                       u"Are you sure you want to continue?", &request);
    if (answer == mb::kIdCancel) {
      frame_.setStatusBarText(u"Canceled 'Save All' with encoding.", 8);
      return;
    }
    mode = 0x100;
  }
  // A one-encoding Save All ends with its reminder, also when an exception passes.
  struct Finish {
    SaveCommands* commands;
    unsigned mode;
    ~Finish() {
      if (!(mode & 0x100) || !commands->saveAllEncoding) return;
      commands->saveAllEncoding.reset();
      commands->frame_.showMessage(
          u"Make sure that any document encoding that is specified in the document's text (such as in a "
          u"\"meta\" "
          u"charset tag) matches the encoding that was just used to resave all open documents.",
          u"Orvane: Complete", 0x2, u"The 'Save All' with encoding operation is complete.", nullptr);
    }
  } finish{this, mode};
  CursorStateGuard cursor(frame_.frameWidget(), CursorStateGuard::kScreenCursor);
  cursor.showWaitCursor();
  if (!state->tabSets) {
    reportFunctionError(-2, u"SaveALLFiles", u"tabinfoarray is NULL");
    return;
  }
  QTabBar* currentTabs = frame_.currentTabs();
  Document* frontDocument = currentTabs ? tabDocument(currentTabs, -1) : nullptr;
  for (uint32_t i = 0; i < state->tabSets->inarray; ++i) {
    const int rc = saveAllInStrip(tabStripOf(state->tabSets->items[i]), mode);
    if (rc < 0 || rc == 1) break;
  }
  if (currentTabs && frontDocument && tabIndexOfDocument(currentTabs, frontDocument) >= 0)
    frame_.selectTab(currentTabs, frontDocument, 0x2);
}

int SaveCommands::saveAllInStrip(QTabBar* tabs, unsigned mode) {
  if (!editorApplication || !programMayAct()) return -4;
  ControlPairRecord* set = tabSetOf(tabs);
  if (!set) return reportFunctionError(-1, u"saveAllTabFiles", u"tabinfo is NULL");
  if (!set->documents) return reportFunctionError(-2, u"saveAllTabFiles", u"filearray is NULL");
  const int count = std::min(int(set->documents->inarray), tabs->count());
  for (int i = 0; i < count; ++i) {
    Document* document = tabDocument(tabs, i);
    if (!document) continue;
    const int rc = frame_.saveFileTab(tabs, document, nullptr, int(0x0Au | (mode & 0x100u)));
    if (rc == 1) return 1;
    if (rc < 0) return -3;
  }
  return 0;
}

// ---- Building the items ----

void SaveCommands::makeItems() {
  const QString saveHint = tr("Save only the current document. (Ctrl+S)");
  const QString saveAllHint = tr("Save all open documents that have changed.");
  FileSave =
      makeItem(Container::FileMenu, "FileSave", tr("&Save"), saveHint, QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(FileSave, &QAction::triggered, this, [this] { save(FileSave); });
  FileSaveAll = makeItem(Container::FileMenu, "FileSaveAll", tr("Sa&ve All"), saveAllHint);
  connect(FileSaveAll, &QAction::triggered, this, &SaveCommands::saveAll);
  FileSaveBtn = makeItem(Container::MainToolbar, "FileSaveBtn", tr("Save"), saveHint);
  connect(FileSaveBtn, &QAction::triggered, this, [this] { save(FileSaveBtn); });
  FileSaveAllBtn = makeItem(Container::MainToolbar, "FileSaveAllBtn", tr("Save All"), saveAllHint);
  connect(FileSaveAllBtn, &QAction::triggered, this, &SaveCommands::saveAll);
  FileSaveWithEncoding = makeItem(Container::FileMenu, "FileSaveWithEncoding", tr("Save with Encoding..."),
                                  tr("Save the current document with a specified encoding."));
  connect(FileSaveWithEncoding, &QAction::triggered, this, [this] { save(FileSaveWithEncoding); });
  FileSaveAs = makeItem(Container::FileMenu, "FileSaveAs", tr("Save &As..."),
                        tr("Save the current document to a new filename. (Shift+Ctrl+S)"),
                        QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_S));
  connect(FileSaveAs, &QAction::triggered, this, &SaveCommands::saveAs);
  FileSaveCopy = makeItem(Container::FileMenu, "FileSaveCopy", tr("Save Cop&y/Backup..."),
                          tr("Save a copy of the current document to a new filename."));
  connect(FileSaveCopy, &QAction::triggered, this, &SaveCommands::saveCopy);
  EditorPopupSave = makeItem(Container::EditorPopup, "EditorPopupSave", tr("&Save"), saveHint);
  connect(EditorPopupSave, &QAction::triggered, this, [this] { save(EditorPopupSave); });
  // The open-documents list's pop-up menu takes its Save when the list is made.
  OpenedSave = new QAction(tr("&Save"), frame_.frameWidget());
  OpenedSave->setObjectName(QStringLiteral("OpenedSave"));
  OpenedSave->setStatusTip(tr("Save this document."));
  OpenedSave->setToolTip(OpenedSave->statusTip());
  connect(OpenedSave, &QAction::triggered, this, [this] { save(OpenedSave); });

  FileClose = makeItem(Container::FileMenu, "FileClose", tr("&Close"),
                       tr("Close the current document. (Ctrl+W)"), QKeySequence(Qt::CTRL | Qt::Key_W));
  connect(FileClose, &QAction::triggered, this, &SaveCommands::close);
  FileCloseAll = makeItem(Container::FileMenu, "FileCloseAll", tr("C&lose All"),
                          tr("Close all open documents. (Shift+Ctrl+W)"),
                          QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_W));
  connect(FileCloseAll, &QAction::triggered, this, &SaveCommands::closeAll);
}

void SaveCommands::makeCloseButtons() {
  QToolBar* fileToolbar = frame_.containerToolbar(Container::FileToolbar);
  QAction* close = makeCopyItem(fileToolbar, "FileCloseBtn", FileClose, tr("Close"));
  if (close->icon().isNull())
    close->setIcon(frame_.frameWidget()->style()->standardIcon(QStyle::SP_DialogCloseButton));
  frame_.place(Container::FileToolbar, close);
  QToolBar* editorToolbar = frame_.containerToolbar(Container::EditorToolbar);
  QAction* smallClose = makeCopyItem(editorToolbar, "FileCloseSmallBtn", FileClose, tr("Close"));
  smallClose->setIcon(close->icon());
  editorToolbar->insertAction(editorToolbar->actions().value(0), smallClose);
}

void SaveCommands::updateItems(bool saveAllOn, const Document* document) {
  for (QAction* item : {FileSaveAll, FileSaveAllBtn})
    if (item) item->setEnabled(saveAllOn);
  if (!document) return;
  for (QAction* item : {FileSave, FileSaveBtn})
    if (item) item->setEnabled(document->isEditable());
}

// ---- Closing ----

int SaveCommands::closeDocument(QTabBar* tabs, Document* document, unsigned flags) {
  if (!programMayAct()) return 2;
  RuntimeState* state = appEngineState();
  // The tab strip (the current one by default), the document and its tab.
  if (!tabs) tabs = frame_.currentTabs();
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
      // The document comes to the front first, unless the tabs are rebuilt or another selection
      // is under way.
      const unsigned selectFlags = 0x1 | ((flags & 0x10) ? 0 : 0x2) | (flags & 0x1000) |
                                   ((flags & 0x2000) ? 0x40 : 0) | ((flags & 0x20) ? 0x4 : 0);
      const int rc = frame_.selectTab(tabs, document, selectFlags);
      const bool changedOnDisk = rc == 1 || (rc == 2 && frame_.checkFilesChangedOnDisk(1, nullptr) == 1);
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
      const int answer = showMessageBox(frame_.frameWidget(), nullptr, u"Orvane: Save Changes?",
                                        mb::kIconQuestion | mb::kSetForeground, instruction.c_str(), &box);
      if (answer == mb::kIdCancel) return 1;
      if (gone()) return 0;
      save = answer == 100 || answer == 102;
      saveAll = answer == 102;
    }
  }
  // The save; one that is cancelled or fails keeps the document open.
  if (save) {
    const int saved = frame_.saveFileTab(tabs, document, nullptr, 0);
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
  const unsigned deleteFlags =
      0x1 | ((flags & 0x10) ? 0x2 : 0) | ((flags & 0x20) ? 0x4 : 0) | (flags & 0x1000);
  DocumentTabs::DeleteTab(state->tabSets, document, state->openDocuments, deleteFlags);
  // The tab at the same place (or the last) follows a current tab that closed.
  if (!(flags & 0x10) && wasCurrent && tabs->count() > 0) {
    frame_.selectTabWithIndex(
        tabs, std::min(index, tabs->count() - 1),
        int(0x10000 | (flags & 0x1000) | ((flags & 0x2000) ? 0x40 : 0) | ((flags & 0x20) ? 0x4 : 0)));
  }
  // The status text, the tab strips and the interface.
  if (!(flags & (0x4 | 0x1000))) frame_.setStatusBarText(status.c_str(), 4);
  if (!(flags & 0x40)) frame_.UpdateTabControls();
  frame_.updateInterface(0x10);
  return result;
}

int SaveCommands::closeAllInStrip(QTabBar* tabs, unsigned flags) {
  if (!programMayAct()) return 2;
  ControlPairRecord* set = tabSetOf(tabs);
  if (!set) return reportFunctionError(-1, u"CloseAllTabFiles", u"tabinfo is NULL");
  if (!set->documents) return reportFunctionError(-2, u"CloseAllTabFiles", u"filearray is NULL");
  unsigned closeFlags =
      0x8011 | ((flags & 0x4) ? 0x2 : 0) | ((flags & 0x1) ? 0x40 : 0) | ((flags & 0x10) ? 0x10000 : 0);
  if (set->documents->inarray == 1) closeFlags &= 0x1005B;
  int result = 0;
  for (int i = int(set->documents->inarray) - 1; i >= 0; --i) {
    Document* document = tabDocument(tabs, i);
    if (!document) continue;
    const int rc = closeDocument(tabs, document, closeFlags);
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
  if (!(flags & 0x1)) frame_.UpdateTabControls();
  return result;
}

void SaveCommands::showFrontDocumentState() {
  if (!programMayAct()) return;
  frame_.updateDocumentStatusPanels(0x40, false, false);
  frame_.refreshMainCaption();
}

int SaveCommands::closeAllDocuments(int flagWord) {
  if (!programMayAct()) return 2;
  const unsigned flags = unsigned(flagWord);
  CursorStateGuard cursor(frame_.frameWidget(), CursorStateGuard::kScreenCursor);
  cursor.showWaitCursor();
  EditorSettings* settings = appSettings();
  if (settings && (settings->Flags40 & EditorSettings::kResultsWindow)) {
    const ResultsPane results = frame_.resultsPane();
    results.pages->setCurrentWidget(results.messagesSheet);
  }
  const bool helpTimerWasOn = frame_.dynamicHelpTimerEnabled();
  frame_.setDynamicHelpTimerEnabled(false);
  struct RestoreTimer {
    WindowFrame& frame;
    bool on;
    ~RestoreTimer() { frame.setDynamicHelpTimerEnabled(on); }
  } restoreTimer{frame_, helpTimerWasOn};
  RuntimeState* state = appEngineState();
  if (!state->tabSets) return reportFunctionError(-1, u"CloseALLFiles", u"tabinfoarray is NULL");
  int result = 0;
  if (state->tabSets->inarray > 0) {
    const unsigned tabFlags = (flags & 0x10) | ((flags & 0x2) ? 0x4 : 0) | ((flags & 0x8) ? 0x1 : 0);
    const int rc = closeAllInStrip(tabStripOf(state->tabSets->items[0]), tabFlags);
    result = (rc == 1 || rc < 0) ? 1 : 0;
  }
  if (!(flags & 0x8)) frame_.UpdateTabControls();
  // The results window follows the document now in front (the new empty one after all closed):
  // its views are filled afresh, never taken for those of a closed document.
  frame_.refreshResultsForDocument(nullptr, 0x27, 0);
  return result;
}

void SaveCommands::close() {
  RuntimeState* state = appEngineState();
  EditView* view = frame_.activeEditView();
  if (!state || !state->startupFinished.load() || !view) return;
  auto* tabs = qobject_cast<QTabBar*>(view->property("tag").value<QObject*>());
  if (!tabs) {
    reportFunctionError(0, u"getCurrentTabControl", u"retval is NULL");
    return;
  }
  closeDocument(tabs, tabDocument(tabs, -1), 0x1);
}

void SaveCommands::closeAll() {
  RuntimeState* state = appEngineState();
  if (!state || !state->startupFinished.load()) return;
  closeAllDocuments(0);
}

// ---- Exports ----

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
  CopyKeyFilter(SaveCommands* commands, bool tree) : QObject(commands), commands_(commands), tree_(tree) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride && isCtrlC(static_cast<QKeyEvent*>(event))) {
      event->accept();
      return true;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* view = qobject_cast<QTreeWidget*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    return tree_ ? commands_->messageTreeKeyPressed(view, key) : commands_->messageListKeyPressed(key);
  }

 private:
  SaveCommands* commands_;
  bool tree_;
};

}  // namespace

void SaveCommands::exportMessages(int flags) {
  // The current document and the tab strip its exports open in.
  Document* document = frame_.currentDocument();
  if (!document) return;
  QWidget* tabSet = frame_.currentTabs();
  // An export into a new tab would close the placeholder it is read from (the placeholder goes
  // once a real document arrives): the document exported stays open beside its export.
  if ((flags & (kLinks | kNewTab)) && (document->flags & Document::kPlaceholder))
    document->flags &= ~Document::kPlaceholder;
  // The links into a new tab.
  if (flags & kLinks) {
    NewFileTabRequest request;
    request.targetTabControl = tabSet;
    request.codePage = -1;  // a fresh request: the code page is found when saving
    const int rc = frame_.addNewFileTab(&request);
    if (rc < 0 || !request.newDocument) return;
    document->exportLinksText(request.newDocument, kLinkExportLinks |
                                                       ((flags & kBadLinks) ? kLinkExportBadOnly : 0u) |
                                                       ((flags & kCsv) ? kLinkExportCsv : 0u));
    editGoToLine(frame_.activeEditView(), 0, 0, 0);
  }
  // The messages, onto the clipboard or into a new tab.
  if (!(flags & (kClipboard | kSelectedOnly | kNewTab))) return;
  const int writerFlags = ((flags & kSelectedOnly) ? kMessageExportCurrent : 0) |
                          ((flags & kCsv) ? kMessageExportCsv : 0) | ((flags & kXml) ? kMessageExportXml : 0);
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
    const int rc = frame_.addNewFileTab(&request);
    if (rc < 0 || !request.newDocument) return;
    Document* target = request.newDocument;
    // A bare name: Save As proposes it in the last save folder.
    target->filePath.setString(name);
    target->hasFilePath = true;
    document->exportMessages(target, writerFlags | kNewTab);
    target->updateTabCaption(0);
    editGoToLine(frame_.activeEditView(), 0, 0, 0);
  }
  if (!(flags & kSelectedOnly)) setFocusIfAllowed(frame_.activeEditView());
  if (flags & kNewTab) saveAs();
}

void SaveCommands::copyMessages() {
  exportMessages(0x02);
}
void SaveCommands::copyMessagesAsCsv() {
  exportMessages(0x22);
}
void SaveCommands::copyMessagesAsXml() {
  exportMessages(0x06);
}
void SaveCommands::copySelectedMessage() {
  exportMessages(0x08);
}
void SaveCommands::saveMessages() {
  exportMessages(0x40);
}
void SaveCommands::saveMessagesAsCsv() {
  exportMessages(0x60);
}
void SaveCommands::saveMessagesAsXml() {
  exportMessages(0x44);
}
void SaveCommands::exportLinks() {
  exportMessages(0x01);
}
void SaveCommands::exportBadLinks() {
  exportMessages(0x11);
}
void SaveCommands::exportLinksAsCsv() {
  exportMessages(0x21);
}

bool SaveCommands::messageListKeyPressed(QKeyEvent* event) {
  if (!event || !isCtrlC(event)) return false;
  exportMessages(0x08);
  return true;
}

bool SaveCommands::messageTreeKeyPressed(QTreeWidget* view, QKeyEvent* event) {
  if (!event) return false;
  // Enter goes to the message's place and gives the editor the focus; the key goes on to the tree.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    frame_.jumpToMessageFromView(view, 2);
    return false;
  }
  if (!(isCtrlC(event) || event->text() == QString(QChar(3)))) return false;
  exportMessages(0x08);
  return true;
}

void SaveCommands::makeExportItems(QMenu* resultsTabsPopup) {
  // An item of a submenu, or (menu null) one the results menu places.
  auto add = [this](QMenu* menu, const char* name, const QString& text, const QString& hint) {
    auto* item = new QAction(text, frame_.frameWidget());
    item->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) {
      item->setStatusTip(hint);
      item->setToolTip(hint);
    }
    if (menu) menu->addAction(item);
    return item;
  };
  // A submenu whose own item (its drop-down part) runs a command too.
  auto submenu = [this](const char* name, const QString& text, const QString& hint) {
    auto* menu = new QMenu(text, frame_.frameWidget());
    menu->setObjectName(QString::fromLatin1(name));
    QAction* item = menu->menuAction();
    item->setStatusTip(hint);
    item->setToolTip(hint);
    return menu;
  };
  const QString copyHint =
      tr("Copy messages to clipboard so you can paste them into an email or other text document.");
  const QString selectedHint = tr("Copy only the selected message to the clipboard (as text).");

  ResultsPopupCopyToClipboard =
      submenu("ResultsPopupCopyToClipboard", tr("Copy Messages to Clipboard"), copyHint);
  connect(ResultsPopupCopyToClipboard->menuAction(), &QAction::triggered, this, &SaveCommands::copyMessages);
  QAction* item = add(ResultsPopupCopyToClipboard, "ResultsPopupCopyToClipboardInCSV", tr("As &CSV"),
                      tr("Copy messages to clipboard in CSV (Comma Separated Values) format."));
  connect(item, &QAction::triggered, this, &SaveCommands::copyMessagesAsCsv);
  item = add(ResultsPopupCopyToClipboard, "ResultsPopupCopyToClipboardInText", tr("As &Text"), copyHint);
  connect(item, &QAction::triggered, this, &SaveCommands::copyMessages);
  item = add(ResultsPopupCopyToClipboard, "ResultsPopupCopyToClipboardInXML", tr("As &XML"),
             tr("Copy messages to clipboard in XML format."));
  connect(item, &QAction::triggered, this, &SaveCommands::copyMessagesAsXml);
  ResultsPopupCopyToClipboard->addSeparator()->setObjectName(QStringLiteral("SpTBXSeparatorItem4"));
  item = add(ResultsPopupCopyToClipboard, "ResultsPopupCopySelectedToClipboardInText", tr("&Selected Only"),
             selectedHint);
  connect(item, &QAction::triggered, this, &SaveCommands::copySelectedMessage);

  ResultsPopupSaveToFile = submenu("ResultsPopupSaveToFile", tr("Save Messages to File"),
                                   tr("Save (export) the validation messages to a file."));
  connect(ResultsPopupSaveToFile->menuAction(), &QAction::triggered, this, &SaveCommands::saveMessages);
  item = add(ResultsPopupSaveToFile, "ResultsPopupSaveToFileAsCSV", tr("As &CSV"), QString());
  connect(item, &QAction::triggered, this, &SaveCommands::saveMessagesAsCsv);
  item = add(ResultsPopupSaveToFile, "ResultsPopupSaveToFileAsText", tr("As &Text"), QString());
  connect(item, &QAction::triggered, this, &SaveCommands::saveMessages);
  item = add(ResultsPopupSaveToFile, "ResultsPopupSaveToFileAsXML", tr("As &XML"), QString());
  connect(item, &QAction::triggered, this, &SaveCommands::saveMessagesAsXml);
  ResultsPopupSaveToFile->addSeparator()->setObjectName(QStringLiteral("SpTBXSeparatorItem22"));
  item =
      add(ResultsPopupSaveToFile, "ResultsPopupSaveToFileSelectedOnly", tr("&Selected Only"), selectedHint);
  connect(item, &QAction::triggered, this, &SaveCommands::copySelectedMessage);

  ResultsPopupExportLinksAll =
      add(nullptr, "ResultsPopupExportLinksAll", tr("E&xport Links to Text (all)"),
          tr("Create a text document with all the links, one per line. Allows easy cutting, pasting, and "
             "printing of links."));
  connect(ResultsPopupExportLinksAll, &QAction::triggered, this, &SaveCommands::exportLinks);
  ResultsPopupExportLinksBad = add(
      nullptr, "ResultsPopupExportLinksBad", tr("Export Links to Text (bad)"),
      tr("Create a text document with only the bad links, one per line. Allows easy cutting, pasting, and "
         "printing of links."));
  connect(ResultsPopupExportLinksBad, &QAction::triggered, this, &SaveCommands::exportBadLinks);
  ResultsPopupExportLinksCSVAll =
      add(nullptr, "ResultsPopupExportLinksCSVAll", tr("Export Links to CSV (all)"),
          tr("Create a text document in CSV format with all fields and links, one link per line."));
  connect(ResultsPopupExportLinksCSVAll, &QAction::triggered, this, &SaveCommands::exportLinksAsCsv);

  // The results window's pop-up menu offers the copy and save submenus.
  if (resultsTabsPopup) {
    resultsTabsPopup->addMenu(ResultsPopupCopyToClipboard);
    resultsTabsPopup->addMenu(ResultsPopupSaveToFile);
  }

  const ResultsPane results = frame_.resultsPane();
  auto* lists = new CopyKeyFilter(this, false);
  for (QTreeWidget* view : {results.messagesList, results.errorsList, results.warningsList, results.lineList})
    if (view) view->installEventFilter(lists);
  auto* trees = new CopyKeyFilter(this, true);
  for (QTreeWidget* view : {results.groupedTree, results.accessibilityTree, results.stylesTree})
    if (view) view->installEventFilter(trees);
}
