#include "app/batchjoboptions.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/editorapplication.h"
#include "app/enginebinding.h"
#include "app/volatileclass.h"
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

StrStoreW* BatchWizardJobOptions::getString(int which) {
  // Each text of the job's own; the target-list texts (0x4, 0x10, 0x20, 0x200 to 0x2000) need the
  // current target list, which the Batch Wizard owns, and there is none here.
  if (which & kGetReportFile) return &reportFile_;
  if (which & 0x4) throw Exception(u"2011092700: retval is NULL");
  if (which & kGetStyleSheetFile) return &styleSheetFile_;
  if (which & (0x10 | 0x20)) throw Exception(u"2011092700: retval is NULL");
  if (which & kGetFooterFile) return &footerFile_;
  if (which & kGetLastReportFile) return &lastReportFile_;
  if (which & kGetCaseInsensitiveStrings) return &caseInsensitiveStrings_;
  if (which & (0x200 | 0x400 | 0x800 | 0x1000 | 0x2000)) throw Exception(u"2011092700: retval is NULL");
  if (which & kGetXsltFile) return &xsltFile_;
  throw Exception(u"2011092700: retval is NULL");
}

void BatchWizardJobOptions::setString(const char16_t* text, int which) {
  auto store = [text](StrStoreW& field) { field.setString(text); };
  if (which & kSetReportFile) store(reportFile_);
  if (which & kSetStyleSheetFile) store(styleSheetFile_);
  if (which & kSetFooterFile) store(footerFile_);
  if (which & kSetLastReportFile) setLastReportFile(StrStoreW(text ? text : u""));
  if (which & kSetCaseInsensitiveStrings) store(caseInsensitiveStrings_);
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
  volatileclass* state = appEngineState();
  const int32_t handle = state ? volatileclass::editorJobHandleOrNew(state) : -1;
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
