// Writing a document to disk: saving it to its own file, writing a copy to a chosen path, and the
// browser's preview copy; the save encoding and error text that writing depends on, the mark of the
// browser's page-source document, and the save dialog's filters for a document.
//
// Every write goes through QZSaveToFile, which writes a new file beside the target and renames it
// over the old one, so a failed write keeps the old file. The preview copy's name is reserved first
// by creating the file exclusively (O_EXCL, no link followed): "~orv_wb_" + the file's name in the
// document's folder, else "~orv_wb1_", "~orv_wb2_", ... The copy of a document without a file of
// its own goes to this instance's temporary folder under a name unique to the document object.
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/filedialogs.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/treehelpers.h"
#include "core/exceptions.h"
#include "document/document.h"
#include "document/documentsave.h"
#include "document/editdocument.h"
#include "document/texttools.h"
#include "platform/utf8text.h"

namespace {

// The job kind of the engine's path mapping of a preview copy.
constexpr int kPathMappingJob = 16;
// Tries of numbered preview names before giving up (a folder full of old copies).
constexpr unsigned kPreviewNameTries = 10000;

// The line break of a write: the one the document was loaded with, so that saving an edit changes
// only the edited lines; for a document that was not loaded from a file (or holds no break), the
// SaveFileFormat option's: 2 LF, 3 CR, else CR LF.
const char16_t* saveLineBreak(const EditDocument* document) {
  if (document && !document->loadedLineBreak().empty()) return document->loadedLineBreak().c_str();
  const EditorOptionsRecord* options = appEditorOptions();
  switch (options ? options->SaveFileFormat : 1) {
    case 2: return u"\n";
    case 3: return u"\r";
    default: return u"\r\n";
  }
}

// The preview copy is run through the path mapping when the browser maps internal links.
bool previewMapsLinks() {
  const uint32_t flags5 = documentSettings().Flags5;
  return (flags5 & 0x400) && !(flags5 & 0x800);
}

std::u16string errnoText(int error) {
  return orvane::platform::utf8ToUtf16(std::strerror(error));
}

// Creates the first free preview name of folder and name exclusively; the path, or empty with the
// reason in *error.
std::u16string reservePreviewName(const std::u16string& folder, const std::u16string& name, std::u16string* error) {
  for (unsigned n = 0; n < kPreviewNameTries; ++n) {
    std::u16string candidate = folder + u"/~orv_wb";
    if (n > 0) candidate += orvane::platform::utf8ToUtf16(std::to_string(n));
    candidate += u"_" + name;
    const std::optional<std::string> bytes = orvane::platform::utf16ToUtf8(candidate);
    if (!bytes) {
      *error = u"the name \"" + candidate + u"\" cannot be written as a file name";
      return {};
    }
    const int fd = ::open(bytes->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno != EEXIST) {
      *error = u"cannot create \"" + candidate + u"\": " + errnoText(errno);
      return {};
    }
  }
  *error = u"no free preview name in \"" + folder + u"\"";
  return {};
}

std::u16string temporaryFolder() {
  return editorApplication && editorApplication->engineState ? editorApplication->engineState->tempFolder.toU16String()
                                                              : std::u16string();
}

void removeFile(const std::u16string& path) {
  if (const std::optional<std::string> bytes = orvane::platform::utf16ToUtf8(path)) ::unlink(bytes->c_str());
}

// The "Save Failed" box of a copy that could not be written.
void showCopyFailed(const std::u16string& target, const Exception& error) {
  MessageBoxRequest request;
  StrStoreW message(0, size_t(0));
  const std::u16string quoted = u"\"" + target + u"\"";
  buildSaveErrorMessage(message, quoted.c_str(), &request, &error);
  if (MainWindowServices* services = mainWindowServices())
    services->showMessage(message.c_str(), u"Orvane: Save Failed", 1, u"Can't save.", &request);
}

}  // namespace

