// The inserter commands of the main window offscreen over the program's five inserters, each on a
// small configuration file: the View items flip their bits and build or hide the toolbars, All and
// None, the check marks of the pop-up, the Reload and Edit items, and a toolbar's close button.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QKeySequence>
#include <QEvent>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <map>
#include <string>

#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/insertermenus.h"
#include "document/inserters.h"
#include "editor/inserters/insertercommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/search/searchcommands.h"
#include "editor/mnemonics.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/keyboardfocus.h"
#include "tests/support/modaldialogs.h"

namespace orvane::test {
namespace {

constexpr const char* kConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<qeltaginserterconfiguration>
<tag menu="M" caption="one" inserttext="1"/>
<tag menu="M" caption="two" inserttext="2"/>
</qeltaginserterconfiguration>)";

constexpr uint32_t kAll = 0x7003;
constexpr int32_t kIds[] = {1, 2, 0x1000, 0x2000, 0x4000};

// The main window with its link checks recorded; a validation answers at once, as one whose result
// is in.
class LinkCheckWindow : public MainWindow {
 public:
  std::vector<int> validationModes, linkChecks;
  int validate(QObject*, Document*, int configuration, int, ValidationDone then) override {
    validationModes.push_back(configuration);
    if (then) then(0);
    return 0;
  }
  int runLinkCheck(QObject*, int flags) override {
    linkChecks.push_back(flags);
    return 0;
  }
};

class InserterCommandsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    started = new StartedWindow<LinkCheckWindow>([](const InserterEntry& entry) -> AppOwned* {
      return new TextInserter(entry);
    });
  }
  static void TearDownTestSuite() {
    delete started;
    started = nullptr;
  }
  void SetUp() override {
    window()->CloseALLFiles(0x2 | 0x8);
    settings()->TextInserterFlags = 0;
    state()->editorJobHandle.store(3);
    state()->startupFinished = 1;
    for (int32_t id : kIds) {
      TextInserter* inserter = findInserterById(state()->inserters, id, 1);
      ASSERT_NE(inserter, nullptr);
      // Each test starts without toolbars, on a file of its own.
      inserter->refreshToolbar(4);
      const auto path = dir.path() / ("cfg" + std::to_string(id) + ".txt");
      writeFileBytes(path, kConfig);
      inserter->configFile.setString(path.u16string().c_str());
    }
    flushDeletes();
  }

  static LinkCheckWindow* window() { return started->window; }
  static RuntimeState* state() { return started->app->engineState; }
  static EditorSettings* settings() { return appSettings(); }
  static TextInserter* inserter(int32_t id) { return findInserterById(state()->inserters, id, 1); }
  static QAction* item(const char* name) {
    QAction* action = window()->findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(action, nullptr) << name;
    return action;
  }
  static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  // Opens the text in a new tab of the shown, active window with the keyboard in its view; null (a
  // test failure) when it could not.
  static EditView* openForTyping(const char16_t* text) {
    NewFileTabRequest request;
    request.codePage = -1;
    request.text = text;
    EXPECT_EQ(window()->windowTabs().addNewFileTab(&request), 0);
    EditView* view = window()->activeEditView();
    EXPECT_NE(view, nullptr);
    window()->show();
    if (!view || !waitForKeyboardIn(window())) return nullptr;
    view->setFocus();
    return view;
  }
  static bool shown(int32_t id) { return inserter(id)->toolbar && !inserter(id)->toolbar->isHidden(); }
  // The five View items' check marks after the submenu's pop-up, in id order.
  static std::vector<bool> checks() {
    window()->inserterCommands().checkShownInserters();
    std::vector<bool> marks;
    for (const char* name : {"ViewTagInserter", "ViewCSSInserter", "ViewPHPInserter", "ViewUserInserter",
                             "ViewJavaScriptInserter"})
      marks.push_back(item(name)->isChecked());
    return marks;
  }

  static inline StartedWindow<LinkCheckWindow>* started = nullptr;
  TempDir dir;
};

TEST_F(InserterCommandsTest, AllThenNoneSetTheBitsTheToolbarsAndTheChecks) {
  ASSERT_NE(window()->inserterCommands().ViewInserters, nullptr);
  EXPECT_EQ(item("ViewTagInserter")->text(), "&HTML");
  EXPECT_EQ(item("ViewCSSInserter")->toolTip(), "The CSS property/value inserter.");
  EXPECT_EQ(item("ViewInsertersAll")->toolTip(), "View all inserters.");

  item("ViewInsertersAll")->trigger();
  EXPECT_EQ(settings()->TextInserterFlags, kAll);
  for (int32_t id : kIds) EXPECT_TRUE(shown(id)) << id;
  EXPECT_EQ(checks(), std::vector<bool>(5, true));

  settings()->TextInserterFlags |= 0x100;  // bits of no inserter stay as they are
  item("ViewInsertersNone")->trigger();
  EXPECT_EQ(settings()->TextInserterFlags, 0x100u);
  for (int32_t id : kIds) {
    ASSERT_TRUE(inserter(id)->toolbar) << id;  // hidden, kept
    EXPECT_TRUE(inserter(id)->toolbar->isHidden()) << id;
  }
  EXPECT_EQ(checks(), std::vector<bool>(5, false));
}

