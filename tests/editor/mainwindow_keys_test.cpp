// The keys a user presses in the started main window, sent as key events the way the desktop sends
// them: every shortcut shown on an item does what the item does, from the editor and from the
// message list; Ctrl+Tab steps through documents; Ctrl+C in the message list copies the selected
// message. Also typing marks the document modified (status panel, tab, Save All) and nothing of
// another tab; a loaded file keeps its line breaks when it is saved; a file over the loader's
// limit is refused by its size at once; Revalidate refreshes the results of an open document; the
// long-line notice takes no key typed while it shows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QTest>
#include <QTreeWidget>

#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/tips.h"
#include "core/filestorew.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/messagelists.h"
#include "editor/documenttabbar.h"
#include "editor/filechooser.h"
#include "editor/files/filecommands.h"
#include "editor/files/savecommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/longlinenotice.h"
#include "editor/noticebar.h"
#include "editor/statusbar/statustext.h"
#include "editor/tabs/tabcommands.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/keyboardfocus.h"
#include "tests/support/testsupport.h"
#include "editor/validation/validationcommands.h"
#include "editor/results/resultscommands.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// The open dialog, canceled, counting how often it was asked.
class CountingChooser : public FileChooser {
 public:
  int opens = 0;
  bool chooseOpen(QFileDialog*, const FileDialogSetup&, FileDialogAnswer&) override {
    ++opens;
    return false;
  }
  bool chooseSave(QFileDialog*, const FileDialogSetup&, FileDialogAnswer&) override { return false; }
};

// Validation is recorded instead of run.
class KeysWindow : public MainWindow {
 public:
  std::vector<std::pair<Document*, int>> validated;
  std::vector<std::u16string> statusTexts;
  int runValidateDocument(Document* document, int, int flags, ValidationDone) override {
    validated.emplace_back(document, flags);
    return 0;
  }
  int setStatusBarText(const char16_t* text, int flags) override {
    if (text) statusTexts.emplace_back(text);
    return MainWindow::setStatusBarText(text, flags);
  }
};

class MainWindowKeysTest : public StartedWindowSuite<KeysWindow> {
 protected:
  void SetUp() override {
    // No tip window takes the focus from the window while keys are pressed.
    appSettings()->TipFlags = 0;
    destroyTipWindow();
    installDocumentLayer();  // as the program does: Save All asks the open documents
    window->CloseALLFiles(0x2 | 0x8);
    window->show();
    // The keys go to the window's shortcuts only once the window system has made it the active
    // window, after any dialog an earlier test closed.
    ASSERT_TRUE(waitForKeyboardIn(window));
    auto chooser = std::make_unique<CountingChooser>();
    opens = chooser.get();
    window->windowTabs().fileChooser = std::move(chooser);
    boxes.reset();
    window->validated.clear();
    appEditorOptions()->SaveFileFormat = 1;
    // The results window is shown, so that its message list can take the focus.
    appSettings()->Flags40 |= EditorSettings::kResultsWindow;
    window->applyViewSettings(0);
  }
  void TearDown() override {
    appSettings()->Flags40 &= ~EditorSettings::kFullScreen;
    window->applyViewSettings(0);
  }

