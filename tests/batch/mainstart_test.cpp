// The main start of a batch run on the recording engine (the VEO file's engine calls and their
// failures, its lines at each verbosity, a run on the editor's documents, the progress it leaves)
// and the folder expansion over a temporary tree (flags, "_" and "CVS" folders, the days limit, a
// link loop, the target limit, the folder event); abort and low memory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <QString>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "batch/batchdownloads.h"
#include "batch/batchjob.h"
#include "script/programstore.h"
#include "script/symboltable.h"
#include "tests/app/appfakes.h"
#include "tests/batch/u16text.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using T = BatchTarget;

class MainStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
    app->engineState->editorJobHandle = 5;
    appBatchJobOptions()->setVerbosity(2);
    engine.answer("QELFreeHandle", FakeEngine::kAny, 0);
    job = std::make_unique<BatchJob>(nullptr);
  }
  void load(const std::u16string& text) {
    std::lock_guard<std::recursive_mutex> hold(job->scriptLock);
    auto program = std::make_unique<QZProgramStore>();
    program->tokenize(StrStoreW(text), QZProgramStore::buildFunctionTable);
    ASSERT_FALSE(program->errors && program->errors->isSet);
    job->interpreter.program = std::move(program);
    job->userFunctionsActive = true;
  }
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    std::lock_guard<std::recursive_timed_mutex> hold(job->statusLock);
    job->takePendingLines([&](const StrStoreW& text, uint32_t flags) {
      out.push_back(std::to_string(flags & ~0x200u) + " " + narrow(text.view()));
    });
    return out;
  }
  void setVeoFile(const std::u16string& path) {
    std::lock_guard<std::recursive_mutex> hold(job->scriptLock);
    job->jobVeoFileMember().setUnicodeStringValue(path);
  }
  BatchTarget* addFolder(const fs::path& path, uint32_t extraFlags) {
    const std::u16string text = QString::fromStdString(path.string()).toStdU16String();
    auto* target = reinterpret_cast<T*>(BatchJob::addTargetChecked(
        job.get(), job->temporaryTargets.get(), text.c_str(),
        BatchJob::kAddFolder | BatchJob::kAddReturnTarget | BatchJob::kAddNoRow));
    EXPECT_NE(target, nullptr);
    if (target) target->flags |= extraFlags;
    return target;
  }
  // The temporary list's texts below root, each with its kind letter: "F a.html", "D sub".
  std::set<std::string> listed(const fs::path& root) {
    std::set<std::string> out;
    const std::string prefix = root.string() + "/";
    for (uint32_t i = 0; i < job->temporaryTargets->inarray; ++i) {
      const T* t = job->temporaryTargets->items[i];
      const std::string text = narrow(t->text.view());
      if (text.rfind(prefix, 0) != 0) continue;
      out.insert(std::string((t->flags & T::kKindMask) == T::kFolder ? "D " : "F ") + text.substr(prefix.size()));
    }
    return out;
  }
  const T* find(const fs::path& path) {
    for (uint32_t i = 0; i < job->temporaryTargets->inarray; ++i)
      if (narrow(job->temporaryTargets->items[i]->text.view()) == path.string()) return job->temporaryTargets->items[i];
    return nullptr;
  }

  FakeEngine engine;
  std::unique_ptr<EditorApplication> app;
  std::unique_ptr<BatchJob> job;
};

TEST_F(MainStartTest, TheVeoFileGoesToTheEngineInItsOrder) {
  engine.answer("QELGetNewHandle", 33, 42);
  engine.answer("QELSetStringW", FakeEngine::kAny, 0);
  engine.answer("QELReadFromRegistry", FakeEngine::kAny, 0);
  engine.answer("QELHTMLConfiguration", FakeEngine::kAny, 0);
  setVeoFile(u"/tmp/some job.veo");
  engine.clearCalls();
  job->runJobMainStart(0);
  const std::vector<std::string> calls = engine.calls();
  const std::vector<std::string> expected = {
      "QELGetNewHandle(33)", "QELSetStringW(42, 7091, \"QELBatchWizard\")", "QELReadFromRegistry(42, 0)",
      "QELSetStringW(42, 7115, \"/tmp/some job.veo\")", "QELHTMLConfiguration(0, 42, 1)"};
  std::vector<std::string> veoCalls;
  for (const std::string& c : calls)
    if (c.rfind("QELGetNewHandle", 0) == 0 || c.rfind("QELSetStringW(42", 0) == 0 ||
        c.rfind("QELReadFromRegistry", 0) == 0 || c.rfind("QELHTMLConfiguration", 0) == 0 ||
        c.rfind("QELFreeHandle(42", 0) == 0)
      veoCalls.push_back(c);
  EXPECT_EQ(veoCalls, expected);
  EXPECT_EQ(job->engineHandle.load(), 42);
  const std::vector<std::string> log = lines();
  EXPECT_NE(std::find(log.begin(), log.end(), "1 Using VEO file \"/tmp/some job.veo\"."), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "1 Expanding any folder targets into file targets..."), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "1 0 targets now in temporary list."), log.end());
  EXPECT_EQ(job->stagePercent.load(), 15);
  EXPECT_EQ(job->stage.load(), 4);
}

