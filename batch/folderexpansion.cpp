// The expansion of a job's folder targets into file targets (and, with subfolders, folder targets
// that are expanded in turn), with the folder event "onTargetExpandFolder"; only the files of the
// document types the job works on are taken.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/editorapplication.h"
#include "app/filetypes.h"
#include "app/runtimestate.h"
#include "batch/batchjob.h"
#include "platform/utf8text.h"
#include "script/symboltable.h"

namespace {

struct FolderWork {
  std::u16string path;
  BatchTarget* parent;  // the folder target whose settings the new targets copy
  BatchTarget* root;    // the folder target of the list that the walk started from
};

std::u16string withoutTrailingSlash(std::u16string path) {
  while (path.size() > 1 && path.back() == u'/') path.pop_back();
  return path;
}

// The folder text after "onTargetExpandFolder"; false when the event leaves no folder to expand.
bool fireTargetExpandFolder(BatchJob& job, std::u16string& folder) {
  const int32_t index = job.cachedEventIndex(kEventTargetExpandFolder, u"onTargetExpandFolder");
  if (index < 0 || !job.userFunctionsActive.load()) return true;
  std::lock_guard<std::recursive_mutex> hold(job.scriptLock);
  VariableStore& value = job.interpreter.globals.getOrAddValue(u"otef_folder", 11)->value;
  if (value.type != VariableStore::typeString) value.setType(VariableStore::typeString);
  value.setUnicodeStringValue(folder);
  if (!job.runEventFunction(u"onTargetExpandFolder", index, nullptr, 0)) return true;
  SymbolEntry* entry = job.interpreter.globals.findValue(u"otef_folder", 11);
  if (!entry || entry->value.type != VariableStore::typeString) return false;
  const StrStoreW* text = entry->value.getText();
  if (!text || text->isEmpty()) return false;
  folder = withoutTrailingSlash(std::u16string(text->view()));
  return true;
}

// The document types whose files a job works on: HTML, CSS and JavaScript, and their extensions
// when the program has no file-type table.
constexpr int32_t kFolderDocumentTypes[] = {1, 11, 13};
constexpr const char16_t* kBuiltInExtensions =
    u"htm,html,shtm,shtml,asa,asp,aspx,cfm,cfml,dwt,inc,jsp,php,php3,php4,rt,sgml,sgm,smi,smil,tpl,vtm,vtml,wml,xhtml,"
    u"css,less,scss,js";
// The plain text files a spell check also takes, and their extension without a table.
constexpr int32_t kTextFileType = 8;
constexpr const char16_t* kBuiltInTextExtensions = u"txt";

// Adds the extensions of a comma-separated list, lower case, without dots, each once.

void addExtensions(std::vector<std::u16string>& out, std::u16string_view list) {
  size_t at = 0;
  while (at <= list.size()) {
    size_t end = list.find(u',', at);
    if (end == std::u16string_view::npos) end = list.size();
    std::u16string one(list.substr(at, end - at));
    while (!one.empty() && (one.back() == u' ' || one.back() == u'\t')) one.pop_back();
    while (!one.empty() && (one.front() == u' ' || one.front() == u'\t' || one.front() == u'.')) one.erase(0, 1);
    for (char16_t& c : one)
      if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (!one.empty() && std::find(out.begin(), out.end(), one) == out.end()) out.push_back(std::move(one));
    at = end + 1;
  }
}

}  // namespace

void BatchJob::takeFolderExtensions(int32_t jobTool) {
  std::vector<std::u16string> extensions;
  RuntimeState* state = appEngineState();
  // A spell check reads plain text files too.
  const bool spelling = jobTool == 8;
  if (state && state->fileTypes) {
    for (const int32_t type : kFolderDocumentTypes)
      if (const char16_t* list = findFileTypeEntryFrom(state->fileTypes, 1, type, -1)) addExtensions(extensions, list);
    if (spelling)
      if (const char16_t* list = findFileTypeEntryFrom(state->fileTypes, 1, kTextFileType, -1))
        addExtensions(extensions, list);
  }
  if (extensions.empty()) {
    // No table, or one without these types: the program's own lists.
    addExtensions(extensions, kBuiltInExtensions);
    if (spelling) addExtensions(extensions, kBuiltInTextExtensions);
  }
  folderExtensions = std::move(extensions);
}

