// The program run for real in a test: the entry with its real factories, the start-up routine, the
// main window and the engine built beside the tests, on the command-line words given. Once the
// window shows and the event loop runs, the test's check gets the window; then the program quits.
// The exit must be clean, and no message box may appear but those the check expects.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "app/editorsettings.h"
#include "app/entry.h"
#include "app/startup.h"
#include "document/document.h"
#include "editor/dropwindow.h"
#include "editor/mainwindow.h"
#include "editor/welcome/welcomescreen.h"
#include "tests/app/appfakes.h"

namespace orvane::test {

// check: what the test does with the started window (it may script the boxes' answers);
// expectedBox: true for a box that the check's actions rightly show (none by default).
// configure: adds to the program's services before it runs (the text inserters, for one).
inline void runRealProgram(const std::vector<std::string>& words,
                           const std::function<void(MainWindow*, RecordingPresenter&)>& check,
                           const std::function<bool(const PresentedBox&)>& expectedBox = {},
                           const std::function<void(EntryServices&)>& configure = {}) {
  std::vector<std::string> texts{std::filesystem::canonical("/proc/self/exe").string()};
  texts.insert(texts.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  int argc = int(texts.size());
  OrvaneApplication application(argc, argv.data());
  installDocumentLayer();
  installDragDropWindows();
  RecordingPresenter boxes;

  EntryServices services;
  addSettingsFactories(services.factories);
  StartupRoutine startup;
  services.startup = &startup;
  MainWindowFactoryImpl factory;
  services.mainWindow = &factory;
  if (configure) configure(services);

  // Start-up processes events while the window is built; the check waits for the event loop.
  bool checked = false;
  int ticks = 0;
  QTimer timer;
  timer.setInterval(200);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    MainWindow* window = mainWindowInstance();
    if (QThread::currentThread()->loopLevel() == 0) return;
    if ((!window || !window->isVisible()) && ++ticks < 100) return;
    timer.stop();
    if (window) {
      checked = true;
      check(window, boxes);
    }
    QApplication::quit();
  });
  timer.start();
  // A fresh home is a first start after installation, which turns the Welcome dialog on: its timer
  // keeps waiting here instead of opening the dialog in the middle of the check.
  WelcomeScreen::setFocusForTesting([](MainWindow*) { return false; });
  EXPECT_EQ(runOrvane(argc, argv.data(), services), 0);
  WelcomeScreen::setFocusForTesting({});
  EXPECT_TRUE(checked);
  for (const PresentedBox& box : boxes.boxes) {
    if (expectedBox && expectedBox(box)) continue;
    ADD_FAILURE() << "box: " << QString::fromStdU16String(box.caption).toStdString() << ": "
                  << QString::fromStdU16String(box.content).toStdString();
  }
}

}  // namespace orvane::test