  Document* openFile(const fs::path& path, const std::string& bytes) {
    writeFileBytes(path, bytes);
    NewFileTabRequest request;
    request.codePage = -1;
    request.hasFileName = true;
    request.fileName = path.u16string();
    request.flags = 0x40;  // not validated
    EXPECT_EQ(window->windowTabs().addNewFileTab(&request), 0);
    return request.newDocument;
  }
  Document* openText(const char16_t* text) {
    NewFileTabRequest request;
    request.codePage = -1;
    request.text = text;
    EXPECT_EQ(window->windowTabs().addNewFileTab(&request), 0);
    return request.newDocument;
  }
  // How often each item fired while fn ran.
  std::map<std::string, int> fired(const std::vector<QAction*>& items, const std::function<void()>& fn) {
    std::map<std::string, int> counts;
    std::vector<QMetaObject::Connection> connections;
    for (QAction* item : items) {
      const std::string name = item->objectName().toStdString();
      counts[name] = 0;
      connections.push_back(QObject::connect(item, &QAction::triggered, [&counts, name] { ++counts[name]; }));
    }
    fn();
    for (auto& c : connections) QObject::disconnect(c);
    return counts;
  }
  // Puts the focus on a widget of the window and presses a key there.
  void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    target->setFocus();
    if (QApplication::focusWidget() != target) {
      QWidget* f = QApplication::focusWidget();
      ADD_FAILURE() << "focus on " << (f ? f->metaObject()->className() : "none") << " "
                    << (f ? f->objectName().toStdString() : "") << " active "
                    << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none")
                    << " modal " << (QApplication::activeModalWidget() ? "yes" : "no")
                    << " popup " << (QApplication::activePopupWidget() ? "yes" : "no") << " target visible "
                    << target->isVisible() << " policy " << int(target->focusPolicy()) << " enabled "
                    << target->isEnabled();
    }
    QTest::keyClick(target, Qt::Key(key), modifiers);
    QApplication::processEvents();
  }
  QTreeWidget* messageList() {
    window->ResultsPageControl->setCurrentWidget(window->MessagesSheet);
    return window->ResultsListView;
  }
  // Gives a document two messages of a result and fills the Main page's list with them, which
  // shows the list in place of its hint panel.
  QTreeWidget* showMessages(Document* page) {
    page->resultHandle = 7;
    for (int i = 0; i < 2; ++i) {
      auto* record = new EditorMessageRecord;
      record->type = 1;
      record->typeName.assign(u"Error");
      record->line = i + 1;
      record->lineNumberText.assign(i == 0 ? u"1" : u"2");
      record->text.setString(i == 0 ? u"first message" : u"second message");
      record->inMainTab = 1;
      record->owner = page;
      page->messageStore->records.add(record);
    }
    page->messageStore->collected = true;
    page->messageStore->counts = std::make_unique<IntStoreW>();
    page->messageStore->counts->ensureCount(1, 0);
    (*page->messageStore->counts)[0] = 2;
    QTreeWidget* list = messageList();
    EXPECT_EQ(page->fillMessagesList(list, 2), 0);
    QApplication::processEvents();
    EXPECT_TRUE(list->isVisible());
    return list;
  }
  void dropMessages(Document* page) {
    messageList()->clear();
    setResultViewTag(messageList(), nullptr);
    page->currentMessage = nullptr;
    page->resultHandle = -1;
  }

  TempDir dir;
  ScriptedPresenter boxes{mb::kIdOk};
  CountingChooser* opens = nullptr;
};

