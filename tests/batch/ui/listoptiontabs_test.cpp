// The option tabs of a target list: transferOptions in its three modes, the edits' modified mark,
// the browse buttons, the list-edit buttons, the "All" button, the two Advanced boxes, and the
// window's options command over the options dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/runtimestate.h"
#include "app/targetlistoptions.h"
#include "batch/targetlistfile.h"
#include "batch/ui/batchoptionsdialog.h"
#include "batch/ui/listeditordialog.h"
#include "batch/ui/listoptiontabs.h"
#include "core/qznodeclassw.h"
#include "editor/filechooser.h"
#include "tests/app/appfakes.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/support/modaldialogs.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

class ScriptedChooser : public FileChooser {
 public:
  std::vector<std::vector<std::u16string>> answers;
  std::vector<FileDialogSetup> asked;
  bool chooseOpen(QFileDialog*, const FileDialogSetup& setup, FileDialogAnswer& answer) override {
    asked.push_back(setup);
    if (answers.empty()) return false;
    answer.files = answers.front();
    answers.erase(answers.begin());
    return true;
  }
};

class ListOptionTabsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
    list = new BatchTargetListState;
    app->engineState->batchTargetList = list;
    tabs = std::make_unique<TargetListOptionTabs>();
    tabs->fileChooser = &chooser;
    setCurrentTargetListOptions(std::make_unique<TargetListOptions>());
    transferOptions(tabs.get(), 0);
    list->saved = true;
  }
  void TearDown() override {
    tabs.reset();
    setCurrentTargetListOptions(nullptr);
  }
  std::vector<QLineEdit*> edits() {
    return {tabs->HTMLReportFilenameEdit, tabs->HTMLReportScriptsEdit,  tabs->HTMLReportCSSFilenameEdit,
            tabs->FunctionsFilenameEdit,  tabs->VEOFilenameEdit,        tabs->HTMLReportFooterFilenameEdit,
            tabs->ProcessOnlyTargetsEdit, tabs->CheckOnlyLinkStringsEdit, tabs->CITargetStringsEdit,
            tabs->ExcludeStringsEdit,     tabs->ExcludeLinkStringsEdit};
  }
  TargetListOptions& record() { return *currentTargetListOptions; }
  std::u16string text(int number) { return record().c_str(number)->toU16String(); }

  ScopedXdgHome home;
  std::unique_ptr<EditorApplication> app;
  BatchTargetListState* list = nullptr;  // owned by the engine state
  ScriptedChooser chooser;
  std::unique_ptr<TargetListOptionTabs> tabs;
};

TEST_F(ListOptionTabsTest, NewListAndRecordsShownInTheTabs) {
  for (QLineEdit* e : edits()) e->setText("typed");
  transferOptions(tabs.get(), kTransferNewRecord);
  for (QLineEdit* e : edits())
    EXPECT_EQ(e->text(), e == tabs->HTMLReportScriptsEdit ? "(default)" : "") << e->objectName().toStdString();
  EXPECT_TRUE(tabs->IgnoreQueryStringsWhenFollowingLinks->isChecked());
  EXPECT_FALSE(tabs->DisableLinkMediaTypeChecking->isChecked());
  EXPECT_EQ(record().optionFlags, 65535u);

  // A list with the media-type check off and query strings kept: the boxes follow, unmarked.
  record().optionFlags = 65536;
  transferOptions(tabs.get(), 0);
  EXPECT_TRUE(tabs->DisableLinkMediaTypeChecking->isChecked());
  EXPECT_FALSE(tabs->IgnoreQueryStringsWhenFollowingLinks->isChecked());
  EXPECT_EQ(record().optionFlags, 65536u);
  EXPECT_TRUE(list->saved);

  // No record: everything emptied, the boxes at their defaults, no record made.
  setCurrentTargetListOptions(nullptr);
  transferOptions(tabs.get(), 0);
  EXPECT_EQ(currentTargetListOptions, nullptr);
  for (QLineEdit* e : edits()) EXPECT_EQ(e->text(), "") << e->objectName().toStdString();
  EXPECT_FALSE(tabs->DisableLinkMediaTypeChecking->isChecked());
  EXPECT_TRUE(tabs->IgnoreQueryStringsWhenFollowingLinks->isChecked());
}

