// The results pane's commands: the optional pages' toggles, which flip the pages' bits of the
// settings for the interface refresh to show or hide the pages; what a change of page fills (the
// scratch pads are loaded on first use); the results pop-up menu and the tabs' pop-up menu, with
// what each opening adapts to the current document, the page in front and the selection, the
// items of the Links page's selected link, the Other Options switches and the Message Options
// submenu, whose commands change how the engine treats a message from the next validation on; the
// Message Window and its lock. A message chosen in a list or tree of the results window moves the
// caret to its place (once per click, however many events the click fires), and Next and Previous
// Message select the next or previous message of the visible page, whose selection event then
// moves the caret. A document without results is validated instead of stepped through.
//
// The run-time items of a link keep the document and the link's absolute address, not the row:
// their command looks the link up again in the document's current list, so that a list refilled
// while the menu was open leaves nothing dangling.
#include "editor/results/resultscommands.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QActionGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/enginecalls.h"
#include "app/enginedialogs.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "core/pathprocessorw.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/editviewsetup.h"
#include "document/linkrecords.h"
#include "document/messagelines.h"
#include "document/messagelists.h"
#include "document/templatefolders.h"
#include "editor/idletasks.h"
#include "editor/mainenginecalls.h"
#include "engine/include/qelvalidator.h"
#include "platform/utf8text.h"

namespace {

constexpr uint64_t kJumpGuardMs = 749;

struct PageToggle {
  uint32_t EditorSettings::*word;
  uint32_t bit;
  const char* item;
  const char* caption;
  const char* hint;
};

// The optional pages in their order.
const PageToggle kPages[] = {
    {&EditorSettings::Flags5, 0x200000, "ViewResultsPagesWarnings", "&Warnings",
     "Shows all warning messages."},
    {&EditorSettings::Flags4, 0x200, "ViewResultsPagesLine", "&Line",
     "Shows messages for the current line only."},
    {&EditorSettings::Flags3, 0x200000, "ViewResultsPagesGrouped", "&Grouped",
     "Shows messages grouped by category."},
    {&EditorSettings::Flags3, 0x100000, "ViewResultsPagesAccessibility", "&Accessibility",
     "Shows accessibility messages."},
    {&EditorSettings::Flags3, 0x80000, "ViewResultsPagesStyles", "&Styles", "Shows style messages."},
    {&EditorSettings::Flags3, 0x40000, "ViewResultsPagesLinks", "Li&nks", nullptr},
    {&EditorSettings::Flags3, 0x20000, "ViewResultsPagesStructure", "St&ructure", nullptr},
    {&EditorSettings::Flags3, 0x10000, "ViewResultsPagesScratch", "S&cratch", nullptr},
};
constexpr size_t kWarningsPage = 0;
constexpr size_t kStylesPage = 4;
constexpr size_t kLinksPage = 5;

bool startupFinished() {
  RuntimeState* state = appEngineState();
  return state && state->startupFinished.load();
}

bool underConstruction() {
  RuntimeState* state = appEngineState();
  return state && state->hasStateFlags(RuntimeState::kStartingUp);
}

const char16_t kNoMessageIdHint[] =
    u"This message does not have a message ID so some options are not available.";
const char16_t kFlagFooter[] =
    u"For specific information about each flag and what it does, please see the documentation. If you "
    u"disable this "
    u"flag, then you can reenable it later in the Zarerizuz Engine Options.";

std::u16string decimal(long long value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

QString qs(std::u16string_view text) {
  return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// A caption without its "&" marks.
QString plainCaption(const QAction* item) {
  QString text = item->text();
  text.remove(QLatin1Char('&'));
  return text;
}

void setHint(QAction* item, const QString& hint) {
  item->setStatusTip(hint);
  item->setToolTip(hint);
}

// An open document of the engine state's list, or null once it is closed.
Document* findOpenDocument(quintptr pointer) {
  RuntimeState* state = appEngineState();
  if (!state || !state->openDocuments || !pointer) return nullptr;
  for (uint32_t i = 0; i < state->openDocuments->inarray; ++i)
    if (reinterpret_cast<quintptr>(state->openDocuments->items[i]) == pointer)
      return dynamic_cast<Document*>(state->openDocuments->items[i]);
  return nullptr;
}

// The link of a document's current list whose absolute address is address, or null.
EditorLinkStore* findLink(Document* document, std::u16string_view address) {
  if (!document || !document->linkList) return nullptr;
  const auto& items = document->linkList->items;
  for (uint32_t i = 0; i < items.inarray; ++i) {
    EditorLinkLocation* entry = items.items[i];
    if (entry && entry->link && entry->link->text.view() == address) return entry->link;
  }
  return nullptr;
}

bool fileExists(const std::u16string& path) {
  std::error_code error;
  const std::optional<std::string> bytes = orvane::platform::utf16ToUtf8(path);
  return bytes && std::filesystem::is_regular_file(std::filesystem::path(*bytes), error);
}

int32_t configurationHandle() {
  return editorEngineHandle();
}

bool isErrorOrWarning(const QTreeWidgetItem* item) {
  const EditorMessageRecord* message = messageOfItem(item);
  return message && (message->type == 1 || message->type == 2);
}

// The selected row of a view, or null.
QTreeWidgetItem* selectedRow(const QTreeWidget* view) {
  if (!view) return nullptr;
  const QList<QTreeWidgetItem*> selected = view->selectedItems();
  return selected.isEmpty() ? nullptr : selected.first();
}

// Every node of a tree in its order (each node before its children).
std::vector<QTreeWidgetItem*> treeNodes(const QTreeWidget* tree) {
  std::vector<QTreeWidgetItem*> nodes;
  std::vector<QTreeWidgetItem*> stack;
  for (int i = tree->topLevelItemCount() - 1; i >= 0; --i) stack.push_back(tree->topLevelItem(i));
  while (!stack.empty()) {
    QTreeWidgetItem* node = stack.back();
    stack.pop_back();
    nodes.push_back(node);
    for (int i = node->childCount() - 1; i >= 0; --i) stack.push_back(node->child(i));
  }
  return nodes;
}

int indexOf(const std::vector<QTreeWidgetItem*>& nodes, const QTreeWidgetItem* node) {
  if (!node) return -1;
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i] == node) return int(i);
  return -1;
}

// A tree's nodes and the index of the selected one (-1 none); false for a tree without nodes.
bool nodesForStep(const QTreeWidget* tree, std::vector<QTreeWidgetItem*>& nodes, int& selected) {
  nodes = treeNodes(tree);
  selected = indexOf(nodes, selectedRow(tree));
  return !nodes.empty();
}

void selectRow(QTreeWidget* view, QTreeWidgetItem* row) {
  view->clearSelection();
  view->setCurrentItem(row);
  row->setSelected(true);
}

}  // namespace

ResultsCommands::ResultsCommands(WindowFrame& frame) : CommandFamily(frame, "ResultsCommands") {}

// ---- The pages' toggles ----

