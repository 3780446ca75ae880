// The remembered Open From the Web histories over a temporary store: the defaults and the merge of
// newer default agents on loading, the three manners of adding with the save after each addition,
// the round trip of all six with the credentials kept out of the store's file, and the deletion
// of the remembered credentials with its boxes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "core/httpdefaults.h"
#include "core/registrykeychain.h"
#include "platform/registry.h"
#include "tests/app/appfakes.h"
#include "tests/support/registrytestsupport.h"
#include "tests/support/testsupport.h"
#include "web/openfromwebhistories.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::u16string>;

const std::u16string kMacintosh =
    u"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_11_6) AppleWebKit/602.1.50 (KHTML, like Gecko) Version/10.0 "
    u"Safari/602.1.50";
const std::u16string kIpadCrios =
    u"Mozilla/5.0 (iPad; CPU OS 10_0_2 like Mac OS X) AppleWebKit/601.1 (KHTML, like Gecko) CriOS/53.0.2785.109 "
    u"Mobile/14A456 Safari/601.1.46";
const std::u16string kIpadSafari =
    u"Mozilla/5.0 (iPad; CPU OS 10_0_2 like Mac OS X) AppleWebKit/602.1.50 (KHTML, like Gecko) Version/10.0 "
    u"Mobile/14A456 Safari/602.1";
const std::u16string kNexus7 =
    u"Mozilla/5.0 (Linux; Android 6.0.1; Nexus 7 Build/MOB30X) AppleWebKit/537.36 (KHTML, like Gecko) "
    u"Chrome/53.0.2785.124 Safari/537.36";
const std::u16string kIpad613 =
    u"Mozilla/5.0 (iPad; CPU OS 6_1_3 like Mac OS X) AppleWebKit/536.26 (KHTML, like Gecko) Version/6.0 "
    u"Mobile/10B329 Safari/8536.25";
const std::u16string kFirefox10 = u"Mozilla/5.0 (Windows NT 6.2; WOW64; rv:10.0.2) Gecko/20100101 Firefox/10.0.2";
const std::u16string kTrident7 = u"Mozilla/5.0 (Windows NT 6.3; WOW64; Trident/7.0; rv:11.0) like Gecko";
const std::u16string kEdge13 =
    u"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/46.0.2486.0 "
    u"Safari/537.36 Edge/13.10586";

Texts textsOf(const StringArrayStoreW& list) {
  Texts out;
  list.toStrings(&out, 1);
  return out;
}

std::u16string numbered(const char16_t* prefix, int i) {
  std::string digits = std::to_string(i);
  return prefix + std::u16string(digits.begin(), digits.end());
}

// Records every box with the owner window its request names.
class OwnerRecordingPresenter : public MessageBoxPresenter {
 public:
  struct Box {
    std::u16string content, caption, instruction;
    unsigned type = 0;
    QWidget* owner = nullptr;
  };
  OwnerRecordingPresenter() { setMessageBoxPresenter(this); }
  ~OwnerRecordingPresenter() override { setMessageBoxPresenter(nullptr); }
  int present(QWidget*, const char16_t* content, const char16_t* caption, unsigned type, const char16_t* instruction,
              MessageBoxRequest* request) override {
    Box box{content ? content : u"", caption ? caption : u"", instruction ? instruction : u"", type};
    if (request && request->useOwnerWindow) box.owner = request->ownerWindow;
    boxes.push_back(box);
    return mb::kIdOk;
  }
  std::vector<Box> boxes;
};

class WebHistories : public ::testing::Test {
 protected:
  void SetUp() override { qtApp(); }
  fs::path userFile() const { return home_.root() / "XDG_CONFIG_HOME" / "orvane" / "current-user.reg"; }

  // A history stored as an earlier run left it.
  void storeAgents(const Texts& agents, int32_t version) {
    StringArrayStoreW list;
    list.maxCount = 30;
    list.version = version;
    list.setFromStrings(agents);
    ASSERT_TRUE(list.saveToRegistry(&chain_, HKEY_CURRENT_USER, webHistoryKey(WebHistory::Agents), -1, 0));
  }
  int32_t storedVersion(WebHistory which) {
    Registry r;
    if (!r.openKeyReadOnly(webHistoryKey(which)) || !r.valueExists(u"Version")) return -1;
    return r.readInteger(u"Version");
  }
  Texts storedStrings(WebHistory which) {
    Texts out;
    Registry r;
    if (!r.openKeyReadOnly(webHistoryKey(which))) return out;
    for (int i = 0; i < 40; ++i)
      if (r.valueExists(numbered(u"String", i))) out.push_back(r.readString(numbered(u"String", i)));
    return out;
  }
  Texts reloaded(WebHistory which) {
    EditorSettings fresh(&chain_, nullptr);
    loadWebHistories(fresh, &chain_);
    return textsOf(webHistoryOf(fresh, which));
  }
  static std::u16string ownAgent() {
    StrStoreW own;
    getUserAgentText(own, 3);
    return own.toU16String();
  }