TEST_F(ListOptionTabsTest, TabsToRecord) {
  // Opened from a file: texts, an element kept for writing back, an unknown flag bit.
  record().setString(TargetListOptions::kReportFile, u"/srv/r/index.html");
  record().setString(TargetListOptions::kExcludeStrings, u"tmp;old");
  record().setFunctionsFilename(u"/srv/f.cfg");
  record().optionFlags = 0x4000FFFF;
  record().storedOptions = std::make_unique<QZNodeClassW>();
  transferOptions(tabs.get(), 0);
  list->saved = true;

  // Saved right away: nothing differs, nothing marked, yet a new record object.
  TargetListOptions* before = currentTargetListOptions;
  transferOptions(tabs.get(), kTransferToRecord);
  EXPECT_NE(currentTargetListOptions, before);
  EXPECT_TRUE(list->saved);
  EXPECT_EQ(text(TargetListOptions::kReportFile), u"/srv/r/index.html");
  EXPECT_EQ(record().optionFlags, 0x4000FFFFu);
  EXPECT_NE(record().storedOptions, nullptr);

  // Functions and VEO texts change without a mark.
  tabs->FunctionsFilenameEdit->setText("/srv/g.cfg");
  tabs->VEOFilenameEdit->setText("/srv/e.veo");
  transferOptions(tabs.get(), kTransferToRecord);
  EXPECT_TRUE(list->saved);
  EXPECT_EQ(record().functionsFileName.toU16String(), u"/srv/g.cfg");
  EXPECT_EQ(record().engineOptionsFileName.toU16String(), u"/srv/e.veo");

  // Texts as typed: spaces, letter case, "(default)" and an emptied scripts edit.
  struct Case {
    QLineEdit* TargetListOptionTabs::*edit;
    int number;
    QString typed;
    bool marks;
  };
  for (const Case& c : std::vector<Case>{{&TargetListOptionTabs::HTMLReportCSSFilenameEdit, 2, " a.css ", true},
                                         {&TargetListOptionTabs::HTMLReportFilenameEdit, 1, "/srv/r/INDEX.html", true},
                                         {&TargetListOptionTabs::HTMLReportScriptsEdit, 9, "(default)", false},
                                         {&TargetListOptionTabs::HTMLReportScriptsEdit, 9, "", true},
                                         {&TargetListOptionTabs::ExcludeLinkStringsEdit, 6, "x", true}}) {
    list->saved = true;
    (tabs.get()->*c.edit)->setText(c.typed);
    transferOptions(tabs.get(), kTransferToRecord);
    EXPECT_EQ(!list->saved, c.marks) << c.typed.toStdString();
    const std::u16string stored =
        c.number == 9 ? record().reportScripts().toU16String() : text(c.number);
    EXPECT_EQ(stored, c.typed.toStdU16String());
  }

  // The target-list files move the options through the tabs while they exist.
  tabs->ExcludeStringsEdit->setText("from the tabs");
  transferTargetListOptions(kTransferToRecord);
  EXPECT_EQ(text(TargetListOptions::kExcludeStrings), u"from the tabs");

  // No record before: the defaults take the texts.
  setCurrentTargetListOptions(nullptr);
  transferOptions(tabs.get(), kTransferToRecord);
  ASSERT_NE(currentTargetListOptions, nullptr);
  EXPECT_EQ(record().optionFlags, 65535u);
  EXPECT_EQ(record().storedOptions, nullptr);
  EXPECT_EQ(text(TargetListOptions::kStyleSheetFile), u" a.css ");
}

TEST_F(ListOptionTabsTest, TypingMarksTheListTextSetByTheProgramDoesNot) {
  for (QLineEdit* e : edits()) {
    list->saved = true;
    e->setText("set");
    EXPECT_TRUE(list->saved) << e->objectName().toStdString();
    QTest::keyClicks(e, "x");
    EXPECT_FALSE(list->saved) << e->objectName().toStdString();
  }
}

