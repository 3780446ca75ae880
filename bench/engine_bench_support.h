// The engine library as the engine benchmarks use it: loaded by absolute path (QEL_BENCH_LIBRARY,
// or the path the corpus driver is given) and bound by name, as the editor does, with one editor configuration handle set up as the editor
// sets up its own (its owner's name, the options read from the options store, the configuration
// loaded), validating files in file mode with the keys and flags the editor's validation sends (the
// default mode, the editor's validation flags, the file mode bits).
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/include/qelvalidator.h"

namespace orvane::bench {

struct BenchEngine {
  void* module = nullptr;
  qel::SetInteger3Fn SetInteger3 = nullptr;
  qel::GetNewHandleFn GetNewHandle = nullptr;
  qel::SetIntegerFn SetInteger = nullptr;
  qel::SetStringWFn SetStringW = nullptr;
  qel::SetFlagFn SetFlag = nullptr;
  qel::RunJobFn RunJob = nullptr;
  qel::FreeHandleFn FreeHandle = nullptr;
  qel::HTMLConfigurationFn HTMLConfiguration = nullptr;
  qel::ReadFromRegistryFn ReadFromRegistry = nullptr;
  qel::SetFlag2Fn SetFlag2 = nullptr;
  qel::GetIntegerEZFn GetIntegerEZ = nullptr;
  qel::GetInteger2EZFn GetInteger2EZ = nullptr;
  qel::GetString2WFn GetString2W = nullptr;
  qel::GetInteger4EZWFn GetInteger4EZW = nullptr;
  qel::GetString4WFn GetString4W = nullptr;
  qel::GetInteger7EZFn GetInteger7EZ = nullptr;
  int32_t cfg = -1;
  // When set, each validated file's messages are written here (its path, then one line per message:
  // type, line, character, length and text in UTF-8, then one line per link: its status, status text
  // and text as written), so that two builds' outputs can be compared.
  std::FILE* dump = nullptr;

  template <class Fn>
  Fn bind(const char* name) {
    return reinterpret_cast<Fn>(dlsym(module, name));
  }

  bool load(const char* library
#ifdef QEL_BENCH_LIBRARY
             = QEL_BENCH_LIBRARY
#endif
  ) {
    module = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!module) return false;
    SetInteger3 = bind<qel::SetInteger3Fn>("QELSetInteger3");
    GetNewHandle = bind<qel::GetNewHandleFn>("QELGetNewHandle");
    SetInteger = bind<qel::SetIntegerFn>("QELSetInteger");
    SetStringW = bind<qel::SetStringWFn>("QELSetStringW");
    SetFlag = bind<qel::SetFlagFn>("QELSetFlag");
    RunJob = bind<qel::RunJobFn>("QELRunJob");
    FreeHandle = bind<qel::FreeHandleFn>("QELFreeHandle");
    HTMLConfiguration = bind<qel::HTMLConfigurationFn>("QELHTMLConfiguration");
    ReadFromRegistry = bind<qel::ReadFromRegistryFn>("QELReadFromRegistry");
    SetFlag2 = bind<qel::SetFlag2Fn>("QELSetFlag2");
    GetIntegerEZ = bind<qel::GetIntegerEZFn>("QELGetIntegerEZ");
    GetInteger2EZ = bind<qel::GetInteger2EZFn>("QELGetInteger2EZ");
    GetString2W = bind<qel::GetString2WFn>("QELGetString2W");
    GetInteger4EZW = bind<qel::GetInteger4EZWFn>("QELGetInteger4EZW");
    GetString4W = bind<qel::GetString4WFn>("QELGetString4W");
    GetInteger7EZ = bind<qel::GetInteger7EZFn>("QELGetInteger7EZ");
    if (!GetIntegerEZ || !GetInteger2EZ || !GetString2W || !GetInteger4EZW || !GetString4W || !GetInteger7EZ) return false;
    if (!SetInteger3 || !GetNewHandle || !SetInteger || !SetStringW || !SetFlag || !RunJob || !FreeHandle || !HTMLConfiguration ||
        !ReadFromRegistry || !SetFlag2)
      return false;
    announce();
    return cfg >= 1;
  }

