// Detached program start: fork twice so that the program is a child of init, report a failed
// chdir or exec back through a close-on-exec pipe, and wait only for the short-lived middle child.
#include "platform/processlaunch.h"

#include <fcntl.h>
#include <spawn.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Runs in the forked child: only async-signal-safe calls.
[[noreturn]] void execInChild(char* const* argv, const char* folder, int reportFd) {
  auto fail = [&](int e) {
    (void)!::write(reportFd, &e, sizeof e);
    ::_exit(127);
  };
  if (folder && *folder && ::chdir(folder) != 0) fail(errno);
  const int devNull = ::open("/dev/null", O_RDWR);
  if (devNull < 0) fail(errno);
  for (int fd = 0; fd < 3; ++fd)
    if (::dup2(devNull, fd) < 0) fail(errno);
  // Every other descriptor of ours goes, the report pipe aside (it closes on exec).
  if (reportFd > 3) ::syscall(SYS_close_range, 3u, static_cast<unsigned>(reportFd - 1), 0u);
  ::syscall(SYS_close_range, static_cast<unsigned>(reportFd + 1), ~0u, 0u);
  if (devNull > 2 && devNull != reportFd) ::close(devNull);
  ::execv(argv[0], argv);
  fail(errno);
  ::_exit(127);
}

}  // namespace

int startDetachedProgram(const std::vector<std::string>& argv, const std::string& folder) {
  if (argv.empty() || argv[0].empty()) return ENOENT;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return errno;
  const pid_t middle = ::fork();
  if (middle < 0) {
    const int e = errno;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return e;
  }
  if (middle == 0) {
    ::close(pipeFds[0]);
    ::setsid();
    const pid_t program = ::fork();
    if (program < 0) {
      const int e = errno;
      (void)!::write(pipeFds[1], &e, sizeof e);
      ::_exit(127);
    }
    if (program == 0) execInChild(args.data(), folder.c_str(), pipeFds[1]);
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got;
  while ((got = ::read(pipeFds[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(pipeFds[0]);
  return got == static_cast<ssize_t>(sizeof error) ? (error ? error : ECHILD) : 0;
}

int runProgramAndWait(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return -1;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  char* noEnvironment[] = {nullptr};
  extern char** environ;
  pid_t pid = -1;
  const int started = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ ? environ : noEnvironment);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
