// A seeded random run over the main window as a user drives it: typed text and keys, every enabled
// item of the menu bars reached through its menus (the Batch Wizard's too, once it is open), the
// pop-up menus of the window's controls, tab changes with the mouse, drops, closes with the middle
// mouse button, reopens, and files changed on disk by another program. Every box and dialog is drawn
// and answered as a user answers it: a click on one of its buttons, Escape, or its close button; the
// open and save dialogs answer with the run's files, new names or a cancel. Each run ends by
// closing the window.
//
// After every step:
// - each tab of both strips names an open document, and each view shows an open document's text;
// - every file the step wrote holds what its editor held in its encoding;
// - each document holds a text it has held since it was opened or reloaded: Undo and Redo only go
//   back and forth over the document's own history, and never before the text it was opened with;
// - a question backed out of (Escape, the close button) did not happen: no save after "Save
//   Changes?", no overwrite, no undo after "Undo?", no reload after "Reload Document?";
// - no "Reload Document?" is asked inside a "Save Changes?" or "Overwrite Changes?" still open: the
//   text the user chose to keep there is what the file holds.
// Under the sanitizers a freed object touched ends the run.
//
// ORVANE_RANDOM_RUN_SEEDS (e.g. "7,8,9") and ORVANE_RANDOM_RUN_STEPS choose other runs; a failure
// names its seed, its step and the answers the step gave. The same seed repeats the same choices;
// what the program does on its own clock (the throttled look at files changed on disk, the idle
// passes, the Batch Wizard's threads) may meet them at other steps.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <Qsci/qsciscintillabase.h>

#include <sys/stat.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/appservices.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/taskdialog.h"
#include "batch/ui/batchwizardwindow.h"
#include "core/codepages.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/inserters.h"
#include "editor/documenttabbar.h"
#include "editor/dropwindow.h"
#include "editor/filechooser.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/stallwatch.h"
#include "tests/support/keyboardfocus.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

using Random = std::mt19937_64;  // the same sequence on every platform

size_t pick(Random& random, size_t n) { return n ? size_t(random() % n) : 0; }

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

// The items a run never picks from a menu: leaving the program belongs to the run's end.
bool leftAlone(const QAction* item) {
  static const std::set<QString> kNames = {QStringLiteral("FileExit")};
  return kNames.count(item->objectName()) > 0;
}

// The items of a menu a user can pick: shown, enabled, not a separator.
std::vector<QAction*> pickable(QWidget* menu) {
  std::vector<QAction*> out;
  for (QAction* item : menu->actions())
    if (!item->isSeparator() && item->isVisible() && item->isEnabled() && !leftAlone(item)) out.push_back(item);
  return out;
}

// Answers the windows the steps open, as they show: a box or dialog gets a click on one of its
// buttons, Escape or its close button; a pop-up menu an item or a close. Each answer is posted, so
// that a window the answer opens in turn is answered as well.
class Answerer : public QObject {
 public:
  struct Answer {
    bool box = false;       // a message box (else another dialog)
    bool question = false;  // a box with more than one button
    bool backedOut = false; // Escape or the close button
    std::shared_ptr<bool> ignored = std::make_shared<bool>(false);  // the window stayed open
    std::string title;      // the window's title
    std::string text;
    std::vector<std::string> beneath;  // the titles of the other boxes open under it
  };

