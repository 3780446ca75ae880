// Engine options: the per-user store, engine options files for batch jobs, and when a new handle sees
// a change.
#include <sys/stat.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <ctime>

#include "tests/engine/engine_binder.h"

namespace orvane::test {
namespace {

QJsonObject readJson(const std::filesystem::path& p) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(readFileBytes(p))).object();
}

class EngineOptions : public EngineTest {
 protected:
  std::filesystem::path store() { return configDir() / "options.json"; }
  std::filesystem::path veo(const std::string& name, const std::string& content) {
    const auto p = xdg.root() / name;
    writeFileBytes(p, content);
    return p;
  }
  int32_t batchConfiguration() {
    const int32_t h = e.GetNewHandle(qel::kKindBatchConfiguration);
    EXPECT_EQ(e.SetStringW(h, qel::kStrOwnerName, u"QELBatchWizard"), 0);
    EXPECT_EQ(e.ReadFromRegistry(h, 0), 0);
    return h;
  }
  static std::u16string u16(const std::filesystem::path& p) { return u16path(p); }
};

TEST_F(EngineOptions, StoreRoundTripKeepsEveryChangedOptionInAPrivateFile) {
  writeFileBytes(configDir() / "tidyprofiles.conf", "[profile Clean \u00e9]\n");
  const int32_t a = editorConfiguration();
  ASSERT_EQ(e.SetFlag(a, qel::kFlagsGeneral, qel::kGeneralExtendedMessages, 0), 0);
  ASSERT_EQ(e.SetFlag(a, qel::kFlagsNetwork, qel::kNetworkOffline, 1), 0);
  ASSERT_EQ(e.SetFlag(a, qel::kFlagsInterpreter, 0x5, 1), 0);
  ASSERT_EQ(e.SetFlag(a, qel::kFlagsBatchLinks, qel::kBatchLinksNoMediaTypeChecks, 1), 0);
  ASSERT_EQ(e.SetStringW(a, qel::kStrTidyProfile, u"Clean \u00e9"), 0);
  ASSERT_EQ(e.WriteToRegistry(0, a, 0), 0);

  struct stat st{};
  ASSERT_EQ(::stat(store().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const QJsonObject json = readJson(store());
  EXPECT_EQ(json.value("format").toString(), "engine-options");
  EXPECT_EQ(json.value("version").toInt(), 1);

  const int32_t b = editorConfiguration();
  EXPECT_EQ(e.GetFlag(b, qel::kFlagsGeneral, qel::kGeneralExtendedMessages), 0);
  EXPECT_EQ(e.GetFlag(b, qel::kFlagsNetwork, qel::kNetworkOffline), 1);
  EXPECT_EQ(e.GetFlag(b, qel::kFlagsInterpreter, 0), 0x5);
  EXPECT_EQ(e.GetFlag(b, qel::kFlagsBatchLinks, 0), 0x2);
  EXPECT_EQ(e.GetFlag(b, qel::kFlagsCss, qel::kCssChecks), 1);
  EXPECT_EQ(text(e.GetStringW(b, qel::kStrTidyProfile)), u"Clean \u00e9");
}

TEST_F(EngineOptions, FlagSetOnOneHandleReachesANewHandleOnlyAfterWriteToRegistry) {
  const int32_t a = editorConfiguration();
  const int32_t before = editorConfiguration();
  ASSERT_EQ(e.SetFlag(a, qel::kFlagsSeoMessages, qel::kSeoMessagesOn, 1), 0);

  EXPECT_EQ(e.GetFlag(editorConfiguration(), qel::kFlagsSeoMessages, qel::kSeoMessagesOn), 0);
  ASSERT_EQ(e.WriteToRegistry(0, a, 0), 0);
  EXPECT_EQ(e.GetFlag(editorConfiguration(), qel::kFlagsSeoMessages, qel::kSeoMessagesOn), 1);
  // A handle made earlier keeps its own options until it reads the store again.
  EXPECT_EQ(e.GetFlag(before, qel::kFlagsSeoMessages, qel::kSeoMessagesOn), 0);
  ASSERT_EQ(e.ReadFromRegistry(before, 0), 0);
  EXPECT_EQ(e.GetFlag(before, qel::kFlagsSeoMessages, qel::kSeoMessagesOn), 1);
}

TEST_F(EngineOptions, StoreTakesValidMembersKeepsUnknownOnesAndNeverHoldsThePassword) {
  writeFileBytes(store(), R"({"format":"engine-options","version":1,
    "flags":{"1034":131072,"1999":5,"1001":"on","1004":-1,"1022":1.5},
    "integers":{"4017":250,"4018":-3,"4003":1},
    "strings":{"7002":"proxy.example","7003":"8080","7006":"user","7007":"hunter2","7013":12},
    "future":{"kept":true}})");
  const int32_t h = editorConfiguration();
  EXPECT_EQ(e.GetFlag(h, qel::kFlagsSeoMessages, qel::kSeoMessagesOn), 1);
  EXPECT_EQ(e.GetFlag(h, qel::kFlagsGeneral, 0), 0x200);  // wrong types leave the defaults
  EXPECT_EQ(e.GetFlag(h, qel::kFlagsNetwork, 0), 0);
  EXPECT_EQ(e.GetFlag(h, qel::kFlagsCss, 0), 1);
  EXPECT_EQ(e.GetIntegerEZ(h, qel::kIntFastResponseMs), 250);
  EXPECT_EQ(e.GetIntegerEZ(h, qel::kIntSlowResponseMs), 5000);
  EXPECT_EQ(e.GetIntegerEZ(h, qel::kIntProxyMode), 3);  // the engine's own proxy strings
  EXPECT_EQ(text(e.GetStringW(h, qel::kStrProxyHost)), u"proxy.example");
  EXPECT_EQ(text(e.GetStringW(h, qel::kStrProxyPort)), u"8080");
  EXPECT_EQ(text(e.GetStringW(h, qel::kStrProxyUser)), u"user");
  EXPECT_EQ(e.GetStringW(h, qel::kStrProxyPassword), nullptr);
  EXPECT_EQ(e.GetStringW(h, qel::kStrTimePicture), nullptr);

  ASSERT_EQ(e.WriteToRegistry(0, h, 0), 0);
  const std::string written = readFileBytes(store());
  EXPECT_EQ(written.find("hunter2"), std::string::npos);
  const QJsonObject json = readJson(store());
  EXPECT_TRUE(json.value("future").toObject().value("kept").toBool());
  EXPECT_EQ(json.value("flags").toObject().value("1999").toInt(), 5);
  EXPECT_EQ(json.value("strings").toObject().value("7002").toString(), "proxy.example");
}

TEST_F(EngineOptions, DamagedStoreGivesDefaultsAndIsKeptAsideWhenRewritten) {
  for (const char* damaged : {"{not json", "[1,2]", R"({"format":"other","flags":{"1034":131072}})"}) {
    SCOPED_TRACE(damaged);
    writeFileBytes(store(), damaged);
    const int32_t h = editorConfiguration();
    EXPECT_EQ(e.GetFlag(h, qel::kFlagsSeoMessages, 0), 0);
    EXPECT_EQ(e.GetFlag(h, qel::kFlagsGeneral, 0), 0x200);
    ASSERT_EQ(e.WriteToRegistry(0, h, 0), 0);
    EXPECT_EQ(readFileBytes(configDir() / "options.json.damaged"), damaged);
    EXPECT_EQ(readJson(store()).value("format").toString(), "engine-options");
  }
}

TEST_F(EngineOptions, BatchOptionsFileIsCheckedWhenNamedAndAppliedWithoutBeingStored) {
  const std::string good = R"({"format":"engine-options","version":1,"flags":{"1039":1,"1035":0},
                               "integers":{"4017":300}})";
  struct Case {
    const char* what;
    std::string content;
    int32_t answer;
  } const cases[] = {
      {"engine options", good, 0},
      {"newer version", R"({"format":"engine-options","version":2,"flags":{"1039":1}})", 0},
      {"not JSON", "garbage", -4},
      {"other document", R"({"format":"target-list","version":1})", -4},
      {"no version", R"({"format":"engine-options"})", -4},
  };
  for (const Case& c : cases) {
    const int32_t h = batchConfiguration();
    EXPECT_EQ(e.SetStringW(h, qel::kStrBatchOptionsFile, u16(veo("case.veo", c.content)).c_str()), c.answer) << c.what;
  }
  EXPECT_EQ(e.SetStringW(batchConfiguration(), qel::kStrBatchOptionsFile, u16(xdg.root() / "absent.veo").c_str()), -4);

  // Stored options underneath, the file's options on top.
  const int32_t editor = editorConfiguration();
  ASSERT_EQ(e.SetFlag(editor, qel::kFlagsSeoMessages, qel::kSeoMessagesOn, 1), 0);
  ASSERT_EQ(e.WriteToRegistry(0, editor, 0), 0);
  const int32_t batch = batchConfiguration();
  ASSERT_EQ(e.SetStringW(batch, qel::kStrBatchOptionsFile, u16(veo("job.veo", good)).c_str()), 0);
  ASSERT_EQ(e.HTMLConfiguration(0, batch, qel::kOpLoad), 0);
  EXPECT_EQ(e.GetFlag(batch, qel::kFlagsInterpreter, 0), 1);
  EXPECT_EQ(e.GetFlag(batch, qel::kFlagsSpelling, qel::kSpellingRepeatedWords), 0);
  EXPECT_EQ(e.GetFlag(batch, qel::kFlagsSeoMessages, qel::kSeoMessagesOn), 1);
  EXPECT_EQ(e.GetIntegerEZ(batch, qel::kIntFastResponseMs), 300);
  // Not stored: the editor's next handle still has the defaults the file changed.
  const int32_t next = editorConfiguration();
  EXPECT_EQ(e.GetFlag(next, qel::kFlagsInterpreter, 0), 0);
  EXPECT_EQ(e.GetIntegerEZ(next, qel::kIntFastResponseMs), 1000);

  // A file that disappears between naming and loading fails the load.
  const int32_t late = batchConfiguration();
  const auto gone = veo("gone.veo", good);
  ASSERT_EQ(e.SetStringW(late, qel::kStrBatchOptionsFile, u16(gone).c_str()), 0);
  std::filesystem::remove(gone);
  EXPECT_LT(e.HTMLConfiguration(0, late, qel::kOpLoad), 0);
}

