#include "app/installfolder.h"

#include <QWidget>

#include "app/debuglog.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "core/registrykeychain.h"

namespace {

// Whether the open key, or its default-user mirror, holds the value.
bool presentInKeyOrMirror(RegistryKeyChain& registry, std::u16string_view name) {
  try {
    if (registry.valueExists(name)) return true;
  } catch (const ERegistryException&) {
  }
  if (!(registry.flags & RegistryKeyChain::MIRROR_OPEN) || !registry.next) return false;
  try {
    return registry.next->valueExists(name);
  } catch (const ERegistryException&) {
    return false;
  }
}

void logLine(const char16_t* text) {
  EditorApplication* app = editorApplication;
  if (app && (app->flags & EditorApplication::kDebugLogOn)) writeDebugLog(app, text);
}

}  // namespace

bool GetPathFromRegistry(intptr_t owner, StrStoreW* valueOut, StrStoreW* pathOut, const char16_t* valueName,
                         int mode) {
  if (!pathOut || (mode == 0 && (!valueOut || !valueName))) return false;
  bool found = false;
  {
    RegistryKeyChain registry(true);
    registry.registry->setRootKey(HKEY_CURRENT_USER);
    registry.closeKey();
    registry.openKey(kSettingsRootKey, true);
    StrStoreW folder(0, size_t(0));
    registry.readString(u"InstallDirV180", &folder, 0);
    found = presentInKeyOrMirror(registry, u"InstallDirV180");
    folder.removeTrailingChar(u'/');
    pathOut->setString(nullptr);
    *pathOut += folder;
    *pathOut += u"/";
    if (mode == 0) {
      registry.readString(valueName, valueOut, 0);
      found = found && presentInKeyOrMirror(registry, valueName);
      *pathOut += *valueOut;
    } else if (mode == 1 && valueName) {
      *pathOut += valueName;
    }
    registry.closeKey();
  }
  if (!found) {
    MessageBoxRequest request;
    request.ownerWindow = reinterpret_cast<QWidget*>(owner);
    showMessageBox(nullptr,
                   u"GetPathFromRegistry() failed. The registry is missing expected entries. Please try "
                   u"reinstalling Orvane using the setup program.",
                   u"Orvane: GetPathFromRegistry() Failed", mb::kErrorBox, u"Failed!", &request);
  }
  return found;
}

bool hasWow6432Node(RegistryKeyChain* accessor) {
  if (!accessor) return false;
  try {
    return accessor->keyExists(u"SOFTWARE\\Wow6432Node");
  } catch (const ERegistryException&) {
    return false;
  }
}

bool isIESourceViewerAvailable() { return false; }

bool restoreIESourceViewer(intptr_t, int) {
  logLine(u"restoreIESourceViewer(): no browser here reads a source viewer; nothing to restore");
  return true;
}

void setIESourceViewer(QWidget*) {
  logLine(u"setIESourceViewer(): no browser here reads a source viewer; nothing changed");
}
