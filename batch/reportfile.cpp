// The report file at job start: the check that it can be written, the names every report page is
// built from (the job's report base and _JOB["report"]), the deletion of the pages a previous run
// left in the report folder, and the external report footer. Paths are POSIX paths: "/" separates.
// Old pages are deleted only as regular files directly inside the report folder, found by listing
// that folder (links, folders and devices stay; nothing is reached through a link); their names
// compare with letter case, as the file system does.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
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

// Whether a file name is one the report pages' temporary files take: a page's own name (the base
// name, then a page number or a separate report's suffix, then "." and the extension) followed by
// "." and twelve lower-case hexadecimal digits and ".tmp", as beginReportPage makes them.
bool isReportTempName(std::string_view name, std::string_view stem, std::string_view ext) {
  constexpr std::string_view kTail = ".tmp";
  constexpr size_t kTag = 13;  // "." and twelve digits
  if (name.size() < stem.size() + kTag + kTail.size() || name.substr(0, stem.size()) != stem ||
      name.substr(name.size() - kTail.size()) != kTail)
    return false;
  std::string_view rest = name.substr(stem.size(), name.size() - stem.size() - kTail.size());
  const std::string_view tag = rest.substr(rest.size() - kTag);
  if (tag[0] != '.') return false;
  for (char c : tag.substr(1))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  rest.remove_suffix(kTag);
  if (!ext.empty()) {
    if (rest.size() <= ext.size() || rest.substr(rest.size() - ext.size()) != ext || rest[rest.size() - ext.size() - 1] != '.')
      return false;
    rest.remove_suffix(ext.size() + 1);
  }
  if (rest.empty()) return true;
  if (rest.find_first_not_of("0123456789") == std::string_view::npos) return true;
  for (const char16_t* suffix : {kMasterLinkReportSuffix, kImportantMessagesSuffix, kDuplicatePageTitlesSuffix,
                                 kDuplicateMetaDescriptionsSuffix, kByMessageSuffix})
    if (rest == nativePath(suffix)) return true;
  return false;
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

void BatchJob::removeLeftReportTempFiles() {
  const std::u16string base = reportBase.toU16String();
  std::u16string folder = base;
  if (base.empty() || !cutToFolder(folder)) return;
  const size_t slash = base.rfind(u'/');
  const std::string stem = nativePath(std::u16string_view(base).substr(slash + 1));
  const std::string ext = nativePath(reportFileNameExt().view());
  const std::string nativeFolder = nativePath(folder);
  if (stem.empty() || nativeFolder.empty()) return;
  std::unique_ptr<DIR, int (*)(DIR*)> folderList(::opendir(nativeFolder.c_str()), ::closedir);
  DIR* dir = folderList.get();
  if (!dir) return;
  const int dirFd = ::dirfd(dir);
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir))
    if (isReportTempName(entry->d_name, stem, ext)) names.emplace_back(entry->d_name);
  for (const std::string& name : names) {
    // A plain file, not reached through a link, that no running job holds: a job holds its page's
    // temporary file locked while it writes it, so a run into the same folder at the same time
    // keeps its file.
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (verbosityMaximum()) {
        const std::u16string line = u"-- Deleting \"" + (folder == u"/" ? std::u16string() : folder) + u"/" +
                                    orvane::platform::utf8ToUtf16(name) + u"\"...";
        addJobMessage(3, line.c_str(), 0x1);
      }
      ::unlinkat(dirFd, name.c_str(), 0);  // a failure is neither reported nor retried
    }
    ::close(fd);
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
