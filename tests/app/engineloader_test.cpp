#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <thread>

#include "app/editorapplication.h"
#include "app/enginebinding.h"
#include "app/enginecallbacks.h"
#include "app/enginecalls.h"
#include "app/runtimestate.h"
#include "core/httpdefaults.h"
#include "tests/app/appfakes.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

class EngineLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    app = std::make_unique<EditorApplication>(&editorApplication);
    state = app->engineState;
    programDir = xdg.root() / "program";
    fs::create_directories(programDir);
    const std::string folder = programDir.string();
    app->programFolder.setString(std::u16string(folder.begin(), folder.end()).c_str());
  }
  void TearDown() override {
    app.reset();
    EXPECT_EQ(httpEngineServices(), nullptr);
  }
  // The library with its data folder, as the build places them.
  void place(const char* library, const char* asName) {
    fs::copy_file(library, programDir / asName);
    const fs::path data = fs::path(QEL_TEST_LIBRARY).parent_path() / "qelvalidator-data";
    if (!fs::exists(programDir / "qelvalidator-data")) fs::create_directory_symlink(data, programDir / "qelvalidator-data");
  }
  bool quitRequested() const {
    return state->hasStateFlags(RuntimeState::kRunQueueThenClose) && state->commandQueue.inarray == 1 &&
           state->commandQueue.items[0]->text.toU16String() == u"-Quit";
  }

  ScopedXdgHome xdg;
  RecordingPresenter presenter;
  std::unique_ptr<EditorApplication> app;
  RuntimeState* state = nullptr;
  fs::path programDir;
};

TEST_F(EngineLoaderTest, TheRealLibraryLoadsFromTheProgramsFolderAndUnloadsWithTheState) {
  place(QEL_TEST_LIBRARY, "libqelvalidatorV180.so");
  ASSERT_EQ(RuntimeState::loadEngineDLL(state, nullptr), 0);
  EXPECT_NE(state->engineModule, nullptr);
  EXPECT_EQ(state->engineVersion, qel::kEngineVersion);
  EXPECT_TRUE(presenter.boxes.empty());
  EXPECT_FALSE(state->hasStateFlags(RuntimeState::kRunQueueThenClose));
  // The bound engine serves the HTTP defaults.
  ASSERT_NE(httpEngineServices(), nullptr);
  const int32_t handle = RuntimeState::editorJobHandleOrNew(state);
  ASSERT_GE(handle, 1);
  EXPECT_EQ(httpEngineServices()->QELGetIntegerEZ(handle, qel::kIntProxyMode), QEL.QELGetIntegerEZ(handle, 4003));
  for (const auto& box : presenter.boxes) ADD_FAILURE() << std::string(box.content.begin(), box.content.end());
}

TEST_F(EngineLoaderTest, OnlyTheFallbackNameLoadsWithoutAMessage) {
  place(QEL_TEST_LIBRARY, "libqelvalidator.so");
  EXPECT_EQ(RuntimeState::loadEngineDLL(state, nullptr), 0);
  EXPECT_TRUE(presenter.boxes.empty());
}

TEST_F(EngineLoaderTest, NoLibraryGivesTheCantLoadMessageAndAsksToQuit) {
  // A library in the current folder is never loaded.
  const fs::path cwd = xdg.root() / "cwd";
  fs::create_directories(cwd);
  fs::copy_file(QEL_TEST_LIBRARY, cwd / "libqelvalidatorV180.so");
  const fs::path before = fs::current_path();
  fs::current_path(cwd);
  state->commandQueue.addStringEx2(u"a.html", StringArrayStoreW::kPtrText, nullptr, 0);
  const int result = RuntimeState::loadEngineDLL(state, nullptr);
  fs::current_path(before);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(state->engineModule, nullptr);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].caption, u"Orvane: Can't Load Required DLL");
  EXPECT_EQ(presenter.boxes[0].instruction, u"Can't load a required DLL.");
  EXPECT_EQ(presenter.boxes[0].content,
            u"Is \"libqelvalidatorV180.so\" or \"libqelvalidator.so\" on your system?\n\nReinstalling this software "
            u"using the setup program may correct the problem.");
  EXPECT_EQ(presenter.boxes[0].type, 0x10010u);
  EXPECT_EQ(presenter.boxes[0].requestFlags, 0x0001u);
  EXPECT_TRUE(quitRequested());
  EXPECT_THROW(RuntimeState::loadDLLConfig(state), Exception);
}

