// A child process for the memory-limit test: loads an engine library (a build without sanitizers, so
// that an address-space limit can be set on it) by absolute path, validates the files it is given one
// after another in file mode, and prints for each "<result> <8007 text>" on a line of its own. It
// lives to print every line, whatever the engine answers.
//
// memory_child <library> <file>...
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "engine/include/qelvalidator.h"

namespace {

std::u16string u16(const char* s) {
  std::u16string out;
  for (; *s; ++s) out.push_back(static_cast<unsigned char>(*s));
  return out;
}

std::string narrow(const char16_t* s) {
  std::string out;
  for (; s && *s; ++s) out.push_back(*s < 128 ? static_cast<char>(*s) : '?');
  return out;
}

template <class Fn>
Fn bind(void* module, const char* name) {
  return reinterpret_cast<Fn>(dlsym(module, name));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    std::printf("cannot load %s\n", dlerror());
    return 3;
  }
  const auto SetInteger3 = bind<qel::SetInteger3Fn>(module, "QELSetInteger3");
  const auto GetNewHandle = bind<qel::GetNewHandleFn>(module, "QELGetNewHandle");
  const auto SetInteger = bind<qel::SetIntegerFn>(module, "QELSetInteger");
  const auto SetStringW = bind<qel::SetStringWFn>(module, "QELSetStringW");
  const auto GetStringW = bind<qel::GetStringWFn>(module, "QELGetStringW");
  const auto SetFlag = bind<qel::SetFlagFn>(module, "QELSetFlag");
  const auto RunJob = bind<qel::RunJobFn>(module, "QELRunJob");
  const auto FreeHandle = bind<qel::FreeHandleFn>(module, "QELFreeHandle");
  SetInteger3(qel::kEngIdentification, qel::kEditorIdentification);
  const int32_t cfg = GetNewHandle(qel::kKindEditorConfiguration);
  for (int i = 2; i < argc; ++i) {
    const int32_t job = GetNewHandle(qel::kKindJob);
    SetInteger(job, qel::kJobKind, 6);
    SetStringW(job, qel::kJobName, u16(argv[i]).c_str());
    for (uint32_t bit : {0x10u, 0x800u, 0x2u}) SetFlag(job, qel::kFlagsJob, bit, 1);
    const int32_t res = RunJob(0, cfg, job, 0);
    std::printf("%d %s\n", res, narrow(GetStringW(job, qel::kJobFailureDetail)).c_str());
    std::fflush(stdout);
    if (res >= 1) FreeHandle(res, 0);
    FreeHandle(job, 0);
  }
  FreeHandle(0, qel::kFreeAllBeforeUnload);
  return 0;
}
