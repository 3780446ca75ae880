// A document's type code and what follows from it: deciding the type from the browser-source flag,
// the web response's media type, the file name through the file-type table, the option for names
// without an extension, the requested type and the first lines of the text; applying the type's
// syntax and colour schemes, word separators and parse limit to the edit document; and the small
// readers of the type. See Document.h.
//
// Schemes come from the scheme document that loadParserSchemes filled. A scheme name that is not
// loaded there counts as not installed: the first time in a run the user is told once; the
// document then shows plain text. While no scheme has been loaded at all (before start-up loads
// them, and in programs that never do) nothing is checked: every document shows plain text.
#include <QString>

#include <atomic>
#include <string>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/filetypes.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "core/filestorew.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "platform/schemes/schemedocument.h"

namespace {

FileTypeList* fileTypeList() {
  EditorApplication* app = editorApplication;
  return app && app->engineState ? app->engineState->fileTypes : nullptr;
}

// The editor options as they stand, or their defaults while the application has none.
const EditorOptionsRecord& editorOptions() {
  static const EditorOptionsRecord defaults;
  const EditorOptionsRecord* options = appEditorOptions();
  return options ? *options : defaults;
}

const SchemeDocument* loadedSchemes() {
  EditorApplication* app = editorApplication;
  return app && app->engineState ? app->engineState->schemeDocument.get() : nullptr;
}

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t a = text[i], b = prefix[i];
    if (a >= u'A' && a <= u'Z') a = char16_t(a - u'A' + u'a');
    if (b >= u'A' && b <= u'Z') b = char16_t(b - u'A' + u'a');
    if (a != b) return false;
  }
  return true;
}

// The box about schemes that are not installed, once per program run.
std::atomic<bool> schemeErrorShown{false};

void reportSchemeError(const std::u16string& detail) {
  if (schemeErrorShown.exchange(true)) return;
  std::u16string content =
      u"A problem occurred assigning a color and/or syntax scheme. Are the schemes properly installed? "
      u"Reinstalling the application may help.";
  if (!detail.empty()) content += u"\n\nMore info: " + detail;
  MessageBoxRequest request;
  showMessageBox(nullptr, content.c_str(), u"Orvane: Scheme Error", mb::kErrorBox, u"Error with scheme.",
                 &request);
  destroyMessageBoxRequest(&request);
}

// Assigns the colour scheme "default" and the syntax scheme to the edit document; a name that is
// not loaded leaves plain text and is reported.
void assignSchemes(EditDocument* document, const std::u16string& syntaxScheme) {
  const SchemeDocument* schemes = loadedSchemes();
  if (schemes && (schemes->ColorSchemes.count() > 0 || schemes->SyntaxSchemes.count() > 0)) {
    std::u16string missing;
    if (!schemes->ColorSchemes.find(u"default"))
      missing = u"colour scheme not loaded: default";
    else if (!syntaxScheme.empty() && !schemes->SyntaxSchemes.find(syntaxScheme))
      missing = u"syntax scheme not loaded: " + syntaxScheme;
    if (!missing.empty()) {
      reportSchemeError(missing);
      document->setSchemes(QString(), document->colourScheme());
      return;
    }
  }
  document->setSchemes(QString::fromStdU16String(syntaxScheme), QStringLiteral("default"));
}

// The type of the file type named by the NoExtensionFileTypeID option; -1 without one.
int noExtensionType() {
  const StrStoreW& name = editorOptions().NoExtensionFileTypeID;
  if (name.isEmpty()) return -1;
  FileTypeEntry* entry = findFileTypeEntry(fileTypeList(), 1, 0, name.c_str());
  return entry ? entry->fileType : -1;
}

}  // namespace

int getDocumentTypeFromFileName(const StrStoreW& name, FileTypeEntry** entry, int flags) {
  if (name.isEmpty()) return 7;
  if (entry) *entry = nullptr;
  StrStoreW extension(0, size_t(0));
  extension.getFileExtension(name, (flags & 2) ? 14 : 10);
  if (extension.isEmpty()) return (flags & 1) ? noExtensionType() : 10;
  FileTypeList* types = fileTypeList();
  if (!types) return 7;
  for (uint32_t i = 0; i < types->size(); ++i) {
    FileTypeEntry* candidate = types->at(i);
    if (!candidate || (candidate->parserFlags & FileTypeEntry::kHidden)) continue;
    if (extension.findInCommaList(candidate->fileExtensions.c_str(), 1) < 0) continue;
    if (entry) *entry = candidate;
    if (candidate->fileType == 8 && extension.equalsNoCase(u"json")) return 38;
    return candidate->fileType;
  }
  return 7;
}