  explicit Answerer(Random& random) : random_(random) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { answerNow(); });
    timer_.start();
  }
  std::vector<Answer> answers;  // this step's
  int boxes = 0, dialogs = 0, menus = 0;
  std::set<std::string> reached;  // the menu items picked, by name
  bool decisive = false;          // boxes get an answer that goes on, not a back-out

  // Picks an item of an open pop-up menu and triggers it once the menus are closed; submenus open
  // in turn. False when the menu offered nothing.
  bool pickFromMenu(QMenu* menu, std::string* named = nullptr) {
    ++menus;
    std::vector<QMenu*> opened{menu};
    for (int depth = 0; depth < 8; ++depth) {
      const std::vector<QAction*> items = pickable(opened.back());
      if (items.empty() || pick(random_, 12) == 0) break;  // nothing to pick, or the user backs out
      QAction* item = items[pick(random_, items.size())];
      if (QMenu* sub = item->menu()) {
        sub->popup(opened.back()->mapToGlobal(QPoint(10, 10)));
        opened.push_back(sub);
        continue;
      }
      for (auto it = opened.rbegin(); it != opened.rend(); ++it) (*it)->hide();
      const std::string name =
          item->objectName().isEmpty() ? item->text().toStdString() : item->objectName().toStdString();
      reached.insert(name);
      if (named) *named = name;
      QPointer<QAction> target(item);
      QTimer::singleShot(0, [target] {
        if (target && target->isEnabled()) target->trigger();
      });
      return true;
    }
    for (auto it = opened.rbegin(); it != opened.rend(); ++it) (*it)->hide();
    return false;
  }

 private:
  void answerNow() {
    if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      if (!popup->isVisible()) return;
      pickFromMenu(popup);
      return;
    }
    if (QWidget* other = QApplication::activePopupWidget()) {
      other->close();
      return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || pending_.count(modal)) return;
    auto* dialog = qobject_cast<QDialog*>(modal);
    auto* box = dynamic_cast<TaskDialog*>(modal);
    std::vector<QAbstractButton*> buttons;
    for (QAbstractButton* button : modal->findChildren<QAbstractButton*>())
      if (button->isVisible() && button->isEnabled() && (qobject_cast<QPushButton*>(button) || box))
        buttons.push_back(button);
    Answer answer;
    answer.title = modal->windowTitle().toStdString();
    for (QWidget* other : QApplication::topLevelWidgets())
      if (other != modal && other->isVisible() && dynamic_cast<TaskDialog*>(other))
        answer.beneath.push_back(other->windowTitle().toStdString());
    answer.box = box != nullptr;
    answer.question = box && buttons.size() > 1;
    const std::string name = modal->objectName().toStdString() + " \"" + modal->windowTitle().toStdString() + "\"";
    int& clicks = clicks_[modal];
    // A dialog's buttons may keep it open (Find Next, Apply, a page's own buttons): after a few,
    // the user leaves it.
    size_t choice = pick(random_, buttons.size() + 2);
    if (decisive && box) {
      // The user who means to leave: "Don't Save" and the like, else any button but Cancel.
      size_t dont = buttons.size(), other = buttons.size();
      for (size_t i = 0; i < buttons.size(); ++i) {
        const QString caption = buttons[i]->text();
        if (caption.contains(QStringLiteral("n't")) && dont == buttons.size()) dont = i;
        if (!caption.contains(QStringLiteral("Cancel")) && other == buttons.size()) other = i;
      }
      if (dont < buttons.size()) choice = dont;
      else if (other < buttons.size()) choice = other;
    }
    QPointer<QWidget> target(modal);
    QWidget* const raw = modal;
    pending_.insert(raw);
    if (choice < buttons.size() && (box || clicks < 4)) {
      ++clicks;
      QPointer<QAbstractButton> button(buttons[choice]);
      answer.text = name + " [" + button->text().toStdString() + "]";
      QTimer::singleShot(0, this, [this, button, target, raw] {
        pending_.erase(raw);
        if (button && button->isVisible() && button->isEnabled()) button->click();
      });
    } else if (choice == buttons.size() || (choice < buttons.size() && clicks % 2 == 0)) {
      answer.backedOut = true;
      answer.text = name + " [Escape]";
      QTimer::singleShot(0, this, [this, target, raw, ignored = answer.ignored] {
        pending_.erase(raw);
        if (target && target->isVisible()) QTest::keyClick(target, Qt::Key_Escape);
        *ignored = target && target->isVisible();
      });
    } else {
      answer.backedOut = true;
      answer.text = name + " [close button]";
      QTimer::singleShot(0, this, [this, target, raw, ignored = answer.ignored] {
        pending_.erase(raw);
        if (target && target->isVisible()) target->close();
        *ignored = target && target->isVisible();
      });
    }
    if (box) ++boxes;
    else if (dialog) ++dialogs;
    answers.push_back(answer);
  }

  Random& random_;
  QTimer timer_;
  std::map<QWidget*, int> clicks_;
  std::set<QWidget*> pending_;
};

