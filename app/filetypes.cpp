#include "app/filetypes.h"

#include <QApplication>

#include "app/editorapplication.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "core/registrykeychain.h"
#include "platform/schemes/schemedocument.h"
#include "platform/registry.h"

namespace {

struct BuiltInRow {
  const char16_t* description;
  const char16_t* name;
  int32_t fileType;
  const char16_t* extensions;
  const char16_t* schemeFile;
  uint32_t flags;
};

const BuiltInRow kBuiltIn[] = {
    {u"Default Color Scheme", u"default", -1, nullptr, u"default.xml", 8},
    {u"HTML", u"HTML", 1,
     u"htm,html,shtm,shtml,asa,asp,aspx,cfm,cfml,dwt,inc,jsp,php,php3,php4,rt,sgml,sgm,smi,smil,tpl,vtm,vtml,wml,"
     u"xhtml",
     u"HTML.xml", 4},
    {u"JavaScript", u"JavaScript", 13, u"js", u"JavaScript.xml", 0},
    {u"VBScript", u"VB", 6, u"vb,vbs", u"VB.xml", 0},
    {u"PHP", u"PHP", 33, u"", u"PHP.xml", 0},
    {u"CSS", u"CSS", 11, u"css,less,scss", u"CSS.xml", 0},
    {u"C", u"C", 2, u"c", u"C.xml", 0},
    {u"C++", u"CPP", 34, u"cpp,h,hpp", u"CPP.xml", 0},
    {u"Delphi", u"DELPHI", 3, u"pas", u"Pascal.xml", 0},
    {u"DFM Files", u"DFM", 25, u"dfm", u"DFM.xml", 0},
    {u"Lua", u"Lua", 35, u"lua", u"Lua.xml", 0},
    {u"Perl", u"Perl", 4, u"perl,pl,pls,plx,pm,cgi", u"Perl.xml", 0},
    {u"Python", u"Python", 16, u"pw,pyw", u"Python.xml", 0},
    {u"Rexx", u"Rexx", 36, u"rex", u"Rexx.xml", 0},
    {u"SQL", u"SQL", 9, u"sql", u"SQL.xml", 0},
    {u"Tcl/Tk", u"TCL", 29, u"tcl,tk", u"TCL.xml", 0},
    {u"Text File", u"TEXTFILE", 8, u"txt,bak,bat,cmd,val,appcache,json,csv,htaccess", nullptr, 4},
    {u"XML", u"XML", 22, u"manifest,xml,xsd,xsl", u"xml.xml", 0},
};

// Every slot of the list that holds an entry, in order.
template <class Fn>
void forEachEntry(FileTypeList* list, uint32_t start, Fn&& fn) {
  const uint32_t n = list->indexedMode ? list->allocated : list->inarray;
  for (uint32_t i = start; i < n; ++i)
    if (FileTypeEntry* e = list->items[i])
      if (fn(e)) return;
}

uint32_t slotCount(const FileTypeList* list) { return list->indexedMode ? list->allocated : list->inarray; }

// The entry's subkey: the registry path, then "\V9_COLOR_" or "\V9_SYNTAX_" and its name.
StrStoreW subkeyPath(const char16_t* registryPath, const FileTypeEntry* e) {
  StrStoreW path(size_t(256), registryPath ? registryPath : u"");
  path += (e->parserFlags & FileTypeEntry::kColorScheme) ? u"\\V9_COLOR_" : u"\\V9_SYNTAX_";
  path += e->name;
  return path;
}

// The shared walk of reading and writing.
template <class Visit>
int walkFileTypes(FileTypeList* list, const char16_t* registryPath, Visit&& visit) {
  if (!list) return -1;
  std::unique_ptr<RegistryKeyChain> own;
  RegistryKeyChain* registry = userRegistryAccessor(own);
  bool ok = true;
  forEachEntry(list, 0, [&](FileTypeEntry* e) {
    const StrStoreW path = subkeyPath(registryPath, e);
    if (!registry->openKey(path.view(), true)) {
      ok = false;
      return false;
    }
    visit(*registry, e);
    registry->closeKey();
    return false;
  });
  registry->closeKey();
  return ok ? 0 : -2;
}

}  // namespace