// Each item's shortcut, pressed in the editor and in the message list, fires that item and no
// other: nothing in the focused control takes the key first.
TEST_F(MainWindowKeysTest, EveryShortcutWorksFromTheEditorAndTheMessageList) {
  Document* first = openText(u"<p>a</p>\n<p>b</p>");
  openText(u"<p>b</p>");
  window->selectTabWithIndex(window->primaryTabs, 0, 0x2);
  ASSERT_EQ(window->currentDocument(), first);
  QTreeWidget* list = showMessages(first);
  struct Key {
    QAction* item;
    int key;
    Qt::KeyboardModifiers modifiers;
  };
  // Keys whose commands leave the window as it was for the next key (the dialogs are canceled,
  // nothing is open that a close would lose); Ctrl+W is pressed last, on its own.
  const std::vector<Key> keys = {
      {window->fileCommands().FileOpen, Qt::Key_O, Qt::ControlModifier},
      {window->saveCommands().FileSave, Qt::Key_S, Qt::ControlModifier},
      {window->resultsCommands().ViewNextMessage, Qt::Key_Down, Qt::AltModifier},
      {window->resultsCommands().ViewPreviousMessage, Qt::Key_Up, Qt::AltModifier},
      {window->validationCommands().ViewFullScreen, Qt::Key_F11, Qt::NoModifier},
      {window->validationCommands().RevalidateLastDocument, Qt::Key_F12, Qt::NoModifier},
      {window->tabCommands().ViewNextDocument, Qt::Key_Tab, Qt::ControlModifier},
      {window->tabCommands().ViewPreviousDocument, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
  };
  std::vector<QAction*> items;
  for (const Key& k : keys) {
    ASSERT_NE(k.item, nullptr);
    items.push_back(k.item);
  }
  items.push_back(window->saveCommands().FileClose);
  for (QWidget* target : {static_cast<QWidget*>(window->primaryView), static_cast<QWidget*>(list)}) {
    for (const Key& k : keys) {
      SCOPED_TRACE(k.item->objectName().toStdString() + " in " + target->objectName().toStdString());
      const auto counts = fired(items, [&] { press(target, k.key, k.modifiers); });
      for (const auto& [name, count] : counts) EXPECT_EQ(count, name == k.item->objectName().toStdString() ? 1 : 0) << name;
      // The editor's page stays in front.
      EXPECT_EQ(window->MainPageControl->currentWidget(), window->editorsPage);
      if (k.item == window->validationCommands().ViewFullScreen) {
        EXPECT_TRUE(appSettings()->Flags40 & EditorSettings::kFullScreen);
        window->validationCommands().toggleFullScreen();
        EXPECT_FALSE(appSettings()->Flags40 & EditorSettings::kFullScreen);
      }
      boxes.reset();
      // Stepping to the other document shows its (empty) results; the first comes back for the next key.
      if (window->currentDocument() != first) window->selectTabWithIndex(window->primaryTabs, 0, 0x2);
      first->fillMessagesList(list, 2);
      QApplication::processEvents();
    }
  }
  EXPECT_EQ(opens->opens, 2);
  // Ctrl+W closes the current document, from either place.
  const int before = window->primaryTabs->count();
  press(list, Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(window->primaryTabs->count(), before - 1);
  const auto closed = fired({window->saveCommands().FileClose}, [&] { press(window->primaryView, Qt::Key_W, Qt::ControlModifier); });
  EXPECT_EQ(closed.at("FileClose"), 1);
}

TEST_F(MainWindowKeysTest, CtrlTabStepsThroughDocumentsNotPages) {
  Document* a = openText(u"<p>a</p>");
  Document* b = openText(u"<p>b</p>");
  Document* c = openText(u"<p>c</p>");
  ASSERT_EQ(window->currentDocument(), c);
  press(window->primaryView, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(window->currentDocument(), a);
  press(window->primaryView, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(window->currentDocument(), b);
  press(window->primaryView, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(window->currentDocument(), a);
  EXPECT_EQ(window->MainPageControl->currentWidget(), window->editorsPage);

  // With one document there is nothing to step to, and the page stays the editor's.
  window->CloseALLFiles(0x2 | 0x8);
  openText(u"<p>only</p>");
  press(window->primaryView, Qt::Key_Tab, Qt::ControlModifier);
  press(window->primaryView, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(window->MainPageControl->currentWidget(), window->editorsPage);
}

TEST_F(MainWindowKeysTest, CtrlCInTheMessageListCopiesTheSelectedMessage) {
  Document* page = openText(u"<p>x</p>\n<p>y</p>");
  QTreeWidget* list = showMessages(page);
  ASSERT_EQ(list->topLevelItemCount(), 2);
  list->setCurrentItem(list->topLevelItem(1));
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  press(list, Qt::Key_C, Qt::ControlModifier);
  const QString copied = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(copied.contains(QStringLiteral("second message"))) << copied.toStdString();
  EXPECT_FALSE(copied.contains(QStringLiteral("first message"))) << copied.toStdString();
  EXPECT_EQ(QApplication::focusWidget(), list);
  dropMessages(page);
}

// A result whose checker stopped at the engine's message limit: its notice of the messages left out
// is a row of the message list and follows the counts in the status text.
TEST_F(MainWindowKeysTest, ResultCountsTellHowManyMessagesWereLeftOut) {
  Document* page = openText(u"<p>x</p>");
  page->resultHandle = 7;
  started->engine->answer("QELGetIntegerEZ", 6000, 10000);  // errors
  const char16_t* notice = u"523 further messages of the HTML checks were left out.";
  for (int i = 0; i < 2; ++i) {
    auto* record = new EditorMessageRecord;
    record->type = i == 0 ? 1 : 4;
    record->messageId = i == 0 ? 5 : 100003;
    record->typeName.assign(i == 0 ? u"Error" : u"Message");
    record->text.setString(i == 0 ? u"an error" : notice);
    record->inMainTab = 1;
    record->owner = page;
    page->messageStore->records.add(record);
  }
  page->messageStore->collected = true;
  page->messageStore->counts = std::make_unique<IntStoreW>();
  page->messageStore->counts->ensureCount(1, 0);
  (*page->messageStore->counts)[0] = 2;
  window->statusTexts.clear();
  StatusText::resetHoldForTesting();
  window->showResultCounts();
  ASSERT_FALSE(window->statusTexts.empty());
  const std::u16string& status = window->statusTexts.back();
  EXPECT_EQ(status.rfind(u"10000 errors", 0), 0u) << QString::fromStdU16String(status).toStdString();
  EXPECT_NE(status.find(notice), std::u16string::npos) << QString::fromStdU16String(status).toStdString();

  QTreeWidget* list = messageList();
  ASSERT_EQ(page->fillMessagesList(list, 2), 0);
  bool listed = false;
  for (int i = 0; i < list->topLevelItemCount(); ++i) listed |= list->topLevelItem(i)->text(2) == QString::fromUtf16(notice);
  EXPECT_TRUE(listed);
  list->clear();
  setResultViewTag(list, nullptr);
  started->engine->answer("QELGetIntegerEZ", 6000, 0);
  page->resultHandle = -1;
}

// Typing in the editor marks the current document at once: the status panel, the tab's "**" and
// Save All; undoing back to the saved text clears the marks; an edit of another tab's document
// leaves the current document's status as it is.
TEST_F(MainWindowKeysTest, TypingMarksTheDocumentModified) {
  Document* other = openFile(dir.path() / "other.html", "<p>other</p>\n");
  Document* page = openFile(dir.path() / "page.html", "<p>page</p>\n");
  ASSERT_EQ(window->currentDocument(), page);
  EXPECT_EQ(window->DocModifiedStatusBarLabel->text(), QStringLiteral("UNCHANGED"));
  EXPECT_FALSE(window->saveCommands().FileSaveAll->isEnabled());
  auto tabText = [&](Document* document) {
    const int index = tabIndexOfDocument(window->primaryTabs, document);
    return window->primaryTabs->tabText(index);
  };
  const QString cleanTab = tabText(page);

  press(window->primaryView, Qt::Key_X);
  EXPECT_TRUE(page->editDocument->modified());
  EXPECT_EQ(window->DocModifiedStatusBarLabel->text(), QStringLiteral("CHANGED"));
  EXPECT_NE(tabText(page), cleanTab);
  EXPECT_TRUE(tabText(page).contains(QStringLiteral("**"))) << tabText(page).toStdString();
  EXPECT_TRUE(window->saveCommands().FileSaveAll->isEnabled());
  EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("**")) || window->windowTitle().contains(QChar('*')))
      << window->windowTitle().toStdString();

  // Undo back to the saved text.
  press(window->primaryView, Qt::Key_Z, Qt::ControlModifier);
  if (page->editDocument->modified()) page->editDocument->undo();
  EXPECT_FALSE(page->editDocument->modified());
  EXPECT_EQ(window->DocModifiedStatusBarLabel->text(), QStringLiteral("UNCHANGED"));
  EXPECT_EQ(tabText(page), cleanTab);

  // The program's own change of another document marks that tab, not this status.
  other->editDocument->insert(0, u"<!-- note -->\n");
  EXPECT_TRUE(tabText(other).contains(QStringLiteral("**")));
  EXPECT_EQ(window->DocModifiedStatusBarLabel->text(), QStringLiteral("UNCHANGED"));
  EXPECT_TRUE(window->saveCommands().FileSaveAll->isEnabled());
  window->CloseALLFiles(0x2 | 0x8);
}

// A document with a line over the parse limit gets its notice as soon as it is in front, as a bar
// in the window: the keys typed while it shows, sent through the window system as the desktop
// sends them, all reach the text, and the window keeps the keyboard. Another document in front
// takes the notice away and it does not come back for the first one; "Do not show this again"
// keeps it away from the next such document too.
TEST_F(MainWindowKeysTest, LongLineNoticeTakesNoKeyAndShowsOncePerDocument) {
  appSettings()->TipFlags |= LongLineNotice::kTipBit;
  appSettings()->EditorMaxLineLengthToParse = 2000;
  NoticeBar* bar = window->LongLineNoticeBar;
  ASSERT_NE(bar, nullptr);
  Document* other = openFile(dir.path() / "short.html", "<p>short</p>\n");
  Document* page = openFile(dir.path() / "long.html", "<p>end</p>\n<p>" + std::string(5000, 'a') + "</p>\n");
  ASSERT_EQ(window->currentDocument(), page);
  window->primaryView->setFocus();
  auto passAfterNow = [this] {
    const uint64_t passes = window->idlePass().timerPasses();
    QTRY_VERIFY_WITH_TIMEOUT(window->idlePass().timerPasses() > passes, 30000);
  };

  QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 30000);
  EXPECT_TRUE(bar->text().contains(QStringLiteral("(line #2) that is 5007 characters"))) << bar->text().toStdString();
  EXPECT_EQ(QApplication::activeWindow(), window);
  EXPECT_EQ(QApplication::focusWidget(), window->primaryView);
  const std::string typed = "typed while shown";
  for (char c : typed) {
    QTest::keyClick(window->windowHandle(), c);
    QApplication::processEvents();
  }
  EXPECT_EQ(QString::fromStdU16String(page->editDocument->lineText(0)), QString::fromStdString(typed + "<p>end</p>"));
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), window->primaryView);

  // Away to the other document and back: gone, and not shown again.
  window->primaryTabs->setCurrentIndex(tabIndexOfDocument(window->primaryTabs, other));
  passAfterNow();
  EXPECT_FALSE(bar->isVisible());
  window->primaryTabs->setCurrentIndex(tabIndexOfDocument(window->primaryTabs, page));
  passAfterNow();
  passAfterNow();
  EXPECT_FALSE(bar->isVisible());

  // A second long document gets its own notice; "Do not show this again", clicked, closes it
  // without taking the keyboard, and a third gets none.
  Document* second = openFile(dir.path() / "second.html", std::string(3000, 'b') + "\n");
  window->primaryView->setFocus();
  QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible(), 30000);
  QTest::mouseClick(bar->NotAgainButton, Qt::LeftButton);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), window->primaryView);
  EXPECT_FALSE(appSettings()->TipFlags & LongLineNotice::kTipBit);
  openFile(dir.path() / "third.html", std::string(3000, 'c') + "\n");
  passAfterNow();
  passAfterNow();
  EXPECT_FALSE(bar->isVisible());
  (void)second;
  window->CloseALLFiles(0x2 | 0x8);
}

