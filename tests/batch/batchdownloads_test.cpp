// The batch job's HTTP downloads against the fixture server: what each kind of response leaves in
// its target, retries over passes, credentials only to their origin, the cookie events, the
// concurrency and byte limits, the time-out sweep on an injected clock, Stop in the middle of a
// download, and the wait's progress lines.
#include <gtest/gtest.h>

#include <QString>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "batch/batchdownloads.h"
#include "batch/batchjob.h"
#include "core/memorystream.h"
#include "document/webrequest.h"
#include "script/programstore.h"
#include "tests/app/appfakes.h"
#include "tests/batch/u16text.h"
#include "tests/engine/fixture_server.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

class RecordingQueue : public DownloadedTargetQueue {
 public:
  bool isTargetToQueue(BatchTarget*) override { return true; }
  void queueDLLJob(BatchTarget* target, bool throttle) override {
    queued.push_back(target);
    EXPECT_FALSE(throttle);
  }
  void throttleJobQueue() override { ++throttles; }
  std::vector<BatchTarget*> queued;
  int throttles = 0;
};

class BatchDownloadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
    app->engineState->editorJobHandle = 5;
    appBatchJobOptions()->setVerbosity(2);
    engine.answer("QELFreeHandle", FakeEngine::kAny, 0);
    ASSERT_TRUE(server.running());
    freshJob();
  }
  // A new job: its event cache is empty again.
  void freshJob() {
    job = std::make_unique<BatchJob>(nullptr);
    job->httpDownloads().queue = &queue;
  }
  void TearDown() override { job.reset(); }

  BatchTarget* addUrl(const std::u16string& url) {
    auto* target = reinterpret_cast<BatchTarget*>(BatchJob::addTargetChecked(
        job.get(), job->temporaryTargets.get(), url.c_str(),
        BatchJob::kAddUrl | BatchJob::kAddReturnTarget | BatchJob::kAddNoRow |
            BatchJob::kAddNoSort));
    EXPECT_NE(target, nullptr) << narrow(url);
    if (target) target->rootTarget = target;
    return target;
  }
  void runPass() {
    job->initiateHTTPDownloads();
    job->waitForHTTPDownloads();
  }
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    std::lock_guard<std::recursive_timed_mutex> hold(job->statusLock);
    job->takePendingLines([&](const StrStoreW& text, uint32_t) { out.push_back(narrow(text.view())); });
    return out;
  }
  static std::string body(const BatchTarget& target) {
    if (!target.requestOptions || !target.requestOptions->receivedStream) return "<none>";
    const MemoryStream& s = *target.requestOptions->receivedStream;
    return std::string(reinterpret_cast<const char*>(s.memory()), s.size());
  }
  static int count(const std::vector<std::string>& lines, const std::string& fragment) {
    int n = 0;
    for (const std::string& line : lines) n += line.find(fragment) != std::string::npos;
    return n;
  }
  void load(const std::u16string& text) {
    std::lock_guard<std::recursive_mutex> hold(job->scriptLock);
    auto program = std::make_unique<QZProgramStore>();
    program->tokenize(StrStoreW(text), QZProgramStore::buildFunctionTable);
    ASSERT_FALSE(program->errors && program->errors->isSet);
    job->interpreter.program = std::move(program);
    job->userFunctionsActive = true;
  }

  TempDir dir;
  FixtureServer server{dir / "requests.log"};
  FakeEngine engine;
  std::unique_ptr<EditorApplication> app;
  RecordingQueue queue;
  std::unique_ptr<BatchJob> job;
};

using T = BatchTarget;