TEST_F(MainStartTest, EachVeoFailureLeavesTheEditorsConfiguration) {
  struct Case {
    const char* what;
    int32_t handle, name, load;
    bool freed;
  };
  for (const Case& c : {Case{"no handle", -1, 0, 0, false}, Case{"name refused", 42, -1, 0, true},
                        Case{"load refused", 42, 0, -1, true}}) {
    SCOPED_TRACE(c.what);
    job = std::make_unique<BatchJob>(nullptr);
    engine.answerOnly("QELGetNewHandle", 33, c.handle);
    engine.answerOnly("QELSetStringW", 7115, c.name);
    engine.answerOnly("QELSetStringW", FakeEngine::kAny, 0);
    engine.answerOnly("QELHTMLConfiguration", FakeEngine::kAny, c.load);
    setVeoFile(u"bad.veo");
    engine.clearCalls();
    job->runJobMainStart(0);
    EXPECT_EQ(job->engineHandle.load(), -1);
    EXPECT_EQ(engine.callsOf("QELFreeHandle(42, 0)").size(), c.freed ? 1u : 0u);
    if (c.name < 0) EXPECT_TRUE(engine.callsOf("QELHTMLConfiguration").empty());
    const std::vector<std::string> log = lines();
    EXPECT_NE(std::find(log.begin(), log.end(), "2 Failed to use/load VEO file \"bad.veo\" so not using it."),
              log.end());
  }
}

TEST_F(MainStartTest, MinimumVerbosityAndARunOnDocumentsLogLess) {
  appBatchJobOptions()->setVerbosity(1);
  engine.answer("QELGetNewHandle", 33, -1);
  setVeoFile(u"x.veo");
  job->runJobMainStart(0);
  std::vector<std::string> log = lines();
  EXPECT_EQ(log, (std::vector<std::string>{"2 Failed to use/load VEO file \"x.veo\" so not using it.",
                                           "1 Expanding any folder targets into file targets..."}));

  // A run on the editor's documents: no downloads, no expansion, no wait; a non-string file name
  // gives no VEO step at all.
  appBatchJobOptions()->setVerbosity(2);
  job = std::make_unique<BatchJob>(nullptr);
  {
    std::lock_guard<std::recursive_mutex> hold(job->scriptLock);
    job->jobVeoFileMember().setInteger(7);
  }
  engine.clearCalls();
  job->runJobMainStart(1);
  EXPECT_TRUE(lines().empty());
  EXPECT_TRUE(engine.callsOf("QELGetNewHandle").empty());
  EXPECT_EQ(job->stagePercent.load(), 15);
}

TEST_F(MainStartTest, TheEventComesFirstAndMayNameTheVeoFile) {
  engine.answer("QELGetNewHandle", 33, -1);
  load(u"function onBeforeMainStart() { $_JOB[\"veofile\"] = \"from-event.veo\"; }");
  job->runJobMainStart(0);
  const std::vector<std::string> log = lines();
  EXPECT_NE(std::find(log.begin(), log.end(), "2 Failed to use/load VEO file \"from-event.veo\" so not using it."),
            log.end());
}

TEST_F(MainStartTest, AbortBeforeTheStartSkipsEverythingButTheEvent) {
  load(u"function onBeforeMainStart() { ProgressMessage(\"event ran\"); }");
  setVeoFile(u"x.veo");
  job->setControlBits(job_control::kAbort);
  engine.clearCalls();
  job->runJobMainStart(0);
  EXPECT_TRUE(engine.callsOf("QELGetNewHandle").empty());
  const std::vector<std::string> log = lines();
  for (const std::string& line : log) EXPECT_EQ(line.find("Expanding"), std::string::npos) << line;
  EXPECT_EQ(job->stagePercent.load(), 15);
}

TEST_F(MainStartTest, AbortJobEmptiesTheQueueAndLowMemoryLogsOnce) {
  T* kept = new T(job.get());
  job->temporaryTargets->add(kept);
  job->workQueue.add(kept);
  job->readyforDLL_q_count = 1;
  job->queuedBytes = 100;
  job->handleMemoryTooLow();
  job->handleMemoryTooLow();
  EXPECT_NE(job->jobFlags.load() & BatchJob::kAborting, 0u);
  EXPECT_EQ(job->workQueue.inarray, 0u);
  EXPECT_EQ(job->readyforDLL_q_count.load(), 0);
  EXPECT_EQ(job->queuedBytes.load(), 0u);
  EXPECT_EQ(job->temporaryTargets->inarray, 1u);  // the target stays with its list
  const std::vector<std::string> log = lines();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].rfind("3 Memory is too low.", 0), 0u) << log[0];
  job->reportTargetLimitReached();  // the limit was already taken as reached
  EXPECT_TRUE(lines().empty());
}