TEST_F(InserterCommandsTest, EachViewItemFlipsItsOwnInserter) {
  const struct {
    const char* name;
    int32_t id;
    int slot;
  } rows[] = {{"ViewTagInserter", 1, 0},
              {"ViewCSSInserter", 2, 1},
              {"ViewPHPInserter", 0x1000, 2},
              {"ViewUserInserter", 0x2000, 3},
              {"ViewJavaScriptInserter", 0x4000, 4}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    item(row.name)->trigger();
    EXPECT_EQ(settings()->TextInserterFlags, uint32_t(row.id));
    EXPECT_TRUE(shown(row.id));
    std::vector<bool> expected(5, false);
    expected[row.slot] = true;
    EXPECT_EQ(checks(), expected);
    item(row.name)->trigger();
    EXPECT_EQ(settings()->TextInserterFlags, 0u);
    EXPECT_FALSE(shown(row.id));
  }
  // The User item's handler is reachable on its own too.
  window()->inserterCommands().toggleUserInserter();
  EXPECT_EQ(settings()->TextInserterFlags, 0x2000u);
}

// The Alt letters reachable at once: those of the window's Alt shortcuts (Alt and one letter or
// digit), of the menu bar's shown menus and of the shown toolbars' buttons, each with the items
// that have it. Two owners of one letter make it ambiguous, and then neither works.
std::map<QChar, QStringList> reachableMnemonics(MainWindow* window) {
  std::map<QChar, QStringList> letters;
  for (QAction* action : window->findChildren<QAction*>())
    for (const QKeySequence& key : action->shortcuts())
      if (key.count() == 1 && key[0].keyboardModifiers() == Qt::AltModifier) {
        const int code = key[0].key();
        if ((code >= Qt::Key_A && code <= Qt::Key_Z) || (code >= Qt::Key_0 && code <= Qt::Key_9))
          letters[QChar(code).toLower()] << key.toString() + u' ' + action->objectName();
      }
  for (QAction* action : window->mainMenu->actions())
    if (action->isVisible())
      if (const QChar letter = mnemonicOf(action->text()); !letter.isNull()) letters[letter] << action->text();
  for (QToolBar* toolbar : window->findChildren<QToolBar*>()) {
    if (toolbar->isHidden()) continue;
    for (QAction* action : toolbar->actions()) {
      auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
      if (!button || button->isHidden()) continue;
      if (const QChar letter = mnemonicOf(button->text()); !letter.isNull()) letters[letter] << button->text();
    }
  }
  return letters;
}

std::string clashes(const std::map<QChar, QStringList>& letters) {
  std::string out;
  for (const auto& [letter, items] : letters)
    if (items.size() > 1) out += items.join(QStringLiteral(", ")).toStdString() + "; ";
  return out;
}

