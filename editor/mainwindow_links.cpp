// The Links page's commands: the link check of the current document in the engine's link checker
// (and the checker's start for a Batch Wizard job), the Check and Stop commands following the
// checker's state, the page's toolbar and link information panel, the list's selection, its
// double-click search for the link in the document and its column sort, the link-checking
// options, help and support forum, the page and panel switches, and the column chooser.
//
// The checker runs on the engine's threads. The program queues the document's links, starts the
// checker with a link-check job whose two lines name the instance channel and the window
// message 32769, and learns of the progress from "-LinkCheckMessage" commands the idle pass runs.
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <string>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/enginecalls.h"
#include "app/enginedialogs.h"
#include "app/errorreporters.h"
#include "app/windowplacement.h"
#include "app/productfacts.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editview.h"
#include "document/linkcheckstart.h"
#include "document/validationjob.h"
#include "editor/mainenginecalls.h"
#include "editor/mainwindow.h"
#include "engine/include/qelvalidator.h"

namespace {

constexpr uint32_t kLinksTabShown = 0x40000;     // Flags3: the Links page is shown
constexpr uint32_t kFlags4ColumnBits = 0x3F000;  // Flags4: the six optional columns but Content-Type
constexpr int32_t kLinkCheckJobKind = 7;         // the job kind (5001) of a link check
constexpr uint32_t kStopLinkCheck = 0x1;         // engine-wide flag word 26000
constexpr uint32_t kRequeueLinks = 0x200;        // engine-wide flag word 26000
constexpr uint32_t kBadLinksToo = 0x20;          // configuration flag set 1033

// The optional columns of the Links list: the chooser's item, the column and its setting bit.
struct ChooserColumn {
  const char* name;
  const char* caption;
  int column;
  uint32_t EditorSettings::*word;
  uint32_t bit;
};
const ChooserColumn kChooserColumns[] = {
    {"LinksColumnsOrder", "&Order", 0, &EditorSettings::Flags4, EditorSettings::kLinksOrderColumn},
    {"LinksColumnsLink", "&Link", 1, &EditorSettings::Flags4, EditorSettings::kLinksLinkColumn},
    {"LinksColumnsAbsoluteURL", "&Absolute URL", 2, &EditorSettings::Flags4,
     EditorSettings::kLinksAbsoluteUrlColumn},
    {"LinksColumnsType", "&Type", 4, &EditorSettings::Flags4, EditorSettings::kLinksTypeColumn},
    {"LinksColumnsBytes", "&Bytes", 5, &EditorSettings::Flags4, EditorSettings::kLinksBytesColumn},
    {"LinksColumnsContentType", "&Content-Type", 6, &EditorSettings::Flags3,
     EditorSettings::kLinksContentTypeColumn},
    {"LinksColumnsComment", "Co&mment", 7, &EditorSettings::Flags4, EditorSettings::kLinksCommentColumn},
};

bool startupFinished() {
  RuntimeState* state = appEngineState();
  return state && state->startupFinished.load();
}

int32_t checkerState() {
  return QEL.QELGetInteger3EZ ? QEL.QELGetInteger3EZ(qel::kEngCheckerBusy) : -1;
}

std::u16string decimal(long long value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// The current document as the Links commands find it: none (after the report) without a tab set.
Document* linksDocument(MainWindow* form, bool* noTabSet = nullptr) {
  if (!form->getCurrentTabControl()) {
    reportFunctionError(0, u"getCurrentTabControl", u"retval is NULL");
    if (noTabSet) *noTabSet = true;
    return nullptr;
  }
  return form->currentDocument();
}

QTreeWidgetItem* selectedLinkRow(const QTreeWidget* list) {
  if (!list) return nullptr;
  const QList<QTreeWidgetItem*> selected = list->selectedItems();
  return selected.isEmpty() ? nullptr : selected.first();
}

std::u16string textOf(const QString& text) {
  return text.toStdU16String();
}

}  // namespace

// ---- Building the page ----

void MainWindow::buildLinksPage() {
  // The list's standard columns, whose widths the interface refresh shows and hides.
  LinksListView->setHeaderLabels({tr("Order"), tr("Link"), tr("Absolute URL"), tr("Status"), tr("Type"),
                                  tr("Bytes"), tr("Content-Type"), tr("Comment")});
  const int widths[] = {50, 150, 200, 150, 100, 60, 150, 600};
  LinksListView->header()->setMinimumSectionSize(0);
  LinksListView->header()->setStretchLastSection(false);
  for (int column = 0; column < 8; ++column)
    LinksListView->setColumnWidth(column, scaleForDpi(widths[column]));
  LinksListView->setSelectionMode(QAbstractItemView::ExtendedSelection);

  auto command = [this](const char* name, const QString& caption, const QString& hint, int image,
                        QStyle::StandardPixmap standard = QStyle::SP_CustomBase) {
    auto* item = new QAction(caption, this);
    item->setObjectName(QString::fromLatin1(name));
    item->setStatusTip(hint);
    item->setToolTip(hint);
    if (image >= 0) item->setIcon(imageOrStandard(V11EditorIcons, image, standard));
    return item;
  };
  const QString checkHint =
      tr("Check document links (must first validate document for links to be extracted).");
  const QString stopHint = tr("Stop checking links (abort any link checking in progress).");
  const QString optionsHint = tr("Specify link checking options and link filters.");
  LinksPlayBtn = command("LinksPlayBtn", tr("&Check Links"), checkHint, 13, QStyle::SP_MediaPlay);
  LinksStopBtn = command("LinksStopBtn", tr("&Stop Checking Links"), stopHint, 14, QStyle::SP_MediaStop);
  QAction* options =
      command("SpTBXItem5", tr("&Link Checking Options"), optionsHint, 27, QStyle::SP_FileDialogDetailedView);
  QAction* help =
      command("SpTBXItem6", tr("&Help"), tr("Link checker help"), 73, QStyle::SP_DialogHelpButton);
  ResultsLinksToolbar->addActions({LinksPlayBtn, LinksStopBtn, options, help});
  ResultsPopupCheckLinks =
      command("ResultsPopupCheckLinks", tr("&Check Links"), checkHint, 13, QStyle::SP_MediaPlay);
  ResultsPopupStopCheckingLinks = command("ResultsPopupStopCheckingLinks", tr("&Stop Checking Links"),
                                          stopHint, 14, QStyle::SP_MediaStop);
  ResultsPopupNetworkOptions = command("ResultsPopupNetworkOptions", tr("&Link Checking Options"),
                                       optionsHint, 27, QStyle::SP_FileDialogDetailedView);
  for (QAction* item : {LinksPlayBtn, ResultsPopupCheckLinks})
    connect(item, &QAction::triggered, this, [this, item] { LinksPlayBtnClick(item); });
  for (QAction* item : {LinksStopBtn, ResultsPopupStopCheckingLinks})
    connect(item, &QAction::triggered, this, [this, item] { LinksStopBtnClick(item); });
  for (QAction* item : {options, ResultsPopupNetworkOptions})
    connect(item, &QAction::triggered, this, [this] { LinksNetworkOptionsBtnClick(); });
  connect(help, &QAction::triggered, this, [this] { LinksHelpBtnClick(); });
  for (QAction* item : {LinksPlayBtn, ResultsPopupCheckLinks, LinksStopBtn, ResultsPopupStopCheckingLinks})
    item->setEnabled(false);

  // The list's events.
  connect(LinksListView, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current) { LinksListViewSelectItem(current); });
  connect(LinksListView, &QTreeWidget::itemDoubleClicked, this, [this] { LinksListViewDblClick(); });
  LinksListView->header()->setSectionsClickable(true);
  connect(LinksListView->header(), &QHeaderView::sectionClicked, this,
          [this](int column) { LinksListViewColumnClick(column); });

