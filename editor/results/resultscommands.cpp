// The results pane's commands: the optional pages' toggles, which flip the pages' bits of the
// settings for the interface refresh to show or hide the pages; a message chosen in a list or tree of the results window moves
// the caret to its place (once per click, however many events the click fires), and Next and
// Previous Message select the next or previous message of the visible page, whose selection event
// then moves the caret. A document without results is validated instead of stepped through.
#include "editor/results/resultscommands.h"

#include <QAction>
#include <Qsci/qsciscintilla.h>
#include <QKeySequence>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>

#include <iterator>
#include <vector>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editview.h"
#include "document/messagelines.h"
#include "document/messagelists.h"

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
    {&EditorSettings::Flags5, 0x200000, "ViewResultsPagesWarnings", "&Warnings", "Shows all warning messages."},
    {&EditorSettings::Flags4, 0x200, "ViewResultsPagesLine", "&Line", "Shows messages for the current line only."},
    {&EditorSettings::Flags3, 0x200000, "ViewResultsPagesGrouped", "&Grouped", "Shows messages grouped by category."},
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

void ResultsCommands::makePageItems() {
  // The pages submenu, in the View menu's Windows part (and the tabs' pop-up shows its items).
  ViewWindowsResultsWindowTabs = new QMenu(tr("Results Window &Tabs"), frame_.frameWidget());
  ViewWindowsResultsWindowTabs->setObjectName(QStringLiteral("ViewWindowsResultsWindowTabs"));
  using Toggle = void (ResultsCommands::*)();
  const Toggle toggles[] = {&ResultsCommands::toggleWarningsPage,       &ResultsCommands::toggleLinePage,
                            &ResultsCommands::toggleGroupedPage,        &ResultsCommands::toggleAccessibilityPage,
                            &ResultsCommands::toggleStylesPage,         &ResultsCommands::toggleLinksPage,
                            &ResultsCommands::toggleStructurePage,      &ResultsCommands::toggleScratchPage};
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
      QAction* columns = ViewWindowsResultsWindowTabs->addAction(tr("Links Tab C&olumns"));
      columns->setObjectName(QStringLiteral("ViewResultsPagesLinksColumns"));
      columns->setStatusTip(tr("Select which columns are visible in the Results Window Links tab."));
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
}

void ResultsCommands::togglePage(size_t page) {
  if (EditorSettings* settings = appSettings()) settings->*kPages[page].word ^= kPages[page].bit;
  if (page == kWarningsPage)
    frame_.updateResultsTabVisibility();
  else
    frame_.updateInterface(0x10000);
}

void ResultsCommands::toggleWarningsPage() { togglePage(0); }
void ResultsCommands::toggleLinePage() { togglePage(1); }
void ResultsCommands::toggleGroupedPage() { togglePage(2); }
void ResultsCommands::toggleAccessibilityPage() { togglePage(3); }
void ResultsCommands::toggleStylesPage() { togglePage(4); }
void ResultsCommands::toggleLinksPage() { togglePage(5); }
void ResultsCommands::toggleStructurePage() { togglePage(6); }
void ResultsCommands::toggleScratchPage() { togglePage(7); }

void ResultsCommands::showAllResultsPages() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags3 |= 0x3F0000;
  settings->Flags4 |= 0x200;
  frame_.updateInterface(0x10000);
}

void ResultsCommands::updatePageChecks() {
  const EditorSettings* settings = appSettings();
  if (!settings) return;
  for (size_t i = 0; i < pageItems_.size(); ++i)
    pageItems_[i]->setChecked((settings->*kPages[i].word & kPages[i].bit) != 0);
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
  const int options = !sender                    ? 8
                      : sender == pane.messagesList ? 2
                      : sender == pane.lineList     ? 0x40
                                                    : 0;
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
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this, list] { frame_.jumpToMessageFromView(list, 2); });
    connect(list, &QTreeWidget::itemActivated, this, [this, list] { frame_.jumpToMessageFromView(list, 2); });
  }
  ViewNextMessage = makeItem(Container::ViewMenu, "ViewNextMessage", tr("&Next Message"), QString(),
                             QKeySequence(Qt::ALT | Qt::Key_Down));
  connect(ViewNextMessage, &QAction::triggered, this, [this] { showNextMessage(ViewNextMessage); });
  ViewPreviousMessage = makeItem(Container::ViewMenu, "ViewPreviousMessage", tr("Previ&ous Message"), QString(),
                                 QKeySequence(Qt::ALT | Qt::Key_Up));
  connect(ViewPreviousMessage, &QAction::triggered, this, [this] { showPreviousMessage(ViewPreviousMessage); });
}

// ---- Stepping ----

void ResultsCommands::showNoMessagesBox() {
  frame_.showMessage(u"There are no messages available.", u"Orvane: No Messages", 2, u"No messages available.",
                     nullptr);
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
  const PageSwitch switches[] = {
      {0x04, pane.messagesSheet}, {0x08, pane.groupedSheet}, {0x10, pane.stylesSheet}, {0x20, pane.accessibilitySheet}};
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