// The bytes a save of the document writes: its text in its code page, after the mark it keeps.
std::string expectedBytes(const Document* document, int codePage, bool preamble) {
  const EditDocument* text = document->editDocument;
  std::string out;
  if (!encodeCodePage(codePage, text->text(), out)) return "<unknown code page>";
  if (preamble && codePage == 65001) out.insert(0, "\xEF\xBB\xBF");
  return out;
}
std::string expectedBytes(const Document* document) {
  return expectedBytes(document, document->editDocument->codePage(), document->editDocument->hasPreamble());
}
// Every form a write of the document may take: in the code page its text was read in, or in the
// one chosen for it since (File > Save a Copy writes in the document's own).
std::set<std::string> bytesWritable(const Document* document) {
  std::set<std::string> out{expectedBytes(document)};
  out.insert(expectedBytes(document, document->codePage, document->usePreamble));
  if (document->saveCodePage >= 0)
    out.insert(expectedBytes(document, document->saveCodePage, document->saveUsePreamble));
  return out;
}

// The texts a document has held since it was opened or reloaded, and whether Undo and Redo kept to
// them. The document tells its carrier of an edit just before it is made (the notice the program
// itself asks for), so the text read then is one the document held; the text an undo or a redo left
// is checked at the next edit, or at the step's end.
class History : public QObject {
 public:
  explicit History(EditDocument* text) : text_(text) {
    held_.insert(text->text());
    QObject::connect(text->carrier(), &QsciScintillaBase::SCN_MODIFIED, this,
                     [this](int, int type, const char*, int, int, int, int, int, int, int) {
                       constexpr int kBefore =
                           QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE;
                       constexpr int kBack = QsciScintillaBase::SC_PERFORMED_UNDO | QsciScintillaBase::SC_PERFORMED_REDO;
                       if (!(type & kBefore) || !text_) return;
                       take(text_->text());
                       back_ = (type & kBack) != 0;
                     });
  }
  // At a step's end: the text an undo or a redo left is one the document held; another edit's
  // text is held from now on. False with the first text Undo or Redo reached that it never held.
  bool settle(const std::u16string& now) {
    take(now);
    back_ = false;
    return !strayedAway_;
  }
  const std::u16string& strayed() const { return strayed_; }
  // A reload, or a history emptied: only what comes from here on is reachable.
  void restartAt(const std::u16string& text) { held_ = {text}; }
  bool alive() const { return !text_.isNull(); }

 private:
  void take(const std::u16string& text) {
    if (back_ && !strayedAway_ && !held_.count(text)) {
      strayedAway_ = true;
      strayed_ = text;
    }
    held_.insert(text);
  }

  QPointer<EditDocument> text_;
  std::unordered_set<std::u16string> held_;
  bool back_ = false;  // the last edit was an undo or a redo
  bool strayedAway_ = false;
  std::u16string strayed_;
};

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