  // The link information panel's pop-up menu.
  auto* panelMenu = new QMenu(this);
  panelMenu->setObjectName(QStringLiteral("LinkInfoPanelPopupMenu"));
  QAction* hidePanel = command("HideLinkInformationPanelMenuItem", tr("&Hide Link Information Panel"),
                               tr("Hide the link information panel so more links can be shown."), -1);
  panelMenu->addAction(hidePanel);
  connect(hidePanel, &QAction::triggered, this, [this] { ViewLinkInfoPanelClick(); });
  LinksPanel->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(LinksPanel, &QWidget::customContextMenuRequested, this,
          [this, panelMenu](const QPoint& at) { panelMenu->popup(LinksPanel->mapToGlobal(at)); });

  // The column chooser.
  LinksColumns = new QMenu(tr("Show C&olumns"), this);
  LinksColumns->setObjectName(QStringLiteral("LinksColumns"));
  LinksColumns->menuAction()->setStatusTip(
      tr("Select which columns are visible in the Results Window Links tab."));
  for (int i = 0; i < int(std::size(kChooserColumns)); ++i) {
    QAction* item = LinksColumns->addAction(tr(kChooserColumns[i].caption));
    item->setObjectName(QString::fromLatin1(kChooserColumns[i].name));
    item->setCheckable(true);
    connect(item, &QAction::triggered, this, [this, i] { LinksColumnsItemClick(i); });
  }
  LinksColumns->addSeparator();
  QAction* all = command("LinksColumnsAll", tr("All"), tr("Show all columns."), -1);
  QAction* defaults = command("LinksColumnsDefault", tr("&Default"), tr("Show default columns."), -1);
  LinksColumns->addActions({all, defaults});
  connect(all, &QAction::triggered, this, [this] { LinksColumnsAllClick(); });
  connect(defaults, &QAction::triggered, this, [this] { LinksColumnsDefaultClick(); });
  connect(LinksColumns, &QMenu::aboutToShow, this, [this] { LinksColumnsPopup(); });
  if (QAction* tabColumns = findChild<QAction*>(QStringLiteral("ViewResultsPagesLinksColumns")))
    tabColumns->setMenu(LinksColumns);