TEST_F(BatchDownloadsTest, EachKindOfResponseLeavesItsMarksInTheTarget) {
  struct Case {
    std::string path;
    bool downloaded;    // 0x100 kept, the document in memory, queued
    bool givenUp;       // 0x20 and flags2 0x400, 0x10 cleared, the level-1 line
    bool retried;       // 0x100 cleared, 0x10 kept, counted, another pass asked for
    uint32_t flags2;    // media-type bits
    std::string lineFragment;
  };
  const std::vector<Case> cases = {
      {"/ok", true, false, false, 0, ""},
      {"/css", true, false, false, T::kStyleSheet, ""},
      {"/redirect/301?to=%2Fpage", true, false, false, 0, ""},
      {"/missing", false, true, false, 0, "HTTP status 404"},
      {"/error", false, false, true, 0, "HTTP status 500"},
      {"/busy", false, false, true, 0, "HTTP status 429"},
      {"/reset", false, false, true, 0, "(Try #1)"},
      {"/loop", false, true, false, 0, "More than 10 redirects"},
      {"/huge", false, true, false, 0, "larger than the validator engine's limit"},
      {"/redirect/302?to=ftp%3A%2F%2F127.0.0.1%2Fx", false, true, false, 0, "only http and https"},
  };
  std::vector<BatchTarget*> targets;
  for (const Case& c : cases) targets.push_back(addUrl(server.url(c.path)));
  runPass();
  const std::vector<std::string> log = lines();
  EXPECT_EQ(job->activeHttpRequests.load(), 0);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const BatchTarget& t = *targets[i];
    SCOPED_TRACE(c.path);
    EXPECT_EQ((t.flags & T::kDownloadStarted) != 0, c.downloaded);
    EXPECT_EQ((t.flags & T::kHandled) != 0, c.givenUp);
    EXPECT_EQ((t.flags2 & T::kNotProcessed) != 0, c.givenUp);
    EXPECT_EQ((t.flags & T::kProcess) != 0, !c.givenUp);
    EXPECT_EQ(t.failedDownloads, c.downloaded ? 0 : 1);
    EXPECT_EQ(t.flags2 & (T::kStyleSheet | T::kScript), c.flags2);
    const bool queued = std::find(queue.queued.begin(), queue.queued.end(), &t) != queue.queued.end();
    EXPECT_EQ(queued, c.downloaded);
    if (c.downloaded) EXPECT_EQ(body(t), "hello\n");
    if (!c.lineFragment.empty()) {
      const std::string url = narrow(server.url(c.path));
      bool found = false;
      for (const std::string& line : log) {
        if (line.find(url) == std::string::npos || line.find(c.lineFragment) == std::string::npos) continue;
        found = true;
        EXPECT_NE(line.find("(Try #1)"), std::string::npos) << line;
        if (c.givenUp) {
          EXPECT_NE(line.find("Failed Count: 1."), std::string::npos) << line;
          EXPECT_NE(line.find("The original (root) target is"), std::string::npos) << line;
          EXPECT_NE(line.find("This target will not be processed."), std::string::npos) << line;
        }
      }
      EXPECT_TRUE(found) << "no line for " << c.path;
    }
  }
  // The redirect is taken over into the request options.
  EXPECT_NE(targets[2]->flags & T::kRedirected, 0u);
  EXPECT_EQ(narrow(targets[2]->requestOptions->location.view()), narrow(server.url("/page")));
  EXPECT_NE(job->jobFlags.load() & BatchJob::kDownloadsHeld, 0u);
  // No request record is left in the application's list.
  std::lock_guard<std::recursive_mutex> hold(*app->requestListLock);
  for (uint32_t i = 0; i < app->engineState->httpRequests->allocated; ++i)
    EXPECT_EQ(app->engineState->httpRequests->items[i], nullptr);
}

