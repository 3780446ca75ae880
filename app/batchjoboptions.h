// BatchWizardJobOptions: the Batch Wizard's default job options that live for the whole run in the
// application object and are kept under "Editor\BatchWizard" of the settings: the tool, report
// names and look, run limits, the flag words, and the folders and files the window remembers.
// Here are the fields and text access the settings loader and saver use; the Batch Wizard adds
// the rest of its operations on top.
#pragma once

#include <cstdint>

#include "app/appservices.h"
#include "core/stringarraystorew.h"
#include "core/strstorew.h"

class BatchWizardJobOptions : public AppOwned {
 public:
  // Selectors of getString (0x2 prefers the current target list's own text; no target list yet).
  static constexpr int kGetReportFile = 0x1;
  static constexpr int kGetStyleSheetFile = 0x8;
  static constexpr int kGetFooterFile = 0x40;
  static constexpr int kGetLastReportFile = 0x80;
  static constexpr int kGetCaseInsensitiveStrings = 0x100;
  static constexpr int kGetXsltFile = 0x4000;
  // Bits of setString (independent; several at once).
  static constexpr int kSetReportFile = 0x1;
  static constexpr int kSetStyleSheetFile = 0x4;
  static constexpr int kSetFooterFile = 0x40;
  static constexpr int kSetLastReportFile = 0x80;
  static constexpr int kSetCaseInsensitiveStrings = 0x200;
  static constexpr int kSetXsltFile = 0x4000;
  // Bit of stateFlags.
  static constexpr uint32_t kLastReportExists = 0x1;

  int32_t tool = 1;
  uint32_t sortWord = 0x21;
  int32_t reportsPerPage = 10;
  uint32_t Flags40 = 0x3FFD801F;
  uint32_t Flags2 = 0xFFFE;
  uint32_t stateFlags = 0;
  int32_t maxConcurrentHttpRequests = 10;
  StrStoreW currentListFile{0, size_t(0)};
  StrStoreW listToReopen{0, size_t(0)};
  StrStoreW lastOpenedList{0, size_t(0)};
  StrStoreW workingFolder{0, size_t(0)};
  StrStoreW lastAddFilesFolder{0, size_t(0)};
  StrStoreW lastAddFolderFolder{0, size_t(0)};
  StringArrayStoreW recentLists;
  int32_t targetListLimit = 1000;
  int32_t urlDownloadTimeout = 60;
  int32_t preRequestWaitMs = 0;
  StrStoreW validationModeName{u"Errors only"};
  int32_t validationModeIndex = -1;
  int32_t targetListLimitMaximum = 9999;
  int32_t reportNavSpread = 3;
  int32_t reportSourceSpread = 150;
  StrStoreW defaultReportScripts;
  StrStoreW followLinksExtensions{u"htm,html,shtm,shtml,asa,asp,aspx,cfm,cfml,css,js,jsp,php,php3,php4,wml"};
  StrStoreW noFollowExtensions{u"au,avi,bmp,exe,gif,jpeg,jpg,mid,mp3,pdf,png,scr,ttf,txt,wav,zip"};
  StrStoreW followLinksMimeTypes{
      u"text/html,text/css,text/javascript,application/javascript,application/x-javascript,"
      u"application/xhtml+xml,text/cache-manifest,application/json,text/json"};
  StrStoreW fallbackReportScripts{0, size_t(0)};

  BatchWizardJobOptions();
  BatchWizardJobOptions(const BatchWizardJobOptions&) = delete;
  BatchWizardJobOptions& operator=(const BatchWizardJobOptions&) = delete;

  // The text the first listed selector bit names. Raises "2011092700: retval is NULL" when which
  // names none of them, or names a target list's text while there is none.
  StrStoreW* getString(int which);
  // Stores text (null: empty) into every field that a set bit names.
  void setString(const char16_t* text, int which);
  // Stores the last report file and notes whether that file exists.
  void setLastReportFile(const StrStoreW& path);

 private:
  StrStoreW reportFile_{0, size_t(128)};
  StrStoreW styleSheetFile_{0, size_t(0)};
  StrStoreW footerFile_{0, size_t(0)};
  StrStoreW lastReportFile_{0, size_t(128)};
  StrStoreW caseInsensitiveStrings_{0, size_t(0)};
  StrStoreW xsltFile_{0, size_t(0)};
};

// The address of the standard options script that "(default)" report scripts stand for.
extern const char16_t* const kStandardOptionsScriptAddress;