void addFileTypeEntry(FileTypeList* list, const char16_t* description, const char16_t* name, int32_t fileType,
                      const char16_t* extensions, const char16_t* schemeFile, const char16_t* delimiters,
                      uint32_t flags) {
  if (!list) return;
  auto entry = std::make_unique<FileTypeEntry>();
  entry->description.setString(description ? description : u"");
  entry->name.setString(name ? name : u"");
  entry->fileExtensions.setString(extensions ? extensions : u"");
  entry->fileType = fileType;
  entry->schemePath.setString(u"");
  entry->parserFlags |= flags;
  if (schemeFile && *schemeFile) {
    entry->schemeFile.setString(schemeFile);
    if (editorApplication) entry->schemePath.setString(editorApplication->programFolder.c_str());
    entry->schemePath += u"/ParserSchemes/";
    entry->schemePath += (entry->parserFlags & FileTypeEntry::kColorScheme) ? u"color/" : u"syntax/";
    entry->schemePath += schemeFile;
  }
  if (delimiters) entry->delimiters.setString(delimiters);
  list->add(entry.get());
  entry.release();
}

int addBuiltInFileTypes(FileTypeList* list) {
  if (!list) return -1;
  for (const BuiltInRow& row : kBuiltIn)
    addFileTypeEntry(list, row.description, row.name, row.fileType, row.extensions, row.schemeFile, nullptr,
                     row.flags);
  return readFileTypes(list, kFileTypesRegistryPath) < 0 ? -2 : 0;
}

int readFileTypes(FileTypeList* list, const char16_t* registryPath) {
  // Values found missing are written back in one write of the store.
  orvane::platform::RegistryWriteBatch oneWrite;
  return walkFileTypes(list, registryPath, [](RegistryKeyChain& r, FileTypeEntry* e) {
    int flags = static_cast<int>(e->parserFlags);
    r.readIntegerField(u"ParserFlags", &flags, RegistryKeyChain::WRITE_BACK);
    e->parserFlags = static_cast<uint32_t>(flags);
    int fileType = e->fileType;
    r.readIntegerField(u"FileType", &fileType, RegistryKeyChain::WRITE_BACK);
    e->fileType = fileType;
    r.readString(u"Delimiters", &e->delimiters, RegistryKeyChain::WRITE_BACK);
    r.readString(u"Description", &e->description, RegistryKeyChain::WRITE_BACK);
    r.readString(u"FileExtensions", &e->fileExtensions, RegistryKeyChain::WRITE_BACK);
    r.readString(u"SchemeFileV180", &e->schemePath, 0);
  });
}

int writeFileTypes(FileTypeList* list, const char16_t* registryPath) {
  // Every file type is six values: the store is written once for the whole list.
  orvane::platform::RegistryWriteBatch oneWrite;
  const int result = walkFileTypes(list, registryPath, [](RegistryKeyChain& r, FileTypeEntry* e) {
    r.writeInteger(u"ParserFlags", static_cast<int>(e->parserFlags));
    r.writeInteger(u"FileType", e->fileType);
    r.writeString(u"Delimiters", &e->delimiters, 0);
    r.writeString(u"Description", &e->description, 0);
    r.writeString(u"FileExtensions", &e->fileExtensions, 0);
    r.writeString(u"SchemeFileV180", &e->schemePath, 0);
  });
  return oneWrite.commit() ? result : -2;
}

int writeProgramFileTypes() {
  EditorApplication* app = editorApplication;
  if (!app || !app->engineState) return 0;
  return writeFileTypes(app->engineState->fileTypes, kFileTypesRegistryPath);
}