int Document::writeToFile(const char16_t* path, int codePageArg, bool preamble, int mode) {
  if (!editDocument) return -2;
  fileErrorText.setString(u"");
  const char16_t* lineBreak = saveLineBreak(editDocument);
  int page = codePageArg;
  if (page == -1) detectSaveCodePage(&page);

  if (mode == kWriteSave) {
    try {
      if (page >= 0)
        QZSaveToFile(editDocument, path, page, preamble, &bomLength, lineBreak);
      else
        QZSaveToFile(editDocument, path, -1, false, nullptr, lineBreak);
    } catch (const Exception& error) {
      appendSaveError(error.message().c_str());
      return -1;
    }
    editDocument->setModified(false);
    updateModifiedMark();
    setWBSourceMark(false);
    flags &= ~kFormerBrowserSource;
    setFileTime(path);
    return 0;
  }

  std::u16string target;
  if (mode == kWritePreview) {
    if (!previewCopyPath.isEmpty()) {
      removeFile(previewCopyPath.toU16String());
      previewCopyPath.setString(u"");
    }
    // The file's folder and name; a document without a file of its own (or with a name that is
    // not an absolute path) writes its copy into the temporary folder under its temporary name.
    const bool ownFolder = hasFilePath && !filePath.isEmpty() && filePath.c_str()[0] == u'/';
    if (!ownFolder && temporaryFolder().empty()) {
      appendSaveError(u"there is no temporary folder");
      return -1;
    }
    StrStoreW own(0, size_t(0));
    const bool withFile = hasFilePath;
    hasFilePath = ownFolder;
    getDocumentTitle(own, 0x40);
    hasFilePath = withFile;
    const std::u16string source = own.toU16String();
    const size_t slash = source.rfind(u'/');
    std::u16string reason;
    target = reservePreviewName(source.substr(0, slash), source.substr(slash + 1), &reason);
    if (target.empty()) {
      const std::u16string attempted = source.substr(0, slash) + u"/~orv_wb_" + source.substr(slash + 1);
      appendSaveError(reason.c_str());
      showCopyFailed(attempted, Exception(reason));
      return -1;
    }
    previewCopyPath.setString(target.c_str());
  } else {
    if (!path || !*path) return -3;
    target = path;
  }

  try {
    EditDocument* written = editDocument;
    std::unique_ptr<EditDocument> working;
    if (mode == kWritePreview && previewMapsLinks()) {
      // The mapping rewrites a copy of the text; a failed mapping writes the text unmapped.
      working = std::make_unique<EditDocument>();
      working->setText(editDocument->text());
      convertDocumentForSave(documentWindowServices()->ownerWindow(), working.get(), target.c_str(), kPathMappingJob);
      written = working.get();
    }
    if (page >= 0)
      QZSaveToFile(written, target.c_str(), page, preamble, nullptr, lineBreak);
    else
      QZSaveToFile(written, target.c_str(), 65001, true, nullptr, lineBreak);
  } catch (const Exception& error) {
    appendSaveError(error.message().c_str());
    if (mode == kWritePreview) {
      removeFile(target);
      previewCopyPath.setString(u"");
    }
    showCopyFailed(target, error);
    return -1;
  }
  return 0;
}

int Document::saveToFile() {
  const int result = writeToFile(filePath.c_str(), saveCodePage, saveUsePreamble, kWriteSave);
  if (result >= 0 && saveCodePage >= 0 && codePage == -1) {
    codePage = saveCodePage;
    usePreamble = saveUsePreamble;
  }
  return result;
}

void Document::detectSaveCodePage(int* out) {
  int found = -1;
  if (!detectCodePage(&found)) return;
  if (out) *out = found;
  if (codePage == -1 && editDocument && editDocument->codePage() == 0) {
    editDocument->setCodePage(found);
    codePage = found;
    if (saveCodePage == -1) saveCodePage = found;
  }
}

void Document::appendSaveError(const char16_t* text) {
  if (!fileErrorText.isEmpty()) fileErrorText += u", ";
  fileErrorText += text ? text : u"";
}

void Document::setSaveEncoding(int page, bool preamble, int encodingFlags) {
  if (encodingFlags & 1) {
    codePage = page;
    usePreamble = preamble;
  } else {
    saveCodePage = page;
    saveUsePreamble = preamble;
  }
}

void Document::setWBSourceMark(bool on) {
  // Results colour the tab themselves while the option asks for it and there is a result.
  const bool resultsColourTab = (documentSettings().Flags5 & 0x20000) && resultHandle >= 0;
  if (on && !(flags & kBrowserSource)) {
    flags |= kBrowserSource;
    if (!resultsColourTab && tabColor == kButtonFace) tabColor = kBrowserSourceColor;
    if (editDocument) editDocument->setReadOnly(false);
  } else if (!on && (flags & kBrowserSource)) {
    flags &= ~kBrowserSource;
    if (!resultsColourTab && tabColor == kBrowserSourceColor) tabColor = kButtonFace;
    updateDocumentType();
    updateTabCaption(0);
  }
}

void Document::prepareSaveDialog(FileDialogSetup* dialog) {
  if (!dialog) return;
  EditorSettings* settings = appSettings();
  if (!settings) return;
  dialog->nameFilters = fileDialogNameFilters(settings->FileDialogFilter);
  if (saveFilterIndex != 0) {
    dialog->filterIndex = saveFilterIndex;
    return;
  }
  const int type = (documentType == 7 && secondaryType != 0) ? secondaryType : documentType;
  dialog->filterIndex = settings->getFileDialogFilterIndex(type, filePath);
}
