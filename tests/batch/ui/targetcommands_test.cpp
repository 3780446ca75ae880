// The Batch Wizard's target commands, adding targets, list files, recent lists and drops, driven
// through the window that Tools > Batch Wizard of the real main window opens.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>

#include <deque>
#include <filesystem>
#include <optional>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/filetypes.h"
#include "app/runtimestate.h"
#include "app/sslcontext.h"
#include "app/tips.h"
#include "batch/ui/batchwizardwindow.h"
#include "batch/ui/targetlistview.h"
#include "batch/ui/targetpropertiesdialog.h"
#include "core/exceptions.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/deferredcommandside.h"
#include "tests/batch/ui/batchwizardsuite.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/modaldialogs.h"
#include "web/openfromwebdialog.h"

namespace orvane::test {
namespace {

std::string narrow(const QString& s) { return s.toStdString(); }
std::string narrow(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())).toStdString(); }
std::u16string wide(const std::filesystem::path& p) { return QString::fromStdString(p.string()).toStdU16String(); }

// The main window's file dialogs answered from a script: each answer is a list of files (nullopt:
// Cancel); folder answers likewise.
class ScriptedChooser : public FileChooser {
 public:
  std::deque<std::optional<std::vector<std::u16string>>> answers;
  std::deque<std::optional<std::u16string>> folders;
  std::vector<FileDialogSetup> asked;
  bool chooseOpen(QFileDialog*, const FileDialogSetup& setup, FileDialogAnswer& out) override { return take(setup, out); }
  bool chooseSave(QFileDialog*, const FileDialogSetup& setup, FileDialogAnswer& out) override { return take(setup, out); }
  bool chooseFolder(QWidget*, const FileDialogSetup& setup, std::u16string& folder) override {
    asked.push_back(setup);
    if (folders.empty()) return false;
    std::optional<std::u16string> answer = folders.front();
    folders.pop_front();
    if (!answer) return false;
    folder = *answer;
    return true;
  }

 private:
  bool take(const FileDialogSetup& setup, FileDialogAnswer& out) {
    asked.push_back(setup);
    if (answers.empty()) return false;
    std::optional<std::vector<std::u16string>> answer = answers.front();
    answers.pop_front();
    if (!answer) return false;
    out.files = *answer;
    return true;
  }
};

class TargetCommands : public BatchWizardWindowSuite {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(openBatchWizard());
    form->showPage(BatchWizardWindow::kTargetPage);
    options = appBatchJobOptions();
    list = currentBatchTargetList();
    list->clearTargets(form->targetListView);
    list->saved = true;
    options->sortWord = 0x21;
    options->currentListFile.setString(u"");
    chooser = new ScriptedChooser;
    savedChooser = std::move(window->windowTabs().fileChooser);
    window->windowTabs().fileChooser.reset(chooser);
    boxes.reset();
    boxes.fallback = mb::kIdOk;
  }
  void TearDown() override {
    window->windowTabs().fileChooser = std::move(savedChooser);
    list->clearTargets(form->targetListView);
    list->saved = true;
  }
  QAction* item(const char* name) { return form->findChild<QAction*>(QString::fromLatin1(name)); }
  // The item as the user reaches it: the window's idle refresh has set its state for the
  // selection first.
  void fire(const char* name) {
    form->lastIdleRefreshTick = 0;
    form->refreshIdleState();
    QAction* action = item(name);
    ASSERT_TRUE(action->isEnabled()) << name;
    action->trigger();
  }
  BatchTarget* add(const char16_t* text, unsigned kind) {
    return reinterpret_cast<BatchTarget*>(
        BatchJob::addTargetChecked(nullptr, list, text, kind | BatchJob::kAddReturnTarget));
  }
  // The file, folder and URL targets of the table.
  void addThree() {
    file = add(u"/site/a.html", BatchJob::kAddFile);
    folder = add(u"/site/pages/", BatchJob::kAddFolder);
    url = add(u"http://127.0.0.1:9/x.html", BatchJob::kAddUrl);
    ASSERT_TRUE(file && folder && url);
    list->saved = true;
  }
  TargetRowItem* rowOf(const BatchTarget* t) {
    for (int i = 0; i < form->targetListView->topLevelItemCount(); ++i)
      if (auto* row = static_cast<TargetRowItem*>(form->targetListView->topLevelItem(i)); row->target == t) return row;
    return nullptr;
  }
  void select(std::initializer_list<const BatchTarget*> targets) {
    form->targetListView->clearSelection();
    for (const BatchTarget* t : targets) rowOf(t)->setSelected(true);
  }
  std::vector<BatchTarget*> rowOrder() {
    std::vector<BatchTarget*> out;
    for (int i = 0; i < form->targetListView->topLevelItemCount(); ++i)
      out.push_back(static_cast<TargetRowItem*>(form->targetListView->topLevelItem(i))->target);
    return out;
  }
  std::string flagsCell(const BatchTarget* t) { return narrow(rowOf(t)->text(TargetListView::kFlags)); }
  std::string status() { return narrow(form->statusSpacer->toolTip()); }
  void drop(const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    // A drop reaches the widget that accepted the drag's entry. The source proposes a move (Shift):
    // the drop is taken as a copy all the same, so that the source keeps its files.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(form, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent event(QPointF(20, 20), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(event.proposedAction(), Qt::MoveAction);
    QApplication::sendEvent(form, &event);
    EXPECT_TRUE(event.isAccepted());
    EXPECT_EQ(event.dropAction(), Qt::CopyAction);
  }

  BatchWizardJobOptions* options = nullptr;
  BatchWizardTargetList* list = nullptr;
  ScriptedChooser* chooser = nullptr;
  std::unique_ptr<FileChooser> savedChooser;
  ScriptedPresenter boxes;
  BatchTarget* file = nullptr;
  BatchTarget* folder = nullptr;
  BatchTarget* url = nullptr;
};

