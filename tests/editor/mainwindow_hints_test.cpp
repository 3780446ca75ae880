// The hints the first idle pass of the started main window gives its Tags items, the inserter's
// configuration items and the toolbar and pop-up copies of main-menu commands.
#include <gtest/gtest.h>

#include <QAction>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QMap>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <set>
#include <string>

#include "editor/firstpasshints.h"
#include "editor/mainwindow.h"
#include "editor/statusbar/statustext.h"
#include "editor/tagsmenu.h"
#include "tests/editor/startedwindow.h"

namespace orvane::test {
namespace {

class FirstPassHintsTest : public StartedWindowSuite<MainWindow> {
 protected:
  // The shared window's first idle pass, as the program runs it.
  static void SetUpTestSuite() {
    StartedWindowSuite::SetUpTestSuite();
    app->engineState->startupFinished = 0;
    window->idlePass().run();
  }
  static QList<QObject*> named(const char* name) {
    QList<QObject*> items;
    for (QObject* object : window->findChildren<QObject*>(QString::fromLatin1(name)))
      if (qobject_cast<QAction*>(object) || qobject_cast<QWidget*>(object)) items.append(object);
    return items;
  }
  static QString hint(const char* name) {
    const QList<QObject*> items = named(name);
    return items.isEmpty() ? QStringLiteral("<missing>") : itemHint(items.first());
  }
};

TEST_F(FirstPassHintsTest, TheFirstPassRan) { EXPECT_TRUE(app->engineState->startupFinished.load()); }

TEST_F(FirstPassHintsTest, TheListedTextsCharacterForCharacter) {
  const std::pair<const char*, const char*> listed[] = {
      {"TagsUnderline", "Deprecated in HTML 4.01. Render underlined text."},
      {"TagsBlockquote", "Specify a long block-level quotation. Use \"q\" for a short inline quotation."},
      {"TagsBreak", "Forcibly break (end) the current line of text."},
      {"TagsBreakAndNewline", "Forcibly break (end) the current line of text."},
      {"TagsParagraph", "Start a new paragraph. Insert with optional end tag."},
      {"TagsFormsFORM", "Use to contain an interactive form. HTML 4.01 requires \"action\" attribute."},
      {"TagsFormsOPTION", "Specify a selectable choice in a \"select\" tag. Insert with optional end tag."},
      {"TagsFormsSELECT", "Option selector. Must contain at least one \"option\" element."},
      {"TagsFramesFRAMESET",
       "Removed in HTML5. Specify the layout of frames in the main user window in terms of rectangular subspaces."},
      {"TagsFramesFRAME", "Removed in HTML5. Define the contents and appearance of a single frame in a frameset."},
      {"TagsFramesNOFRAMES", "Removed in HTML5. Specify content to display when frames are not used or available."},
      {"TagsHeadingsH1", "Heading 1. Most important heading (largest heading font)."},
      {"TagsHeadingsH6", "Heading 6. Least important heading (smallest heading font)."},
      {"TagsListsLI", "Specify a list item in a list. Insert with optional end tag."},
      {"TagsListsMENU", "Deprecated in HTML 4.01. Consider using a &quot;ul&quot; list instead."},
      {"TagsMediaAPPLET", "Deprecated in HTML 4.01. Insert Java applet."},
      {"TagsMediaEMBED", "Embed an object (not an HTML 4.01 element)."},
      {"TagsMetaAuthor", "Author metainformation. Considered mostly useless nowadays."},
      {"TagsMetaCopyright", "Copyright metainformation. Considered mostly useless nowadays."},
      {"TagsMetaCSS1", "Removed in HTML5. This legacy meta tag is considered useless nowadays."},
      {"TagsMetaDescription", "Description metainformation. Sometimes used by search engines when indexing a site."},
      {"TagsMetaKeywords", "Keyword metainformation. Considered mostly useless nowadays."},
      {"TagsTablesTH", "Table header cell. Usually rendered in bold with a center alignment."},
      {"TagsTablesCAPTION", "Describe the nature of a table. Use immediately after the \"table\" start tag."},
      {"TagsTextEM", "Indicate emphasis. Use \"strong\" to indicate stronger emphasis."},
      {"TagsTextQ", "Specify a short inline quotation. Use \"blockquote\" for a long quotation."},
      {"TagsTextS", "Deprecated in HTML 4.01. Render strike-through style text (same as \"strike\")."},
      {"TagsTextSTRIKE", "Deprecated in HTML 4.01. Render strike-through style text (same as \"s\")."},
      {"TagsTextSTRONG", "Indicate stronger emphasis. Use \"em\" to indicate weaker emphasis."},
      {"TagsTextFONT", "Deprecated in HTML 4.01. Change font."},
      {"OptionsTagInserterEdit",
       "Edit the inserter configuration file to customize it. NOTE: We recommend only customizing the 'User' "
       "inserter."},
      {"OptionsTagInserterReload", "Reread the configuration file and recreate the inserter toolbar."},
      {"TagsStartTag", "Start tag."},
      {"TagsHeadingsH2", "Heading 2."},
      {"TagsHeadingsH3", "Heading 3."},
      {"TagsHeadingsH4", "Heading 4."},
      {"TagsHeadingsH5", "Heading 5."},
      {"TagsTablesTHEAD", "Use to contain table header rows."},
      {"TagsTablesTBODY", "Use to contain table body rows."},
      {"TagsTablesTFOOT", "Use to contain table footer rows."},
  };
  for (const auto& [item, text] : listed) {
    EXPECT_EQ(hint(item).toStdString(), std::string(text)) << item;
    // Tool tip and status tip together.
    for (QObject* object : named(item)) EXPECT_EQ(qobject_cast<QAction*>(object)->toolTip(), hint(item)) << item;
  }
  EXPECT_EQ(hint("TagsBreak"), hint("TagsBreakAndNewline"));
  EXPECT_EQ(hint("TagsListsMENU").count(QStringLiteral("&quot;")), 2);
}

TEST_F(FirstPassHintsTest, EveryOtherTagsHintIsASentenceWithoutAKey) {
  const QRegularExpression key(QStringLiteral("(Ctrl|Alt|Shift)\\+|\\(F\\d+\\)|\\(Alt"));
  int tagItems = 0;
  for (const TagsMenuRow& row : tagsMenuRows()) {
    if (!row.firstPassHint) continue;
    ++tagItems;
    const QString text = hint(row.name);
    EXPECT_TRUE(text.endsWith(QLatin1Char('.'))) << row.name << ": " << text.toStdString();
    EXPECT_FALSE(text.contains(key)) << row.name << ": " << text.toStdString();
  }
  EXPECT_EQ(tagItems, 69);
}

TEST_F(FirstPassHintsTest, EachCopyEqualsItsSourceAndAll116ItemsExist) {
  std::set<std::string> items;
  for (const TagsMenuRow& row : tagsMenuRows())
    if (row.firstPassHint) items.insert(row.name);
  for (const FixedHint& fixed : firstPassFixedHints()) items.insert(fixed.item);
  for (const CopiedHint& copy : firstPassCopiedHints()) {
    items.insert(copy.target);
    const QString expected = copy.constant ? QString::fromUtf8(copy.constant) : hint(copy.source);
    EXPECT_EQ(hint(copy.target), expected) << copy.target;
    if (copy.source) EXPECT_NE(hint(copy.source), QStringLiteral("<missing>")) << copy.source;
  }
  EXPECT_EQ(firstPassCopiedHints().size(), 45u);
  EXPECT_EQ(items.size(), 116u);
  for (const std::string& item : items) EXPECT_EQ(named(item.c_str()).size(), 1) << item;
  // The two Tidy buttons follow their own main-menu items, the Validate items the shared texts.
  EXPECT_EQ(hint("TidyWithDialogBtn"), hint("ToolsTidy"));
  EXPECT_EQ(hint("TidyNoDialogBtn"), hint("ToolsTidyNoDialog"));
  EXPECT_NE(hint("ToolsTidy"), hint("ToolsTidyNoDialog"));
  EXPECT_EQ(hint("ValidateBigBtn"), QStringLiteral("Validate (check syntax) current document."));
  EXPECT_EQ(hint("ValidateBtn"), QStringLiteral("Validate (check syntax) current document."));
  EXPECT_EQ(hint("OpenedValidateAll"), QStringLiteral("Validate (check syntax) all open documents."));
  EXPECT_EQ(hint("FileReloadBtn"), QStringLiteral("Reload only the current document. (Shift+Ctrl+R)"));
}

TEST_F(FirstPassHintsTest, AnEmptySourceEmptiesItsTarget) {
  auto* undo = qobject_cast<QAction*>(named("EditUndo").value(0));
  ASSERT_NE(undo, nullptr);
  const QString was = itemHint(undo);
  ASSERT_FALSE(hint("EditUndoBtn").isEmpty());
  setItemHint(undo, QString());
  window->setFirstPassHints();
  EXPECT_EQ(hint("EditUndoBtn"), QString());
  setItemHint(undo, was);
  window->setFirstPassHints();
  EXPECT_EQ(hint("EditUndoBtn"), was);
}

TEST_F(FirstPassHintsTest, AHintShowsOnHoverAsToolTipAndInTheStatusBar) {
  QAction* close = qobject_cast<QAction*>(named("FileCloseSmallBtn").value(0));
  ASSERT_NE(close, nullptr);
  auto* button = qobject_cast<QToolButton*>(window->editorToolbar->widgetForAction(close));
  ASSERT_NE(button, nullptr);
  const QString expected = hint("FileClose");
  ASSERT_FALSE(expected.isEmpty());
  window->show();
  QApplication::processEvents();
  const QPoint at(button->width() / 2, button->height() / 2);
  QHelpEvent help(QEvent::ToolTip, at, button->mapToGlobal(at));
  QApplication::sendEvent(button, &help);
  EXPECT_EQ(QToolTip::text(), expected);
  QToolTip::hideText();
  // The hover's status text, once the start-up's held texts have had their time.
  StatusText::setTickSourceForTesting([] { return uint64_t(1) << 40; });
  QEnterEvent enter(QPointF(at), QPointF(button->mapTo(window, at)), QPointF(button->mapToGlobal(at)));
  QApplication::sendEvent(button, &enter);
  QApplication::processEvents();
  EXPECT_EQ(window->StatusTextStatusBarLabel->text(), expected);
  StatusText::setTickSourceForTesting({});
}

TEST_F(FirstPassHintsTest, NoItemOrShortcutTwice) {
  QMap<QString, int> names;
  QMap<QString, QStringList> keys;
  for (QAction* action : window->findChildren<QAction*>()) {
    if (!action->objectName().isEmpty()) ++names[action->objectName()];
    for (const QKeySequence& key : action->shortcuts())
      if (!key.isEmpty()) keys[key.toString()].append(action->objectName());
  }
  std::set<std::string> items = {"FileOpenFromTheWebBtn", "FileCloseBtn", "FileReloadBtn", "FileReloadAllBtn",
                                  "FilePrintSubmenuBtn", "FileCloseSmallBtn", "OptionsWordWrap",
                                  "OptionsWrapAtMargin", "ViewAllGutterBars", "OstrelProcessSomething"};
  for (const TagsMenuRow& row : tagsMenuRows())
    if (row.firstPassHint) items.insert(row.name);
  for (const CopiedHint& copy : firstPassCopiedHints()) items.insert(copy.target);
  for (const std::string& item : items) {
    const QList<QObject*> found = named(item.c_str());
    EXPECT_EQ(found.size(), 1) << item;
    if (auto* action = qobject_cast<QAction*>(found.value(0))) {
      EXPECT_EQ(names.value(action->objectName()), 1) << item;
      for (const QKeySequence& key : action->shortcuts())
        EXPECT_EQ(keys.value(key.toString()).size(), 1) << item << ": " << key.toString().toStdString();
    }
  }
}

}  // namespace
}  // namespace orvane::test