// On the program's own inserter files, no two items reachable at once share an Alt letter, and
// no button's letter takes a shortcut's: with the HTML inserter shown, with all five, and again
// after some are hidden. Alt+O opens the Options menu, never the HTML inserter's Forms menu; Alt+B
// and Alt+R insert their tags and Alt+I asks for a colour while the HTML inserter is shown.
TEST_F(InserterCommandsTest, NoTwoReachableItemsShareAnAltLetter) {
  const struct {
    int32_t id;
    const char* file;
  } shipped[] = {{1, "taginsertercfg.txt"},
                 {2, "cssinsertercfg.txt"},
                 {0x1000, "phpinsertercfg.txt"},
                 {0x2000, "userinsertercfg.txt"},
                 {0x4000, "javascriptinsertercfg.txt"}};
  for (const auto& row : shipped)
    inserter(row.id)->configFile.setString((sourceDir() / "document" / "Inserters" / row.file).u16string().c_str());
  window()->show();
  item("ViewTagInserter")->trigger();
  ASSERT_TRUE(shown(1));
  auto letters = reachableMnemonics(window());
  EXPECT_EQ(clashes(letters), "");
  ASSERT_EQ(letters[QChar(u'o')], QStringList{QStringLiteral("&Options")});

  // The shortcuts the inserter's letters took before: each reaches its command from the text.
  EditView* view = openForTyping(u"");
  ASSERT_NE(view, nullptr);
  window()->idlePass().run();  // enables the commands for the document
  QTest::keyClick(view, Qt::Key_B, Qt::AltModifier);
  QTest::keyClick(view, Qt::Key_R, Qt::AltModifier);
  const std::u16string typed = view->editDocument()->text();
  EXPECT_NE(typed.find(u"<br"), std::u16string::npos) << QString::fromStdU16String(typed).toStdString();
  EXPECT_NE(typed.find(u"<hr"), std::u16string::npos) << QString::fromStdU16String(typed).toStdString();
  bool colourAsked = false;
  whenDialogOpens(
      QStringLiteral("insertColorDialog"),
      [&](QDialog* dialog) {
        colourAsked = true;
        dialog->reject();
      },
      2400);
  QTest::keyClick(view, Qt::Key_I, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return colourAsked; }, 120000)) << "Alt+I never asked for a colour";
  view->editDocument()->setModified(false);
  window()->CloseALLFiles(0x2 | 0x8);

  item("ViewInsertersAll")->trigger();
  EXPECT_EQ(clashes(reachableMnemonics(window())), "");
  item("ViewCSSInserter")->trigger();
  item("ViewPHPInserter")->trigger();
  EXPECT_EQ(clashes(reachableMnemonics(window())), "");

  // Alt+O, sent as the keyboard sends it, opens the Options menu. The colour dialog closed above
  // may still be the focus window until the window's own activation arrives: the key waits for it.
  ASSERT_TRUE(waitForKeyboardIn(window()));
  QTest::keyClick(window(), Qt::Key_O, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([] { return window()->OptionsMenu->isVisible(); }, kWindowEventWaitMs))
      << "Alt+O never opened the Options menu; " << keyboardState();
  window()->OptionsMenu->hide();
  // The menu's own activation, still on its way, is taken before the next test sends keys.
  EXPECT_TRUE(waitForKeyboardIn(window()));
  item("ViewInsertersNone")->trigger();
}

// In the Replace dialog opened from the window, Alt+A presses "Replace &All": every match is
// replaced, and the bounds stay on the "A&ll text" choice the dialog opened with.
TEST_F(InserterCommandsTest, AltAInTheReplaceDialogReplacesAll) {
  ScriptedPresenter boxes(mb::kIdOk);
  EditView* view = openForTyping(u"cat cat cat");
  ASSERT_NE(view, nullptr);
  view->setCursorOffset(0);
  window()->idlePass().run();
  QAction* replace = window()->searchCommands().SearchReplace;
  ASSERT_TRUE(replace->isEnabled());
  bool pressed = false;
  bool allTextKept = false;
  whenDialogOpens(
      QStringLiteral("FindReplaceDialog"),
      [&](QDialog* dialog) {
        dialog->findChild<QComboBox*>(QStringLiteral("SearchTextCombo"))->setEditText(QStringLiteral("cat"));
        dialog->findChild<QComboBox*>(QStringLiteral("ReplaceTextCombo"))->setEditText(QStringLiteral("dog"));
        auto* bounds = dialog->findChild<QGroupBox*>(QStringLiteral("BoundsGroup"));
        QList<QRadioButton*> choices = bounds ? bounds->findChildren<QRadioButton*>() : QList<QRadioButton*>();
        // The keys go to the dialog once the window system made it the active window: while the
        // main window still is, Alt+A reaches the main window's shortcuts, not the dialog's button.
        waitForKeyboardIn(dialog);
        QWidget* field = dialog->focusWidget();
        pressed = true;
        QTest::keyClick(field ? field : dialog, Qt::Key_A, Qt::AltModifier);
        // A button's letter presses it as a short animated click.
        allTextKept = choices.size() == 2 && choices[0]->isChecked() && !choices[0]->hasFocus();
        QPointer<QDialog> open(dialog);
        if (!QTest::qWaitFor([&] { return !open || !open->isVisible(); }, 120000)) {
          ADD_FAILURE() << "Alt+A left the dialog open; " << keyboardState();
          dialog->reject();
        }
      },
      2400);
  replace->trigger();
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(allTextKept);
  EXPECT_EQ(view->editDocument()->text(), u"dog dog dog");
  EXPECT_EQ(boxes.boxes.size(), 1u);  // the count of replacements
  EXPECT_EQ(window()->StatusTextStatusBarLabel->text(), QStringLiteral("3 replacements made."));
  view->editDocument()->setModified(false);
  window()->CloseALLFiles(0x2 | 0x8);
}

