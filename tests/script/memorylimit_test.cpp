// The script runner in a child process under an address-space limit (`ulimit -v`): a dissect that
// cannot get the memory for its pieces ends the script with the out-of-memory error under the
// built-in's tag, and the process goes on to run the next statements. The child is built without the
// sanitizers (their shadow memory does not fit under any such limit).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/testsupport.h"

namespace {

// Runs the child under `ulimit -v` (KiB) through the shell; answers its standard output and sets the
// exit status.
std::string runLimited(long kib, const std::vector<std::string>& args, int* status) {
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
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

TEST(ScriptMemoryLimit, DissectReportsTheOutOfMemoryErrorAndTheProcessGoesOn) {
  // A text of 2^22 pieces ("a,a,...", 16 MB): room for the text, not for its pieces.
  const std::string build = "$s = \"a,\"; $i = 0; while ($i < 22) { $s += $s; $i++; }";
  int status = 0;
  const std::string out = runLimited(
      200'000, {SCRIPT_TEST_MEMORY_CHILD, "-e", build + " $d = dissect(3, $s);", "-e", "$s = 0; $ok = 1;", "--dump", "ok"},
      &status);
  ASSERT_TRUE(WIFEXITED(status)) << "the child was killed: " << out;
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  // Under dissect's tag; the failing container may add its own on the way.
  const size_t tag = out.find("2013020100: ");
  ASSERT_NE(tag, std::string::npos) << out;
  EXPECT_NE(out.find("EOutOfMemoryError", tag), std::string::npos) << out;
  EXPECT_NE(out.find("$ok = 1"), std::string::npos) << out;

  // With room enough, the same dissect splits the text.
  const std::string roomy =
      runLimited(4'000'000, {SCRIPT_TEST_MEMORY_CHILD, "-e", build + " $d = dissect(3, $s); $ok = 1;", "--dump", "ok"},
                 &status);
  EXPECT_EQ(roomy.find("exception"), std::string::npos) << roomy;
  EXPECT_NE(roomy.find("$ok = 1"), std::string::npos) << roomy;
}

// readFile of a large file takes memory in proportion to its size: 70 MB of zero bytes give the
// empty text (a text ends at its first U+0000), and 70 MB of letters, more than a script text
// holds, stop the script with the limit's error before they are decoded; the process goes on.
TEST(ScriptMemoryLimit, ReadFileOfALargeFileStaysWithinItsSize) {
  orvane::test::TempDir tmp;
  const std::string zeros = (tmp.path() / "zeros").string(), letters = (tmp.path() / "letters").string();
  {
    std::ofstream z(zeros, std::ios::binary), l(letters, std::ios::binary);
    const std::string zeroChunk(1 << 20, '\0'), letterChunk(1 << 20, 'a');
    for (int i = 0; i < 70; ++i) {
      z << zeroChunk;
      l << letterChunk;
    }
  }
  int status = 0;
  const std::string out = runLimited(
      250'000,
      {SCRIPT_TEST_MEMORY_CHILD, "--flag1039", "1", "-e", "$z = readFile(\"" + zeros + "\"); $n = strlen($z);", "-e",
       "$u = readFile(\"" + letters + "\"); $never = 1;", "-e", "$ok = 1;", "--dump", "n", "--dump", "never", "--dump",
       "ok"},
      &status);
  ASSERT_TRUE(WIFEXITED(status)) << "the child was killed: " << out;
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  EXPECT_NE(out.find("$n = 0"), std::string::npos) << out;
  EXPECT_NE(out.find("2026121320: text too long"), std::string::npos) << out;
  EXPECT_NE(out.find("$never absent"), std::string::npos) << out;
  EXPECT_NE(out.find("$ok = 1"), std::string::npos) << out;
}

}  // namespace