void ResultsCommands::makePageItems(QMenu* tabsPopup, QAction* messageWindowItem) {
  tabsPopup_ = tabsPopup;
  const ResultsPane pane = frame_.resultsPane();
  connect(pane.pages, &QTabWidget::currentChanged, this, &ResultsCommands::pageChanged);
  for (QTreeWidget* list : {pane.messagesList, pane.errorsList, pane.warningsList}) {
    list->header()->setSectionsClickable(true);
    connect(list->header(), &QHeaderView::sectionClicked, this,
            [this, list](int column) { sortMessages(list, column); });
  }
  pane.tagCountList->header()->setSectionsClickable(true);
  connect(pane.tagCountList->header(), &QHeaderView::sectionClicked, this, &ResultsCommands::sortTagCounts);

  // The pages submenu, in the View menu's Windows part (and the tabs' pop-up shows its items).
  ViewWindowsResultsWindowTabs = new QMenu(tr("Results Window &Tabs"), frame_.frameWidget());
  ViewWindowsResultsWindowTabs->setObjectName(QStringLiteral("ViewWindowsResultsWindowTabs"));
  using Toggle = void (ResultsCommands::*)();
  const Toggle toggles[] = {&ResultsCommands::toggleWarningsPage,  &ResultsCommands::toggleLinePage,
                            &ResultsCommands::toggleGroupedPage,   &ResultsCommands::toggleAccessibilityPage,
                            &ResultsCommands::toggleStylesPage,    &ResultsCommands::toggleLinksPage,
                            &ResultsCommands::toggleStructurePage, &ResultsCommands::toggleScratchPage};
  for (size_t i = 0; i < std::size(kPages); ++i) {
    const PageToggle& page = kPages[i];
    QAction* item = ViewWindowsResultsWindowTabs->addAction(tr(page.caption));
    pageItems_.push_back(item);
    item->setObjectName(QString::fromLatin1(page.item));
    item->setCheckable(true);
    if (page.hint) item->setStatusTip(tr(page.hint));
    connect(item, &QAction::triggered, this, toggles[i]);
    if (i == kStylesPage) ViewWindowsResultsWindowTabs->addSeparator();
    if (i == kLinksPage) {
      ViewResultsPagesLinksColumns = ViewWindowsResultsWindowTabs->addAction(tr("Links Tab C&olumns"));
      ViewResultsPagesLinksColumns->setObjectName(QStringLiteral("ViewResultsPagesLinksColumns"));
      ViewResultsPagesLinksColumns->setStatusTip(
          tr("Select which columns are visible in the Results Window Links tab."));
      ViewWindowsResultsWindowTabs->addSeparator();
    }
  }
  ViewWindowsResultsWindowTabs->addSeparator();
  QAction* all = ViewWindowsResultsWindowTabs->addAction(tr("All &Tabs"));
  all->setObjectName(QStringLiteral("ViewResultsTabsAll"));
  all->setStatusTip(tr("Show all tabs in the Results Window."));
  connect(all, &QAction::triggered, this, &ResultsCommands::showAllResultsPages);
  connect(ViewWindowsResultsWindowTabs, &QMenu::aboutToShow, this, &ResultsCommands::updatePageChecks);
  frame_.place(Container::ViewMenu, ViewWindowsResultsWindowTabs->menuAction());

  // The tabs' pop-up menu: Hide Results Window (F9 while the menu has the keyboard) and the pages
  // as "&Tabs".
  ResultsTabPopupHideResultsWindow = tabsPopup->addAction(tr("&Hide Results Window"));
  ResultsTabPopupHideResultsWindow->setObjectName(QStringLiteral("ResultsTabPopupHideResultsWindow"));
  ResultsTabPopupHideResultsWindow->setShortcut(QKeySequence(Qt::Key_F9));
  ResultsTabPopupHideResultsWindow->setShortcutContext(Qt::WidgetShortcut);
  connect(ResultsTabPopupHideResultsWindow, &QAction::triggered, this, &ResultsCommands::closeResultsWindow);
  ResultsTabPopupTabs = tabsPopup->addMenu(tr("&Tabs"));
  ResultsTabPopupTabs->setObjectName(QStringLiteral("ResultsTabPopupTabs"));
  ResultsTabPopupTabs->addActions(ViewWindowsResultsWindowTabs->actions());
  connect(ResultsTabPopupTabs, &QMenu::aboutToShow, this, &ResultsCommands::updatePageChecks);

  // The View menu's Message (made with the View menu's Windows items when they are there), and
  // Clear Results of the results pop-up menu.
  QAction* messageWindow = messageWindowItem;
  if (!messageWindow) messageWindow = makeItem(Container::ViewMenu, "ViewMessage", tr("&Message"));
  connect(messageWindow, &QAction::triggered, this, &ResultsCommands::toggleMessageWindow);
  ResultsListClear = makeItem(Container::ResultsPopup, "ResultsListClear", tr("&Clear Results"));
  connect(ResultsListClear, &QAction::triggered, this, &ResultsCommands::clearResults);
}

void ResultsCommands::togglePage(size_t page) {
  if (EditorSettings* settings = appSettings()) settings->*kPages[page].word ^= kPages[page].bit;
  if (page == kWarningsPage)
    updatePageVisibility();
  else
    frame_.updateInterface(0x10000);
}

void ResultsCommands::toggleWarningsPage() {
  togglePage(0);
}
void ResultsCommands::toggleLinePage() {
  togglePage(1);
}
void ResultsCommands::toggleGroupedPage() {
  togglePage(2);
}
void ResultsCommands::toggleAccessibilityPage() {
  togglePage(3);
}
void ResultsCommands::toggleStylesPage() {
  togglePage(4);
}
void ResultsCommands::toggleLinksPage() {
  togglePage(5);
}
void ResultsCommands::toggleStructurePage() {
  togglePage(6);
}
void ResultsCommands::toggleScratchPage() {
  togglePage(7);
}

void ResultsCommands::showAllResultsPages() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags3 |= 0x3F0000;
  settings->Flags4 |= 0x200;
  frame_.updateInterface(0x10000);
}

void ResultsCommands::updatePageVisibility() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  const ResultsPane pane = frame_.resultsPane();
  QWidget* const sheets[] = {pane.warningsSheet,      pane.lineSheet,   pane.groupedSheet,
                             pane.accessibilitySheet, pane.stylesSheet, pane.linksSheet,
                             pane.structureSheet,     pane.scratchSheet};
  bool switchAway = false;
  for (size_t i = 0; i < std::size(kPages); ++i) {
    QWidget* sheet = sheets[i];
    const int index = pane.pages->indexOf(sheet);
    if (index < 0) continue;
    const bool shown = (settings->*kPages[i].word & kPages[i].bit) != 0;
    if (!shown && pane.pages->currentWidget() == sheet) switchAway = true;
    pane.pages->setTabVisible(index, shown);
  }
  if (switchAway) pane.pages->setCurrentWidget(pane.messagesSheet);
}

void ResultsCommands::updatePageChecks() {
  const EditorSettings* settings = appSettings();
  if (!settings) return;
  for (size_t i = 0; i < pageItems_.size(); ++i)
    pageItems_[i]->setChecked((settings->*kPages[i].word & kPages[i].bit) != 0);
}

// ---- The page control, Clear Results, sorting ----

void ResultsCommands::pageChanged() {
  if (underConstruction()) return;
  const ResultsPane pane = frame_.resultsPane();
  RuntimeState* state = appEngineState();
  if (pane.pages->currentWidget() == pane.scratchSheet && state &&
      !state->hasStateFlags(RuntimeState::kScratchPadsLoaded)) {
    state->setStateFlags(RuntimeState::kScratchPadsLoaded);
    loadScratchPads();
  }
  if (Document* document = frame_.currentDocument()) document->updateResultViews(0x11);
  const EditorSettings* settings = appSettings();
  if (settings && (settings->Flags2V45 & 0x200)) setFocusIfAllowed(frame_.activeEditView());
  if (pane.pages->currentWidget() == pane.linksSheet && ++linksPageActivations_ == 3 && settings)
    frame_.showTip(u"Double-click on a link in the 'Links' tab to search for the link in the document.",
                   &appSettings()->TipFlags, 0x1);
}

void ResultsCommands::loadScratchPads() {
  const ResultsPane pane = frame_.resultsPane();
  EditDocument* const* pads = pane.scratchPadDocuments;
  const EditorOptionsRecord* options = appEditorOptions();
  if (options && (options->Flags40 & EditorOptionsRecord::kLoadScratchPads)) {
    setupEditDocument(pads[0], kViewScratchPad1);
    setupEditDocument(pads[1], kViewScratchPad2);
    applyEditViewSettings(pane.scratchPadViews[0], kViewScratchPad1);
    applyEditViewSettings(pane.scratchPadViews[1], kViewScratchPad2);
    const StrStoreW* names[] = {&options->ScratchPad1File, &options->ScratchPad2File};
    for (int i = 0; i < 2; ++i) {
      if (names[i]->isEmpty()) continue;  // an empty name loads nothing
      StrStoreW error(0, size_t(0));
      DocumentLoadRequest request;
      request.document = pads[i];
      request.requestedCodePage = -1;
      request.errorText = &error;
      request.fileName = names[i]->toU16String();
      loadDocumentFromFile(request);
    }
  }
  const int limit = documentSettings().EditorMaxLineLengthToParse;
  for (int i = 0; i < 2; ++i) pads[i]->setMaxLineLengthToParse(limit);
}

void ResultsCommands::closeResultsWindow() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags40 &= ~EditorSettings::kResultsWindow;
  frame_.applyViewSettings(0);
  frame_.refreshResultsForDocument(nullptr, 0, 0);
  // Message lines may be coloured only while the results window is shown.
  frame_.updateInterface(0x80);
}

void ResultsCommands::closeResultsWindowIfShown() {
  const EditorSettings* settings = appSettings();
  if (settings && (settings->Flags40 & EditorSettings::kResultsWindow)) closeResultsWindow();
}

void ResultsCommands::clearResults() {
  if (Document* document = frame_.currentDocument()) document->clearResultViews(3);
  setFocusIfAllowed(frame_.activeEditView());
}

void ResultsCommands::sortMessages(QTreeWidget* list, int column) {
  if (Document* document = frame_.currentDocument()) document->setMessagesSortColumn(list, column, 1);
}

