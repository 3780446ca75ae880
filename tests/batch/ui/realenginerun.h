// What the Batch Wizard window's tests over the real engine share: the real engine bound in place of
// the recording one (display requests recorded, not launched), with the program's spell checker as the
// engine loader hands it over; the window's idle passes turned as the program turns them until a run
// ends; and the window's progress log read as text.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/enginebinding.h"
#include "app/enginecallbacks.h"
#include "app/filetypes.h"
#include "app/runtimestate.h"
#include "batch/ui/batchwizardwindow.h"
#include "document/editdocument.h"
#include "tests/editor/startedwindow.h"
#include "tests/engine/engine_binder.h"

namespace orvane::test {

inline std::string narrow(std::u16string_view s) {
  return QString::fromUtf16(s.data(), qsizetype(s.size())).toStdString();
}

// The last line of the window's log that is not empty.
inline std::string lastLogLine(BatchWizardWindow* form) {
  const std::vector<std::u16string> lines = form->BatchProgressEditDocument->lines();
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (!it->empty()) return narrow(*it);
  return {};
}

inline std::string logText(BatchWizardWindow* form) {
  std::string all;
  for (const std::u16string& line : form->BatchProgressEditDocument->lines()) all += narrow(line) + "\n";
  return all;
}

inline bool logHas(BatchWizardWindow* form, const std::string& text) {
  for (const std::u16string& line : form->BatchProgressEditDocument->lines())
    if (narrow(line).find(text) != std::string::npos) return true;
  return false;
}

// Turns the window's idle passes, as the program does, until done says so; gives up after minutes,
// for an event that never comes.
inline bool runUntil(BatchWizardWindow* form, const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < kWindowEventWaitMs) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    form->refreshIdleState();
  }
  return done();
}

// Follows a run only through events until the window is idle again.
inline void followRun(BatchWizardWindow* form) {
  ASSERT_TRUE(runUntil(form, [form] { return !form->isBusy() && !form->wasBusy; })) << "the run did not end";
  QApplication::processEvents();
}

// The real engine in place of the recording one, with the editor's configuration loaded and the built-in
// file types: call with ASSERT_NO_FATAL_FAILURE after the main window was started. Its display requests
// are recorded, not launched, and its windows not shown (testDialogMode 1), or its windows are shown as
// a user sees them (0).
inline void bindRealEngine(int testDialogMode = 1) {
  const Engine& e = engine();
  ASSERT_EQ(e.SetInteger3(qel::kEngIdentification, qel::kEditorIdentification), 0);
  ASSERT_EQ(e.SetString3W(qel::kEngEditorVersionText, qel::kEditorVersionText), 0);
  ASSERT_EQ(e.SetInteger3(qel::kTestDialogMode, testDialogMode), 0);
  QEL = engineBinder().table();
  QEL.QELSetPointer(qel::kPtrSpellCheck, reinterpret_cast<intptr_t>(&spellCheckCallback));
  QEL.QELSetPointer(qel::kPtrDictionaryName, reinterpret_cast<intptr_t>(&engineDictionaryCallback));
  RuntimeState* state = appEngineState();
  const int32_t configuration = e.GetNewHandle(qel::kKindEditorConfiguration);
  ASSERT_GE(configuration, 1);
  e.SetStringW(configuration, qel::kStrOwnerName, u"QELEditor");
  e.ReadFromRegistry(configuration, 0);
  e.HTMLConfiguration(0, configuration, qel::kOpLoad);
  state->editorJobHandle = configuration;
  if (state->fileTypes && state->fileTypes->inarray == 0) addBuiltInFileTypes(state->fileTypes);
}

}  // namespace orvane::test