TEST_F(ListOptionTabsTest, BrowseButtons) {
  // The report file: the same file leaves the list unmarked, another is stored at once.
  record().setString(TargetListOptions::kReportFile, u"/srv/r/index.html");
  list->saved = true;
  chooser.answers = {{u"/srv/r/index.html"}, {u"/srv/r/other.html"}};
  tabs->BrowseHTMLReportFilenameSpeedBtnClick();
  EXPECT_TRUE(list->saved);
  EXPECT_EQ(chooser.asked[0].folder, u"/srv/r");
  EXPECT_EQ(chooser.asked[0].fileName, u"index.html");
  EXPECT_EQ(chooser.asked[0].title, u"Specify HTML Validation Report File");
  tabs->BrowseHTMLReportFilenameSpeedBtnClick();
  EXPECT_FALSE(list->saved);
  EXPECT_EQ(text(TargetListOptions::kReportFile), u"/srv/r/other.html");
  EXPECT_EQ(tabs->HTMLReportFilenameEdit->text(), "/srv/r/other.html");
  chooser.answers = {{u"/srv/s.css"}, {u"/srv/foot.html"}};
  tabs->BrowseHTMLReportCSSFilenameSpeedBtnClick();
  tabs->BrowseHTMLFooterFilenameSpeedBtnClick();
  EXPECT_EQ(text(TargetListOptions::kStyleSheetFile), u"/srv/s.css");
  EXPECT_EQ(text(TargetListOptions::kFooterFile), u"/srv/foot.html");
  EXPECT_EQ(chooser.asked.back().title, u"Specify HTML Validation Report Footer File");

  // Never saved, empty fields: no folder and no name proposed.
  chooser.asked.clear();
  tabs->FunctionsFilenameEdit->setText("old text");
  chooser.answers = {{u"/f/a.cfg", u"/f/b.cfg", u"/f/c.txt"}, {u"/f/one.cfg"}};
  list->saved = true;
  tabs->BrowseFilenameSpeedBtnClick(tabs->BrowseFunctionsFilenameSpeedBtn);
  EXPECT_EQ(chooser.asked[0].folder, u"");
  EXPECT_EQ(chooser.asked[0].fileName, u"");
  EXPECT_TRUE(chooser.asked[0].multiple);
  EXPECT_EQ(chooser.asked[0].nameFilters, QStringList({"User Function Files (*.cfg *.txt)", "All Files (*.*)"}));
  EXPECT_EQ(tabs->FunctionsFilenameEdit->text(), "/f/a.cfg;/f/b.cfg;/f/c.txt");
  EXPECT_EQ(record().functionsFileName.toU16String(), u"/f/a.cfg;/f/b.cfg;/f/c.txt");
  EXPECT_FALSE(list->saved);
  tabs->BrowseFilenameSpeedBtnClick(tabs->BrowseFunctionsFilenameSpeedBtn);
  EXPECT_EQ(chooser.asked[1].folder, u"/f");
  EXPECT_EQ(chooser.asked[1].fileName, u"a.cfg");
  EXPECT_EQ(tabs->FunctionsFilenameEdit->text(), "/f/one.cfg");

  // VEO over two files: the first proposed, one file after OK; a saved list's folder otherwise.
  record().setVeoFilename(u"/v/x.veo;/w/y.veo");
  chooser.answers = {{u"/v/z.veo"}};
  list->saved = true;
  tabs->BrowseFilenameSpeedBtnClick(tabs->BrowseVEOFilenameSpeedBtn);
  EXPECT_EQ(chooser.asked.back().folder, u"/v");
  EXPECT_EQ(chooser.asked.back().fileName, u"x.veo");
  EXPECT_FALSE(chooser.asked.back().multiple);
  EXPECT_EQ(tabs->VEOFilenameEdit->text(), "/v/z.veo");
  EXPECT_EQ(record().engineOptionsFileName.toU16String(), u"/v/z.veo");
  EXPECT_FALSE(list->saved);
  record().setVeoFilename(u"");
  appBatchJobOptions()->currentListFile.setString(u"/lists/site.lst");
  tabs->BrowseFilenameSpeedBtnClick(tabs->BrowseVEOFilenameSpeedBtn);
  EXPECT_EQ(chooser.asked.back().folder, u"/lists");
  EXPECT_EQ(chooser.asked.back().fileName, u"");
  // Another sender does nothing.
  const size_t asked = chooser.asked.size();
  tabs->BrowseFilenameSpeedBtnClick(tabs->CIAllButton);
  EXPECT_EQ(chooser.asked.size(), asked);
}