void ResultsCommands::sortTagCounts(int column) {
  if (Document* document = frame_.currentDocument()) document->setTagCountSortColumn(column, 1);
}

// ---- The Message Window ----

bool ResultsCommands::confirmCloseMessageWindow() {
  EditorSettings* settings = appSettings();
  if (!frame_.resultsPane().messageWindow->isVisible() || !settings || !(settings->Flags3 & 0x800))
    return true;
  MessageBoxRequest request;
  request.setExpandedText(
      u"The Message Window displays the full text of the currently selected validator message. Note that it "
      u"can also "
      u"be docked, undocked, and moved.",
      0);
  request.verificationText = new StrStoreW(u"Disable the lock and close the Message Window");
  frame_.showMessage(
      u"The Message Window is important and is locked (cannot be closed) when the option to always show it "
      u"is enabled (which it is now).",
      u"Orvane: Can't Close", 2, u"Can't close the Message Window.", &request);
  const bool ticked = request.verifyState & 1;
  destroyMessageBoxRequest(&request);
  if (!ticked) return false;
  settings->Flags3 &= ~0x800u;
  return true;
}

void ResultsCommands::toggleMessageWindow() {
  if (!startupFinished()) return;
  EditorSettings* settings = appSettings();
  if (!settings || !confirmCloseMessageWindow()) return;
  settings->Flags3 ^= EditorSettings::kMessageWindow;
  frame_.applyViewSettings(0);
}

// ---- The pop-up menus ----

void ResultsCommands::makePopupMenus(const ResultsPopupParts& parts) {
  QWidget* owner = frame_.frameWidget();
  auto command = [owner](const char* name, const QString& caption, const QString& hint) {
    auto* item = new QAction(caption, owner);
    item->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) setHint(item, hint);
    return item;
  };
  auto separator = [](QMenu* menu, const char* name) {
    QAction* item = menu->addSeparator();
    item->setObjectName(QString::fromLatin1(name));
    return item;
  };
  // A check item of Other Options; one the View menu's items made already keeps its command.
  auto toggle = [this, command](QMenu* menu, QAction* made, const char* name, const QString& caption,
                                const QString& hint, void (ResultsCommands::*command_)()) {
    QAction* item = made;
    if (!item) {
      item = command(name, caption, hint);
      if (command_) connect(item, &QAction::triggered, this, command_);
    }
    if (!hint.isEmpty()) setHint(item, hint);
    item->setCheckable(true);
    menu->addAction(item);
    return item;
  };
  validateItem_ = parts.validate;
  exportLinksAll_ = parts.exportLinksAll;
  exportLinksBad_ = parts.exportLinksBad;
  copyToClipboard_ = parts.copyToClipboard;
  copyItem_ = parts.copy;
  browserItem_ = parts.browser;
  // Other command families placed their items into the two menus; they are set out here in order.
  QMenu* menu = frame_.containerMenu(Container::ResultsPopup);
  for (QMenu* popup : {menu, tabsPopup_})
    for (QAction* item : popup->actions()) popup->removeAction(item);

  // Message Options.
  ResultsPopupMessageOptions = new QMenu(tr("&Message Options"), owner);
  ResultsPopupMessageOptions->setObjectName(QStringLiteral("ResultsPopupMessageOptions"));
  menu->addMenu(ResultsPopupMessageOptions);
  changeTypeMenu_ = ResultsPopupMessageOptions->addMenu(tr("Change &Message Type to"));
  changeTypeMenu_->setObjectName(QStringLiteral("ResultsPopupChangeMessageTypeToSubmenu"));
  auto* typeGroup = new QActionGroup(changeTypeMenu_);
  typeGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  struct TypeItem {
    const char* name;
    const char* caption;
    int type;
  };
  const TypeItem typeItems[] = {TypeItem{"ResultsPopupChangeToError", "&Error", 1},
                                TypeItem{"ResultsPopupChangeToWarning", "&Warning", 2},
                                TypeItem{"ResultsPopupChangeToMessage", "&Message", 4},
                                TypeItem{"ResultsPopupChangeToComment", "&Comment", 3},
                                TypeItem{"ResultsPopupChangeToDefault", "&Default", 5}};
  for (size_t i = 0; i < std::size(typeItems); ++i) {
    const TypeItem& row = typeItems[i];
    if (row.type == 5) separator(changeTypeMenu_, "TBSeparatorItem22");
    QAction* item =
        command(row.name, tr(row.caption),
                row.type == 5 ? tr("Remove the message type override and change it back to the default.")
                              : QString());
    item->setCheckable(true);
    item->setProperty("messageType", row.type);
    item->setData(0);
    typeGroup->addAction(item);
    changeTypeMenu_->addAction(item);
    connect(item, &QAction::triggered, this, [this, item] { changeMessageType(item); });
    changeTypeItems_[i] = item;
  }
  separator(ResultsPopupMessageOptions, "TBSeparatorItem21");
  disableById_ = command("ResultsPopupDisableMessageUsingID", tr("&Disable using Message ID"),
                         tr("Disable all messages with this message ID."));
  disableByText_ = command("ResultsPopupDisableMessageUsingExactMatch", tr("Disable using E&xact Text Match"),
                           tr("Disable messages with this exact text (case insensitive)."));
  for (QAction* item : {disableById_, disableByText_}) {
    item->setCheckable(true);
    ResultsPopupMessageOptions->addAction(item);
  }
  connect(disableById_, &QAction::triggered, this, [this] { disableMessagesById(disableById_); });
  connect(disableByText_, &QAction::triggered, this, [this] { disableMessagesByText(disableByText_); });
  separator(ResultsPopupMessageOptions, "SpTBXSeparatorItem10");
  QAction* flagOptions = command("ResultsPopupFlagOptions", tr("&Flag Options"),
                                 tr("Open the Flags page in the Zarerizuz Engine Options."));
  QAction* idOptions = command("ResultsPopupMessageIDOptions", tr("Message ID &Options"),
                               tr("Open the Message ID page in the Zarerizuz Engine Options."));
  ResultsPopupMessageOptions->addActions({flagOptions, idOptions});
  connect(flagOptions, &QAction::triggered, this, &ResultsCommands::showFlagOptions);
  connect(idOptions, &QAction::triggered, this, &ResultsCommands::showMessageIdOptions);
  separator(ResultsPopupMessageOptions, "SpTBXSeparatorItem16");
  QAction* quickHelp = command("ResultsPopupQuickHelp", tr("&Quick Help"),
                               tr("Help with these options. Explains the message ID feature."));
  ResultsPopupMessageOptions->addAction(quickHelp);
  connect(quickHelp, &QAction::triggered, this, &ResultsCommands::showMessageOptionsHelp);
  connect(ResultsPopupMessageOptions, &QMenu::aboutToShow, this, &ResultsCommands::prepareMessageOptions);

  // Other Options (also the tabs' menu's "&Options").
  if (!ResultsPopupOptions) {
    ResultsPopupOptions = new QMenu(owner);
    ResultsPopupOptions->setObjectName(QStringLiteral("ResultsPopupOptions"));
  }
  ResultsPopupOptions->setTitle(tr("&Other Options"));
  for (QAction* item : ResultsPopupOptions->actions()) ResultsPopupOptions->removeAction(item);
  QMenu* options = ResultsPopupOptions;
  jumpToFirst_ =
      toggle(options, nullptr, "ResultsPopupOptionsJumpToFirst", tr("&Jump to First Error or Warning"),
             tr("After validating, automatically go to the first error or warning message."),
             &ResultsCommands::toggleJumpToFirstMessage);
  selectText_ =
      toggle(options, selectText_, "ResultsPopupOptionsSelectText", tr("&Select Text"),
             tr("Toggle whether text is selected (so you can type over it) or just highlighted when a "
                "message is selected."),
             nullptr);
  singleClickFocus_ = toggle(
      options, singleClickFocus_, "ResultsPopupOptionsSingleClickFocus", tr("Single &Click Focus"),
      tr("Toggle whether a single message click focuses on the editor, otherwise a double-click is needed."),
      nullptr);
  largerFont_ = toggle(options, nullptr, "ResultsPopupOptionsUseLargerFont", tr("&Use Larger Font"),
                       tr("Toggle whether a larger font sized is used in the Message Window."),
                       &ResultsCommands::toggleLargerFont);
  if (parts.moreOptions) options->addAction(parts.moreOptions);
  separator(options, "SpTBXSeparatorItem18");
  showsAll_ = toggle(options, nullptr, "ResultsPopupOptionsMsgWindowShowsAll",
                     tr("Message Window Shows &All Messages"),
                     tr("Show all the messages for the line number in the Message Window."),
                     &ResultsCommands::toggleMessageWindowShowsAll);
  showMessageWindow_ =
      toggle(options, nullptr, "ResultsPopupOptionsShowMessageWindow", tr("View &Message Window"),
             tr("Toggle the Message Window which shows the full text of the selected message."),
             &ResultsCommands::toggleMessageWindow);
  lockMessageWindow_ = toggle(
      options, nullptr, "ResultsPopupOptionsAlwaysShowMsgWindow", tr("Always Show Message Window (Lock)"),
      tr("Lock the Message Window so that it is always shown to prevent accidental closure."),
      &ResultsCommands::toggleMessageWindowLock);
  separator(options, "ResultsListRefreshSep");
  if (parts.hideResultsWindow) {
    setHint(parts.hideResultsWindow, tr("Hide results window to give the editor more room."));
    options->addAction(parts.hideResultsWindow);
  }
  if (parts.refreshView) options->addAction(parts.refreshView);
  connect(options, &QMenu::aboutToShow, this, &ResultsCommands::updateOptionChecks);

  menu->addMenu(options);
  messageOptionsSeparator_ = separator(menu, "ResultsPopupMessageOptionsSeparatorItem");
  if (validateItem_) menu->addAction(validateItem_);
  separator(menu, "ResultsPopupCopyToClipboardSep");

  // Links.
  ResultsPopupLinks = new QMenu(tr("&Links"), owner);
  ResultsPopupLinks->setObjectName(QStringLiteral("ResultsPopupLinks"));
  ResultsPopupLinks->addActions({parts.checkLinks, parts.stopCheckingLinks});
  separator(ResultsPopupLinks, "ResultsPopupLinksSep1");
  ResultsPopupLinks->addActions({parts.exportLinksAll, parts.exportLinksBad, parts.exportLinksCsvAll});
  separator(ResultsPopupLinks, "ResultsPopupLinksSep2");
  onlyBadLinks_ = command("ResultsPopupShowOnlyBadLinks", tr("Show Only Bad Links When >500"), QString());
  onlyBadLinks_->setCheckable(true);
  connect(onlyBadLinks_, &QAction::triggered, this, &ResultsCommands::toggleOnlyBadLinks);
  ResultsPopupLinks->addAction(onlyBadLinks_);
  separator(ResultsPopupLinks, "ResultsPopupLinksSep3");
  ResultsPopupLinks->addMenu(parts.linksColumns);
  if (parts.resetLinkCache) ResultsPopupLinks->addAction(parts.resetLinkCache);
  ResultsPopupLinks->addAction(parts.networkOptions);
  connect(ResultsPopupLinks, &QMenu::aboutToShow, this, &ResultsCommands::updateLinksChecks);
  menu->addMenu(ResultsPopupLinks);
  separator(menu, "ResultsPopupLinksSep");

  // Copy and save, Clear Results.
  menu->addMenu(parts.copyToClipboard);
  menu->addMenu(parts.saveToFile);
  separator(menu, "N37");
  setHint(ResultsListClear, tr("Clear (reset) the Results Window."));
  menu->addAction(ResultsListClear);
  connect(menu, &QMenu::aboutToShow, this, &ResultsCommands::preparePopupMenu);

  // The tabs' pop-up menu: Hide Results Window, the pages, the options and (on the Links page) the
  // Links submenu.
  tabsPopup_->addAction(ResultsTabPopupHideResultsWindow);
  tabsPopup_->addMenu(ResultsTabPopupTabs);
  auto* tabOptions = new QMenu(tr("&Options"), owner);
  tabOptions->setObjectName(QStringLiteral("ResultsTabPopupOptions"));
  tabOptions->addActions(options->actions());
  connect(tabOptions, &QMenu::aboutToShow, this, &ResultsCommands::updateOptionChecks);
  tabsPopup_->addMenu(tabOptions);
  tabLinks_ = new QMenu(tr("&Links"), owner);
  tabLinks_->setObjectName(QStringLiteral("ResultsTabPopupLinks"));
  tabLinks_->addActions(ResultsPopupLinks->actions());
  connect(tabLinks_, &QMenu::aboutToShow, this, &ResultsCommands::updateLinksChecks);
  tabsPopup_->addMenu(tabLinks_);
  connect(tabsPopup_, &QMenu::aboutToShow, this, &ResultsCommands::prepareTabsPopupMenu);

  // Where the menus open: the lists, the Links list and the trees; the page tabs.
  const ResultsPane pane = frame_.resultsPane();
  for (QTreeWidget* view : {pane.messagesList, pane.errorsList, pane.warningsList, pane.lineList,
                            pane.linksList, pane.groupedTree, pane.stylesTree, pane.accessibilityTree})
    setPopupMenu(view, menu);
  QTabBar* pageTabs = pane.pages->tabBar();
  pageTabs->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pageTabs, &QWidget::customContextMenuRequested, this,
          [this, pageTabs](const QPoint& at) { tabsPopup_->popup(pageTabs->mapToGlobal(at)); });
}