int64_t modificationTimeOf(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return -1;
  return int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

class RandomRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    installDocumentLayer();
    installDragDropWindows();
    installBatchWizardWindow();
  }

  // One seed: a window of its own, the steps, and the window closed at the end.
  void runSeed(int seed, int steps);

  AppOwnedList* openDocuments() { return app->engineState->openDocuments; }
  std::vector<Document*> documents() {
    std::vector<Document*> out;
    for (uint32_t i = 0; openDocuments() && i < openDocuments()->inarray; ++i)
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
        for (const std::string& bytes : bytesWritable(document))
          out.emplace(document->hasFilePath ? fs::path(document->filePath.toU16String()) : fs::path(), bytes);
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
  static bool holdsAnywhere(const std::multimap<fs::path, std::string>& held, const std::string& bytes) {
    for (const auto& [path, text] : held)
      if (text == bytes) return true;
    return false;
  }
  struct OnDisk {
    std::string bytes;
    int64_t time = -1;
  };
  std::map<fs::path, OnDisk> filesOnDisk() {
    std::map<fs::path, OnDisk> out;
    for (const auto& entry : fs::directory_iterator(dir.path()))
      if (entry.is_regular_file()) out[entry.path()] = {readFileBytes(entry.path()), modificationTimeOf(entry.path())};
    return out;
  }

  // The state the oracle compares across a step.
  struct Snapshot {
    std::multimap<fs::path, std::string> wouldWrite;
    std::map<fs::path, OnDisk> disk;
    std::map<EditDocument*, std::u16string> texts;
    std::map<EditDocument*, bool> modified;
    std::map<EditDocument*, int64_t> fileTimes;
  };
  Snapshot snapshot() {
    Snapshot s{wouldWrite(), filesOnDisk(), {}, {}, {}};
    for (Document* document : documents()) {
      if (!document->editDocument) continue;
      // Each document's history is followed from the first time the run sees it.
      auto& history = histories[document->editDocument];
      if (!history || !history->alive()) history = std::make_unique<History>(document->editDocument);
      s.texts[document->editDocument] = document->editDocument->text();
      s.modified[document->editDocument] = document->editDocument->modified();
      s.fileTimes[document->editDocument] = document->fileTime;
    }
    return s;
  }
  // The answers the step gave, for a failure message.
  std::string answered() const {
    std::string out;
    for (const Answerer::Answer& answer : answerer->answers) out += "\n  answered " + answer.text;
    return out;
  }
  // Empty when the step kept the rules; else what it broke.
  std::string stepFault(const Snapshot& before, const fs::path& touched, const std::string& stepName);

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
    window->windowTabs().addNewFileTab(&request);
  }

  // The menu bars of the shown windows: the main window's, and the Batch Wizard's once it is open.
  std::vector<QMenuBar*> menuBars() {
    std::vector<QMenuBar*> out{window->menuBar()};
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top != window && top->isVisible() && !top->isModal())
        for (QMenuBar* bar : top->findChildren<QMenuBar*>())
          if (bar->isVisible()) out.push_back(bar);
    return out;
  }

  // An item of a menu bar, reached by opening its menu and its submenus.
  std::string menuStep(Random& random) {
    const std::vector<QMenuBar*> bars = menuBars();
    QMenuBar* bar = bars[pick(random, bars.size())];
    std::vector<QMenu*> tops;
    for (QAction* item : bar->actions())
      if (item->menu() && item->isVisible() && item->isEnabled()) tops.push_back(item->menu());
    if (tops.empty()) return "menu bar without menus";
    QMenu* menu = tops[pick(random, tops.size())];
    menu->popup(bar->mapToGlobal(QPoint(10, bar->height())));
    std::string named;
    answerer->pickFromMenu(menu, &named);
    if (named == "ToolsUppercase" || named == "ToolsLowercase") scriptTool(named == "ToolsUppercase");
    return "menu " + bar->window()->objectName().toStdString() + " > " + menu->objectName().toStdString() + " > " +
           (named.empty() ? "(closed)" : named);
  }

  // The pop-up menu of a shown control of the window, asked for as the menu key asks for it.
  std::string popupStep(Random& random) {
    std::vector<QWidget*> controls;
    for (QWidget* control : window->findChildren<QWidget*>())
      if (control->isVisible() && control->contextMenuPolicy() == Qt::CustomContextMenu) controls.push_back(control);
    if (controls.empty()) return "no pop-up menu";
    QWidget* control = controls[pick(random, controls.size())];
    QContextMenuEvent event(QContextMenuEvent::Keyboard, control->rect().center(),
                            control->mapToGlobal(control->rect().center()));
    QCoreApplication::sendEvent(control, &event);
    std::string named;
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) answerer->pickFromMenu(menu, &named);
    return "pop-up of " + control->objectName().toStdString() + " > " + (named.empty() ? "(closed)" : named);
  }

  // One random step; its name for the failure message. touched: a file changed by another program.
  std::string step(Random& random, const std::vector<fs::path>& pool, fs::path& touched) {
    static const char16_t* const kTexts[] = {u"<p>", u"</p>", u"text ", u"café ", u"日本語", u"\u2014", u"x", u"&amp;"};
    switch (pick(random, 16)) {
      case 0:
      case 1:
      case 2: {
        EditView* view = activeView();
        std::u16string text;
        for (size_t n = 1 + pick(random, 3); n > 0; --n) text += kTexts[pick(random, std::size(kTexts))];
        view->setFocus();
        typeText(view, QString::fromStdU16String(text));
        return "type";
      }
      case 3:
      case 4: {
        static const std::pair<Qt::Key, Qt::KeyboardModifiers> kKeys[] = {
            {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Backspace, Qt::NoModifier}, {Qt::Key_Delete, Qt::NoModifier},
            {Qt::Key_Left, Qt::NoModifier},   {Qt::Key_Up, Qt::NoModifier},        {Qt::Key_End, Qt::NoModifier},
            {Qt::Key_Home, Qt::ControlModifier}, {Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_Y, Qt::ControlModifier},
            {Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_S, Qt::ControlModifier}, {Qt::Key_A, Qt::ControlModifier},
            {Qt::Key_Tab, Qt::ControlModifier}};
        const auto& key = kKeys[pick(random, std::size(kKeys))];
        EditView* view = activeView();
        view->setFocus();
        QTest::keyClick(view, key.first, key.second);
        return "key " + QKeySequence(key.first | key.second).toString().toStdString();
      }
      case 5:
      case 6:
      case 7:
      case 8:
        return menuStep(random);
      case 9:
        return popupStep(random);
      case 10: {
        QTabBar* tabs = strips()[pick(random, 2)];
        clickTab(tabs, int(pick(random, size_t(std::max(tabs->count(), 1)))), Qt::LeftButton);
        return "tab " + tabs->objectName().toStdString();
      }
      case 11: {
        std::vector<fs::path> files;
        for (size_t n = 1 + pick(random, 3); n > 0; --n) files.push_back(pool[pick(random, pool.size())]);
        drop(files);
        return "drop " + std::to_string(files.size());
      }
      case 12: {
        QTabBar* tabs = strips()[pick(random, 2)];
        clickTab(tabs, int(pick(random, size_t(std::max(tabs->count(), 1)))), Qt::MiddleButton);
        return "middle click";
      }
      case 13:
        openPoolFile(pool[pick(random, pool.size())]);
        return "reopen";
      case 14: {
        // Another program adds a line to a file of the run.
        touched = pool[pick(random, pool.size())];
        writeFileBytes(touched, readFileBytes(touched) + "<p>added elsewhere</p>\n");
        return "file changed on disk: " + touched.filename().string();
      }
      default:
        if (window->secondaryView->isVisible() && pick(random, 2)) {
          window->secondaryView->setFocus();
          return "focus second view";
        }
        window->primaryView->setFocus();
        window->idlePass().run();
        return "idle";
    }
  }

  TempDir dir;
  std::unique_ptr<StartedWindow<MainWindow>> started;
  EditorApplication* app = nullptr;
  MainWindow* window = nullptr;
  std::unique_ptr<Answerer> answerer;
  std::map<EditDocument*, std::unique_ptr<History>> histories;
  StallWatch* watch = nullptr;
};

