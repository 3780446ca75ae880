// The Batch Wizard options dialog: what a showing puts in the controls and OK writes back, the
// number fields' limits and their two boxes, Cancel with the pickers, the tool and mode lists
// with the engine's modes, the pages with their titles and help topics, the single-page tip,
// verbosity, and unique access keys on every page.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/runtimestate.h"
#include "app/tips.h"
#include "app/treehelpers.h"
#include "batch/ui/batchoptionsdialog.h"
#include "editor/filechooser.h"
#include "tests/app/appfakes.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/support/fakeengine.h"
#include "tests/support/modaldialogs.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

using Options = BatchWizardJobOptions;

// Answers the open dialogs with the files given, in turn, and keeps what each was asked.
class ScriptedChooser : public FileChooser {
 public:
  std::vector<std::u16string> files;
  std::vector<FileDialogSetup> asked;
  bool chooseOpen(QFileDialog*, const FileDialogSetup& setup, FileDialogAnswer& answer) override {
    asked.push_back(setup);
    if (files.empty()) return false;
    answer.files = {files.front()};
    files.erase(files.begin());
    return true;
  }
};

class WizOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
    app->engineState->editorJobHandle = 4;
    offerModes({u"Errors only", u"Errors and warnings only"});
    form = std::make_unique<BatchOptionsDialog>(nullptr);
    form->fileChooser = &chooser;
  }
  void TearDown() override {
    form.reset();
    app->engineState->editorJobHandle = -1;
  }
  void offerModes(const std::vector<std::u16string>& names) {
    engine.forgetAnswers("QELGetIntegerEZ", 4005);
    engine.forgetAnswers("QELGetString2W", 11000);
    if (names.empty()) return;
    engine.answer("QELGetIntegerEZ", 4005, int32_t(names.size() + 1));
    for (const std::u16string& name : names) engine.answerText("QELGetString2W", 11000, name);
  }
  Options& record() { return *appBatchJobOptions(); }
  QStringList modes() {
    QStringList texts;
    for (int i = 0; i < form->ToolSubtypeComboBox->count(); ++i) texts << form->ToolSubtypeComboBox->itemText(i);
    return texts;
  }
  void select(const char16_t* node) { selectTreeNodeByText(form->WizardOptionsTreeView, node); }

  ScopedXdgHome xdg;
  FakeEngine engine;
  std::unique_ptr<EditorApplication> app;
  ScriptedChooser chooser;
  std::unique_ptr<BatchOptionsDialog> form;
};

TEST_F(WizOptionsTest, DefaultsShownAndWrittenBackUnchanged) {
  record().setString(u"/home/ann/report.html", Options::kSetReportFile);
  record().setString(u"/home/ann/look.css", Options::kSetStyleSheetFile);
  form->onShown();
  EXPECT_EQ(form->ToolComboBox->currentText(), "Zarerizuz");
  EXPECT_EQ(form->ToolSubtypeComboBox->currentText(), "Errors only");
  EXPECT_EQ(modes(), QStringList({"Full", "Errors only", "Errors and warnings only"}));
  EXPECT_FALSE(form->EnableLinkCheckingCheckBox->isChecked());
  std::vector<QString> numbers;
  for (QLineEdit* e : {form->MaximumTargetsEdit, form->MaximumHTTPRequests, form->URLTimeout, form->PreRequestWait,
                       form->SourceSpreadEdit, form->NavSpreadEdit, form->ReportsPerPageEdit})
    numbers.push_back(e->text());
  EXPECT_EQ(numbers, std::vector<QString>({"1000", "10", "60", "0", "150", "3", "10"}));
  EXPECT_TRUE(form->verbosityItems->button(0)->isChecked());
  EXPECT_EQ(form->verbosityItems->button(0)->text(), "Minimum");
  EXPECT_EQ(form->HTMLReportFilenameEdit->text(), "/home/ann/report.html");
  EXPECT_EQ(form->HTMLReportCSSFilenameEdit->text(), "/home/ann/look.css");
  EXPECT_FALSE(form->ShowProgressCheckBox->isVisible());
  EXPECT_EQ(form->BWOTopLabel->text(), "Limits");

  Options before;
  before.copyFrom(record());
  form->OKBtnClick();
  const Options& after = record();
  EXPECT_EQ(after.tool, before.tool);
  EXPECT_EQ(after.reportsPerPage, before.reportsPerPage);
  EXPECT_EQ(after.Flags40.load(), 0x3FFD801Fu);
  EXPECT_EQ(after.Flags2.load(), 0xFFFEu);
  EXPECT_EQ(after.maxConcurrentHttpRequests, before.maxConcurrentHttpRequests);
  EXPECT_EQ(after.targetListLimit, before.targetListLimit);
  EXPECT_EQ(after.urlDownloadTimeout, before.urlDownloadTimeout);
  EXPECT_EQ(after.preRequestWaitMs, before.preRequestWaitMs);
  EXPECT_EQ(after.validationModeName.toU16String(), u"Errors only");
  EXPECT_EQ(after.targetListLimitMaximum, before.targetListLimitMaximum);
  EXPECT_EQ(after.reportNavSpread, before.reportNavSpread);
  EXPECT_EQ(after.reportSourceSpread, before.reportSourceSpread);
  EXPECT_EQ(after.followLinksExtensions.toU16String(), before.followLinksExtensions.toU16String());
  for (int selector : {Options::kGetReportFile, Options::kGetStyleSheetFile, Options::kGetFooterFile})
    EXPECT_EQ(record().getString(selector)->toU16String(), before.getString(selector)->toU16String());
}

