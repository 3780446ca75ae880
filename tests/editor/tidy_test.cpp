// The Pretty Print/Fix tool's commands and its two profile menus over the recording fake engine:
// the menus follow the engine's profile names (rebuilt only when they change), the current profile
// is marked in both, a choice names the profile at its own index, Reload empties the remembered
// list; the runs hand each sender's tool to the text-tool runner.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <optional>

#include "app/editorapplication.h"
#include "app/runtimestate.h"
#include "core/stringarraystorew.h"
#include "document/document.h"
#include "editor/mainwindow.h"
#include "editor/tidy/tidycommands.h"
#include "tests/editor/startedwindow.h"

namespace orvane::test {
namespace {

using Name = std::optional<std::u16string>;

class TidyTest : public StartedWindowSuite<MainWindow> {
 protected:
  void SetUp() override {
    app->engineState->editorJobHandle = 5;
    app->engineState->startupFinished = 1;
    engine().clearCalls();
  }
  FakeEngine& engine() { return *started->engine; }
  // The engine's profiles (names up to the first absent one), their hints and the current one.
  void profiles(const std::vector<std::u16string>& names, const std::vector<Name>& hints = {},
                const Name& current = std::nullopt) {
    engine().forgetAnswers("QELGetString2W", 11002);
    for (const std::u16string& name : names) engine().answerText("QELGetString2W", 11002, name);
    engine().answerNullText("QELGetString2W", 11002);
    engine().forgetAnswers("QELGetString2W", 11003);
    for (const Name& hint : hints) {
      if (hint)
        engine().answerText("QELGetString2W", 11003, *hint);
      else
        engine().answerNullText("QELGetString2W", 11003);
    }
    engine().forgetAnswers("QELGetStringW", 7092);
    if (current)
      engine().answerText("QELGetStringW", 7092, *current);
    else
      engine().answerNullText("QELGetStringW", 7092);
  }
  static QStringList captions(QMenu* menu) {
    QStringList out;
    for (QAction* item : menu->actions())
      out << (item->isSeparator() ? QStringLiteral("-") : item->text() + (item->isChecked() ? QStringLiteral("*") : QString()));
    return out;
  }
  static QList<QAction*> profileItems(QMenu* menu) {
    QList<QAction*> out;
    for (QAction* item : menu->actions())
      if (item->statusTip().startsWith(QStringLiteral("Profile hint: "))) out << item;
    return out;
  }
  void popup(QMenu* menu) { emit menu->aboutToShow(); }
};

TEST_F(TidyTest, ProfileMenusFollowTheEngine) {
  QMenu* tools = window->tidyCommands().ToolsTidyProfilesSubmenu;
  QMenu* button = window->tidyCommands().TidyBtnMenu;
  const QStringList designed = {"Pretty Print/Fix Dialog...\tCtrl+F11", "Pretty Print/Fix\tCtrl+F12", "-", "-", "Help"};

  // No profile at the first popup: nothing added.
  profiles({});
  popup(tools);
  EXPECT_EQ(captions(tools), QStringList{});
  EXPECT_EQ(captions(button), designed);

  // A, B, C with B current: both menus in the engine's order, B checked.
  profiles({u"A", u"B", u"C"}, {u"first", std::nullopt, u""}, u"B");
  popup(button);
  EXPECT_EQ(captions(tools), (QStringList{"A", "B*", "C", "-", "Reload Profiles"}));
  EXPECT_EQ(captions(button), (QStringList{"Pretty Print/Fix Dialog...\tCtrl+F11", "Pretty Print/Fix\tCtrl+F12", "-",
                                           "A", "B*", "C", "-", "Reload Profiles", "-", "Help"}));
  const QList<QAction*> built = profileItems(tools);
  ASSERT_EQ(built.size(), 3);
  EXPECT_EQ(built[0]->statusTip(), QStringLiteral("Profile hint: first"));
  EXPECT_EQ(built[1]->statusTip(), QStringLiteral("Profile hint: (not available)"));
  EXPECT_EQ(built[2]->statusTip(), QStringLiteral("Profile hint: (not available)"));

  // Reopened unchanged: the same items, the marks renewed from the engine.
  profiles({u"A", u"B", u"C"}, {}, u"C");
  popup(tools);
  EXPECT_EQ(profileItems(tools), built);
  EXPECT_EQ(captions(tools), (QStringList{"A", "B", "C*", "-", "Reload Profiles"}));
  EXPECT_EQ(profileItems(button)[2]->isChecked(), true);

  // C chosen: the engine is told, nothing runs, the marks wait for the engine.
  engine().clearCalls();
  profileItems(button)[2]->trigger();
  EXPECT_EQ(engine().callsOf("QELSetStringW").size(), 1u);
  EXPECT_NE(engine().callsOf("QELSetStringW")[0].find("7092, \"C\""), std::string::npos);
  EXPECT_TRUE(engine().callsOf("QELGetString6W").empty());

  // A current name not listed: none checked.
  profiles({u"A", u"B", u"C"}, {}, u"Z");
  popup(tools);
  EXPECT_EQ(captions(tools), (QStringList{"A", "B", "C", "-", "Reload Profiles"}));

  // B renamed b: rebuilt.
  profiles({u"A", u"b", u"C"}, {}, u"b");
  popup(tools);
  EXPECT_NE(profileItems(tools), built);
  EXPECT_EQ(captions(tools), (QStringList{"A", "b*", "C", "-", "Reload Profiles"}));
  EXPECT_EQ(profileItems(button).size(), 3);

  // Two equal names: both checked.
  profiles({u"Same", u"Same"}, {}, u"Same");
  popup(button);
  EXPECT_EQ(captions(tools), (QStringList{"Same*", "Same*", "-", "Reload Profiles"}));

  // An empty name second of three: the third item still names the third profile.
  profiles({u"X", u"", u"Z"});
  popup(tools);
  EXPECT_EQ(captions(tools), (QStringList{"X", "", "Z", "-", "Reload Profiles"}));
  engine().clearCalls();
  profileItems(tools)[2]->trigger();
  ASSERT_EQ(engine().callsOf("QELSetStringW").size(), 1u);
  EXPECT_NE(engine().callsOf("QELSetStringW")[0].find("7092, \"Z\""), std::string::npos);

  // Reload: the engine reloads, the remembered list empties; an engine that then lists none leaves
  // no profile item behind.
  engine().clearCalls();
  tools->actions().last()->trigger();
  ASSERT_EQ(engine().callsOf("QELHTMLConfiguration").size(), 1u);
  EXPECT_NE(engine().callsOf("QELHTMLConfiguration")[0].find("2097152"), std::string::npos);
  EXPECT_EQ(window->tidyCommands().tidyProfileNames->inarray, 0u);
  profiles({});
  popup(button);
  EXPECT_EQ(captions(tools), (QStringList{"-", "Reload Profiles"}));
  EXPECT_EQ(captions(button), (QStringList{"Pretty Print/Fix Dialog...\tCtrl+F11", "Pretty Print/Fix\tCtrl+F12", "-",
                                           "-", "Reload Profiles", "-", "Help"}));
  // Reload with profiles listed again: rebuilt at the next popup.
  profiles({u"A"}, {}, u"A");
  popup(tools);
  EXPECT_EQ(captions(tools), (QStringList{"A*", "-", "Reload Profiles"}));
}

TEST_F(TidyTest, RunsSwitchAndHelp) {
  struct Case {
    QAction* sender;
    int tool;
  };
  QAction* withDialog = window->findChild<QAction*>(QStringLiteral("TidyWithDialogBtn"));
  QAction* noDialog = window->findChild<QAction*>(QStringLiteral("TidyNoDialogBtn"));
  QAction* button = window->tidyCommands().TidyBtn;
  const Case cases[] = {{window->tidyCommands().ToolsTidy, 12}, {window->tidyCommands().ToolsTidyNoDialog, 13}, {withDialog, 12}, {noDialog, 13},
                        {button, 12}};
  // Each run from its handler and from its menu item: one tool run, with or without the dialog.
  for (const Case& c : cases) {
    for (bool fromItem : {false, true}) {
      engine().clearCalls();
      if (fromItem)
        c.sender->trigger();
      else
        c.tool == 13 ? window->tidyCommands().prettyPrint() : window->tidyCommands().prettyPrintWithDialog();
      const auto calls = engine().callsOf("QELGetString6W");
      ASSERT_EQ(calls.size(), 1u) << c.sender->objectName().toStdString() << (fromItem ? " (item)" : " (handler)");
      EXPECT_NE(calls[0].find(", " + std::to_string(c.tool) + ")"), std::string::npos) << calls[0];
    }
  }
  EXPECT_EQ(window->tidyCommands().ToolsTidy->shortcut(), QKeySequence(QStringLiteral("Ctrl+F11")));
  EXPECT_EQ(window->tidyCommands().ToolsTidyNoDialog->shortcut(), QKeySequence(QStringLiteral("Ctrl+F12")));
  EXPECT_TRUE(withDialog->shortcut().isEmpty());  // the Tools menu's item carries the key
  EXPECT_EQ(button->menu(), window->tidyCommands().TidyBtnMenu);
  auto* tool = qobject_cast<QToolButton*>(window->mainToolbar->widgetForAction(button));
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->popupMode(), QToolButton::MenuButtonPopup);
  // A click on the toolbar's button runs the tool with its dialog.
  engine().clearCalls();
  tool->click();
  ASSERT_EQ(engine().callsOf("QELGetString6W").size(), 1u);
  EXPECT_NE(engine().callsOf("QELGetString6W")[0].find(", 12)"), std::string::npos);