  ScopedXdgHome home_;
  ScopedConfigDirs configDirs_;
  FakeSecrets secrets_{true};
  RegistryKeyChain chain_{true};
  EditorSettings settings_{&chain_, nullptr};
};

TEST_F(WebHistories, FirstUseFillsTheDefaultsAndSavesTheMergedAgents) {
  ASSERT_TRUE(loadWebHistories(settings_, &chain_));

  EXPECT_EQ(textsOf(settings_.OpenFromWebAcceptLanguages),
            (Texts{u"(not specified)", u"pt", u"fr", u"ja", u"it", u"es", u"en-us", u"en-gb", u"en-ca", u"en", u"de"}));
  EXPECT_EQ(settings_.OpenFromWebAcceptLanguages.version, 90191);
  EXPECT_EQ(textsOf(settings_.OpenFromWebPOSTData), Texts{u"(none)"});
  EXPECT_EQ(settings_.OpenFromWebPOSTData.version, 150205);
  EXPECT_TRUE(textsOf(settings_.OpenFromWeb).empty());
  EXPECT_TRUE(textsOf(settings_.OpenFromWebUsernames).empty());
  EXPECT_TRUE(textsOf(settings_.OpenFromWebPasswords).empty());

  // 23 defaults cut to 18 (the five oldest go), then the groups: 30, the program's own agent first,
  // and the Macintosh and the two iPad agents do not fit.
  const Texts agents = textsOf(settings_.OpenFromWebAgents);
  ASSERT_EQ(agents.size(), 30u);
  EXPECT_EQ(agents[0], ownAgent());
  EXPECT_EQ(agents[1], u"Mozilla/2.0 (compatible; MSIE 3.02; Windows CE; 240x320)");
  EXPECT_NE(std::find(agents.begin(), agents.end(), u"Mozilla/5.0 (compatible)"), agents.end());  // default 6 stays
  for (const char16_t* gone : {u"Mozilla/2.0 (compatible)", u"Mozilla/3.0 (compatible)", u"Mozilla/4.0 (compatible)",
                               u"Mozilla/4.5 (compatible)", u"Mozilla/4.7 [en]"})
    EXPECT_EQ(std::find(agents.begin(), agents.end(), gone), agents.end()) << std::string(gone, gone + 10);
  for (const std::u16string& gone : {kMacintosh, kIpadCrios, kIpadSafari})
    EXPECT_EQ(std::find(agents.begin(), agents.end(), gone), agents.end());
  EXPECT_EQ(agents[29], kNexus7);
  EXPECT_NE(std::find(agents.begin(), agents.end(), u"(not specified)"), agents.end());
  EXPECT_EQ(settings_.OpenFromWebAgents.version, 169900);

  // The agents were saved at once; the other defaults were not.
  EXPECT_EQ(storedStrings(WebHistory::Agents), agents);
  EXPECT_EQ(storedVersion(WebHistory::Agents), 169900);
  EXPECT_TRUE(storedStrings(WebHistory::AcceptLanguages).empty());
  EXPECT_TRUE(storedStrings(WebHistory::PostData).empty());
  // A second load finds them stamped and leaves them as stored.
  EXPECT_EQ(reloaded(WebHistory::Agents), agents);
}

