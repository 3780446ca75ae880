// Changes on disk and reloading: comparing the current or every open document with its file, the
// reload question and the warning for a vanished file, reloading one document or all of them, and
// the File menu's Reload and Reload All commands. The user's answers travel between the calls of
// one pass in the caller's out-flags word.
#include <QTabBar>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "editor/mainwindow.h"

namespace {

// Settings read here.
constexpr uint32_t kCheckAllDocuments = 0x8000;      // Flags5
constexpr uint32_t kRevalidateOnReload = 0x20000000;  // Flags2V45

// Bits of the out-flags word.
constexpr uint32_t kOutReloadWithoutPrompt = 0x01;
constexpr uint32_t kOutCanceled = 0x04;
constexpr uint32_t kOutReloaded = 0x08;
constexpr uint32_t kOutNoMorePrompts = 0x10;

std::u16string quotedTitle(Document* document) {
  StrStoreW title(0, size_t(0));
  return document->getQuotedTitle(title, 1).toU16String();
}

}  // namespace

int MainWindow::checkFilesChangedOnDisk(int flags, uint32_t* outFlags) {
  if (!programMayAct()) return 3;
  EditorSettings* settings = appSettings();
  RuntimeState* state = appEngineState();
  Document* current = currentDocument();
  // A pass of reloadAllDocuments has just tested the document; the prompt must see the change.
  const int testFlags = 1 | (reloadAllInProgress ? Document::kTestNow : 0);
  Document* document = nullptr;
  int answer = 0;
  if ((flags & 0x40) && settings && (settings->Flags5 & kCheckAllDocuments)) {
    AppOwnedList* documents = state->openDocuments;
    for (uint32_t i = 0; documents && i < documents->inarray; ++i) {
      auto* candidate = dynamic_cast<Document*>(documents->items[i]);
      if (!candidate) continue;
      answer = candidate->hasFileChangedOnDisk(testFlags);
      if (answer == 1 || answer == 2) {
        document = candidate;
        break;
      }
    }
    if (!document) return 0;
  } else {
    if (!current || !current->hasFilePath) return 0;
    flags &= ~0x40;
    document = current;
    answer = document->hasFileChangedOnDisk(testFlags);
  }
  if (answer == 2) {
    const std::u16string content = u"Warning! Document " + quotedTitle(document) +
                                   u" appears to no longer exist.\\n\\nIt may have been deleted, renamed, moved.\\n\\nIf "
                                   u"this is a document on a networked drive then the network connection may have failed.";
    showMessageBox(this, content.c_str(), u"Orvane: Warning", mb::kIconWarning | mb::kSetForeground,
                   u"Warning! Document gone.", nullptr);
    return 0;
  }
  if (answer != 1) return 0;
  if (flags & 0x01) return 1;
  if (outFlags && (*outFlags & kOutReloadWithoutPrompt)) {
    *outFlags |= kOutReloaded;
    reloadDocument(document, 0);
    return 2;
  }
  const EditorOptionsRecord* options = appEditorOptions();
  const int action = options ? options->DocChangeAction : 1;
  if (action == 2) {
    if (outFlags) *outFlags |= kOutReloaded;
    reloadDocument(document, 0);
    return 2;
  }
  if (action != 1) {
    // Neither prompt nor reload: the change is taken as seen.
    document->setFileTime(document->filePath.c_str());
    return 0;
  }
  // The question. Custom buttons answer 100 + their position.
  MessageBoxRequest box;
  box.flags = MessageBoxRequest::kRemoveOk;
  box.addButton(u"&Yes");
  box.addButton(u"&No");
  int next = mb::kIdFirstCustom + 2;
  int reloadAllId = -1, noPromptsId = -1;
  if ((flags & 0x06) && !(flags & 0x40)) {
    box.addButton(u"Reload &All");
    reloadAllId = next++;
  }
  if (flags & 0x20) {
    box.addButton(u"Reload All (No &Prompts)");
    noPromptsId = next++;
  }
  if (flags & 0x50) box.flags |= MessageBoxRequest::kAddCancel;
  const std::u16string content = u"Document " + quotedTitle(document) + u" has changed on disk. Reload?";
  bool switched = false;
  if (document != current && tabsReady) {
    ++tabSelectionDepth;
    selectTabWork(nullptr, document, 0x8005);
    --tabSelectionDepth;
    switched = true;
  }
  const int pressed = showMessageBox(this, content.c_str(), u"Orvane: Reload Document?",
                                     mb::kIconQuestion | mb::kSetForeground, u"Reload document?", &box);
  int result = 0;
  bool reloadThis = false, pass = false, noPrompts = false;
  if (pressed == mb::kIdCancel) {
    // The stored time stays: the next check asks again.
    if (outFlags) *outFlags |= kOutCanceled;
  } else if (pressed == mb::kIdFirstCustom) {
    reloadThis = true;
    pass = flags & 0x40;
  } else if (pressed == reloadAllId) {
    if (outFlags) *outFlags |= kOutReloadWithoutPrompt;
    reloadThis = true;
    pass = flags & 0x44;
  } else if (pressed == noPromptsId) {
    if (outFlags) *outFlags |= kOutReloadWithoutPrompt | kOutNoMorePrompts;
    reloadThis = true;
    noPrompts = true;
    pass = flags & 0x44;
  } else {
    // "&No": the change is taken as seen and not asked about again.
    document->setFileTime(document->filePath.c_str());
    pass = flags & 0x40;
  }
  if (reloadThis) {
    if (outFlags) *outFlags |= kOutReloaded;
    reloadDocument(document, switched ? 0x08 : 0);
    result = 2;
  }
  if (pass) reloadAllDocuments(nullptr, 0x01 | (noPrompts ? 0 : 0x04) | (switched ? 0x08 : 0) | (reloadThis ? 0x02 : 0));
  if (switched && tabsReady && current) {
    ++tabSelectionDepth;
    selectTabWork(nullptr, current, 0x8001);
    --tabSelectionDepth;
  }
  return result;
}