  // Before start-up: no run, the caption untouched.
  app->engineState->startupFinished = 0;
  const QString caption = window->windowTitle();
  engine().clearCalls();
  window->tidyCommands().ToolsTidy->trigger();
  EXPECT_TRUE(engine().callsOf("QELGetString6W").empty());
  EXPECT_EQ(window->windowTitle(), caption);
  app->engineState->startupFinished = 1;

  // The Tidy messages switch, both ways.
  QAction* messages = window->findChild<QAction*>(QStringLiteral("OptionsEnableHTMLTidy"));
  ASSERT_NE(messages, nullptr);
  messages->setChecked(false);
  engine().clearCalls();
  messages->trigger();
  messages->trigger();
  const auto flags = engine().callsOf("QELSetFlag");
  ASSERT_EQ(flags.size(), 2u);
  EXPECT_NE(flags[0].find("1029, 1, 1)"), std::string::npos) << flags[0];
  EXPECT_NE(flags[1].find("1029, 1, 0)"), std::string::npos) << flags[1];

  engine().clearCalls();
  window->findChild<QAction*>(QStringLiteral("TidyHelpBtn"))->trigger();
  ASSERT_EQ(engine().callsOf("QELDisplayHelpW").size(), 1u);
  EXPECT_NE(engine().callsOf("QELDisplayHelpW")[0].find("\"html_tidy_tool.htm\""), std::string::npos);
}

}  // namespace
}  // namespace orvane::test
