// The engine library as the engine benchmarks use it: loaded by absolute path (QEL_BENCH_LIBRARY)
// and bound by name, as the editor does, with one editor configuration handle, validating files in
// file mode.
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
  int32_t cfg = -1;

  template <class Fn>
  Fn bind(const char* name) {
    return reinterpret_cast<Fn>(dlsym(module, name));
  }

  bool load() {
    module = dlopen(QEL_BENCH_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!module) return false;
    SetInteger3 = bind<qel::SetInteger3Fn>("QELSetInteger3");
    GetNewHandle = bind<qel::GetNewHandleFn>("QELGetNewHandle");
    SetInteger = bind<qel::SetIntegerFn>("QELSetInteger");
    SetStringW = bind<qel::SetStringWFn>("QELSetStringW");
    SetFlag = bind<qel::SetFlagFn>("QELSetFlag");
    RunJob = bind<qel::RunJobFn>("QELRunJob");
    FreeHandle = bind<qel::FreeHandleFn>("QELFreeHandle");
    HTMLConfiguration = bind<qel::HTMLConfigurationFn>("QELHTMLConfiguration");
    if (!SetInteger3 || !GetNewHandle || !SetInteger || !SetStringW || !SetFlag || !RunJob || !FreeHandle || !HTMLConfiguration)
      return false;
    announce();
    return cfg >= 1;
  }

  // Announces the editor and makes the configuration handle.
  void announce() {
    SetInteger3(qel::kEngIdentification, qel::kEditorIdentification);
    cfg = GetNewHandle(qel::kKindEditorConfiguration);
    HTMLConfiguration(0, cfg, qel::kOpLoad);
  }

  // Forgets everything the engine keeps between runs (handles, the anchors of linked files), as
  // before an unload, and announces the editor again.
  void reset() {
    FreeHandle(0, qel::kFreeAllBeforeUnload);
    announce();
  }

  // File mode, the way the editor revalidates a file.
  bool validate(const std::filesystem::path& file) const {
    const std::string path = file.string();
    const std::u16string name(path.begin(), path.end());
    const int32_t job = GetNewHandle(qel::kKindJob);
    SetInteger(job, qel::kJobKind, 6);
    SetStringW(job, qel::kJobName, name.c_str());
    for (uint32_t bit : {0x10u, 0x800u, 0x2u}) SetFlag(job, qel::kFlagsJob, bit, 1);
    const int32_t res = RunJob(0, cfg, job, 0);
    if (res >= 1) FreeHandle(res, 0);
    FreeHandle(job, 0);
    return res >= 1;
  }
};

// The engine, loaded once per benchmark program; null when it cannot be loaded.
inline BenchEngine* benchEngine() {
  static BenchEngine* e = [] {
    auto* loaded = new BenchEngine;
    return loaded->load() ? loaded : nullptr;
  }();
  return e;
}

}  // namespace orvane::bench
