#include "app/cursorguard.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <stdexcept>

#include "tests/app/appfakes.h"

namespace orvane::test {
namespace {

Qt::CursorShape overrideShape() {
  const QCursor* c = QApplication::overrideCursor();
  return c ? c->shape() : Qt::BitmapCursor;  // BitmapCursor: no override
}

class CursorGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    setScreenCursor(crDefault);
  }
  void TearDown() override {
    setScreenCursor(crDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
};

TEST_F(CursorGuardTest, WhatEachFlagSavesAndRestores) {
  QLabel status;
  QAction item(QStringLiteral("item"));
  struct Case {
    const char* name;
    int flags;
    int16_t screenBefore;
    const char* textBefore;
    int16_t screenDuring, screenAfter;
    const char* textAfter;
    bool withItem;
  } cases[] = {
      {"flags 0", 0, crDefault, "ready", crDefault, crIBeam, "progress 2", false},
      {"screen cursor", 0x1, crDefault, "ready", crHourGlass, crDefault, "progress 2", false},
      {"hourglass already", 0x1, crHourGlass, "ready", crHourGlass, crHourGlass, "progress 2", false},
      // showWaitCursor acts on any guard with flags; only 0x1 puts the cursor back.
      {"empty text restored", 0x2, crDefault, "", crHourGlass, crIBeam, "", false},
      {"toolbar item keeps its caption", 0x5, crDefault, "ready", crHourGlass, crDefault, "progress 2", true},
      {"screen and text", 0x3, crArrow, "ready", crHourGlass, crArrow, "ready", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setScreenCursor(c.screenBefore);
    status.setText(QString::fromLatin1(c.textBefore));
    item.setText(QStringLiteral("item"));
    {
      CursorStateGuard guard(&status, c.withItem ? &item : nullptr, c.flags);
      guard.showWaitCursor();
      EXPECT_EQ(getScreenCursor(), c.screenDuring);
      for (const char* progress : {"progress 1", "progress 2"}) {
        status.setText(QString::fromLatin1(progress));
        if (guard.toolbarItem) guard.toolbarItem->setText(QString::fromLatin1(progress));
      }
      setScreenCursor(crIBeam);  // the command changes the cursor once more
    }
    EXPECT_EQ(getScreenCursor(), c.screenAfter);
    EXPECT_EQ(status.text(), QString::fromLatin1(c.textAfter));
    if (c.withItem) EXPECT_EQ(item.text(), QStringLiteral("progress 2"));
  }
}

TEST_F(CursorGuardTest, NestedGuardsRestoreTheOuterState) {
  setScreenCursor(crArrow);
  {
    CursorStateGuard outer(nullptr, 0x1);
    outer.showWaitCursor();
    EXPECT_EQ(overrideShape(), Qt::WaitCursor);
    {
      CursorStateGuard inner(nullptr, 0x1);
      inner.showWaitCursor();  // already the hourglass: nothing changes
      EXPECT_EQ(inner.currentScreenCursor, crHourGlass);
      setScreenCursor(crHandPoint);
    }
    EXPECT_EQ(getScreenCursor(), crHourGlass);
  }
  EXPECT_EQ(getScreenCursor(), crArrow);
  EXPECT_EQ(overrideShape(), Qt::ArrowCursor);
  setScreenCursor(crDefault);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(CursorGuardTest, AnExceptionUnwindsTheGuardAndRestoresCursorTextAndControlCursor) {
  QLabel status(QStringLiteral("Ready"));
  status.setCursor(Qt::PointingHandCursor);
  try {
    CursorStateGuard guard(&status, 0x1 | 0x2 | 0x8);
    EXPECT_EQ(guard.savedControlCursor, crHandPoint);
    guard.showWaitCursor();
    status.setText(QStringLiteral("Saving..."));
    status.setCursor(Qt::WaitCursor);
    throw std::runtime_error("disk full");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(getScreenCursor(), crDefault);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(status.text(), QStringLiteral("Ready"));
  EXPECT_EQ(status.cursor().shape(), Qt::PointingHandCursor);

  // A null control with the text and control-cursor flags saves and restores nothing.
  { CursorStateGuard guard(nullptr, 0x2 | 0x8); }
}

}  // namespace
}  // namespace orvane::test
