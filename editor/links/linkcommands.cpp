// The Links page's commands: the link check of the current document in the engine's link checker
// (and the checker's start for a Batch Wizard job), the Check and Stop commands following the
// checker's state, the page's toolbar and link information panel, the list's selection, its
// double-click search for the link in the document and its column sort, the link-checking
// options, help and support forum, the link information panel's switch, the column chooser, and
// the results pop-up's Reset Link Cache.
//
// The checker runs on the engine's threads. The program queues the document's links, starts the
// checker with a link-check job whose two lines name the instance channel and the window
// message 32769, and learns of the progress from "-LinkCheckMessage" commands the idle pass runs.
#include "editor/links/linkcommands.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <string>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/enginecalls.h"
#include "app/enginedialogs.h"
#include "app/errorreporters.h"
#include "app/productfacts.h"
#include "app/windowplacement.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editview.h"
#include "document/linkcheckstart.h"
#include "document/validationjob.h"
#include "editor/mainenginecalls.h"
#include "engine/include/qelvalidator.h"

namespace {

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
Document* linksDocument(WindowFrame& frame) {
  if (!frame.currentTabs()) {
    reportFunctionError(0, u"getCurrentTabControl", u"retval is NULL");
    return nullptr;
  }
  return frame.currentDocument();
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

LinkCommands::LinkCommands(WindowFrame& frame) : CommandFamily(frame, "LinkCommands") {}

// ---- Building the page ----

QAction* LinkCommands::makePageItem(const char* name, const QString& caption, const QString& hint, int image,
                                    int standardPixmap) {
  auto* item = new QAction(caption, frame_.frameWidget());
  item->setObjectName(QString::fromLatin1(name));
  item->setStatusTip(hint);
  item->setToolTip(hint);
  if (image >= 0) item->setIcon(frame_.editorIcon(image, standardPixmap));
  return item;
}

void LinkCommands::makeItems(const Page& page) {
  page_ = page;
  QTreeWidget* list = page.list;
  // The list's standard columns, whose widths the interface refresh shows and hides.
  list->setHeaderLabels({tr("Order"), tr("Link"), tr("Absolute URL"), tr("Status"), tr("Type"), tr("Bytes"),
                         tr("Content-Type"), tr("Comment")});
  const int widths[] = {50, 150, 200, 150, 100, 60, 150, 600};
  list->header()->setMinimumSectionSize(0);
  list->header()->setStretchLastSection(false);
  for (int column = 0; column < 8; ++column) list->setColumnWidth(column, scaleForDpi(widths[column]));
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);

  // The page's toolbar and the results pop-up menu's link-check items (the window puts the latter
  // in its Links submenu); Check and Stop wait for the checker's state.
  const QString checkHint = tr("Check document links (must first validate document for links to be extracted).");
  const QString stopHint = tr("Stop checking links (abort any link checking in progress).");
  const QString optionsHint = tr("Specify link checking options and link filters.");
  LinksPlayBtn = makePageItem("LinksPlayBtn", tr("&Check Links"), checkHint, 13, QStyle::SP_MediaPlay);
  LinksPlayBtn->setEnabled(false);
  connect(LinksPlayBtn, &QAction::triggered, this, &LinkCommands::checkLinks);
  LinksStopBtn = makePageItem("LinksStopBtn", tr("&Stop Checking Links"), stopHint, 14, QStyle::SP_MediaStop);
  LinksStopBtn->setEnabled(false);
  connect(LinksStopBtn, &QAction::triggered, this, &LinkCommands::stopCheckingLinks);
  QAction* options =
      makePageItem("SpTBXItem5", tr("&Link Checking Options"), optionsHint, 27, QStyle::SP_FileDialogDetailedView);
  connect(options, &QAction::triggered, this, &LinkCommands::openLinkCheckingOptions);
  QAction* help = makePageItem("SpTBXItem6", tr("&Help"), tr("Link checker help"), 73, QStyle::SP_DialogHelpButton);
  connect(help, &QAction::triggered, this, &LinkCommands::showLinksHelp);
  page.toolbar->addActions({LinksPlayBtn, LinksStopBtn, options, help});
  ResultsPopupCheckLinks =
      makePageItem("ResultsPopupCheckLinks", tr("&Check Links"), checkHint, 13, QStyle::SP_MediaPlay);
  ResultsPopupCheckLinks->setEnabled(false);
  connect(ResultsPopupCheckLinks, &QAction::triggered, this, &LinkCommands::checkLinks);
  ResultsPopupStopCheckingLinks = makePageItem("ResultsPopupStopCheckingLinks", tr("&Stop Checking Links"),
                                               stopHint, 14, QStyle::SP_MediaStop);
  ResultsPopupStopCheckingLinks->setEnabled(false);
  connect(ResultsPopupStopCheckingLinks, &QAction::triggered, this, &LinkCommands::stopCheckingLinks);
  ResultsPopupNetworkOptions = makePageItem("ResultsPopupNetworkOptions", tr("&Link Checking Options"),
                                            optionsHint, 27, QStyle::SP_FileDialogDetailedView);
  connect(ResultsPopupNetworkOptions, &QAction::triggered, this, &LinkCommands::openLinkCheckingOptions);

  // The list's events.
  connect(list, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current) { showLinkInformation(current); });
  connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { findSelectedLink(); });
  list->header()->setSectionsClickable(true);
  connect(list->header(), &QHeaderView::sectionClicked, this, &LinkCommands::sortByColumn);

  // The link information panel's pop-up menu.
  auto* panelMenu = new QMenu(frame_.frameWidget());
  panelMenu->setObjectName(QStringLiteral("LinkInfoPanelPopupMenu"));
  QAction* hidePanel = makePageItem("HideLinkInformationPanelMenuItem", tr("&Hide Link Information Panel"),
                                    tr("Hide the link information panel so more links can be shown."), -1,
                                    QStyle::SP_CustomBase);
  panelMenu->addAction(hidePanel);
  connect(hidePanel, &QAction::triggered, this, &LinkCommands::toggleLinkInfoPanel);
  QWidget* panel = page.infoPanel;
  panel->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(panel, &QWidget::customContextMenuRequested, this,
          [panel, panelMenu](const QPoint& at) { panelMenu->popup(panel->mapToGlobal(at)); });

  // The column chooser, also the submenu of the View menu's Links Tab Columns.
  LinksColumns = new QMenu(tr("Show C&olumns"), frame_.frameWidget());
  LinksColumns->setObjectName(QStringLiteral("LinksColumns"));
  LinksColumns->menuAction()->setStatusTip(tr("Select which columns are visible in the Results Window Links tab."));
  for (int i = 0; i < int(std::size(kChooserColumns)); ++i) {
    QAction* item = LinksColumns->addAction(tr(kChooserColumns[i].caption));
    item->setObjectName(QString::fromLatin1(kChooserColumns[i].name));
    item->setCheckable(true);
    connect(item, &QAction::triggered, this, [this, i] { toggleColumn(i); });
    columnItems_[i] = item;
  }
  LinksColumns->addSeparator();
  QAction* all = makePageItem("LinksColumnsAll", tr("All"), tr("Show all columns."), -1, QStyle::SP_CustomBase);
  connect(all, &QAction::triggered, this, &LinkCommands::showAllColumns);
  QAction* defaults =
      makePageItem("LinksColumnsDefault", tr("&Default"), tr("Show default columns."), -1, QStyle::SP_CustomBase);
  connect(defaults, &QAction::triggered, this, &LinkCommands::showDefaultColumns);
  LinksColumns->addActions({all, defaults});
  connect(LinksColumns, &QMenu::aboutToShow, this, &LinkCommands::updateColumnChecks);
  if (page.columnsItem) page.columnsItem->setMenu(LinksColumns);

  // The View menu's panel switch and the Help menu's forum link.
  if (QAction* panelSwitch = page.panelSwitch) {
    panelSwitch->setText(tr("Lin&k Information Panel"));
    panelSwitch->setStatusTip(
        tr("Toggle whether the link information panel is shown in the Links tab of the results window."));
    connect(panelSwitch, &QAction::triggered, this, &LinkCommands::toggleLinkInfoPanel);
  }
  QMenu* helpLinks = page.helpLinks;
  if (!helpLinks) {
    helpLinks = frame_.containerMenu(Container::HelpMenu)->addMenu(tr("&Links"));
    helpLinks->setObjectName(QStringLiteral("Links"));
  }
  QAction* forum = makePageItem("LinksSupportForum", tr("Support &Forum"),
                                QString::fromUtf16(product::kSupportForumPage), -1, QStyle::SP_CustomBase);
  helpLinks->insertAction(helpLinks->actions().value(1), forum);
  connect(forum, &QAction::triggered, this, &LinkCommands::openSupportForum);
}

