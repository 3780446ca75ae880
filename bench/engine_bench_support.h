// The engine library as the engine benchmarks use it: loaded by absolute path (QEL_BENCH_LIBRARY,
// or the path the corpus driver is given) and bound by name, as the editor does, with one editor configuration handle set up as the editor
// sets up its own (its owner's name, the options read from the options store, the configuration
// loaded), validating files in file mode with the keys and flags the editor's validation sends (the
// default mode, the editor's validation flags, the file mode bits).
#pragma once

#include <dlfcn.h>

#include <cstdint>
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
  int32_t cfg = -1;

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
    if (res >= 1) FreeHandle(res, 0);
    FreeHandle(job, 0);
    return res >= 1;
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
