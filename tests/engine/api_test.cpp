// The load sequence the editor runs, the answers to unknown handles, unknown keys and null texts,
// flag answers, handle lifetimes and the texts returned for them.
#include <curl/curl.h>

#include <functional>

#include "tests/engine/engine_binder.h"

namespace orvane::test {
namespace {

intptr_t spellCallback(const char16_t*, int32_t) { return 0; }
const char16_t* dictionaryCallback(int32_t, int32_t) { return nullptr; }

using EngineApi = EngineTest;

TEST_F(EngineApi, AnswersTheLoadSequence) {
  // Announcement and version check (SetUp announced already; again, as a reload would).
  EXPECT_EQ(e.SetInteger3(qel::kEngIdentification, qel::kEditorIdentification), 0);
  EXPECT_EQ(e.GetInteger3EZ(qel::kEngVersion), 180400);
  EXPECT_GT(e.GetInteger3EZ(qel::kEngVersion) + 50, 180399);
  EXPECT_EQ(e.SetString3W(qel::kEngEditorVersionText, u"18.0400"), 0);
  EXPECT_EQ(e.SetFlag2(qel::kFlagsEngine, qel::kEngineInteractiveHost, 1), 0);
  EXPECT_EQ(e.GetFlag2(qel::kFlagsEngine, qel::kEngineInteractiveHost), 1);
  EXPECT_EQ(e.SetPointer(qel::kPtrSpellCheck, reinterpret_cast<intptr_t>(&spellCallback)), 0);
  EXPECT_EQ(e.SetPointer(qel::kPtrDictionaryName, reinterpret_cast<intptr_t>(&dictionaryCallback)), 0);
  EXPECT_EQ(e.SetInteger3(qel::kEngAppWindow, 4242), 0);
  EXPECT_EQ(e.GetInteger3EZ(qel::kEngAppWindow), 4242);

  // The editor configuration (loadDLLConfig).
  const int32_t cfg = e.GetNewHandle(qel::kKindEditorConfiguration);
  ASSERT_GE(cfg, 1);
  EXPECT_EQ(e.SetStringW(cfg, qel::kStrOwnerName, u"QELEditor"), 0);
  EXPECT_EQ(text(e.GetStringW(cfg, qel::kStrOwnerName)), u"QELEditor");
  EXPECT_EQ(e.ReadFromRegistry(cfg, 0), 0);
  EXPECT_EQ(e.HTMLConfiguration(0, cfg, qel::kOpLoad), 0);
  EXPECT_EQ(text(e.GetStringW(cfg, qel::kStrConfigurationVersion)), u"18.0400.1");
  const std::u16string file = text(e.GetStringW(cfg, qel::kStrConfigurationFile));
  EXPECT_TRUE(file.ends_with(u"/qelvalidator-data/validator.conf"));

  // Engine-wide answers the program reads later.
  EXPECT_EQ(text(e.GetString3W(qel::kEngVersionText)), u"18.0400");
  EXPECT_EQ(e.GetInteger3EZ(qel::kEngHelpCookie), 0);
  const curl_version_info_data* curl = curl_version_info(CURLVERSION_NOW);
  EXPECT_EQ(e.GetInteger3EZ(qel::kEngHttpsAvailable), (curl->features & CURL_VERSION_SSL) ? 1 : 0);
  EXPECT_EQ(e.GetInteger3EZ(qel::kEngCheckerBusy), 0);
  int32_t viaPointer = -7;
  EXPECT_EQ(e.GetInteger3(qel::kEngVersion, &viaPointer), 0);
  EXPECT_EQ(viaPointer, 180400);

  // Exit: the log path is offered, the handle is written back and freed.
  EXPECT_FALSE(text(e.GetStringW(cfg, qel::kStrLogFile)).empty());
  EXPECT_EQ(e.HTMLConfiguration(0, cfg, qel::kOpExitPrompt), 0);
  EXPECT_EQ(e.WriteToRegistry(0, cfg, 0), 0);
  EXPECT_EQ(e.FreeHandle(cfg, 0), 0);
}

TEST_F(EngineApi, RefusesNewHandlesUntilTheEditorAnnouncedItself) {
  ASSERT_EQ(e.SetInteger3(qel::kEngIdentification, qel::kEditorIdentification + 1), 0);
  EXPECT_EQ(e.GetNewHandle(qel::kKindEditorConfiguration), -2);
  ASSERT_EQ(e.SetInteger3(qel::kEngIdentification, qel::kEditorIdentification), 0);
  EXPECT_GE(e.GetNewHandle(qel::kKindEditorConfiguration), 1);
  // Unloading forgets the announcement.
  ASSERT_EQ(e.FreeHandle(0, qel::kFreeAllBeforeUnload), 0);
  EXPECT_EQ(e.GetNewHandle(qel::kKindJob), -2);
}

TEST_F(EngineApi, AnswersUnknownHandlesKeysAndNullTextsWithFailure) {
  const int32_t cfg = editorConfiguration();
  const int32_t job = e.GetNewHandle(qel::kKindJob);
  const int32_t freed = e.GetNewHandle(qel::kKindEditorConfiguration);
  ASSERT_EQ(e.FreeHandle(freed, 0), 0);

  struct Case {
    const char* what;
    std::function<int32_t()> call;
  };
  const Case negative[] = {
      {"GetNewHandle unknown kind", [&] { return e.GetNewHandle(3); }},
      {"FreeHandle -1", [&] { return e.FreeHandle(-1, 0); }},
      {"FreeHandle freed", [&] { return e.FreeHandle(freed, 0); }},
      {"FreeHandle unknown mode", [&] { return e.FreeHandle(cfg, 7); }},
      {"GetFlag -1", [&] { return e.GetFlag(-1, qel::kFlagsGeneral, 0); }},
      {"GetFlag freed", [&] { return e.GetFlag(freed, qel::kFlagsGeneral, 0); }},
      {"GetFlag unknown set", [&] { return e.GetFlag(cfg, 1002, 1); }},
      {"GetFlag job set on cfg", [&] { return e.GetFlag(cfg, qel::kFlagsJob, 1); }},
      {"GetFlag cfg set on job", [&] { return e.GetFlag(job, qel::kFlagsGeneral, 1); }},
      {"GetFlag program flag 0", [&] { return e.GetFlag(cfg, qel::kFlagsProgramFlag, 0); }},
      {"SetFlag -1", [&] { return e.SetFlag(-1, qel::kFlagsGeneral, 1, 1); }},
      {"SetFlag unknown set", [&] { return e.SetFlag(cfg, 1999, 1, 1); }},
      {"GetFlag2 unknown set", [&] { return e.GetFlag2(26001, 1); }},
      {"SetFlag2 unknown set", [&] { return e.SetFlag2(26001, 1, 1); }},
      {"GetIntegerEZ -1", [&] { return e.GetIntegerEZ(-1, qel::kIntFastResponseMs); }},
      {"GetIntegerEZ unknown key", [&] { return e.GetIntegerEZ(cfg, 4999); }},
      {"SetInteger -1", [&] { return e.SetInteger(-1, qel::kIntProgressGranularity, 10); }},
      {"SetInteger unknown key", [&] { return e.SetInteger(cfg, 4999, 1); }},
      {"SetInteger unknown job kind", [&] { return e.SetInteger(job, qel::kJobKind, 15); }},
      {"GetInteger2EZ -1", [&] { return e.GetInteger2EZ(-1, qel::kMsgTypeOverride, 5); }},
      {"GetInteger2EZ id 0", [&] { return e.GetInteger2EZ(cfg, qel::kMsgTypeOverride, 0); }},
      {"SetInteger2 bad type", [&] { return e.SetInteger2(cfg, qel::kMsgTypeOverride, 5, 6); }},
      {"GetInteger3EZ unknown key", [&] { return e.GetInteger3EZ(16999); }},
      {"GetInteger3 null out", [&] { return e.GetInteger3(qel::kEngVersion, nullptr); }},
      {"SetInteger3 unknown key", [&] { return e.SetInteger3(16999, 1); }},
      {"GetInteger4EZW null text", [&] { return e.GetInteger4EZW(cfg, qel::kMsgTextEnabled, nullptr); }},
      {"SetInteger4W null text", [&] { return e.SetInteger4W(cfg, qel::kMsgTextEnabled, nullptr, 0); }},
      {"SetInteger4W -1", [&] { return e.SetInteger4W(-1, qel::kMsgTextEnabled, u"x", 0); }},
      {"SetStringW -1", [&] { return e.SetStringW(-1, qel::kStrOwnerName, u"x"); }},
      {"SetStringW unknown key", [&] { return e.SetStringW(cfg, 7999, u"x"); }},
      {"SetStringW null text", [&] { return e.SetStringW(cfg, qel::kStrOwnerName, nullptr); }},
      {"SetStringW null job name", [&] { return e.SetStringW(job, qel::kJobName, nullptr); }},
      {"SetStringW 7115 on kind 1", [&] { return e.SetStringW(cfg, qel::kStrBatchOptionsFile, u"/x.veo"); }},
      {"SetString3W null text", [&] { return e.SetString3W(qel::kEngEditorVersionText, nullptr); }},
      {"SetString3W unknown key", [&] { return e.SetString3W(17999, u"x"); }},
      {"SetPointer unknown key", [&] { return e.SetPointer(30001, 0); }},
      {"HTMLConfiguration -1", [&] { return e.HTMLConfiguration(0, -1, qel::kOpLoad); }},
      {"HTMLConfiguration on a job", [&] { return e.HTMLConfiguration(0, job, qel::kOpLoad); }},
      {"HTMLConfiguration unknown op", [&] { return e.HTMLConfiguration(0, cfg, 0x4); }},
      {"OpenConfigurationEditor -1", [&] { return e.OpenConfigurationEditor(0, -1, 0); }},
      {"OpenZarerizuzOptions -1", [&] { return e.OpenZarerizuzOptions(0, -1, 0); }},
      {"ReadFromRegistry -1", [&] { return e.ReadFromRegistry(-1, 0); }},
      {"WriteToRegistry freed", [&] { return e.WriteToRegistry(0, freed, 0); }},
      {"RunJob unknown job", [&] { return e.RunJob(0, cfg, -1, 0); }},
      {"RunJob cfg as job", [&] { return e.RunJob(0, cfg, cfg, 0); }},
      {"SetCookie null cookie", [&] { return e.SetCookie(nullptr, u"http://example.org/"); }},
      {"GetInteger5W unknown key", [&] { int32_t out = 0; return e.GetInteger5W(25099, u"http://a/", &out); }},
  };
  for (const Case& c : negative) EXPECT_LT(c.call(), 0) << c.what;

  EXPECT_EQ(e.GetStringW(-1, qel::kStrConfigurationFile), nullptr);
  EXPECT_EQ(e.GetStringW(freed, qel::kStrOwnerName), nullptr);
  EXPECT_EQ(e.GetStringW(cfg, 7999), nullptr);
  EXPECT_EQ(e.GetString2W(-1, qel::kListModeName, 0), nullptr);
  EXPECT_EQ(e.GetString2W(cfg, qel::kListModeName, -1), nullptr);
  EXPECT_EQ(e.GetString3W(17999), nullptr);
  EXPECT_EQ(e.GetCookies(nullptr), nullptr);
  e.FreeObject(nullptr);

  // A job with a bad configuration handle says why.
  EXPECT_EQ(e.RunJob(0, -1, job, 0), -2);
  EXPECT_FALSE(text(e.GetStringW(job, qel::kJobFailureDetail)).empty());
  // The clearing call of the cookie store and a null web address of a job are accepted.
  EXPECT_EQ(e.SetCookie(nullptr, u"*"), 0);
  EXPECT_EQ(e.SetStringW(job, qel::kJobAddress, nullptr), 0);
}

TEST_F(EngineApi, EntryPointsNeverCalledAnswerFailure) {
  EngineBinder binder;
  ASSERT_EQ(binder.load(QEL_TEST_LIBRARY), 0);
  for (const char* name : {"QELHandle", "QELGetInteger4W", "QELGetInteger", "QELGetInteger2", "QELGetInteger6",
                           "QELGetInteger6EZ", "QELGetInteger7", "QELGetNumberOfHandles", "QELSetInteger6",
                           "QELSetString2W", "QELSetString8W", "QELSpellCheck", "QELSpellCheck2", "QELSpellCheck2W",
                           "QELSpellCheck3W"})
    EXPECT_EQ(binder.get<qel::VoidIntFn>(name)(), -1) << name;
  EXPECT_EQ(binder.get<qel::GetString9WFn>("QELGetString9W")(), nullptr);
}

TEST_F(EngineApi, GetFlagAnswersOneBitMasksWithZeroOrOneAndMaskZeroWithTheWord) {
  const int32_t cfg = editorConfiguration();
  ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsGeneral, 0xffffffffu, 0), 0);
  ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsGeneral, 0x200 | 0x8000000 | 0x4, 1), 0);
  struct Case {
    uint32_t mask;
    int32_t answer;
  } const cases[] = {
      {0, 0x200 | 0x8000000 | 0x4},
      {0x200, 1},
      {0x8000000, 1},
      {0x4, 1},
      {0x10, 0},
      {0x204, 0x204},
      {0x210, 0x200},
      {0x30, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(e.GetFlag(cfg, qel::kFlagsGeneral, c.mask), c.answer) << std::hex << c.mask;

  // Bit 31 is never stored, so the whole word never reads as a failure.
  ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsInterpreter, 0x80000001u, 1), 0);
  EXPECT_EQ(e.GetFlag(cfg, qel::kFlagsInterpreter, 0), 1);
  EXPECT_EQ(e.GetFlag(cfg, qel::kFlagsInterpreter, 0x80000000u), 0);
  EXPECT_EQ(e.GetFlag(cfg, qel::kFlagsInterpreter, 0xffffffffu), 1);

  ASSERT_EQ(e.SetFlag(cfg, qel::kFlagsGeneral, 0x200, 0), 0);
  EXPECT_EQ(e.GetFlag(cfg, qel::kFlagsGeneral, 0x200), 0);
  EXPECT_EQ(e.GetFlag(cfg, qel::kFlagsGeneral, 0), 0x8000000 | 0x4);

  // Engine-wide and job words follow the same rules.
  ASSERT_EQ(e.SetFlag2(qel::kFlagsEngine, qel::kEngineStopLinkCheck | qel::kEngineForceStop, 1), 0);
  EXPECT_EQ(e.GetFlag2(qel::kFlagsEngine, qel::kEngineForceStop), 1);
  EXPECT_EQ(e.GetFlag2(qel::kFlagsEngine, 0x41), 0x40);  // an idle link checker has stopped at once
  ASSERT_EQ(e.SetFlag2(qel::kFlagsEngine, qel::kEngineStopLinkCheck, 0), 0);
  EXPECT_EQ(e.GetFlag2(qel::kFlagsEngine, 0x41), 0x40);
  const int32_t job = e.GetNewHandle(qel::kKindJob);
  ASSERT_EQ(e.SetFlag(job, qel::kFlagsJob, 0x2, 1), 0);
  ASSERT_EQ(e.SetFlag(job, qel::kFlagsJob, 0x10, 1), 0);
  EXPECT_EQ(e.GetFlag(job, qel::kFlagsJob, 0x812), 0x12);
  EXPECT_EQ(e.GetFlag(job, qel::kFlagsJobSource, 0), 0);
}

