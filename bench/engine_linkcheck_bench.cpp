// Checking the links of one page: 1,000 links on loopback that each answer after 50 ms. The engine's
// link checker with 10 workers, from queueing to 16002 = 0, beside Debian's "linkchecker" with 10
// threads and its per-host request rate raised, on the same page, in one run. The lower bound for
// both is 1,000 x 50 ms / 10 = 5 s; the counters give each time, each one's ratio to that bound, and
// the engine's time relative to linkchecker's.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "bench/bench_server.h"
#include "engine/include/qelvalidator.h"

extern char** environ;

namespace {

using orvane::bench::Scratch;
using orvane::bench::Server;

constexpr int kLinks = 1000;
constexpr int kDelayMs = 50;
constexpr int kWorkers = 10;

std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

struct Engine {
  void* module = nullptr;
  qel::SetInteger3Fn SetInteger3 = nullptr;
  qel::GetInteger3EZFn GetInteger3EZ = nullptr;
  qel::GetNewHandleFn GetNewHandle = nullptr;
  qel::SetIntegerFn SetInteger = nullptr;
  qel::SetFlagFn SetFlag = nullptr;
  qel::RunJobFn RunJob = nullptr;
  qel::SetString3WFn SetString3W = nullptr;
  qel::SetFlag6Fn SetFlag6 = nullptr;
  qel::HTMLConfigurationFn HTMLConfiguration = nullptr;
  qel::FreeHandleFn FreeHandle = nullptr;
  int32_t cfg = -1;

  bool load() {
    module = dlopen(QEL_BENCH_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!module) return false;
    auto bind = [&](auto& fn, const char* name) { fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(module, name)); };
    bind(SetInteger3, "QELSetInteger3");
    bind(GetInteger3EZ, "QELGetInteger3EZ");
    bind(GetNewHandle, "QELGetNewHandle");
    bind(SetInteger, "QELSetInteger");
    bind(SetFlag, "QELSetFlag");
    bind(RunJob, "QELRunJob");
    bind(SetString3W, "QELSetString3W");
    bind(SetFlag6, "QELSetFlag6");
    bind(HTMLConfiguration, "QELHTMLConfiguration");
    bind(FreeHandle, "QELFreeHandle");
    if (!FreeHandle || !SetInteger3 || !GetInteger3EZ || !GetNewHandle || !SetInteger || !SetFlag || !RunJob || !SetString3W || !SetFlag6 ||
        !HTMLConfiguration)
      return false;
    SetInteger3(qel::kEngIdentification, qel::kEditorIdentification);
    cfg = GetNewHandle(qel::kKindEditorConfiguration);
    HTMLConfiguration(0, cfg, qel::kOpLoad);
    return cfg >= 1;
  }

  // Queues every link, starts the checker the batch's way and waits until it has nothing left.
  void checkAll(const Server& server, int round) const {
    SetInteger3(qel::kEngLinksTotal, 0);  // forget earlier results, so every round fetches again
    for (int k = 0; k < kLinks; ++k) {
      const std::u16string address = u16(server.url("/delay/" + std::to_string(kDelayMs) + "?" + std::to_string(k) + "-" + std::to_string(round)));
      const int32_t id = SetString3W(qel::kEngQueueUrlCheck, address.c_str());
      SetFlag6(qel::kFlagsCheck, id, qel::kCheckBeingSetUp, 0);
    }
    const int32_t job = GetNewHandle(qel::kKindJob);
    SetInteger(job, qel::kJobKind, 7);
    SetFlag(job, qel::kFlagsJob, qel::kJobBatchLinkCheck, 1);
    RunJob(0, cfg, job, 0);
    while (GetInteger3EZ(qel::kEngCheckerBusy) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
};

bool runLinkchecker(const Server& server, const std::filesystem::path& dir) {
  const std::filesystem::path rc = dir / "linkcheckerrc";
  std::ofstream(rc) << "[checking]\nthreads=" << kWorkers << "\nmaxrequestspersecond=1000\nrecursionlevel=1\n"
                    << "[filtering]\ncheckextern=1\n[output]\nlog=none\n";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string config = rc.string(), page = server.url("/links/" + std::to_string(kLinks) + "/" + std::to_string(kDelayMs));
  char* argv[] = {const_cast<char*>("linkchecker"), const_cast<char*>("--config"), const_cast<char*>(config.c_str()),
                  const_cast<char*>("--no-status"), const_cast<char*>(page.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "linkchecker", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) <= 1;  // 1: broken links were found, still an answer
}

using Clock = std::chrono::steady_clock;

void BM_CheckPageLinks_EngineBesideLinkchecker(benchmark::State& state) {
  Scratch scratch;
  const std::filesystem::path config = scratch.dir / "config" / "orvane" / "engine";
  std::filesystem::create_directories(config);
  std::ofstream(config / "linkchecker.conf") << "[limits]\ntimeout seconds = 30\nworkers = " << kWorkers << "\n";
  setenv("XDG_CONFIG_HOME", (scratch.dir / "config").c_str(), 1);
  setenv("XDG_STATE_HOME", (scratch.dir / "state").c_str(), 1);
  Server server(scratch.dir / "requests.log");
  Engine loaded;
  Engine* engine = loaded.load() ? &loaded : nullptr;
  if (server.port <= 0 || !engine) {
    state.SkipWithError(server.port <= 0 ? "the fixture server did not start" : "the engine library cannot be loaded");
    return;
  }
  double engineSeconds = 0, linkcheckerSeconds = 0;
  int64_t linkcheckerFailures = 0;
  int round = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    engine->checkAll(server, ++round);
    const auto t1 = Clock::now();
    linkcheckerFailures += !runLinkchecker(server, scratch.dir);
    const auto t2 = Clock::now();
    engineSeconds += std::chrono::duration<double>(t1 - t0).count();
    linkcheckerSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  const double rounds = static_cast<double>(state.iterations());
  const double bound = kLinks * kDelayMs / 1000.0 / kWorkers;
  state.counters["engine_s"] = engineSeconds / rounds;
  state.counters["linkchecker_s"] = linkcheckerSeconds / rounds;
  state.counters["engine_to_bound"] = engineSeconds / rounds / bound;
  state.counters["linkchecker_to_bound"] = linkcheckerSeconds / rounds / bound;
  state.counters["engine_to_linkchecker"] = engineSeconds / linkcheckerSeconds;
  state.counters["linkchecker_failures"] = static_cast<double>(linkcheckerFailures);
  engine->FreeHandle(0, qel::kFreeAllBeforeUnload);  // the checker's threads end before the server goes
}
BENCHMARK(BM_CheckPageLinks_EngineBesideLinkchecker)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
