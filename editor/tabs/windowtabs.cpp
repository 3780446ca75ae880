// The window's document tabs, opening: the one road by which a document comes into being (the
// checks of the program's own temporary files, target lists, binary and unknown files, the
// already-open lookup, downloads, loading with its retry box), and the placeholder that keeps every
// tab set from being empty.
#include <QApplication>
#include <QTabBar>
#include <QTemporaryFile>

#include <fcntl.h>
#include <unistd.h>

#include "app/deferredcommands.h"
#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/errorreporters.h"
#include "app/filetypes.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "core/filestorew.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/webrequest.h"
#include "editor/documenttabs.h"
#include "editor/files/filecommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "platform/utf8text.h"

namespace {

bool programReady() { return programMayAct(); }

char16_t lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (lower(text[i]) != prefix[i]) return false;
  return true;
}

bool containsNoCase(std::u16string_view text, std::u16string_view part) {
  if (part.size() > text.size()) return false;
  for (size_t i = 0; i + part.size() <= text.size(); ++i)
    if (startsWithNoCase(text.substr(i), part)) return true;
  return false;
}

bool equalsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// The program's own temporary files: a path component beginning "~orv_", any case.
bool isOwnTemporaryFile(std::u16string_view name) { return containsNoCase(name, u"/~orv_"); }

std::u16string fileNamePart(std::u16string_view path) {
  const size_t slash = path.rfind(u'/');
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

std::u16string extensionOf(std::u16string_view path) {
  const std::u16string name = fileNamePart(path);
  const size_t dot = name.rfind(u'.');
  return dot == std::u16string::npos ? std::u16string() : name.substr(dot + 1);
}

// The document type a name suggests: the file-type table's extensions first, then the HTML list;
// 7 for an unknown extension, 10 for none.
int documentTypeFromFileName(std::u16string_view name) {
  const std::u16string extension = extensionOf(name);
  if (extension.empty()) return 10;
  if (RuntimeState* state = appEngineState(); state && state->fileTypes) {
    for (uint32_t i = 0; i < state->fileTypes->inarray; ++i) {
      FileTypeEntry* entry = state->fileTypes->items[i];
      if (!entry || entry->fileType <= 0) continue;
      std::u16string_view list = entry->fileExtensions.view();
      for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(u',', start);
        if (end == std::u16string_view::npos) end = list.size();
        if (equalsNoCase(list.substr(start, end - start), extension)) return entry->fileType;
        start = end + 1;
      }
    }
  }
  return documentTypeFromExtension(StrStoreW(extension.c_str()));
}

// A name quoted for a box whose content is shown as written: backslash, n keeps its backslash.
std::u16string quotedForBox(std::u16string_view name) {
  std::u16string out = u"\"";
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == u'\\' && i + 1 < name.size() && name[i + 1] == u'n') out += u'\\';
    out += name[i];
  }
  return out + u"\"";
}

// The "-b0x" command with the name in the queue's own quoting.
std::u16string targetListCommand(const std::u16string& name) { return u"-b0x " + quoteCommandWord(name); }

// Result of a custom button: 100 + its position in the order added.
int buttonResult(const MessageBoxRequest& request, const char16_t* caption) {
  if (!request.buttons) return -1;
  for (uint32_t i = 0; i < request.buttons->inarray; ++i)
    if (request.buttons->items[i] && request.buttons->items[i]->text.view() == std::u16string_view(caption))
      return mb::kIdFirstCustom + int(i);
  return -1;
}

StrStoreW encodingNote(Document* document) {
  StrStoreW note(0, size_t(0));
  document->getEncodingName(note, 11);
  return note;
}

}  // namespace

WindowTabs::WindowTabs(MainWindow& window) : window_(window) {}

