// What the benchmarks that compare whole programs share: the fixture web server (the link checker
// tests' linkcheck_server.py, named by QEL_BENCH_SERVER_SCRIPT) on 127.0.0.1, a private scratch
// folder removed at the end, and a run of an outside program timed with its peak memory.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace orvane::bench {

// A private folder (settings, logs, reports), removed at the end.
struct Scratch {
  explicit Scratch(const char* name = "linkbench") {
    std::string pattern = std::string("/tmp/orvane-") + name + "-XXXXXX";
    dir = mkdtemp(pattern.data());
  }
  std::filesystem::path dir;
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// Prints its ports once it listens; ends with the object.
struct Server {
  pid_t pid = -1;
  int port = 0;
  explicit Server(const std::filesystem::path& log) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      dup2(fds[1], 1);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      execlp("python3", "python3", QEL_BENCH_SERVER_SCRIPT, log.c_str(), "600", "100000", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string line;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    close(fds[0]);
    std::istringstream in(line);
    std::string word;
    in >> word >> port;
  }
  ~Server() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
};

// One run of an outside program (found on PATH unless the name holds a slash), its output thrown
// away: the exit status (-1 when it could not be started or did not exit), the time on the clock
// and its peak resident memory.
struct ProgramRun {
  int status = -1;
  double seconds = 0;
  double peakMb = 0;
};
inline ProgramRun runProgram(const std::vector<std::string>& args) {
  ProgramRun run;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace orvane::bench
