// A stand-in for the desktop's opener of addresses and files: records what it was handed and runs
// nothing, for the tests of what the program hands the desktop (help pages, update packages).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/shellopen.h"

namespace orvane::test {

class RecordingOpener : public ShellOpener {
 public:
  std::vector<std::u16string> urls;
  bool accept = true;
  RecordingOpener() { setShellOpener(this); }
  ~RecordingOpener() override { setShellOpener(nullptr); }
  RecordingOpener(const RecordingOpener&) = delete;
  RecordingOpener& operator=(const RecordingOpener&) = delete;
  bool openUrl(intptr_t, const std::u16string& url) override {
    urls.push_back(url);
    return accept;
  }
};

}  // namespace orvane::test
