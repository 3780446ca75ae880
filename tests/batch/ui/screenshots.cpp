// Screenshots of the Batch Wizard's widgets, drawn by a real X server when one can be started: the
// target list filled with one target of each kind, the options dialog over the started main window
// on its "Link Report" page, and the list editor in name=value mode.
#include <gtest/gtest.h>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "batch/batchtarget.h"
#include "batch/ui/listeditordialog.h"
#include "batch/ui/listoptiontabs.h"
#include "batch/ui/targetlistview.h"
#include "batch/ui/targetpropertiesdialog.h"
#include "document/document.h"
#include "document/webrequest.h"
#include "tests/app/appfakes.h"
#include "tests/support/screenshot.h"
#include <QTabWidget>
#include "app/targetlistoptions.h"
#include "batch/ui/batchoptionsdialog.h"
#include "editor/mainwindow.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/modaldialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include "app/treehelpers.h"

namespace orvane::test {
namespace {

TEST(TargetListScreenshots, AFilledList) {
  auto app = makeSettingsApplication();
  BatchWizardTargetList list;
  {
    TargetListView view;
    view.resize(620, 220);
    auto add = [&](const char16_t* text, uint32_t kind) {
      auto* t = new BatchTarget(nullptr);
      t->text.setString(text);
      t->flags |= kind;
      list.targets.add(t, compareTargetEntries);
      return t;
    };
    BatchTarget* u = add(u"https://site.example/contact/form.php?lang=en", BatchTarget::kUrl |
                                                                                  BatchTarget::kFollowLinks);
    u->requestOptions = std::make_unique<WebRequest>();
    u->requestOptions->sendStream = std::make_unique<StrStoreW>(u"name=ann");
    u->requestOptions->setCredentials(u"ann", u"secret");
    add(u"/home/ann/site/", BatchTarget::kFolder | BatchTarget::kIncludeSubfolders |
                                BatchTarget::kNeverValidate);
    BatchTarget* f = add(u"/home/ann/site/index.html", BatchTarget::kFile |
                                                                   BatchTarget::kFollowLinks);
    f->errors = 5, f->warnings = 120, f->badLinks = 2, f->misspellings = 7;
    BatchTarget* off = add(u"/home/ann/site/about.html", BatchTarget::kFile);
    off->flags &= ~BatchTarget::kProcess;
    off->errors = 0, off->warnings = 0;
    auto* d = new BatchTarget(nullptr);
    d->document = std::make_shared<DocumentJobSnapshot>();
    d->documentTitle.setString(u"/home/ann/drafts/new.html");
    list.targets.add(d, compareTargetEntries);
    view.refillTargetList(list.targets, 1);
    view.topLevelItem(1)->setSelected(true);
    ASSERT_EQ(view.topLevelItemCount(), 5);
    EXPECT_FALSE(saveScreenshot(&view, "batch-target-list").empty());
    list.detachTargetListItems();
  }
  list.clearTargets(nullptr);
}


// The "Target List Options" tab filled from a list's options, as opening the list fills it.
TEST(TargetListScreenshots, TargetListOptionsTab) {
  auto app = makeSettingsApplication();
  auto options = std::make_unique<TargetListOptions>();
  options->setString(TargetListOptions::kReportFile, u"/home/ann/reports/site/index.html");
  options->setString(TargetListOptions::kReportScripts,
                     u"/home/ann/reports/menu.js;/home/ann/reports/stats.js");
  options->setString(TargetListOptions::kStyleSheetFile, u"/home/ann/reports/look.css");
  options->setFunctionsFilename(u"/home/ann/functions/links.cfg;/home/ann/functions/counts.cfg");
  options->setString(TargetListOptions::kProcessOnlyStrings, u"/blog/;/news/");
  options->setString(TargetListOptions::kExcludeStrings, u"/drafts/");
  options->setString(TargetListOptions::kCaseInsensitiveStrings, u"*");
  setCurrentTargetListOptions(std::move(options));
  {
    TargetListOptionTabs tabs;
    tabs.resize(720, 520);
    transferOptions(&tabs, 0);
    EXPECT_EQ(tabs.CITargetStringsEdit->text(), "*");
    EXPECT_FALSE(saveScreenshot(&tabs, "batch-target-list-options-tab").empty());
  }
  setCurrentTargetListOptions(nullptr);
}

// The target properties dialog of a crawled URL target with credentials, on "Follow Links" and on
// "URL Specific" (the password masked).
TEST(TargetListScreenshots, TargetPropertiesDialog) {
  auto app = makeSettingsApplication();
  BatchTarget target(nullptr);
  target.text.setString(u"https://site.example/shop/index.html");
  target.flags |= BatchTarget::kUrl;
  target.requestOptions = std::make_unique<WebRequest>();
  target.requestOptions->setUserAgent(u"Mozilla/5.0 (X11; Linux x86_64) Orvane");
  target.requestOptions->setCredentials(u"ann", u"s3cret-pass");
  target.requestOptions->flags |= WebRequest::kHasCredentials;
  target.requestOptions->setSendStream(u"q=shoes&lang=en");
  target.depthLimit = 3;
  TargetPropertiesDialog form(nullptr);
  form.editedTarget = &target;
  form.showRequest = TargetPropertiesDialog::kOpenFollowLinks | TargetPropertiesDialog::kFollowLinksOn;
  form.show();
  EXPECT_EQ(form.PageControl->currentWidget(), form.FollowLinksSheet);
  EXPECT_FALSE(saveScreenshot(&form, "batch-target-properties-follow-links").empty());
  form.PageControl->setCurrentWidget(form.URLSheet);
  EXPECT_EQ(form.PasswordEdit->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(saveScreenshot(&form, "batch-target-properties-url").empty());
  form.hide();
}

class BatchDialogScreenshots : public StartedWindowSuite<MainWindow> {};

// The options dialog over the real main window, through the options command's function: a changed
// box and OK reach the application's options; the picture shows the "Link Report" page.
TEST_F(BatchDialogScreenshots, OptionsDialogOnLinkReport) {
  started->engine->answer("QELGetIntegerEZ", 4005, 3);
  started->engine->answerText("QELGetString2W", 11000, u"Errors only");
  started->engine->answerText("QELGetString2W", 11000, u"Errors and warnings only");
  window->show();
  BatchOptionsDialog* dialog = nullptr;
  std::filesystem::path shot;
  whenDialogOpens("WizOptForm", [&](QDialog* d) {
    auto* options = static_cast<BatchOptionsDialog*>(d);
    selectTreeNodeByText(options->WizardOptionsTreeView, u"Link Report");
    options->IncludeContentTypeColumnCheckBox->setChecked(true);
    shot = saveScreenshotImage(windowWithDialog(window, options), "batch-options-link-report");
    options->OKBtn->click();
  });
  EXPECT_TRUE(showWizardOptions(window, dialog, false));
  EXPECT_FALSE(shot.empty());
  EXPECT_TRUE(appBatchJobOptions()->Flags2 & 0x10000);
  delete dialog;
}

TEST_F(BatchDialogScreenshots, ListEditorInNameValueMode) {
  ListEditorDialog* editor = nullptr;
  StrStoreW body(u"q=caf%C3%A9+au+lait&note=line+one%0Aline+two&path=C%3A%5Ctmp&empty=");
  std::filesystem::path shot;
  whenDialogOpens("QZListEditorForm", [&](QDialog* d) {
    shot = saveScreenshot(d, "batch-list-editor-name-value");
    static_cast<ListEditorDialog*>(d)->CancelBtn->click();
  });
  EXPECT_FALSE(editList(window, editor, body));
  EXPECT_FALSE(shot.empty());
  delete editor;
}

}  // namespace
}  // namespace orvane::test
