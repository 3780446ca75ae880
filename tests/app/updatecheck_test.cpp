// The full update check: the request as a local https server sees it, the TLS rules that refuse
// untrusted, expired, wrong-host and old servers, the reply size limit, and the reply's lines carried
// out in order.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QEventLoop>
#include <QTimer>
#include <fstream>
#include <sstream>

#include "app/asynchttpclient.h"
#include "app/runtimestate.h"
#include "core/filestorew.h"
#include "platform/sslcontext.h"
#include "tests/app/updatefakes.h"
#include "tests/app/updateserver.h"
#include "tests/support/fakeengine.h"

namespace orvane::test {
namespace {

bool waitForFinished(AsyncHttpClient* client) {
  QEventLoop loop;
  bool done = false;
  QObject::connect(client, &AsyncHttpClient::finished, &loop, [&] {
    done = true;
    loop.quit();
  });
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  loop.exec();
  return done;
}

class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server().running());
    engine.answer("QELGetIntegerEZ", 4003, 0);
    env.application->engineState->editorJobHandle = 5;
  }
  void TearDown() override {
    deleteHttpClient(nullptr, &slot);
    env.application->engineState->editorJobHandle = -1;
  }

  // One check as the starter runs it: the reply is carried out only after a 2xx status.
  int check(UpdateServer::Port port, uint32_t starterFlags) {
    UpdateEnvironment::setRootValue(kUpdateServiceAddressValue, server().address(port) + "/");
    env.state()->flags = starterFlags;
    env.state()->startUpdateCheck(&slot);
    if (!slot) return -1;
    EXPECT_TRUE(env.state()->sendRequest(nullptr, slot));
    EXPECT_TRUE(waitForFinished(slot));
    const int status = slot->statusCode();
    if (status >= 200 && status <= 299) env.state()->onReplyReceived(nullptr, nullptr, slot);
    return status;
  }

  FakeEngine engine;
  UpdateEnvironment env;
  ScriptedPresenter boxes;
  AsyncHttpClient* slot = nullptr;
};

