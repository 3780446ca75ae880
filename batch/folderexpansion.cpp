// The expansion of a job's folder targets into file targets (and, with subfolders, folder targets
// that are expanded in turn), with the folder event "onTargetExpandFolder".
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

#include "batch/batchjob.h"
#include "platform/utf8text.h"
#include "script/symboltable.h"

namespace {

struct FolderWork {
  std::u16string path;
  BatchWizTargetClass* parent;  // the folder target whose settings the new targets copy
  BatchWizTargetClass* root;    // the folder target of the list that the walk started from
};

std::u16string withoutTrailingSlash(std::u16string path) {
  while (path.size() > 1 && path.back() == u'/') path.pop_back();
  return path;
}

// The folder text after "onTargetExpandFolder"; false when the event leaves no folder to expand.
bool fireTargetExpandFolder(BatchWizardJobClass& job, std::u16string& folder) {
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

}  // namespace

void BatchWizardJobClass::expandFolderTargets() {
  if (!temporaryTargets) return;
  std::deque<FolderWork> work;
  for (uint32_t i = 0; i < temporaryTargets->inarray; ++i) {
    BatchWizTargetClass* target = temporaryTargets->items[i];
    if (target && (target->flags & BatchWizTargetClass::kKindMask) == BatchWizTargetClass::kFolder &&
        (target->flags & BatchWizTargetClass::kProcess))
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
    const bool withSubfolders = folder.root->flags & BatchWizTargetClass::kIncludeSubfolders;
    const bool skipSpecial = folder.root->flags & BatchWizTargetClass::kSkipSpecialFolders;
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
          reinterpret_cast<BatchWizTargetClass*>(addTargetChecked(this, temporaryTargets.get(), full.c_str(), how));
      if (!added) continue;  // already in the list
      added->copySettingsFrom(*folder.parent, 6);
      // Its results go to the folder target it came from when the run ends.
      added->rootTarget = folder.parent;
      if (isFolder) work.push_back({full, added, folder.root});
    }
  }
}
