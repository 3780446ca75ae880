// Where the program is installed, from the settings root's "InstallDirV180" and the executables'
// names beside it ("ZarerizuzEXE", "EditorEXE"), with the default-user mirror as fallback; the
// 32-bit-view probe of a registry root; and the web browser's source-viewer registration.
//
// No browser on Linux reads a source-viewer setting, so writing one would report a change that
// never takes effect: setting and restoring the source viewer change nothing and only write a
// debug-log line, and isIESourceViewerAvailable() tells the menus to hide their items.
#pragma once

#include <cstdint>

class QWidget;
class RegistryKeyChain;
class StrStoreW;

// Mode 0: pathOut = folder + "/" + the value named valueName (read into valueOut); mode 1:
// pathOut = folder + "/" + valueName; other modes: folder + "/". One trailing "/" of the folder
// is dropped. False, after the "GetPathFromRegistry() failed." message (owned by owner), when the
// folder or (mode 0) the named value is present neither in the user's key nor in its mirror.
bool GetPathFromRegistry(intptr_t owner, StrStoreW* valueOut, StrStoreW* pathOut, const char16_t* valueName, int mode);
// Whether "SOFTWARE\Wow6432Node" exists under the accessor's current root.
bool hasWow6432Node(RegistryKeyChain* accessor);

// Whether the source-viewer commands can do anything here (they cannot).
bool isIESourceViewerAvailable();
// Changes nothing (see above); always true.
bool restoreIESourceViewer(intptr_t owner, int mode);
// Changes nothing (see above), as for a null control.
void setIESourceViewer(QWidget* owner);