TEST_F(EngineOptions, OptionsSurviveARoundTripThroughAnOptionsFile) {
  writeFileBytes(configDir() / "tidyprofiles.conf", "[profile Strict]\n[profile Other]\n");
  const int32_t a = editorConfiguration();
  ASSERT_EQ(e.SetFlag(a, qel::kFlagsMobileMessages, qel::kMobileMessagesOn, 1), 0);
  ASSERT_EQ(e.SetFlag(a, qel::kFlagsCss, qel::kCssChecks, 0), 0);
  ASSERT_EQ(e.SetStringW(a, qel::kStrTidyProfile, u"Strict"), 0);
  ASSERT_EQ(e.WriteToRegistry(0, a, 0), 0);
  const auto exported = veo("exported.veo", readFileBytes(store()));

  // The store changes afterwards; the file still carries the earlier options.
  ASSERT_EQ(e.SetFlag(a, qel::kFlagsMobileMessages, qel::kMobileMessagesOn, 0), 0);
  ASSERT_EQ(e.SetStringW(a, qel::kStrTidyProfile, u"Other"), 0);
  ASSERT_EQ(e.WriteToRegistry(0, a, 0), 0);

  const int32_t batch = batchConfiguration();
  ASSERT_EQ(e.SetStringW(batch, qel::kStrBatchOptionsFile, u16(exported).c_str()), 0);
  ASSERT_EQ(e.HTMLConfiguration(0, batch, qel::kOpLoad), 0);
  EXPECT_EQ(e.GetFlag(batch, qel::kFlagsMobileMessages, qel::kMobileMessagesOn), 1);
  EXPECT_EQ(e.GetFlag(batch, qel::kFlagsCss, qel::kCssChecks), 0);
  EXPECT_EQ(text(e.GetStringW(batch, qel::kStrTidyProfile)), u"Strict");

  // Importing it into the editor handle applies and stores it.
  const int32_t editor = editorConfiguration();
  EXPECT_EQ(e.SetStringW(editor, qel::kStrImportOptionsFile, u16(exported).c_str()), 0);
  EXPECT_EQ(e.GetFlag(editor, qel::kFlagsMobileMessages, qel::kMobileMessagesOn), 1);
  EXPECT_EQ(text(e.GetStringW(editorConfiguration(), qel::kStrTidyProfile)), u"Strict");
  // A bad file changes nothing.
  EXPECT_EQ(e.SetStringW(editor, qel::kStrImportOptionsFile, u16(veo("bad.veo", "[]")).c_str()), -4);
  EXPECT_EQ(text(e.GetStringW(editor, qel::kStrTidyProfile)), u"Strict");
  EXPECT_LT(e.SetStringW(batch, qel::kStrImportOptionsFile, u16(exported).c_str()), 0);
}