TEST_F(WebHistories, MergeByStoredVersion) {
  Texts thirty;
  for (int i = 0; i < 30; ++i) thirty.push_back(numbered(u"agent ", i));
  Texts withMacintosh = thirty;
  withMacintosh[3] = kMacintosh;

  struct Row {
    const char* name;
    int32_t version;
    Texts stored;
    size_t kept;                      // stored entries left at the front
    std::u16string firstAdded, last;  // empty: nothing added
  };
  const Row rows[] = {
      // The cut reserves room for 2 + 6 + 3 + 1; the groups 110110 and 169900 bring more.
      {"version 0", 0, thirty, 18, u"(not specified)", kIpad613},
      {"version 90230", 90230, thirty, 20, kFirefox10, kIpad613},
      {"version 131029", 131029, thirty, 26, kTrident7, kEdge13},
      {"version 159900, full", 159900, thirty, 30, u"", u"agent 29"},
      {"version 159900, Macintosh present", 159900, withMacintosh, 30, u"", kMacintosh},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    storeAgents(row.stored, row.version);
    EditorSettings s(&chain_, nullptr);
    ASSERT_TRUE(loadWebHistories(s, &chain_));
    const Texts agents = textsOf(s.OpenFromWebAgents);
    ASSERT_EQ(agents.size(), 30u);
    Texts storedWithout = row.stored;
    if (row.stored == withMacintosh) storedWithout.erase(storedWithout.begin() + 3);
    EXPECT_EQ(Texts(agents.begin(), agents.begin() + std::min(row.kept, storedWithout.size())),
              Texts(storedWithout.begin(), storedWithout.begin() + std::min(row.kept, storedWithout.size())));
    if (!row.firstAdded.empty()) {
      EXPECT_EQ(agents[row.kept], row.firstAdded);
    }
    EXPECT_EQ(agents.back(), row.last);
    EXPECT_EQ(s.OpenFromWebAgents.version, 169900);
    EXPECT_EQ(storedVersion(WebHistory::Agents), 169900);
    EXPECT_EQ(storedStrings(WebHistory::Agents), agents);
  }

  // Stamped 169900 or later: left as stored, and not written.
  for (int32_t version : {169900, 500000}) {
    SCOPED_TRACE(version);
    const Texts few{u"mine", kMacintosh};
    storeAgents(few, version);
    const std::string before = readFileBytes(userFile());
    EditorSettings s(&chain_, nullptr);
    ASSERT_TRUE(loadWebHistories(s, &chain_));
    EXPECT_EQ(textsOf(s.OpenFromWebAgents), few);
    EXPECT_EQ(s.OpenFromWebAgents.version, version);
    EXPECT_EQ(storedVersion(WebHistory::Agents), version);
  }
}

TEST_F(WebHistories, RememberedEntriesAreAddedAndSavedAtOnce) {
  ASSERT_TRUE(loadWebHistories(settings_, &chain_));
  for (int i = 0; i < 30; ++i)
    ASSERT_TRUE(rememberWebHistoryEntry(settings_, WebHistory::Addresses,
                                        StrStoreW(numbered(u"https://example.org/", i)), &chain_));
  Texts addresses = reloaded(WebHistory::Addresses);
  ASSERT_EQ(addresses.size(), 30u);
  EXPECT_EQ(addresses.front(), u"https://example.org/29");
  EXPECT_EQ(addresses.back(), u"https://example.org/0");

  // A 31st drops the oldest; one already there moves to the front without growing the history.
  EXPECT_TRUE(rememberWebHistoryEntry(settings_, WebHistory::Addresses, StrStoreW(u"https://example.org/new"), &chain_));
  EXPECT_TRUE(rememberWebHistoryEntry(settings_, WebHistory::Addresses, StrStoreW(u"https://example.org/5"), &chain_));
  addresses = reloaded(WebHistory::Addresses);
  ASSERT_EQ(addresses.size(), 30u);
  EXPECT_EQ(addresses[0], u"https://example.org/5");
  EXPECT_EQ(addresses[1], u"https://example.org/new");
  EXPECT_EQ(addresses.back(), u"https://example.org/1");
  EXPECT_EQ(std::count(addresses.begin(), addresses.end(), u"https://example.org/5"), 1);
  EXPECT_EQ(storedStrings(WebHistory::Addresses).size(), 30u);

  // An empty user name adds nothing and is no failure; letter case makes two entries.
  EXPECT_TRUE(rememberWebHistoryEntry(settings_, WebHistory::Usernames, StrStoreW(u""), &chain_));
  EXPECT_TRUE(reloaded(WebHistory::Usernames).empty());
  EXPECT_TRUE(rememberWebHistoryEntry(settings_, WebHistory::Usernames, StrStoreW(u"ABC"), &chain_));
  EXPECT_TRUE(rememberWebHistoryEntry(settings_, WebHistory::Usernames, StrStoreW(u"abc"), &chain_));
  EXPECT_EQ(reloaded(WebHistory::Usernames), (Texts{u"abc", u"ABC"}));

  // A long POST body comes back whole.
  std::u16string body = u"q=";
  for (int i = 0; body.size() < 3000; ++i) body += numbered(u"&field", i);
  EXPECT_TRUE(rememberWebHistoryEntry(settings_, WebHistory::PostData, StrStoreW(body), &chain_));
  const Texts posts = reloaded(WebHistory::PostData);
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0], body);
  EXPECT_EQ(posts[1], u"(none)");
}

