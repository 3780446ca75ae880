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
#include "tests/editor/startedwindow.h"
#include "tests/engine/fixture_server.h"
#include "web/downloadprogresswindow.h"

namespace orvane::test {

class WebServerWindowSuite : public StartedWindowSuite<MainWindow> {
 protected:
  static void SetUpTestSuite() {
    StartedWindowSuite<MainWindow>::SetUpTestSuite();
    installWebDownloads();
    folder = new TempDir;
    server = new FixtureServer(folder->path() / "requests.log");
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
    delete folder;
    folder = nullptr;
    StartedWindowSuite<MainWindow>::TearDownTestSuite();
  }

  static inline TempDir* folder = nullptr;
  static inline FixtureServer* server = nullptr;
};

inline std::string narrow(std::u16string_view s) {
  return QString::fromUtf16(s.data(), qsizetype(s.size())).toStdString();
}

// The download progress window on screen, if any.
inline DownloadProgressWindow* progressWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = qobject_cast<DownloadProgressWindow*>(w); form && !form->isHidden()) return form;
  return nullptr;
}

// The lines of a progress window's log (none without a window).
inline std::vector<std::string> logOf(DownloadProgressWindow* form) {
  std::vector<std::string> out;
  if (!form) return out;
  for (const std::u16string& line : form->ProgressEditDocument->lines()) out.push_back(narrow(line));
  return out;
}

inline void closeProgressWindows() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = qobject_cast<DownloadProgressWindow*>(w)) form->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace orvane::test