int WindowTabs::addNewFileTab(NewFileTabRequest* request) {
  // Nothing without a request or while the program cannot act.
  if (!request || !programReady()) return 3;
  RuntimeState* state = appEngineState();
  // Whether the editor takes the focus, and the flags the tab selection gets.
  focusEditorOnTabChange = !(request->flags & 0x4000);
  const unsigned selectFlags = (request->flags & 0x1000) | ((request->flags & 0x100) ? 4 : 0) | ((request->flags & 0x80) ? 0x40 : 0);
  // The name to open; a request that brings its web options is a download.
  bool download = false;
  std::u16string address;
  bool hasName = request->hasFileName && !(request->flags & 0x20);
  const std::u16string name = hasName ? request->fileName : std::u16string();
  if ((request->flags & 0x20) && request->webOptions) download = true;
  // The program's own temporary files open only when the user says so.
  if (hasName && isOwnTemporaryFile(name)) {
    const std::u16string content = u"This appears to be a Orvane temporary file.\\n\\nThe file is " + quotedForBox(name) + u".";
    if (showMessageBox(&window_, content.c_str(), u"Orvane: Open this Document?", mb::kQuestionBox,
                       u"Open this file anyway?", nullptr) != mb::kIdYes)
      return 4;
  }
  // A web address given as the name is downloaded.
  if (hasName && (request->flags & 0x10) && (startsWithNoCase(name, u"http:") || startsWithNoCase(name, u"https:"))) {
    download = true;
    address = name;
  }
  // Already open: its tab comes to the front.
  if (!download && hasName && !name.empty()) {
    for (uint32_t i = 0; state->openDocuments && i < state->openDocuments->inarray; ++i) {
      auto* open = dynamic_cast<Document*>(state->openDocuments->items[i]);
      if (!open || !open->hasFilePath || open->filePath.view() != name) continue;
      auto* tabs = qobject_cast<QTabBar*>(window_.getCurrentTabControl());
      if (!(request->flags & 0x200) && tabsReady && tabSelectionDepth <= 0) {
        ++tabSelectionDepth;
        const int rc = selectTabWork(tabs, open, selectFlags | 2);
        --tabSelectionDepth;
        if (rc < 0) return -3;
      }
      if (focusEditorOnTabChange && window_.activeEditView_) window_.activeEditView_->setFocus();
      if (!(request->flags & 0x1000)) {
        StrStoreW title(0, size_t(0));
        open->getQuotedTitle(title, 1);
        std::u16string text = u"Already opened: " + title.toU16String() + encodingNote(open).toU16String();
        window_.setStatusBarText(text.c_str(), 4);
      }
      return 0;
    }
  }
  // A download into a unique file of this instance's temporary folder.
  if (download) {
    QTemporaryFile local(QString::fromStdU16String(state->tempFolder.toU16String() + u"/QELAddNewHTTP-XXXXXX.txt"));
    local.setAutoRemove(false);
    if (!local.open()) {
      // Nothing can be received without its file: say which and why, and fetch nothing.
      const std::u16string content = u"Cannot create the temporary file that receives the document (" +
                                     local.errorString().toStdU16String() + u"): " +
                                     state->tempFolder.toU16String();
      window_.setStatusBarText(content.c_str(), 2);
      showMessageBox(&window_, content.c_str(), u"Orvane: Open From The Web Failed", mb::kErrorBox, u"Failed.",
                     nullptr);
      return -9;
    }
    const std::u16string localName = local.fileName().toStdU16String();
    local.close();
    std::unique_ptr<WebRequest> own;
    WebRequest* options = request->webOptions;
    if (!options) {
      own = std::make_unique<WebRequest>();
      options = own.get();
      options->setUrl(address);
    }
    options->downloadFile.setString(localName.c_str());
    options->downloadFlags = 2;  // open the result in a new tab
    const int rc = downloadDocumentFromWeb(options);
    if (rc < 0) {
      ::unlink(local.fileName().toLocal8Bit().constData());
      if (!own && request->flags & 0x20) {
        delete request->webOptions;
        request->webOptions = nullptr;
      }
      return -9;
    }
    if (own)
      window_.fileCommands().pendingDownloads.push_back(std::move(own));
    else if (request->flags & 0x20)
      window_.fileCommands().pendingDownloads.emplace_back(options);  // ownership passed to this call
    return 0;
  }
  // Checks for a file that is not open: target lists, binary files and unknown types.
  bool targetListAsked = false;
  if (hasName && !(request->flags & 0x8)) {
    const int type = documentTypeFromFileName(name);
    const EditorOptionsRecord* options = appEditorOptions();
    const bool goOn = type == 7 || (type == 10 && (!options || options->NoExtensionFileTypeID.isEmpty()));
    if (goOn) {
      const std::u16string extension = extensionOf(name);
      bool open = false;
      if (equalsNoCase(extension, u"lst")) {
        const int answer = showMessageBox(
            &window_,
            u"The file extension indicates that this may be a Batch Wizard target list.\\n\\nWould "
            u"you like to open this file in the Batch Wizard?",
            u"Orvane: Open in Batch Wizard?", mb::kQuestionBox, u"Open this file in the Batch Wizard?",
            nullptr);
        if (answer == mb::kIdYes) {
          RuntimeState::postCommand(state, targetListCommand(name).c_str(), 0);
          return 3;
        }
        // Only No goes on towards the editor; a box backed out of (Escape, its close button)
        // opens the file nowhere.
        if (answer != mb::kIdNo) return 1;
        targetListAsked = true;
      }
      if (containsNoCase(name, u"temporary internet files") && !name.empty() && name.back() == u']') {
        request->flags |= 0x2;
        open = true;
      }
      auto refuse = [&](const std::u16string& instruction) {
        MessageBoxRequest box;
        box.setFooterInfo(u"The editor is designed for editing text-based files only.", 0);
        showMessageBox(&window_, u"", u"Orvane: Cannot Open in Editor", mb::kInformationBox, instruction.c_str(),
                       &box);
        return 1;
      };
      static const char16_t* const kBinary[] = {u"exe", u"dll", u"gif", u"png", u"bmp",
                                                u"bin", u"dat", u"dsk", u"raw", u"jpg"};
      if (!open)
        for (const char16_t* binary : kBinary)
          if (equalsNoCase(extension, binary))
            return refuse(u"Cannot open files of type \"" + extension + u"\" in the editor.");
      if (!open) {
        unsigned kind = 0;
        if (detectFileKind(name.c_str(), &kind)) open = true;
        else if (kind & 0x01) return refuse(u"Cannot open binary files in the editor.");
      }
      if (!open) {
        MessageBoxRequest box;
        box.verificationText = new StrStoreW(u"Open 'File Types' options page");
        std::u16string content;
        if (!targetListAsked) {
          content = u"The file " + quotedForBox(fileNamePart(name)) + u" does not have a recognizable file type.\\n\\n";
          box.setFooterInfo(u"You can add your own recognizable file types using the 'File Types' page at "
                            u"'Options->Editor Options' to avoid this message in the future.",
                            0);
        }
        content += u"Would you like to open this file in the editor anyway?";
        const int answer = showMessageBox(&window_, content.c_str(), u"Orvane: Open in Editor?", mb::kQuestionBox,
                                          u"Open in editor?", &box);
        if (box.verifyState & 1) RuntimeState::postCommand(state, u"-EditorOptionsOpenFileTypesPage", 0);
        if (answer != mb::kIdYes) return 1;
      }
    }
  }
  // The target tab strip and its set.
  QWidget* target = request->targetTabControl;
  if (!target) target = window_.getCurrentTabControl();
  if (!target) {
    reportFunctionError(0, u"getCurrentTabControl", u"retval is NULL");
    return reportFunctionError(-8, u"AddNewFileTab", u"cannot get TabControl");
  }
  request->targetTabControl = target;
  auto* tabs = qobject_cast<QTabBar*>(target);
  ControlPairRecord* set = tabSetOf(target);
  if (!set || !tabs) return reportFunctionError(-7, u"AddNewFileTab", u"tabinfo is NULL");
  AppOwnedList* documents = set->documents;
  // The document.
  auto* document = new Document(tabs);
  if (request->codePage == -1)
    document->flags |= Document::kDetectCodePage;
  else
    document->saveCodePage = document->codePage = request->codePage;
  document->saveFilterIndex = request->filterIndex;
  if (request->hasDocumentName) document->setFileName(request->documentName.c_str(), true);
  request->newDocument = document;
  if ((request->flags & 0x4) && request->webOptions) {
    document->webOptions.reset(request->webOptions);
    request->webOptions = nullptr;
  }
  if ((request->flags & 0x80) && document->editDocument) document->editDocument->setReadOnly(true);
  if (request->flags & 0x2000) document->flags |= Document::kPlaceholder;
  document->messagesView = window_.ResultsListView;
  document->tagCountView = window_.TagCountListView;
  document->linksView = window_.LinksListView;
  document->lineMessagesView = window_.ResultsLineListView;
  if (request->flags & 0x2)
    document->documentType = 1;
  else if (request->flags & 0x20000)
    document->documentType = 13;
  else if (request->documentType)
    document->documentType = request->documentType;
  // The assigned type is what the opener asked for: deciding the type keeps it for a document
  // without a name.
  if (document->documentType) document->secondaryType = document->documentType;
  auto addToArray = [&] {
    if (documents && documents->add(document) >= 0) return true;
    deleteDocument(document);
    request->newDocument = nullptr;
    return false;
  };
  // Content: the given text, or the file read from disk.
  std::u16string status;
  if (!hasName) {
    // The text a new document is made with is where its history begins: Undo never takes it away.
    if (!request->text.empty() && document->editDocument) {
      document->editDocument->setText(request->text);
      document->editDocument->clearUndo();
    }
    if (!request->path.empty()) {
      document->filePath.setString(request->path.c_str());
    }
    if (!document->documentType) document->documentType = 1;
    if (!addToArray()) return reportFunctionError(-2, u"AddNewFileTab", u"addPointerEx() failed");
    // Deciding the type gives the text its scheme and the document its row in the open list.
    document->updateDocumentType();
    setFileSaved(document);
  } else {
    if (!(request->flags & 0x1)) {
      document->filePath.setString(name.c_str());
      document->hasFilePath = !name.empty();
    }
    // Reading with retries.
    bool cancelAll = false, gaveUp = false;
    for (;;) {
      DocumentLoadRequest load;
      load.fileName = name;
      load.owner = document;
      const int loaded = document->loadFromFile(load);
      if (loaded >= 0) {
        if (!addToArray()) return reportFunctionError(-2, u"AddNewFileTab", u"addPointerEx() failed");
        if (!document->documentType) document->documentType = documentTypeFromFileName(name);
        if (request->flags & 0x1) {
          document->hasFilePath = false;
          if (request->flags & 0x800)
            setFileSaved(document);
          else
            setFileChanged(document);
          status = u"Opened";
        } else {
          document->hasFilePath = true;
          document->setFileTime(name.c_str());
          setFileSaved(document);
          if (!(request->flags & 0x400)) window_.rememberRecentFile(name.c_str(), document->codePage);
          StrStoreW title(0, size_t(0));
          document->getQuotedTitle(title, 1);
          status = u"Opened " + title.toU16String();
        }
        // The text is coloured by its scheme from the start, and the open list shows its parser.
        document->updateDocumentType();
        status += encodingNote(document).toU16String();
        break;
      }
      // The error box.
      const bool encodingProblem = loaded == -4;
      const bool tooLarge = loaded == kLoadTooLarge;
      MessageBoxRequest box;
      std::u16string content = tooLarge ? u"Cannot open " + quotedForBox(name) + u" because it is too large."
                                        : u"An error occurred trying to open " + quotedForBox(name) + u".";
      if (!document->fileErrorText.isEmpty()) content += u"\\n\\nMore info: " + document->fileErrorText.toU16String();
      EditorSettings* settings = appSettings();
      bool offerRemove = false;
      if ((request->flags & 0x8000) && settings) {
        for (uint32_t i = 0; i < settings->Reopen.inarray && !offerRemove; ++i)
          offerRemove = settings->Reopen.items[i] && equalsNoCase(settings->Reopen.items[i]->text.view(), name);
      }
      unsigned type;
      if (encodingProblem) {
        type = mb::kIconError | mb::kSetForeground;
        box.setFooterInfo(u"Because an encoding problem was found, this document cannot be safely opened.", 0);
        box.flags = 0x1;
      } else if (tooLarge) {
        // Trying again cannot help: the size is the reason.
        type = mb::kIconError | mb::kSetForeground;
        box.flags = 0x1;
      } else {
        type = mb::kIconQuestion | mb::kSetForeground;
        box.addButton(u"&Try Again");
        box.setFooterInfo(u"The document may not exist or it may have been renamed, deleted, moved, or temporarily "
                          u"locked by another program.",
                          0);
        box.flags = 0x19;
      }
      if (offerRemove) box.addButton(u"&Remove from List");
      if (request->flags & 0x10000) {
        box.addButton(u"Cancel Opening &All");
        box.addButton(u"&Cancel Opening This");
        box.flags &= ~0x8u;
      }
      const int answer = showMessageBox(
          &window_, content.c_str(), u"Orvane: Error Opening File", type,
          offerRemove ? u"Can't open document from the recent files list." : u"Can't open this document.",
          &box);
      if (answer >= mb::kIdFirstCustom && answer == buttonResult(box, u"&Try Again")) continue;
      if (answer >= mb::kIdFirstCustom && answer == buttonResult(box, u"Cancel Opening &All")) {
        status = u"Canceled opening all documents.";
        cancelAll = true;
      } else if (answer >= mb::kIdFirstCustom && answer == buttonResult(box, u"&Remove from List") && settings) {
        for (uint32_t i = 0; i < settings->Reopen.inarray; ++i) {
          if (settings->Reopen.items[i] && equalsNoCase(settings->Reopen.items[i]->text.view(), name)) {
            settings->Reopen.removeAt(i);
            break;
          }
        }
        window_.fileCommands().buildRecentFilesMenu();
      }
      gaveUp = true;
      deleteDocument(document);
      request->newDocument = nullptr;
      if (window_.activeEditView_) window_.activeEditView_->setFocus();
      break;
    }
    // The outcome on the status bar; a cancelled or failed open ends here.
    if (!(request->flags & 0x1000) && !status.empty()) window_.setStatusBarText(status.c_str(), 4);
    if (cancelAll) return 5;
    if (gaveUp) return -6;
  }
  // The document's tab.
  if (DocumentTabs::AddNewTabNew(state->tabSets, documents, document) < 0)
    return reportFunctionError(-11, u"AddNewFileTab", u"tabinfoclass::AddNewTabNew() failed");
  // The new tab comes to the front unless the opener says not to.
  if (!(request->flags & 0x200) && tabsReady && tabSelectionDepth <= 0) {
    ++tabSelectionDepth;
    const int rc = selectTabWork(tabs, document, selectFlags);
    --tabSelectionDepth;
    if (rc < 0) return -3;
  }
  // The placeholder goes once a real document arrives.
  if (tabs->count() == 2 && documents && documents->inarray > 0) {
    auto* first = dynamic_cast<Document*>(documents->items[0]);
    if (first && first != document && (first->flags & Document::kPlaceholder)) {
      if (first->editDocument && first->editDocument->modified())
        first->flags &= ~Document::kPlaceholder;
      else
        window_.frame().closeDocumentTab(tabs, first, 4 | (request->flags & 0x1000) | ((request->flags & 0x100) ? 0x20 : 0));
    }
  }
  // The Open Documents panel's count.
  window_.updateInterface(0x10);
  // Validation after opening, when the settings or the opener ask for it.
  if (!(request->flags & 0xC0)) {
    EditorSettings* settings = appSettings();
    if (((settings && (settings->Flags2V45 & 0x2)) || (request->afterOpening & 1)) && document->isValidatable()) {
      window_.repaint();
      window_.validate(nullptr, document, -1, 2);
    }
  }
  // Once started, the window shows and the editor takes the focus.
  if (state->startupFinished.load() && focusEditorOnTabChange) {
    window_.show();
    if (window_.activeEditView_) window_.activeEditView_->setFocus();
  }
  return 0;
}

