#include "app/deferredcommands.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <mutex>
#include <random>

#include "app/appservices.h"
#include "app/editorapplication.h"
#include "app/enginebinding.h"
#include "app/productfacts.h"
#include "app/runtimestate.h"
#include "app/tips.h"
#include "core/pathprocessorw.h"
#include "core/stringarraystorew.h"

int lastLinkCheckPercent = 0;

namespace {

std::atomic<DeferredCommandHandler*> gHandler{nullptr};

// The handler while no main window is installed: there is no window, document or Batch Wizard to
// act on, so every window command finds nothing to do and every question answers "none".
class NoWindowCommands final : public DeferredCommandHandler {
 public:
  bool mainWindowExists() override { return false; }
  void bringMainWindowToFront(int) override {}
  void searchFindAgain() override {}
  void openZarerizuzEngineOptions(int) override {}
  void openConfigurationEditor() override {}
  void openEditorOptions() override {}
  void showEditorOptions(int) override {}
  void addEditFileAssociations() override {}
  void removeShellIntegration() override {}
  void checkForUpdatesNow(int) override {}
  void checkFilesChangedOnDisk(int) override {}
  void maximizeWebBrowserPanel() override {}
  void fileExit() override {}
  void openDocument(const StrStoreW&, uint32_t) override {}
  bool hasCurrentDocument() override { return false; }
  void updateCurrentStatusIcon(int) override {}
  void updateCurrentLinksResults(int) override {}
  void updateLinkCheckCommands() override {}
  bool batchWizardExists() override { return false; }
  bool batchWizardRunning() override { return false; }
  void showBatchWizard(int) override {}
  void bringBatchWizardToFront(int) override {}
  void openBatchWizardOptions() override {}
  void showBatchWizardStatus(const StrStoreW&) override {}
  void refreshBatchJobSummary() override {}
  void setBatchJobTool(int) override {}
  int openTargetList(const StrStoreW&) override { return -1; }
  void startBatchProcessing() override {}
  uint32_t* tipFlags() override { return nullptr; }
};
NoWindowCommands gNoHandler;

DeferredCommandHandler& handler() {
  DeferredCommandHandler* h = gHandler;
  return h ? *h : gNoHandler;
}

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v'; }

char16_t upper(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

bool equalsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

bool prefixNoCase(std::u16string_view word, std::u16string_view prefix) {
  return word.size() >= prefix.size() && equalsNoCase(word.substr(0, prefix.size()), prefix);
}

void status(const char16_t* text, int flags) {
  MainWindowServices* window = mainWindowServices();
  if (window && window->mainWindowExists()) window->setStatusBarText(text, flags);
}

void tip(const char16_t* text, uint32_t bit) { showDidYouKnowTip(nullptr, text, handler().tipFlags(), bit, 0); }

bool tipBitSet(uint32_t bit) {
  const uint32_t* flags = handler().tipFlags();
  return !flags || (*flags & bit) != 0;
}

void linkCheckProgress(const std::u16string& argument) {
  DeferredCommandHandler& h = handler();
  StrStoreW text(0, size_t(0));
  if (equalsNoCase(argument, u"101")) {
    lastLinkCheckPercent = 0;
    if (h.hasCurrentDocument()) {
      h.updateCurrentStatusIcon(3);
      h.updateCurrentLinksResults(42);
    }
    h.updateLinkCheckCommands();
    text.setString(u"Checking links... completed.");
  } else {
    int percent = 0;
    for (char16_t c : argument) {
      if (c < u'0' || c > u'9' || percent > 100000) break;
      percent = percent * 10 + (c - u'0');
    }
    if (percent - lastLinkCheckPercent >= 25 || lastLinkCheckPercent - percent >= 25) {
      if (h.hasCurrentDocument()) h.updateCurrentStatusIcon(3);
      lastLinkCheckPercent = percent;
    }
    text.setString(u"Checking links... ");
    text += argument.c_str();
    text += u"%";
  }
  status(text.c_str(), 4);
  if (h.batchWizardExists() && h.batchWizardRunning()) h.showBatchWizardStatus(text);
}

// Row 10; true when processing was started (the pass ends).
bool batchWizardCommand(RuntimeState* state, const std::u16string& word, std::u16string_view& rest) {
  DeferredCommandHandler& h = handler();
  state->setStateFlags(RuntimeState::kQuietRun);
  const StrStoreW file(takeCommandWord(rest));
  const bool existedBefore = h.batchWizardExists();
  h.showBatchWizard(file.isEmpty() ? 0 : 1);
  if (existedBefore || !state->hasStateFlags(RuntimeState::kStartedMinimized)) h.bringBatchWizardToFront(0x81);
  if (!h.batchWizardExists()) return false;
  const char16_t tool = word.size() > 2 ? upper(word[2]) : 0;
  if (tool >= u'1' && tool <= u'9')
    h.setBatchJobTool(tool - u'0');
  else if (tool != u'0')
    h.setBatchJobTool(1);
  const bool openOnly = word.size() > 3 && upper(word[3]) == u'X';
  h.refreshBatchJobSummary();
  if (file.isEmpty()) return false;
  if (h.openTargetList(file) != 0 || openOnly) return false;
  h.startBatchProcessing();
  return true;
}

void importEngineOptions(RuntimeState* state, std::u16string_view& rest) {
  state->setStateFlags(RuntimeState::kQuietRun);
  const std::u16string file = takeCommandWord(rest);
  if (file.empty()) return;
  StrStoreW text(u"Importing VEO file \"");
  text += file.c_str();
  text += u"\".";
  status(text.c_str(), 8);
  const int32_t handle = RuntimeState::editorJobHandleOrNew(state);
  if (QEL.QELSetStringW) QEL.QELSetStringW(handle, qel::kStrImportOptionsFile, file.c_str());
}

// Opens first and every following word as a document; afterOpen goes with each (bit 0: validate).
void openDocuments(std::u16string first, std::u16string_view& rest, uint32_t afterOpen = 0) {
  DeferredCommandHandler& h = handler();
  StrStoreW word(first);
  word.trim(0);
  if (word.isEmpty()) return;
  h.bringMainWindowToFront(1);
  for (;;) {
    StrStoreW name(word);
    fileUrlToWindowsPath(name);
    makeFullPath(name);  // leaves http: and https: addresses alone
    h.openDocument(name, afterOpen);
    const std::u16string next = takeCommandWord(rest);
    if (next.empty()) break;
    word.setString(next.c_str());
  }
}

const char16_t kBrowserModesTip[] =
    u"It is important to know that the integrated web browser operates in one of two modes, browse or preview.\n\n"
    u"In browse mode, you can browse the web and validate the HTML source of the pages (useful for checking ASP and "
    u"PHP pages).\n\nIn preview mode, you can preview how the currently selected document (the one being edited) "
    u"will look. You can toggle the mode from the options button on the browser toolbar. See help for more "
    u"information.";
const char16_t kBrowserDockTip[] =
    u"The integrated web browser can be docked and undocked. Consider undocking it and making it larger for a bigger "
    u"browser window.\n\nOn a multi-monitor system, it can be undocked and moved to another monitor.";

// Carries out one command text; true when the pass ends after it.
bool runCommand(RuntimeState* state, const std::u16string& text, bool fromOutside, QPointer<QWidget>& foreground) {
  DeferredCommandHandler& h = handler();
  std::u16string_view rest(text);
  const std::u16string word = takeCommandWord(rest);
  auto giveBackForeground = [&] {
    if (foreground) foreground->activateWindow();
  };
  if (equalsNoCase(word, u"-LinkCheckMessage")) {
    linkCheckProgress(takeCommandWord(rest));
  } else if (word == u"-SearchNext") {
    h.searchFindAgain();
  } else if (word == u"-1") {
    h.bringMainWindowToFront(1);
    h.openZarerizuzEngineOptions(1);
    giveBackForeground();
  } else if (word == u"-2") {
    h.bringMainWindowToFront(1);
    h.openConfigurationEditor();
    giveBackForeground();
  } else if (word == u"-3") {
    h.showBatchWizard(1);
    if (h.batchWizardExists()) {
      h.bringBatchWizardToFront(0x81);
      h.openBatchWizardOptions();
    }
    giveBackForeground();
  } else if (word == u"-4") {
    h.bringMainWindowToFront(1);
    h.openEditorOptions();
    giveBackForeground();
  } else if (word == u"-6") {
    h.addEditFileAssociations();
  } else if (equalsNoCase(word, u"-BringToFront")) {
    h.bringMainWindowToFront(1);
  } else if (equalsNoCase(word, u"-x")) {
    h.removeShellIntegration();
  } else if (prefixNoCase(word, u"-b")) {
    return batchWizardCommand(state, word, rest);
  } else if (prefixNoCase(word, u"-Quit")) {
    state->setStateFlags(RuntimeState::kQuit | RuntimeState::kQuietRun);
    if (fromOutside) state->quitFromOutside = true;
    return true;
  } else if (word == u"-IFACETIPFLAGRESULTSMESSAGETAB") {
    tip(u"The 'Main' tab (in the Results Window) may not contain all validator messages. Some messages may be in "
        u"other tabs, like the 'Grouped', 'Accessibility', or 'Styles' tab.\n\nTo quickly see all the errors or all "
        u"the warnings, select the 'Errors' or 'Warnings' tab.",
        0x4);
  } else if (equalsNoCase(word, u"-IFACETIPFLAGFULLSCREEN")) {
    tip(u"The editor is starting in full screen mode. Because of this, the window title bar, status bar, and other "
        u"components may not be visible. To toggle full screen mode, select 'View->Full Screen' or press F10.",
        0x20);
  } else if (equalsNoCase(word, u"-IFACETIPFLAGINTEGRATEDBROWSER")) {
    std::mt19937 generator(std::random_device{}());
    const bool first = tipBitSet(0x40) && std::uniform_int_distribution<int>(0, 1)(generator) == 0;
    if (first)
      tip(kBrowserModesTip, 0x40);
    else
      tip(kBrowserDockTip, 0x100);
  } else if (equalsNoCase(word, u"-IFACETIPFLAGPHPSYNTAXCHECK")) {
    if (tipBitSet(0x4000)) {
      StrStoreW text(
          u"PHP syntax checking messages can be included in the validator messages with an optional free "
          u"download.\n\nSee the 'PHP Checker' options page in the 'Zarerizuz Engine Options' or visit the following "
          u"page for more information:\n");
      text += product::kPhpCheckerPage;
      tip(text.c_str(), 0x4000);
    }
  } else if (equalsNoCase(word, u"-PAUSE")) {
    return true;
  } else if (equalsNoCase(word, u"-ShowStartupTips")) {
    showStartupTip(0);
  } else if (equalsNoCase(word, u"-CheckForUpdates")) {
    h.checkForUpdatesNow(0x200000);
    state->clearStateFlags(RuntimeState::kUpdateCheckWanted);
  } else if (equalsNoCase(word, u"-CheckForUpdates2")) {
    h.checkForUpdatesNow(0);
  } else if (equalsNoCase(word, u"-CheckForUpdates3")) {
    h.checkForUpdatesNow(3);
  } else if (equalsNoCase(word, u"-CheckForFileTimeChange")) {
    h.checkFilesChangedOnDisk(100);
  } else if (equalsNoCase(word, u"-EditorOptionsOpenFileTypesPage")) {
    h.showEditorOptions(1);
  } else if (equalsNoCase(word, u"-MaximizeWebBrowserPanelSPX")) {
    h.maximizeWebBrowserPanel();
  } else if (prefixNoCase(word, u"-veofile")) {
    importEngineOptions(state, rest);
  } else if (equalsNoCase(word, u"-FileExit")) {
    h.fileExit();
  } else if (word == u"-o" || word == u"-v") {
    // The shell verbs' "open" and "open and validate": the following words are the documents.
    openDocuments(takeCommandWord(rest), rest, word == u"-v" ? kAfterOpenValidate : 0);
  } else {
    openDocuments(word, rest);
  }
  return false;
}

}  // namespace

void setDeferredCommandHandler(DeferredCommandHandler* h) { gHandler = h; }

std::u16string takeCommandWord(std::u16string_view& text) {
  size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  std::u16string word;
  if (i < text.size() && text[i] == u'"') {
    // A quoted word ends at a quote that is not doubled; a doubled quote stands for one.
    ++i;
    while (i < text.size()) {
      if (text[i] == u'"') {
        if (i + 1 < text.size() && text[i + 1] == u'"') {
          word += u'"';
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      word += text[i++];
    }
  } else {
    const size_t start = i;
    while (i < text.size() && !isSpace(text[i])) ++i;
    word = std::u16string(text.substr(start, i - start));
  }
  text.remove_prefix(i);
  return word;
}

std::u16string quoteCommandWord(std::u16string_view word) {
  std::u16string quoted = u"\"";
  for (char16_t c : word) {
    if (c == u'"') quoted += u'"';
    quoted += c;
  }
  return quoted + u"\"";
}

void processDeferredCommands() {
  EditorApplication* app = editorApplication;
  if (!app || !app->engineState || !app->commandQueueLock) return;
  RuntimeState* state = app->engineState;
  {
    std::unique_lock<std::recursive_mutex> lock(*app->commandQueueLock, std::try_to_lock);
    if (!lock.owns_lock() || state->commandQueue.inarray == 0) return;
  }
  if (BatchWizardState* wizard = batchWizardState();
      wizard && wizard->windowExists() && (wizard->hasJob() || wizard->isRunning()))
    return;
  QPointer<QWidget> foreground = QApplication::activeWindow();
  for (;;) {
    std::u16string text;
    bool fromOutside = false;
    {
      // Each entry is taken out under the lock and carried out without it, so that a dialog shown by
      // a command never keeps another thread from posting.
      std::unique_lock<std::recursive_mutex> lock(*app->commandQueueLock, std::try_to_lock);
      if (!lock.owns_lock()) return;
      StringArrayStoreW& queue = state->commandQueue;
      if (queue.inarray == 0) return;
      const int mark = queue.getItemInt(0, 0);
      fromOutside = mark != -1 && (mark & RuntimeState::kPostFromOutside) != 0;
      text = queue.items[0] ? queue.items[0]->text.toU16String() : std::u16string();
      queue.removeAt(0);
      if (text.empty()) continue;
      if (isBatchWizardBusy()) {
        StringArrayStoreW* held = batchWizardState()->heldCommands();
        if (held && held->findStringEx(text.c_str(), StringArrayStoreW::kFindCaseSensitive) == 0) {
          int index = -1;
          held->addStringEx2(text.c_str(), StringArrayStoreW::kPtrText, &index,
                             StringArrayStoreW::kAddAtEnd | StringArrayStoreW::kAddNoMaxCount);
          if (fromOutside && index >= 0) held->setItemInt(unsigned(index), 0, RuntimeState::kPostFromOutside);
        }
        continue;
      }
    }
    if (runCommand(state, text, fromOutside, foreground)) return;
  }
}
