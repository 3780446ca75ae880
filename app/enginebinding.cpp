#include "app/enginebinding.h"

#include <dlfcn.h>

EngineEntryPoints QEL;

std::vector<void**> engineEntryPointSlots(EngineEntryPoints& table) {
  return {
      reinterpret_cast<void**>(&table.QELFreeHandle),
      reinterpret_cast<void**>(&table.QELFreeObject),
      reinterpret_cast<void**>(&table.QELHandle),
      reinterpret_cast<void**>(&table.QELDisplayHelpW),
      reinterpret_cast<void**>(&table.QELDisplayMessage),
      reinterpret_cast<void**>(&table.QELDisplayHelp),
      reinterpret_cast<void**>(&table.QELGetCookies),
      reinterpret_cast<void**>(&table.QELGetFlag),
      reinterpret_cast<void**>(&table.QELGetFlag2),
      reinterpret_cast<void**>(&table.QELGetInteger4W),
      reinterpret_cast<void**>(&table.QELGetInteger4EZW),
      reinterpret_cast<void**>(&table.QELGetInteger5W),
      reinterpret_cast<void**>(&table.QELGetInteger5EZW),
      reinterpret_cast<void**>(&table.QELGetInteger),
      reinterpret_cast<void**>(&table.QELGetIntegerEZ),
      reinterpret_cast<void**>(&table.QELGetInteger2),
      reinterpret_cast<void**>(&table.QELGetInteger2EZ),
      reinterpret_cast<void**>(&table.QELGetInteger3),
      reinterpret_cast<void**>(&table.QELGetInteger3EZ),
      reinterpret_cast<void**>(&table.QELGetInteger6),
      reinterpret_cast<void**>(&table.QELGetInteger6EZ),
      reinterpret_cast<void**>(&table.QELGetInteger7),
      reinterpret_cast<void**>(&table.QELGetInteger7EZ),
      reinterpret_cast<void**>(&table.QELGetNewHandle),
      reinterpret_cast<void**>(&table.QELGetNumberOfHandles),
      reinterpret_cast<void**>(&table.QELGetStringW),
      reinterpret_cast<void**>(&table.QELGetString2W),
      reinterpret_cast<void**>(&table.QELGetString3W),
      reinterpret_cast<void**>(&table.QELGetString4W),
      reinterpret_cast<void**>(&table.QELGetString5W),
      reinterpret_cast<void**>(&table.QELGetString6W),
      reinterpret_cast<void**>(&table.QELGetString8W),
      reinterpret_cast<void**>(&table.QELGetString9W),
      reinterpret_cast<void**>(&table.QELHTMLConfiguration),
      reinterpret_cast<void**>(&table.QELOpenConfigurationEditor),
      reinterpret_cast<void**>(&table.QELOpenZarerizuzOptions),
      reinterpret_cast<void**>(&table.QELReadFromRegistry),
      reinterpret_cast<void**>(&table.QELRunJob),
      reinterpret_cast<void**>(&table.QELSetCookie),
      reinterpret_cast<void**>(&table.QELSetFlag),
      reinterpret_cast<void**>(&table.QELSetFlag2),
      reinterpret_cast<void**>(&table.QELSetFlag6),
      reinterpret_cast<void**>(&table.QELSetInteger),
      reinterpret_cast<void**>(&table.QELSetInteger2),
      reinterpret_cast<void**>(&table.QELSetInteger3),
      reinterpret_cast<void**>(&table.QELSetInteger4W),
      reinterpret_cast<void**>(&table.QELSetInteger6),
      reinterpret_cast<void**>(&table.QELSetPointer),
      reinterpret_cast<void**>(&table.QELSetStringW),
      reinterpret_cast<void**>(&table.QELSetString2W),
      reinterpret_cast<void**>(&table.QELSetString3W),
      reinterpret_cast<void**>(&table.QELSetString7W),
      reinterpret_cast<void**>(&table.QELSetString8W),
      reinterpret_cast<void**>(&table.QELSpellCheck),
      reinterpret_cast<void**>(&table.QELSpellCheck2),
      reinterpret_cast<void**>(&table.QELSpellCheckW),
      reinterpret_cast<void**>(&table.QELSpellCheck2W),
      reinterpret_cast<void**>(&table.QELSpellCheck3W),
      reinterpret_cast<void**>(&table.QELWriteToRegistry),
  };
}

int bindEngineEntryPoints(void* module, EngineEntryPoints& table, std::vector<std::string>* missing) {
  if (missing) missing->clear();
  const std::vector<void**> slots = engineEntryPointSlots(table);
  bool all = true;
  for (int i = 0; i < qel::kEntryPointCount; ++i) {
    *slots[size_t(i)] = module ? ::dlsym(module, qel::kEntryPointNames[i]) : nullptr;
    if (!*slots[size_t(i)]) {
      all = false;
      if (missing) missing->push_back(qel::kEntryPointNames[i]);
    }
  }
  return all ? 0 : -1;
}

void clearEngineEntryPoints(EngineEntryPoints& table) { table = EngineEntryPoints{}; }

void* openEngineLibrary(const std::string& absolutePath) {
  if (absolutePath.empty() || absolutePath[0] != '/') return nullptr;
  return ::dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void closeEngineLibrary(void* module) {
  if (module) ::dlclose(module);
}

std::vector<std::string> engineLibraryFolders(const std::string& programFolder) {
  std::vector<std::string> folders;
  if (!programFolder.empty() && programFolder[0] == '/') folders.push_back(programFolder);
  folders.push_back(std::string(ORVANE_INSTALL_PREFIX) + "/lib/orvane");
  return folders;
}