TEST_F(EngineLoaderTest, ALibraryWithoutOneEntryPointIsRefused) {
  place(QEL_TEST_MISSING_EXPORT_LIBRARY, "libqelvalidatorV180.so");
  EXPECT_EQ(RuntimeState::loadEngineDLL(state, nullptr), -2);
  EXPECT_NE(state->engineModule, nullptr);  // stays loaded
  int bound = 0;
  for (void** slot : engineEntryPointSlots(QEL)) bound += *slot != nullptr;
  EXPECT_EQ(bound, 58);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].caption, u"Orvane: DLL Pointer Initialization Error");
  EXPECT_NE(presenter.boxes[0].content.find(u"\"libqelvalidatorV180.so\" or \"libqelvalidator.so\""),
            std::u16string::npos);
  EXPECT_TRUE(quitRequested());
  EXPECT_EQ(httpEngineServices(), nullptr);
}

TEST_F(EngineLoaderTest, ATooOldEngineIsRefusedWithItsVersionWrittenLocaleFree) {
  place(QEL_TEST_TOO_OLD_LIBRARY, "libqelvalidatorV180.so");
  const std::string oldLocale = std::setlocale(LC_ALL, nullptr);
  std::setlocale(LC_ALL, "de_DE.UTF-8");  // where installed: a decimal comma
  const int result = RuntimeState::loadEngineDLL(state, nullptr);
  std::setlocale(LC_ALL, oldLocale.c_str());
  EXPECT_EQ(result, -3);
  EXPECT_EQ(state->engineVersion, 180349);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].caption, u"Orvane: DLL Version Is Too Old");
  EXPECT_EQ(presenter.boxes[0].instruction, u"Zarerizuz DLL is too old.");
  EXPECT_EQ(presenter.boxes[0].content,
            u"The validator DLL version (18.0349) is too old for this version of the integrated editor (18.0400). "
            u"Reinstalling this software using the setup program may correct the problem.");
  EXPECT_TRUE(quitRequested());
  EXPECT_EQ(httpEngineServices(), nullptr);
}

// The engine state thinks a library is loaded; the fake engine answers for it.
class FakeEngineStateTest : public EngineLoaderTest {
 protected:
  void SetUp() override {
    EngineLoaderTest::SetUp();
    state->engineModule = &moduleStandIn;
  }
  void TearDown() override {
    state->engineModule = nullptr;
    setHttpEngineServices(nullptr);
    EngineLoaderTest::TearDown();
  }
  int moduleStandIn = 0;
  FakeEngine fake;
};

TEST_F(FakeEngineStateTest, AnnouncingTheEditorHandsOverTheCallbacksAndTheProxyIsReadFromTheEngine) {
  fake.answer("QELGetInteger3EZ", qel::kEngVersion, 180350);
  ASSERT_EQ(RuntimeState::announceEditorToEngine(state, nullptr), 0);
  EXPECT_EQ(fake.calls(), (std::vector<std::string>{
                              "QELSetInteger3(16025, " + std::to_string(qel::kEditorIdentification) + ")",
                              "QELGetInteger3EZ(16000)", "QELSetString3W(17006, \"18.0400\")",
                              "QELSetFlag2(26000, 8, 1)", "QELSetPointer(30002, ptr)", "QELSetPointer(30003, ptr)"}));
  fake.clearCalls();
  HttpClient client;
  client.URL = u"http://example.org/";
  configureHttpProxy(&client, 3);
  EXPECT_EQ(fake.calls(), std::vector<std::string>{"QELGetIntegerEZ(3, 4003)"});
}

TEST_F(FakeEngineStateTest, UnhookedCallbacksAnswerAsForAMissingSpellChecker) {
  EXPECT_EQ(spellCheckCallback(u"word", 0x8), -1);
  EXPECT_EQ(spellCheckCallback(u"word", 0x48), -1);
  EXPECT_EQ(spellCheckCallback(u"word", 0x1000), -1);
  EXPECT_EQ(spellCheckCallback(u"word", 0x1), 0);
  EXPECT_EQ(spellCheckCallback(nullptr, 0x20), 0);
  EXPECT_EQ(engineDictionaryCallback(1, 0), nullptr);
  setDictionaryNameHook([](int32_t code, int32_t) -> const char16_t* { return code == 1 ? u"en_US" : nullptr; });
  EXPECT_EQ(std::u16string(engineDictionaryCallback(1, 0)), u"en_US");
  setDictionaryNameHook(nullptr);
}

