// Recording fakes for the seams of the application layer: owned records that note their
// construction and destruction, a Batch Wizard window state, a main window's status bar, and a
// message-box presenter that answers from a script. Also the one QApplication of a test program.
#pragma once

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "app/appservices.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "core/stringarraystorew.h"
#include "tests/support/recordingseams.h"

namespace orvane::test {

// The process's QApplication (offscreen unless the environment names a platform).
inline QApplication* qtApp() {
  static int argc = 1;
  static char name[] = "orvane-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return app;
}

// The application object with the settings record, the editor options and the Batch Wizard's
// default job options (plus the given inserter factory), made after the Qt application.
inline std::unique_ptr<EditorApplication> makeSettingsApplication(
    std::function<AppOwned*(const InserterEntry&)> inserter = {}) {
  qtApp();
  AppFactories f;
  addSettingsFactories(f);
  f.inserter = std::move(inserter);
  return std::make_unique<EditorApplication>(&editorApplication, f);
}

// Notes "+name" when built and "-name" when destroyed.
class RecordingOwned : public AppOwned {
 public:
  RecordingOwned(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {
    log_->push_back("+" + name_);
  }
  ~RecordingOwned() override { log_->push_back("-" + name_); }
  const std::string& name() const { return name_; }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

class RecordingInserter : public RecordingOwned {
 public:
  RecordingInserter(std::vector<std::string>* log, const InserterEntry& entry)
      : RecordingOwned(log, "inserter" + std::to_string(entry.id)), entry(entry) {}
  InserterEntry entry;
};

inline AppFactories recordingFactories(std::vector<std::string>* log) {
  AppFactories f;
  f.settings = [log](RegistryKeyChain* registry, RuntimeState* state) -> AppOwned* {
    log->push_back(registry && state ? "settings-args-ok" : "settings-args-missing");
    return new RecordingOwned(log, "settings");
  };
  f.editorOptions = [log] { return new RecordingOwned(log, "editorOptions"); };
  f.updateCheck = [log] { return new RecordingOwned(log, "updateCheck"); };
  f.batchJobOptions = [log] { return new RecordingOwned(log, "batchJobOptions"); };
  f.inserter = [log](const InserterEntry& entry) { return new RecordingInserter(log, entry); };
  return f;
}

class FakeBatchWizard : public RecordingBatchWizardState {
 public:
  bool exists = false, job = false, running = false, listPresent = false, listUnsaved = false;
  StringArrayStoreW held;

  FakeBatchWizard() { setBatchWizardState(this); }
  ~FakeBatchWizard() override { setBatchWizardState(nullptr); }
  bool windowExists() const override { return exists; }
  bool hasJob() const override { return job; }
  bool isRunning() const override { return running; }
  StringArrayStoreW* heldCommands() override { return &held; }
  bool targetListPresent() const override { return listPresent; }
  bool targetListUnsaved() const override { return listUnsaved; }
};

// One box as the presenter saw it.
struct PresentedBox {
  std::u16string content, caption, instruction;
  unsigned type = 0;
  bool hadRequest = false;
  QWidget* owner = nullptr;
  std::u16string footer;  // the request's footer text
  uint32_t requestFlags = 0;
};

class FakeMainWindow : public RecordingMainWindowServices {
 public:
  bool exists = true;
  bool active = false;
  std::vector<std::pair<std::u16string, int>> statusTexts;
  std::vector<PresentedBox> messages;  // boxes shown through showMessage (type holds its flags)

  FakeMainWindow() { setMainWindowServices(this); }
  ~FakeMainWindow() override { setMainWindowServices(nullptr); }
  bool mainWindowExists() const override { return exists; }
  int setStatusBarText(const char16_t* text, int flags) override {
    statusTexts.emplace_back(text ? text : u"", flags);
    return 0;
  }
  bool isMainWindowActive() const override { return active; }
  int showMessage(const char16_t* text, const char16_t* caption, int flags, const char16_t* instruction,
                  MessageBoxRequest* request) override {
    messages.push_back({text ? text : u"", caption ? caption : u"", instruction ? instruction : u"",
                        unsigned(flags), request != nullptr, nullptr,
                        request && request->footerText ? request->footerText->toU16String() : std::u16string(),
                        request ? request->flags : 0});
    return mb::kIdOk;
  }
};

class RecordingPresenter : public MessageBoxPresenter {
 public:
  std::vector<PresentedBox> boxes;
  int answer = mb::kIdOk;

  RecordingPresenter() { setMessageBoxPresenter(this); }
  ~RecordingPresenter() override { setMessageBoxPresenter(nullptr); }
  int present(QWidget* owner, const char16_t* content, const char16_t* caption, unsigned type,
              const char16_t* instruction, MessageBoxRequest* request) override {
    boxes.push_back({content ? content : u"", caption ? caption : u"", instruction ? instruction : u"", type,
                     request != nullptr, owner,
                     request && request->footerText ? request->footerText->toU16String() : std::u16string(),
                     request ? request->flags : 0});
    return answer;
  }
};

}  // namespace orvane::test