TEST_F(BatchDownloadsTest, ARedirectToAnotherTargetOfTheJobIsHandledWithoutProcessing) {
  BatchTarget* page = addUrl(server.url("/ok"));
  BatchTarget* moved = addUrl(server.url("/moved301"));
  BatchTarget* elsewhere = addUrl(server.url("/moved308?other"));  // to /ok too, through another route
  elsewhere->requestOptions->agent = internAgentText(u"Another agent");  // a request of its own: not the same
  runPass();
  const std::vector<std::string> log = lines();
  // The page itself is downloaded and queued once; the redirect that ends there is not.
  EXPECT_EQ(std::count(queue.queued.begin(), queue.queued.end(), page), 1);
  EXPECT_EQ(std::count(queue.queued.begin(), queue.queued.end(), moved), 0);
  EXPECT_TRUE(moved->flags & T::kHandled);
  EXPECT_FALSE(moved->flags & T::kProcess);
  EXPECT_FALSE(moved->flags2 & T::kNotProcessed);  // not a failure
  EXPECT_EQ(body(*moved), "<none>");
  EXPECT_EQ(job->processedTargetCount.load(), 1u);
  EXPECT_EQ(count(log, "\"" + narrow(server.url("/moved301")) + "\" redirects to \"" + narrow(server.url("/ok")) +
                           "\", which is already a target of this job, so it is not processed again."),
            1)
      << ::testing::PrintToString(log);
  // With another agent the request is another one: it is processed.
  EXPECT_EQ(std::count(queue.queued.begin(), queue.queued.end(), elsewhere), 1);
}

TEST_F(BatchDownloadsTest, AFailingServerIsTriedThreeTimesAndAFlakyOneOnTheNextPass) {
  BatchTarget* broken = addUrl(server.url("/error"));
  BatchTarget* flaky = addUrl(server.url("/flaky/one"));
  runPass();
  EXPECT_EQ(flaky->failedDownloads, 1);
  EXPECT_EQ(flaky->flags & T::kDownloadStarted, 0u);
  runPass();
  EXPECT_NE(flaky->flags & T::kDownloadStarted, 0u);
  EXPECT_EQ(body(*flaky), "hello\n");
  EXPECT_EQ(broken->failedDownloads, 2);
  EXPECT_EQ(broken->flags & T::kHandled, 0u);
  runPass();
  EXPECT_EQ(broken->failedDownloads, 3);
  EXPECT_NE(broken->flags & T::kHandled, 0u);
  EXPECT_NE(broken->flags2 & T::kNotProcessed, 0u);
  EXPECT_EQ(count(lines(), "Failed Count: 3. The original (root) target is"), 1);
  // A given-up target is not requested again.
  runPass();
  EXPECT_EQ(server.countOf("\"path\": \"/error\""), 3);
  EXPECT_EQ(job->failedDownloadCount.load(), 4u);
}