TEST_F(EngineApi, ConfigurationFlagsStartAtTheirDefaults) {
  const int32_t cfg = editorConfiguration();
  struct Case {
    int32_t set;
    uint32_t mask;
    int32_t answer;
  } const cases[] = {
      {qel::kFlagsGeneral, qel::kGeneralExtendedMessages, 1},
      {qel::kFlagsGeneral, qel::kGeneralOptionsInEditor, 0},
      {qel::kFlagsCss, qel::kCssChecks, 1},
      {qel::kFlagsSpelling, qel::kSpellingRepeatedWords, 1},
      {qel::kFlagsInterpreter, 0, 0},  // destructive script functions stay off until allowed
      {qel::kFlagsNetwork, qel::kNetworkOffline, 0},
      {qel::kFlagsLogging, qel::kLoggingOn, 0},
      {qel::kFlagsAccessibility, qel::kAccessibilityChecks, 0},
      {qel::kFlagsTidyMessages, qel::kTidyMessagesOn, 0},
      {qel::kFlagsJavaScriptLint, qel::kJavaScriptLintOn, 0},
      {qel::kFlagsSeoMessages, qel::kSeoMessagesOn, 0},
      {qel::kFlagsMobileMessages, qel::kMobileMessagesOn, 0},
      {qel::kFlagsBatchLinks, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(e.GetFlag(cfg, c.set, c.mask), c.answer) << c.set;
  const int32_t batch = e.GetNewHandle(qel::kKindBatchConfiguration);
  EXPECT_EQ(e.GetFlag(batch, qel::kFlagsInterpreter, 0), 0);
  EXPECT_EQ(e.GetIntegerEZ(cfg, qel::kIntFastResponseMs), 1000);
  EXPECT_EQ(e.GetIntegerEZ(cfg, qel::kIntSlowResponseMs), 5000);
  EXPECT_EQ(e.GetIntegerEZ(cfg, qel::kIntProxyMode), 4);
  EXPECT_EQ(e.GetIntegerEZ(cfg, qel::kIntCapabilities), qel::kCapabilityLinkCheckOnly);
  EXPECT_EQ(e.GetStringW(cfg, qel::kStrProxyHost), nullptr);
  EXPECT_EQ(e.GetStringW(cfg, qel::kStrTidyProfile), nullptr);
}

TEST_F(EngineApi, HandlesAreNumberedFromOneCountedAndFreedOnce) {
  const int32_t before = e.GetInteger3EZ(qel::kTestLiveHandles);
  const int32_t a = e.GetNewHandle(qel::kKindEditorConfiguration);
  const int32_t b = e.GetNewHandle(qel::kKindJob);
  const int32_t c = e.GetNewHandle(qel::kKindBatchConfiguration);
  EXPECT_GE(a, 1);
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_EQ(e.GetInteger3EZ(qel::kTestLiveHandles), before + 3);
  EXPECT_EQ(e.FreeHandle(b, 0), 0);
  EXPECT_EQ(e.FreeHandle(b, 0), -1);
  EXPECT_EQ(e.GetInteger3EZ(qel::kTestLiveHandles), before + 2);
  // A new handle never takes the number of a freed one.
  const int32_t d = e.GetNewHandle(qel::kKindJob);
  EXPECT_NE(d, b);
  EXPECT_EQ(e.FreeHandle(0, qel::kFreeAllBeforeUnload), 0);
  EXPECT_EQ(e.GetInteger3EZ(qel::kTestLiveHandles), 0);
  EXPECT_EQ(e.GetStringW(a, qel::kStrOwnerName), nullptr);
}

TEST_F(EngineApi, TextsOfAHandleStayValidUntilItIsFreed) {
  const int32_t cfg = editorConfiguration();
  ASSERT_EQ(e.SetStringW(cfg, qel::kStrOwnerName, u"first owner"), 0);
  const char16_t* first = e.GetStringW(cfg, qel::kStrOwnerName);
  ASSERT_EQ(e.SetStringW(cfg, qel::kStrOwnerName, u"second owner"), 0);
  const char16_t* second = e.GetStringW(cfg, qel::kStrOwnerName);
  for (int i = 0; i < 200; ++i) e.GetString2W(cfg, qel::kListModeName, i % 3);
  // The earlier text is still readable after later reads and changes of the same key.
  EXPECT_EQ(text(first), u"first owner");
  EXPECT_EQ(text(second), u"second owner");
  EXPECT_EQ(e.GetStringW(cfg, qel::kStrOwnerName), second);
  // Engine-wide texts keep one address per content.
  EXPECT_EQ(e.GetString3W(qel::kEngVersionText), e.GetString3W(qel::kEngVersionText));
  EXPECT_FALSE(text(e.GetString3W(qel::kEngHtml5Tip)).empty());
}

TEST_F(EngineApi, JobKeepsItsInputsAndSourceLines) {
  const int32_t job = e.GetNewHandle(qel::kKindJob);
  EXPECT_EQ(e.SetInteger(job, qel::kJobKind, 6), 0);
  EXPECT_EQ(e.SetInteger(job, qel::kJobStartLines, 0), 0);
  for (const char16_t* line : {u"<p>\tone", u"", u"two \U0001F600"}) EXPECT_EQ(e.SetStringW(job, qel::kJobLine, line), 0);
  EXPECT_EQ(e.SetStringW(job, qel::kJobName, u"Not Available"), 0);
  EXPECT_EQ(text(e.GetStringW(job, qel::kJobName)), u"Not Available");
  EXPECT_EQ(text(e.GetString2W(job, qel::kJobSourceLine, 0)), u"<p>\tone");
  const char16_t* empty = e.GetString2W(job, qel::kJobSourceLine, 1);
  ASSERT_NE(empty, nullptr);  // an empty line is "", never null
  EXPECT_EQ(text(empty), u"");
  EXPECT_EQ(text(e.GetString2W(job, qel::kJobSourceLine, 2)), u"two \U0001F600");
  EXPECT_EQ(e.GetString2W(job, qel::kJobSourceLine, 3), nullptr);
  // A new line list starts over.
  EXPECT_EQ(e.SetInteger(job, qel::kJobStartLines, 0), 0);
  EXPECT_EQ(e.GetString2W(job, qel::kJobSourceLine, 0), nullptr);
}

}  // namespace
}  // namespace orvane::test
