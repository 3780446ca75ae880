#include "app/batchjoboptions.h"

#include <filesystem>
#include <system_error>

#include "core/exceptions.h"
#include "platform/utf8text.h"

const char16_t* const kStandardOptionsScriptAddress = u"https://www.kestrune.example/wizard/js/standardoptions.js";

BatchWizardJobOptions::BatchWizardJobOptions() : defaultReportScripts(kStandardOptionsScriptAddress) {
  recentLists.maxCount = 20;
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
