// A QApplication for the widget tests of one test program, on the offscreen platform, with the
// XDG folders (and so any cache Qt or fontconfig writes) in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <memory>

#include "tests/support/testsupport.h"

namespace orvane::test {

class WidgetTestApp : public ::testing::Environment {
 public:
  void SetUp() override {
    xdg_ = std::make_unique<ScopedXdgHome>();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "orvane-app-test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override {
    app_.reset();
    xdg_.reset();
  }

 private:
  std::unique_ptr<ScopedXdgHome> xdg_;
  std::unique_ptr<QApplication> app_;
};

inline ::testing::Environment* const kWidgetTestApp = ::testing::AddGlobalTestEnvironment(new WidgetTestApp);

}  // namespace orvane::test

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
