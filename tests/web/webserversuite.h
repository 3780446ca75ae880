// The started window with the web downloads installed and the link-check fixture server running
// for the whole suite: the base of the tests that download through the real window.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QString>

#include "document/editdocument.h"
#include "editor/webdownloads.h"
#include "web/updatecheckform.h"
#include "tests/editor/startedwindow.h"
#include "tests/engine/fixture_server.h"

namespace orvane::test {

class WebServerWindowSuite : public StartedWindowSuite<TQELQEForm> {
 protected:
  static void SetUpTestSuite() {
    StartedWindowSuite<TQELQEForm>::SetUpTestSuite();
    installWebDownloads();
    folder = new TempDir;
    server = new FixtureServer(folder->path() / "requests.log");
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
    delete folder;
    folder = nullptr;
    StartedWindowSuite<TQELQEForm>::TearDownTestSuite();
  }

  static inline TempDir* folder = nullptr;
  static inline FixtureServer* server = nullptr;
};

inline std::string narrow(std::u16string_view s) {
  return QString::fromUtf16(s.data(), qsizetype(s.size())).toStdString();
}

// The download progress window on screen, if any.
inline TUpdateCheckForm* progressWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = qobject_cast<TUpdateCheckForm*>(w); form && !form->isHidden()) return form;
  return nullptr;
}

// The lines of a progress window's log (none without a window).
inline std::vector<std::string> logOf(TUpdateCheckForm* form) {
  std::vector<std::string> out;
  if (!form) return out;
  for (const std::u16string& line : form->ProgressEditDocument->lines()) out.push_back(narrow(line));
  return out;
}

inline void closeProgressWindows() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = qobject_cast<TUpdateCheckForm*>(w)) form->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace orvane::test