std::string RandomRun::stepFault(const Snapshot& before, const fs::path& touched, const std::string& stepName) {
  if (std::string fault = tabFault(); !fault.empty()) return fault;
  const Snapshot after = snapshot();
  // Files written by the step hold the text of their editor before or after the step (a close
  // saves and then goes; a Save As gives an untitled document its name).
  std::set<fs::path> written, writtenLists;
  for (const auto& [path, now] : after.disk) {
    if (path == touched) continue;
    const auto old = before.disk.find(path);
    if (old != before.disk.end() && old->second.time == now.time && old->second.bytes == now.bytes) continue;
    // The Batch Wizard saves its target list through the same save dialog.
    if (now.bytes.find("<qelbatchwizardtargetlist") != std::string::npos) {
      writtenLists.insert(path);
      continue;
    }
    written.insert(path);
    if (holds(before.wouldWrite, path, now.bytes) || holds(after.wouldWrite, path, now.bytes)) continue;
    // A new file (Save a Copy) holds the text of one of the documents.
    if (old == before.disk.end() && (holdsAnywhere(before.wouldWrite, now.bytes) || holdsAnywhere(after.wouldWrite, now.bytes)))
      continue;
    std::string editors;
    for (const auto& [key, text] : after.wouldWrite)
      if (key == path) editors += " \"" + text + "\"";
    std::ostringstream out;
    out << path << " holds " << now.bytes.size() << " bytes \"" << now.bytes << "\" where its editor held" << editors;
    return out.str();
  }
  // Each document's history: new documents and reloads start one; an emptied history restarts it.
  std::vector<std::string> reloadedNames;
  // A text out of the open list lives on with its history (Undo Last Major Change brings back the
  // document a tool replaced); only a text that went ends its history.
  for (auto it = histories.begin(); it != histories.end();)
    it = it->second->alive() ? std::next(it) : histories.erase(it);
  for (Document* document : documents()) {
    EditDocument* text = document->editDocument;
    if (!text) continue;
    const std::u16string& now = after.texts.at(text);
    auto found = histories.find(text);
    if (found == histories.end()) {
      histories[text] = std::make_unique<History>(text);
      continue;
    }
    // Read again from its unchanged file: a reload (a save writes the file, so its time moves).
    const fs::path path = document->hasFilePath ? fs::path(document->filePath.toU16String()) : fs::path();
    const auto disk = after.disk.find(path);
    const auto diskBefore = before.disk.find(path);
    const bool reloaded = document->hasFilePath && before.fileTimes.count(text) && before.fileTimes.at(text) != document->fileTime &&
                          disk != after.disk.end() && diskBefore != before.disk.end() &&
                          diskBefore->second.time == disk->second.time && expectedBytes(document) == disk->second.bytes;
    if (!found->second->settle(now)) {
      const std::u16string& strayed = found->second->strayed();
      std::ostringstream out;
      out << (document->hasFilePath ? path.string() : std::string("an untitled document"))
          << ": Undo or Redo reached a text it never held since it was opened or reloaded (" << strayed.size()
          << " characters; " << (before.texts.count(text) ? before.texts.at(text).size() : 0) << " before the step, " << now.size()
          << " after): \"" << QString::fromStdU16String(strayed).toStdString() << "\"";
      return out.str();
    }
    if (reloaded) reloadedNames.push_back(path.string());
    // A read-only text answers that it can neither undo nor redo while its history stays.
    if (reloaded || (!text->readOnly() && !text->canUndo() && !text->canRedo())) found->second->restartAt(now);
  }
  // The text a user chose to keep is what the file holds: a question about reloading a document is
  // never asked inside one that asked to save or overwrite it, whose answer it would undo.
  for (const Answerer::Answer& answer : answerer->answers) {
    if (answer.title != "Orvane: Reload Document?") continue;
    for (const std::string& under : answer.beneath)
      if (under == "Orvane: Save Changes?" || under == "Orvane: Overwrite Changes?")
        return "\"Orvane: Reload Document?\" was asked inside \"" + under + "\"";
  }
  // A question backed out of (Escape, the close button) did not happen: what each question would
  // do is not to be seen after the step.
  enum Leaves : unsigned { kNoWrite = 1, kNoClose = 2, kNoTextChange = 4, kNoReload = 8, kNoListWrite = 16 };
  static const std::pair<const char*, unsigned> kQuestions[] = {
      {"Orvane: Save Changes?", kNoWrite | kNoClose},
      {"Orvane: Save Batch Wizard Target List?", kNoListWrite},
      {"Orvane: Overwrite Changes?", kNoWrite},
      {"Orvane: Undo?", kNoTextChange},
      {"Orvane: Redo?", kNoTextChange},
      {"Orvane: Reload Document?", kNoReload}};
  // Only in a step where every box and dialog was backed out of: a button pressed elsewhere in the
  // step (another question, the same one asked again) may have done that work.
  bool performed = false;
  for (const Answerer::Answer& answer : answerer->answers) performed = performed || !answer.backedOut || *answer.ignored;
  for (const Answerer::Answer& answer : answerer->answers) {
    if (performed || !answer.question || !answer.backedOut) continue;
    unsigned leaves = 0;
    for (const auto& [caption, what] : kQuestions)
      if (answer.title == caption) leaves = what;
    const std::string fault = "after " + answer.text + ": ";
    if ((leaves & kNoWrite) && !written.empty()) return fault + "a file was written: " + written.begin()->string();
    if ((leaves & kNoListWrite) && !writtenLists.empty())
      return fault + "a target list was written: " + writtenLists.begin()->string();
    // A reload command reloads whatever the question its tab changes asked on the way was told.
    const bool reloadCommand = stepName.find("Reload") != std::string::npos;
    if ((leaves & kNoReload) && !reloadCommand && !reloadedNames.empty()) return fault + "a document was reloaded: " + reloadedNames.front();
    for (const auto& [text, was] : before.texts) {
      const auto now = after.texts.find(text);
      if ((leaves & kNoClose) && now == after.texts.end() && before.modified.at(text))
        return fault + "a modified document was closed";
      if ((leaves & kNoTextChange) && now != after.texts.end() && now->second != was)
        return fault + "a document's text changed";
    }
  }
  return {};
}

