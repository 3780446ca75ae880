// The report file at job start: the check that it can be written, the names every report page is
// built from (the job's report base and _JOB["report"]), the deletion of the pages a previous run
// left in the report folder, and the external report footer. Paths are POSIX paths: "/" separates.
// Old pages are deleted only as regular files directly inside the report folder, found by listing
// that folder (links, folders and devices stay; nothing is reached through a link); their names
// compare with letter case, as the file system does.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "app/batchjoboptions.h"
#include "app/targetlistoptions.h"
#include "batch/batchjob.h"
#include "core/pathprocessorw.h"
#include "platform/utf8text.h"
#include "script/variablearraystore.h"

namespace {

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() &&
         u_strncasecmp(text.data(), prefix.data(), static_cast<int32_t>(prefix.size()), U_FOLD_CASE_DEFAULT) == 0;
}

// The extension of the last path component, without the dot; empty without one.
std::u16string_view lastExtension(std::u16string_view path) {
  for (size_t i = path.size(); i > 0; --i) {
    const char16_t c = path[i - 1];
    if (c == u'/') break;
    if (c == u'.') return path.substr(i);
  }
  return {};
}

// The folder of a path: trimmed, one trailing "/" dropped, cut before the last "/" ("/" for a
// file at the root). False, and the text as it was trimmed, when it has no "/".
bool cutToFolder(std::u16string& text) {
  auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (!text.empty() && space(text.back())) text.pop_back();
  size_t first = 0;
  while (first < text.size() && space(text[first])) ++first;
  text.erase(0, first);
  if (text.size() > 1 && text.back() == u'/') text.pop_back();
  const size_t slash = text.rfind(u'/');
  if (slash == std::u16string::npos) return false;
  text.resize(slash == 0 ? 1 : slash);
  return true;
}

std::string nativePath(std::u16string_view path) {
  return orvane::platform::utf16ToUtf8(path).value_or(std::string());
}

// The text of a member of an array value: a string's text, a number's text, else empty.
std::u16string memberText(VariableStore& array, const char16_t* key) {
  if (!array.isArray() || !array.array) return {};
  uint32_t index = 0;
  if (!array.array->findKey(&index, key, 0)) return {};
  VariableStore* value = array.array->elementAt(index);
  if (!value) return {};
  if (value->type != VariableStore::typeString && value->type != VariableStore::typeInteger &&
      value->type != VariableStore::typeFloat)
    return {};
  const StrStoreW* text = value->getText();
  return text ? text->toU16String() : std::u16string();
}

}  // namespace

bool BatchJob::checkReportFile(const StrStoreW& path) {
  // Opened for appending and closed at once: a missing file is made empty, content never changes.
  const std::string native = nativePath(path.view());
  const int fd = native.empty() ? -1 : ::open(native.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd >= 0) {
    ::close(fd);
    std::u16string line = u"Report file is \"" + path.toU16String() + u"\".";
    addJobMessage(2, line.c_str(), 0x401);
    if (verbosityMaximum()) {
      line = u"Successfully verified write access to the report file \"" + path.toU16String() + u"\".";
      addJobMessage(3, line.c_str(), 0x1);
    }
    return true;
  }
  const bool web = startsWithNoCase(path.view(), u"http:") || startsWithNoCase(path.view(), u"https:");
  std::u16string line = u"Cannot write to the report file \"" + path.toU16String() + u"\". ";
  line += web ? u"The report file must be a file. It cannot be an HTTP/HTTPS link."
              : u"Does the folder path exist? Do you have permission to write to the report file and folder?";
  line += u" Aborting...";
  addJobMessage(1, line.c_str(), 0x2);
  setControlBits(job_control::kAbort | job_control::kNoReports);
  return false;
}

StrStoreW* BatchJob::setJobArrayMember(VariableStore& array, const char16_t* text, const char16_t* key) {
  std::lock_guard<std::recursive_mutex> hold(scriptLock);
  if (!array.isArray()) array.setType(VariableStore::typeArray);
  return array.arraySetString(text ? text : u"", key, 0);
}

void BatchJob::setReportFilename(const StrStoreW& path) {
  try {
    VariableStore& report = jobReportMember();
    StrStoreW* stored = setJobArrayMember(report, path.c_str(), u"filename");
    if (!stored) throw Exception(u"2012061500");
    reportBase = path;
    const std::u16string ext(lastExtension(stored->view()));
    reportFileNameExt().setString(ext.c_str());
    if (!ext.empty())
      reportBase.removeSuffixNoCase((u"." + ext).c_str());
    else
      reportBase.removeTrailingChar(u'.');
    if (userFunctionsActive.load()) {
      StrStoreW* folder = setJobArrayMember(report, path.c_str(), u"folder");
      if (!folder) throw Exception(u"2012062615");
      std::u16string text = reportBase.toU16String();
      cutToFolder(text);
      std::lock_guard<std::recursive_mutex> hold(scriptLock);
      folder->setString(text.c_str());
    }
    getFileNamePart(reportBaseName, reportBase.c_str(), false);
  } catch (const Exception& e) {
    StrStoreW line(u"2012091111 in setReportFilename(): ");
    line.appendObjectText(e);
    addJobMessage(1, line.c_str(), 0x83);
    throw;
  }
}