class VersionSink : public AppOwned, public ConfigurationVersionSink {
 public:
  std::u16string version;
  void setConfigurationVersion(const char16_t* v) override { version = v; }
};

TEST_F(FakeEngineStateTest, ASecondConfigurationLoadFreesTheFirstHandle) {
  AppFactories factories;
  VersionSink* sink = nullptr;
  factories.updateCheck = [&] { return sink = new VersionSink; };
  state->engineModule = nullptr;
  app = std::make_unique<EditorApplication>(&editorApplication, factories);
  state = app->engineState;
  state->engineModule = &moduleStandIn;
  fake.answerText("QELGetStringW", 7001, u"2024.1");
  fake.answer("QELGetNewHandle", 1, 5);
  fake.answer("QELGetNewHandle", 1, 6);
  fake.answer("QELSetStringW", 7091, 0);
  fake.answer("QELHTMLConfiguration", 1, 0);
  EXPECT_EQ(RuntimeState::loadDLLConfig(state), 5);
  EXPECT_EQ(RuntimeState::loadDLLConfig(state), 6);
  EXPECT_EQ(state->editorJobHandle.load(), 6);
  EXPECT_EQ(fake.calls(),
            (std::vector<std::string>{"QELGetNewHandle(1)", "QELSetStringW(5, 7091, \"QELEditor\")",
                                      "QELReadFromRegistry(5, 0)", "QELHTMLConfiguration(0, 5, 1)",
                                      "QELGetStringW(5, 7001)", "QELFreeHandle(5, 0)", "QELGetNewHandle(1)",
                                      "QELSetStringW(6, 7091, \"QELEditor\")", "QELReadFromRegistry(6, 0)",
                                      "QELHTMLConfiguration(0, 6, 1)", "QELGetStringW(6, 7001)"}));
  EXPECT_TRUE(presenter.boxes.empty());
  EXPECT_EQ(sink->version, u"2024.1");
}

TEST_F(FakeEngineStateTest, AFailedConfigurationLoadGivesOneMessageAndStillReturnsTheHandle) {
  fake.answer("QELGetNewHandle", 1, 9);
  fake.answer("QELHTMLConfiguration", 1, -2);
  fake.answerText("QELGetStringW", 7000, u"/home/user/.config/orvane/engine/default.qcfg");
  EXPECT_EQ(RuntimeState::loadDLLConfig(state), 9);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].caption, u"Orvane: Error Opening Configuration File");
  EXPECT_EQ(presenter.boxes[0].content.rfind(
                u"There was an error opening the configuration file \"/home/user/.config/orvane/engine/default.qcfg\". "
                u"The configuration could not be loaded.",
                0),
            0u);
  EXPECT_EQ(fake.callsOf("QELGetStringW").front(), "QELGetStringW(9, 7000)");
  EXPECT_TRUE(fake.callsOf("QELGetStringW(9, 7001)").empty());

  // No handle at all: -1 and no message.
  presenter.boxes.clear();
  FakeEngine none;
  EXPECT_EQ(RuntimeState::loadDLLConfig(state), -1);
  EXPECT_EQ(state->editorJobHandle.load(), -1);
  EXPECT_TRUE(presenter.boxes.empty());
}

TEST_F(FakeEngineStateTest, EightThreadsNeedingTheHandleAtOnceMakeOne) {
  fake.answer("QELGetNewHandle", 1, 11);
  fake.answer("QELGetNewHandle", 1, 12);
  fake.answer("QELHTMLConfiguration", 1, 0);
  std::vector<std::thread> threads;
  std::vector<int> handles(8, 0);
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] { handles[size_t(i)] = RuntimeState::editorJobHandleOrNew(state); });
  for (auto& t : threads) t.join();
  for (int h : handles) EXPECT_EQ(h, 11);
  EXPECT_EQ(fake.callsOf("QELGetNewHandle").size(), 1u);
}

}  // namespace
}  // namespace orvane::test
