#include "app/batchjoboptions.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/editorapplication.h"
#include "app/enginebinding.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "core/filestorew.h"
#include "platform/utf8text.h"

namespace {

// Engine keys of the validation modes: their count on a configuration, and one mode's name.
constexpr int32_t kValidationModeCount = 4005;
constexpr int32_t kValidationModeName = 11000;

}  // namespace

BatchWizardJobOptions::BatchWizardJobOptions() { recentLists.maxCount = 20; }

BatchWizardJobOptions::~BatchWizardJobOptions() = default;

BatchWizardJobOptions& BatchWizardJobOptions::copyFrom(const BatchWizardJobOptions& from) {
  if (&from == this) return *this;
  tool = from.tool;
  sortWord = from.sortWord;
  reportsPerPage = from.reportsPerPage;
  Flags40 = from.Flags40.load();
  Flags2 = from.Flags2.load();
  stateFlags = from.stateFlags;
  maxConcurrentHttpRequests = from.maxConcurrentHttpRequests;
  currentListFile = from.currentListFile;
  listToReopen = from.listToReopen;
  lastOpenedList = from.lastOpenedList;
  workingFolder = from.workingFolder;
  lastAddFilesFolder = from.lastAddFilesFolder;
  lastAddFolderFolder = from.lastAddFolderFolder;
  targetListLimit = from.targetListLimit;
  urlDownloadTimeout = from.urlDownloadTimeout;
  preRequestWaitMs = from.preRequestWaitMs;
  validationModeName = from.validationModeName;
  validationModeIndex = from.validationModeIndex;
  targetListLimitMaximum = from.targetListLimitMaximum;
  reportNavSpread = from.reportNavSpread;
  reportSourceSpread = from.reportSourceSpread;
  reportFile_ = from.reportFile_;
  styleSheetFile_ = from.styleSheetFile_;
  footerFile_ = from.footerFile_;
  caseInsensitiveStrings_ = from.caseInsensitiveStrings_;
  followLinksExtensions = from.followLinksExtensions;
  noFollowExtensions = from.noFollowExtensions;
  followLinksMimeTypes = from.followLinksMimeTypes;
  return *this;
}

StrStoreW* BatchWizardJobOptions::getString(int which, TargetListOptions* list) {
  const bool preferList = (which & kGetPreferList) && list;
  // The job's own text, or the list's when asked for and not empty.
  const auto own = [&](StrStoreW& field, int option) -> StrStoreW* {
    if (preferList && list->c_str(option)->length != 0) return list->c_str(option);
    return &field;
  };
  const auto listText = [&](int option) -> StrStoreW* {
    if (!list) throw Exception(u"2011092700: retval is NULL");
    return list->c_str(option);
  };
  if (which & kGetReportFile) return own(reportFile_, TargetListOptions::kReportFile);
  if (which & kGetListReportFile) return listText(TargetListOptions::kReportFile);
  if (which & kGetStyleSheetFile) return own(styleSheetFile_, TargetListOptions::kStyleSheetFile);
  if (which & kGetListStyleSheetFile) return listText(TargetListOptions::kStyleSheetFile);
  if (which & kGetListExcludeStrings) return listText(TargetListOptions::kExcludeStrings);
  if (which & kGetFooterFile) return own(footerFile_, TargetListOptions::kFooterFile);
  if (which & kGetLastReportFile) return &lastReportFile_;
  if (which & kGetCaseInsensitiveStrings) return own(caseInsensitiveStrings_, TargetListOptions::kCaseInsensitiveStrings);
  if (which & kGetListCaseInsensitiveStrings) return listText(TargetListOptions::kCaseInsensitiveStrings);
  if (which & kGetListFooterFile) return listText(TargetListOptions::kFooterFile);
  if (which & kGetListExcludeLinkStrings) return listText(TargetListOptions::kExcludeLinkStrings);
  if (which & kGetListCheckOnlyLinkStrings) return listText(TargetListOptions::kCheckOnlyLinkStrings);
  if (which & kGetListProcessOnlyStrings) return listText(TargetListOptions::kProcessOnlyStrings);
  if (which & kGetXsltFile) return &xsltFile_;
  throw Exception(u"2011092700: retval is NULL");
}