void ResultsCommands::preparePopupMenu() {
  QMenu* menu = frame_.containerMenu(Container::ResultsPopup);
  // Check Links and Stop follow the checker's state.
  frame_.updateLinkCheckCommands();
  // Validate needs a document with text in the active view.
  if (EditView* view = frame_.activeEditView())
    validateItem_->setEnabled(view->editDocument() && !editIsBlank(view));
  // Message Options and its separator stay hidden until the page in front asks for them.
  QAction* messageOptions = ResultsPopupMessageOptions->menuAction();
  messageOptions->setVisible(false);
  messageOptionsSeparator_->setVisible(false);
  // The previous opening's link items and their separator go.
  for (int i = 0; i < menu->actions().size();) {
    QAction* item = menu->actions().at(i);
    const bool runtime =
        std::find(runtimeLinkItems_.begin(), runtimeLinkItems_.end(), item) != runtimeLinkItems_.end();
    if (runtime ||
        plainCaption(item).left(9).compare(QStringLiteral("Open Link"), Qt::CaseInsensitive) == 0) {
      menu->removeAction(item);
      continue;
    }
    ++i;
  }
  while (!menu->actions().isEmpty() && menu->actions().first()->isSeparator())
    menu->removeAction(menu->actions().first());
  for (QAction* item : runtimeLinkItems_) delete item;
  runtimeLinkItems_.clear();
  // Commands that need a result or links of the current document.
  Document* document = frame_.currentDocument();
  const bool hasResult = document && document->resultHandle >= 0;
  const bool hasLinks = document && document->linkCount != 0;
  ResultsListClear->setEnabled(hasResult);
  copyToClipboard_->menuAction()->setEnabled(hasResult);
  exportLinksAll_->setEnabled(hasLinks);
  exportLinksBad_->setEnabled(hasLinks);
  // Message Options on a message page; on the Links page, the link items for a selected row
  // with an address (not a bracketed note).
  const ResultsPane pane = frame_.resultsPane();
  if (pane.pages->currentWidget() != pane.linksSheet) {
    messageOptions->setVisible(true);
    messageOptionsSeparator_->setVisible(true);
  } else if (QTreeWidgetItem* row = pane.linksList->currentItem(); row && row->isSelected() && document) {
    StrStoreW absolute(0, size_t(0));
    getListItemSubText(&absolute, row, 1);
    const std::u16string address = absolute.toU16String();
    const bool note = address.size() >= 2 && address.front() == u'[' && address.back() == u']';
    if (!address.empty() && !note) {
      QWidget* owner = frame_.frameWidget();
      auto runtimeItem = [this, owner, document, &address](const char* name, const QString& caption,
                                                           const QString& hint, const QIcon& icon) {
        auto* item = new QAction(icon, caption, owner);
        item->setObjectName(QString::fromLatin1(name));
        setHint(item, hint);
        item->setProperty("linkDocument", QVariant::fromValue(reinterpret_cast<quintptr>(document)));
        item->setProperty("linkAddress", qs(address));
        runtimeLinkItems_.push_back(item);
        return item;
      };
      auto* separatorItem = new QAction(owner);
      separatorItem->setSeparator(true);
      runtimeLinkItems_.push_back(separatorItem);
      QAction* copy = runtimeItem("ResultsPopupCopyLinkToClipboard", tr("Copy Li&nk to Clipboard"),
                                  tr("Copy the absolute URL of the selected link to the clipboard."),
                                  copyItem_ ? copyItem_->icon() : QIcon());
      connect(copy, &QAction::triggered, this, &ResultsCommands::copyLinkToClipboard);
      QAction* browser = runtimeItem("ResultsPopupOpenLinkInBrowser", tr("Open Link in &Browser"),
                                     tr("Open the selected link in the integrated web browser."),
                                     browserItem_ ? browserItem_->icon() : QIcon());
      connect(browser, &QAction::triggered, this, [this, browser] { frame_.openLinkInBrowser(browser); });
      QAction* editor = runtimeItem("ResultsPopupOpenLinkInEditor", tr("Open Link in &Editor"),
                                    tr("Open the selected link in the editor."),
                                    frame_.editorIcon(32, QStyle::SP_FileIcon));
      connect(editor, &QAction::triggered, this, [this, editor] { openLinkInEditor(editor); });
      QAction* before = menu->actions().value(0);
      for (QAction* item : {separatorItem, copy, browser, editor}) {
        menu->insertAction(before, item);
        before = item;
      }
    }
  }
  // Message Options needs a selected message; its hint gives the message's ID when the IDs loaded.
  EditorMessageRecord* message = selectedMessage();
  QString hint = qs(kNoMessageIdHint);
  messageOptions->setEnabled(message != nullptr);
  if (message && message->messageId > 0) {
    const int32_t answer =
        QEL.QELGetIntegerEZ ? QEL.QELGetIntegerEZ(configurationHandle(), qel::kIntMessageIdsLoaded) : -1;
    hint =
        answer == 1
            ? qs(u"This message's ID is " + decimal(message->messageId) + u".")
            : qs(u"There is a problem with the message ID configuration so some options are not available.");
  }
  setHint(messageOptions, hint);
  // No separator leads the menu.
  while (!menu->actions().isEmpty() && menu->actions().first()->isSeparator())
    menu->removeAction(menu->actions().first());
}

