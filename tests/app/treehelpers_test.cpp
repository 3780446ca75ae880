// Tree-view look-ups, the save-error text, the help pages' addresses and how they are opened, and the
// engine log check.
#include "app/treehelpers.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

#include <filesystem>

#include "app/editorapplication.h"
#include "app/enginelogcheck.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "core/shellopen.h"
#include "tests/app/appfakes.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

// Options > Editor > Colors, Options > colors2 ... as a small tree:
//   Options
//     Editor
//       Colors
//     Colors
//   Batch
//     Äpfel
class Trees : public ::testing::Test {
 protected:
  void SetUp() override {
    options = new QTreeWidgetItem(&tree, {QStringLiteral("Options")});
    editor = new QTreeWidgetItem(options, {QStringLiteral("Editor")});
    deepColors = new QTreeWidgetItem(editor, {QStringLiteral("Colors")});
    laterColors = new QTreeWidgetItem(options, {QStringLiteral("Colors")});
    batch = new QTreeWidgetItem(&tree, {QStringLiteral("Batch")});
    new QTreeWidgetItem(batch, {QString::fromUtf16(u"\u00C4pfel")});
  }
  QApplication* qt = qtApp();  // before the tree
  QTreeWidget tree;
  QTreeWidgetItem *options, *editor, *deepColors, *laterColors, *batch;
};

TEST_F(Trees, PathsAndDumps) {
  StrStoreW path(u"old");
  EXPECT_EQ(getTreeNodePath(path, deepColors).toU16String(), u"Options > Editor > Colors");
  EXPECT_EQ(getTreeNodePath(path, batch).toU16String(), u"Batch");
  EXPECT_EQ(getTreeNodePath(path, nullptr).toU16String(), u"");

  StrStoreW text(u"Before: ");
  dumpTreeView(text, &tree);
  EXPECT_EQ(text.toU16String(),
            u"Before: Count: 6, \"Options\", \"Editor\", \"Colors\", \"Colors\", \"Batch\", \"\u00C4pfel\".");
  QTreeWidget empty;
  StrStoreW none(u"x ");
  dumpTreeView(none, &empty);
  EXPECT_EQ(none.toU16String(), u"x Count: 0.");
  dumpTreeView(none, nullptr);
  EXPECT_EQ(none.toU16String(), u"x Count: 0.TreeView is nullptr");
}

TEST_F(Trees, FindingSelectingAndDeletingByCaption) {
  EXPECT_EQ(findTreeNodeByText(&tree, u"colors", 0), deepColors);  // depth first: the child before the sibling
  EXPECT_EQ(findTreeNodeByText(&tree, u"colors", 1), nullptr);
  EXPECT_EQ(findTreeNodeByText(&tree, u"Colors", 1), deepColors);
  EXPECT_EQ(findTreeNodeByText(&tree, u"\u00E4pfel", 0), nullptr);  // only a to z fold
  EXPECT_EQ(findTreeNodeByText(nullptr, u"Colors", 0), nullptr);

  options->setExpanded(false);
  EXPECT_EQ(selectTreeNodeByText(&tree, u"COLORS"), deepColors);
  EXPECT_TRUE(options->isExpanded());
  EXPECT_TRUE(editor->isExpanded());
  EXPECT_EQ(tree.currentItem(), deepColors);
  EXPECT_EQ(selectTreeNodeByText(&tree, u"nothing"), nullptr);

  EXPECT_FALSE(deleteTreeNodeByText(&tree, u"nothing", 0));
  EXPECT_TRUE(deleteTreeNodeByText(&tree, u"editor", 0));  // with its child
  EXPECT_EQ(findTreeNodeByText(&tree, u"Colors", 0), laterColors);
  StrStoreW text(0, size_t(0));
  dumpTreeView(text, &tree);
  EXPECT_EQ(text.toU16String(), u"Count: 4, \"Options\", \"Colors\", \"Batch\", \"\u00C4pfel\".");
}

class RecordingOpener : public ShellOpener {
 public:
  std::vector<std::u16string> opened;
  RecordingOpener() { setShellOpener(this); }
  ~RecordingOpener() override { setShellOpener(nullptr); }
  bool openUrl(intptr_t, const std::u16string& url) override {
    opened.push_back(url);
    return true;
  }
};