  // Announces the editor and makes the configuration handle, as the editor makes its own.
  void announce() {
    SetInteger3(qel::kEngIdentification, qel::kEditorIdentification);
    SetFlag2(qel::kFlagsEngine, qel::kEngineInteractiveHost, 1);
    cfg = GetNewHandle(qel::kKindEditorConfiguration);
    SetStringW(cfg, qel::kStrOwnerName, u"QELEditor");
    ReadFromRegistry(cfg, 0);
    HTMLConfiguration(0, cfg, qel::kOpLoad);
  }

  // Forgets everything the engine keeps between runs (handles, the anchors of linked files), as
  // before an unload, and announces the editor again.
  void reset() {
    FreeHandle(0, qel::kFreeAllBeforeUnload);
    announce();
  }

  // File mode, the way the editor revalidates a file: the kind, the default mode ("Full"), the
  // editor's validation flags, then the file's name and the file mode bits.
  bool validate(const std::filesystem::path& file) const {
    const std::string path = file.string();
    const std::u16string name(path.begin(), path.end());
    const int32_t job = GetNewHandle(qel::kKindJob);
    SetInteger(job, qel::kJobKind, 6);
    SetInteger(job, qel::kJobMode, 0);
    for (uint32_t bit : {0x4000u, 0x8000u}) SetFlag(job, qel::kFlagsJob, bit, 1);
    SetStringW(job, qel::kJobName, name.c_str());
    for (uint32_t bit : {0x10u, 0x800u, 0x2u}) SetFlag(job, qel::kFlagsJob, bit, 1);
    const int32_t res = RunJob(0, cfg, job, 0);
    if (dump) writeMessages(path, res);
    if (res >= 1) FreeHandle(res, 0);
    FreeHandle(job, 0);
    return res >= 1;
  }

  // UTF-16 to UTF-8; a lone surrogate is written as its own three bytes.
  static std::string utf8Of(const char16_t* t) {
    std::string text;
    for (; t && *t; ++t) {
      uint32_t c = *t;
      if (c >= 0xD800 && c < 0xDC00 && t[1] >= 0xDC00 && t[1] < 0xE000) c = 0x10000 + ((c - 0xD800) << 10) + (*++t - 0xDC00);
      if (c < 0x80) {
        text += static_cast<char>(c);
      } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return text;
  }

  void writeMessages(const std::string& path, int32_t res) const {
    std::fprintf(dump, "== %s: %d\n", path.c_str(), res >= 1 ? 1 : res);
    if (res < 1) return;
    const int32_t count = GetIntegerEZ(res, qel::kResMessages);
    for (int32_t i = 1; i <= count; ++i) {
      std::fprintf(dump, "%d %d:%d+%d %s\n", GetInteger2EZ(res, qel::kMsgType, i), GetInteger2EZ(res, qel::kMsgLine, i),
                   GetInteger2EZ(res, qel::kMsgChar, i), GetInteger2EZ(res, qel::kMsgLength, i),
                   utf8Of(GetString2W(res, qel::kResMessageText, i)).c_str());
    }
    // The statuses the run gave the local links (the files it looked at and the anchors it read).
    const int32_t links = GetInteger4EZW(res, qel::kArrayId, u"links");
    const int32_t statuses = GetInteger4EZW(res, qel::kArrayId, u"links_statusint_loc");
    const int32_t statusTexts = GetInteger4EZW(res, qel::kArrayId, u"links_statusstring_loc");
    if (links < 0 || statuses < 0 || statusTexts < 0) return;
    const int32_t linkCount = GetInteger2EZ(res, qel::kArrayLength, links);
    for (int32_t i = 0; i < linkCount; ++i)
      std::fprintf(dump, "L %d %s %s\n", GetInteger7EZ(res, qel::kArrayInteger, statuses, i),
                   utf8Of(GetString4W(res, qel::kArrayText, statusTexts, i)).c_str(),
                   utf8Of(GetString4W(res, qel::kArrayText, links, i)).c_str());
  }
};

#ifdef QEL_BENCH_LIBRARY
// The engine, loaded once per benchmark program; null when it cannot be loaded.
inline BenchEngine* benchEngine() {
  static BenchEngine* e = [] {
    auto* loaded = new BenchEngine;
    return loaded->load() ? loaded : nullptr;
  }();
  return e;
}

#endif

}  // namespace orvane::bench