void BatchJob::deleteOldReportFiles(const StrStoreW& path, int mode) {
  if (mode != 1) return;
  try {
    StrStoreW pattern(0, size_t(0));
    getReportPageFileName(pattern, 1, 1, 2);
    if (pattern.length < 2) return;
    const std::u16string patternText = pattern.toU16String();
    const std::u16string prefix = patternText.substr(0, patternText.find(u'*'));
    const std::u16string ext(lastExtension(path.view()));
    std::u16string line = u"Deleting old report files \"" + patternText + u"\"...";
    addJobMessage(1, line.c_str(), 0x81);
    std::u16string folder = patternText;
    if (!cutToFolder(folder)) return;  // no folder named: nothing is deleted

    // The names the pattern stands for: the base name, anything, then "." and the extension.
    const size_t star = patternText.find(u'*');
    const size_t slash = patternText.rfind(u'/', star);
    const std::u16string namePrefix = patternText.substr(slash + 1, star - slash - 1);
    const std::u16string nameSuffix = patternText.substr(star + 1);
    const std::string nativeFolder = nativePath(folder);
    std::unique_ptr<DIR, int (*)(DIR*)> folderList(nativeFolder.empty() ? nullptr : ::opendir(nativeFolder.c_str()),
                                                   ::closedir);
    DIR* dir = folderList.get();
    if (!dir) return;
    std::vector<std::u16string> names;
    while (const dirent* entry = ::readdir(dir)) {
      const std::u16string name = orvane::platform::utf8ToUtf16(entry->d_name);
      if (name.empty() || (name[0] == u'.' && (namePrefix.empty() || namePrefix[0] != u'.'))) continue;
      if (name.size() < namePrefix.size() + nameSuffix.size()) continue;
      if (name.compare(0, namePrefix.size(), namePrefix) != 0) continue;
      if (name.compare(name.size() - nameSuffix.size(), nameSuffix.size(), nameSuffix) != 0) continue;
      names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    static const char16_t* const kSuffixes[] = {kMasterLinkReportSuffix, kImportantMessagesSuffix,
                                                 kDuplicatePageTitlesSuffix, kDuplicateMetaDescriptionsSuffix,
                                                 kByMessageSuffix};
    const int dirFd = ::dirfd(dir);
    for (const std::u16string& name : names) {
      const std::string nativeName = nativePath(name);
      struct stat info {};
      // Plain files only, looked at without following a link.
      if (nativeName.empty() || ::fstatat(dirFd, nativeName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISREG(info.st_mode))
        continue;
      const std::u16string full = (folder == u"/" ? std::u16string() : folder) + u"/" + name;
      bool remove = full.size() <= prefix.size();
      if (!remove) {
        std::u16string_view rest = std::u16string_view(full).substr(prefix.size());
        if (!rest.empty() && rest[0] >= u'0' && rest[0] <= u'9') {
          while (!rest.empty() && rest[0] >= u'0' && rest[0] <= u'9') rest.remove_prefix(1);
        } else {
          for (const char16_t* suffix : kSuffixes) {
            const std::u16string_view s(suffix);
            if (startsWithNoCase(rest, s)) {
              rest.remove_prefix(s.size());
              break;
            }
          }
        }
        remove = rest == u"." + ext;
      }
      if (!remove) continue;
      if (verbosityMaximum()) {
        line = u"-- Deleting \"" + full + u"\"...";
        addJobMessage(3, line.c_str(), 0x1);
      }
      ::unlinkat(dirFd, nativeName.c_str(), 0);  // a failure is neither reported nor retried
    }
  } catch (const Exception& e) {
    StrStoreW line(u"2011061701: ");
    line.appendObjectText(e);
    addJobMessage(1, line.c_str(), 0x83);
    throw;
  }
}

void BatchJob::loadReportFooter() {
  if (!reportsEnabled || (tool != 1 && tool != 7 && tool != 8)) return;
  StrStoreW name(0, size_t(0));
  if (jobOptions)
    name = *jobOptions->getString(BatchWizardJobOptions::kGetFooterFile | BatchWizardJobOptions::kGetPreferList,
                                  listOptions.get());
  if (name.isEmpty()) {
    if (verbosityMaximum()) addJobMessage(3, u"Footer filename not specified so using internal default footer.", 0x1);
  } else {
    FileStoreW lines;
    if (lines.loadFile(name.c_str(), u"rb", -1, 0) != FileStoreW::kSuccess) {
      const std::u16string line = u"External footer file \"" + name.toU16String() +
                                  u"\" cannot be opened. Does it exist? Falling back to using the internal default "
                                  u"footer instead.";
      addJobMessage(1, line.c_str(), 0x2);
    } else {
      std::u16string date, time;
      {
        std::lock_guard<std::recursive_mutex> hold(scriptLock);
        date = memberText(jobVariable(), u"startdate");
      }
      lines.replaceAll(u"$\"CURRENTDATE\"", date.c_str());
      {
        std::lock_guard<std::recursive_mutex> hold(scriptLock);
        time = memberText(jobVariable(), u"starttime");
      }
      lines.replaceAll(u"$\"CURRENTTIME\"", time.c_str());
      if (verbosityMaximum()) {
        const std::u16string line = u"Successfully using footer file \"" + name.toU16String() + u"\".";
        addJobMessage(3, line.c_str(), 0x1);
      }
      StrStoreW text(0, size_t(0));
      lines.getText(text, 0);
      setJobArrayMember(jobReportMember(), text.c_str(), u"footer");
    }
  }
  if (userFunctionsActive.load()) {
    std::lock_guard<std::recursive_mutex> hold(scriptLock);
    runEventFunction(u"onReportFooterLoaded", -1, nullptr, 0x10);
  }
}
