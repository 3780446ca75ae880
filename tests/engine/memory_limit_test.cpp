// The engine in a child process under an address-space limit (`ulimit -v`): a 60 MB page of "<br>"
// ends with -4 and an explanation instead of ending the process, and the same process then validates
// a small page. The child and its library are built without the sanitizers (their shadow memory does
// not fit under any such limit).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

// Runs the child under `ulimit -v` (KiB) through the shell; answers its standard output and sets the
// exit status.
std::string runLimited(long kib, const std::vector<std::string>& args, int* status) {
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    const std::string script = "ulimit -v " + std::to_string(kib) + " && exec \"$0\" \"$@\"";
    std::vector<char*> argv = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(script.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv("/bin/sh", argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  waitpid(pid, status, 0);
  return text;
}

TEST(EngineMemoryLimit, AHugePageFailsTheRunCleanlyAndTheProcessGoesOn) {
  ScopedXdgHome xdg;
  TempDir dir;
  std::string huge = "<!DOCTYPE html><html><head><title>br</title></head><body>\n";
  huge.reserve(60'000'100);
  while (huge.size() < 60'000'000) huge += "<br>";
  huge += "\n</body></html>\n";
  writeFileBytes(dir / "huge.html", huge);
  huge = std::string();
  writeFileBytes(dir / "small.html", "<!DOCTYPE html><html><head><title>t</title></head><body><fnord></fnord></body></html>\n");

  int status = 0;
  // 220 MB of address space: room for the program and a small page (about 100 MB), not for the huge
  // page's bytes and text with the checks' share (about 345 MB).
  const std::string out = runLimited(220'000, {QEL_TEST_MEMORY_CHILD, QEL_TEST_PLAIN_LIBRARY, (dir / "huge.html").string(),
                                               (dir / "small.html").string()},
                                     &status);
  ASSERT_TRUE(WIFEXITED(status)) << "the child was killed: " << out;
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  const size_t lineEnd = out.find('\n');
  ASSERT_NE(lineEnd, std::string::npos) << out;
  const std::string hugeLine = out.substr(0, lineEnd), smallLine = out.substr(lineEnd + 1);
  EXPECT_EQ(hugeLine.rfind("-4 ", 0), 0u) << hugeLine;
  EXPECT_NE(hugeLine.find("not enough memory"), std::string::npos) << hugeLine;
  // The small page after it: a result handle and no explanation.
  EXPECT_GE(std::stoi(smallLine), 1) << smallLine;
}

// Runs the child without a limit; answers its output and its peak resident memory in KiB.
std::string runMeasured(const std::vector<std::string>& args, long* peakKib) {
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  *peakKib = usage.ru_maxrss;
  return text;
}

TEST(EngineMemoryLimit, HostileNestingOfAMillionUnclosedTagsIsRefusedInLittleMemory) {
  ScopedXdgHome xdg;
  TempDir dir;
  std::string hostile = "<!DOCTYPE html><html><head><title>deep</title></head><body>\n";
  hostile.reserve(6'000'100);
  while (hostile.size() < 6'000'000) hostile += "<span>";
  writeFileBytes(dir / "deep.html", hostile);
  writeFileBytes(dir / "small.html", "<!DOCTYPE html><html><head><title>t</title></head><body><p>x</p></body></html>\n");
  long smallPeak = 0, deepPeak = 0;
  const std::string small = runMeasured({QEL_TEST_MEMORY_CHILD, QEL_TEST_PLAIN_LIBRARY, (dir / "small.html").string()}, &smallPeak);
  const std::string deep = runMeasured({QEL_TEST_MEMORY_CHILD, QEL_TEST_PLAIN_LIBRARY, (dir / "deep.html").string()}, &deepPeak);
  EXPECT_GE(std::atoi(small.c_str()), 1) << small;
  EXPECT_GE(std::atoi(deep.c_str()), 1) << deep;  // a result: its one error says the checks were left out
  // The text itself is 6 MB read, 12 MB decoded and 12 MB prepared; the checks add little to it.
  EXPECT_LT(deepPeak - smallPeak, 100 * 1024) << "peak " << deepPeak << " KiB against " << smallPeak << " KiB";
}

}  // namespace
}  // namespace orvane::test