TEST_F(TargetCommands, SelectionCommandsOverAFileAFolderAndAUrl) {
  addThree();
  struct Case {
    const char* item;
    uint32_t bit;
    bool on;
    std::vector<bool> changed;  // file, folder, URL
  };
  const Case cases[] = {
      {"SetIFlagIncludeSubdirectories1", BatchTarget::kIncludeSubfolders, true, {false, true, false}},
      {"ClearIFlagDontIncludeSubdirs1", BatchTarget::kIncludeSubfolders, false, {false, true, false}},
      {"SetNFlagNeverValidateTarget1", BatchTarget::kNeverValidate, true, {true, true, true}},
      {"ClearNFlag1", BatchTarget::kNeverValidate, false, {true, true, true}},
      {"SetProcesstoNo1", BatchTarget::kProcess, false, {true, true, true}},
      {"SetProcesstoYes1", BatchTarget::kProcess, true, {true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // The opposite state first, so that every kind the command touches changes.
    for (BatchTarget* t : {file, folder, url})
      t->flags = c.on ? (t->flags & ~c.bit) : (t->flags | c.bit);
    list->saved = true;
    select({file, folder, url});
    fire(c.item);
    const BatchTarget* targets[] = {file, folder, url};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bool(targets[i]->flags & c.bit) == c.on, c.changed[i]) << i;
    EXPECT_FALSE(list->saved);
  }
  EXPECT_EQ(flagsCell(folder), "D");
  fire("SetIFlagIncludeSubdirectories1");
  EXPECT_EQ(flagsCell(folder), "DI");
  EXPECT_EQ(narrow(rowOf(file)->text(TargetListView::kProc)), "Yes");

  // Process Yes on targets that are all Yes changes nothing, the list stays saved.
  list->saved = true;
  fire("SetProcesstoYes1");
  fire("TargetAllProcess");
  EXPECT_TRUE(list->saved);
  // All Targets > No reaches every target, selected or not.
  form->targetListView->clearSelection();
  fire("TargetAllNotProcess");
  for (BatchTarget* t : {file, folder, url}) EXPECT_FALSE(t->flags & BatchTarget::kProcess);
  EXPECT_FALSE(list->saved);
  fire("TargetAllProcess");

  // A re-sort only when the view is sorted by the column that changed: by "Proc" the row with
  // "No" moves in front; by "Target" it stays.
  options->sortWord = 0x03;
  form->sortTargetList();
  const std::vector<BatchTarget*> byTarget = rowOrder();
  select({byTarget.back()});
  fire("SetProcesstoNo1");
  EXPECT_EQ(rowOrder(), byTarget);
  fire("SetProcesstoYes1");
  options->sortWord = 0x05;
  form->sortTargetList();
  select({byTarget.back()});
  fire("SetProcesstoNo1");
  EXPECT_EQ(rowOrder().front(), byTarget.back());
}

TEST_F(TargetCommands, OpenInEditorOpensFilesAndSkipsFolders) {
  TempDir dir;
  const std::filesystem::path page = dir / "page.html";
  writeFileBytes(page, "<p>hello</p>");
  BatchTarget* local = add(wide(page).c_str(), BatchJob::kAddFile);
  folder = add(u"/site/pages/", BatchJob::kAddFolder);
  const int tabs = window->tabCount(window->primaryTabs);

  select({folder});
  emit form->WizardPopup->aboutToShow();
  EXPECT_FALSE(item("OpeninEditorFileandURLTargets1")->isEnabled());
  EXPECT_TRUE(item("TargetProperties")->isEnabled());
  emit form->WizardPopup->aboutToHide();
  EXPECT_TRUE(item("OpeninEditorFileandURLTargets1")->isEnabled());
  fire("OpeninEditorFileandURLTargets1");
  EXPECT_EQ(window->tabCount(window->primaryTabs), tabs);

  select({local, folder});
  emit form->WizardPopup->aboutToShow();
  EXPECT_TRUE(item("OpeninEditorFileandURLTargets1")->isEnabled());
  emit form->WizardPopup->aboutToHide();
  // The double click opens when the option says so.
  options->Flags40 |= BatchWizardWindow::kDoubleClickOpens;
  emit form->targetListView->itemDoubleClicked(rowOf(local), 0);
  EXPECT_EQ(window->tabCount(window->primaryTabs), tabs + 1);
  boxes.reset();  // the test home has no colour schemes: the new tab says so

  form->targetListView->clearSelection();
  emit form->WizardPopup->aboutToShow();
  EXPECT_FALSE(item("TargetDelete")->isEnabled());
  EXPECT_FALSE(item("TargetProperties")->isEnabled());
  emit form->WizardPopup->aboutToHide();
  // Nothing selected: with the option on nothing happens, off the box says so.
  emit form->targetListView->itemDoubleClicked(nullptr, 0);
  EXPECT_TRUE(boxes.boxes.empty());
  options->Flags40 &= ~BatchWizardWindow::kDoubleClickOpens;
  form->TargetListViewDblClick();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(narrow(boxes.boxes[0].caption), "Orvane: No Selected Targets");
  options->Flags40 |= BatchWizardWindow::kDoubleClickOpens;
}

TEST_F(TargetCommands, DeleteAsksAndRemovesTheSelectedTargets) {
  std::vector<BatchTarget*> t;
  for (const char16_t* p : {u"/d/1.html", u"/d/2.html", u"/d/3.html", u"/d/4.html", u"/d/5.html"})
    t.push_back(add(p, BatchJob::kAddFile));
  list->saved = true;

  // Nothing selected.
  form->targetListView->clearSelection();
  form->TargetDeleteClick();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(narrow(boxes.boxes[0].content), "You must first select the targets to delete.");

  // One, answered "Do&n't Delete", then two answered "&Delete".
  boxes.reset({mb::kIdFirstCustom + 1});
  select({t[0]});
  fire("TargetDelete");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(narrow(boxes.boxes[0].caption), "Orvane: Delete Target?");
  EXPECT_EQ(narrow(boxes.boxes[0].instruction), "Delete the selected target?");
  EXPECT_EQ(narrow(boxes.boxes[0].footer), "This operation cannot be undone.");
  EXPECT_EQ(boxes.boxes[0].buttons, (std::vector<std::u16string>{u"&Delete", u"Do&n't Delete"}));
  EXPECT_EQ(list->targets.inarray, 5u);
  EXPECT_TRUE(list->saved);
  boxes.reset({mb::kIdCancel});  // Escape
  fire("TargetDelete");
  EXPECT_EQ(list->targets.inarray, 5u);

  boxes.reset({mb::kIdFirstCustom});
  select({t[3], t[4]});
  fire("TargetDelete");
  EXPECT_EQ(narrow(boxes.boxes[0].caption), "Orvane: Delete 2 Selected Targets?");
  EXPECT_EQ(narrow(boxes.boxes[0].instruction), "Delete the 2 selected targets?");
  EXPECT_EQ(narrow(boxes.boxes[0].content),
            "Are you sure that you want to delete the 2 selected targets? This operation cannot be undone.");
  EXPECT_EQ(list->targets.inarray, 3u);
  EXPECT_FALSE(list->saved);
  // The last rows went: the new last row is selected.
  ASSERT_EQ(form->targetListView->selectedItems().size(), 1);
  EXPECT_EQ(static_cast<TargetRowItem*>(form->targetListView->selectedItems()[0])->target, t[2]);

  // The "Batch Progress" tab in front: nothing, also with rows selected.
  boxes.reset({mb::kIdFirstCustom});
  form->showPage(BatchWizardWindow::kProgressPage);
  form->TargetDeleteClick();
  EXPECT_TRUE(boxes.boxes.empty());
  form->showPage(BatchWizardWindow::kTargetPage);

  // Every row: 0 targets in the tab caption.
  fire("TargetSelectAll");
  fire("TargetDelete");
  EXPECT_EQ(list->targets.inarray, 0u);
  EXPECT_EQ(form->targetListView->topLevelItemCount(), 0);
  EXPECT_EQ(narrow(form->BatchWizardPageControl->tabText(0)), "Target List (0)");
}

TEST_F(TargetCommands, DeleteRemovesTheSelectedOneOfTwoEqualTargets) {
  auto make = [] {
    auto* t = new BatchTarget(nullptr);
    t->text.setString(u"/same/page.html");
    t->flags = (t->flags & ~BatchTarget::kKindMask) | BatchTarget::kFile;
    return t;
  };
  BatchTarget* first = make();
  BatchTarget* second = make();
  BatchJob::addTargetToList(list, first);
  BatchJob::addTargetToList(list, second);
  form->refillTargetList();
  const int at = list->targets.items[0] == first ? 1 : 0;  // the one the sorted search would not find first
  BatchTarget* chosen = list->targets.items[at];
  BatchTarget* other = list->targets.items[1 - at];
  boxes.reset({mb::kIdFirstCustom});
  select({chosen});
  fire("TargetDelete");
  ASSERT_EQ(list->targets.inarray, 1u);
  EXPECT_EQ(list->targets.items[0], other);
  EXPECT_EQ(rowOf(other) != nullptr, true);
}

TEST_F(TargetCommands, SelectAllColumnsAndTheTargetMenu) {
  addThree();
  QMenu* targetMenu = form->findChild<QMenu*>(QStringLiteral("MainTargetSubmenu"));
  emit targetMenu->aboutToShow();
  EXPECT_EQ(narrow(item("TargetSelectAll")->text()), "&Select All Targets");
  fire("TargetSelectAll");
  EXPECT_EQ(form->targetListView->selectedItems().size(), 3);

  form->showPage(BatchWizardWindow::kProgressPage);
  emit targetMenu->aboutToShow();
  EXPECT_EQ(narrow(item("TargetSelectAll")->text()), "&Select All");
  EXPECT_EQ(narrow(item("TargetSelectAll")->statusTip()), "Select all text. (Ctrl+A)");
  fire("TargetSelectAll");
  EXPECT_TRUE(form->progressView->hasSelectedText());
  form->showPage(BatchWizardWindow::kTargetPage);

  // The sorted column's header again reverses; another column sorts by it.
  QHeaderView* header = form->targetListView->header();
  options->sortWord = 0x21;
  emit header->sectionClicked(TargetListView::kFullTarget);
  EXPECT_EQ(options->sortWord, 0x20u);
  emit header->sectionClicked(TargetListView::kFlags);
  EXPECT_EQ(options->sortWord, 0x09u);
  EXPECT_EQ(narrow(form->BatchWizardPageControl->tabText(0)), "Target List (3)");
}

TEST_F(TargetCommands, PropertiesAndTheSpiderQuestion) {
  addThree();
  // No selection: the box.
  form->targetListView->clearSelection();
  form->WizardPopupPropertiesClick();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(narrow(boxes.boxes[0].instruction), "Please select a target.");

  // A new URL target: Cancel in the question returns 1 and shows no dialog.
  auto fresh = std::make_unique<BatchTarget>(nullptr);
  fresh->text.setString(u"http://127.0.0.1:9/new/");
  fresh->flags = (fresh->flags & ~BatchTarget::kKindMask) | BatchTarget::kUrl;
  boxes.reset({mb::kIdCancel});
  EXPECT_EQ(form->editTargetProperties(fresh.get(), 3), 1);
  EXPECT_EQ(narrow(boxes.boxes[0].caption), "Orvane: Spider (Crawl) Target?");
  EXPECT_EQ(boxes.boxes[0].type, 0x10024u);
  EXPECT_EQ(form->propertiesDialogWidget(), nullptr);

  // Yes: the dialog opens on "Follow Links" with the box checked; No: on it, unchecked.
  for (int answer : {mb::kIdYes, mb::kIdNo}) {
    boxes.reset({answer});
    bool checked = !(answer == mb::kIdYes);
    QWidget* page = nullptr;
    whenDialogOpens(QStringLiteral("WizardPropertiesForm"), [&](QDialog* d) {
      auto* dialog = static_cast<TargetPropertiesDialog*>(d);
      checked = dialog->FollowLinksCheckBox->isChecked();
      page = dialog->PageControl->currentWidget();
      dialog->reject();
    });
    EXPECT_EQ(form->editTargetProperties(fresh.get(), 3), 1);
    EXPECT_EQ(checked, answer == mb::kIdYes);
    EXPECT_EQ(page, static_cast<TargetPropertiesDialog*>(form->propertiesDialogWidget())->FollowLinksSheet);
  }
  EXPECT_EQ(window->wizardPropertiesDialog(), form->propertiesDialogWidget());

  // An edit of a listed target: OK puts it back at its sorted place and marks the list.
  select({file});
  whenDialogOpens(QStringLiteral("WizardPropertiesForm"), [&](QDialog* d) {
    auto* dialog = static_cast<TargetPropertiesDialog*>(d);
    dialog->TargetEdit->setText(QStringLiteral("/zzz/last.html"));
    dialog->OKBtnClick();
  });
  list->saved = true;
  fire("TargetProperties");
  EXPECT_EQ(narrow(file->text.view()), "/zzz/last.html");
  EXPECT_FALSE(list->saved);
  EXPECT_EQ(list->targets.items[list->targets.inarray - 1], file);
  EXPECT_EQ(narrow(rowOf(file)->text(TargetListView::kFullTarget)), "/zzz/last.html");
}

TEST_F(TargetCommands, AddFilesWithTheFiltersAndDuplicates) {
  // The filter from the file types, with a changed CSS entry.
  const StrStoreW builtIn = BatchWizardWindow::addFilesFilterText();
  EXPECT_NE(narrow(builtIn.view()).find("|CSS Documents (*.css)|*.css;*.less;*.scss|"), std::string::npos)
      << narrow(builtIn.view());
  EXPECT_EQ(narrow(builtIn.view()).rfind("|JavaScript Documents (*.js)|*.js"), narrow(builtIn.view()).size() - 33);
  FileTypeEntry* css = findFileTypeEntry(appEngineState()->fileTypes, 2, 11, nullptr);
  ASSERT_NE(css, nullptr);
  const StrStoreW before(css->fileExtensions);
  css->fileExtensions.setString(u"css,scss");
  EXPECT_NE(narrow(BatchWizardWindow::addFilesFilterText().view()).find("|*.css;*.scss|"), std::string::npos);
  css->fileExtensions = before;

  TempDir dir;
  std::vector<std::u16string> files;
  for (const char* name : {"a.html", "b.html", "c.css", "d.js", "e.html"}) {
    writeFileBytes(dir / name, "x");
    files.push_back(wide(dir / name));
  }
  add(files[1].c_str(), BatchJob::kAddFile);
  add(files[3].c_str(), BatchJob::kAddFile);
  options->sortWord = 0x09;  // sorted by "Flags": the add applies the sort word once at the end
  options->lastAddFilesFolder.setString(u"/start/here");
  chooser->answers.push_back(files);
  fire("TargetAddFile");
  ASSERT_EQ(chooser->asked.size(), 1u);
  EXPECT_EQ(narrow(chooser->asked[0].title), "Select File Targets to Add");
  EXPECT_EQ(narrow(chooser->asked[0].folder), "/start/here");
  EXPECT_EQ(chooser->asked[0].filterIndex, 3);
  EXPECT_TRUE(chooser->asked[0].multiple);
  EXPECT_EQ(narrow(chooser->asked[0].nameFilters.value(1)), "CSS Documents (*.css *.less *.scss)");
  EXPECT_EQ(list->targets.inarray, 5u);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(narrow(boxes.boxes[0].caption), "Orvane: Target Already Exists");
  EXPECT_EQ(narrow(options->lastAddFilesFolder.view()), dir.path().string());
  EXPECT_EQ(status(), "5 targets.");

  // Cancel adds nothing; the next dialog starts in the folder of the files chosen.
  boxes.reset();
  chooser->answers.push_back(std::nullopt);
  fire("TargetAddFile");
  EXPECT_EQ(narrow(chooser->asked[1].folder), dir.path().string());
  EXPECT_EQ(list->targets.inarray, 5u);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(TargetCommands, AddFolderWithAndWithoutTheAutomaticIFlag) {
  TempDir dir;
  std::filesystem::create_directories(dir / "one");
  std::filesystem::create_directories(dir / "two");
  for (bool automatic : {true, false}) {
    SCOPED_TRACE(automatic);
    if (automatic)
      options->Flags40 |= 0x400000;
    else
      options->Flags40 &= ~0x400000u;
    const std::u16string path = wide(dir / (automatic ? "one" : "two"));
    chooser->folders.push_back(path);
    fire("TargetAddFolder");
    EXPECT_EQ(narrow(chooser->asked.back().title), "Select Folder Target to Add");
    BatchTarget* added = nullptr;
    for (uint32_t i = 0; i < list->targets.inarray; ++i)
      if (list->targets.items[i]->flags & BatchTarget::kFolder &&
          narrow(list->targets.items[i]->text.view()).find(automatic ? "one" : "two") != std::string::npos)
        added = list->targets.items[i];
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(flagsCell(added), automatic ? "DI" : "D");
    EXPECT_FALSE(rowOf(added)->text(TargetListView::kTarget).isEmpty());
    EXPECT_EQ(options->lastAddFolderFolder.toU16String(), path);
  }
  // Cancel: nothing, the folder stays.
  chooser->folders.push_back(std::nullopt);
  fire("TargetAddFolder");
  EXPECT_EQ(list->targets.inarray, 2u);
  EXPECT_EQ(narrow(chooser->asked.back().folder), (dir / "two").string());
  options->Flags40 |= 0x400000;
}

TEST_F(TargetCommands, AddUrlThroughTheOpenFromTheWebDialog) {
  EditorSettings* settings = appSettings();
  // HTTPS missing: the tip is asked for (its bit set) and the target is still offered.
  started->engine->answerOnly("QELGetInteger3EZ", 16011, 0);
  resetHttpsAvailabilityForTesting();
  settings->TipFlags |= 0x8000;
  settings->Flags3 &= ~EditorSettings::kPasswordSecurity;
  QString caption, okText;
  QWidget* parent = nullptr;
  bool tipShown = false;
  whenDialogOpens(QStringLiteral("OpenFromWebForm"), [&](QDialog* d) {
    auto* dialog = static_cast<OpenFromWebDialog*>(d);
    caption = dialog->windowTitle();
    okText = dialog->OKBtn->text();
    parent = dialog->parentWidget();
    dialog->URLCombo->setEditText(QStringLiteral("HTTPS://127.0.0.1:9/secure/"));
    // The tip comes first; the properties dialog follows the spider question (answered No), and
    // OK there adds the target.
    whenDialogOpens(QString(), [&](QDialog* tip) {
      tipShown = qobject_cast<TipWindow*>(tip) != nullptr;
      whenDialogOpens(QStringLiteral("WizardPropertiesForm"), [](QDialog* p) { p->accept(); });
      tip->reject();
    });
    dialog->OKBtn->click();
  });
  boxes.reset({mb::kIdNo});
  fire("TargetAddURL");
  EXPECT_EQ(narrow(caption), "Enter URL Target to Add");
  EXPECT_EQ(narrow(okText), "Continue");
  EXPECT_EQ(parent, form);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(narrow(boxes.boxes[0].caption), "Orvane: Spider (Crawl) Target?");
  ASSERT_EQ(list->targets.inarray, 1u);
  EXPECT_EQ(narrow(list->targets.items[0]->text.view()), "HTTPS://127.0.0.1:9/secure/");
  EXPECT_TRUE(list->targets.items[0]->flags & BatchTarget::kUrl);
  EXPECT_EQ(status(), "1 target.");
  EXPECT_TRUE(tipShown);

  // Cancel in the question: nothing added.
  whenDialogOpens(QStringLiteral("OpenFromWebForm"), [&](QDialog* d) {
    auto* dialog = static_cast<OpenFromWebDialog*>(d);
    dialog->URLCombo->setEditText(QStringLiteral("http://127.0.0.1:9/other/"));
    dialog->OKBtn->click();
  });
  boxes.reset({mb::kIdCancel});
  fire("TargetAddURL");
  EXPECT_EQ(list->targets.inarray, 1u);
  // Cancel in the dialog itself.
  whenDialogOpens(QStringLiteral("OpenFromWebForm"), [](QDialog* d) { d->reject(); });
  boxes.reset();
  fire("TargetAddURL");
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(list->targets.inarray, 1u);
  started->engine->forgetAnswers("QELGetInteger3EZ", 16011);
  resetHttpsAvailabilityForTesting();
}

TEST_F(TargetCommands, OpenTargetListResults) {
  TempDir dir;
  add(u"/r/a.html", BatchJob::kAddFile);
  const StrStoreW saved(wide(dir / "r.lst"));
  options->currentListFile = saved;
  ASSERT_EQ(list->saveTargetListAs(options->currentListFile, 5), 0);
  const StrStoreW missing(wide(dir / "gone.lst"));
  const StrStoreW empty(u"");

  {
    BatchJob job(form);
    form->setCurrentJob(&job);
    EXPECT_EQ(form->openTargetList(&saved, 4), -3);
    form->setCurrentJob(nullptr);
  }
  EXPECT_EQ(form->openTargetList(&empty, 4), 1);
  EXPECT_EQ(form->openTargetList(nullptr, 4), 1);
  EXPECT_EQ(form->openTargetList(&missing, 4), -1);
  EXPECT_TRUE(options->currentListFile.isEmpty());
  EXPECT_EQ(form->openTargetList(&saved, 4), 0);
  EXPECT_EQ(options->currentListFile.toU16String(), saved.toU16String());
  EXPECT_EQ(narrow(options->recentLists.items[0]->text.view()), narrow(saved.view()));

  // The save question's Cancel stops the open.
  list->saved = false;
  boxes.reset({mb::kIdCancel});
  EXPECT_EQ(form->openTargetList(&saved, 4), 1);
  EXPECT_EQ(narrow(boxes.boxes[0].instruction), "Save the Batch Wizard target list?");
  EXPECT_EQ(boxes.boxes[0].buttons, (std::vector<std::u16string>{u"&Save", u"Do&n't Save"}));
  EXPECT_EQ(narrow(boxes.boxes[0].footer), "Changes will be lost if not saved.");
  // Cancel in the open dialog: 0, nothing changes.
  boxes.reset({mb::kIdFirstCustom + 1});
  chooser->answers.push_back(std::nullopt);
  EXPECT_EQ(form->openTargetList(nullptr, 1), 0);
  EXPECT_EQ(list->targets.inarray, 1u);
  list->saved = true;

  // Flag 2 once per window: the second call is refused whatever the first found.
  form->windowFlags.fetch_and(~BatchWizardWindow::kLastListReopened);
  options->listToReopen.setString(u"");
  EXPECT_EQ(form->openTargetList(nullptr, 2), 1);
  EXPECT_EQ(form->openTargetList(nullptr, 2), -2);
}

TEST_F(TargetCommands, NewCloseSaveAndTheSaveQuestion) {
  TempDir dir;
  add(u"/n/a.html", BatchJob::kAddFile);
  // Cancel keeps the list; Don't Save empties it; Close does the same as New.
  for (const char* command : {"FileNew", "FileClose"}) {
    SCOPED_TRACE(command);
    add(u"/n/b.html", BatchJob::kAddFile);
    boxes.reset({mb::kIdCancel});
    item(command)->trigger();
    EXPECT_GT(list->targets.inarray, 0u);
    boxes.reset({mb::kIdFirstCustom + 1});
    item(command)->trigger();
    EXPECT_EQ(list->targets.inarray, 0u);
    EXPECT_TRUE(list->saved);
  }
  // A saved list asks nothing.
  boxes.reset();
  fire("FileClose");
  EXPECT_TRUE(boxes.boxes.empty());

  // Save from the question writes the node form and goes on.
  add(u"/n/c.html", BatchJob::kAddFile);
  chooser->answers.push_back(std::vector<std::u16string>{wide(dir / "q.lst")});
  boxes.reset({mb::kIdFirstCustom});
  fire("FileNew");
  EXPECT_TRUE(std::filesystem::exists(dir / "q.lst"));
  EXPECT_NE(readFileBytes(dir / "q.lst").find("/n/c.html"), std::string::npos);
  EXPECT_EQ(list->targets.inarray, 0u);

  // Save As adds to the recent lists and says so; the main window's question at exit asks the same.
  add(u"/n/d.html", BatchJob::kAddFile);
  chooser->answers.push_back(std::vector<std::u16string>{wide(dir / "s.lst")});
  fire("FileSaveAs");
  EXPECT_EQ(status(), "Target list saved.");
  EXPECT_EQ(narrow(options->recentLists.items[0]->text.view()), (dir / "s.lst").string());
  EXPECT_EQ(narrow(form->FileRecentLists->actions().value(0)->text()), (dir / "s.lst").string());
  list->saved = false;
  boxes.reset({mb::kIdCancel});
  EXPECT_EQ(window->promptSaveTargetList(), 1);
  boxes.reset({mb::kIdFirstCustom + 1});
  EXPECT_EQ(window->promptSaveTargetList(), 0);
  list->saved = true;
}

TEST_F(TargetCommands, RecentListsMenu) {
  TempDir dir;
  StringArrayStoreW& recent = options->recentLists;
  form->ClearRecentListsClick();
  EXPECT_TRUE(form->FileRecentLists->actions().isEmpty());
  EXPECT_EQ(status(), "List cleared.");

  add(u"/m/a.html", BatchJob::kAddFile);
  std::vector<std::u16string> names;
  for (int i = 0; i < 21; ++i) {
    names.push_back(wide(dir / ("list" + std::to_string(i) + ".lst")));
    options->currentListFile.setString(names.back().c_str());
    list->saved = false;
    fire("FileSave");
  }
  EXPECT_EQ(recent.inarray, 20u);
  EXPECT_EQ(narrow(recent.items[0]->text.view()), narrow(names[20]));
  EXPECT_EQ(narrow(recent.items[19]->text.view()), narrow(names[1]));  // the oldest went
  // 15 entries, a separator and "Clear Recent List".
  const QList<QAction*> shown = form->FileRecentLists->actions();
  ASSERT_EQ(shown.size(), 17);
  EXPECT_TRUE(shown[15]->isSeparator());
  EXPECT_EQ(narrow(shown[16]->text()), "Clear Recent List");
  EXPECT_EQ(narrow(shown[0]->statusTip()), "Open \"" + narrow(names[20]) + "\".");

  // The same path again moves to the top; another letter case is another file.
  options->currentListFile.setString(names[5].c_str());
  list->saved = false;
  fire("FileSave");
  EXPECT_EQ(narrow(recent.items[0]->text.view()), narrow(names[5]));
  EXPECT_EQ(recent.inarray, 20u);
  std::u16string upper = names[5];
  upper.replace(upper.size() - 4, 4, u".LST");
  options->currentListFile.setString(upper.c_str());
  list->saved = false;
  fire("FileSave");
  EXPECT_EQ(narrow(recent.items[0]->text.view()), narrow(upper));
  EXPECT_EQ(narrow(recent.items[1]->text.view()), narrow(names[5]));

  // An entry opens its list; one whose file was deleted fails and stays.
  std::filesystem::remove(dir / "list5.lst");
  form->FileRecentLists->actions()[1]->trigger();
  EXPECT_TRUE(options->currentListFile.isEmpty());
  EXPECT_EQ(narrow(recent.items[1]->text.view()), narrow(names[5]));
  form->FileRecentLists->actions()[0]->trigger();
  EXPECT_EQ(narrow(options->currentListFile.view()), narrow(upper));
  EXPECT_EQ(list->targets.inarray, 1u);

  // After a restart the window finds the newest 15 (the exit writes them).
  ASSERT_TRUE(recent.saveToRegistry(app->registry, HKEY_CURRENT_USER,
                                    u"Software\\Kestrune\\Tarnwick v4\\Editor\\BatchWizard\\Reopen", 15, 0));
  recent.clear();
  form->loadRecentLists();
  EXPECT_EQ(recent.inarray, 15u);
  EXPECT_EQ(recent.maxCount, 20);
  EXPECT_EQ(narrow(recent.items[0]->text.view()), narrow(upper));
  EXPECT_EQ(form->FileRecentLists->actions().size(), 17);

  form->FileRecentLists->actions().last()->trigger();
  EXPECT_EQ(recent.inarray, 0u);
  EXPECT_TRUE(form->FileRecentLists->actions().isEmpty());
}

TEST_F(TargetCommands, DroppedFiles) {
  TempDir dir;
  std::filesystem::create_directories(dir / "folder");
  writeFileBytes(dir / "page.html", "x");
  add(u"/drop/kept.html", BatchJob::kAddFile);
  const std::u16string listPath = wide(dir / "drop.LST");
  options->currentListFile.setString(listPath.c_str());
  ASSERT_EQ(list->saveTargetListAs(options->currentListFile, 5), 0);
  list->clearTargets(form->targetListView);
  options->currentListFile.setString(u"");

  // One list file opens as the list.
  drop({QUrl::fromLocalFile(QString::fromStdU16String(listPath))});
  EXPECT_EQ(options->currentListFile.toU16String(), listPath);
  ASSERT_EQ(list->targets.inarray, 1u);

  // Among others it is an ordinary file; a folder becomes a folder target; an address is ignored;
  // a duplicate is skipped without a box.
  std::string longName(300 - dir.path().string().size() - 1, 'n');
  const std::filesystem::path longPath = dir / longName;
  drop({QUrl::fromLocalFile(QString::fromStdU16String(listPath)), QUrl::fromLocalFile(QString::fromStdString((dir / "folder").string())),
        QUrl::fromLocalFile(QStringLiteral("/drop/kept.html")), QUrl(QStringLiteral("http://example.com/x")),
        QUrl::fromLocalFile(QString::fromStdString(longPath.string()))});
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(list->targets.inarray, 4u);
  bool longWhole = false, folderTarget = false;
  for (uint32_t i = 0; i < list->targets.inarray; ++i) {
    const BatchTarget* t = list->targets.items[i];
    if (narrow(t->text.view()) == longPath.string()) longWhole = true;
    if (t->flags & BatchTarget::kFolder) folderTarget = true;
  }
  EXPECT_TRUE(longWhole);
  EXPECT_TRUE(folderTarget);
  EXPECT_EQ(status(), "4 targets.");

  // One file that is not a list is a target; while busy nothing happens.
  drop({QUrl::fromLocalFile(QString::fromStdString((dir / "page.html").string()))});
  EXPECT_EQ(list->targets.inarray, 5u);
  {
    BatchJob job(form);
    form->setCurrentJob(&job);
    drop({QUrl::fromLocalFile(QStringLiteral("/drop/other.html"))});
    form->setCurrentJob(nullptr);
  }
  EXPECT_EQ(list->targets.inarray, 5u);
  list->saved = true;
}

TEST_F(TargetCommands, ReopenLastReport) {
  TempDir dir;
  writeFileBytes(dir / "last.html", "r");
  writeFileBytes(dir / "own.html", "r");
  started->engine->clearCalls();
  options->setLastReportFile(StrStoreW(wide(dir / "last.html")));
  fire("FileReopenLastReport");
  ASSERT_EQ(started->engine->callsOf("QELDisplayHelpW").size(), 1u);
  EXPECT_NE(started->engine->callsOf("QELDisplayHelpW")[0].find("35001"), std::string::npos);
  EXPECT_NE(started->engine->callsOf("QELDisplayHelpW")[0].find("last.html"), std::string::npos);

  // Gone: the list's own report file opens instead.
  std::filesystem::remove(dir / "last.html");
  options->setString(wide(dir / "own.html").c_str(), BatchWizardJobOptions::kSetListReportFile);
  fire("FileReopenLastReport");
  ASSERT_EQ(started->engine->callsOf("QELDisplayHelpW").size(), 2u);
  EXPECT_NE(started->engine->callsOf("QELDisplayHelpW")[1].find("own.html"), std::string::npos);

  // Neither: the box names the file.
  std::filesystem::remove(dir / "own.html");
  fire("FileReopenLastReport");
  EXPECT_EQ(started->engine->callsOf("QELDisplayHelpW").size(), 2u);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(narrow(boxes.boxes[0].caption), "Orvane: Report File Does Not Exist");
  EXPECT_EQ(narrow(boxes.boxes[0].content), "Can't open the report file \"" + (dir / "own.html").string() + "\".");
  options->setString(u"", BatchWizardJobOptions::kSetListReportFile);
}

TEST_F(TargetCommands, MainWindowReachesTheOptionsAndMinimisesWithARun) {
  // The "-3" deferred command's step: the options dialog on its "Limits" page.
  bool shown = false;
  whenDialogOpens(QStringLiteral("WizOptForm"), [&](QDialog* d) {
    shown = true;
    d->reject();
  });
  window->deferredCommands().openBatchWizardOptions();
  EXPECT_TRUE(shown);

  // Minimised during a run, the window takes the main window with it; idle, it does not.
  window->show();
  form->showMinimized();
  QApplication::processEvents();
  EXPECT_FALSE(window->isMinimized());
  form->showNormal();
  {
    BatchJob job(form);
    form->setCurrentJob(&job);
    form->showMinimized();
    QApplication::processEvents();
    EXPECT_TRUE(window->isMinimized());
    form->setCurrentJob(nullptr);
  }
  window->showNormal();
  form->showNormal();
}

TEST_F(TargetCommands, ForwardedOptionsAndEveryItemHasAHandler) {
  started->engine->clearCalls();
  fire("OptionsZarerizuzEngineOptions");
  ASSERT_EQ(started->engine->callsOf("QELOpenZarerizuzOptions").size(), 1u);
  EXPECT_NE(started->engine->callsOf("QELOpenZarerizuzOptions")[0].find(", 4)"), std::string::npos);
  fire("OptionsHTMLConfigurationEditor");
  ASSERT_EQ(started->engine->callsOf("QELOpenConfigurationEditor").size(), 1u);

  // The offline item shows and switches the engine's flag.
  started->engine->answerOnly("QELGetFlag", 1004, 1);
  emit form->findChild<QMenu*>(QStringLiteral("MainOptionsSubmenu"))->aboutToShow();
  EXPECT_TRUE(item("OptionsOfflineMode")->isChecked());
  started->engine->forgetAnswers("QELGetFlag", 1004);

  EXPECT_TRUE(form->FileRecentLists->menuAction()->isEnabled());
}

}  // namespace
}  // namespace orvane::test