void ResultsCommands::prepareTabsPopupMenu() {
  const ResultsPane pane = frame_.resultsPane();
  tabLinks_->menuAction()->setVisible(pane.pages->currentWidget() == pane.linksSheet);
  frame_.updateLinkCheckCommands();
}

void ResultsCommands::updateOptionChecks() {
  const EditorSettings* settings = appSettings();
  if (!settings) return;
  jumpToFirst_->setChecked(settings->Flags2V45 & EditorSettings::kJumpToFirstMessage);
  if (selectText_) selectText_->setChecked(settings->Flags2V45 & 0x2000);
  if (singleClickFocus_) singleClickFocus_->setChecked(settings->Flags2V45 & 0x200);
  largerFont_->setChecked(settings->Flags4 & 0x40);
  showsAll_->setChecked(settings->Flags5 & 0x2000);
  showMessageWindow_->setChecked(settings->Flags3 & 0x20);
  lockMessageWindow_->setChecked(settings->Flags3 & 0x800);
  showMessageWindow_->setEnabled(true);
}

void ResultsCommands::updateLinksChecks() {
  const EditorSettings* settings = appSettings();
  onlyBadLinks_->setChecked(settings && (settings->Flags4 & 0x40000));
}

void ResultsCommands::toggleOnlyBadLinks() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags4 ^= 0x40000;
  const ResultsPane pane = frame_.resultsPane();
  pane.pages->setCurrentWidget(pane.linksSheet);
  if (startupFinished()) {
    frame_.refreshResultsForDocument(nullptr, 0x27, 0);
    setFocusIfAllowed(frame_.activeEditView());
  }
}

// ---- The link commands ----

void ResultsCommands::copyLinkToClipboard() {
  std::vector<std::u16string> lines;
  for (QTreeWidgetItem* row : frame_.resultsPane().linksList->selectedItems()) {
    if (row->columnCount() < 3) continue;
    StrStoreW address(row->text(2).toStdU16String().c_str());
    address.decodeCharacterReferences(0);
    address.urlDecode(1);  // a plus sign stays a plus sign in an address
    // A decoded line break starts another line.
    std::u16string_view rest = address.view();
    while (!rest.empty()) {
      const size_t end = rest.find_first_of(u"\r\n");
      lines.emplace_back(rest.substr(0, end));
      if (end == std::u16string_view::npos) break;
      rest.remove_prefix(end +
                         ((rest[end] == u'\r' && end + 1 < rest.size() && rest[end + 1] == u'\n') ? 2 : 1));
    }
  }
  if (lines.empty()) {
    frame_.setStatusBarText(u"Couldn't copy any links.", 8);
    return;
  }
  std::u16string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += u"\r\n";
    text += lines[i];
  }
  QGuiApplication::clipboard()->setText(qs(text));
}

void ResultsCommands::openLinkInEditor(QObject* sender) {
  if (!sender) return;
  Document* document = findOpenDocument(sender->property("linkDocument").value<quintptr>());
  const std::u16string address = sender->property("linkAddress").toString().toStdU16String();
  // The list may have been refilled since the menu opened: the link must still be there.
  EditorLinkStore* link = findLink(document, address);
  if (!link) return;
  StrStoreW target(0, size_t(0));
  setWithoutFragment(target, link->text.c_str());
  NewFileTabRequest request;
  request.targetTabControl = frame_.currentTabs();
  request.codePage = -1;
  // A local link's "file:" address names its path; its escapes are decoded below.
  std::u16string path = target.toU16String();
  if (path.size() > 5 &&
      QString::fromStdU16String(path.substr(0, 5)).compare(u"file:", Qt::CaseInsensitive) == 0) {
    size_t from = 5;
    while (from + 1 < path.size() && path[from] == u'/' && path[from + 1] == u'/') ++from;
    path = path.substr(from);
  }
  if (isAbsoluteFilePath(path.c_str())) {
    StrStoreW name(path.c_str());
    name.urlDecode(0);  // a plus sign as a space
    if (!fileExists(name.toU16String())) {
      name.setString(path.c_str());
      name.urlDecode(1);  // a plus sign kept
    }
    request.flags |= 0x10;
    request.hasFileName = true;
    request.fileName = name.toU16String();
    frame_.addNewFileTab(request);
    return;
  }
  auto options = std::make_unique<WebRequest>();
  options->setUrl(target.view());
  if (link->flags & EditorLinkStore::kSameSite) {
    options->setCredentials(link->userName ? link->userName->view() : std::u16string_view(),
                            link->password ? link->password->view() : std::u16string_view());
  }
  if (const StrStoreW* agent = link->getUserAgent(); agent && !agent->isEmpty())
    options->setUserAgent(agent->view());
  request.flags |= 0x20;
  request.webOptions = options.release();  // the call takes the options over
  frame_.addNewFileTab(request);
}

// ---- Other Options ----

void ResultsCommands::toggleJumpToFirstMessage() {
  if (EditorSettings* settings = appSettings()) settings->Flags2V45 ^= EditorSettings::kJumpToFirstMessage;
}

void ResultsCommands::toggleLargerFont() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags4 ^= 0x40;
  frame_.updateInterface(0x200000);
}

void ResultsCommands::toggleMessageWindowShowsAll() {
  if (EditorSettings* settings = appSettings()) settings->Flags5 ^= 0x2000;
}

void ResultsCommands::toggleMessageWindowLock() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags3 ^= 0x800;
  if ((settings->Flags3 & 0x800) && !(settings->Flags3 & 0x20)) {
    frame_.setStatusBarText(
        u"Showing the Message Window because the option to always show it is being turned on.", 4);
    if (startupFinished() && confirmCloseMessageWindow()) {
      settings->Flags3 |= 0x20;
      frame_.applyViewSettings(0);
    }
  }
  frame_.updateViewToggleChecks();
}

// ---- Message Options ----

