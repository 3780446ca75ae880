// Recording fakes for the exit sequence: a main window with its Batch Wizard that notes every call
// in one shared log, the update state's side, a message-box presenter
// that answers from a queue, and a clock that moves only while the sequence waits.
#pragma once

#include <QFont>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/exitsequence.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/startup.h"
#include "core/intstorew.h"
#include "core/stringarraystorew.h"
#include "core/strstoreexw.h"

namespace orvane::test {

class ExitFakeClock : public WaitClock {
 public:
  uint64_t now = 1'000'000;
  std::function<void()> onWait;
  uint64_t tickCount64() override { return now; }
  void sleepMs(uint32_t ms) override { now += ms; }
  void waitForInput(uint32_t ms) override {
    now += ms;
    if (onWait) onWait();
  }
};

// Answers boxes from a queue (the last answer stays); notes each box's instruction or content.
class QueuePresenter : public MessageBoxPresenter {
 public:
  struct Box {
    std::u16string content, caption, instruction, footer;
    unsigned type = 0;
    int32_t footerIcon = 0;
  };
  std::vector<Box> boxes;
  std::deque<int> answers{mb::kIdYes};
  std::vector<std::string>* log = nullptr;
  std::function<void(const char16_t*, const char16_t*, unsigned, const char16_t*, MessageBoxRequest*)> onPresent;

  QueuePresenter() { setMessageBoxPresenter(this); }
  ~QueuePresenter() override { setMessageBoxPresenter(nullptr); }
  int present(QWidget*, const char16_t* content, const char16_t* caption, unsigned type, const char16_t* instruction,
              MessageBoxRequest* request) override {
    Box b{content ? content : u"", caption ? caption : u"", instruction ? instruction : u"",
          request && request->footerText ? request->footerText->toU16String() : u"", type,
          request ? request->footerIcon : 0};
    boxes.push_back(b);
    if (log) log->push_back("box " + std::string(b.caption.begin(), b.caption.end()));
    if (onPresent) onPresent(content, caption, type, instruction, request);
    const int answer = answers.front();
    if (answers.size() > 1) answers.pop_front();
    return answer;
  }
};

class FakeExitHost : public RecordingExitSequenceHost {
 public:
  std::vector<std::string>* log;
  RuntimeState* state = nullptr;
  // Batch Wizard.
  bool wizardExists = false, wizardJob = false, wizardRunning = false, propertiesExist = false;
  int promptSaveResult = 0;
  StringArrayStoreW held;
  // Documents: CloseALLFiles answers by flags, 0 for others.
  std::function<int(int)> closeAllFiles = [](int) { return 0; };
  IntStoreW searchList;
  SearchDialogValues search{1, 2, 3, 4, 555};
  // Timer and windows.
  bool helpTimer = true, helpTimerEnabled = true;
  bool maximized = false, visibleNormal = true;
  QRect bounds{10, 20, 800, 600};
  bool resultsVisible = true;
  int resultsHeight = 140;
  bool dragDropExists = false;
  std::unique_ptr<QFont> font = std::make_unique<QFont>(QStringLiteral("Monospace"), 13);
  QWidget wizardWindow, propertiesWindow, dragDrop, appWindow;
  bool treesExist = true;
  std::vector<std::pair<std::u16string, int>> statusTexts;
  std::function<void()> onSaveLinksColumns;
  std::function<void(const std::string&)> onNote;  // runs after an entry is noted (may throw)

  explicit FakeExitHost(std::vector<std::string>* sharedLog) : log(sharedLog) {
    setExitSequenceHost(this);
    setBatchWizardState(this);
    setMainWindowServices(this);
    wizardWindow.setGeometry(100, 120, 500, 400);
    propertiesWindow.setGeometry(200, 220, 300, 200);
    dragDrop.move(33, 44);
  }
  ~FakeExitHost() override {
    setExitSequenceHost(nullptr);
    setBatchWizardState(nullptr);
    setMainWindowServices(nullptr);
  }
  void note(const std::string& s) {
    log->push_back(s);
    if (onNote) onNote(s);
  }

  // MainWindowServices
  bool mainWindowExists() const override { return true; }
  int setStatusBarText(const char16_t* text, int flags) override {
    statusTexts.emplace_back(text ? text : u"", flags);
    log->push_back("status " + std::to_string(flags));
    return 0;
  }
  // BatchWizardState
  bool windowExists() const override { return wizardExists; }
  bool hasJob() const override { return wizardJob; }
  bool isRunning() const override { return wizardRunning; }
  StringArrayStoreW* heldCommands() override { return &held; }
  bool targetListPresent() const override { return false; }
  bool targetListUnsaved() const override { return false; }

