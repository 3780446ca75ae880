// A seeded random run over the main window's commands: typed text and keys, menu items, tab
// changes with the mouse, drops of open and new files, closes (the middle mouse button, File >
// Close, Close All) and reopens, text tools and their undo, the split view; every box gets a random
// answer among its buttons (Save, Don't Save, Cancel...), the save dialog a new name or a cancel,
// and any other modal window is closed. After every step each tab of both strips names an open
// document, each view shows an open document's text, and every file the step wrote holds what its
// editor held in its encoding. Under the sanitizers a freed document touched ends the run.
//
// ORVANE_RANDOM_RUN_SEEDS (e.g. "7,8,9") and ORVANE_RANDOM_RUN_STEPS choose other runs; a failure
// names its seed and step, and the same seed repeats the same run.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/appservices.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "core/codepages.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/filechooser.h"
#include "editor/mainwindow.h"
#include "tests/editor/startedwindow.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

using Random = std::mt19937_64;  // the same sequence on every platform

size_t pick(Random& random, size_t n) { return n ? size_t(random() % n) : 0; }

// Every box gets an answer among the buttons it shows.
class RandomBoxes : public MessageBoxPresenter {
 public:
  explicit RandomBoxes(Random& random) : random_(random) { setMessageBoxPresenter(this); }
  ~RandomBoxes() override { setMessageBoxPresenter(nullptr); }
  int count = 0;
  int present(QWidget*, const char16_t* content, const char16_t* caption, unsigned type, const char16_t* instruction,
              MessageBoxRequest* request) override {
    ++count;
    // The buttons as the box shows them: Save, Don't Save, Save All, Cancel and the like.
    const MessageBoxModel model = buildMessageBoxModel(content, caption, type, instruction, request);
    if (model.buttons.empty()) return mb::kIdOk;
    return model.buttons[pick(random_, model.buttons.size())].id;
  }

 private:
  Random& random_;
};

// The open and save dialogs: files of the run's folder, new names to save under, or a cancel.
class RandomChooser : public FileChooser {
 public:
  RandomChooser(Random& random, fs::path folder, std::vector<fs::path> pool)
      : random_(random), folder_(std::move(folder)), pool_(std::move(pool)) {}
  bool chooseOpen(QFileDialog*, const FileDialogSetup&, FileDialogAnswer& answer) override {
    if (pick(random_, 4) == 0) return false;
    const size_t n = 1 + pick(random_, 2);
    for (size_t i = 0; i < n; ++i) answer.files.push_back(pool_[pick(random_, pool_.size())].u16string());
    return true;
  }
  bool chooseSave(QFileDialog*, const FileDialogSetup&, FileDialogAnswer& answer) override {
    if (pick(random_, 4) == 0) return false;
    answer.files = {(folder_ / ("saved-" + std::to_string(++saved_) + ".html")).u16string()};
    answer.filterIndex = 1;
    return true;
  }
  bool chooseFolder(QWidget*, const FileDialogSetup&, std::u16string&) override { return false; }

 private:
  Random& random_;
  fs::path folder_;
  std::vector<fs::path> pool_;
  int saved_ = 0;
};

// The bytes a save of the document writes: its text in its code page, after the mark it keeps.
std::string expectedBytes(const Document* document) {
  const EditDocument* text = document->editDocument;
  std::string out;
  if (!encodeCodePage(text->codePage(), text->text(), out)) return "<unknown code page>";
  if (text->hasPreamble() && text->codePage() == 65001) out.insert(0, "\xEF\xBB\xBF");
  return out;
}

std::vector<int> seedsToRun() {
  std::vector<int> seeds;
  if (const char* list = std::getenv("ORVANE_RANDOM_RUN_SEEDS")) {
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
      if (!item.empty()) seeds.push_back(std::stoi(item));
  }
  if (seeds.empty()) seeds = {1, 2, 3};
  return seeds;
}

int stepsPerRun() {
  const char* steps = std::getenv("ORVANE_RANDOM_RUN_STEPS");
  return steps && std::atoi(steps) > 0 ? std::atoi(steps) : 400;
}