TEST_F(InserterCommandsTest, ReloadRebuildsAShownToolbarAndRemovesAHiddenOne) {
  item("ViewInsertersAll")->trigger();
  ASSERT_TRUE(inserter(2)->toolbar);
  const qsizetype menusBefore = inserter(2)->toolbar->actions().size();
  // A changed file is read again.
  writeFileBytes(dir.path() / "cfg2.txt", R"(<qeltaginserterconfiguration>
<tag menu="M" caption="one" inserttext="1"/><tag menu="Other" caption="x" inserttext="x"/>
</qeltaginserterconfiguration>)");
  item("OptionsCSSInserterReload")->trigger();
  flushDeletes();
  ASSERT_TRUE(inserter(2)->toolbar);
  EXPECT_TRUE(shown(2));
  EXPECT_EQ(inserter(2)->toolbar->actions().size(), menusBefore + 1);  // the new menu "Other"

  // With its bit clear the toolbar goes and does not come back.
  settings()->TextInserterFlags &= ~0x1000u;
  item("OptionsPHPInserterReload")->trigger();
  flushDeletes();
  EXPECT_FALSE(inserter(0x1000)->toolbar);
  EXPECT_TRUE(shown(1));
}

TEST_F(InserterCommandsTest, CloseButtonClearsTheBitAndTheCheck) {
  item("ViewInsertersAll")->trigger();
  ASSERT_NE(inserterHost(), nullptr);
  inserterToolbarClose(inserter(0x4000)->toolbar);
  EXPECT_EQ(settings()->TextInserterFlags, kAll & ~0x4000u);
  EXPECT_FALSE(shown(0x4000));
  EXPECT_EQ(checks(), (std::vector<bool>{true, true, true, true, false}));
}

TEST_F(InserterCommandsTest, EditOpensTheConfigurationFileInANewTab) {
  item("OptionsUserInserterEdit")->trigger();
  Document* document = window()->currentDocument();
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->filePath.toU16String(), inserter(0x2000)->configFile.toU16String());

  // Before the start-up has finished, and for an id of no inserter, nothing happens.
  window()->CloseALLFiles(0x2 | 0x8);
  state()->startupFinished = 0;
  item("OptionsTagInserterEdit")->trigger();
  item("ViewInsertersAll")->trigger();
  EXPECT_EQ(window()->currentDocument(), nullptr);
  EXPECT_EQ(settings()->TextInserterFlags, 0u);
  state()->startupFinished = 1;
  EXPECT_EQ(window()->inserterCommands().openOrReloadInserter(0x8, 1), 0);
  EXPECT_EQ(window()->currentDocument(), nullptr);
}

// Alt+L pressed in the text, with the HTML inserter's "&Lists" button shown, runs Validate > Link
// check only: the validation, then the link check; the keyboard stays in the text and no menu opens.
TEST_F(InserterCommandsTest, AltLRunsTheLinkCheckNotTheListsButton) {
  ScriptedPresenter boxes(mb::kIdOk);
  inserter(1)->configFile.setString((sourceDir() / "document" / "Inserters" / "taginsertercfg.txt").u16string().c_str());
  // The engine offers the link check: the Validate menu's mode items are built again with its item.
  started->engine->answerOnly("QELGetIntegerEZ", 4006, 1);
  window()->show();
  item("ViewTagInserter")->trigger();
  for (const auto& box : boxes.boxes) ADD_FAILURE() << QString::fromStdU16String(box.content).toStdString();
  ASSERT_TRUE(shown(1));
  window()->updateInterface(0x20);
  bool listsShown = false;
  for (QToolButton* button : inserter(1)->toolbar->findChildren<QToolButton*>())
    listsShown |= !button->isHidden() && button->text().remove(QLatin1Char('&')) == QStringLiteral("Lists");
  ASSERT_TRUE(listsShown) << "the HTML inserter shows no Lists button";

  EditView* view = openForTyping(u"<p><a href=\"x.html\">x</a></p>");
  ASSERT_NE(view, nullptr);
  window()->idlePass().run();
  window()->validationModes.clear();
  window()->linkChecks.clear();
  QTest::keyClick(view, Qt::Key_L, Qt::AltModifier);
  EXPECT_EQ(window()->validationModes, std::vector<int>{-2});
  EXPECT_EQ(window()->linkChecks.size(), 1u);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), view);
  view->editDocument()->setModified(false);
  window()->CloseALLFiles(0x2 | 0x8);
  started->engine->forgetAnswers("QELGetIntegerEZ", 4006);
  window()->updateInterface(0x20);
  item("ViewInsertersNone")->trigger();
}

}  // namespace
}  // namespace orvane::test