void ResultsCommands::prepareMessageOptions() {
  QMenu* submenu = ResultsPopupMessageOptions;
  // Without a selected message there are no options.
  EditorMessageRecord* message = selectedMessage();
  if (!message) {
    submenu->menuAction()->setEnabled(false);
    return;
  }
  // The previous flag items and their separator go.
  for (QAction* item : submenu->actions()) {
    const QString caption = plainCaption(item);
    if (caption.startsWith(QStringLiteral("Disable Flag"), Qt::CaseInsensitive) ||
        caption.startsWith(QStringLiteral("Enable Flag"), Qt::CaseInsensitive)) {
      submenu->removeAction(item);
      // A flag item is the menu action of its own submenu, which goes with it.
      if (QMenu* flagMenu = item->menu())
        flagMenu->deleteLater();
      else
        item->deleteLater();
    }
  }
  while (!submenu->actions().isEmpty() && submenu->actions().first()->isSeparator()) {
    QAction* item = submenu->actions().first();
    submenu->removeAction(item);
    if (item->objectName().isEmpty()) item->deleteLater();
  }
  // Show the submenu.
  submenu->menuAction()->setEnabled(true);
  submenu->menuAction()->setVisible(true);
  // The message's flags at the top, above a separator.
  if (message->flagNumber > 0 || message->secondFlagNumber > 0) {
    auto* separatorItem = new QAction(submenu);
    separatorItem->setSeparator(true);
    submenu->insertAction(submenu->actions().value(0), separatorItem);
  }
  addMessageFlagItem(message->secondFlagNumber);
  addMessageFlagItem(message->flagNumber);
  // The exact text the message may be disabled by, checked when it is disabled now.
  const int32_t configuration = configurationHandle();
  const std::u16string text =
      (message->matchText ? message->matchText->toU16String() : message->text.toU16String());
  disableByText_->setData(qs(text));
  const int32_t textState =
      QEL.QELGetInteger4EZW ? QEL.QELGetInteger4EZW(configuration, qel::kMsgTextEnabled, text.c_str()) : -1;
  disableByText_->setChecked(textState == 0);
  disableByText_->setEnabled(message->canDisableByText);
  // The ID commands and the type overrides, for a message with an ID.
  if (message->messageId > 0) {
    changeTypeMenu_->menuAction()->setEnabled(true);
    disableById_->setEnabled(message->canDisableByText);
    disableById_->setData(message->messageId);
    const int32_t enabled =
        QEL.QELGetInteger2EZ ? QEL.QELGetInteger2EZ(configuration, qel::kMsgEnabled, message->messageId) : -1;
    disableById_->setChecked(enabled == 0);
    const int32_t type = QEL.QELGetInteger2EZ
                             ? QEL.QELGetInteger2EZ(configuration, qel::kMsgTypeOverride, message->messageId)
                             : -1;
    for (QAction* item : changeTypeMenu_->actions()) {
      if (item->isSeparator()) continue;
      item->setData(message->messageId);
      item->setChecked(item->property("messageType").toInt() == type);
    }
  } else {
    changeTypeMenu_->menuAction()->setEnabled(false);
    disableById_->setEnabled(false);
  }
}

void ResultsCommands::addMessageFlagItem(int flag) {
  if (flag <= 0) return;
  QMenu* submenu = ResultsPopupMessageOptions;
  const std::u16string number = decimal(flag);
  // The flag's state; a failed query is reported and the item offers nothing to change.
  const int32_t state = engineGetFlag(configurationHandle(), qel::kFlagsProgramFlag, uint32_t(flag));
  const bool enabled = state > 0;
  const QString caption = enabled ? qs(u"Disable Flag " + number + u" (currently enabled)")
                                  : qs(u"Enable Flag " + number + u" (currently disabled)");
  const QString hint =
      tr("This flag normally (but not always) affects whether this message is displayed or not.");
  // The flag item; its own command first, then "What Does this Flag do?".
  auto* flagMenu = new QMenu(caption, submenu);
  flagMenu->menuAction()->setIcon(
      frame_.editorIcon(enabled ? 80 : 79, enabled ? QStyle::SP_DialogNoButton : QStyle::SP_DialogYesButton));
  setHint(flagMenu->menuAction(), hint);
  flagMenu->menuAction()->setData(flag);
  QAction* change = flagMenu->addAction(
      frame_.editorIcon(enabled ? 80 : 79, enabled ? QStyle::SP_DialogNoButton : QStyle::SP_DialogYesButton),
      caption);
  setHint(change, hint);
  change->setData(flag);
  // A flag whose state the engine could not tell offers nothing to change.
  flagMenu->menuAction()->setEnabled(state >= 0);
  if (enabled)
    connect(change, &QAction::triggered, this, [this, change] { disableMessageFlag(change); });
  else
    connect(change, &QAction::triggered, this, [this, change] { enableMessageFlag(change); });
  // Help on the flag, and the item goes at the top of Message Options.
  QAction* what =
      flagMenu->addAction(frame_.editorIcon(73, QStyle::SP_DialogHelpButton), tr("What Does this Flag do?"));
  what->setData(flag);
  connect(what, &QAction::triggered, this, [this, what] { showFlagHelp(what); });
  submenu->insertAction(submenu->actions().value(0), flagMenu->menuAction());
}

void ResultsCommands::enableMessageFlag(QObject* sender) {
  changeMessageFlag(sender, true);
}

void ResultsCommands::disableMessageFlag(QObject* sender) {
  changeMessageFlag(sender, false);
}

void ResultsCommands::changeMessageFlag(QObject* sender, bool enable) {
  auto* item = qobject_cast<QAction*>(sender);
  if (!item) return;
  const int flag = item->data().toInt();
  const std::u16string number = decimal(flag);
  const int32_t configuration = configurationHandle();
  // A failed query (reported by the call) changes nothing; a flag already so is only reported.
  const int32_t state = engineGetFlag(configuration, qel::kFlagsProgramFlag, uint32_t(flag));
  if (state < 0) return;
  if (enable && state != 0) {
    frame_.showMessage((u"Tag name program flag " + number + u" is already enabled.").c_str(),
                       u"Orvane: Flag Already Enabled", 2, u"This flag is already enabled.", nullptr);
    return;
  }
  if (!enable && state == 0) {
    frame_.showMessage((u"Tag name program flag " + number + u" has already been disabled.").c_str(),
                       u"Orvane: Flag Already Disabled", 2, u"This flag has already been disabled.", nullptr);
    return;
  }
  // The flag's description for the question.
  const char16_t* described = QEL.QELGetString2W
                                  ? QEL.QELGetString2W(configuration, qel::kListProgramFlagDescription, flag)
                                  : nullptr;
  const std::u16string description = described && *described ? described : u"(not available)";
  // Ask before changing the flag.
  const std::u16string verb = enable ? u"enable" : u"disable";
  const std::u16string Verb = enable ? u"Enable" : u"Disable";
  const std::u16string content =
      u"Are you sure that you want to " + verb + u" tag name program flag " + number +
      u"? This will affect all messages and functionality tied to this flag.\\n\\n" + u"Flag description: " +
      description + u"\\n\\n" + Verb + u" this flag?";
  MessageBoxRequest request;
  request.setFooterInfo(kFlagFooter, 0);
  const int answer =
      showMessageBox(frame_.frameWidget(), content.c_str(), (u"Orvane: " + Verb + u" Flag?").c_str(),
                     mb::kQuestionBox, (Verb + u" flag " + number + u"?").c_str(), &request);
  // Change the flag and offer to revalidate now.
  if (answer == mb::kIdYes) {
    engineSetFlag(configuration, qel::kFlagsProgramFlag, uint32_t(flag), enable ? 1 : 0);
    const std::u16string done = enable ? u"enabled" : u"disabled";
    const std::u16string followUp =
        u"Flag " + number + u" has been " + done +
        u". The change will take effect at the next validation.\\n\\nDo you want to "
        u"revalidate this document now?";
    const int again = frame_.showMessage(
        followUp.c_str(),
        (u"Orvane: Flag " + (enable ? std::u16string(u"Enabled") : std::u16string(u"Disabled"))).c_str(), 4,
        (u"Flag " + number + u" has been " + done + u".").c_str(), nullptr);
    if (again == mb::kIdYes && startupFinished()) frame_.validate(sender, nullptr, -1, 1);
  }
  // The keyboard goes back to the text.
  setFocusIfAllowed(frame_.activeEditView());
}

void ResultsCommands::showFlagHelp(QObject* sender) {
  auto* item = qobject_cast<QAction*>(sender);
  if (!item || !QEL.QELDisplayHelp) return;
  QEL.QELDisplayHelp(ownerHandle(), qel::kHelpProgramFlag, item->data().toInt(), 0);
}

void ResultsCommands::changeMessageType(QObject* sender) {
  auto* item = qobject_cast<QAction*>(sender);
  if (!item || !QEL.QELSetInteger2) return;
  const int id = item->data().toInt();
  if (id < 1) return;
  QEL.QELSetInteger2(configurationHandle(), qel::kMsgTypeOverride, id, item->property("messageType").toInt());
}

void ResultsCommands::disableMessagesById(QObject* sender) {
  auto* item = qobject_cast<QAction*>(sender);
  if (!item || !QEL.QELSetInteger2) return;
  const int id = item->data().toInt();
  if (id < 1) return;
  // The check mark was the disabled state at opening and has just flipped: a click on the
  // unchecked item disables the ID (0), on the checked item enables it again (1).
  QEL.QELSetInteger2(configurationHandle(), qel::kMsgEnabled, id, item->isChecked() ? 0 : 1);
}