class RandomRun : public StartedWindowSuite<MainWindow> {
 protected:
  void SetUp() override {
    window->CloseALLFiles(0x2 | 0x8);
    window->tabsReady = true;
    MainWindow::tabSelectionDepth = 0;
    appSettings()->Flags2V45 &= ~0x2u;  // no validation on opening
    window->setAcceptDrops(true);
  }
  void TearDown() override {
    window->CloseALLFiles(0x2 | 0x8);
    if (appSettings()->Flags40 & 0x8000) window->ViewSplitViewClick();
  }

  AppOwnedList* openDocuments() { return app->engineState->openDocuments; }
  std::vector<Document*> documents() {
    std::vector<Document*> out;
    for (uint32_t i = 0; i < openDocuments()->inarray; ++i)
      if (auto* document = dynamic_cast<Document*>(openDocuments()->items[i])) out.push_back(document);
    return out;
  }
  std::vector<QTabBar*> strips() { return {window->primaryTabs, window->secondaryTabs}; }

  // The tabs and views name open documents only; empty when they do.
  std::string tabFault() {
    const std::vector<Document*> open = documents();
    const std::set<Document*> openSet(open.begin(), open.end());
    for (QTabBar* tabs : strips()) {
      if (size_t(tabs->count()) != open.size())
        return tabs->objectName().toStdString() + " has " + std::to_string(tabs->count()) + " tabs for " +
               std::to_string(open.size()) + " documents";
      std::set<Document*> seen;
      for (int i = 0; i < tabs->count(); ++i) {
        Document* document = tabDocument(tabs, i);
        if (!document || !openSet.count(document))
          return tabs->objectName().toStdString() + " tab " + std::to_string(i) + " names no open document";
        seen.insert(document);
      }
      if (seen.size() != open.size()) return tabs->objectName().toStdString() + " shows a document twice";
    }
    for (EditView* view : {window->primaryView, window->secondaryView}) {
      EditDocument* shown = view->editDocument();
      if (!shown || shown == window->MasterEditDocument) continue;
      bool owned = false;
      for (Document* document : open) owned = owned || document->editDocument == shown;
      if (!owned) return view->objectName().toStdString() + " shows a text no open document owns";
    }
    return {};
  }

  // What each open document would write now, by path (an untitled document under an empty path:
  // a close or a Save As may give it a name).
  std::multimap<fs::path, std::string> wouldWrite() {
    std::multimap<fs::path, std::string> out;
    for (Document* document : documents())
      if (document->editDocument)
        out.emplace(document->hasFilePath ? fs::path(document->filePath.toU16String()) : fs::path(),
                    expectedBytes(document));
    return out;
  }
  static bool holds(const std::multimap<fs::path, std::string>& held, const fs::path& path, const std::string& bytes) {
    for (const fs::path& key : {path, fs::path()}) {
      const auto [from, to] = held.equal_range(key);
      for (auto it = from; it != to; ++it)
        if (it->second == bytes) return true;
    }
    return false;
  }
  std::map<fs::path, std::string> filesOnDisk() {
    std::map<fs::path, std::string> out;
    for (const auto& entry : fs::directory_iterator(dir.path()))
      if (entry.is_regular_file()) out[entry.path()] = readFileBytes(entry.path());
    return out;
  }

  QAction* action(const char* name) { return window->findChild<QAction*>(QString::fromLatin1(name)); }
  EditView* activeView() {
    if (window->secondaryView->isVisible() && window->secondaryView->hasFocus()) return window->secondaryView;
    return window->primaryView;
  }