int guessDocumentTypeFromText(Document* document) {
  if (!document || !document->editDocument) return -1;
  FileStoreW lines;
  editCopyLinesToReader(document->editDocument, lines, true);
  if (lines.containsHtmlStart()) return 1;
  TextKindSniffer sniffer;
  sniffer.text = &lines;
  sniffer.scanLines();
  if (sniffer.kindFlags & TextKindSniffer::kCss) return 11;
  if (sniffer.kindFlags & TextKindSniffer::kJson) return 38;
  if (lines.startsWithFunctionKeyword()) return 13;
  return -1;
}

int getEngineTextFormatCode(Document*) {
  switch (editorOptions().SaveFileFormat) {
    case 2: return 2;
    case 3: return 1;
    default: return 3;
  }
}

int WebRequest::getDocumentType() const {
  if (mediaType && startsWithNoCase(mediaType->text.view(), u"text/html")) return 1;
  return getDocumentTypeFromFileName(url, nullptr, 2);
}

void Document::updateDocumentType() {
  if (!editDocument) return;
  const int parseLimit = documentSettings().EditorMaxLineLengthToParse;
  editDocument->setMaxLineLengthToParse(parseLimit);
  FileTypeEntry* entry = nullptr;
  const StrStoreW* mediaType = webOptions && webOptions->mediaType ? &webOptions->mediaType->text : nullptr;

  auto orRequested = [this](int type) { return secondaryType != 0 ? secondaryType : type; };
  StrStoreW name(0, size_t(0));
  if (flags & kBrowserSource) {
    documentType = 1;
  } else if (webOptions && !hasFilePath && mediaType && !mediaType->isEmpty()) {
    // Only the first nine characters count, so that a charset parameter does not matter.
    if (startsWithNoCase(mediaType->view(), u"text/html") || mediaType->equalsNoCase(u"application/xhtml+xml"))
      documentType = 1;
    else if (mediaType->equalsNoCase(u"text/css"))
      documentType = 11;
    else if (QEL.QELGetInteger5EZW && QEL.QELGetInteger5EZW(qel::kMediaJson, mediaType->c_str()) > 0)
      documentType = 38;
    else
      documentType = orRequested(7);
  } else if (!getDocumentTitle(name, 10).isEmpty() && hasFilePath) {
    documentType = getDocumentTypeFromFileName(name, &entry, 0);
    if (documentType == 7 || documentType == 10) {
      int assumed = noExtensionType();
      if (assumed >= 0) documentType = assumed;
      documentType = orRequested(documentType);
    }
  } else {
    documentType = orRequested(7);
    if (secondaryType == 0) {
      int guessed = guessDocumentTypeFromText(this);
      if (guessed >= 0) documentType = guessed;
    }
  }

  if (!entry) entry = findFileTypeEntry(fileTypeList(), 2, documentType, nullptr);
  if (entry && (editorOptions().Flags40 & EditorOptionsRecord::kSyntaxHighlighting) &&
      (entry->parserFlags & FileTypeEntry::kHighlighting))
    assignSchemes(editDocument, entry->fileType == 8 ? std::u16string() : entry->name.toU16String());
  else
    editDocument->setSchemes(QString(), editDocument->colourScheme());
  if (entry) editDocument->setWordSeparators(entry->delimiters.view());

  updateDocumentListEntry(12);
  refreshMarkers();
  if (tabControl) documentWindowServices()->updateTabCaption(this, tabControl, 0);
  editDocument->setMaxLineLengthToParse(parseLimit);
}

int Document::getEffectiveType(int typeFlags) {
  if (((typeFlags & 1) && documentType == 0) || ((typeFlags & 2) && documentType == 7)) updateDocumentType();
  return getDocumentType();
}

std::u16string Document::getTypeExtension() {
  switch (getDocumentType()) {
    case 11: return u"css";
    case 13: return u"js";
    case 38: return u"json";
    case 39: return u"txt";
    default: break;
  }
  if (startsWithCssAtRule()) return u"css";
  return editorOptions().DefaultFileExtension.toU16String();
}

bool Document::startsWithCssAtRule() const {
  if (!editDocument) return false;
  const int lines = editDocument->linesCount();
  TextKindSniffer sniffer;
  for (int i = 0; i < lines; ++i) {
    const std::u16string line = editDocument->lineText(i);
    sniffer.current = line.c_str();
    const bool atRule = sniffer.detect(1);
    if (sniffer.decided) return atRule;
  }
  return false;
}
