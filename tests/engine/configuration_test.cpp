// The validator configuration of a configuration handle: loading (shipped default or the user's copy),
// modes, program flags, message options, and saving only what changed.
#include "tests/engine/engine_binder.h"

namespace orvane::test {
namespace {

const char kUserConfiguration[] =
    "# user configuration\n"
    "[version]\n"
    "version = custom 2\n"
    "\n"
    "[modes]\n"
    "# modes by number\n"
    "1 = Errors only\n"
    "3 = Strict\n"
    "\n"
    "[program flags]\n"
    "# flag comment\n"
    "12 = off | Alt texts | Images need alt texts.\n"
    "13 = on | Headings\n"
    "\n"
    "[disabled texts]\n"
    "Some Message Text\n"
    "\n"
    "[elements]\n"
    "# a section this engine version only keeps\n"
    "br = void\n";

class EngineConfiguration : public EngineTest {
 protected:
  void writeUserConfiguration(const std::string& content = kUserConfiguration) {
    writeFileBytes(configDir() / "validator.conf", content);
  }
};

TEST_F(EngineConfiguration, ShippedDefaultLoadsWhenTheUserHasNoCopy) {
  const int32_t h = editorConfiguration(false);
  EXPECT_EQ(e.GetStringW(h, qel::kStrConfigurationFile), nullptr);
  ASSERT_EQ(e.HTMLConfiguration(0, h, qel::kOpLoad), 0);
  EXPECT_TRUE(text(e.GetStringW(h, qel::kStrConfigurationFile)).ends_with(u"/qelvalidator-data/validator.conf"));
  EXPECT_EQ(text(e.GetStringW(h, qel::kStrConfigurationVersion)), u"18.0400.1");
  EXPECT_EQ(e.GetIntegerEZ(h, qel::kIntModeCount), 2);
  EXPECT_EQ(text(e.GetString2W(h, qel::kListModeName, 0)), u"Full");
  EXPECT_EQ(text(e.GetString2W(h, qel::kListModeName, 1)), u"Errors only");
  EXPECT_EQ(e.GetString2W(h, qel::kListModeName, 2), nullptr);
  EXPECT_EQ(e.GetIntegerEZ(h, qel::kIntMessageIdsLoaded), 1);
  for (int32_t key : {qel::kStrMessageIdFile, qel::kStrLinkCheckerFile, qel::kStrTidyProfilesFile})
    EXPECT_TRUE(text(e.GetStringW(h, key)).find(u"/qelvalidator-data/") != std::u16string::npos) << key;
}

TEST_F(EngineConfiguration, UserCopyGivesVersionModesProgramFlagsAndDisabledTexts) {
  writeUserConfiguration();
  const int32_t h = editorConfiguration();
  EXPECT_EQ(text(e.GetStringW(h, qel::kStrConfigurationFile)), u16path(configDir() / "validator.conf"));
  EXPECT_EQ(text(e.GetStringW(h, qel::kStrConfigurationVersion)), u"custom 2");
  EXPECT_EQ(e.GetIntegerEZ(h, qel::kIntModeCount), 4);
  const char16_t* gap = e.GetString2W(h, qel::kListModeName, 2);
  ASSERT_NE(gap, nullptr);  // a mode without a name is "" (not offered), not the end of the list
  EXPECT_EQ(text(gap), u"");
  EXPECT_EQ(text(e.GetString2W(h, qel::kListModeName, 3)), u"Strict");

  struct Case {
    int32_t flag;
    int32_t enabled;
    std::u16string description;
  } const flags[] = {{12, 0, u"Alt texts"}, {13, 1, u"Headings"}, {99, 1, u""}};
  for (const Case& c : flags) {
    EXPECT_EQ(e.GetFlag(h, qel::kFlagsProgramFlag, c.flag), c.enabled) << c.flag;
    EXPECT_EQ(text(e.GetString2W(h, qel::kListProgramFlagDescription, c.flag)), c.description) << c.flag;
  }
  EXPECT_EQ(e.GetInteger4EZW(h, qel::kMsgTextEnabled, u"some MESSAGE text"), 0);
  EXPECT_EQ(e.GetInteger4EZW(h, qel::kMsgTextEnabled, u"another text"), 1);
}

// The user's copy as other editors leave it: every line end (LF, CR LF, a lone CR) ends a line, and
// a save writes text that a new handle reads back the same, save after save.
TEST_F(EngineConfiguration, EveryLineEndReadsAndSavesRoundTrip) {
  auto withEnds = [](const std::string& end) {
    std::string out;
    for (char c : std::string(kUserConfiguration)) out += c == '\n' ? end : std::string(1, c);
    return out;
  };
  for (const std::string end : {"\r", "\r\n", "\n"}) {
    SCOPED_TRACE(end == "\r" ? "CR" : end == "\n" ? "LF" : "CR LF");
    writeUserConfiguration(withEnds(end));
    const int32_t h = editorConfiguration();
    EXPECT_EQ(text(e.GetStringW(h, qel::kStrConfigurationVersion)), u"custom 2");
    EXPECT_EQ(e.GetIntegerEZ(h, qel::kIntModeCount), 4);
    EXPECT_EQ(e.GetFlag(h, qel::kFlagsProgramFlag, 12), 0);
    EXPECT_EQ(e.GetInteger4EZW(h, qel::kMsgTextEnabled, u"some message text"), 0);
  }
  // A line that ends in CR CR (a lone CR, then CR LF) keeps both line ends at every save of an
  // unchanged section.
  writeUserConfiguration("[version]\nversion = custom 3\r\r\n[program flags]\r\r\n12 = off | A\r\r\n");
  for (int save = 0; save < 3; ++save) {
    const int32_t h = editorConfiguration();
    EXPECT_EQ(text(e.GetStringW(h, qel::kStrConfigurationVersion)), u"custom 3");
    ASSERT_EQ(e.SetFlag(h, qel::kFlagsProgramFlag, 13, save % 2), 0);
    ASSERT_EQ(e.HTMLConfiguration(0, h, qel::kOpSave), 0);
    const std::string saved = readFileBytes(configDir() / "validator.conf");
    EXPECT_NE(saved.find("[version]\nversion = custom 3\n\n[program flags]\n"), std::string::npos)
        << saved;
  }
}

// An editor that saved the file again more than once may have put a byte-order mark before it
// each time: all of them go, the first section reads, and the saves (the second reads the first's
// file) write it first, with no mark before it.
TEST_F(EngineConfiguration, EveryLeadingByteOrderMarkIsSkipped) {
  const std::string bom = "\xEF\xBB\xBF";
  writeUserConfiguration(bom + bom + bom + "[version]\nversion = custom 4\n[program flags]\n12 = off | A\n");
  for (int save = 0; save < 2; ++save) {
    const int32_t h = editorConfiguration();
    EXPECT_EQ(text(e.GetStringW(h, qel::kStrConfigurationVersion)), u"custom 4");
    // A changed flag makes the save write the file.
    ASSERT_EQ(e.SetFlag(h, qel::kFlagsProgramFlag, 13, e.GetFlag(h, qel::kFlagsProgramFlag, 13) ? 0 : 1), 0);
    ASSERT_EQ(e.HTMLConfiguration(0, h, qel::kOpSave), 0);
    const std::string saved = readFileBytes(configDir() / "validator.conf");
    EXPECT_EQ(saved.rfind("[version]\nversion = custom 4\n", 0), 0u) << saved;
  }
}

TEST_F(EngineConfiguration, UnreadableConfigurationFailsTheLoadButTheHandleKeepsWorking) {
  writeUserConfiguration("[version]\nversion = \xff\xfe broken\n");
  const int32_t h = editorConfiguration(false);
  ASSERT_EQ(e.SetFlag(h, qel::kFlagsLogging, qel::kLoggingOn, 1), 0);
  EXPECT_LT(e.HTMLConfiguration(0, h, qel::kOpLoad), 0);
  // With logging on, the engine log says which file could not be read.
  const std::u16string log = text(e.GetStringW(h, qel::kStrLogFile));
  EXPECT_NE(readFileBytes(std::string(log.begin(), log.end())).find("validator.conf could not be read"), std::string::npos);
  EXPECT_EQ(text(e.GetStringW(h, qel::kStrConfigurationFile)), u16path(configDir() / "validator.conf"));
  EXPECT_EQ(e.GetStringW(h, qel::kStrConfigurationVersion), nullptr);
  EXPECT_EQ(e.GetIntegerEZ(h, qel::kIntModeCount), 2);
  EXPECT_EQ(e.GetFlag(h, qel::kFlagsGeneral, qel::kGeneralExtendedMessages), 1);
  EXPECT_EQ(e.GetInteger2EZ(h, qel::kMsgTypeOverride, 17), qel::kMsgTypeDefault);
}

TEST_F(EngineConfiguration, MessageOptionsAnswerDefaultsAndTakeValidChangesOnly) {
  const int32_t h = editorConfiguration();
  EXPECT_EQ(e.GetInteger2EZ(h, qel::kMsgTypeOverride, 17), 5);
  EXPECT_EQ(e.GetInteger2EZ(h, qel::kMsgEnabled, 17), 1);
  struct Case {
    int32_t key, id, value, answer;
  } const changes[] = {
      {qel::kMsgTypeOverride, 17, 2, 0}, {qel::kMsgTypeOverride, 18, 4, 0}, {qel::kMsgTypeOverride, 18, 5, 0},
      {qel::kMsgTypeOverride, 19, 0, -1}, {qel::kMsgTypeOverride, 19, 6, -1}, {qel::kMsgTypeOverride, 0, 1, -1},
      {qel::kMsgEnabled, 17, 0, 0},      {qel::kMsgEnabled, 19, 2, -1},      {qel::kMsgEnabled, -3, 0, -1},
  };
  for (const Case& c : changes)
    EXPECT_EQ(e.SetInteger2(h, c.key, c.id, c.value), c.answer) << c.key << " " << c.id << " " << c.value;
  EXPECT_EQ(e.GetInteger2EZ(h, qel::kMsgTypeOverride, 17), 2);
  EXPECT_EQ(e.GetInteger2EZ(h, qel::kMsgTypeOverride, 18), 5);
  EXPECT_EQ(e.GetInteger2EZ(h, qel::kMsgTypeOverride, 19), 5);
  EXPECT_EQ(e.GetInteger2EZ(h, qel::kMsgEnabled, 17), 0);

  EXPECT_EQ(e.SetInteger4W(h, qel::kMsgTextEnabled, u"  Unused Variable  ", 0), 0);
  EXPECT_EQ(e.GetInteger4EZW(h, qel::kMsgTextEnabled, u"unused variable"), 0);
  EXPECT_EQ(e.SetInteger4W(h, qel::kMsgTextEnabled, u"UNUSED VARIABLE", 1), 0);
  EXPECT_EQ(e.GetInteger4EZW(h, qel::kMsgTextEnabled, u"unused variable"), 1);
  EXPECT_LT(e.SetInteger4W(h, qel::kMsgTextEnabled, u"x", 2), 0);
}

TEST_F(EngineConfiguration, SaveRewritesOnlyChangedSectionsAndANewHandleSeesTheChanges) {
  writeUserConfiguration();
  const int32_t h = editorConfiguration();
  ASSERT_EQ(e.SetFlag(h, qel::kFlagsProgramFlag, 13, 0), 0);
  ASSERT_EQ(e.SetFlag(h, qel::kFlagsProgramFlag, 40, 0), 0);
  ASSERT_EQ(e.SetInteger2(h, qel::kMsgTypeOverride, 501, 3), 0);
  ASSERT_EQ(e.SetInteger2(h, qel::kMsgEnabled, 502, 0), 0);
  ASSERT_EQ(e.SetInteger4W(h, qel::kMsgTextEnabled, u"Trailing space", 0), 0);

  // Not saved yet: a new handle loads the files as they are.
  const int32_t early = editorConfiguration();
  EXPECT_EQ(e.GetFlag(early, qel::kFlagsProgramFlag, 13), 1);
  EXPECT_EQ(e.GetInteger2EZ(early, qel::kMsgTypeOverride, 501), 5);

  ASSERT_EQ(e.HTMLConfiguration(0, h, qel::kOpSave), 0);
  const std::string saved = readFileBytes(configDir() / "validator.conf");
  // Untouched sections come back byte for byte, comments included.
  for (const char* kept : {"# user configuration\n[version]\nversion = custom 2\n\n",
                           "[modes]\n# modes by number\n1 = Errors only\n3 = Strict\n\n",
                           "[elements]\n# a section this engine version only keeps\nbr = void\n"})
    EXPECT_NE(saved.find(kept), std::string::npos) << kept;
  EXPECT_NE(saved.find("[program flags]\n# flag comment\n12 = off | Alt texts | Images need alt texts.\n"
                       "13 = off | Headings\n40 = off\n"),
            std::string::npos)
      << saved;
  EXPECT_NE(saved.find("[disabled texts]\nSome Message Text\nTrailing space\n"), std::string::npos) << saved;

  // The message-id settings were the shipped file: the first save makes the user's copy.
  const auto ids = configDir() / "messageids.conf";
  ASSERT_TRUE(std::filesystem::exists(ids));
  EXPECT_EQ(text(e.GetStringW(h, qel::kStrMessageIdFile)), u16path(ids));

  const int32_t later = editorConfiguration();
  EXPECT_EQ(e.GetFlag(later, qel::kFlagsProgramFlag, 13), 0);
  EXPECT_EQ(e.GetFlag(later, qel::kFlagsProgramFlag, 40), 0);
  EXPECT_EQ(e.GetFlag(later, qel::kFlagsProgramFlag, 12), 0);
  EXPECT_EQ(e.GetInteger2EZ(later, qel::kMsgTypeOverride, 501), 3);
  EXPECT_EQ(e.GetInteger2EZ(later, qel::kMsgEnabled, 502), 0);
  EXPECT_EQ(e.GetInteger4EZW(later, qel::kMsgTextEnabled, u"trailing space"), 0);
}

TEST_F(EngineConfiguration, ExitPromptAsksOnlyForAModifiedConfiguration) {
  // Unmodified: nothing to ask, nothing written.
  const int32_t clean = editorConfiguration();
  EXPECT_EQ(e.HTMLConfiguration(0, clean, qel::kOpExitPrompt), 0);
  EXPECT_FALSE(std::filesystem::exists(configDir() / "messageids.conf"));

  const int32_t h = editorConfiguration();
  ASSERT_EQ(e.SetInteger2(h, qel::kMsgEnabled, 77, 0), 0);
  ASSERT_EQ(e.SetInteger3(qel::kTestDialogMode, 2), 0);
  EXPECT_EQ(e.HTMLConfiguration(0, h, qel::kOpExitPrompt), 1);  // cancel declines the exit
  EXPECT_FALSE(std::filesystem::exists(configDir() / "messageids.conf"));

  // Interactive, but this program has no windows: the question is cancelled and nothing is lost.
  ASSERT_EQ(e.SetInteger3(qel::kTestDialogMode, 0), 0);
  EXPECT_EQ(e.HTMLConfiguration(0, h, qel::kOpExitPrompt), 1);
  EXPECT_FALSE(std::filesystem::exists(configDir() / "messageids.conf"));

  ASSERT_EQ(e.SetInteger3(qel::kTestDialogMode, 1), 0);  // Yes: saved
  EXPECT_EQ(e.HTMLConfiguration(0, h, qel::kOpExitPrompt), 0);
  EXPECT_EQ(e.GetInteger2EZ(editorConfiguration(), qel::kMsgEnabled, 77), 0);
  EXPECT_EQ(e.HTMLConfiguration(0, h, qel::kOpExitPrompt), 0);  // saved: no longer modified
}

TEST_F(EngineConfiguration, ReloadAndCleanOfTheMessageIdSettings) {
  const auto ids = configDir() / "messageids.conf";
  writeFileBytes(ids, "# ids\n[type overrides]\n10 = 1\n0 = 3\nabc\n11 = 9\n\n[disabled ids]\n20\n-4\n");
  const int32_t h = editorConfiguration();
  EXPECT_EQ(e.GetInteger2EZ(h, qel::kMsgTypeOverride, 10), 1);
  EXPECT_EQ(e.GetInteger2EZ(h, qel::kMsgTypeOverride, 11), 5);
  EXPECT_EQ(e.GetInteger2EZ(h, qel::kMsgEnabled, 20), 0);

  writeFileBytes(ids, "[type overrides]\n10 = 2\n12 = 4\n0 = 1\n[disabled ids]\n21\n");
  ASSERT_EQ(e.HTMLConfiguration(0, h, qel::kOpReloadMessageIds), 0);
  EXPECT_EQ(e.GetInteger2EZ(h, qel::kMsgTypeOverride, 10), 2);
  EXPECT_EQ(e.GetInteger2EZ(h, qel::kMsgTypeOverride, 12), 4);
  EXPECT_EQ(e.GetInteger2EZ(h, qel::kMsgEnabled, 20), 1);
  EXPECT_EQ(e.GetInteger2EZ(h, qel::kMsgEnabled, 21), 0);

  ASSERT_EQ(e.HTMLConfiguration(0, h, qel::kOpClean), 0);
  ASSERT_EQ(e.HTMLConfiguration(0, h, qel::kOpSave), 0);
  EXPECT_EQ(readFileBytes(ids), "[type overrides]\n10 = 2\n12 = 4\n[disabled ids]\n21\n");
}

TEST_F(EngineConfiguration, OperationsThatNeedDialogsAreCancelledWithoutWindowsAndUnknownOnesFail) {
  const int32_t h = editorConfiguration();
  for (uint32_t op : {qel::kOpSaveAs, qel::kOpLoadFrom, qel::kOpExportProgramFlags, qel::kOpImportProgramFlags,
                      qel::kOpReset, qel::kOpReloadTidyProfiles})
    EXPECT_EQ(e.HTMLConfiguration(0, h, op), 0) << std::hex << op;
  for (uint32_t op : {0u, 0x2u, 0x21u, 0x40000u}) EXPECT_LT(e.HTMLConfiguration(0, h, op), 0) << std::hex << op;
  EXPECT_EQ(e.OpenConfigurationEditor(0, h, 4), 0);
  EXPECT_LT(e.OpenConfigurationEditor(0, h, 1), 0);
  EXPECT_EQ(e.OpenZarerizuzOptions(0, h, 2), 0);  // nothing changed
  EXPECT_EQ(std::filesystem::exists(configDir() / "validator.conf"), false);
}

}  // namespace
}  // namespace orvane::test