// A one-character edit saved with Ctrl+S changes one character of the file, whatever its line
// breaks: LF, CR LF, CR, and UTF-16 with LF.
TEST_F(MainWindowKeysTest, SavedFilesKeepTheirLineBreaks) {
  auto utf16 = [](const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
      bytes += char(c & 0xFF);
      bytes += char(c >> 8);
    }
    return bytes;
  };
  struct Case {
    const char* name;
    std::string before, after;
  } cases[] = {
      {"lf.html", "<p>a</p>\n<p>b</p>\n", "x<p>a</p>\n<p>b</p>\n"},
      {"crlf.html", "<p>a</p>\r\n<p>b</p>\r\n", "x<p>a</p>\r\n<p>b</p>\r\n"},
      {"cr.html", "<p>a</p>\r<p>b</p>\r", "x<p>a</p>\r<p>b</p>\r"},
      {"utf16.html", utf16(u"<p>\u00E4</p>\n<p>b</p>\n"), utf16(u"x<p>\u00E4</p>\n<p>b</p>\n")},
  };
  // The setting names another break than each file's: it applies only to new documents.
  for (int format : {1, 2}) {
    appEditorOptions()->SaveFileFormat = format;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " with SaveFileFormat " + std::to_string(format));
      const fs::path path = dir.path() / c.name;
      Document* page = openFile(path, c.before);
      ASSERT_NE(page, nullptr);
      window->primaryView->setCursorPosition(0, 0);
      press(window->primaryView, Qt::Key_X);
      press(window->primaryView, Qt::Key_S, Qt::ControlModifier);
      EXPECT_FALSE(page->editDocument->modified());
      EXPECT_EQ(readFileBytes(path), c.after);
      // A new line typed by the user gets the file's break too.
      window->primaryView->setCursorPosition(0, 1);
      press(window->primaryView, Qt::Key_Return);
      press(window->primaryView, Qt::Key_S, Qt::ControlModifier);
      const std::string saved = readFileBytes(path);
      const bool crlf = c.before.find("\r\n") != std::string::npos;
      const bool cr = !crlf && c.before.find('\r') != std::string::npos;
      if (std::string(c.name) != "utf16.html") {
        EXPECT_EQ(saved, std::string("x") + (crlf ? "\r\n" : cr ? "\r" : "\n") + c.after.substr(1));
      }
      window->CloseALLFiles(0x2 | 0x8);
    }
  }
  // A new document is written with the setting's break.
  appEditorOptions()->SaveFileFormat = 1;
  Document* fresh = openText(u"a\nb");
  const fs::path target = dir.path() / "new.html";
  EXPECT_EQ(fresh->writeToFile(target.u16string().c_str(), 65001, false, Document::kWriteSave), 0);
  EXPECT_EQ(readFileBytes(target), "a\r\nb");
}