void RandomRun::runSeed(int seed, int steps) {
  Random random{uint64_t(seed)};
  Random answers{uint64_t(seed) * 7919 + 1};
  for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
  std::vector<fs::path> pool;
  const std::pair<const char*, const char*> kFiles[] = {
      {"a.html", "<p>alpha</p>\n"},
      {"b.html", "\xEF\xBB\xBF<meta charset=\"utf-8\">\n<p>b\xC3\xA9ta</p>\n"},
      {"c.css", "p { color: red }\n"},
      {"d.html", "<!DOCTYPE html>\n<title>d</title>\n<p>delta\n"},
      {"e.js", "var e = 1;\n"}};
  for (const auto& [name, bytes] : kFiles) {
    writeFileBytes(dir.path() / name, bytes);
    pool.push_back(dir.path() / name);
  }

  started = std::make_unique<StartedWindow<MainWindow>>(
      [](const InserterEntry& entry) -> AppOwned* { return new TextInserter(entry); });
  app = started->app.get();
  window = started->window;
  setMessageBoxPresenter(nullptr);  // the boxes are drawn
  appSettings()->TipFlags = 0;
  appSettings()->Flags2V45 &= ~0x2u;  // no validation on opening
  window->setAcceptDrops(true);
  window->windowTabs().fileChooser = std::make_unique<RandomChooser>(random, dir.path(), pool);
  window->show();
  ASSERT_TRUE(waitForKeyboardIn(window));
  answerer = std::make_unique<Answerer>(answers);
  histories.clear();

  openPoolFile(pool[0]);
  std::deque<std::string> recent;  // the last steps, for a failure message
  for (int i = 0; i < steps; ++i) {
    const Snapshot before = snapshot();
    answerer->answers.clear();
    fs::path touched;
    const std::string name = step(random, pool, touched);
    QCoreApplication::processEvents();
    const std::string fault = stepFault(before, touched, name);
    recent.push_back(std::to_string(i) + " " + name);
    if (watch) watch->stepEnded("seed " + std::to_string(seed) + ", step " + std::to_string(i) + " (" + name + ")");
    if (recent.size() > 12) recent.pop_front();
    std::string steps;
    if (!fault.empty())
      for (const std::string& earlier : recent) steps += "\n  step " + earlier;
    ASSERT_TRUE(fault.empty()) << "step " << i << " (" << name << "): " << fault << answered() << steps;
  }

  // The end: the window is closed as its close button closes it, the questions answered as they
  // come, until it goes.
  int tries = 0;
  for (; window->isVisible() && tries < 20; ++tries) {
    const Snapshot before = snapshot();
    answerer->answers.clear();
    // After a few backed-out closes the user answers so that the window goes.
    answerer->decisive = tries >= 5;
    window->close();
    QCoreApplication::processEvents();
    const std::string fault = stepFault(before, {}, "close");
    ASSERT_TRUE(fault.empty()) << "closing the window, try " << tries + 1 << ": " << fault << answered();
    if (watch) watch->stepEnded("seed " + std::to_string(seed) + ", close try " + std::to_string(tries + 1));
  }
  EXPECT_FALSE(window->isVisible()) << "the window stayed open through " << tries << " closes";
  std::cout << "seed " << seed << ": " << steps << " steps, " << answerer->boxes << " boxes and "
            << answerer->dialogs << " dialogs answered, " << answerer->menus << " menus opened, "
            << answerer->reached.size() << " different items picked, closed after " << tries
            << " tries" << std::endl;
  histories.clear();
  answerer.reset();
  window->windowTabs().fileChooser = std::make_unique<FileChooser>();
  started.reset();
  window = nullptr;
  app = nullptr;
}

TEST_F(RandomRun, SeededRunsKeepTabsFilesAndHistoryTrue) {
  const int steps = stepsPerRun();
  // A step that never ends says where it hangs, well before the test runner's own time-out.
  StallWatch stalls(std::chrono::minutes(4));
  watch = &stalls;
  for (const int seed : seedsToRun()) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    runSeed(seed, steps);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace orvane::test