// Remembering an address rewrites its whole history (a value per slot) in one write of the store,
// and loading the six histories writes what they add in one more; a history stored with far more
// slots than its maximum loads only its maximum.
TEST_F(WebHistories, ASaveIsOneWriteOfTheStore) {
  {
    Registry r;
    ASSERT_TRUE(r.openKey(webHistoryKey(WebHistory::Addresses), true));
    orvane::platform::RegistryWriteBatch fill;
    for (int i = 0; i < 1000; ++i) r.writeString(numbered(u"String", i), numbered(u"https://example.org/", i));
    ASSERT_TRUE(fill.commit());
  }
  static int writes = 0;
  writes = 0;
  orvane::platform::setRegistryCommitHookForTesting([](const std::string&) { ++writes; });
  ASSERT_TRUE(loadWebHistories(settings_, &chain_));
  EXPECT_EQ(writes, 1);
  Texts addresses = textsOf(settings_.OpenFromWeb);
  ASSERT_EQ(addresses.size(), 30u);
  EXPECT_EQ(addresses.back(), u"https://example.org/29");
  writes = 0;
  EXPECT_TRUE(rememberWebHistoryEntry(settings_, WebHistory::Addresses, StrStoreW(u"https://example.org/new"), &chain_));
  EXPECT_EQ(writes, 1);
  orvane::platform::setRegistryCommitHookForTesting(nullptr);
  addresses = reloaded(WebHistory::Addresses);
  ASSERT_EQ(addresses.size(), 30u);
  EXPECT_EQ(addresses.front(), u"https://example.org/new");
  EXPECT_EQ(addresses.back(), u"https://example.org/28");
}

TEST_F(WebHistories, AllSixRoundTripWithTheCredentialsOutOfTheFile) {
  for (bool service : {true, false}) {
    SCOPED_TRACE(service ? "with a Secret Service" : "without one: scrambled");
    FakeSecrets secrets(service);
    {
      Registry r;
      for (WebHistory which : kWebHistories) r.deleteKey(u"\\" + std::u16string(webHistoryKey(which)));
    }
    EditorSettings s(&chain_, nullptr);
    ASSERT_TRUE(loadWebHistories(s, &chain_));
    const std::pair<WebHistory, const char16_t*> entries[] = {
        {WebHistory::Addresses, u"https://example.org/page"}, {WebHistory::Agents, u"Tester/1.0"},
        {WebHistory::PostData, u"a=1&b=2"},                    {WebHistory::AcceptLanguages, u"nl-BE"},
        {WebHistory::Usernames, u"alice.user"},               {WebHistory::Passwords, u"s3cret-Passw0rd"},
    };
    for (auto [which, text] : entries) ASSERT_TRUE(rememberWebHistoryEntry(s, which, StrStoreW(text), &chain_));

    EditorSettings again(&chain_, nullptr);
    ASSERT_TRUE(loadWebHistories(again, &chain_));
    for (auto [which, text] : entries) {
      EXPECT_EQ(textsOf(webHistoryOf(again, which)), textsOf(webHistoryOf(s, which)));
      EXPECT_EQ(textsOf(webHistoryOf(again, which)).front(), text);
    }
    const std::string file = readFileBytes(userFile());
    EXPECT_EQ(file.find("alice.user"), std::string::npos);
    EXPECT_EQ(file.find("s3cret-Passw0rd"), std::string::npos);
    EXPECT_NE(file.find("nl-BE"), std::string::npos);
    EXPECT_EQ(secrets.secrets.size(), service ? 2u : 0u);
  }
}

