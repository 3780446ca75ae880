// Fuzz target for hostile target-list files: the input is a ".lst" file read by the loading entry
// (node form, line form or the old list, whichever it looks like). Nothing may crash or hang; a
// list that loads is written in the node form and must load again with as many targets. A list
// refused for nesting too deep names the refused element once in its error record.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/messagebox.h"
#include "app/targetlistoptions.h"
#include "batch/batchtarget.h"
#include "batch/targetlistfile.h"
#include "core/errorstorew.h"
#include "core/exceptions.h"

namespace {

// The information boxes of the loader answer at once.
class SilentBoxes : public MessageBoxPresenter {
 public:
  int present(QWidget*, const char16_t*, const char16_t*, unsigned, const char16_t*, MessageBoxRequest*) override {
    return mb::kIdOk;
  }
};

std::string tempPath(const char* suffix) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/targetlist_load." + std::to_string(::getpid()) + suffix;
}

StrStoreW widePath(const std::string& path) { return StrStoreW(std::u16string(path.begin(), path.end())); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SilentBoxes boxes;
  setMessageBoxPresenter(&boxes);
  static const std::string in = tempPath(".in.lst");
  static const std::string out = tempPath(".out.lst");
  if (FILE* file = std::fopen(in.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);
  } else {
    return 0;
  }
  BatchWizardTargetList list;
  try {
    ErrorStoreW error;
    const int loaded = list.loadTargetListFile(widePath(in), nullptr, &error);
    if (loaded == target_list_load::kNestedTooDeep) {
      // Refused for its nesting: the record names the refused element once, with one level.
      const std::u16string text = error.formatted();
      auto count = [&](std::u16string_view part) {
        size_t n = 0;
        for (size_t at = text.find(part); at != std::u16string::npos; at = text.find(part, at + 1)) ++n;
        return n;
      };
      if (count(u"2004120706: ") != 1 || count(u"2002071604: ") != 1) std::abort();
    }
    if (loaded == 0) {
      const uint32_t count = list.targets.inarray;
      if (list.writeTargetListNodes(widePath(out)) == 0) {
        BatchWizardTargetList again;
        if (again.loadTargetListFile(widePath(out), nullptr, nullptr) != 0) std::abort();
        if (again.targets.inarray != count) std::abort();
      }
    }
  } catch (const Exception&) {
  }
  setCurrentTargetListOptions(nullptr);
  std::remove(in.c_str());
  std::remove(out.c_str());
  return 0;
}
