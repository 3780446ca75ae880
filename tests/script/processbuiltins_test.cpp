// playSound with the fake sound; setPriority with the fake priority and, in a child, the system's; ShellExecute with the fake
// launcher (statuses, "returncode", the keys read) and with the
// system's launcher (a script in a temporary folder gets each parameter word literally, runs in
// "Directory", and nothing is expanded).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/support/testsupport.h"
#include "tools/orvane-script/scriptrunner.h"

namespace fs = std::filesystem;

namespace {

const VariableStore* global(FakeScriptJob& job, const char16_t* name) {
  const std::u16string n(name);
  SymbolEntry* e = job.interpreter.globals.findValue(n.c_str(), static_cast<uint32_t>(n.size()));
  return e ? &e->value : nullptr;
}

int32_t status(FakeScriptJob& job, const std::u16string& text) {
  job.runText(text);
  const VariableStore* v = global(job, u"s");
  return v && v->type == VariableStore::typeInteger ? v->intValue : -99;
}

TEST(ShellExecute, StatusesWithTheFakeLauncher) {
  FakeScriptJob job;
  struct Row {
    const char16_t* text;
    int32_t status, error;
  } rows[] = {
      {u"$s = ShellExecute(\"x\");", -1, 2012061501},
      {u"$s = ShellExecute(5);", -1, 2012061501},
      {u"$v = \"x\"; $s = ShellExecute($v);", -1, 2012061502},
      {u"$s = ShellExecute($undefinedName);", -1, 2012061502},
      {u"$a[\"file\"] = \"x\"; $s = ShellExecute($a);", -3, 0},
      {u"$b[\"File\"] = \"x\"; $s = ShellExecute($b);", 3, 0},  // destructive built-ins off
  };
  for (const Row& r : rows) {
    FakeScriptJob job;
    EXPECT_EQ(status(job, r.text), r.status) << std::string(r.text, r.text + std::char_traits<char16_t>::length(r.text));
    EXPECT_EQ(job.scriptErrors.code, r.error);
    EXPECT_TRUE(job.launcher.requests.empty());
  }

  job.interpreter.options = 1;
  EXPECT_EQ(status(job, u"$c[\"File\"] = 5; $s = ShellExecute($c);"), 1);
  ASSERT_EQ(job.launcher.requests.size(), 1u);
  EXPECT_EQ(job.launcher.requests[0].file, u"5");
  EXPECT_FALSE(job.launcher.requests[0].hasParameters);
  EXPECT_FALSE(job.launcher.requests[0].hasDirectory);

  job.launcher.answer = 2;  // refused: the code is kept in "returncode"
  EXPECT_EQ(status(job, u"$d[\"File\"] = \"f\"; $d[\"Parameters\"] = \"\"; $d[\"Directory\"] = \"/\"; "
                        u"$s = ShellExecute($d); $r = $d[\"returncode\"];"),
            0);
  EXPECT_TRUE(job.launcher.requests.back().hasParameters);
  EXPECT_EQ(job.launcher.requests.back().directory, u"/");
  EXPECT_EQ(global(job, u"r")->intValue, 2);
  job.launcher.answer = 42;  // a later success leaves the old code
  EXPECT_EQ(status(job, u"$s = ShellExecute($d); $r = $d[\"returncode\"];"), 1);
  EXPECT_EQ(global(job, u"r")->intValue, 2);

  // The request is made before the missing ")" is found.
  const size_t before = job.launcher.requests.size();
  job.runText(u"$s = 9; $s = ShellExecute($d; );");
  EXPECT_EQ(job.scriptErrors.code, 98012903);
  EXPECT_EQ(job.launcher.requests.size(), before + 1);
}

TEST(ShellExecute, SystemLauncherPassesWordsLiterally) {
  orvane::test::TempDir tmp;
  const fs::path dir = tmp.path();
  const fs::path script = dir / "args.sh";
  {
    std::ofstream out(script);
    out << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$PWD/out.tmp\"\nmv \"$PWD/out.tmp\" "
           "\"$PWD/out.txt\"\n";
  }
  fs::permissions(script, fs::perms::owner_all);
  const std::u16string file(script.u16string());
  const std::u16string parameters = u"\"a b\" ; touch hit $(id)";
  const std::u16string folder(dir.u16string());
  EXPECT_EQ(ScriptLauncher::system().open(file, &parameters, &folder), 42);
  const fs::path out = dir / "out.txt";
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!fs::exists(out) && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(out);
  const std::string got((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(got, "a b\n;\ntouch\nhit\n$(id)\n");
  EXPECT_FALSE(fs::exists(dir / "hit"));

  const std::u16string missing(dir.u16string() + u"/nothing");
  EXPECT_EQ(ScriptLauncher::system().open(missing, nullptr, nullptr), 2);
  const std::u16string notFolder(file);
  EXPECT_EQ(ScriptLauncher::system().open(file, nullptr, &notFolder), 3);
}

TEST(SetPriority, LevelsAndErrors) {
  struct Row {
    const char16_t* text;
    int32_t error;
  } rows[] = {{u"setPriority(0);", 98122401}, {u"setPriority(4);", 98122401}, {u"setPriority(3; );", 98012903}};
  for (const Row& r : rows) {
    FakeScriptJob job;
    job.runText(r.text);
    EXPECT_EQ(job.scriptErrors.code, r.error);
  }
  FakeScriptJob job;
  job.runText(u"setPriority(3); setPriority(\"2\"); setPriority(1.9);");
  EXPECT_FALSE(job.scriptErrors.isSet);
  EXPECT_EQ(job.priority.levels, (std::vector<int32_t>{3, 2, 1}));
}

// The system's priority, tried in a child so that this process keeps its own.
TEST(SetPriority, SystemLevelRenicesEveryThread) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ScriptPriority::system().setLevel(1);
    ::_exit(::getpriority(PRIO_PROCESS, 0) == 19 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(PlaySound, FlagsReachTheSoundAndAMissingParenthesisStillPlays) {
  FakeScriptJob job;
  job.runText(u"$s[] = playSound(\"a.wav\"); $s[] = playSound(\"b.wav\", 1); $s[] = playSound(\"c.wav\", \"2\");");
  EXPECT_FALSE(job.scriptErrors.isSet);
  using Played = std::vector<std::pair<std::u16string, int32_t>>;
  EXPECT_EQ(job.sound.played, (Played{{u"a.wav", 0}, {u"b.wav", 1}, {u"c.wav", 2}}));
  job.runText(u"$u = playSound(\"d.wav\", 1; );");
  EXPECT_EQ(job.scriptErrors.code, 98012903);
  EXPECT_EQ(job.sound.played.size(), 4u);
}

TEST(PlaySound, SystemSoundPlaysNoMissingFile) {
  orvane::test::TempDir tmp;
  for (int32_t flags : {0, 1, 2})
    EXPECT_FALSE(ScriptSound::system().play((tmp.path() / "missing.wav").u16string(), flags));
  EXPECT_FALSE(ScriptSound::system().play(tmp.path().u16string(), 0));  // a folder is no sound
}

}  // namespace