TEST_F(WizOptionsTest, NumbersBroughtIntoTheirRangesAtOK) {
  ScriptedPresenter boxes;
  const std::u16string overLimit = u"Maximum targets is over the limit.";
  const std::u16string over1000 = u"The maximum number of targets is greater than 1000.";
  struct Case {
    const char* what;
    QLineEdit* BatchOptionsDialog::*field;
    QString text;
    int32_t Options::*value;
    int32_t expected;
    std::vector<std::u16string> instructions;
  };
  const std::vector<Case> cases = {
      {"targets 0", &BatchOptionsDialog::MaximumTargetsEdit, "0", &Options::targetListLimit, 1, {}},
      {"targets over the ceiling",
       &BatchOptionsDialog::MaximumTargetsEdit,
       "20000",
       &Options::targetListLimit,
       9999,
       {overLimit, over1000}},
      {"1001 over a shown 1000",
       &BatchOptionsDialog::MaximumTargetsEdit,
       "1001",
       &Options::targetListLimit,
       1001,
       {over1000}},
      {"targets unchanged",
       &BatchOptionsDialog::MaximumTargetsEdit,
       "1000",
       &Options::targetListLimit,
       1000,
       {}},
      {"a pasted -5 is a huge unsigned count",
       &BatchOptionsDialog::MaximumTargetsEdit,
       "-5",
       &Options::targetListLimit,
       9999,
       {overLimit, over1000}},
      {"an emptied field keeps its value",
       &BatchOptionsDialog::MaximumTargetsEdit,
       "",
       &Options::targetListLimit,
       1000,
       {}},
      {"a number past 32 bits keeps the value",
       &BatchOptionsDialog::MaximumTargetsEdit,
       "99999999999",
       &Options::targetListLimit,
       1000,
       {}},
      {"HTTP requests",
       &BatchOptionsDialog::MaximumHTTPRequests,
       "150",
       &Options::maxConcurrentHttpRequests,
       100,
       {}},
      {"emptied HTTP requests",
       &BatchOptionsDialog::MaximumHTTPRequests,
       "",
       &Options::maxConcurrentHttpRequests,
       10,
       {}},
      {"time-out", &BatchOptionsDialog::URLTimeout, "0", &Options::urlDownloadTimeout, 1, {}},
      {"wait", &BatchOptionsDialog::PreRequestWait, "2000000", &Options::preRequestWaitMs, 1000000, {}},
      {"source spread", &BatchOptionsDialog::SourceSpreadEdit, "-5", &Options::reportSourceSpread, 10, {}},
      {"navigation spread", &BatchOptionsDialog::NavSpreadEdit, "-5", &Options::reportNavSpread, 0, {}},
      {"reports per page", &BatchOptionsDialog::ReportsPerPageEdit, "0", &Options::reportsPerPage, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Options defaults;
    record().copyFrom(defaults);
    form->onShown();
    boxes.reset();
    (form.get()->*c.field)->setText(c.text);
    form->OKBtnClick();
    EXPECT_EQ(record().*c.value, c.expected);
    std::vector<std::u16string> shown;
    for (const auto& box : boxes.boxes) {
      shown.push_back(box.instruction);
      EXPECT_EQ(box.caption, u"Orvane: Maximum Targets");
      EXPECT_EQ(box.type, 0x10040u);
    }
    EXPECT_EQ(shown, c.instructions);
    if (!c.instructions.empty() && c.instructions[0] == overLimit)
      EXPECT_EQ(boxes.boxes[0].content,
                u"The maximum targets was over the limit of 9999. It has been changed to 9999.\n\nSee the "
                u"documentation for a way to change this limit.");
  }
  // Reopened after 1001 and OK without changes: nothing to say.
  form->onShown();
  form->MaximumTargetsEdit->setText("1001");
  form->OKBtnClick();
  boxes.reset();
  form->onShown();
  form->OKBtnClick();
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(record().targetListLimit, 1001);
}

TEST_F(WizOptionsTest, CancelDropsTheCopyButNotTheCssAndFooterPickers) {
  form->onShown();
  form->IncludeContentTypeColumnCheckBox->setChecked(true);
  EXPECT_TRUE(form->workingOptions.Flags2 & 0x10000);
  chooser.files = {u"/srv/site/new-report.html", u"/srv/site/look.css", u"/srv/site/footer.html"};
  form->BrowseHTMLReportFilenameSpeedBtnClick();
  form->BrowseHTMLCSSReportFilenameSpeedBtnClick();
  form->footerFileButtonClick();
  EXPECT_EQ(form->HTMLReportFilenameEdit->text(), "/srv/site/new-report.html");
  EXPECT_EQ(form->HTMLReportCSSFilenameEdit->text(), "/srv/site/look.css");
  ASSERT_EQ(chooser.asked.size(), 3u);
  EXPECT_EQ(chooser.asked[0].title, u"Specify HTML Validation Report File");
  EXPECT_EQ(chooser.asked[0].nameFilters, QStringList({"HTML Files (*.html *.htm *.xhtml)", "All Files (*.*)"}));
  EXPECT_EQ(chooser.asked[0].defaultSuffix, u"html");
  EXPECT_EQ(chooser.asked[1].title, u"Specify External CSS File");
  EXPECT_EQ(chooser.asked[1].nameFilters, QStringList({"CSS Files (*.css)", "All Files (*.*)"}));
  EXPECT_EQ(chooser.asked[2].title, u"Specify External HTML Footer File");
  form->CancelBtnClick();
  EXPECT_FALSE(record().Flags2 & 0x10000);
  EXPECT_EQ(record().getString(Options::kGetReportFile)->toU16String(), u"");
  EXPECT_EQ(record().getString(Options::kGetStyleSheetFile)->toU16String(), u"/srv/site/look.css");
  EXPECT_EQ(record().getString(Options::kGetFooterFile)->toU16String(), u"/srv/site/footer.html");
  form->onShown();
  EXPECT_FALSE(form->IncludeContentTypeColumnCheckBox->isChecked());
  EXPECT_EQ(form->HTMLReportCSSFilenameEdit->text(), "/srv/site/look.css");

  // A picker proposes the current file; a cancelled picker changes nothing.
  form->BrowseHTMLCSSReportFilenameSpeedBtnClick();
  EXPECT_EQ(chooser.asked.back().folder, u"/srv/site");
  EXPECT_EQ(chooser.asked.back().fileName, u"look.css");
  EXPECT_EQ(form->HTMLReportCSSFilenameEdit->text(), "/srv/site/look.css");
}

TEST_F(WizOptionsTest, ToolListNotesAndModes) {
  struct Shown {
    int stored;
    QString text;
    int back;
  };
  for (const Shown& s : std::vector<Shown>{{9, "Quote attribute values", 9}, {12, "Zarerizuz", 1}, {0, "Zarerizuz", 1},
                                           {7, "Link check", 7}, {11, "HTML Tidy (no dialog)", 11}}) {
    record().tool = s.stored;
    form->onShown();
    EXPECT_EQ(form->ToolComboBox->currentText(), s.text);
    form->OKBtnClick();
    EXPECT_EQ(record().tool, s.back);
  }
  EXPECT_EQ(form->ToolComboBox->count(), 11);
  for (int i = 0; i < form->ToolComboBox->count(); ++i)
    EXPECT_EQ(BatchOptionsDialog::toolText(BatchOptionsDialog::toolCode(form->ToolComboBox->itemText(i))),
              form->ToolComboBox->itemText(i).toStdU16String());

  const QColor link = form->ToolToUseLabel->palette().color(QPalette::Link);
  form->ToolComboBox->setCurrentText("Spell check");
  EXPECT_FALSE(form->ToolSubtypeComboBox->isEnabled());
  EXPECT_TRUE(form->ToolToUseLabel->text().startsWith("NOTE: When using the \"Spell check\" tool"));
  EXPECT_EQ(form->ToolToUseLabel->palette().color(QPalette::WindowText), link);
  form->ToolComboBox->setCurrentText("Template");
  EXPECT_TRUE(form->ToolToUseLabel->text().startsWith("Select a tool to use"));
  EXPECT_EQ(form->ToolToUseLabel->palette().color(QPalette::WindowText),
            form->ToolSheet->palette().color(QPalette::WindowText));
  form->ToolComboBox->setCurrentText("Zarerizuz");
  EXPECT_TRUE(form->ToolSubtypeComboBox->isEnabled());
  EXPECT_TRUE(form->ToolToUseLabel->text().contains("RECOMMENDATION:"));
  EXPECT_EQ(form->ToolToUseLabel->palette().color(QPalette::WindowText), link);

  // A disabled mode list keeps its choice for OK.
  form->ToolSubtypeComboBox->setCurrentText("Errors and warnings only");
  form->ToolComboBox->setCurrentText("Spell check");
  form->OKBtnClick();
  EXPECT_EQ(record().tool, 8);
  EXPECT_EQ(record().validationModeName.toU16String(), u"Errors and warnings only");

  // Empty names skipped; a stored mode no longer offered falls back to "Full".
  offerModes({u"", u"Errors only"});
  record().validationModeName.setString(u"Errors and warnings only");
  form->onShown();
  EXPECT_EQ(modes(), QStringList({"Full", "Errors only"}));
  EXPECT_EQ(form->ToolSubtypeComboBox->currentText(), "Full");
  form->OKBtnClick();
  EXPECT_EQ(record().validationModeName.toU16String(), u"Full");
  // No modes at all.
  offerModes({});
  record().validationModeName.setString(u"Errors only");
  form->onShown();
  EXPECT_EQ(modes(), QStringList({"Full"}));
  form->OKBtnClick();
  EXPECT_EQ(record().validationModeName.toU16String(), u"Full");
}

TEST_F(WizOptionsTest, PagesTitlesAndHelpTopics) {
  form->onShown();
  struct Page {
    const char16_t* node;
    QWidget* BatchOptionsDialog::*sheet;
    QString title;
    std::string help;
  };
  const std::vector<Page> pages = {
      {u"Limits", &BatchOptionsDialog::LimitsSheet, "Limits", "wizard_options_limits_node.htm"},
      {u"Report Options", &BatchOptionsDialog::BlankSheet, "Please select an options page",
       "wizard_options.htm"},
      {u"Link Report", &BatchOptionsDialog::ReportingLinksSheet, "Report Options > Link Report",
       "wizard_options_link_report_node.htm"},
      {u"include reports", &BatchOptionsDialog::IncludeReportsSheet, "Report Options > Include Reports",
       "wizard_options_include_reports_node.htm"},
      {u"When Running", &BatchOptionsDialog::JobRunningSheet, "When Running",
       "wizard_options_when_running_node.htm"},
  };
  for (const Page& p : pages) {
    SCOPED_TRACE(p.title.toStdString());
    select(p.node);
    EXPECT_EQ(form->WizardOptionsPageControl->currentWidget(), form.get()->*p.sheet);
    EXPECT_EQ(form->BWOTopLabel->text(), p.title);
    engine.clearCalls();
    form->HelpBtnClick();
    const auto calls = engine.callsOf("QELDisplayHelpW");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(calls[0].find("35002, \"" + p.help + "\", 0)"), std::string::npos) << calls[0];
  }
  EXPECT_EQ(form->BlankSheet->findChild<QLabel*>()->text(), "Please select a page that contains options to configure.");

  // A later opening keeps the page; the tool request opens "Tool to Use" and clears both bits.
  form->onShown();
  EXPECT_EQ(form->BWOTopLabel->text(), "When Running");
  form->openPageFlags |= BatchOptionsDialog::kOpenToolPage;
  form->onShown();
  EXPECT_EQ(form->BWOTopLabel->text(), "Tool to Use");
  EXPECT_EQ(form->openPageFlags, 0u);
}

// The dialog shown modally, as the Batch Wizard's options command shows it.
TEST_F(WizOptionsTest, OpenedOnLimitsThenOnTheToolPageWithTheFocusInTheToolList) {
  BatchOptionsDialog* dialog = nullptr;
  QWidget owner;
  QString title;
  whenDialogOpens("WizOptForm", [&](QDialog* d) {
    title = static_cast<BatchOptionsDialog*>(d)->BWOTopLabel->text();
    static_cast<BatchOptionsDialog*>(d)->CancelBtn->click();
  });
  EXPECT_TRUE(showWizardOptions(&owner, dialog, false));
  EXPECT_EQ(title, "Limits");
  bool focused = false;
  whenDialogOpens("WizOptForm", [&](QDialog* d) {
    auto* options = static_cast<BatchOptionsDialog*>(d);
    title = options->BWOTopLabel->text();
    focused = options->ToolComboBox->hasFocus() || QApplication::focusWidget() == options->ToolComboBox;
    options->MaximumHTTPRequests->setText("25");
    options->OKBtn->click();
  });
  EXPECT_TRUE(showWizardOptions(&owner, dialog, true));
  EXPECT_EQ(title, "Tool to Use");
  EXPECT_TRUE(focused);
  EXPECT_EQ(record().maxConcurrentHttpRequests, 25);
  EXPECT_EQ(dialog->parent(), &owner);
  delete dialog;
}

TEST_F(WizOptionsTest, SinglePageReportsDisableTheirFieldsAndOfferTheTipOnce) {
  app->engineState->startupFinished = 1;
  form->onShown();
  int tips = 0;
  // The tip comes modal over the dialog: the user ticks "do not show again" and closes it.
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (TipWindow* tip = tipWindow(); tip && tip->isVisible()) {
      ++tips;
      EXPECT_TRUE(tip->TipTextBox->toPlainText().startsWith("You've turned off multiple page reports."));
      tip->NotAgainCheckBox->setChecked(true);
      tip->OKBtn->click();
    }
  });
  watcher.start(20);
  form->MultipleHTMLPageReport->setChecked(false);
  EXPECT_EQ(tips, 1);
  EXPECT_FALSE(appSettings()->TipFlags & 0x1000000);
  for (QWidget* w : std::vector<QWidget*>{form->ReportsPerPageEdit, form->ReportsPerPageLabel, form->NavSpreadEdit,
                                          form->NavSpreadLabel})
    EXPECT_FALSE(w->isEnabled());
  form->MultipleHTMLPageReport->setChecked(true);
  EXPECT_TRUE(form->NavSpreadEdit->isEnabled());
  form->MultipleHTMLPageReport->setChecked(false);
  EXPECT_EQ(tips, 1);
  watcher.stop();
  // The fields are still read at OK.
  form->ReportsPerPageEdit->setText("0");
  form->OKBtnClick();
  EXPECT_EQ(record().reportsPerPage, 1);
  EXPECT_FALSE(record().Flags40 & 0x10);
}

