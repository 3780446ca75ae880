// Loading and saving the settings tree below "Software\Kestrune\Tarnwick v4": the loader reads
// every value into the application object's records (the settings record, the editor options, the
// tool settings, the engine state, the Batch Wizard's default job options, the tag inserters'
// places), writing missing values back; the saver writes them again. Both walk one table of
// value rows, whose marks say where the two differ.
#pragma once

#include <cstdint>
#include <functional>

#include "core/strstorew.h"

// The settings a tag inserter keeps: its place and its configuration file. A tag inserter derives
// from this beside AppOwned, so that the settings code reaches these fields.
class InserterSettingsFields {
 public:
  virtual ~InserterSettingsFields() = default;
  int32_t top = 0;
  int32_t left = 0;
  int32_t width = 300;
  StrStoreW configFile{0, size_t(0)};
};

// The name prefixes of the inserters' values, in the engine state's order.
extern const char16_t* const kInserterValuePrefixes[5];

// The file name the shell verbs run ("ZarerizuzEXE", "EditorEXE"): editor and validator program
// are one executable.
inline constexpr char16_t kProgramExecutableName[] = u"orvane";

// Reads the whole tree; true when every key could be opened (each is made when missing).
bool loadEditorSettings();
// Writes the tree from the records; true when every key opened, every value was stored and the
// file types were written. A refused write is counted, not raised.
bool saveEditorSettings();

// Rebuilds the tag inserters from their configuration files (option 1: those without a file get
// their standard one). Installed by the tag inserters; nothing happens until then.
void setInserterConfigLoader(std::function<void(int option)> loader);
void loadInserterConfigs(int option);
// Writes the file-type and parser table; its result, negative on failure. Installed by the file
// types; without it there is nothing to write.
void setFileTypesWriter(std::function<int()> writer);
// The state of the Open From Web dialog's credentials box: -1 without that dialog, else 0 or 1.
void setOpenFromWebCredentialsQuery(std::function<int()> query);