int WindowTabs::updateTabControls() {
  if (!programReady()) return 1;
  RuntimeState* state = appEngineState();
  if (!state->tabSets || state->tabSets->inarray == 0)
    return reportFunctionError(-1, u"UpdateTabControls", u"no tabs in tabinfoarray");
  bool opened = false;
  for (uint32_t i = 0; i < state->tabSets->inarray; ++i) {
    QTabBar* tabs = tabStripOf(state->tabSets->items[i]);
    if (!tabs || tabs->count() > 0 || state->shuttingDown.load()) continue;
    NewFileTabRequest request;
    request.targetTabControl = tabs;
    request.codePage = -1;
    request.flags = 0x2100;
    const int rc = addNewFileTab(&request);
    if (rc < 0) return rc;
    opened = true;
    if (state->startupFinished.load() && window_.activeEditView_) window_.activeEditView_->setFocus();
  }
  if (opened) {
    std::u16string caption;
    if (window_.updateMainCaption(&caption)) window_.setWindowTitle(QString::fromStdU16String(caption));
  }
  return 0;
}

void WindowTabs::openDocument(const StrStoreW& pathOrUrl, uint32_t afterOpen) {
  // The queue's documents: web addresses are downloaded.
  NewFileTabRequest request;
  request.codePage = -1;
  request.flags = 0x10;
  request.hasFileName = true;
  request.fileName = pathOrUrl.toU16String();
  request.afterOpening = (afterOpen & kAfterOpenValidate) ? 1 : 0;
  addNewFileTab(&request);
}