  // The View menu's panel switch and the Help menu's forum link.
  if (QAction* panel = findChild<QAction*>(QStringLiteral("ViewLinkInfoPanel"))) {
    panel->setText(tr("Lin&k Information Panel"));
    panel->setStatusTip(
        tr("Toggle whether the link information panel is shown in the Links tab of the results window."));
    connect(panel, &QAction::triggered, this, [this] { ViewLinkInfoPanelClick(); });
  }
  QMenu* helpLinks = HelpMenu->findChild<QMenu*>(QStringLiteral("Links"));
  if (!helpLinks) {
    helpLinks = HelpMenu->addMenu(tr("&Links"));
    helpLinks->setObjectName(QStringLiteral("Links"));
  }
  QAction* forum =
      command("LinksSupportForum", tr("Support &Forum"), QString::fromUtf16(product::kSupportForumPage), -1);
  helpLinks->insertAction(helpLinks->actions().value(1), forum);
  connect(forum, &QAction::triggered, this, [this] { LinksSupportForumClick(); });
}

QLabel* MainWindow::linkInfoLabel(LinkInfoLabel which) {
  return which == LinkInfoLabel::Link ? LinkLabel : AbsoluteLabel;
}

// ---- Checking links ----

void MainWindow::switchToLinksTab() {
  if (ResultsPageControl->currentWidget() == LinksSheet) return;
  EditorSettings* settings = appSettings();
  if (settings && !(settings->Flags3 & kLinksTabShown)) {
    settings->Flags3 |= kLinksTabShown;
    updateInterface(0x10000);
  }
  ResultsPageControl->setCurrentWidget(LinksSheet);
}

void MainWindow::LinksPlayBtnClick(QObject* sender) {
  if (QEL.QELGetFlag2 && QEL.QELGetFlag2(qel::kFlagsEngine, kRequeueLinks) > 0) {
    if (RuntimeState* state = appEngineState()) resetLinkQueuedFlags(state->openDocuments);
    if (QEL.QELSetFlag2) QEL.QELSetFlag2(qel::kFlagsEngine, kRequeueLinks, 0);
  }
  runLinkCheck(sender, 0x01);
}

