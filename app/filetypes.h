// The editor's file types ("parsers"): the built-in table binding extensions to syntax schemes of
// the editor control, with the colour-scheme entry; their registry form under
// "Software\Kestrune\Tarnwick v4\FileTypesAndParsers" (one subkey per entry, "V9_SYNTAX_" or
// "V9_COLOR_" and the entry's name); loading the scheme files from the program's "ParserSchemes"
// folder into a scheme document; and the lookups the editor uses.
#pragma once

#include <cstdint>

#include "core/pointerarray.h"
#include "core/strstorew.h"

class SchemeDocument;

struct FileTypeEntry {
  static constexpr uint32_t kHighlighting = 0x1;
  static constexpr uint32_t kLiveSpelling = 0x4;
  static constexpr uint32_t kColorScheme = 0x8;
  static constexpr uint32_t kHidden = 0x10;

  int32_t fileType = 0;
  uint32_t parserFlags = 0x7FFF0003;
  StrStoreW description{0, size_t(0)};
  StrStoreW name{0, size_t(0)};
  StrStoreW fileExtensions{0, size_t(0)};
  StrStoreW schemePath{0, size_t(128)};
  StrStoreW schemeFile{0, size_t(0)};
  StrStoreW delimiters{u"!{}+-*()=,:;><$[]^|'\"#"};
};

using FileTypeList = PointerArrayManagerT<FileTypeEntry>;

inline constexpr const char16_t* kFileTypesRegistryPath = u"Software\\Kestrune\\Tarnwick v4\\FileTypesAndParsers";

void addFileTypeEntry(FileTypeList* list, const char16_t* description, const char16_t* name, int32_t fileType,
                      const char16_t* extensions, const char16_t* schemeFile, const char16_t* delimiters,
                      uint32_t flags);
// Adds the 18 built-in entries, then reads the stored settings over them: 0, -1 without a list, -2
// when a subkey could not be opened.
int addBuiltInFileTypes(FileTypeList* list);
// 0; -1 without a list; -2 when a subkey could not be opened or created (the others are still done).
int readFileTypes(FileTypeList* list, const char16_t* registryPath);
int writeFileTypes(FileTypeList* list, const char16_t* registryPath);
// Writes the engine state's list under kFileTypesRegistryPath, as writeFileTypes answers; 0 while
// there is no engine state. The settings saver calls it through the entry.
int writeProgramFileTypes();

// Loads each entry's scheme in order, stopping at the first failure: 0, -1 without a list, -2.
int loadParserSchemes(FileTypeList* list, SchemeDocument* document);
// 0 loaded; 1 no scheme path; -1 no document or entry; -2 no new item; -3 the file did not load
// (the failure has been shown).
int loadParserScheme(SchemeDocument* document, FileTypeEntry* entry);
// kind 2: a colour scheme, 3: a syntax scheme; other kinds show nothing.
void reportSchemeLoadFailure(FileTypeEntry* entry, int kind);

// mode 1: the first entry named name (any case); mode 2: the first of file type fileType.
FileTypeEntry* findFileTypeEntry(FileTypeList* list, int mode, int32_t fileType, const char16_t* name);
// what 3: "On"/"Off"; 2: the description; 1: the extensions when fileType is -1 or the entry's.
const char16_t* getFileTypeEntryText(FileTypeEntry* entry, int what, int32_t fileType);
const char16_t* findFileTypeEntryFrom(FileTypeList* list, int what, int32_t fileType, int start);
// what 1: the name of the first entry from start whose description is description (any case), or
// of the first entry for a null description.
const char16_t* findParserScheme(FileTypeList* list, int what, const char16_t* description, int start);