int loadParserScheme(SchemeDocument* document, FileTypeEntry* entry) {
  if (!document || !entry) return -1;
  if (entry->schemePath.isEmpty()) return 1;
  const bool color = entry->parserFlags & FileTypeEntry::kColorScheme;
  SchemeItem* item = (color ? document->ColorSchemes : document->SyntaxSchemes).Add();
  if (!item) return -2;
  try {
    item->Name = entry->name.toU16String();
    item->loadFromFile(entry->schemePath.toU16String());
  } catch (...) {
    reportSchemeLoadFailure(entry, color ? 2 : 3);
    return -3;
  }
  return 0;
}

int loadParserSchemes(FileTypeList* list, SchemeDocument* document) {
  if (!list) return -1;
  int result = 0;
  forEachEntry(list, 0, [&](FileTypeEntry* e) {
    if (loadParserScheme(document, e) < 0) {
      result = -2;
      return true;
    }
    return false;
  });
  return result;
}

void reportSchemeLoadFailure(FileTypeEntry* entry, int kind) {
  if (!entry || (kind != 2 && kind != 3)) return;
  StrStoreW content(u"Could not load the editor parser ");
  content += kind == 2 ? u"color" : u"syntax";
  content += u" scheme";
  if (!entry->description.isEmpty()) {
    content += u" for ";
    content += entry->description;
  }
  content += u".";
  MessageBoxRequest request;
  request.flags = MessageBoxRequest::kLinks;
  request.ownerWindow = QApplication::activeWindow();
  request.useOwnerWindow = 1;
  StrStoreW footer(u"File: ");
  footer += entry->schemePath;
  request.setFooterInfo(footer.c_str(), 0);
  showMessageBox(nullptr, content.c_str(), u"Orvane: Could Not Load Scheme", mb::kErrorBox,
                 u"Can't load scheme.", &request);
  destroyMessageBoxRequest(&request);
}

FileTypeEntry* findFileTypeEntry(FileTypeList* list, int mode, int32_t fileType, const char16_t* name) {
  if (!list || (mode != 1 && mode != 2)) return nullptr;
  FileTypeEntry* found = nullptr;
  forEachEntry(list, 0, [&](FileTypeEntry* e) {
    if (mode == 1 ? e->name.equalsNoCase(name ? name : u"") : e->fileType == fileType) found = e;
    return found != nullptr;
  });
  return found;
}

const char16_t* getFileTypeEntryText(FileTypeEntry* entry, int what, int32_t fileType) {
  if (!entry) return nullptr;
  switch (what) {
    case 3:
      return (entry->parserFlags & FileTypeEntry::kHighlighting) ? u"On" : u"Off";
    case 2:
      return entry->description.c_str();
    case 1:
      return (fileType == -1 || fileType == entry->fileType) ? entry->fileExtensions.c_str() : nullptr;
    default:
      return nullptr;
  }
}

const char16_t* findFileTypeEntryFrom(FileTypeList* list, int what, int32_t fileType, int start) {
  if (!list || what < 1 || what > 3) return nullptr;
  const uint32_t from = start < 0 ? 0 : uint32_t(start);
  if (from >= slotCount(list)) return nullptr;
  const char16_t* answer = nullptr;
  forEachEntry(list, from, [&](FileTypeEntry* e) {
    if (what == 1 && fileType != -1 && e->fileType != fileType) return false;
    answer = getFileTypeEntryText(e, what, -1);
    return true;
  });
  return answer;
}

const char16_t* findParserScheme(FileTypeList* list, int what, const char16_t* description, int start) {
  if (!list || what != 1) return nullptr;
  const uint32_t from = start < 0 ? 0 : uint32_t(start);
  const char16_t* answer = nullptr;
  forEachEntry(list, from, [&](FileTypeEntry* e) {
    if (description && !e->description.equalsNoCase(description)) return false;
    answer = e->name.c_str();
    return true;
  });
  return answer;
}
