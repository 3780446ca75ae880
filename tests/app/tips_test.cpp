// The tip rules, the start-up tips and the tip window in both of its modes.
#include "app/tips.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "tests/app/appfakes.h"
#include "tests/support/registrytestsupport.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

TEST(TipRules, WhenATipIsDue) {
  const uint32_t on = 0x40, off = 0;
  struct Row {
    int flags;
    bool started;
    const uint32_t* word;
    bool due;
  };
  const Row rows[] = {
      {0, true, &on, true},   {0, true, &off, false}, {0, true, nullptr, true},
      {0, false, &on, false},  // not started yet
      {1, false, &off, true},  // forced
  };
  for (const Row& r : rows) EXPECT_EQ(isDidYouKnowTipDue(r.flags, r.started, r.word, 0x40), r.due);

  EXPECT_TRUE(isStartupTipDue(0, 0x2, false));
  EXPECT_FALSE(isStartupTipDue(0, 0x2, true));  // quiet start
  EXPECT_FALSE(isStartupTipDue(0, 0x1, false));  // switched off
  EXPECT_TRUE(isStartupTipDue(1, 0, true));      // forced
}

TEST(TipRules, IndexesWrap) {
  EXPECT_EQ(firstStartupTipIndex(-1, 5), 0);  // the default shows the first tip
  EXPECT_EQ(firstStartupTipIndex(4, 5), 0);   // after the last comes the first
  EXPECT_EQ(firstStartupTipIndex(2, 5), 3);
  EXPECT_EQ(firstStartupTipIndex(40, 5), 0);  // a stored index beyond a shorter list
  EXPECT_EQ(nextTipIndex(4, 5), 0);
  EXPECT_EQ(previousTipIndex(0, 5), 4);  // Previous on the first shows the last
  EXPECT_EQ(previousTipIndex(3, 5), 2);
  EXPECT_EQ(firstStartupTipIndex(3, 0), 0);

  EXPECT_EQ(applyTipBit(0xFF, 0x40, true), 0xBFu);
  EXPECT_EQ(applyTipBit(0xBF, 0x40, false), 0xFFu);
}

TEST(TipRules, EveryStartupTipIsShortAndTheListEnds) {
  const int count = startupTipCount();
  EXPECT_EQ(count, 43);
  for (int i = 0; i < count; ++i) {
    const std::u16string tip = startupTips()[i];
    EXPECT_FALSE(tip.empty());
    EXPECT_LE(tip.size(), 550u) << i;
  }
  EXPECT_EQ(std::u16string(startupTips()[count]), u"");
}

class TipWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
    settings = appSettings();
  }
  void TearDown() override {
    destroyTipWindow();
    app.reset();
  }
  ScopedXdgHome xdg;
  ScopedConfigDirs configDirs;
  std::unique_ptr<EditorApplication> app;
  EditorSettings* settings = nullptr;
};

TEST_F(TipWindowTest, StartupTipsStepAndRememberWhereTheyWere) {
  ASSERT_TRUE(showStartupTip(3));
  TipWindow* form = tipWindow();
  ASSERT_NE(form, nullptr);
  const int n = startupTipCount();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Tip #1 of %1").arg(n));
  EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(form->NotAgainCheckBox->text(), QStringLiteral("&Show tips at startup"));
  EXPECT_TRUE(form->NotAgainCheckBox->isChecked());
  EXPECT_TRUE(form->TipTextBox->isReadOnly());
  EXPECT_EQ(form->TipTextBox->toPlainText(), QString::fromUtf16(startupTips()[0]));

  form->NextTipButton->click();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Tip #2 of %1").arg(n));
  form->PreviousTipButton->click();
  form->PreviousTipButton->click();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Tip #%1 of %1").arg(n));

  // A second request shows the same window again.
  EXPECT_TRUE(showStartupTip(0));
  EXPECT_EQ(tipWindow(), form);

  form->NotAgainCheckBox->setChecked(false);
  form->OKBtn->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(settings->TipCurrentIndex, n - 1);
  EXPECT_EQ(settings->TipFlags & 0x2, 0u);
  EXPECT_FALSE(settings->TipFormPosition.text.isEmpty());

  // Off at start-up: only the forced request shows them, from the tip after the last one shown.
  destroyTipWindow();
  EXPECT_FALSE(showStartupTip(0));
  EXPECT_EQ(tipWindow(), nullptr);
  ASSERT_TRUE(showStartupTip(1));
  EXPECT_EQ(tipWindow()->windowTitle(), QStringLiteral("Tip #1 of %1").arg(n));
  EXPECT_FALSE(tipWindow()->NotAgainCheckBox->isChecked());
}

TEST_F(TipWindowTest, AQuietStartShowsNoStartupTips) {
  app->engineState->setStateFlags(RuntimeState::kQuietRun);
  EXPECT_FALSE(showStartupTip(0));
  EXPECT_EQ(tipWindow(), nullptr);
  EXPECT_TRUE(showStartupTip(3));  // the Help menu's item still shows them
}

TEST_F(TipWindowTest, DidYouKnowTipsFollowTheirBit) {
  uint32_t word = 0x40;
  EXPECT_FALSE(showDidYouKnowTip(nullptr, u"Tip text", &word, 0x40, 0));  // not started yet
  app->engineState->startupFinished = 1;
  ASSERT_TRUE(showDidYouKnowTip(nullptr, u"First line\r\nSecond line\rThird", &word, 0x40, 0));
  TipWindow* form = tipWindow();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->NextTipButton->isVisible());
  EXPECT_EQ(form->NotAgainCheckBox->text(), QStringLiteral("&Do not show this again"));
  EXPECT_EQ(form->TipTextBox->toPlainText(), QStringLiteral("First line\nSecond line\nThird"));
  form->NotAgainCheckBox->setChecked(true);
  form->OKBtn->click();
  EXPECT_EQ(word, 0u);
  EXPECT_FALSE(showDidYouKnowTip(nullptr, u"Tip text", &word, 0x40, 0));

  // Forced with the bit clear, closed with the box unticked: the bit is set again.
  ASSERT_TRUE(showDidYouKnowTip(nullptr, u"Tip text", &word, 0x40, 1));
  EXPECT_NE(tipWindow(), form);
  tipWindow()->OKBtn->click();
  EXPECT_EQ(word, 0x40u);
}

TEST_F(TipWindowTest, AModalTipWithAnOwnerIsFreedAfterClosing) {
  app->engineState->startupFinished = 1;
  QWidget owner;
  owner.setGeometry(100, 100, 800, 600);
  owner.show();
  uint32_t word = 0x8;
  bool seen = false;
  QTimer::singleShot(0, [&] {
    TipWindow* form = tipWindow();
    ASSERT_NE(form, nullptr);
    seen = form->isModal() && form->parentWidget() == &owner;
    form->NotAgainCheckBox->setChecked(true);
    form->OKBtn->click();
  });
  EXPECT_TRUE(showDidYouKnowTip(&owner, u"Modal tip", &word, 0x8, 0));
  EXPECT_TRUE(seen);
  EXPECT_EQ(tipWindow(), nullptr);
  EXPECT_EQ(word, 0u);
}

}  // namespace
}  // namespace orvane::test