// ---- Checking links ----

void LinkCommands::checkLinks() {
  if (QEL.QELGetFlag2 && QEL.QELGetFlag2(qel::kFlagsEngine, kRequeueLinks) > 0) {
    if (RuntimeState* state = appEngineState()) resetLinkQueuedFlags(state->openDocuments);
    if (QEL.QELSetFlag2) QEL.QELSetFlag2(qel::kFlagsEngine, kRequeueLinks, 0);
  }
  runLinkCheck(0x01);
}

int LinkCommands::runLinkCheck(int flags) {
  // Nothing while the program shuts down or may not act.
  if (!editorApplication || !programMayAct()) return -1;
  // The current document; without one there is nothing to check.
  Document* document = linksDocument(frame_);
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
  if (flags & 0x08) frame_.showLinksPage();
  if (automatic) document->setNeedsResultsRefresh(true, 1);
  if (!(flags & 0x02)) frame_.showLinksPage();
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
    if (engineSetStringW(job, qel::kJobLine, decimal(frame_.instanceChannelId()).c_str()) != 0) return refused();
    if (engineSetStringW(job, qel::kJobLine, decimal(qel::kNotifyMessage).c_str()) != 0) return refused();
    if (engineRunJob(frame_.frameWidget(), editorEngineHandle(), job, 0) < 0) return refused();
    // The engine owns the job from now on and frees it when the checker goes idle.
    frame_.setStatusBarText(u"Checking links...", 0);
  }
  // Check Links and Stop follow the checker's state.
  updateItems();
  return 0;
}