int MainWindow::runLinkCheck(QObject*, int flags) {
  // Nothing while the program shuts down or may not act.
  if (!editorApplication || !programMayAct()) return -1;
  // The current document; without one there is nothing to check.
  Document* document = linksDocument(this);
  if (!document) return 0;
  const bool automatic = flags & 0x04;
  // An automatic check waits while the document's result comes from a worker thread or is still
  // being taken in (its links are read in parts then): the idle pass asks again once it is all in,
  // and the check takes the list the intake filled instead of reading every link in one step.
  if (automatic && validationAwaited(document)) return 4;
  // An automatic check runs once per attached result.
  if (automatic && !(flags & 0x10) && document->resultsStale) return 2;
  // The Links page comes to the front as the flags ask; an automatic check marks the result
  // stale, so the next automatic call for it stops above.
  if (flags & 0x08) switchToLinksTab();
  if (automatic) document->setNeedsResultsRefresh(true, 1);
  if (!(flags & 0x02)) switchToLinksTab();
  // The links go to the checker's queue.
  document->collectEngineMessages(6);
  // An automatic check goes on only for unchecked links, or for bad ones when they are rechecked.
  if (automatic) {
    const bool unchecked = document->getInteger(128) > 0;
    const bool recheckBad =
        engineOptionFlag(qel::kFlagsAutoLinkCheck, kBadLinksToo) > 0 && document->getInteger(64) > 0;
    if (!unchecked && !recheckBad) return 3;
  }
  // Start the checker as an engine job; a running checker takes the newly queued links itself.
  if (checkerState() <= 0) {
    const int32_t job = QEL.QELGetNewHandle ? QEL.QELGetNewHandle(2) : -1;
    if (job < 0) return 0;
    // Until the engine took the job, the handle is ours to free.
    auto refused = [job] {
      engineFreeHandle(job, 0);
      return 0;
    };
    if (engineSetInteger(job, qel::kJobKind, kLinkCheckJobKind) < 0) return refused();
    if (engineSetStringW(job, qel::kJobLine, decimal(instanceChannelId()).c_str()) != 0) return refused();
    if (engineSetStringW(job, qel::kJobLine, decimal(qel::kNotifyMessage).c_str()) != 0) return refused();
    if (engineRunJob(this, editorEngineHandle(), job, 0) < 0) return refused();
    // The engine owns the job from now on and frees it when the checker goes idle.
    setStatusBarText(u"Checking links...", 0);
  }
  // Check Links and Stop follow the checker's state.
  updateLinkCheckCommands();
  return 0;
}

void MainWindow::LinksStopBtnClick(QObject*) {
  switchToLinksTab();
  if (QEL.QELSetFlag2) QEL.QELSetFlag2(qel::kFlagsEngine, kStopLinkCheck, 1);
  setStatusBarText(u"Stopping link check... please wait...", 4);
  // No automatic check starts again on the results shown.
  if (Document* shown = resultViewTag(LinksListView)) shown->setNeedsResultsRefresh(true, 1);
}

void MainWindow::updateLinkCheckCommands() {
  if (!LinksPlayBtn) return;
  const bool running = checkerState() > 0;
  Document* document = linksDocument(this);
  const bool hasLinks = document && document->getInteger(4) > 0;
  LinksPlayBtn->setEnabled(!running && hasLinks);
  ResultsPopupCheckLinks->setEnabled(!running && hasLinks);
  LinksStopBtn->setEnabled(running);
  ResultsPopupStopCheckingLinks->setEnabled(running);
}

int MainWindow::startLinkCheckOnMainThread(int flags) { return ::startLinkCheckOnMainThread(flags); }

// ---- The list ----

