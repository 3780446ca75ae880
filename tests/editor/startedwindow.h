// A started main window over the fake engine, for offscreen tests of its commands: a temporary
// home, the settings application, the window built with the fake engine module, start-up done.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "app/messagebox.h"
#include "app/splashform.h"
#include "app/volatileclass.h"
#include "editor/mainwindow.h"
#include "tests/app/appfakes.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {

// A stand-in module pointer: the loader "loaded" the engine; cleared before the state goes.
inline void* const kFakeModule = reinterpret_cast<void*>(uintptr_t(0x1000));

// Windows built from now on find the engine "loaded" (the fake engine's entry points stay bound).
inline void useFakeEngineModule() {
  TQELQEForm::setEngineLoaderForTesting([](volatileclass* state, QWidget*) {
    state->engineModule = kFakeModule;
    return 0;
  });
}

template <class Form>
class StartedWindow {
 public:
  // inserter: the factory of the engine state's inserters (none: their slots stay empty).
  explicit StartedWindow(std::function<AppOwned*(const InserterEntry&)> inserter = {}) {
    xdg = std::make_unique<ScopedXdgHome>();
    qtApp();
    engine = std::make_unique<FakeEngine>();
    auto startBoxes = std::make_unique<RecordingPresenter>();
    app = makeSettingsApplication(std::move(inserter));
    useFakeEngineModule();
    window = new Form;
    window->resize(900, 600);
    destroySplashForm();
    app->engineState->startupFinished = 1;
  }
  ~StartedWindow() {
    app->engineState->engineModule = nullptr;
    delete window;
    TQELQEForm::setEngineLoaderForTesting({});
    app.reset();
    engine.reset();
    xdg.reset();
  }
  StartedWindow(const StartedWindow&) = delete;
  StartedWindow& operator=(const StartedWindow&) = delete;

  std::unique_ptr<ScopedXdgHome> xdg;
  std::unique_ptr<FakeEngine> engine;
  std::unique_ptr<EditorApplication> app;
  Form* window = nullptr;
};

// A suite whose tests share one started window, built before the first test and freed after the
// last.
template <class Form>
class StartedWindowSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    started = new StartedWindow<Form>;
    app = started->app.get();
    window = started->window;
  }
  static void TearDownTestSuite() {
    delete started;
    started = nullptr;
  }
  static inline StartedWindow<Form>* started = nullptr;
  static inline EditorApplication* app = nullptr;
  static inline Form* window = nullptr;
};

// Answers the window's boxes from a script (the last answer stays; none: OK) and records them with
// the verification check box's text; untick: the user unticks that box before closing.
class ScriptedBoxes : public MessageBoxPresenter {
 public:
  struct Box {
    std::u16string content, caption, instruction, verification;
    unsigned type = 0;
    bool ticked = false;  // the verification check box was ticked when the box opened
  };
  std::vector<Box> boxes;
  std::deque<int> answers;
  bool untick = false;

  ScriptedBoxes() { setMessageBoxPresenter(this); }
  ~ScriptedBoxes() override { setMessageBoxPresenter(nullptr); }
  int present(QWidget*, const char16_t* content, const char16_t* caption, unsigned type, const char16_t* instruction,
              MessageBoxRequest* request) override {
    Box box{content ? content : u"", caption ? caption : u"", instruction ? instruction : u"", u"", type};
    if (request && request->verificationText) {
      box.verification = request->verificationText->toU16String();
      box.ticked = request->flags & MessageBoxRequest::kVerifyTicked;
      if (untick) request->flags &= ~MessageBoxRequest::kVerifyTicked;
    }
    boxes.push_back(box);
    if (answers.empty()) return mb::kIdOk;
    const int answer = answers.front();
    if (answers.size() > 1) answers.pop_front();
    return answer;
  }
};

}  // namespace orvane::test
