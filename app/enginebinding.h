// The binding of the validator engine library: the table of its 59 entry points, bound by name in
// the engine's table order, and the loading of the library by absolute path only (the program's
// folder, then the installation's library folder; never a search of LD_LIBRARY_PATH or the current
// folder). This unit knows nothing of the application object, so that the engine's own tests bind
// the library through it too.
#pragma once

#include <string>
#include <vector>

#include "engine/include/qelvalidator.h"

// The entry points in table order; each null until bound.
struct EngineEntryPoints {
  qel::FreeHandleFn QELFreeHandle = nullptr;
  qel::FreeObjectFn QELFreeObject = nullptr;
  qel::VoidIntFn QELHandle = nullptr;
  qel::DisplayHelpWFn QELDisplayHelpW = nullptr;
  qel::DisplayMessageFn QELDisplayMessage = nullptr;
  qel::DisplayHelpFn QELDisplayHelp = nullptr;
  qel::GetCookiesFn QELGetCookies = nullptr;
  qel::GetFlagFn QELGetFlag = nullptr;
  qel::GetFlag2Fn QELGetFlag2 = nullptr;
  qel::VoidIntFn QELGetInteger4W = nullptr;
  qel::GetInteger4EZWFn QELGetInteger4EZW = nullptr;
  qel::GetInteger5WFn QELGetInteger5W = nullptr;
  qel::GetInteger5EZWFn QELGetInteger5EZW = nullptr;
  qel::VoidIntFn QELGetInteger = nullptr;
  qel::GetIntegerEZFn QELGetIntegerEZ = nullptr;
  qel::VoidIntFn QELGetInteger2 = nullptr;
  qel::GetInteger2EZFn QELGetInteger2EZ = nullptr;
  qel::GetInteger3Fn QELGetInteger3 = nullptr;
  qel::GetInteger3EZFn QELGetInteger3EZ = nullptr;
  qel::VoidIntFn QELGetInteger6 = nullptr;
  qel::VoidIntFn QELGetInteger6EZ = nullptr;
  qel::VoidIntFn QELGetInteger7 = nullptr;
  qel::GetInteger7EZFn QELGetInteger7EZ = nullptr;
  qel::GetNewHandleFn QELGetNewHandle = nullptr;
  qel::VoidIntFn QELGetNumberOfHandles = nullptr;
  qel::GetStringWFn QELGetStringW = nullptr;
  qel::GetString2WFn QELGetString2W = nullptr;
  qel::GetString3WFn QELGetString3W = nullptr;
  qel::GetString4WFn QELGetString4W = nullptr;
  qel::GetString5WFn QELGetString5W = nullptr;
  qel::GetString6WFn QELGetString6W = nullptr;
  qel::GetString8WFn QELGetString8W = nullptr;
  qel::GetString9WFn QELGetString9W = nullptr;
  qel::HTMLConfigurationFn QELHTMLConfiguration = nullptr;
  qel::OpenConfigurationEditorFn QELOpenConfigurationEditor = nullptr;
  qel::OpenOptionsFn QELOpenZarerizuzOptions = nullptr;
  qel::ReadFromRegistryFn QELReadFromRegistry = nullptr;
  qel::RunJobFn QELRunJob = nullptr;
  qel::SetCookieFn QELSetCookie = nullptr;
  qel::SetFlagFn QELSetFlag = nullptr;
  qel::SetFlag2Fn QELSetFlag2 = nullptr;
  qel::SetFlag6Fn QELSetFlag6 = nullptr;
  qel::SetIntegerFn QELSetInteger = nullptr;
  qel::SetInteger2Fn QELSetInteger2 = nullptr;
  qel::SetInteger3Fn QELSetInteger3 = nullptr;
  qel::SetInteger4WFn QELSetInteger4W = nullptr;
  qel::VoidIntFn QELSetInteger6 = nullptr;
  qel::SetPointerFn QELSetPointer = nullptr;
  qel::SetStringWFn QELSetStringW = nullptr;
  qel::VoidIntFn QELSetString2W = nullptr;
  qel::SetString3WFn QELSetString3W = nullptr;
  qel::SetString7WFn QELSetString7W = nullptr;
  qel::VoidIntFn QELSetString8W = nullptr;
  qel::VoidIntFn QELSpellCheck = nullptr;
  qel::VoidIntFn QELSpellCheck2 = nullptr;
  qel::SpellCheckWFn QELSpellCheckW = nullptr;
  qel::VoidIntFn QELSpellCheck2W = nullptr;
  qel::VoidIntFn QELSpellCheck3W = nullptr;
  qel::WriteToRegistryFn QELWriteToRegistry = nullptr;
};

// The program's one table; every engine call goes through it.
extern EngineEntryPoints QEL;

// The table's 59 slots in table order.
std::vector<void**> engineEntryPointSlots(EngineEntryPoints& table);

// Looks up all 59 names in table order and stores what it finds, found or not; 0 when all were
// found, -1 otherwise. missing (when given) receives the names not found.
int bindEngineEntryPoints(void* module, EngineEntryPoints& table = QEL, std::vector<std::string>* missing = nullptr);
// Empties the table.
void clearEngineEntryPoints(EngineEntryPoints& table = QEL);

// Opens a library by absolute path (RTLD_NOW | RTLD_LOCAL); null for a relative path or a failure.
void* openEngineLibrary(const std::string& absolutePath);
void closeEngineLibrary(void* module);

// The folders searched for the library, in order: the program's folder, then <prefix>/lib/orvane.
std::vector<std::string> engineLibraryFolders(const std::string& programFolder);
