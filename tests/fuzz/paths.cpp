// Fuzz target for path processing: a base and a relative reference (the first two lines) combined,
// collapsed and taken apart by every operation, with the results kept within what each promises:
// a known status, an empty result on failure, parts that are parts of the input, and a full path
// that is never longer than the limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/pathprocessorw.h"
#include "fuzzinput.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Texts cut at a U+0000, as the operations read them.
std::u16string cut(std::u16string s) {
  const size_t z = s.find(char16_t(0));
  if (z != std::u16string::npos) s.resize(z);
  return s;
}

bool isPrefix(std::u16string_view part, std::u16string_view whole) { return whole.substr(0, part.size()) == part; }
bool isSuffix(std::u16string_view part, std::u16string_view whole) {
  return part.size() <= whole.size() && whole.substr(whole.size() - part.size()) == part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::u16string> lines = fuzzinput::lines(data, size);
  const std::u16string base = cut(lines[0]);
  const std::u16string relative = cut(lines.size() > 1 ? lines[1] : std::u16string());

  for (unsigned flags : {1u, 2u, 5u, 6u, 0x84u, 3u}) {
    StrStoreW out(0, size_t(0));
    const int status = resolveRelativePath(out, base.c_str(), relative.c_str(), flags);
    check(status == kPathResolved || status == kPathAboveRoot || status == kPathCollapseFailed);
    if (status != kPathResolved) check(out.length == 0);
  }
  for (unsigned flags : {1u, 2u}) {
    StrStoreW out(0, size_t(0));
    int status = 1;
    collapseDotSegments(out, base.c_str(), flags, &status);
    check(status == 0 || status == kDotSegmentsFailed);
    if (status != 0) check(out.length == 0);
    if (status == 0) check(out.length <= base.size());
    // In place: the output store is the input's.
    StrStoreW same(base);
    int again = 1;
    collapseDotSegments(same, same.c_str(), flags, &again);
    check(again == status && same.view() == out.view());

    StrStoreW up(base);
    const int cutOne = removeLastPathSegment(up, flags);
    check(cutOne == 0 || cutOne == 1);
    check(up.length <= base.size());
  }
  {
    StrStoreW out(0, size_t(0));
    int status = 1;
    resolveNetworkReference(out, StrStoreW(base), StrStoreW(relative), &status);
    check(status == 0 || status == kDotSegmentsFailed);
  }
  {
    StrStoreW out(0, size_t(0));
    removeQueryPart(out, base.c_str());
    check(isPrefix(out.view(), base));
    setWithoutFragment(out, base.c_str());
    check(isPrefix(out.view(), base));
    for (bool isUrl : {false, true}) {
      getFileNamePart(out, base.c_str(), isUrl);
      check(isSuffix(out.view(), base));
    }
    for (unsigned flags : {0u, 2u}) {
      getUrlFileName(out, base.c_str(), flags);
      check(out.length <= base.size());
    }
  }
  hasSchemeOrDrive(base.c_str());
  isDrivePath(base.c_str(), 1);
  isDrivePath(base.c_str(), 2);
  check(!isAbsoluteFilePath(base.c_str()) || !isFolderPath(base.c_str()));
  {
    StrStoreW text(base);
    if (fileUrlToWindowsPath(text)) check(text.length <= base.size());
  }
  {
    StrStoreW full(base);
    makeFullPath(full);
    check(full.view() == base || full.length <= 4095);
  }
  return 0;
}