TEST_F(CheckTest, TheRequestCarriesItsPathQueryAndAgent) {
  server().setReply("\xEF\xBB\xBF" "DISPLAYINFOMESSAGE=caf\xC3\xA9 \xFF!\r\nOUTOFDATE\n");
  struct {
    bool autoUpdates;
    uint32_t starterFlags;
    const char* query;
  } cases[] = {
      {false, 0, "version=18.0400&configversion=NA&flags=2688&force=0"},
      {true, 0, "version=18.0400&configversion=NA&flags=68224&force=0"},
      {false, 0x3, "version=18.0400&configversion=NA&flags=2691&force=1"},
      {false, 0x2, "version=18.0400&configversion=NA&flags=2690&force=0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    if (c.autoUpdates)
      env.settings()->Flags5 |= EditorSettings::kAutoUpdate;
    else
      env.settings()->Flags5 &= ~EditorSettings::kAutoUpdate;
    boxes.boxes.clear();
    env.settings()->Flags5 &= ~EditorSettings::kOutOfDate;
    ASSERT_EQ(check(UpdateServer::kGood, c.starterFlags), 200);
    const std::string last = server().requests().back();
    EXPECT_NE(last.find(std::string("\"path\": \"/php/updatecheck.php3?") + c.query + "\""), std::string::npos)
        << last;
    EXPECT_NE(last.find("\"agent\": \"Orvane Update Check\""), std::string::npos) << last;
    // The reply: its byte-order mark skipped, a byte that is no UTF-8 shown as U+FFFD.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].instruction, u"caf\u00E9 \uFFFD!");
    EXPECT_TRUE(env.settings()->Flags5 & EditorSettings::kOutOfDate);
  }
}

TEST_F(CheckTest, UntrustedExpiredWrongHostAndOldServersFailWithNoReplyProcessed) {
  server().setReply("DISPLAYINFOMESSAGE=hello\n");
  for (auto port : {UpdateServer::kSelfSigned, UpdateServer::kExpired, UpdateServer::kWrongHost,
                    UpdateServer::kOldTls}) {
    SCOPED_TRACE(port);
    const size_t before = server().requests().size();
    EXPECT_EQ(check(port, 0), 0);
    EXPECT_FALSE(slot->lastError().isEmpty());
    EXPECT_EQ(server().requests().size(), before);  // no request got through
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(CheckTest, AReplyOverOneMebibyteIsAFailedRequest) {
  server().setReply(std::string(2 * 1024 * 1024, 'x'));
  EXPECT_EQ(check(UpdateServer::kGood, 0), 0);
  EXPECT_EQ(slot->lastError(), QStringLiteral("Response body too large"));
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(CheckTest, WithoutAnHttpsServiceThereIsNoCheck) {
  for (const char* address : {"", "http://127.0.0.1:1/", "https://127.0.0.1:1/?x=1", "file:///tmp/x"}) {
    SCOPED_TRACE(address);
    UpdateEnvironment::setRootValue(kUpdateServiceAddressValue, address);
    EXPECT_FALSE(isUpdateCheckConfigured());
    env.state()->startUpdateCheck(&slot);
    EXPECT_EQ(slot, nullptr);
  }
  EXPECT_THROW(env.state()->sendRequest(nullptr, nullptr), Exception);
}

// ---- The reply's lines ----

struct ReplyCase {
  const char* name;
  std::vector<std::u16string> lines;
  uint32_t flags = 0;
  std::deque<int> answers = {};
  // Each box as "caption | instruction | content | footer".
  std::vector<std::u16string> boxes = {};
  std::vector<std::string> opened = {};  // addresses handed to the engine
  bool outOfDate = false;
  std::function<void(UpdateCheckState&)> checkState = {};
};

std::u16string summary(const ScriptedBox& b) {
  return b.caption + u" | " + b.instruction + u" | " + b.content + u" | " + b.footer;
}

const std::u16string k80(80, u'a');
const std::u16string k81(81, u'b');

TEST(UpdateReply, LinesAreCarriedOutInOrder) {
  const std::u16string info = u"Orvane: Information (Update Check)";
  const std::u16string error = u"Orvane: Error (Update Check)";
  const std::u16string question = u"Orvane: Question (Update Check)";
  const std::vector<ReplyCase> cases = {
      {"empty", {}, UpdateCheckState::kAutoUpdateData, {}, {}, {}, false,
       [](UpdateCheckState& s) { EXPECT_EQ(s.autoUpdate, nullptr); }},
      {"80 and 81 characters",
       {u"DISPLAYINFOMESSAGE=" + k80, u"DISPLAYINFOMESSAGE=" + k81},
       0, {},
       {info + u" | " + k80 + u" |  | ", info + u" | Information... | " + k81 + u" | "}},
      {"keywords in lower case", {u"displayinfomessage=hello", u"outofdate", u"DisplayErrorMessage=bad"}, 0, {},
       {info + u" | hello |  | ", error + u" | Error! | bad | "}},
      {"No passes over a GOTOURL line",
       {u"DISPLAYQUESTIONMESSAGE=Open the news?", u"GOTOURL=https://orvane.example/news", u"DISPLAYERRORMESSAGE=next"},
       0, {mb::kIdNo},
       {question + u" | Question... | Open the news? | ", error + u" | Error! | next | "}},
      {"a box backed out of passes over a GOTOURL line",
       {u"DISPLAYQUESTIONMESSAGE=Open the news?", u"GOTOURL=https://orvane.example/news", u"DISPLAYERRORMESSAGE=next"},
       0, {mb::kIdCancel},
       {question + u" | Question... | Open the news? | ", error + u" | Error! | next | "}},
      {"Yes opens the address",
       {u"DISPLAYQUESTIONMESSAGE=Open the news?", u"GOTOURL= https://orvane.example/news "}, 0, {mb::kIdYes},
       {question + u" | Question... | Open the news? | "}, {"https://orvane.example/news"}},
      {"only web addresses are opened",
       {u"GOTOURL=file:///etc/passwd", u"GOTOURL=javascript:alert(1)", u"GOTOURL=http://orvane.example/a"}, 0, {}, {},
       {"http://orvane.example/a"}},
      {"quiet after UPTODATE in a background check",
       {u"UPTODATE", u"DISPLAYINFOMESSAGE=hidden", u"DISPLAYQUESTIONMESSAGE=hidden?", u"DISPLAYINFOMESSAGE=passed over",
        u"GOTOURL=https://orvane.example/hidden", u"DISPLAYERRORMESSAGE=shown", u"OUTOFDATE",
        u"DISPLAYINFOMESSAGE=shown again"},
       UpdateCheckState::kBackgroundCheck, {},
       {error + u" | Error! | shown | ", info + u" | shown again |  | "}, {}, true},
      {"UPTODATE is not quiet in other checks", {u"OUTOFDATE", u"UPTODATE", u"DISPLAYINFOMESSAGE=seen"}, 0, {},
       {info + u" | seen |  | "}},
      {"a once-only warning footer",
       {u"QZTDINFOSETFOOTERWARNINGONCE=Line one\\nLine two", u"DISPLAYINFOMESSAGE=first", u"DISPLAYINFOMESSAGE=second"},
       0, {}, {info + u" | first |  | Line one\nLine two", info + u" | second |  | "}},
      {"a lasting footer, instruction and a reset",
       {u"QZTDINFOSETFOOTERINFO=Kept", u"QZTDINFOSETINSTRUCTIONONCE=Once", u"DISPLAYERRORMESSAGE=one",
        u"DISPLAYERRORMESSAGE=two", u"QZTDINFORESET=TRUE", u"QZTDUNKNOWN=x", u"DISPLAYERRORMESSAGE=three"},
       0, {},
       {error + u" | Once | one | Kept", error + u" | Error! | two | Kept", error + u" | Error! | three | "}},
      {"AU_ lines without automatic-update data",
       {u"AU_DNLOADURL=https://updates.example/orvane_18.5_amd64.deb", u"AU_VERSION=180500", u"AU_DESC=New"}, 0, {}, {},
       {}, false, [](UpdateCheckState& s) { EXPECT_EQ(s.autoUpdate, nullptr); }},
      {"AU_ lines with automatic-update data",
       {u"AU_DNLOADURL=https://updates.example/orvane_18.5_amd64.deb", u"AU_VERSION= +180500x", u"AU_DESC=New",
        u"au_version=1", u"AU_OTHER=2"},
       UpdateCheckState::kAutoUpdateData, {}, {}, {}, false,
       [](UpdateCheckState& s) {
         ASSERT_NE(s.autoUpdate, nullptr);
         EXPECT_EQ(s.autoUpdate->url.toU16String(), u"https://updates.example/orvane_18.5_amd64.deb");
         EXPECT_EQ(s.autoUpdate->version, 180500);
         EXPECT_EQ(s.autoUpdate->description.toU16String(), u"New");
         EXPECT_EQ(s.autoUpdate->flags, 0u);
       }},
      {"an http download address is dropped",
       {u"AU_DNLOADURL=http://updates.example/orvane_18.5_amd64.deb", u"AU_VERSION=99999999999"},
       UpdateCheckState::kAutoUpdateData, {}, {}, {}, false,
       [](UpdateCheckState& s) {
         ASSERT_NE(s.autoUpdate, nullptr);
         EXPECT_EQ(s.autoUpdate->url.length, 0u);
         EXPECT_EQ(s.autoUpdate->version, INT32_MAX);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateEnvironment env;
    FakeEngine engine;
    ScriptedPresenter presenter;
    presenter.answers = c.answers;
    env.settings()->Flags5 &= ~EditorSettings::kOutOfDate;
    env.state()->flags = c.flags;
    FileStoreW lines;
    for (const auto& l : c.lines) lines.addText(l.c_str());
    QWidget mainWindow, owner;
    env.state()->processReply(&mainWindow, &owner, lines);

    std::vector<std::u16string> shown;
    for (const auto& b : presenter.boxes) {
      shown.push_back(summary(b));
      EXPECT_EQ(b.owner, &mainWindow);
    }
    EXPECT_EQ(shown, c.boxes);
    std::vector<std::string> opened;
    for (const std::string& call : engine.callsOf("QELDisplayHelpW(")) opened.push_back(call);
    ASSERT_EQ(opened.size(), c.opened.size());
    for (size_t i = 0; i < opened.size(); ++i) {
      EXPECT_NE(opened[i].find(", 35001, \"" + c.opened[i] + "\", 0)"), std::string::npos) << opened[i];
    }
    EXPECT_EQ((env.settings()->Flags5 & EditorSettings::kOutOfDate) != 0, c.outOfDate);
    if (c.checkState) c.checkState(*env.state());
  }
}

TEST(UpdateReply, BoxesGetTheOwnerWindowUntilAResetAndTheMakerSiteFooterBecomesALink) {
  UpdateEnvironment env;
  ScriptedPresenter presenter;
  FileStoreW lines;
  for (const char16_t* l : {u"QZTDINFOSETFOOTERINFOONCE=Read https://orvane.example/news first",
                            u"DISPLAYERRORMESSAGE=one", u"DISPLAYERRORMESSAGE=two", u"QZTDINFORESET=TRUE",
                            u"QZTDINFOSETDISPFLAGS= 17xyz", u"DISPLAYERRORMESSAGE=three",
                            u"QZTDINFOSETDISPFLAGS=4112", u"DISPLAYINFOMESSAGE=four"})
    lines.addText(l);
  QWidget mainWindow, owner;
  env.state()->processReply(&mainWindow, &owner, lines);
  ASSERT_EQ(presenter.boxes.size(), 4u);
  EXPECT_EQ(presenter.boxes[0].parentWindow, &owner);
  EXPECT_NE(presenter.boxes[0].footer.find(u"<a href=\"https://orvane.example/news\""), std::u16string::npos);
  EXPECT_TRUE(presenter.boxes[0].requestFlags & MessageBoxRequest::kLinks);
  EXPECT_EQ(presenter.boxes[1].footer, u"");
  EXPECT_EQ(presenter.boxes[2].parentWindow, nullptr);
  // Display flags from the server never take the box's OK button away nor add the Save set.
  EXPECT_EQ(presenter.boxes[2].requestFlags, MessageBoxRequest::kLinks);
  EXPECT_EQ(presenter.boxes[3].requestFlags, 0u);
  EXPECT_EQ(presenter.boxes[3].buttonIds, std::vector<int>{mb::kIdOk});
}

}  // namespace
}  // namespace orvane::test