bool BatchJob::folderExpansionTakes(std::u16string_view name) const {
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos || dot == 0) return false;
  std::u16string extension(name.substr(dot + 1));
  for (char16_t& c : extension)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return std::find(folderExtensions.begin(), folderExtensions.end(), extension) != folderExtensions.end();
}

void BatchJob::expandFolderTargets() {
  if (!temporaryTargets) return;
  // A job made without the start's option snapshot takes the extensions now.
  if (folderExtensions.empty()) takeFolderExtensions(tool);
  std::deque<FolderWork> work;
  for (uint32_t i = 0; i < temporaryTargets->inarray; ++i) {
    BatchTarget* target = temporaryTargets->items[i];
    if (target && (target->flags & BatchTarget::kKindMask) == BatchTarget::kFolder &&
        (target->flags & BatchTarget::kProcess))
      work.push_back({withoutTrailingSlash(std::u16string(target->text.view())), target, target});
  }
  // A folder reached twice (through a link, or listed twice) is entered once.
  std::set<std::pair<dev_t, ino_t>> entered;
  const time_t now = std::time(nullptr);
  auto limitReached = [this] {
    if (targetLimit == 0 || temporaryTargets->inarray < targetLimit) return false;
    reportTargetLimitReached();
    return true;
  };
  while (!work.empty()) {
    if ((control() & job_control::kAbort) || (jobFlags.load() & kAborting) || targetLimitReached.load()) return;
    FolderWork folder = std::move(work.front());
    work.pop_front();
    if (!fireTargetExpandFolder(*this, folder.path)) continue;
    const std::optional<std::string> path8 = orvane::platform::utf16ToUtf8(folder.path);
    struct stat folderStat {};
    DIR* dir = nullptr;
    if (path8 && ::stat(path8->c_str(), &folderStat) == 0 && S_ISDIR(folderStat.st_mode)) {
      if (!entered.insert({folderStat.st_dev, folderStat.st_ino}).second) continue;
      dir = ::opendir(path8->c_str());
    }
    if (!dir) {
      addJobMessage(1, (u"Cannot read the folder \"" + folder.path + u"\", so its files are not added.").c_str(), 0x03);
      continue;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name(entry->d_name);
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    const bool withSubfolders = folder.root->flags & BatchTarget::kIncludeSubfolders;
    const bool skipSpecial = folder.root->flags & BatchTarget::kSkipSpecialFolders;
    for (const std::string& name : names) {
      if ((control() & job_control::kAbort) || (jobFlags.load() & kAborting)) return;
      const std::string full8 = *path8 + (path8->back() == '/' ? "" : "/") + name;
      struct stat st {};
      if (::stat(full8.c_str(), &st) != 0) continue;  // a dangling link
      const bool isFolder = S_ISDIR(st.st_mode);
      if (isFolder) {
        if (!withSubfolders) continue;
        if (skipSpecial && (name[0] == '_' || name == "CVS")) continue;
      } else if (!S_ISREG(st.st_mode)) {
        continue;
      } else if (folder.root->daysLimit > 0 && std::difftime(now, st.st_mtime) > folder.root->daysLimit * 86400.0) {
        continue;
      }
      // Only the files of the documents the job works on: an archive, an index or a build note
      // beside the pages is not one of them.
      if (!isFolder && !folderExpansionTakes(orvane::platform::utf8ToUtf16(name))) continue;
      // A name that is not UTF-8 has no text of its own: the file could not be opened by it.
      const std::optional<std::u16string> strict = orvane::platform::utf8ToUtf16Strict(name);
      if (!strict) {
        addJobMessage(1,
                      (u"The name of a file or folder in \"" + folder.path + u"\" (\"" +
                       orvane::platform::utf8ToUtf16(name) + u"\") is not UTF-8 text, so it is not added.")
                          .c_str(),
                      0x03);
        continue;
      }
      const std::u16string full = orvane::platform::utf8ToUtf16(full8);
      if (!fireTargetCanAdd(StrStoreW(std::u16string_view(full)))) continue;
      if (limitReached()) return;
      const unsigned how = isFolder ? 0x1d1u : 0x189u;
      auto* added =
          reinterpret_cast<BatchTarget*>(addTargetChecked(this, temporaryTargets.get(), full.c_str(), how));
      if (!added) continue;  // already in the list
      added->copySettingsFrom(*folder.parent, 6);
      // Its results go to the folder target it came from when the run ends.
      added->rootTarget = folder.parent;
      if (isFolder) work.push_back({full, added, folder.root});
    }
  }
}