TEST_F(EngineOptions, UpdateCheckDayIsRecordedOnlyWhenAskedAndDue) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const auto today = static_cast<int32_t>((local.tm_mon + 1) * 30.44 + (local.tm_year + 1900) * 365.24 + local.tm_mday + 0.5);

  EXPECT_EQ(e.GetInteger3EZ(qel::kEngLastUpdateCheckDay), -1);
  EXPECT_EQ(e.GetInteger3EZ(qel::kEngLastUpdateCheckDay), -1);  // not asked: nothing recorded
  ASSERT_EQ(e.SetInteger3(qel::kEngUpdateAsked, 1), 0);
  EXPECT_EQ(e.GetInteger3EZ(qel::kEngLastUpdateCheckDay), -1);
  EXPECT_EQ(e.GetInteger3EZ(qel::kEngLastUpdateCheckDay), today);
  // Not due again today: asking does not move the day.
  ASSERT_EQ(e.SetInteger3(qel::kEngUpdateAsked, 1), 0);
  EXPECT_EQ(e.GetInteger3EZ(qel::kEngLastUpdateCheckDay), today);
  // The day lives in the store next to the options, which survive a rewrite.
  const int32_t h = editorConfiguration();
  ASSERT_EQ(e.WriteToRegistry(0, h, 0), 0);
  EXPECT_EQ(e.GetInteger3EZ(qel::kEngLastUpdateCheckDay), today);
}

}  // namespace
}  // namespace orvane::test