  // The engine answers a text tool with the current text in the case asked for.
  void scriptTool(bool upper) {
    FakeEngine& engine = *started->engine;
    app->engineState->editorJobHandle = 9;
    Document* current = window->currentDocument();
    QStringList lines;
    if (current && current->editDocument)
      lines = QString::fromStdU16String(current->editDocument->text()).split(QLatin1Char('\n'));
    engine.answerOnly("QELGetNewHandle", FakeEngine::kAny, 4);
    engine.answerOnly("QELSetInteger", FakeEngine::kAny, 0);
    engine.answerOnly("QELSetStringW", FakeEngine::kAny, 0);
    engine.answerOnly("QELSetFlag", FakeEngine::kAny, 0);
    engine.answerOnly("QELFreeHandle", FakeEngine::kAny, 0);
    engine.answerOnly("QELRunJob", FakeEngine::kAny, 6);
    engine.answerOnly("QELGetFlag", qel::kFlagsToolOutput, 0);
    engine.answerOnly("QELGetFlag", qel::kFlagsToolStatus, 0);
    engine.answerOnly("QELGetIntegerEZ", 6002, int(lines.size()));
    engine.answerOnly("QELGetIntegerEZ", 6023, -1);
    engine.forgetAnswers("QELGetString2W", 12000);
    for (const QString& line : lines)
      engine.answerText("QELGetString2W", 12000, (upper ? line.toUpper() : line.toLower()).toStdU16String());
  }