void MainWindow::LinksListViewSelectItem(QTreeWidgetItem* item) {
  if (!item) return;
  if (item->columnCount() >= 3) {
    LinkLabel->setText(item->text(1));
    StrStoreW absolute(textOf(item->text(2)).c_str());
    absolute.decodeCharacterReferences(0);
    absolute.urlDecode(1);  // a plus sign stays a plus sign in an address
    AbsoluteLabel->setText(QString::fromStdU16String(absolute.toU16String()));
    const QString comment = item->columnCount() > 7 ? item->text(7) : QString();
    if (!comment.isEmpty()) showResultsText(textOf(comment).c_str(), 0);
  }
  if (Document* document = currentDocument()) document->showLinkSummary();
}

void MainWindow::LinksListViewDblClick() {
  EditView* view = activeEditView_;
  if (view != primaryView && view != secondaryView) return;
  if (!currentDocument()) return;
  QTreeWidgetItem* row = selectedLinkRow(LinksListView);
  if (!row || row->columnCount() < 2) return;
  std::u16string text = textOf(row->text(1));
  const bool data = text.size() >= 5 &&
                    QString::fromStdU16String(text.substr(0, 5)).compare(u"data:", Qt::CaseInsensitive) == 0;
  if (!data) {
    const size_t space = text.find(u' ');
    if (space != std::u16string::npos) text.resize(space);
  }
  const bool same = !lastSearchedLinkText.empty() && lastSearchedLinkText == text;
  lastSearchedLinkText = text;
  if (same && view->searchState() == EditView::SearchState::InSearch &&
      view->lastSearchArguments().text == text)
    view->searchNext();
  else
    view->searchFirst(text, true, false, false);
  setFocusIfAllowed(view);
  setStatusBarText(u"Press F3 to find the next matching link (if any).", 0);
}

void MainWindow::LinksListViewColumnClick(int column) {
  if (Document* document = currentDocument()) document->setLinksSortColumn(column, 1);
}

// ---- Options, help and switches ----

void MainWindow::LinksNetworkOptionsBtnClick() {
  if (!startupFinished()) return;
  ::openZarerizuzEngineOptions(ownerWindow(), 32);
}

void MainWindow::LinksHelpBtnClick() {
  engineDisplayHelp(this, main_engine::kHelpTopic, u"editor_results_window_links_tab.htm");
}

void MainWindow::LinksSupportForumClick() {
  engineDisplayHelp(this, main_engine::kHelpWebAddress, product::kSupportForumPage);
}

void MainWindow::ViewLinkInfoPanelClick() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags2V45 ^= EditorSettings::kLinkInfoPanel;
  applyViewSettings(0);
}

// ---- The column chooser ----

void MainWindow::saveLinksColumnSettings() {
  EditorSettings* settings = appSettings();
  if (!settings || !LinksListView) return;
  for (const ChooserColumn& c : kChooserColumns) {
    if (c.column >= LinksListView->columnCount()) continue;
    if (LinksListView->columnWidth(c.column) > 0)
      settings->*c.word |= c.bit;
    else
      settings->*c.word &= ~c.bit;
  }
}

void MainWindow::LinksColumnsPopup() {
  saveLinksColumnSettings();
  const EditorSettings* settings = appSettings();
  if (!settings) return;
  for (const ChooserColumn& c : kChooserColumns)
    if (QAction* item = findChild<QAction*>(QString::fromLatin1(c.name)))
      item->setChecked(settings->*c.word & c.bit);
}

void MainWindow::LinksColumnsItemClick(int index) {
  EditorSettings* settings = appSettings();
  if (!settings || index < 0 || index >= int(std::size(kChooserColumns))) return;
  settings->*kChooserColumns[index].word ^= kChooserColumns[index].bit;
  updateInterface(0x800000);
}

void MainWindow::LinksColumnsAllClick() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags4 |= kFlags4ColumnBits;
  settings->Flags3 |= EditorSettings::kLinksContentTypeColumn;
  updateInterface(0x800000);
}

void MainWindow::LinksColumnsDefaultClick() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags4 |= kFlags4ColumnBits;
  settings->Flags3 &= ~EditorSettings::kLinksContentTypeColumn;
  updateInterface(0x800000);
}