void ResultsCommands::disableMessagesByText(QObject* sender) {
  auto* item = qobject_cast<QAction*>(sender);
  if (!item || !QEL.QELSetInteger4W) return;
  const std::u16string text = item->data().toString().toStdU16String();
  if (text.empty()) return;
  QEL.QELSetInteger4W(configurationHandle(), qel::kMsgTextEnabled, text.c_str(), item->isChecked() ? 0 : 1);
}

void ResultsCommands::showFlagOptions() {
  if (!startupFinished()) return;
  const ResultsPane pane = frame_.resultsPane();
  ::openZarerizuzEngineOptions(ownerHandle(),
                               pane.pages->currentWidget() == pane.stylesSheet ? 0x200 : 0x100);
}

void ResultsCommands::showMessageIdOptions() {
  if (!startupFinished()) return;
  ::openZarerizuzEngineOptions(ownerHandle(), 0x40);
}

void ResultsCommands::showMessageOptionsHelp() {
  if (QEL.QELDisplayMessage) QEL.QELDisplayMessage(ownerHandle(), qel::kMessageQuickHelp, 0);
}

// ---- Choosing ----

void ResultsCommands::jumpToMessage(Document* document, EditorMessageRecord* message, int noMove) {
  if (!document) return;
  const uint64_t now = frame_.tickCount();
  const EditorMessageRecord* remembered = now - lastJumpTime <= kJumpGuardMs ? lastJumpMessage : nullptr;
  if (message == remembered) return;
  document->goToMessageMarker(message, noMove);
  lastJumpMessage = message;
  lastJumpTime = frame_.tickCount();
}

QTreeWidget* ResultsCommands::messagesViewOfPage(QWidget* sheet) {
  const ResultsPane pane = frame_.resultsPane();
  if (sheet == pane.messagesSheet) return pane.messagesList;
  if (sheet == pane.errorsSheet) return pane.errorsList;
  if (sheet == pane.warningsSheet) return pane.warningsList;
  if (sheet == pane.lineSheet) return pane.lineList;
  if (sheet == pane.groupedSheet) return pane.groupedTree;
  if (sheet == pane.stylesSheet) return pane.stylesTree;
  if (sheet == pane.accessibilitySheet) return pane.accessibilityTree;
  return nullptr;
}

EditorMessageRecord* ResultsCommands::selectedMessage() {
  const ResultsPane pane = frame_.resultsPane();
  QTreeWidget* view = messagesViewOfPage(pane.pages->currentWidget());
  if (!view) return nullptr;
  QTreeWidgetItem* item = selectedRow(view);
  const bool tree = view == pane.groupedTree || view == pane.stylesTree || view == pane.accessibilityTree;
  // A list falls back on its focused row; a tree's group headings (top-level nodes) carry no message.
  if (!tree && !item) item = view->currentItem();
  if (tree && item && !item->parent()) return nullptr;
  return messageOfItem(item);
}

int ResultsCommands::jumpToSelectedMessage(EditorMessageRecord* message, int options) {
  if (!message && (options & 0x10)) {
    const ResultsPane pane = frame_.resultsPane();
    if (options & 0x02) {
      message = selectedMessage();
    } else {
      QTreeWidget* tree = (options & 0x01)   ? pane.groupedTree
                          : (options & 0x04) ? pane.stylesTree
                          : (options & 0x20) ? pane.accessibilityTree
                                             : nullptr;
      QTreeWidgetItem* node = selectedRow(tree);
      if (node && node->parent()) message = messageOfItem(node);
    }
    if (options & 0x40) {
      if (EditorMessageRecord* line = messageOfItem(selectedRow(pane.lineList))) message = line;
    }
  }
  jumpToMessage(frame_.currentDocument(), message, (options & 0x08) ? 1 : 0);
  return 0;
}

void ResultsCommands::listSelectionChanged(QTreeWidget* sender, QTreeWidgetItem* item, bool selected) {
  if (!selected || !programMayAct()) return;
  const ResultsPane pane = frame_.resultsPane();
  const int options = !sender ? 8 : sender == pane.messagesList ? 2 : sender == pane.lineList ? 0x40 : 0;
  jumpToSelectedMessage(messageOfItem(item), options);
}

void ResultsCommands::jumpToSelectedRowMessage(QObject* sender, int flags) {
  if (!sender || !programMayAct() || !startupFinished()) return;
  try {
    // Lists and trees alike: the selected row's message, at any level.
    if (auto* view = qobject_cast<QTreeWidget*>(sender))
      if (EditorMessageRecord* message = messageOfItem(selectedRow(view)))
        jumpToMessage(frame_.currentDocument(), message, 0);
  } catch (const std::exception&) {
    // A click never ends in an error box.
  }
  const EditorSettings* settings = appSettings();
  const bool singleClickFocus = settings && (settings->Flags2V45 & 0x200);
  if (flags == 2 || (flags == 1 && singleClickFocus)) setFocusIfAllowed(frame_.activeEditView());
}

void ResultsCommands::treeSelectionChanged(QTreeWidget* tree) {
  if (!programMayAct()) return;
  jumpToSelectedMessage(messageOfItem(tree ? tree->currentItem() : nullptr), tree ? 1 : 9);
}

void ResultsCommands::makeItems() {
  const ResultsPane pane = frame_.resultsPane();
  for (QTreeWidget* list : {pane.messagesList, pane.errorsList, pane.warningsList, pane.lineList}) {
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(list, &QTreeWidget::itemSelectionChanged, this,
            [this, list] { listSelectionChanged(list, selectedRow(list), selectedRow(list) != nullptr); });
    connect(list, &QTreeWidget::itemClicked, this, [this, list] { frame_.jumpToMessageFromView(list, 1); });
    connect(list, &QTreeWidget::itemDoubleClicked, this,
            [this, list] { frame_.jumpToMessageFromView(list, 2); });
    connect(list, &QTreeWidget::itemActivated, this, [this, list] { frame_.jumpToMessageFromView(list, 2); });
  }
  ViewNextMessage = makeItem(Container::ViewMenu, "ViewNextMessage", tr("&Next Message"), QString(),
                             QKeySequence(Qt::ALT | Qt::Key_Down));
  connect(ViewNextMessage, &QAction::triggered, this, [this] { showNextMessage(ViewNextMessage); });
  ViewPreviousMessage = makeItem(Container::ViewMenu, "ViewPreviousMessage", tr("Previ&ous Message"),
                                 QString(), QKeySequence(Qt::ALT | Qt::Key_Up));
  connect(ViewPreviousMessage, &QAction::triggered, this,
          [this] { showPreviousMessage(ViewPreviousMessage); });
}

// ---- Stepping ----

void ResultsCommands::showNoMessagesBox() {
  frame_.showMessage(u"There are no messages available.", u"Orvane: No Messages", 2,
                     u"No messages available.", nullptr);
}

void ResultsCommands::showNextMessage(QObject* sender) {
  if (!startupFinished()) return;
  stepMessage(sender, 1);
}

void ResultsCommands::stepMessage(QObject* sender, int options) {
  const ResultsPane pane = frame_.resultsPane();
  QTabWidget* pages = pane.pages;
  struct PageSwitch {
    int bit;
    QWidget* sheet;
  };
  const PageSwitch switches[] = {{0x04, pane.messagesSheet},
                                 {0x08, pane.groupedSheet},
                                 {0x10, pane.stylesSheet},
                                 {0x20, pane.accessibilitySheet}};
  // Each pass either steps, or switches to a page it will not switch away from again.
  for (int pass = 0; pass < 4; ++pass) {
    Document* document = frame_.currentDocument();
    if (document && document->getInteger(8) == -1) {
      frame_.validate(sender, nullptr, -1, 1 | (options & 0x40));
      return;
    }
    bool switched = false;
    for (const PageSwitch& s : switches) {
      const int index = pages->indexOf(s.sheet);
      if ((options & s.bit) && pages->currentWidget() != s.sheet && pages->isTabVisible(index)) {
        pages->setCurrentWidget(s.sheet);
        switched = true;
        break;
      }
    }
    if (switched) {
      options &= ~0x3C;
      continue;
    }
    QWidget* page = pages->currentWidget();
    if (page == pane.messagesSheet || page == pane.errorsSheet || page == pane.warningsSheet) {
      stepInList(messagesViewOfPage(page), options);
      return;
    }
    if (page == pane.groupedSheet || page == pane.stylesSheet || page == pane.accessibilitySheet) {
      stepInTree(messagesViewOfPage(page), options);
      return;
    }
    pages->setCurrentWidget(pane.messagesSheet);
  }
}

