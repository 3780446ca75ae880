// Screenshots of the Batch Wizard window opened from the real main window: the target list with
// three targets, the progress log with an important (maroon) and a highlighted (navy) line, the
// boxes of a list that cannot be read and of a Save As onto another file, and the Confirm Job box
// at the usual and at a large font.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

#include <deque>
#include <filesystem>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/taskdialog.h"
#include "batch/ui/batchwizardwindow.h"
#include "batch/ui/targetlistview.h"
#include "batch/ui/targetpropertiesdialog.h"
#include "document/editdocument.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/modaldialogs.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {

std::u16string wide(const std::filesystem::path& p) { return QString::fromStdString(p.string()).toStdU16String(); }

class OneAnswerChooser : public FileChooser {
 public:
  std::u16string file;
  bool chooseSave(QFileDialog*, const FileDialogSetup&, FileDialogAnswer& answer) override {
    answer.files = {file};
    return true;
  }
};

TEST(BatchWizardScreenshots, TargetsProgressAndBoxes) {
  installBatchWizardWindow();
  StartedWindow<MainWindow> started;
  MainWindow* main = started.window;
  main->show();
  QAction* tools = main->findChild<QAction*>(QStringLiteral("ToolsBatchWizard"));
  ASSERT_NE(tools, nullptr);
  tools->trigger();
  BatchWizardWindow* form = gBatchWizardWindow;
  ASSERT_NE(form, nullptr);
  form->firstUsePromptShown = true;  // the first-use chooser is not part of these pictures
  form->resize(760, 520);
  form->show();
  QApplication::processEvents();

  BatchWizardTargetList* list = currentBatchTargetList();
  // One target of each kind, added as the Add commands add them (the row made at once).
  EXPECT_EQ(BatchJob::addTargetChecked(nullptr, list, u"https://site.example/", BatchJob::kAddUrl), 0);
  EXPECT_EQ(BatchJob::addTargetChecked(nullptr, list, u"/home/ann/site/", BatchJob::kAddFolder), 0);
  EXPECT_EQ(BatchJob::addTargetChecked(nullptr, list, u"/home/ann/site/index.html", BatchJob::kAddFile), 0);
  form->refillTargetList();
  form->showStatusText(0x01);
  ASSERT_EQ(form->targetListView->topLevelItemCount(), 3);
  EXPECT_FALSE(saveScreenshot(form, "batch-wizard-target-list").empty());

  // The progress log of a run.
  {
    BatchJob job(form);
    form->setCurrentJob(&job);
    form->windowFlags.fetch_or(BatchWizardWindow::kJobRunning);
    job.addJobMessage(1, u"Batch Wizard job started.", 0);
    job.addJobMessage(1, u"Validating /home/ann/site/index.html", 0);
    job.addJobMessage(1, u"ERROR: Cannot read /home/ann/site/missing.html.", 0x02);
    job.addJobMessage(1, u"Link checking 40.0% complete [4<>10]...", 0x08);
    job.addJobMessage(1, u"Report written: /home/ann/report.html", 0x1000);
    job.addJobMessage(1, u"Check done", 0x800);
    form->updateFromJob(job);
    form->setOverallProgress(40, 0x04);
    form->windowFlags.fetch_and(~BatchWizardWindow::kJobRunning);
    form->setCurrentJob(nullptr);
  }
  form->showPage(BatchWizardWindow::kProgressPage);
  QApplication::processEvents();
  EXPECT_FALSE(saveScreenshot(form, "batch-wizard-progress").empty());
  form->showPage(BatchWizardWindow::kTargetPage);

  // Box B: a list that is not a target list.
  TempDir dir;
  const std::filesystem::path broken = dir / "broken.lst";
  writeFileBytes(broken, "<?xml version=\"1.0\"?>\n<qelbatchwizardtargetlist>\n<target flags=\"1\"\n");
  list->saved = true;
  whenDialogOpens(QStringLiteral("taskDialog"), [form](QDialog* box) {
    EXPECT_FALSE(saveScreenshotImage(windowWithDialog(form, box), "batch-wizard-box-cannot-open").empty());
    if (QPushButton* ok = static_cast<TaskDialog*>(box)->buttonFor(mb::kIdOk)) ok->click();
    else box->accept();
  });
  const StrStoreW path(wide(broken));
  EXPECT_LT(form->openTargetList(&path, 4), 0);

  // Box C: Save As onto another existing file; No keeps the old name.
  writeFileBytes(dir / "other.lst", "other");
  auto* chooser = new OneAnswerChooser;
  chooser->file = wide(dir / "other.lst");
  std::unique_ptr<FileChooser> before = std::move(main->windowTabs().fileChooser);
  main->windowTabs().fileChooser.reset(chooser);
  whenDialogOpens(QStringLiteral("taskDialog"), [form](QDialog* box) {
    EXPECT_FALSE(saveScreenshotImage(windowWithDialog(form, box), "batch-wizard-box-file-exists").empty());
    if (QPushButton* no = static_cast<TaskDialog*>(box)->buttonFor(mb::kIdNo)) no->click();
    else box->reject();
  });
  form->FileSaveAsClick();
  EXPECT_EQ(readFileBytes(dir / "other.lst"), "other");
  main->windowTabs().fileChooser = std::move(before);

  // The Target List tab with the three kinds of target and File > Recent Lists open.
  list->clearTargets(form->targetListView);
  EXPECT_EQ(BatchJob::addTargetChecked(nullptr, list, u"https://site.example/", BatchJob::kAddUrl), 0);
  EXPECT_EQ(BatchJob::addTargetChecked(nullptr, list, u"/home/ann/site/", BatchJob::kAddFolder | 0x200), 0);
  EXPECT_EQ(BatchJob::addTargetChecked(nullptr, list, u"/home/ann/site/index.html", BatchJob::kAddFile), 0);
  list->saved = true;
  BatchWizardJobOptions* options = appBatchJobOptions();
  for (const char16_t* name : {u"/home/ann/lists/archive.lst", u"/home/ann/lists/blog.lst", u"/home/ann/lists/site.lst"}) {
    const StrStoreW entry(name);
    options->recentLists.addStringEx2(&entry, StringArrayStoreW::kPtrStore, nullptr, StringArrayStoreW::kAddMostRecent);
  }
  form->rebuildRecentListsMenu(&options->recentLists);
  form->showPage(BatchWizardWindow::kTargetPage);
  form->showStatusText(0x01);
  form->autoSizeColumns(1);
  QApplication::processEvents();
  QMenu* file = form->findChild<QMenu*>(QStringLiteral("MainFileSubmenu"));
  ASSERT_NE(file, nullptr);
  file->popup(form->menuBar()->mapToGlobal(form->menuBar()->actionGeometry(file->menuAction()).bottomLeft()));
  QApplication::processEvents();
  const QRect at = file->actionGeometry(form->FileRecentLists->menuAction());
  form->FileRecentLists->popup(file->mapToGlobal(at.topRight()));
  QApplication::processEvents();
  QImage image = windowWithMenu(form, file);
  {
    QPainter painter(&image);
    painter.drawPixmap(form->FileRecentLists->mapToGlobal(QPoint(0, 0)) - form->mapToGlobal(QPoint(0, 0)),
                       form->FileRecentLists->grab());
  }
  EXPECT_FALSE(saveScreenshotImage(image, "batch-wizard-target-list-recent-lists").empty());
  form->FileRecentLists->hide();
  file->hide();

  // Target > Properties on the URL target: the properties dialog over the window.
  for (int i = 0; i < form->targetListView->topLevelItemCount(); ++i) {
    auto* row = static_cast<TargetRowItem*>(form->targetListView->topLevelItem(i));
    row->setSelected(row->target && (row->target->flags & BatchTarget::kUrl));
  }
  std::filesystem::path shotPath;
  whenDialogOpens(QStringLiteral("WizardPropertiesForm"), [form, &shotPath](QDialog* dialog) {
    auto* properties = static_cast<TargetPropertiesDialog*>(dialog);
    properties->PageControl->setCurrentWidget(properties->URLSheet);
    properties->UseUPCheckBox->setChecked(true);
    properties->UsernameEdit->setText(QStringLiteral("ann"));
    properties->PasswordEdit->setText(QStringLiteral("secret"));
    QApplication::processEvents();
    shotPath = saveScreenshotImage(windowWithDialog(form, dialog), "batch-wizard-properties-url");
    dialog->reject();
  });
  form->firstUsePromptShown = true;
  form->lastIdleRefreshTick = 0;
  form->refreshIdleState();  // the window's idle refresh enables the item for the selection
  QAction* properties = form->findChild<QAction*>(QStringLiteral("TargetProperties"));
  ASSERT_TRUE(properties->isEnabled());
  properties->trigger();
  EXPECT_FALSE(shotPath.empty());

  // Start with "Show this dialog" on: the Confirm Job box, its four buttons' captions whole at the
  // usual font and at a large one; Cancel starts nothing.
  const uint32_t confirmBit = 0x80000;
  appSettings()->Flags5 |= confirmBit;
  const QFont usual = QApplication::font();
  for (const int points : {0, 22}) {
    SCOPED_TRACE(points);
    if (points) {
      QFont large = usual;
      large.setPointSize(points);
      QApplication::setFont(large);
    }
    int checked = 0;
    whenDialogOpens(QStringLiteral("taskDialog"), [points, &checked](QDialog* box) {
      QApplication::processEvents();
      const QRect screen = box->screen()->availableGeometry();
      EXPECT_LE(box->frameGeometry().width(), screen.width());
      for (QPushButton* button : box->findChildren<QPushButton*>()) {
        if (!button->property("buttonId").isValid()) continue;
        ++checked;
        const QString caption = button->text().remove(QLatin1Char('&'));
        // The button is as wide as its caption asks, and lies inside the box.
        EXPECT_GE(button->width(), button->sizeHint().width()) << caption.toStdString();
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(caption)) << caption.toStdString();
        const QRect inBox(button->mapTo(box, QPoint(0, 0)), button->size());
        EXPECT_TRUE(box->rect().contains(inBox)) << caption.toStdString();
      }
      // The box itself: at the usual font it is wider than the window behind it.
      EXPECT_FALSE(saveScreenshot(box, points ? "batch-wizard-confirm-job-large-font" : "batch-wizard-confirm-job").empty());
      box->reject();
    });
    form->lastIdleRefreshTick = 0;
    form->refreshIdleState();
    ASSERT_TRUE(form->PlayBtn->isEnabled()) << form->PlayBtn->toolTip().toStdString();
    form->PlayBtn->trigger();
    EXPECT_GE(checked, 4);
    EXPECT_FALSE(form->isBusy());
  }
  QApplication::setFont(usual);
  appSettings()->Flags5 &= ~confirmBit;
  list->clearTargets(form->targetListView);
}

}  // namespace
}  // namespace orvane::test
