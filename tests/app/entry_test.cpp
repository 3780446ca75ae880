#include "app/entry.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/deferredcommands.h"
#include "app/editorapplication.h"
#include "app/filetypes.h"
#include "app/runtimestate.h"
#include "app/settingsstore.h"
#include "platform/registry.h"
#include "tests/app/appfakes.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

// This program's QApplication is the program's own, so that event handlers are guarded.
OrvaneApplication* orvaneApp() {
  static int argc = 1;
  static char name[] = "orvane";
  static char* argv[] = {name, nullptr};
  static OrvaneApplication* app = new OrvaneApplication(argc, argv);
  return app;
}

class RecordingStartup : public StartupServices {
 public:
  int result = 0;
  bool goOn = true;
  std::vector<std::string> steps;
  std::u16string commandLine;
  std::function<void()> duringStartup;

  void parseCommandLine() override {
    steps.push_back("parse");
    commandLine = editorApplication->engineState->commandLine.toU16String();
  }
  void readEarlyInterfaceFlags() override { steps.push_back("flags"); }
  int runStartup(bool* quit) override {
    steps.push_back("startup");
    if (duringStartup) duringStartup();
    *quit = !goOn;
    return result;
  }
  void setSplashStatus(const char16_t* text, int) override {
    steps.push_back("splash:" + std::string(text, text + std::char_traits<char16_t>::length(text)));
  }
  void closeSplash() override { steps.push_back("closeSplash"); }
  void saveOnExit() override { steps.push_back(editorApplication ? "saveOnExit" : "saveOnExit-late"); }
  void releaseRequestTextPools() override { steps.push_back(editorApplication ? "pools-early" : "requestPools"); }
  void releaseTargetTextPools() override { steps.push_back("targetPools"); }
};

class FakeFactory : public MainWindowFactory {
 public:
  std::function<QWidget*()> make;
  int made = 0;
  QWidget* createMainWindow() override {
    ++made;
    return make();
  }
  void setUpMainWindowAtStart(QWidget*) override {}
};

class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override { orvaneApp(); }
  int run(std::vector<const char*> args = {"orvane"}) {
    EntryServices services;
    services.factories.updateCheck = [this] { return new RecordingOwned(&owned, "updateCheck"); };
    services.startup = &startup;
    services.mainWindow = &factory;
    const int code = runOrvane(int(args.size()), const_cast<char**>(args.data()), services);
    EXPECT_EQ(editorApplication, nullptr);
    return code;
  }
  ScopedXdgHome xdg;
  RecordingPresenter presenter;
  RecordingStartup startup;
  FakeFactory factory;
  std::vector<std::string> owned;
};

// The joined command line is read back into the very same arguments by the reader of the queued
// commands: words with white space of any kind, quotes, and empty words are quoted.
TEST(JoinCommandLine, TheCommandReaderTakesBackEachArgument) {
  std::vector<std::string> args = {"orvane", "-o", "plain.html", "with blank.html", "tab\there", "line\nbreak",
                                   "carriage\rreturn", "form\ffeed", "say \"hi\".html", "", "\"", "last"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  const std::u16string joined = joinCommandLine(int(argv.size()), argv.data());
  EXPECT_EQ(joined.substr(0, 31), u"-o plain.html \"with blank.html\"");
  std::u16string_view rest(joined);
  for (size_t i = 1; i < args.size(); ++i)
    EXPECT_EQ(takeCommandWord(rest), std::u16string(args[i].begin(), args[i].end())) << args[i];
  EXPECT_TRUE(rest.empty());
}

TEST_F(EntryTest, AStartUpThatEndsEarlyGivesItsResultAndNoMainWindow) {
  startup.goOn = false;
  startup.result = 7;
  EXPECT_EQ(run({"orvane", "/home/user/a page.html", "-debuglog", "say \"hi\""}), 7);
  EXPECT_EQ(factory.made, 0);
  EXPECT_EQ(startup.commandLine, u"\"/home/user/a page.html\" -debuglog \"say \"\"hi\"\"\"");
  EXPECT_EQ(startup.steps, (std::vector<std::string>{"parse", "flags", "startup", "closeSplash", "saveOnExit",
                                                     "requestPools", "targetPools"}));
  EXPECT_EQ(owned, (std::vector<std::string>{"+updateCheck", "-updateCheck"}));
  EXPECT_TRUE(presenter.boxes.empty());
}

// The program's settings save writes the engine state's file types too.
TEST_F(EntryTest, ASettingsSaveWritesTheFileTypes) {
  bool saved = false;
  startup.goOn = false;
  startup.duringStartup = [&] {
    addFileTypeEntry(editorApplication->engineState->fileTypes, u"HTML", u"HTML", 1, u"htm,html,xht", u"HTML.xml",
                     u"<>", 0x7FFF0003);
    saved = saveEditorSettings();
  };
  run();
  EXPECT_TRUE(saved);
  Registry reg;
  ASSERT_TRUE(reg.openKey(u"\\Software\\Kestrune\\Tarnwick v4\\FileTypesAndParsers\\V9_SYNTAX_HTML", false));
  EXPECT_EQ(reg.readString(u"FileExtensions"), u"htm,html,xht");
}

TEST_F(EntryTest, AMainWindowThatCannotBeBuiltIsReportedOnceAndTheProcessEndsInOrder) {
  factory.make = []() -> QWidget* { throw Exception(u"Cannot continue - cannot load required DLL - please try reinstalling"); };
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].content, u"Cannot continue - cannot load required DLL - please try reinstalling");
  EXPECT_EQ(presenter.boxes[0].caption, u"Orvane");
  EXPECT_EQ(startup.steps.back(), "targetPools");

  presenter.boxes.clear();
  factory.make = []() -> QWidget* { throw std::runtime_error("out of handles"); };
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].content, u"2017101300");
}

TEST_F(EntryTest, AnExceptionInAnEventHandlerIsShownAndTheLoopGoesOn) {
  bool closedByLaterEvent = false;
  factory.make = [&] {
    auto* window = new QWidget;
    window->show();
    QTimer::singleShot(0, window, [] { throw Exception(u"2018011516: handler failed"); });
    QTimer::singleShot(20, window, [&closedByLaterEvent, window] {
      closedByLaterEvent = true;
      window->close();
    });
    return window;
  };
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(closedByLaterEvent);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].content, u"2018011516: handler failed");
  EXPECT_EQ(startup.steps, (std::vector<std::string>{"parse", "flags", "startup", "splash:Running...", "closeSplash",
                                                     "saveOnExit", "requestPools", "targetPools"}));
  EXPECT_FALSE(applicationHelpFile().empty());
  EXPECT_NE(applicationHelpFile().find(u"/Documentation/dizurezoziri.voz"), std::u16string::npos);
}

}  // namespace
}  // namespace orvane::test