void ResultsCommands::stepInList(QTreeWidget* list, int options) {
  const int count = list->topLevelItemCount();
  if (count == 0) {
    showNoMessagesBox();
    return;
  }
  const int selected = list->indexOfTopLevelItem(selectedRow(list));
  int i = (selected < 0 || selected == count - 1) ? 0 : selected + 1;
  if (options & 0x02) {
    while (i < count && !isErrorOrWarning(list->topLevelItem(i))) ++i;
    if (i >= count) return;
  }
  QTreeWidgetItem* row = list->topLevelItem(i);
  selectRow(list, row);
  list->scrollToItem(row, QAbstractItemView::EnsureVisible);
  if (!(options & 0x40)) setFocusIfAllowed(frame_.activeEditView());
}

void ResultsCommands::stepInTree(QTreeWidget* tree, int options) {
  std::vector<QTreeWidgetItem*> nodes;
  int selected = -1;
  if (!nodesForStep(tree, nodes, selected)) return showNoMessagesBox();
  const int count = int(nodes.size());
  const bool wrapped = selected < 0 || selected == count - 1;
  int i = wrapped ? 0 : selected + 1;
  while (i < count && !nodes[size_t(i)]->parent()) ++i;  // past the group headings
  if (i < count) {
    if (wrapped) tree->scrollToTop();
  } else {
    i = 0;
    tree->scrollToTop();
  }
  if (options & 0x02) {
    while (i < count && !isErrorOrWarning(nodes[size_t(i)])) ++i;
    if (i >= count) return;
  }
  selectRow(tree, nodes[size_t(i)]);
  if (!(options & 0x40)) setFocusIfAllowed(frame_.activeEditView());
}

void ResultsCommands::showPreviousMessage(QObject* sender) {
  if (!startupFinished()) return;
  const ResultsPane pane = frame_.resultsPane();
  for (int pass = 0; pass < 2; ++pass) {
    Document* document = frame_.currentDocument();
    if (document && document->getInteger(8) == -1) {
      frame_.validate(sender, nullptr, -1, 1);
      return;
    }
    QWidget* page = pane.pages->currentWidget();
    if (page == pane.messagesSheet || page == pane.errorsSheet || page == pane.warningsSheet) {
      stepBackInList(messagesViewOfPage(page));
      return;
    }
    if (page == pane.groupedSheet || page == pane.stylesSheet || page == pane.accessibilitySheet) {
      stepBackInTree(messagesViewOfPage(page));
      return;
    }
    pane.pages->setCurrentWidget(pane.messagesSheet);
  }
}

void ResultsCommands::stepBackInList(QTreeWidget* list) {
  const int count = list->topLevelItemCount();
  if (count == 0) {
    showNoMessagesBox();
    return;
  }
  const int selected = list->indexOfTopLevelItem(selectedRow(list));
  QTreeWidgetItem* row = list->topLevelItem(selected <= 0 ? count - 1 : selected - 1);
  selectRow(list, row);
  list->scrollToItem(row, QAbstractItemView::EnsureVisible);
  setFocusIfAllowed(frame_.activeEditView());
}

void ResultsCommands::stepBackInTree(QTreeWidget* tree) {
  std::vector<QTreeWidgetItem*> nodes;
  int selected = -1;
  if (!nodesForStep(tree, nodes, selected)) return showNoMessagesBox();
  const int count = int(nodes.size());
  int target = count - 1;
  if (selected >= 0) {
    for (int i = selected == 0 ? count - 1 : selected - 1; i >= 0; --i)
      if (nodes[size_t(i)]->parent()) {
        target = i;
        break;
      }
  }
  selectRow(tree, nodes[size_t(target)]);
  setFocusIfAllowed(frame_.activeEditView());
}

// ---- The results window's tabs and the results pop-up's Other Options ----

namespace {

// The tab commands act once the program has started and while it may act.
bool tabStepsMayAct() {
  RuntimeState* state = appEngineState();
  return programMayAct() && state && state->startupFinished.load();
}

// The next visible tab from the current one in the direction step (wrapping), or -1.
int steppedVisibleTab(const QTabWidget* tabs, int step) {
  const int count = tabs->count();
  int index = tabs->currentIndex();
  for (int tried = 0; tried < count; ++tried) {
    index = ((index + step) % count + count) % count;
    if (tabs->isTabVisible(index)) return index;
  }
  return -1;
}

}  // namespace

void ResultsCommands::makeTabStepItems() {
  QWidget* window = frame_.frameWidget();
  QMenu* viewMenu = frame_.containerMenu(Container::ViewMenu);
  const auto hint = [](QAction* item, const QString& text) {
    item->setToolTip(text);
    item->setStatusTip(text);
  };
  // An item another part already made keeps its place.
  const auto viewCommand = [&](const char* name, const QString& caption, const QString& text, QKeySequence key,
                               void (ResultsCommands::*handler)()) {
    QAction* item = window->findChild<QAction*>(QString::fromLatin1(name));
    if (!item) {
      item = new QAction(caption, viewMenu);
      item->setObjectName(QString::fromLatin1(name));
      viewMenu->insertAction(nullptr, item);
    }
    hint(item, text);
    item->setShortcut(key);
    connect(item, &QAction::triggered, this, handler);
    return item;
  };
  viewMenu->addSeparator();
  QAction* next = viewCommand("ViewNextResultsPage", tr("Next Results Window Tab"),
                              tr("Show the next tab of the results window. (Alt+Right)"),
                              QKeySequence(Qt::ALT | Qt::Key_Right), &ResultsCommands::showNextResultsPage);
  QAction* previous = viewCommand("ViewPreviousResultsPage", tr("Previous Results Window Tab"),
                                  tr("Show the previous tab of the results window. (Alt+Left)"),
                                  QKeySequence(Qt::ALT | Qt::Key_Left), &ResultsCommands::showPreviousResultsPage);
  if (QToolBar* toolbar = frame_.containerToolbar(Container::EditorToolbar)) {
    const auto button = [&](QAction* item, const char* name, QStyle::StandardPixmap picture) {
      QAction* tool = toolbar->addAction(QApplication::style()->standardIcon(picture), item->text());
      tool->setObjectName(QString::fromLatin1(name));
      hint(tool, item->statusTip());
      connect(tool, &QAction::triggered, item, &QAction::trigger);
    };
    button(previous, "ViewPreviousResultsPageBtn", QStyle::SP_ArrowLeft);
    button(next, "ViewNextResultsPageBtn", QStyle::SP_ArrowRight);
  }
}

void ResultsCommands::makeOtherOptionsItems(QMenu* tabsPopup) {
  ResultsPopupOptions = tabsPopup->addMenu(tr("Other Options"));
  ResultsPopupOptions->setObjectName(QStringLiteral("ResultsPopupOptions"));
  const auto item = [this](const char* name, const QString& caption, void (ResultsCommands::*command)()) {
    QAction* made = ResultsPopupOptions->addAction(caption);
    made->setObjectName(QString::fromLatin1(name));
    made->setCheckable(true);
    connect(made, &QAction::triggered, this, command);
    return made;
  };
  singleClickFocus_ = item("ResultsPopupOptionsSingleClickFocus", tr("Single &Click Focus"),
                           &ResultsCommands::toggleMessageSingleClick);
  selectText_ = item("ResultsPopupOptionsSelectText", tr("&Select Text"), &ResultsCommands::toggleResultsSelect);
  connect(ResultsPopupOptions, &QMenu::aboutToShow, this, [this] {
    if (EditorSettings* settings = appSettings()) {
      singleClickFocus_->setChecked(settings->Flags2V45 & 0x200);
      selectText_->setChecked(settings->Flags2V45 & EditorSettings::kResultsSelect);
    }
  });
}

void ResultsCommands::showNextResultsPage() { stepResultsPage(1); }

void ResultsCommands::showPreviousResultsPage() { stepResultsPage(-1); }

void ResultsCommands::stepResultsPage(int direction) {
  if (!tabStepsMayAct()) return;
  QTabWidget* pages = frame_.resultsPane().pages;
  if (!pages) return;
  const EditorSettings* settings = appSettings();
  // A hidden results window is shown first; the step waits for the next use.
  if (!settings || !(settings->Flags40 & EditorSettings::kResultsWindow)) {
    frame_.toggleResultsWindow();
    return;
  }
  const int index = steppedVisibleTab(pages, direction);
  if (index >= 0) pages->setCurrentIndex(index);
}

void ResultsCommands::toggleMessageSingleClick() {
  if (EditorSettings* settings = appSettings()) settings->Flags2V45 ^= 0x200;
}

void ResultsCommands::toggleResultsSelect() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags2V45 ^= EditorSettings::kResultsSelect;
  frame_.updateInterface(0x1000);
}
