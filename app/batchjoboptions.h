// BatchWizardJobOptions: the Batch Wizard's default job options that live for the whole run in the
// application object and are kept under "Editor\BatchWizard" of the settings: the tool, report
// names and look, run limits, the flag words, and the folders and files the window remembers.
// The record is touched on the GUI thread only; a batch job reads copies taken when it starts,
// apart from the flag words, which the job log reads live and which are therefore atomic.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "app/appservices.h"
#include "app/targetlistoptions.h"
#include "core/stringarraystorew.h"
#include "core/strstorew.h"

class FileStoreW;

class BatchWizardJobOptions : public AppOwned {
 public:
  // Selectors of getString, the first listed bit counting; 0x2 makes 0x1, 0x8, 0x40 and 0x100
  // prefer the target list's own text when it is not empty.
  static constexpr int kGetReportFile = 0x1;
  static constexpr int kGetPreferList = 0x2;
  static constexpr int kGetListReportFile = 0x4;
  static constexpr int kGetStyleSheetFile = 0x8;
  static constexpr int kGetListStyleSheetFile = 0x10;
  static constexpr int kGetListExcludeStrings = 0x20;
  static constexpr int kGetFooterFile = 0x40;
  static constexpr int kGetLastReportFile = 0x80;
  static constexpr int kGetCaseInsensitiveStrings = 0x100;
  static constexpr int kGetListCaseInsensitiveStrings = 0x200;
  static constexpr int kGetListFooterFile = 0x400;
  static constexpr int kGetListExcludeLinkStrings = 0x800;
  static constexpr int kGetListCheckOnlyLinkStrings = 0x1000;
  static constexpr int kGetListProcessOnlyStrings = 0x2000;
  static constexpr int kGetXsltFile = 0x4000;
  // Bits of setString (independent; several at once). The numbers differ from getString's.
  static constexpr int kSetReportFile = 0x1;
  static constexpr int kSetListReportFile = 0x2;
  static constexpr int kSetStyleSheetFile = 0x4;
  static constexpr int kSetListStyleSheetFile = 0x8;
  static constexpr int kSetListExcludeStrings = 0x20;
  static constexpr int kSetFooterFile = 0x40;
  static constexpr int kSetLastReportFile = 0x80;
  static constexpr int kSetListCaseInsensitiveStrings = 0x100;
  static constexpr int kSetCaseInsensitiveStrings = 0x200;
  static constexpr int kSetListFooterFile = 0x400;
  static constexpr int kSetXsltFile = 0x4000;
  // Bit of stateFlags.
  static constexpr uint32_t kLastReportExists = 0x1;
  // Progress verbosity, as setVerbosity takes it and verbosity() reads it from the flag words.
  static constexpr int kVerbosityMinimum = 1;
  static constexpr int kVerbosityModerate = 2;
  static constexpr int kVerbosityMaximum = 3;
  static constexpr uint32_t kFlags40VerbosityMaximum = 0x200;
  static constexpr uint32_t kFlags2VerbosityMinimum = 0x1000;
  // Bits of resetCachedText.
  static constexpr int kResetReportText = 0x1;
  static constexpr int kResolveValidationMode = 0x2;
  // Bit of getToolName's flags: the validation mode after "Validate".
  static constexpr int kToolNameWithMode = 0x1;

  int32_t tool = 1;
  uint32_t sortWord = 0x21;
  int32_t reportsPerPage = 10;
  std::atomic<uint32_t> Flags40{0x3FFD801F};
  std::atomic<uint32_t> Flags2{0xFFFE};
  uint32_t stateFlags = 0;
  int32_t maxConcurrentHttpRequests = 10;
  StrStoreW currentListFile{0, size_t(0)};
  StrStoreW listToReopen{0, size_t(0)};
  StrStoreW lastOpenedList{0, size_t(0)};
  StrStoreW workingFolder{0, size_t(0)};
  StrStoreW lastAddFilesFolder{0, size_t(0)};
  StrStoreW lastAddFolderFolder{0, size_t(0)};
  // The lines of the report page being compiled (resetCachedText 0x1 gives an empty one).
  std::unique_ptr<FileStoreW> reportText;
  StringArrayStoreW recentLists;
  int32_t targetListLimit = 1000;
  int32_t urlDownloadTimeout = 60;
  int32_t preRequestWaitMs = 0;
  StrStoreW validationModeName{u"Errors only"};
  int32_t validationModeIndex = -1;
  int32_t targetListLimitMaximum = 9999;
  int32_t reportNavSpread = 3;
  int32_t reportSourceSpread = 150;
  // What a target list's "(default)" report scripts stand for; none unless the settings name some.
  StrStoreW defaultReportScripts{0, size_t(0)};
  StrStoreW followLinksExtensions{u"htm,html,shtm,shtml,asa,asp,aspx,cfm,cfml,css,js,jsp,php,php3,php4,wml"};
  StrStoreW noFollowExtensions{u"au,avi,bmp,exe,gif,jpeg,jpg,mid,mp3,pdf,png,scr,ttf,txt,wav,zip"};
  StrStoreW followLinksMimeTypes{
      u"text/html,text/css,text/javascript,application/javascript,application/x-javascript,"
      u"application/xhtml+xml,text/cache-manifest,application/json,text/json"};
  StrStoreW fallbackReportScripts{0, size_t(0)};

  BatchWizardJobOptions();
  ~BatchWizardJobOptions() override;
  BatchWizardJobOptions(const BatchWizardJobOptions&) = delete;
  BatchWizardJobOptions& operator=(const BatchWizardJobOptions&) = delete;

  // Copies every field of from except the report text, the recent lists, the default report
  // scripts, the last report file, the XSLT file and the fallback report scripts, which keep
  // their values here (the options dialog copies in both directions).
  BatchWizardJobOptions& copyFrom(const BatchWizardJobOptions& from);

  // The text the first listed selector bit names, the target list's texts taken from list (a job
  // passes its own copy). Raises "2011092700: retval is NULL" when which names none of them, or
  // names a target list's text while there is no list.
  StrStoreW* getString(int which, TargetListOptions* list = currentTargetListOptions);
  // Stores text into every field that a set bit names; null empties this record's texts and
  // leaves the list's. A changed text of the list marks the target list unsaved.
  void setString(const char16_t* text, int which, TargetListOptions* list = currentTargetListOptions);
  // Stores the last report file and notes whether that file exists.
  void setLastReportFile(const StrStoreW& path);

  // 1 Minimum, 3 Maximum, anything else Moderate.
  void setVerbosity(int level);
  int verbosity() const;
  // 0x1: a new, empty report text. 0x2: the validation mode index of the mode name among the
  // engine configuration's modes (without regard to case), -1 when it lists none such.
  void resetCachedText(int which);
  // out becomes the tool's name ("Validate (Errors only)" for the Validate tool with
  // kToolNameWithMode and a mode name); returns out.
  StrStoreW& getToolName(StrStoreW& out, int flags) const;
  // Brings the numbers the options dialog edits into its ranges.
  void clampDialogNumbers();

 private:
  StrStoreW reportFile_{0, size_t(128)};
  StrStoreW styleSheetFile_{0, size_t(0)};
  StrStoreW footerFile_{0, size_t(0)};
  StrStoreW lastReportFile_{0, size_t(128)};
  StrStoreW caseInsensitiveStrings_{0, size_t(0)};
  StrStoreW xsltFile_{0, size_t(0)};
};
