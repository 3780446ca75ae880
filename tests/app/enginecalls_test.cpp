#include "app/enginecalls.h"

#include <gtest/gtest.h>

#include "app/editorapplication.h"
#include "app/runtimestate.h"
#include "tests/app/appfakes.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

class EngineCallsTest : public ::testing::Test {
 protected:
  void SetUp() override { qtApp(); }
  ScopedXdgHome xdg;
  RecordingPresenter presenter;
  FakeEngine fake;
};

const std::u16string kFooter =
    u"Please <a href=\"https://orvane.example/contact?s=Bug/Need+Assistance\">contact Kestrune</a> if you believe "
    u"that you've found a bug or need assistance.";

TEST_F(EngineCallsTest, NegativeHandlesMakeNoCall) {
  EXPECT_EQ(engineFreeHandle(-1, 0), 0);
  int32_t handle = -1;
  EXPECT_EQ(engineFreeHandleAndReset(handle, 0), 0);
  EXPECT_EQ(handle, -1);
  engineSetFileCodePage(-1, 65001);
  EXPECT_TRUE(fake.calls().empty());

  fake.answer("QELFreeHandle", 0, 0);
  handle = 4;
  EXPECT_EQ(engineFreeHandleAndReset(handle, 0), 0);
  EXPECT_EQ(handle, -1);
  engineSetFileCodePage(4, -5);
  engineSetFileCodePage(4, 1252);
  EXPECT_EQ(fake.calls(), (std::vector<std::string>{"QELFreeHandle(4, 0)", "QELSetInteger(4, 5008, -1)",
                                                    "QELSetInteger(4, 5008, 1252)"}));
  EXPECT_TRUE(presenter.boxes.empty());
}

TEST_F(EngineCallsTest, EachWrapperReportsItsOwnBit) {
  struct Case {
    const char* name;
    std::function<int32_t()> call;
    const char16_t* caption;
    const char16_t* content;
  } cases[] = {
      {"free", [] { return engineFreeHandle(3, 0); }, u"Orvane: QELFreeHandle() Failed", u"QELFreeHandle() failed."},
      {"get flag", [] { return engineGetFlag(3, 1001, 0x200); }, u"Orvane: QELGetFlag() Failed",
       u"QELGetFlag() failed."},
      {"new handle", [] { return engineGetNewHandle(2); }, u"Orvane: QELGetNewHandle() Failed",
       u"QELGetNewHandle() or GetNewHandle() failed."},
      {"set integer", [] { return engineSetInteger(3, 5001, 1); }, u"Orvane: QELSetInteger() Failed",
       u"QELSetInteger() failed."},
      {"set string", [] { return engineSetStringW(3, 8001, u"x"); }, u"Orvane: QELSetStringW() Failed",
       u"QELSetStringW() failed."},
      {"set string 3", [] { return engineSetString3W(17009, u"x"); }, u"Orvane: QELSetString3() Failed",
       u"QELSetString3() failed."},
      {"set flag", [] { return engineSetFlag(3, 2000, 0x2, 1); }, u"Orvane: QELSetFlag() Failed",
       u"QELSetFlag() failed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    presenter.boxes.clear();
    EXPECT_EQ(c.call(), -1);
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].caption, c.caption);
    EXPECT_EQ(presenter.boxes[0].content, c.content);
    EXPECT_EQ(presenter.boxes[0].instruction, u"Function failure.");
    EXPECT_EQ(presenter.boxes[0].type, 0x10010u);
    EXPECT_EQ(presenter.boxes[0].footer, kFooter);
    EXPECT_EQ(presenter.boxes[0].requestFlags & 0x1u, 0x1u);
  }
}

TEST_F(EngineCallsTest, RunJobReportsRealFailuresWithTheEnginesDetail) {
  fake.answer("QELRunJob", 7, -10);
  fake.answer("QELRunJob", 7, -20);
  fake.answer("QELRunJob", 7, -4);
  fake.answer("QELRunJob", 7, -1);
  fake.answerText("QELGetStringW", 8007, u"The input file cannot be read.");
  fake.answerText("QELGetStringW", 8007, u"");
  EXPECT_EQ(engineRunJob(nullptr, 2, 7, 0), -10);
  EXPECT_EQ(engineRunJob(nullptr, 2, 7, 0), -20);
  EXPECT_TRUE(presenter.boxes.empty());
  EXPECT_EQ(engineRunJob(nullptr, 2, 7, 0), -4);
  EXPECT_EQ(engineRunJob(nullptr, 2, 7, 0), -1);
  ASSERT_EQ(presenter.boxes.size(), 2u);
  EXPECT_EQ(presenter.boxes[0].content, u"QELRunJob() failed.\n\nThe input file cannot be read.");
  EXPECT_EQ(presenter.boxes[1].content, u"QELRunJob() failed.");
  EXPECT_EQ(presenter.boxes[1].caption, u"Orvane: QELRunJob() Failed");
}

TEST_F(EngineCallsTest, TheHighestBitDecidesAndUnknownBitsShowNothing) {
  fake.answerText("QELGetStringW", 8007, u"detail");
  reportEngineFailure(16 + 32, 7);
  reportEngineFailure(0x400, -1);
  reportEngineFailure(0, -1);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].caption, u"Orvane: QELFreeHandle() Failed");
  EXPECT_EQ(presenter.boxes[0].content, u"QELFreeHandle() failed.");
}

TEST_F(EngineCallsTest, TheActiveMainWindowShowsTheReportItself) {
  FakeMainWindow window;
  window.active = true;
  reportEngineFailure(engine_failure::kSetFlag, -1);
  EXPECT_TRUE(presenter.boxes.empty());
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0].caption, u"Orvane: QELSetFlag() Failed");
  EXPECT_EQ(window.messages[0].type, 1u);
  EXPECT_EQ(window.messages[0].instruction, u"");
  EXPECT_EQ(window.messages[0].footer, kFooter);
}

TEST_F(EngineCallsTest, AConfigurationReportWithoutAHandleMakesOneFirst) {
  EditorApplication app(&editorApplication);
  int standIn = 0;
  app.engineState->engineModule = &standIn;
  fake.answer("QELGetNewHandle", 1, 2);
  fake.answer("QELHTMLConfiguration", 1, 0);
  fake.answerText("QELGetStringW", 7000, u"/etc/orvane/site.qcfg");
  reportEngineFailure(engine_failure::kConfigurationFile, -1);
  app.engineState->engineModule = nullptr;
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_NE(presenter.boxes[0].content.find(u"\"/etc/orvane/site.qcfg\""), std::u16string::npos);
  EXPECT_EQ(fake.callsOf("QELGetNewHandle"), std::vector<std::string>{"QELGetNewHandle(1)"});
  EXPECT_EQ(fake.calls().back(), "QELGetStringW(2, 7000)");
}

}  // namespace
}  // namespace orvane::test