int MainWindow::reloadDocument(Document* document, int flags) {
  if (!document) return 1;
  if (!document->canReload()) {
    showMessageBox(this, u"This document cannot be reloaded.", u"Orvane: Can't Reload",
                   mb::kIconWarning | mb::kSetForeground, u"Can't reload document.", nullptr);
    return 2;
  }
  if (document->flags & Document::kBrowserSource) {
    setStatusBarText(u"Reloading/refreshing source from the integrated web browser.", 0);
    WBRefreshBtnClick(nullptr);
    return 5;
  }
  if (document->editDocument && document->editDocument->modified()) {
    MessageBoxRequest box;
    box.flags = MessageBoxRequest::kRemoveOk | ((flags & 0x01) ? MessageBoxRequest::kAddCancel : 0);
    box.addButton(u"&Reload");
    box.addButton(u"Do&n't Reload");
    box.defaultButton = mb::kIdFirstCustom;
    box.setFooterWarning(u"The changes will be lost if the document is reloaded.", 0);
    const std::u16string content = u"Lose changes and reload " + quotedTitle(document) + u"?";
    if (tabsReady) {
      ++tabSelectionDepth;
      selectTabWork(nullptr, document, 0x8007);
      --tabSelectionDepth;
    }
    const int pressed = showMessageBox(this, content.c_str(), u"Orvane: Reload Document?",
                                       mb::kIconQuestion | mb::kSetForeground, u"Reload document?", &box);
    if (pressed == mb::kIdFirstCustom + 1) return 3;
    if (pressed != mb::kIdFirstCustom) return 4;
  }
  const bool hadResult = document->getInfo(3) != 0;
  const int loaded = document->reloadFromFile();
  if (loaded < 0) {
    std::u16string text = u"Error reloading " + quotedTitle(document) + u".";
    text += loaded == -2 ? u" Could not reload from the web." : u" The document may have been renamed, deleted, or moved.";
    showMessage(text.c_str(), u"Orvane: Error", 1, u"Can't reload document.", nullptr);
  } else {
    EditDocument* edit = document->editDocument;
    updateDocumentStatusPanels(4, edit ? !edit->modified() : true, edit ? edit->readOnly() : false);
    StrStoreW encoding(0, size_t(0));
    const std::u16string status =
        u"Reloaded " + quotedTitle(document) + document->getEncodingName(encoding, 11).toU16String();
    EditorSettings* settings = appSettings();
    if (hadResult && settings && (settings->Flags2V45 & kRevalidateOnReload))
      validate(nullptr, document, -1, 2 | (flags & 0x08));
    setStatusBarText(status.c_str(), 4);
  }
  updateMainCaption(nullptr, nullptr);
  return 0;
}

void MainWindow::reloadAllDocuments(QObject*, int flags) {
  RuntimeState* state = appEngineState();
  if (!state || !state->startupFinished.load()) return;
  Document* previous = currentDocument();
  reloadAllInProgress = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{reloadAllInProgress};
  const bool prompting = (flags & 0x01) && (flags & 0x04);
  unsigned selection = prompting ? 0x608006 : 7;
  unsigned count = 0;
  bool canceled = false;
  AppOwnedList* documents = state->openDocuments;
  for (uint32_t i = 0; documents && i < documents->inarray; ++i) {
    auto* document = dynamic_cast<Document*>(documents->items[i]);
    if (!document || !document->canReload()) continue;
    if ((flags & 0x01) && document->hasFileChangedOnDisk(0) != 1) continue;
    uint32_t out = 0;
    // Its tab is shown; a selection already under way lets it through only with 0x8000.
    if (tabsReady && (tabSelectionDepth <= 0 || (selection & 0x8000))) {
      ++tabSelectionDepth;
      selectTabWork(nullptr, document, selection, &out);
      --tabSelectionDepth;
    }
    if (selection & 0x01) {
      const int rc = reloadDocument(document, 0x01);
      if (rc == 4) {
        canceled = true;
        break;
      }
      if (rc == 0) ++count;
    } else {
      if (out & kOutCanceled) {
        canceled = true;
        break;
      }
      if (out & kOutReloaded) ++count;
      if (out & kOutNoMorePrompts) selection |= 0x01;
    }
  }
  reloadAllInProgress = false;
  if (previous && !(flags & 0x08) && tabsReady) {
    ++tabSelectionDepth;
    selectTabWork(nullptr, previous, 0x8006);
    --tabSelectionDepth;
  }
  if (flags & 0x02) ++count;
  std::u16string status = QString::number(count).toStdU16String() + u" document";
  if (count != 1) status += u"s";
  status += u" reloaded.";
  if (canceled) status += u" Operation canceled by user.";
  setStatusBarText(status.c_str(), 4);
}

void MainWindow::FileReloadClick(QObject*) {
  RuntimeState* state = appEngineState();
  if (!state || !state->startupFinished.load()) return;
  reloadDocument(currentDocument(), 0x01);
}

void MainWindow::FileReloadAllClick(QObject* sender) { reloadAllDocuments(sender, 0); }