TEST_F(WebHistories, DeletingTheCredentials) {
  QWidget owner;
  auto fill = [&] {
    EditorSettings s(&chain_, nullptr);
    rememberWebHistoryEntry(s, WebHistory::Usernames, StrStoreW(u"alice"), &chain_);
    rememberWebHistoryEntry(s, WebHistory::Passwords, StrStoreW(u"pw-one"), &chain_);
    rememberWebHistoryEntry(s, WebHistory::Passwords, StrStoreW(u"pw-two"), &chain_);
  };
  auto exists = [](WebHistory which) {
    return Registry().keyExists(u"\\" + std::u16string(webHistoryKey(which)));
  };
  const std::u16string success = u"The username and password registry keys have been deleted successfully.";

  struct Row {
    const char* name;
    int selector;
    unsigned flags;
    bool usernamesLeft, passwordsLeft;
    const char16_t* instruction;  // null: no box
  };
  const Row rows[] = {
      {"selector 1 with the box", 1, 1, false, false, u"Success!"},
      {"selector 1 without it", 1, 0, false, false, nullptr},
      {"selector 2: passwords only, never a box", 2, 1, true, false, nullptr},
      {"selector 3: nothing", 3, 1, true, true, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fill();
    ASSERT_EQ(secrets_.secrets.size(), 3u);
    OwnerRecordingPresenter boxes;
    EXPECT_TRUE(deleteOpenFromWebCredentials(&chain_, &owner, row.selector, row.flags));
    EXPECT_EQ(exists(WebHistory::Usernames), row.usernamesLeft);
    EXPECT_EQ(exists(WebHistory::Passwords), row.passwordsLeft);
    // The deleted keys' secrets left the desktop's keyring with them.
    EXPECT_EQ(secrets_.secrets.size(), (row.usernamesLeft ? 1u : 0u) + (row.passwordsLeft ? 2u : 0u));
    if (row.instruction) {
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].instruction, row.instruction);
      EXPECT_EQ(boxes.boxes[0].content, success);
      EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Success");
      EXPECT_EQ(boxes.boxes[0].type, 0x10040u);
      EXPECT_EQ(boxes.boxes[0].owner, &owner);
    } else {
      EXPECT_TRUE(boxes.boxes.empty());
    }
    // The histories in memory are not touched; the next load finds them empty.
    EXPECT_EQ(reloaded(WebHistory::Passwords).empty(), !row.passwordsLeft);
    deleteOpenFromWebCredentials(&chain_, &owner, 1, 0);
    secrets_.cleared.clear();
  }

  // Nothing stored: success all the same.
  {
    OwnerRecordingPresenter boxes;
    EXPECT_TRUE(deleteOpenFromWebCredentials(&chain_, &owner, 1, 1));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].instruction, u"Success!");
  }

  // A service that keeps the secrets, and a store that refuses the write: the error box.
  for (bool storeRefuses : {false, true}) {
    SCOPED_TRACE(storeRefuses ? "the store refuses" : "the keyring refuses");
    fill();
    secrets_.refuseClear = !storeRefuses;
    // The store's write fails before its file is replaced (the temporary file taken away).
    if (storeRefuses)
      orvane::platform::setRegistryCommitHookForTesting([](const std::string& temp) { ::unlink(temp.c_str()); });
    OwnerRecordingPresenter boxes;
    EXPECT_FALSE(deleteOpenFromWebCredentials(&chain_, &owner, 1, 1));
    orvane::platform::setRegistryCommitHookForTesting(nullptr);
    secrets_.refuseClear = false;
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].instruction, u"Delete failed.");
    EXPECT_EQ(boxes.boxes[0].content, u"An error occurred deleting the username and password registry keys.");
    EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Error Occurred");
    EXPECT_EQ(boxes.boxes[0].type, 0x10010u);
    EXPECT_EQ(boxes.boxes[0].owner, &owner);
    EXPECT_EQ(exists(WebHistory::Passwords), storeRefuses);
    EXPECT_TRUE(deleteOpenFromWebCredentials(&chain_, &owner, 1, 0));
  }
}

TEST_F(WebHistories, TheDefaultUsersValuesComeBackAfterADeletion) {
  writeFileBytes(configDirs_.defaultsFile(),
                 "[Software\\Kestrune\\Tarnwick v4\\Editor\\OpenFromWebUsernames]\n"
                 "\"String0\" = string \"shared-user\"\n");
  EditorSettings s(&chain_, nullptr);
  ASSERT_TRUE(loadWebHistories(s, &chain_));
  EXPECT_EQ(textsOf(s.OpenFromWebUsernames), Texts{u"shared-user"});
  OwnerRecordingPresenter boxes;
  EXPECT_TRUE(deleteOpenFromWebCredentials(&chain_, nullptr, 1, 1));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].instruction, u"Success!");
  EXPECT_EQ(reloaded(WebHistory::Usernames), Texts{u"shared-user"});
}

}  // namespace
}  // namespace orvane::test