void BatchWizardJobOptions::setString(const char16_t* text, int which, TargetListOptions* list) {
  auto store = [text](StrStoreW& field) { field.setString(text ? text : u""); };
  auto storeInList = [text, list](int option) {
    if (list) list->setString(option, text);
  };
  if (which & kSetReportFile) store(reportFile_);
  if (which & kSetListReportFile) storeInList(TargetListOptions::kReportFile);
  if (which & kSetStyleSheetFile) store(styleSheetFile_);
  if (which & kSetListStyleSheetFile) storeInList(TargetListOptions::kStyleSheetFile);
  if (which & kSetListExcludeStrings) storeInList(TargetListOptions::kExcludeStrings);
  if (which & kSetFooterFile) store(footerFile_);
  if (which & kSetLastReportFile) setLastReportFile(StrStoreW(text ? text : u""));
  if (which & kSetListCaseInsensitiveStrings) storeInList(TargetListOptions::kCaseInsensitiveStrings);
  if (which & kSetCaseInsensitiveStrings) store(caseInsensitiveStrings_);
  if (which & kSetListFooterFile) storeInList(TargetListOptions::kFooterFile);
  if (which & kSetXsltFile) store(xsltFile_);
}

void BatchWizardJobOptions::setLastReportFile(const StrStoreW& path) {
  lastReportFile_ = path;
  bool exists = false;
  if (path.length != 0) {
    if (auto bytes = orvane::platform::utf16ToUtf8(path.view())) {
      std::error_code error;
      exists = std::filesystem::is_regular_file(std::filesystem::path(*bytes), error);
    }
  }
  if (exists)
    stateFlags |= kLastReportExists;
  else
    stateFlags &= ~kLastReportExists;
}

void BatchWizardJobOptions::setVerbosity(int level) {
  if (level == kVerbosityMinimum) {
    Flags2 |= kFlags2VerbosityMinimum;
    Flags40 &= ~kFlags40VerbosityMaximum;
  } else if (level == kVerbosityMaximum) {
    Flags40 |= kFlags40VerbosityMaximum;
    Flags2 &= ~kFlags2VerbosityMinimum;
  } else {
    Flags40 &= ~kFlags40VerbosityMaximum;
    Flags2 &= ~kFlags2VerbosityMinimum;
  }
}

int BatchWizardJobOptions::verbosity() const {
  if (Flags40.load() & kFlags40VerbosityMaximum) return kVerbosityMaximum;
  if (Flags2.load() & kFlags2VerbosityMinimum) return kVerbosityMinimum;
  return kVerbosityModerate;
}

void BatchWizardJobOptions::resetCachedText(int which) {
  if (which & kResetReportText) reportText = std::make_unique<FileStoreW>();
  if (!(which & kResolveValidationMode)) return;
  validationModeIndex = -1;
  RuntimeState* state = appEngineState();
  const int32_t handle = state ? RuntimeState::editorJobHandleOrNew(state) : -1;
  const int32_t count = QEL.QELGetIntegerEZ ? QEL.QELGetIntegerEZ(handle, kValidationModeCount) : -1;
  for (int32_t i = 0; i < count; ++i) {
    const char16_t* name = QEL.QELGetString2W ? QEL.QELGetString2W(handle, kValidationModeName, i) : nullptr;
    if (validationModeName.equalsNoCase(name ? name : u"")) {
      validationModeIndex = i;
      return;
    }
  }
}

StrStoreW& BatchWizardJobOptions::getToolName(StrStoreW& out, int flags) const {
  static const char16_t* const kNames[] = {u"Validate",   u"Uppercase",    u"Lowercase",  u"Remove tags",
                                           u"Convert file", u"Template",   u"Link check", u"Spell check",
                                           u"Quote",      u"HTML Tidy",    u"HTML Tidy"};
  if (tool < 1 || tool > 11) {
    out.setString(u"Error");
    return out;
  }
  std::u16string name = kNames[tool - 1];
  if (tool == 1 && (flags & kToolNameWithMode) && validationModeName.length != 0)
    name += u" (" + validationModeName.toU16String() + u")";
  out.setString(name.c_str());
  return out;
}

void BatchWizardJobOptions::clampDialogNumbers() {
  reportsPerPage = std::max(reportsPerPage, 1);
  if (reportNavSpread < 0) reportNavSpread = 0;
  if (reportSourceSpread < 0) reportSourceSpread = 10;
  targetListLimit = std::clamp(targetListLimit, 1, std::max(targetListLimitMaximum, 1));
  maxConcurrentHttpRequests = std::clamp(maxConcurrentHttpRequests, 1, 100);
  urlDownloadTimeout = std::clamp(urlDownloadTimeout, 1, 1000);
  preRequestWaitMs = std::clamp(preRequestWaitMs, 0, 1000000);
}