void LinkCommands::stopCheckingLinks() {
  frame_.showLinksPage();
  if (QEL.QELSetFlag2) QEL.QELSetFlag2(qel::kFlagsEngine, kStopLinkCheck, 1);
  frame_.setStatusBarText(u"Stopping link check... please wait...", 4);
  // No automatic check starts again on the results shown.
  if (Document* shown = resultViewTag(page_.list)) shown->setNeedsResultsRefresh(true, 1);
}

void LinkCommands::makeResetCacheItem(QMenu* popup) {
  ResultsPopupResetLinkCache = makeMenuItem(popup, "ResultsPopupResetLinkCache", tr("&Reset Link Cache"),
                                            tr("Causes all links to be rechecked at the next link check."));
  connect(ResultsPopupResetLinkCache, &QAction::triggered, this, &LinkCommands::resetLinkCheckCache);
}

void LinkCommands::resetLinkCheckCache() {
  engineForgetLinkCheckCache();
}

void LinkCommands::updateItems() {
  if (!LinksPlayBtn) return;
  const bool running = checkerState() > 0;
  Document* document = linksDocument(frame_);
  const bool hasLinks = document && document->getInteger(4) > 0;
  LinksPlayBtn->setEnabled(!running && hasLinks);
  ResultsPopupCheckLinks->setEnabled(!running && hasLinks);
  LinksStopBtn->setEnabled(running);
  ResultsPopupStopCheckingLinks->setEnabled(running);
}

