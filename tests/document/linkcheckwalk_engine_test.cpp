// The link-check walk and the link arrays over the real engine: a validated page's links are read,
// walked into the engine's link checker, checked by a link-check job against the fixture server on
// 127.0.0.1, and read back into the links with their media types checked.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/editorapplication.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/linkreader.h"
#include "tests/app/widgettestapp.h"
#include "tests/engine/fixture_server.h"
#include "tests/engine/run_support.h"

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

std::atomic<int> queuedChecks{0};
qel::SetString3WFn engineQueue = nullptr;

// Counts the checks queued through the program's table before the engine takes them.
int32_t countingQueue(int32_t key, const char16_t* address) {
  ++queuedChecks;
  return engineQueue(key, address);
}

class NoBoxes : public MessageBoxPresenter {
 public:
  int present(QWidget*, const char16_t*, const char16_t* caption, unsigned, const char16_t*,
              MessageBoxRequest*) override {
    ADD_FAILURE() << "message box: " << narrow(caption ? caption : u"");
    return mb::kIdOk;
  }
};

class LinkCheckWalkOverEngine : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    writeFileBytes(configDir() / "linkchecker.conf", "[limits]\ntimeout seconds = 3\nworkers = 6\n");
    setMessageBoxPresenter(&boxes);
    QEL = engineBinder().table();
    engineQueue = QEL.QELSetString3W;
    QEL.QELSetString3W = &countingQueue;
    queuedChecks = 0;
  }
  void TearDown() override {
    app.engineState->editorJobHandle = -1;
    clearEngineEntryPoints(QEL);
    setMessageBoxPresenter(nullptr);
    EngineTest::TearDown();
  }
  bool waitIdle() {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
      if (e.GetInteger3EZ(qel::kEngCheckerBusy) <= 0) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  NoBoxes boxes;
  EditorApplication app{&editorApplication};
  TempDir serverDir;
};

std::string str(const StringArrayItemW* item) { return item ? narrow(item->text.toU16String()) : "<null>"; }

TEST_F(LinkCheckWalkOverEngine, APagesLinksAreWalkedCheckedAndReadBack) {
  FixtureServer server(serverDir / "requests.log");
  ASSERT_TRUE(server.running());
  const std::string base = "http://127.0.0.1:" + std::to_string(server.firstPort());
  const std::vector<std::u16string> page = {
      u"<!DOCTYPE html><html><head><title>t</title>",
      fixtureText("<link rel=\"stylesheet\" href=\"" + base + "/css\"><link rel=\"stylesheet\" href=\"" + base +
                  "/page\"></head>"),
      fixtureText("<body><a href=\"" + base + "/ok\">ok</a><a href=\"" + base + "/missing\">m</a></body></html>"),
  };
  const int32_t cfg = editorConfiguration();
  app.engineState->editorJobHandle = cfg;
  const int32_t res = runOk(e, cfg, documentJob(e, page));

  std::unique_ptr<EditorLinkList> list;
  std::unique_ptr<LinkListsRecord> pools;
  int32_t count = -1;
  ASSERT_EQ(fillLinkStoreFromEngine(res, list, pools, nullptr, &count, u"", linkEngineCallsFrom(QEL)), kLinksFilled);
  ASSERT_EQ(count, 4);

  Document::linkCheckWalk(list.get(), nullptr);
  EXPECT_EQ(queuedChecks.load(), 4);
  const int32_t job = e.GetNewHandle(qel::kKindJob);
  ASSERT_EQ(e.SetInteger(job, qel::kJobKind, 7), 0);
  ASSERT_EQ(e.SetFlag(job, qel::kFlagsJob, qel::kJobBatchLinkCheck, 1), 0);
  ASSERT_EQ(e.RunJob(0, cfg, job, 0), 0);
  ASSERT_TRUE(waitIdle());

  Document::updateLinkArray(list.get(), 3);
  struct Expected {
    std::string address;
    int8_t status;
    std::string statusText;
    std::string detail;
  };
  const Expected expected[] = {
      {base + "/css", 2, "200 OK", ""},
      {base + "/page", 3, "Check Media Type",
       "Expected a CSS media type like \"text/css\" but got \"text/html\" instead (link was specified as CSS)"},
      {base + "/ok", 2, "200 OK", ""},
      {base + "/missing", 3, "404 Not Found", ""},
  };
  ASSERT_EQ(list->items.size(), 4u);
  for (uint32_t i = 0; i < 4; ++i) {
    const EditorLinkStore& link = *list->items.at(i)->link;
    const Expected& x = expected[i];
    SCOPED_TRACE(x.address);
    EXPECT_EQ(narrow(link.text.toU16String()), x.address);
    int32_t checked = -7;
    e.GetInteger5W(qel::kAddrStatus, link.text.c_str(), &checked);
    EXPECT_EQ(checked, x.address.ends_with("/missing") ? 3 : 2);
    EXPECT_EQ(link.status, x.status);
    EXPECT_TRUE(str(link.statusText).starts_with(x.statusText)) << str(link.statusText);
    EXPECT_EQ(link.note ? narrow(link.note->toU16String()) : "", x.detail);
  }
  ASSERT_TRUE(list->counts);
  EXPECT_EQ((*list->counts)[kLinkCountGood], 2);
  EXPECT_EQ((*list->counts)[kLinkCountBad], 2);

  // Walked again: everything is queued already.
  Document::linkCheckWalk(list.get(), nullptr);
  EXPECT_EQ(queuedChecks.load(), 4);
  list.reset();
  LinkListsRecord::destroyLists(pools.get());
}

}  // namespace
}  // namespace orvane::test
