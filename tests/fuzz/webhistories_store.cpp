// Fuzz target for the Open From the Web histories as stored: the input is the user's settings
// store file ("current-user.reg", in a temporary configuration folder), from which the six
// histories load with their defaults and the merge of newer default agents. Nothing crashes or
// hangs; no history holds more entries than its maximum allows; an address remembered afterwards
// stands first in its history when the histories load again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/editorsettings.h"
#include "core/registrykeychain.h"
#include "core/stringarraystorew.h"
#include "web/openfromwebhistories.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// The store file inside a temporary configuration folder, made once per process.
const std::filesystem::path& storeFile() {
  static const std::filesystem::path file = [] {
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path root = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
                                       ("webhistories_store." + std::to_string(::getpid()));
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
      std::filesystem::create_directories(root / v);
      ::setenv(v, (root / v).c_str(), 1);
    }
    ::setenv("XDG_CONFIG_DIRS", (root / "none").c_str(), 1);
    std::filesystem::create_directories(root / "XDG_CONFIG_HOME" / "orvane");
    // Removed at exit (the folder's name is kept apart from this path, which is gone by then).
    static const std::string* folder = new std::string(root.string());
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*folder, ignored);
    });
    return root / "XDG_CONFIG_HOME" / "orvane" / "current-user.reg";
  }();
  return file;
}

void checkCounts(EditorSettings& settings) {
  for (WebHistory which : kWebHistories) {
    const StringArrayStoreW& list = webHistoryOf(settings, which);
    std::vector<std::u16string> texts;
    list.toStrings(&texts, 1);
    if (list.maxCount >= 0) check(texts.size() <= static_cast<size_t>(list.maxCount));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& file = storeFile();
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  RegistryKeyChain chain(true);
  {
    EditorSettings settings(&chain, nullptr);
    loadWebHistories(settings, &chain);
    checkCounts(settings);
    rememberWebHistoryEntry(settings, WebHistory::Addresses, StrStoreW(u"https://remembered.example/"), &chain);
  }
  EditorSettings again(&chain, nullptr);
  loadWebHistories(again, &chain);
  checkCounts(again);
  std::vector<std::u16string> addresses;
  webHistoryOf(again, WebHistory::Addresses).toStrings(&addresses, 1);
  check(webHistoryOf(again, WebHistory::Addresses).maxCount == 0 ||
        (!addresses.empty() && addresses.front() == u"https://remembered.example/"));
  return 0;
}