  QWidget* applicationWindow() override { return &appWindow; }
  void destroyTipWindow() override { note("destroyTipWindow"); }
  void freeUpdateCheckClients() override { note("freeUpdateCheckClients"); }
  void freeUpdateCheckTimeoutTimer() override { note("freeUpdateCheckTimeoutTimer"); }
  bool dynamicHelpTimerExists() const override { return helpTimer; }
  bool dynamicHelpTimerEnabled() const override { return helpTimerEnabled; }
  void setDynamicHelpTimerEnabled(bool enabled) override { helpTimerEnabled = enabled; }
  void freeDynamicHelpTimer() override {
    note("freeDynamicHelpTimer");
    helpTimer = false;
  }
  void showBatchWizard() override { note("showBatchWizard"); }
  int promptSaveTargetList() override {
    note("promptSaveTargetList");
    return promptSaveResult;
  }
  void closeBatchWizard() override { note("closeBatchWizard"); }
  QWidget* batchWizardWindow() override { return wizardExists ? &wizardWindow : nullptr; }
  QWidget* wizardPropertiesDialog() override { return propertiesExist ? &propertiesWindow : nullptr; }
  void setBatchWizardEnabled(bool enabled) override { note(enabled ? "wizardEnabled" : "wizardDisabled"); }
  void destroyBatchWizard() override {
    note("destroyBatchWizard");
    wizardExists = false;
  }
  int CloseALLFiles(int flags) override {
    char buf[32];
    std::snprintf(buf, sizeof buf, "CloseALLFiles 0x%02x", flags);
    note(buf);
    if (state && state->shuttingDown) return 2;
    return closeAllFiles(flags);
  }
  void saveLastOpenFiles(int flags) override { note("saveLastOpenFiles " + std::to_string(flags)); }
  void saveSearchHistory(int flags) override { note("saveSearchHistory " + std::to_string(flags)); }
  void freePendingDocuments() override { note("freePendingDocuments"); }
  void freeAllMajorChangeCopies() override { note("freeAllMajorChangeCopies"); }
  void saveScratchPads() override { note("saveScratchPads"); }
  SearchDialogValues searchDialogValues() const override { return search; }
  IntStoreW* searchDialogOptionList() override { return &searchList; }
  void saveInterfaceSettings(int flags) override { note("saveInterfaceSettings " + std::to_string(flags)); }
  void saveLinksColumnSettings() override {
    note("saveLinksColumnSettings");
    if (onSaveLinksColumns) onSaveLinksColumns();
  }
  void savePrinterOptions() override { note("savePrinterOptions"); }
  void saveWindowPlacement() override {
    note("saveWindowPlacement");
    if (visibleNormal && !maximized && state) {
      state->normalPlacementValid = 1;
      state->normalLeft = bounds.x();
      state->normalTop = bounds.y();
      state->normalWidth = bounds.width();
      state->normalHeight = bounds.height();
    }
  }
  const QFont* activeEditViewFont() const override { return font.get(); }
  void setCaption(const char16_t* caption) override {
    std::u16string c(caption ? caption : u"");
    note("caption " + std::string(c.begin(), c.end()));
  }
  void setMainWindowEnabled(bool enabled) override { note(enabled ? "windowEnabled" : "windowDisabled"); }
  void setMainMenuEnabled(bool enabled) override { note(enabled ? "menuEnabled" : "menuDisabled"); }
  void clearLineAttributeHooks() override { note("clearLineAttributeHooks"); }
  void destroyEditorOptionsDialog() override { note("destroyEditorOptionsDialog"); }
  void destroyWebBrowser() override { note("destroyWebBrowser"); }
  void deleteOpenFromWebCredentials(int which, int flags) override {
    note("deleteOpenFromWebCredentials " + std::to_string(which) + " " + std::to_string(flags));
  }
  void saveFileListColumns(int which, StrStoreExW& placement) override {
    note("saveShellListColumns " + std::to_string(which));
    placement.text.setString(which == 1 ? u"1,2,100,50," : u"1,2,70,30,");
  }
  bool selectedFolder(int which, StrStoreW& folder) const override {
    if (!treesExist) return false;
    folder.setString(which == 1 ? u"/home/u/site" : u"/home/u/other");
    return true;
  }
  bool resultsPanelVisible() const override { return resultsVisible; }
  int resultsPanelHeight() const override { return resultsHeight; }
  int structureSplitterPercent() const override { return 37; }
  int scratchSplitterPercent() const override { return 61; }
  QWidget* dragDropWindow() override { return dragDropExists ? &dragDrop : nullptr; }
  bool isMaximized() const override { return maximized; }
  QRect windowBounds() const override { return bounds; }
};

// The update-check state's side: a download that runs until it is abandoned.
class FakeExitUpdate : public UpdateStateLink {
 public:
  std::vector<std::string>* log;
  bool running = false;
  explicit FakeExitUpdate(std::vector<std::string>* sharedLog) : log(sharedLog) { setUpdateStateLink(this); }
  ~FakeExitUpdate() override { setUpdateStateLink(nullptr); }
  bool downloadRunning() const override { return running; }
  void abandonDownload() override {
    log->push_back("abandonDownload");
    running = false;
  }
};

}  // namespace orvane::test
