// The started window with the web downloads installed and the link-check fixture server running
// for the whole suite: the base of the tests that download through the real window.
#pragma once

#include "editor/webdownloads.h"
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

}  // namespace orvane::test