TEST_F(ListOptionTabsTest, ListEditorButtons) {
  struct Case {
    QLineEdit* TargetListOptionTabs::*edit;
    void (TargetListOptionTabs::*button)();
    QString before, after;
    bool marks;
    QString caption;
  };
  const QString plain = "Enter one string per line";
  const std::vector<Case> cases = {
      {&TargetListOptionTabs::ExcludeStringsEdit, &TargetListOptionTabs::ExcludeTargetsEditButtonClick, "a;b;a", "a;b;a",
       false, plain},
      {&TargetListOptionTabs::ExcludeLinkStringsEdit, &TargetListOptionTabs::ExcludeLinksEditButtonClick, " a ; ;b",
       "a;b", true, plain},
      {&TargetListOptionTabs::ProcessOnlyTargetsEdit, &TargetListOptionTabs::ProcessOnlyTargetsEditButtonClick, "x",
       "x", false, plain},
      {&TargetListOptionTabs::CheckOnlyLinkStringsEdit, &TargetListOptionTabs::CheckOnlyLinksEditButtonClick, "",
       "", false, plain},
      {&TargetListOptionTabs::HTMLReportScriptsEdit, &TargetListOptionTabs::HTMLReportScriptsEditButtonClick,
       "/s/a.js", "/s/a.js", false, "Enter full path of scripts, one per line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before.toStdString());
    (tabs.get()->*c.edit)->setText(c.before);
    list->saved = true;
    QString caption;
    whenDialogOpens("QZListEditorForm", [&](QDialog* d) {
      caption = d->windowTitle();
      static_cast<ListEditorDialog*>(d)->OKBtn->click();
    });
    (tabs.get()->*c.button)();
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ((tabs.get()->*c.edit)->text(), c.after);
    EXPECT_EQ(!list->saved, c.marks);
  }
  // Lines of spaces go, equal lines stay; Cancel changes nothing.
  whenDialogOpens("QZListEditorForm", [&](QDialog* d) {
    auto* editor = static_cast<ListEditorDialog*>(d);
    editor->listEdit->setPlainText("q\n   \nq");
    editor->OKBtn->click();
  });
  tabs->ExcludeTargetsEditButtonClick();
  EXPECT_EQ(tabs->ExcludeStringsEdit->text(), "q;q");
  whenDialogOpens("QZListEditorForm", [&](QDialog* d) {
    static_cast<ListEditorDialog*>(d)->listEdit->setPlainText("gone");
    static_cast<ListEditorDialog*>(d)->CancelBtn->click();
  });
  list->saved = true;
  tabs->ExcludeTargetsEditButtonClick();
  EXPECT_EQ(tabs->ExcludeStringsEdit->text(), "q;q");
  EXPECT_TRUE(list->saved);
}

TEST_F(ListOptionTabsTest, AllButtonAndAdvancedBoxes) {
  ScriptedPresenter boxes;
  boxes.reset({mb::kIdNo});
  tabs->CIAllButtonClick();
  EXPECT_EQ(tabs->CITargetStringsEdit->text(), "");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Set Field to \"*\"?");
  EXPECT_EQ(boxes.boxes[0].instruction, u"Compare all targets case insensitively?");
  EXPECT_EQ(boxes.boxes[0].type, 0x10024u);
  EXPECT_TRUE(list->saved);
  boxes.reset({mb::kIdYes});
  tabs->CIAllButtonClick();
  EXPECT_EQ(tabs->CITargetStringsEdit->text(), "*");
  EXPECT_FALSE(list->saved);
  list->saved = true;
  tabs->CIAllButtonClick();
  EXPECT_TRUE(list->saved);

  // A box clicked twice: the bit comes back, the mark stays from the first click.
  tabs->DisableLinkMediaTypeChecking->click();
  EXPECT_EQ(record().optionFlags, 0x1FFFFu);
  EXPECT_FALSE(list->saved);
  list->saved = true;
  tabs->DisableLinkMediaTypeChecking->click();
  EXPECT_EQ(record().optionFlags, 0xFFFFu);
  EXPECT_FALSE(list->saved);
  tabs->IgnoreQueryStringsWhenFollowingLinks->click();
  EXPECT_EQ(record().optionFlags, 0xFFFEu);
  // Without a record the boxes do nothing.
  setCurrentTargetListOptions(nullptr);
  tabs->IgnoreQueryStringsWhenFollowingLinks->click();
}

TEST_F(ListOptionTabsTest, OptionsCommand) {
  BatchOptionsDialog* dialog = nullptr;
  QWidget window;
  int refreshed = 0;
  auto refresh = [&] { ++refreshed; };
  QString page;
  bool second = true;
  whenDialogOpens("WizOptForm", [&](QDialog* d) {
    page = static_cast<BatchOptionsDialog*>(d)->BWOTopLabel->text();
    // Asked again while shown: the same dialog comes to the front, no summary refresh.
    BatchOptionsDialog* same = static_cast<BatchOptionsDialog*>(d);
    OptionsWizardClick(&window, same, true, refresh);
    second = same == d && refreshed == 0;
    static_cast<BatchOptionsDialog*>(d)->CancelBtn->click();
  });
  OptionsWizardClick(&window, dialog, false, refresh);
  EXPECT_EQ(page, "Limits");
  EXPECT_TRUE(second);
  EXPECT_EQ(refreshed, 1);
  whenDialogOpens("WizOptForm", [&](QDialog* d) {
    page = static_cast<BatchOptionsDialog*>(d)->BWOTopLabel->text();
    static_cast<BatchOptionsDialog*>(d)->OKBtn->click();
  });
  OptionsWizardClick(&window, dialog, true, refresh);
  EXPECT_EQ(page, "Tool to Use");
  EXPECT_EQ(refreshed, 2);
  // The tabs keep their texts across the dialog.
  tabs->ExcludeStringsEdit->setText("kept");
  whenDialogOpens("WizOptForm", [&](QDialog* d) { static_cast<BatchOptionsDialog*>(d)->OKBtn->click(); });
  OptionsWizardClick(&window, dialog, false, refresh);
  EXPECT_EQ(tabs->ExcludeStringsEdit->text(), "kept");
  delete dialog;
}

}  // namespace
}  // namespace orvane::test
