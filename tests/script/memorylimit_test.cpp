// The script runner in a child process under an address-space limit (`ulimit -v`): a split text
// whose pieces cannot all be made elements ends the script with the out-of-memory error when a
// change asks for them, and the process goes on to run the next statements. The child is built without the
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
  // A text of 2^22 pieces ("a,a,...", 16 MB): room for the text and its pieces as pieces (a few
  // MB), not for an element and a text of each. A change to one piece asks for them: the script
  // stops with the out-of-memory error, nothing is raised, the array reads as it did, and the next
  // statements run.
  const std::string build = "$s = \"a,\"; $i = 0; while ($i < 22) { $s += $s; $i++; }";
  int status = 0;
  const std::string out = runLimited(
      200'000,
      {SCRIPT_TEST_MEMORY_CHILD, "-e", build + " $d = dissect(3, $s); $split = 1; $d[0] = \"b\"; $never = 1;", "-e",
       "$s = 0; $n = $d.arrayLength(); $last = $d[4194303] + $d[0]; $ok = 1;", "--dump", "ok", "--dump", "never",
       "--dump", "split", "--dump", "n", "--dump", "last"},
      &status);
  ASSERT_TRUE(WIFEXITED(status)) << "the child was killed: " << out;
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  EXPECT_EQ(out.rfind("error 2026121305: out of memory: ", 0), 0u) << out;
  EXPECT_EQ(out.find("exception"), std::string::npos) << out;
  EXPECT_NE(out.find("$ok = 1"), std::string::npos) << out;
  EXPECT_NE(out.find("$never absent"), std::string::npos) << out;
  EXPECT_NE(out.find("$split = 1"), std::string::npos) << out;
  EXPECT_NE(out.find("$n = 4194305"), std::string::npos) << out;
  EXPECT_NE(out.find("$last = \"aa\""), std::string::npos) << out;

  // More pieces than an array holds (2^24 + 1): refused before any is made, well within the limit.
  const std::string many =
      runLimited(200'000,
                 {SCRIPT_TEST_MEMORY_CHILD, "-e",
                  "$s = \",\"; $i = 0; while ($i < 24) { $s += $s; $i++; } $d = dissect(3, $s);", "-e", "$ok = 1;",
                  "--dump", "ok"},
                 &status);
  EXPECT_EQ(many.rfind("error 2026121306: array too large: dissect makes at most 16777216 elements", 0), 0u) << many;
  EXPECT_NE(many.find("$ok = 1"), std::string::npos) << many;

  // With room enough, the same change is made.
  const std::string roomy = runLimited(
      4'000'000, {SCRIPT_TEST_MEMORY_CHILD, "-e", build + " $d = dissect(3, $s); $d[0] = \"b\"; $ok = 1;", "--dump", "ok"},
      &status);
  EXPECT_EQ(roomy.find("exception"), std::string::npos) << roomy;
  EXPECT_NE(roomy.find("$ok = 1"), std::string::npos) << roomy;
}