int LinkCommands::startLinkCheckOnMainThread(int flags) { return ::startLinkCheckOnMainThread(flags); }

// ---- The list ----

void LinkCommands::showLinkInformation(QTreeWidgetItem* item) {
  if (!item) return;
  if (item->columnCount() >= 3) {
    page_.link->setText(item->text(1));
    StrStoreW absolute(textOf(item->text(2)).c_str());
    absolute.decodeCharacterReferences(0);
    absolute.urlDecode(1);  // a plus sign stays a plus sign in an address
    page_.absolute->setText(QString::fromStdU16String(absolute.toU16String()));
    const QString comment = item->columnCount() > 7 ? item->text(7) : QString();
    if (!comment.isEmpty()) showResultsText(textOf(comment).c_str(), 0);
  }
  if (Document* document = frame_.currentDocument()) document->showLinkSummary();
}

void LinkCommands::findSelectedLink() {
  // Only in one of the two document views.
  EditView* view = frame_.activeEditView();
  if (!view || !frame_.otherEditView(view)) return;
  if (!frame_.currentDocument()) return;
  QTreeWidgetItem* row = selectedLinkRow(page_.list);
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
  if (same && view->searchState() == EditView::SearchState::InSearch && view->lastSearchArguments().text == text)
    view->searchNext();
  else
    view->searchFirst(text, true, false, false);
  setFocusIfAllowed(view);
  frame_.setStatusBarText(u"Press F3 to find the next matching link (if any).", 0);
}

void LinkCommands::sortByColumn(int column) {
  if (Document* document = frame_.currentDocument()) document->setLinksSortColumn(column, 1);
}

// ---- Options, help and switches ----

void LinkCommands::openLinkCheckingOptions() {
  if (!startupFinished()) return;
  ::openZarerizuzEngineOptions(reinterpret_cast<intptr_t>(frame_.frameWidget()), 32);
}

void LinkCommands::showLinksHelp() {
  engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpTopic, u"editor_results_window_links_tab.htm");
}

void LinkCommands::openSupportForum() {
  engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpWebAddress, product::kSupportForumPage);
}

void LinkCommands::toggleLinkInfoPanel() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags2V45 ^= EditorSettings::kLinkInfoPanel;
  frame_.applyViewSettings(0);
}

// ---- The column chooser ----

void LinkCommands::saveColumnSettings() {
  EditorSettings* settings = appSettings();
  QTreeWidget* list = page_.list;
  if (!settings || !list) return;
  for (const ChooserColumn& c : kChooserColumns) {
    if (c.column >= list->columnCount()) continue;
    if (list->columnWidth(c.column) > 0)
      settings->*c.word |= c.bit;
    else
      settings->*c.word &= ~c.bit;
  }
}

void LinkCommands::updateColumnChecks() {
  saveColumnSettings();
  const EditorSettings* settings = appSettings();
  if (!settings) return;
  for (size_t i = 0; i < std::size(kChooserColumns); ++i)
    if (QAction* item = columnItems_[i]) item->setChecked(settings->*kChooserColumns[i].word & kChooserColumns[i].bit);
}

void LinkCommands::toggleColumn(int index) {
  EditorSettings* settings = appSettings();
  if (!settings || index < 0 || index >= int(std::size(kChooserColumns))) return;
  settings->*kChooserColumns[index].word ^= kChooserColumns[index].bit;
  frame_.updateInterface(0x800000);
}

void LinkCommands::showAllColumns() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags4 |= kFlags4ColumnBits;
  settings->Flags3 |= EditorSettings::kLinksContentTypeColumn;
  frame_.updateInterface(0x800000);
}

void LinkCommands::showDefaultColumns() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags4 |= kFlags4ColumnBits;
  settings->Flags3 &= ~EditorSettings::kLinksContentTypeColumn;
  frame_.updateInterface(0x800000);
}