TEST_F(WizOptionsTest, VerbosityItemsSetTheLevelAtOnce) {
  form->onShown();
  form->verbosityItems->button(2)->click();
  EXPECT_TRUE(form->workingOptions.Flags40 & 0x200);
  EXPECT_FALSE(form->workingOptions.Flags2 & 0x1000);
  form->verbosityItems->button(1)->click();
  EXPECT_FALSE(form->workingOptions.Flags40 & 0x200);
  EXPECT_FALSE(form->workingOptions.Flags2 & 0x1000);
  form->OKBtnClick();
  EXPECT_EQ(record().verbosity(), Options::kVerbosityModerate);
  form->onShown();
  EXPECT_TRUE(form->verbosityItems->button(1)->isChecked());
}

// On every page, and in the bottom bar, no access key twice.
TEST_F(WizOptionsTest, AccessKeysUniquePerPage) {
  auto keyOf = [](const QString& caption) -> QChar {
    for (int i = 0; i + 1 < caption.size(); ++i) {
      if (caption[i] != '&') continue;
      if (caption[i + 1] == '&') {
        ++i;
        continue;
      }
      return caption[i + 1].toUpper();
    }
    return QChar();
  };
  std::vector<QWidget*> pages;
  for (int i = 0; i < form->WizardOptionsPageControl->count(); ++i) pages.push_back(form->WizardOptionsPageControl->widget(i));
  for (QWidget* page : pages) {
    std::map<QChar, QString> keys;
    QStringList captions;
    for (auto* b : page->findChildren<QAbstractButton*>()) captions << b->text();
    for (auto* l : page->findChildren<QLabel*>()) captions << l->text();
    for (auto* g : page->findChildren<QGroupBox*>()) captions << g->title();
    for (auto* b : form->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) captions << b->text();
    for (const QString& caption : captions) {
      const QChar key = keyOf(caption);
      if (key.isNull()) continue;
      EXPECT_TRUE(keys.emplace(key, caption).second)
          << page->objectName().toStdString() << ": " << caption.toStdString() << " and " << keys[key].toStdString();
    }
  }
  // Each label with an access key leads to its field.
  for (auto* l : form->findChildren<QLabel*>())
    if (!keyOf(l->text()).isNull()) EXPECT_NE(l->buddy(), nullptr) << l->text().toStdString();
}

}  // namespace
}  // namespace orvane::test