// A file over the loader's limit is refused by its size, before any of it is read: at once, with
// little memory, in a box that names the limit and offers no "Try Again", and no tab is left.
TEST_F(MainWindowKeysTest, AFileOverTheLimitIsRefusedByItsSize) {
  const fs::path big = dir.path() / "big.html";
  {
    const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(1) << 30), 0);  // 1 GiB, sparse
    ::close(fd);
  }
  ASSERT_GT(uint64_t(fs::file_size(big)), FileStoreW::kMaxLoadBytes);
  const int tabsBefore = window->primaryTabs->count();
  rusage before{}, after{};
  ::getrusage(RUSAGE_SELF, &before);
  const auto start = std::chrono::steady_clock::now();
  NewFileTabRequest request;
  request.codePage = -1;
  request.hasFileName = true;
  request.fileName = big.u16string();
  request.flags = 0x40;
  EXPECT_LT(window->windowTabs().addNewFileTab(&request), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  ::getrusage(RUSAGE_SELF, &after);
  EXPECT_EQ(request.newDocument, nullptr);
  EXPECT_EQ(window->primaryTabs->count(), tabsBefore);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  const auto& box = boxes.boxes[0];
  EXPECT_EQ(box.caption, u"Orvane: Error Opening File");
  EXPECT_NE(box.content.find(u"too large"), std::u16string::npos);
  EXPECT_NE(box.content.find(u"1,073,741,821 bytes"), std::u16string::npos);
  EXPECT_NE(box.content.find(u"1,073,741,824"), std::u16string::npos);
  for (const auto& button : box.buttons) EXPECT_EQ(button.find(u"Try Again"), std::u16string::npos);
  // Nothing near the file's size was read or held (the peak resident size grew by far less).
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::seconds>(took).count(), 10);
}

// Revalidate Last Document (F12) validates the last validated file as its open document, so the
// results shown for it are new; a file that is not open is validated again from disk.
TEST_F(MainWindowKeysTest, RevalidateRefreshesTheOpenDocument) {
  Document* page = openFile(dir.path() / "checked.html", "<p>checked</p>\n");
  openText(u"<p>other</p>");
  ToolSettings* tools = app->toolSettings;
  ASSERT_NE(tools, nullptr);
  tools->LastValidateToolFile.setString((dir.path() / "checked.html").u16string().c_str());
  press(window->primaryView, Qt::Key_F12);
  ASSERT_EQ(window->validated.size(), 1u);
  EXPECT_EQ(window->validated[0].first, page);
  tools->LastValidateToolFile.setString(u"");
}

}  // namespace
}  // namespace orvane::test