class FolderExpansionTest : public MainStartTest {
 protected:
  void SetUp() override {
    MainStartTest::SetUp();
    root = dir.path() / "site";
    for (const char* folder : {"", "/_x", "/CVS", "/sub", "/sub/deeper"}) fs::create_directories(root.string() + folder);
    for (const char* file : {"/a.html", "/old.html", "/_x/b.html", "/CVS/c.html", "/sub/d.html", "/sub/deeper/e.css"})
      writeFileBytes(root.string() + file, "<p>x</p>");
    // old.html was last changed ten days ago.
    const time_t old = std::time(nullptr) - 10 * 86400;
    struct utimbuf times {old, old};
    utime((root / "old.html").c_str(), &times);
    // A link back to the top makes a loop.
    fs::create_directory_symlink(root, root / "sub" / "loop");
  }
  TempDir dir;
  fs::path root;
};

TEST_F(FolderExpansionTest, FilesAndSubfoldersWithTheirFlagsAndLimits) {
  T* folder = addFolder(root, T::kIncludeSubfolders | T::kSkipSpecialFolders | T::kFollowLinks);
  folder->daysLimit = 5;
  folder->depthLimit = 2;
  job->expandFolderTargets();
  EXPECT_EQ(listed(root), (std::set<std::string>{"F a.html", "D sub", "F sub/d.html", "D sub/deeper",
                                                 "F sub/deeper/e.css", "D sub/loop"}));
  const T* file = find(root / "sub" / "d.html");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->flags & T::kKindMask, T::kFile);
  EXPECT_NE(file->flags & T::kFollowLinks, 0u);  // copied from the folder target
  EXPECT_EQ(file->depthLimit, 2);
  EXPECT_DOUBLE_EQ(file->daysLimit, 5.0);
  const T* sub = find(root / "sub");
  ASSERT_NE(sub, nullptr);
  EXPECT_NE(sub->flags & T::kIncludeSubfolders, 0u);
  EXPECT_TRUE(lines().empty());
}

TEST_F(FolderExpansionTest, WithoutTheFlagsSpecialFoldersAndOldFilesCountAndSubfoldersDoNot) {
  T* flat = addFolder(root, 0);
  flat->flags &= ~(T::kIncludeSubfolders | T::kSkipSpecialFolders);
  job->expandFolderTargets();
  EXPECT_EQ(listed(root), (std::set<std::string>{"F a.html", "F old.html"}));

  job = std::make_unique<BatchJob>(nullptr);
  T* all = addFolder(root, T::kIncludeSubfolders);
  all->flags &= ~T::kSkipSpecialFolders;
  job->expandFolderTargets();
  const std::set<std::string> got = listed(root);
  EXPECT_TRUE(got.count("F _x/b.html"));
  EXPECT_TRUE(got.count("F CVS/c.html"));
}

TEST_F(FolderExpansionTest, TheTargetLimitStopsItWithOneLine) {
  job->targetLimit = 3;
  addFolder(root, T::kIncludeSubfolders);
  job->expandFolderTargets();
  EXPECT_EQ(job->temporaryTargets->inarray, 3u);
  const std::vector<std::string> log = lines();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0],
            std::to_string(0x1401) +
                " No more new targets will be added for processing because maximum number of targets (3) has been "
                "reached.");
}

TEST_F(FolderExpansionTest, TheFolderEventMaySkipAFolderAndAnUnreadableOneIsReported) {
  const std::u16string sub = QString::fromStdString((root / "sub").string()).toStdU16String();
  load(u"function onTargetExpandFolder() { if ($otef_folder == \"" + sub + u"\") { $otef_folder = \"\"; } }");
  addFolder(root, T::kIncludeSubfolders | T::kSkipSpecialFolders);
  addFolder(dir.path() / "missing", 0);
  job->expandFolderTargets();
  const std::set<std::string> got = listed(root);
  EXPECT_TRUE(got.count("D sub"));
  EXPECT_FALSE(got.count("F sub/d.html"));
  EXPECT_TRUE(got.count("F a.html"));
  const std::vector<std::string> log = lines();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("Cannot read the folder \"" + (dir.path() / "missing").string() + "\""), std::string::npos)
      << log[0];
}

}  // namespace
}  // namespace orvane::test