TEST(SaveErrorText, NameMoreInfoAndFooter) {
  const std::u16string footer =
      u"Check the path, filename, and disk access rights (is the file read-only?, is it in use by another process?).";
  struct Case {
    const char16_t* name;
    const char16_t* error;  // null: no exception
    std::u16string expected;
  };
  const Case cases[] = {
      {u"\"/site/a.html\"", u"disk full", u"Error saving \"/site/a.html\".\\n\\nMore info: disk full"},
      {nullptr, nullptr, u"Error saving ."},
      {u"x", u"", u"Error saving x."},
  };
  for (const Case& c : cases) {
    StrStoreW message(u"old text");
    MessageBoxRequest request;
    const Exception error(c.error ? c.error : u"");
    buildSaveErrorMessage(message, c.name, &request, c.error ? &error : nullptr);
    EXPECT_EQ(message.toU16String(), c.expected);
    ASSERT_NE(request.footerText, nullptr);
    EXPECT_EQ(request.footerText->toU16String(), footer);
  }
  // Without a request only the text is built.
  StrStoreW message(0, size_t(0));
  buildSaveErrorMessage(message, u"y", nullptr, nullptr);
  EXPECT_EQ(message.toU16String(), u"Error saving y.");
}

TEST(HelpPages, AddressesAndWhereTheyGo) {
  qtApp();
  EXPECT_EQ(onlineHelpPageAddress(2, u"a b").toU16String(), u"https://orvane.example/help.php?m=2&h=a+b&v=18.0400");
  EXPECT_EQ(askQuestionPageAddress().toU16String(),
            u"https://orvane.example/contactus.php?s=Ask+a+Question&v=18.0400");

  ScopedXdgHome xdg;
  RecordingOpener opener;
  {
    FakeEngine fake;
    EXPECT_FALSE(openOnlineHelpPage(-1, u"tag"));
    EXPECT_FALSE(openOnlineHelpPage(1, u""));
    EXPECT_FALSE(openOnlineHelpPage(1, nullptr));
    EXPECT_TRUE(fake.calls().empty());

    EditorApplication app(&editorApplication);
    int standIn = 0;
    app.engineState->engineModule = &standIn;
    EXPECT_TRUE(openOnlineHelpPage(3, u"<a href>"));
    openAskQuestionPage();
    app.engineState->engineModule = nullptr;
    EXPECT_EQ(fake.callsOf("QELDisplayHelpW"),
              (std::vector<std::string>{
                  "QELDisplayHelpW(0, 35001, \"https://orvane.example/help.php?m=3&h=%3Ca+href%3E&v=18.0400\", 0)",
                  "QELDisplayHelpW(0, 35001, \"https://orvane.example/contactus.php?s=Ask+a+Question&v=18.0400\", 0)"}));
    EXPECT_TRUE(opener.opened.empty());
  }
  // Without the engine the desktop opens the page.
  EXPECT_TRUE(openOnlineHelpPage(2, u"a b"));
  EXPECT_EQ(opener.opened, std::vector<std::u16string>{u"https://orvane.example/help.php?m=2&h=a+b&v=18.0400"});
}

TEST(EngineLogCheck, OnlyAFileCounts) {
  qtApp();
  ScopedXdgHome xdg;
  RecordingPresenter presenter;
  FakeMainWindow window;
  window.active = true;
  TempDir dir;
  writeFileBytes(dir / "engine.log", "log\n");
  std::filesystem::create_symlink(dir / "engine.log", dir / "link.log");
  std::filesystem::create_symlink(dir / "gone.log", dir / "dangling.log");
  const auto check = [](const std::filesystem::path& p) {
    return checkEngineLogFileExists(p.u16string().c_str());
  };
  EXPECT_TRUE(check(dir / "engine.log"));
  EXPECT_TRUE(check(dir / "link.log"));
  EXPECT_TRUE(window.messages.empty());
  EXPECT_FALSE(check(dir / "dangling.log"));
  EXPECT_FALSE(check(dir.path()));
  EXPECT_FALSE(checkEngineLogFileExists(u""));
  EXPECT_FALSE(checkEngineLogFileExists(nullptr));
  ASSERT_EQ(window.messages.size(), 4u);
  EXPECT_EQ(window.messages[0].content, u"There is currently no log file on disk.");
  EXPECT_EQ(window.messages[0].caption, u"Orvane: No Log File On Disk");
  EXPECT_EQ(window.messages[0].instruction, u"No log file.");
  EXPECT_EQ(window.messages[0].type, 0u);
  EXPECT_FALSE(window.messages[0].hadRequest);
  EXPECT_TRUE(presenter.boxes.empty());
}

}  // namespace
}  // namespace orvane::test