  void drop(const std::vector<fs::path>& files) {
    QMimeData data;
    QList<QUrl> urls;
    for (const auto& file : files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    data.setUrls(urls);
    QWidget* target = window->primaryView->viewport();
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent event(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
  }

  // Key presses carrying the text, as a keyboard layout delivers characters without a key of their own.
  static void typeText(QWidget* target, const QString& text) {
    for (const QChar c : text) {
      if (c.unicode() < 0x80) {
        QTest::keyClick(target, c.toLatin1());
        continue;
      }
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(target, &press);
      QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(target, &release);
    }
  }

  void clickTab(QTabBar* tabs, int index, Qt::MouseButton button) {
    if (!tabs->isVisible() || index >= tabs->count()) return;
    const QRect rect = tabs->tabRect(index);
    if (rect.isEmpty()) return;
    QTest::mouseClick(tabs, button, Qt::NoModifier, rect.center());
  }

  void openPoolFile(const fs::path& path) {
    NewFileTabRequest request;  // as File > Open and the recent files list open a file
    request.codePage = -1;
    request.hasFileName = true;
    request.fileName = path.u16string();
    window->AddNewFileTab(&request);
  }

  // One random step; its name for the failure message.
  std::string step(Random& random, const std::vector<fs::path>& pool) {
    static const char* const kCommands[] = {
        "FileNew",        "FileClose",       "FileCloseAll",          "FileSave",
        "FileSaveAs",     "FileSaveAll",     "FileReload",            "FileOpen",
        "EditUndo",       "EditRedo",        "EditCut",               "EditCopy",
        "EditPaste",      "EditSelectAll",   "EditDeleteLine",        "EditDuplicateLine",
        "EditUndoLastMajorChange", "EditRedoLastMajorChange", "ToolsLowercase", "ToolsUppercase",
        "ViewNextDocument", "ViewPreviousDocument", "ViewFirstDocument", "ViewSplitView"};
    static const char16_t* const kTexts[] = {u"<p>", u"</p>", u"text ", u"café ", u"日本語", u"\u2014", u"x", u"&amp;"};
    switch (pick(random, 10)) {
      case 0:
      case 1: {
        EditView* view = activeView();
        std::u16string text;
        for (size_t n = 1 + pick(random, 3); n > 0; --n) text += kTexts[pick(random, std::size(kTexts))];
        view->setFocus();
        typeText(view, QString::fromStdU16String(text));
        return "type";
      }
      case 2: {
        static const std::pair<Qt::Key, Qt::KeyboardModifiers> kKeys[] = {
            {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Backspace, Qt::NoModifier}, {Qt::Key_Delete, Qt::NoModifier},
            {Qt::Key_Left, Qt::NoModifier},   {Qt::Key_Up, Qt::NoModifier},        {Qt::Key_End, Qt::NoModifier},
            {Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_Y, Qt::ControlModifier},
            {Qt::Key_Tab, Qt::ControlModifier}};
        const auto& key = kKeys[pick(random, std::size(kKeys))];
        EditView* view = activeView();
        view->setFocus();
        QTest::keyClick(view, key.first, key.second);
        return "key " + QKeySequence(key.first | key.second).toString().toStdString();
      }
      case 3:
      case 4: {
        const char* name = kCommands[pick(random, std::size(kCommands))];
        if (QString::fromLatin1(name).startsWith(QLatin1String("Tools"))) scriptTool(name[5] == 'U');
        QAction* item = action(name);
        if (item && item->isEnabled()) item->trigger();
        return std::string("command ") + name;
      }
      case 5: {
        QTabBar* tabs = strips()[pick(random, 2)];
        clickTab(tabs, int(pick(random, size_t(std::max(tabs->count(), 1)))), Qt::LeftButton);
        return "tab " + tabs->objectName().toStdString();
      }
      case 6: {
        std::vector<fs::path> files;
        for (size_t n = 1 + pick(random, 3); n > 0; --n) files.push_back(pool[pick(random, pool.size())]);
        drop(files);
        return "drop " + std::to_string(files.size());
      }
      case 7: {
        QTabBar* tabs = strips()[pick(random, 2)];
        clickTab(tabs, int(pick(random, size_t(std::max(tabs->count(), 1)))), Qt::MiddleButton);
        return "middle click";
      }
      case 8:
        openPoolFile(pool[pick(random, pool.size())]);
        return "reopen";
      default:
        if (window->secondaryView->isVisible() && pick(random, 2)) {
          window->secondaryView->setFocus();
          return "focus second view";
        }
        window->primaryView->setFocus();
        window->idlePass();
        return "idle";
    }
  }

  TempDir dir;
};

TEST_F(RandomRun, SeededRunsEndCleanAndSaveWhatTheEditorHeld) {
  const int steps = stepsPerRun();
  for (const int seed : seedsToRun()) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Random random{uint64_t(seed)};
    window->CloseALLFiles(0x2 | 0x8);
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
    std::vector<fs::path> pool;
    const std::pair<const char*, const char*> kFiles[] = {
        {"a.html", "<p>alpha</p>\n"},
        {"b.html", "<meta charset=\"utf-8\">\n<p>b\xC3\xA9ta</p>\n"},
        {"c.css", "p { color: red }\n"},
        {"d.html", "<!DOCTYPE html>\n<title>d</title>\n<p>delta\n"},
        {"e.js", "var e = 1;\n"}};
    for (const auto& [name, bytes] : kFiles) {
      writeFileBytes(dir.path() / name, bytes);
      pool.push_back(dir.path() / name);
    }
    RandomBoxes boxes(random);
    window->fileChooser = std::make_unique<RandomChooser>(random, dir.path(), pool);
    // Any other modal window (a dialog a command opens) is closed as Cancel.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
      if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
    });
    closer.start(20);
    openPoolFile(pool[0]);
    for (int i = 0; i < steps; ++i) {
      const std::multimap<fs::path, std::string> before = wouldWrite();
      const std::map<fs::path, std::string> diskBefore = filesOnDisk();
      const std::string name = step(random, pool);
      QCoreApplication::processEvents();
      const std::string where = "step " + std::to_string(i) + " (" + name + ")";
      const std::string fault = tabFault();
      ASSERT_TRUE(fault.empty()) << where << ": " << fault;
      const std::multimap<fs::path, std::string> after = wouldWrite();
      for (const auto& [path, bytes] : filesOnDisk()) {
        const auto old = diskBefore.find(path);
        if (old != diskBefore.end() && old->second == bytes) continue;  // not written by this step
        // Written by this step: the text of its editor before or after the step (a close saves
        // and then goes; a Save As gives an untitled document its name).
        std::string editors;
        for (const auto& [key, text] : after)
          if (key == path) editors += " \"" + text + "\"";
        ASSERT_TRUE(holds(before, path, bytes) || holds(after, path, bytes))
            << where << ": " << path << " holds " << bytes.size() << " bytes \"" << bytes
            << "\" where its editor held" << editors;
      }
    }
    closer.stop();
    window->fileChooser = std::make_unique<FileChooser>();
    std::cout << "seed " << seed << ": " << steps << " steps, " << boxes.count << " boxes answered, "
              << openDocuments()->inarray << " documents open at the end\n";
  }
}

}  // namespace
}  // namespace orvane::test
