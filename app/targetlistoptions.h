// TargetListOptions: the options a Batch Wizard target list carries in its file (report names that
// override the job options, report scripts, user-function and engine-options files, the strings
// that select targets and links, a flag word), the one current record behind
// currentTargetListOptions, and the saved state of the target list that a changed option clears.
// The records are touched on the GUI thread only; a batch job works on copies taken when it starts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/appservices.h"
#include "core/strstorew.h"

class QZNodeClassW;

// The target list kept in the engine state, as the records below the Batch Wizard see it: whether
// it matches its file. The Batch Wizard's list derives from it. A new list holds nothing that
// could be lost: it counts as saved until it changes.
class BatchTargetListState : public AppOwned {
 public:
  bool saved = true;
};
// Clears the saved flag of the engine state's target list, when there is one.
void markTargetListUnsaved();

class TargetListOptions {
 public:
  // Option numbers of c_str (1 to 8) and setString (1 to 9).
  static constexpr int kReportFile = 1;
  static constexpr int kStyleSheetFile = 2;
  static constexpr int kExcludeStrings = 3;
  static constexpr int kFooterFile = 4;
  static constexpr int kCaseInsensitiveStrings = 5;
  static constexpr int kExcludeLinkStrings = 6;
  static constexpr int kCheckOnlyLinkStrings = 7;
  static constexpr int kProcessOnlyStrings = 8;
  static constexpr int kReportScripts = 9;
  // Bits of optionFlags.
  static constexpr uint32_t kIgnoreQueryStrings = 0x1;
  static constexpr uint32_t kNoLinkMediaTypeCheck = 0x10000;
  static constexpr uint32_t kDefaultOptionFlags = 0xFFFF;

  TargetListOptions();
  ~TargetListOptions();
  TargetListOptions(const TargetListOptions&) = delete;
  // Copies the texts and the flags, and a deep copy of the stored options element.
  TargetListOptions& operator=(const TargetListOptions& from);

  // The text of option 1 to 8; raises "batchwizclass2::c_str(): bad stringtoget" for others.
  StrStoreW* c_str(int stringtoget);
  // The report scripts option (option 9).
  const StrStoreW& reportScripts() const { return reportScripts_; }
  // Stores text as option 1 to 9 (null text or another number: nothing); a change marks the
  // target list unsaved.
  void setString(int stringtoset, const char16_t* text);
  // Reads the attributes of an "options" element, keeping a copy of it for writing back.
  void readFromNode(const QZNodeClassW* element);
  // Appends an "options" element to parent with this record's attributes (over a copy of the
  // element last read); 0, or -1 when no element results.
  int writeToNode(QZNodeClassW* parent) const;

  // Store the user-function files and the engine-options files; true when the text changed.
  // Neither marks the target list unsaved.
  bool setFunctionsFilename(const std::u16string& text);
  bool setVeoFilename(const std::u16string& text);

  StrStoreW functionsFileName{0, size_t(0)};  // user-function files (list)
  StrStoreW engineOptionsFileName{0, size_t(0)};  // Zarerizuz Engine Options files (list)
  uint32_t optionFlags = kDefaultOptionFlags;
  // The "options" element last read, kept so that what this record does not know survives a save.
  std::unique_ptr<QZNodeClassW> storedOptions;

 private:
  StrStoreW* option(int number);
  StrStoreW options_[8];
  StrStoreW reportScripts_{u"(default)"};
};

// The current target list's options (null before the Batch Wizard makes them).
extern TargetListOptions* currentTargetListOptions;
// Replaces (and frees) the current record; null leaves none.
void setCurrentTargetListOptions(std::unique_ptr<TargetListOptions> options);
