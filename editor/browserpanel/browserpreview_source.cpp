// The browser's page source and the "WB Source" document: after a page has loaded in browse mode
// its source, as the server sent it, becomes the text of the WB Source document (found or made
// here), which is then validated when automatic validation is on; a WB Source document the user
// has edited stays as an ordinary untitled one. Also the browser toolbar's command that makes the
// WB Source document current.
#include "editor/browserpanel/browserpreview.h"

#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QTemporaryFile>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "app/waits.h"
#include "core/exceptions.h"
#include "document/editdocument.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"

namespace {

bool browseModeAutoValidate() {
  const EditorSettings* settings = appSettings();
  return settings && (settings->Flags2V45 & EditorSettings::kBrowserAutoValidate) &&
         !(settings->Flags2V45 & EditorSettings::kBrowserPreviewMode);
}

}  // namespace

Document* BrowserPreview::getWBSourceDocument(int* index, int flags) {
  if (!(flags & 0x3)) return nullptr;
  RuntimeState* state = appEngineState();
  AppOwnedList* documents = state ? state->openDocuments : nullptr;
  for (uint32_t i = 0; documents && i < documents->inarray; ++i) {
    auto* document = dynamic_cast<Document*>(documents->items[i]);
    if (document && (document->flags & Document::kBrowserSource)) {
      if (index) *index = int(i);
      return document;
    }
  }
  if (flags & 0x2) return nullptr;
  // Opened as the browser's documents are (no validation on opening, the editor page not brought
  // forward, the focus left where it is), but its text stays editable.
  NewFileTabRequest request;
  request.codePage = -1;
  request.flags = 0x80;
  if (const EditorSettings* settings = appSettings(); settings && (settings->Flags2V45 & EditorSettings::kBrowserPreviewMode))
    request.flags |= 0x200;
  if (window_.windowTabs().addNewFileTab(&request) != 0 || !request.newDocument) return nullptr;
  Document* document = request.newDocument;
  if (document->editDocument) document->editDocument->setReadOnly(false);
  document->setWBSourceMark(true);
  if (index) {
    *index = -1;
    for (uint32_t i = 0; documents && i < documents->inarray; ++i)
      if (documents->items[i] == document) *index = int(i);
  }
  return document;
}

int BrowserPreview::savePageSourceToFile(WebBrowserControl* browser, QString& path) {
  constexpr int kUnexpected = int(0x8000FFFFu);
  path.clear();
  RuntimeState* state = appEngineState();
  if (!browser || !state) return kUnexpected;
  try {
    // A file of our own in this instance's temporary folder, made anew, that the browser writes over.
    QTemporaryFile file(QString::fromStdU16String(state->tempFolder.toU16String() + u"/orv_wbsource-XXXXXX.html"));
    file.setAutoRemove(false);
    if (!file.open()) return kUnexpected;
    path = file.fileName();
    file.close();
    if (!browser->saveSource(path)) {
      QFile::remove(path);
      path.clear();
      return kUnexpected;
    }
    return 0;
  } catch (const std::exception&) {
    if (!path.isEmpty()) QFile::remove(path);
    path.clear();
    return kUnexpected;
  }
}

int BrowserPreview::copyPageSource(QObject* sender, int flags) {
  RuntimeState* state = appEngineState();
  if (!state || !programMayAct()) return 4;
  if (!webBrowser) throw Exception(u"TQELQEForm::QZWBDocumentComplete(): WB is NULL");
  if (takingSource) {
    // The browser is writing a page's source and events run meanwhile: this call is done after it.
    sourceWanted |= flags;
    return 0;
  }
  const EditorSettings* settings = appSettings();
  if (!settings || !(settings->Flags40 & 0x100000) || window_.browserDock->isHidden()) return 3;
  if (flags & 0x1) {
    // Taken once the browser is idle and the page complete (onBrowserCommandStateChange).
    if (webBrowser->isBusy()) {
      sourcePending = true;
      return 2;
    }
    if (!webBrowser->isPageComplete()) {
      sourcePending = true;
      return 1;
    }
    sourcePending = false;
  } else if (flags & 0x2) {
    sourcePending = false;
    QPointer<WebBrowserControl> browser(webBrowser);
    do {
      stopWebBrowserAndWait(browser, kBrowserWaitIdle);
    } while (browser && browser->isBusy() && programMayAct());
    if (!browser) return 0;
  } else {
    return 1;
  }
  int result = takePageSource(sender, flags);
  // Calls that came while the source was written, in one more pass.
  while (sourceWanted != 0 && webBrowser && programMayAct()) {
    const int wanted = sourceWanted;
    sourceWanted = 0;
    if (!(wanted & 0x2) && (webBrowser->isBusy() || !webBrowser->isPageComplete())) {
      sourcePending = true;
      break;
    }
    result = takePageSource(sender, wanted);
  }
  return result;
}

