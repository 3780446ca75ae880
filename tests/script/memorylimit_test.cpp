// The script runner in a child process under an address-space limit (`ulimit -v`): a dissect that
// cannot get the memory for its pieces ends the script with the out-of-memory error under the
// built-in's tag, and the process goes on to run the next statements. The child is built without the
// sanitizers (their shadow memory does not fit under any such limit).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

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

}  // namespace
