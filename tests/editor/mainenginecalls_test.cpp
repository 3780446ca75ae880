// The main window's engine calls over the recording fake engine: each call's entry point and
// arguments, the editor handle made once on first use, and the answers passed back.
#include "editor/mainenginecalls.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/editorapplication.h"
#include "app/enginebinding.h"
#include "app/runtimestate.h"
#include "tests/app/appfakes.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

TEST(MainEngineCalls, EachCallReachesItsEntryPoint) {
  ScopedXdgHome home;
  RecordingPresenter boxes;
  auto app = makeSettingsApplication();
  FakeEngine engine;
  app->engineState->editorJobHandle = 7;  // an editor handle exists: no new one is made
  engine.answer("QELGetIntegerEZ", 6001, 3);
  engine.answerText("QELGetString5W", 24006, u"https://example.org/page.html");
  engine.answerText("QELGetString3W", 17000, u"18.0400");
  engine.answerText("QELGetStringW", 7008, u"/logs/engine.log");
  engine.answer("QELGetInteger4EZW", 21007, 1);
  engine.answer("QELGetFlag", 1022, 1);
  engine.answer("QELHTMLConfiguration", 0x40004, 0);

  engineForgetLinkCheckCache();
  EXPECT_EQ(engineResultCount(12, main_engine::kWarningCount), 3);
  EXPECT_EQ(std::u16string(engineWebAddressForPath(u"/site/page.html")), u"https://example.org/page.html");
  EXPECT_EQ(engineHelpText(main_engine::kHelpTag, u"p"), nullptr);
  EXPECT_EQ(std::u16string(engineVersionText()), u"18.0400");
  EXPECT_EQ(std::u16string(engineConfigurationText(main_engine::kEngineLogFile)), u"/logs/engine.log");
  EXPECT_EQ(engineKnowsName(main_engine::kKnownTag, u"p"), 1);
  EXPECT_EQ(engineOptionFlag(1022, 1), 1);
  engineSetOptionFlag(1004, 0x20000, true);
  EXPECT_EQ(engineConfigurationOperation(nullptr, main_engine::kConfigurationReset), 0);
  engineDisplayHelp(nullptr, main_engine::kHelpTopic, u"topic.htm");

  const std::vector<std::string> expected = {
      "QELSetInteger3(16001, 0)",
      "QELGetIntegerEZ(12, 6001)",
      "QELGetString5W(24006, \"/site/page.html\")",
      "QELGetString5W(24009, \"p\")",
      "QELGetString3W(17000)",
      "QELGetStringW(7, 7008)",
      "QELGetInteger4EZW(7, 21007, \"p\")",
      "QELGetFlag(7, 1022, 1)",
      "QELSetFlag(7, 1004, 131072, 1)",
      "QELHTMLConfiguration(0, 7, 262148)",
      "QELDisplayHelpW(0, 35002, \"topic.htm\", 0)",
  };
  EXPECT_EQ(engine.calls(), expected);
}

TEST(MainEngineCalls, UnboundEntryPointsAnswerTheFailureValues) {
  clearEngineEntryPoints();
  EXPECT_EQ(engineResultCount(1, main_engine::kErrorCount), -1);
  EXPECT_EQ(engineVersionText(), nullptr);
  EXPECT_EQ(engineOptionFlag(1022, 1), -1);
  EXPECT_EQ(editorEngineHandle(), -1);  // no engine state
  engineSetApplicationWindow(nullptr);
}

}  // namespace
}  // namespace orvane::test