// Arrays grown past the limit: a flat array whose next block of places is refused, and arrays
// nested in one, each stop the script with the out-of-memory error; the array holds every element
// stored before the refusal and nothing after it, and the next statements run and give the memory
// back.
TEST(ScriptMemoryLimit, ArraysGrownPastTheLimitStopTheScriptAndTheProcessGoesOn) {
  int status = 0;
  const std::string out = runLimited(
      200'000,
      {SCRIPT_TEST_MEMORY_CHILD, "-e", "$a[0] = 0; for ($i = 1; $i < 16000000; $i++) { $a[$i] = $i; } $never = 1;", "-e",
       "$n = $a.arrayLength(); $last = $a[$n - 1]; $held = $a.arrayLength() - 1; $a = 0; $ok = 1;", "-e",
       "for ($i = 0; $i < 3000000; $i++) { $m[$i][0] = $i; $m[$i][\"k\"] = \"t\" + $i; } $never2 = 1;", "-e",
       "$mn = $m.arrayLength(); $m = 0; $ok2 = 1;", "--dump", "never", "--dump", "ok", "--dump", "last", "--dump",
       "held", "--dump", "never2", "--dump", "ok2"},
      &status);
  ASSERT_TRUE(WIFEXITED(status)) << "the child was killed: " << out;
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  EXPECT_EQ(out.rfind("error 2026121305: out of memory: VariableArrayStore: no room for the array's elements", 0), 0u)
      << out;
  // The nested arrays still hold all memory when their refusal is recorded: its text may be left
  // out, never the error.
  EXPECT_NE(out.find("\nerror 2026121305: "), std::string::npos) << out;
  EXPECT_EQ(out.find("exception"), std::string::npos) << out;
  for (const char* line : {"$never absent", "$ok = 1", "$never2 absent", "$ok2 = 1"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  // The last element stored is the last the array holds.
  const size_t last = out.find("$last = "), held = out.find("$held = ");
  ASSERT_NE(last, std::string::npos) << out;
  ASSERT_NE(held, std::string::npos) << out;
  EXPECT_EQ(std::stol(out.substr(last + 8)), std::stol(out.substr(held + 8))) << out;
  EXPECT_GT(std::stol(out.substr(held + 8)), 1000000) << out;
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

// The limit of readFile counts the text it gives, after its line ends are folded: a text of
// exactly the longest length that writeFile wrote (with the line end it adds) reads back whole, and
// so does a file whose CR LF line ends make it longer in bytes than the limit; one unit more is
// refused with the limit's error.
TEST(ScriptMemoryLimit, ReadFileCountsItsLimitOnTheFoldedText) {
  orvane::test::TempDir tmp;
  const std::string written = (tmp.path() / "written").string(), crlf = (tmp.path() / "crlf").string(),
                    over = (tmp.path() / "over").string();
  {
    // 2^25 lines "a" with CR LF: 96 Mi bytes, 2^26 - 1 units once folded.
    std::ofstream c(crlf, std::ios::binary);
    std::string chunk;
    for (int i = 0; i < (1 << 16); ++i) chunk += "a\r\n";
    for (int i = 0; i < (1 << 9); ++i) c << chunk;
    // 2^26 + 1 letters and a final line end: one unit over.
    std::ofstream o(over, std::ios::binary);
    const std::string letters(1 << 20, 'a');
    for (int i = 0; i < 64; ++i) o << letters;
    o << "a\n";
  }
  int status = 0;
  const std::string out = runLimited(
      2'500'000,
      {SCRIPT_TEST_MEMORY_CHILD, "--flag1039", "1", "-e",
       "$s = \"a\"; $i = 0; while ($i < 26) { $s += $s; $i++; } $w = writeFile(\"" + written +
           "\", $s); $s = 0; $back = readFile(\"" + written + "\"); $n = strlen($back); $back = 0;",
       "-e", "$c = readFile(\"" + crlf + "\"); $cn = strlen($c); $c = 0;", "-e",
       "$o = readFile(\"" + over + "\"); $never = 1;", "--dump", "w", "--dump", "n", "--dump", "cn", "--dump",
       "never"},
      &status);
  ASSERT_TRUE(WIFEXITED(status)) << "the child was killed: " << out;
  EXPECT_NE(out.find("$w = 0"), std::string::npos) << out;
  EXPECT_NE(out.find("$n = 67108864"), std::string::npos) << out;
  EXPECT_NE(out.find("$cn = 67108863"), std::string::npos) << out;
  EXPECT_NE(out.find("error 2026121320: text too long"), std::string::npos) << out;
  EXPECT_NE(out.find("$never absent"), std::string::npos) << out;
}

// readFile reads only as far as a text can come from a file. A sparse file of 1 GiB whose first
// bytes are text and the rest a hole reads as that text, and /proc/self/pagemap (a zero entry
// first) as the empty text, well under a limit far below the files' sizes; a file of letters that
// goes on past the most bytes a script text can take stops the script with the limit's error,
// without room for the whole file.
TEST(ScriptMemoryLimit, ReadFileStopsWhereNoTextCanCome) {
  orvane::test::TempDir tmp;
  const std::string sparse = (tmp.path() / "sparse").string(), letters = (tmp.path() / "letters").string();
  {
    std::ofstream s(sparse, std::ios::binary);
    s << "hello\r\nworld";
  }
  ASSERT_EQ(truncate(sparse.c_str(), off_t(1) << 30), 0);
  {
    // 4 x 2^26 + 64 Ki letters: past the limit whatever follows.
    std::ofstream l(letters, std::ios::binary);
    const std::string chunk(1 << 20, 'a');
    for (int i = 0; i < 256; ++i) l << chunk;
    l << std::string(1 << 16, 'a');
  }
  int status = 0;
  const std::string out = runLimited(
      120'000,
      {SCRIPT_TEST_MEMORY_CHILD, "--flag1039", "1", "-e", "$s = readFile(\"" + sparse + "\");", "-e",
       "$p = readFile(\"/proc/self/pagemap\"); $pn = strlen($p);", "--dump", "s", "--dump", "pn"},
      &status);
  ASSERT_TRUE(WIFEXITED(status)) << "the child was killed: " << out;
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  EXPECT_NE(out.find("$s = \"hello\\nworld\""), std::string::npos) << out;
  EXPECT_NE(out.find("$pn = 0"), std::string::npos) << out;
  const std::string past = runLimited(
      400'000,
      {SCRIPT_TEST_MEMORY_CHILD, "--flag1039", "1", "-e", "$l = readFile(\"" + letters + "\"); $never = 1;", "-e",
       "$ok = 1;", "--dump", "never", "--dump", "ok"},
      &status);
  ASSERT_TRUE(WIFEXITED(status)) << "the child was killed: " << past;
  EXPECT_NE(past.find("error 2026121320: text too long"), std::string::npos) << past;
  EXPECT_NE(past.find("$never absent"), std::string::npos) << past;
  EXPECT_NE(past.find("$ok = 1"), std::string::npos) << past;
}

// A text of 2^25 units (64 MB), first in an element and then in a variable, leaves no room for a
// copy of it under the limit: reading it as the operand of !, - and the comparisons and arithmetic,
// in parentheses, as the argument of strlen, getMidString, toInt and checkString and as a condition
// takes no copy, so the script runs to its end. With a copy for each read, the first one stops the
// script with the out-of-memory error. (The text grows by appends, whose last step holds the old
// and the new block at once: the limit leaves room for that, and not for the text twice.)
TEST(ScriptMemoryLimit, ALongTextIsReadWithoutRoomForACopy) {
  const std::string piece = "\"" + std::string(1024, 'a') + "\"";
  const std::string element = "$a[0] = \"\"; for ($i = 0; $i < 32768; $i++) { $a[0] += " + piece + "; }";
  const std::string elementReads =
      "$x[] = strlen($a[0]); $x[] = getMidString($a[0], 5, 3); $x[] = !$a[0]; $x[] = -$a[0];"
      " $x[] = toInt($a[0]); $x[] = $a[0] == \"a\"; $x[] = $a[0] - 1; $x[] = ($a[0]) < \"b\";"
      " $x[] = checkString(1, $a[0]); if ($a[0]) { $x[] = \"taken\"; } unset($a);";
  const std::string variable = "$s = \"\"; for ($i = 0; $i < 32768; $i++) { $s += " + piece + "; }";
  const std::string variableReads =
      "$x[] = strlen($s); $x[] = getMidString($s, 5, 3); $x[] = -$s; $x[] = $s != \"a\"; $x[] = $s * 2;"
      " $x[] = !($s);";
  int status = 0;
  const std::string out =
      runLimited(170'000,
                 {SCRIPT_TEST_MEMORY_CHILD, "-e", element, "-e", elementReads, "-e", variable, "-e",
                  variableReads, "-e", "$ok = 1;", "--dump", "x", "--dump", "ok"},
                 &status);
  ASSERT_TRUE(WIFEXITED(status)) << "the child was killed: " << out;
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  EXPECT_EQ(out, "$x = [33554432,\"aaa\",1,0,0,0,-1,1,0,33554432,\"aaa\",0,1,0,1]\n$ok = 1\n");
}

}  // namespace