TEST_F(BatchDownloadsTest, CredentialsGoOnlyToTheirOrigin) {
  for (const char* path : {"/auth", "/other/auth"}) {
    BatchTarget* target = addUrl(server.url(path));
    target->requestOptions = std::make_unique<WebRequest>();
    target->requestOptions->setUrl(target->text.view());
    target->requestOptions->setCredentials(u"user", u"secret");
    job->addCredentialRecord(target);  // as the job start does
  }
  runPass();
  int withAuthFirst = 0, withAuthSecond = 0;
  for (const std::string& r : server.requests()) {
    if (r.find("\"auth\": true") == std::string::npos) continue;
    (r.find("\"port\": " + std::to_string(server.secondPort())) != std::string::npos ? withAuthSecond
                                                                                       : withAuthFirst)++;
  }
  EXPECT_EQ(withAuthFirst, 2);   // /auth, and /other/auth on the same origin
  EXPECT_EQ(withAuthSecond, 0);  // never after the redirect to the other port
  for (const std::string& line : lines()) EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

TEST_F(BatchDownloadsTest, CookieEventsDecideWhatIsSentAndStored) {
  engine.answerText("QELGetCookies", FakeEngine::kAny, u"a=1");
  engine.answer("QELSetCookie", FakeEngine::kAny, 1);
  // Without events the engine's cookies go out and received ones are stored.
  addUrl(server.url("/setcookie?plain"));
  runPass();
  EXPECT_EQ(server.countOf("\"cookie\": \"a=1\""), 1);
  EXPECT_EQ(engine.callsOf("QELSetCookie").size(), 1u);

  // The events refuse both.
  engine.clearCalls();
  freshJob();
  load(u"function onCookieSending() { $ocs_accept = 0; } function onCookieReceived() { $ocr_accept = 0; }");
  addUrl(server.url("/setcookie?refused"));
  runPass();
  EXPECT_EQ(server.countOf("\"cookie\": \"a=1\""), 1);
  EXPECT_TRUE(engine.callsOf("QELSetCookie").empty());

  // A cookie text that would break the header line is never sent.
  engine.forgetAnswers("QELGetCookies", FakeEngine::kAny);
  engine.answerText("QELGetCookies", FakeEngine::kAny, u"a=1\r\nX-Injected: yes");
  freshJob();
  load(u"function onCookieSending() { $seen = $ocs_data; }");
  addUrl(server.url("/ok?crlf"));
  runPass();
  for (const std::string& r : server.requests())
    if (r.find("crlf") != std::string::npos) EXPECT_NE(r.find("\"cookie\": null"), std::string::npos) << r;
}

TEST_F(BatchDownloadsTest, NeverMoreThanTheLimitInFlight) {
  job->httpDownloads().maxConcurrent = 3;
  std::vector<BatchTarget*> targets;
  // Each answer waits until another request is in flight too (three seconds at most), so requests
  // overlap whenever the downloads run side by side.
  for (int k = 0; k < 8; ++k) targets.push_back(addUrl(server.url("/together/2/3000?" + std::to_string(k))));
  runPass();
  int most = 0;
  for (const std::string& r : server.requests()) {
    const size_t at = r.find("\"open\": ");
    if (at != std::string::npos) most = std::max(most, std::atoi(r.c_str() + at + 8));
  }
  EXPECT_GE(most, 2);
  EXPECT_LE(most, 3);
  for (BatchTarget* t : targets) EXPECT_EQ(body(*t), "hello\n");
}

TEST_F(BatchDownloadsTest, TheByteLimitHoldsTheRestForTheNextPass) {
  job->httpDownloads().maxConcurrent = 1;
  job->downloadByteLimit = 5;
  BatchTarget* first = addUrl(server.url("/ok?1"));
  BatchTarget* second = addUrl(server.url("/ok?2"));
  BatchTarget* third = addUrl(server.url("/ok?3"));
  runPass();
  EXPECT_EQ(body(*first), "hello\n");
  EXPECT_EQ(second->flags & T::kDownloadStarted, 0u);
  EXPECT_EQ(third->flags & T::kDownloadStarted, 0u);
  EXPECT_NE(job->jobFlags.load() & BatchJob::kDownloadsHeld, 0u);
  EXPECT_EQ(count(lines(), "Download limit of 5 bytes reached. Pausing further HTTP downloads until the validator "
                           "engine catches up."),
            1);
  runPass();
  EXPECT_EQ(body(*second), "hello\n");
}

std::atomic<uint64_t> fakeNow{0};

TEST_F(BatchDownloadsTest, TheSweepEndsRequestsPastTheTimeOutOnly) {
  BatchDownloads& loads = job->httpDownloads();
  loads.tick = [] { return fakeNow.load(); };
  loads.timeoutSeconds = 5;
  fakeNow = 100000;
  BatchTarget* slow = addUrl(server.url("/slow"));
  job->initiateHTTPDownloads();
  fakeNow += 4000;
  job->sweepHttpTimeouts(1);
  job->pumpJobThread();
  EXPECT_EQ(job->activeHttpRequests.load(), 1);  // not late yet
  fakeNow += 2000;
  job->sweepHttpTimeouts(1);
  job->waitForHTTPDownloads();
  EXPECT_EQ(job->activeHttpRequests.load(), 0);
  EXPECT_EQ(slow->failedDownloads, 1);
  const std::vector<std::string> log = lines();
  EXPECT_EQ(count(log, "Operation timed out. It will be tried again."), 1);
  EXPECT_EQ(queue.throttles, 1);
}

TEST_F(BatchDownloadsTest, ARequestThatNeverAnswersIsSweptByTheWait) {
  job->httpDownloads().timeoutSeconds = 1;
  BatchTarget* slow = addUrl(server.url("/slow"));
  runPass();
  EXPECT_EQ(slow->failedDownloads, 1);
  EXPECT_EQ(job->activeHttpRequests.load(), 0);
}

TEST_F(BatchDownloadsTest, StopInTheMiddleEndsEveryRequest) {
  std::vector<BatchTarget*> targets;
  for (int k = 0; k < 4; ++k) targets.push_back(addUrl(server.url("/slow?" + std::to_string(k))));
  job->initiateHTTPDownloads();
  // The stop comes once the server holds all four requests (or after a minute, and the counts below fail).
  std::thread stop([&] {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (server.countOf("\"path\": \"/slow?") < 4 && std::chrono::steady_clock::now() < limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    job->setControlBits(job_control::kAbort);
  });
  job->waitForHTTPDownloads();
  stop.join();
  EXPECT_EQ(job->activeHttpRequests.load(), 0);
  const std::vector<std::string> log = lines();
  EXPECT_EQ(count(log, "*** Processing aborted due to problem or by user request. ***"), 1);
  EXPECT_EQ(count(log, "Request aborted"), 4);
  for (BatchTarget* t : targets) EXPECT_EQ(t->flags & T::kDownloadStarted, 0u);
}

TEST_F(BatchDownloadsTest, TheWaitReportsEachNewCountAndNoneWithoutRequests) {
  job->waitForHTTPDownloads();
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(queue.throttles, 1);

  for (int ms : {100, 200, 300}) addUrl(server.url("/delay/" + std::to_string(ms)));
  runPass();
  const std::vector<std::string> log = lines();
  EXPECT_EQ(count(log, "Waiting for all (if any) HTTP downloads to finish..."), 1);
  EXPECT_EQ(count(log, "0 left to go."), 0);
  std::vector<std::string> progress;
  for (const std::string& line : log)
    if (line.find(" left to go.") != std::string::npos) progress.push_back(line);
  for (size_t k = 1; k < progress.size(); ++k) EXPECT_NE(progress[k], progress[k - 1]);
  EXPECT_EQ(queue.throttles, 2);

  // With "Minimum" verbosity only the waiting line.
  appBatchJobOptions()->setVerbosity(1);
  addUrl(server.url("/delay/400"));
  runPass();
  const std::vector<std::string> minimum = lines();
  ASSERT_EQ(minimum.size(), 1u);
  EXPECT_EQ(minimum[0], "Waiting for all (if any) HTTP downloads to finish...");
}

TEST_F(BatchDownloadsTest, AMediaTypeThatCannotBeFollowedEndsTheRequestAtItsHeaders) {
  BatchTarget* image = addUrl(server.url("/png"));
  BatchTarget* page = addUrl(server.url("/ok?page"));
  for (BatchTarget* t : {image, page}) t->flags2 |= T::kCheckMediaType;
  runPass();
  EXPECT_NE(image->flags2 & T::kMediaTypeAborted, 0u);
  EXPECT_NE(image->flags2 & T::kRequestReleased, 0u);
  EXPECT_EQ(image->requestOptions, nullptr);
  EXPECT_EQ(job->mediaTypeAbortedCount.load(), 1u);
  EXPECT_NE(page->flags2 & T::kMediaTypeFound, 0u);
  EXPECT_EQ(body(*page), "hello\n");
  EXPECT_EQ(queue.queued, std::vector<BatchTarget*>{page});
}

}  // namespace
}  // namespace orvane::test