int BrowserPreview::takePageSource(QObject* sender, int flags) {
  const QUrl location = webBrowser->location();
  const std::u16string address = location.toString().toStdU16String();
  if (address.empty()) return -3;
  window_.WBOpenCombo->setEditText(QString::fromStdU16String(address));
  QString saved;
  QPointer<WebBrowserControl> browser(webBrowser);
  int written = 0;
  {
    takingSource = true;
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{takingSource};
    written = savePageSourceToFile(webBrowser, saved);
  }
  struct RemoveFile {
    QString path;
    ~RemoveFile() {
      if (!path.isEmpty()) QFile::remove(path);
    }
  } removeSaved{saved};
  if (!browser || !programMayAct()) return 4;
  if (written != 0) {
    if (browser->sourceSaveLeftPage()) {
      // Another page started loading while this one was written: that one's source is taken when
      // it is done.
      sourcePending = true;
      return 2;
    }
    window_.setStatusBarText(u"Error loading browser source. More: WBSaveHtmlToStream() failed.", 2);
    pumpMessages();
    return -4;
  }
  // Looked up after the save, which processed events: the user may have closed it meanwhile.
  Document* source = getWBSourceDocument(nullptr, 0x1);
  if (!source) {
    window_.showMessage(u"QZWBDocumentComplete(): fileinfo is NULL", u"Orvane: Error", 1, u"fileinfo is NULL",
                        nullptr);
    return -2;
  }
  if (address == lastSourceUrl && !(flags & 0x2)) return 0;  // reloaded without navigating
  lastSourceUrl = address;
  if (source->editDocument && source->editDocument->modified()) {
    // The user's edits stay, as an ordinary untitled document; a new WB Source takes the page.
    source->setWebBrowserSource(source->fileName.toU16String().c_str());
    source->setFileName(u"", false);
    source->hasFilePath = false;
    source->flags |= Document::kFormerBrowserSource;
    source->setWBSourceMark(false);
    source = getWBSourceDocument(nullptr, 0x1);
    if (!source) {
      window_.showMessage(u"QZWBDocumentComplete(): fileinfo is NULL", u"Orvane: Error", 1, u"fileinfo is NULL",
                          nullptr);
      pumpMessages();
      return -2;
    }
  }
  source->flags |= Document::kDetectCodePage;
  DocumentLoadRequest load;
  load.fileName = saved.toStdU16String();
  load.owner = source;
  if (source->loadFromFile(load) < 0) {
    std::u16string text = u"Error loading browser source.";
    if (!source->fileErrorText.isEmpty()) text += u" More: " + source->fileErrorText.toU16String() + u".";
    window_.setStatusBarText(text.c_str(), 2);
  }
  source->fileTimeValid = false;
  source->setFileName(address.c_str(), false);
  source->hasFilePath = false;
  window_.windowTabs().setFileSaved(source);
  source->updateDocumentType();
  source->updateDocumentListEntry(0xc);
  window_.updateWindowCaption(0);
  pumpMessages();
  if (browseModeAutoValidate()) {
    selectWBSourceTab(0x41);
    pumpMessages();
    window_.validate(sender, nullptr, -1, 0x41);
  }
  return 0;
}

void BrowserPreview::showSourceTab() {
  RuntimeState* state = appEngineState();
  if (!state || !state->startupFinished.load()) return;
  static int running = 0;
  Document* source = getWBSourceDocument(nullptr, 0x1);
  if (!source || !window_.windowTabs().tabsReady || running != 0) return;
  ++running;
  window_.windowTabs().selectTabWork(nullptr, source, 0);
  --running;
}
