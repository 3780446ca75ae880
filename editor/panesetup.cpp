// The main window's panes and toolbars set-up. See panesetup.h.
#include "editor/panesetup.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QDockWidget>
#include <QEvent>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <cstdlib>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/windowplacement.h"
#include "app/readablecolour.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editviewsetup.h"

namespace {

constexpr const char* kMultiLineProperty = "orvaneMultiLine";
constexpr const char* kTitleButtonProperty = "orvaneTitleBarButtonSize";

// The images a node's markup names as "idx:N", taken from the view's image list.
void addIndexedImages(QTextDocument& document, const QString& markup, const QWidget* view, int rowHeight) {
  const int side = std::max(8, std::min(16, rowHeight - 2));
  auto* tree = qobject_cast<QTreeWidget*>(const_cast<QWidget*>(view));
  const QString key = QStringLiteral("idx:");
  for (qsizetype at = markup.indexOf(key); at >= 0; at = markup.indexOf(key, at)) {
    at += key.size();
    qsizetype end = at;
    if (end < markup.size() && markup[end] == u'-') ++end;
    while (end < markup.size() && markup[end].isDigit()) ++end;
    bool ok = false;
    const int index = markup.mid(at, end - at).toInt(&ok);
    if (!ok || index < 0) continue;
    const QIcon icon = documentWindowServices()->listImage(tree, index);
    if (!icon.isNull())
      document.addResource(QTextDocument::ImageResource, QUrl(key + QString::number(index)), icon.pixmap(side, side));
  }
}

// Result tree rows: a fixed height, and rich text for the items that ask for it.
class ResultTreeItemDelegate : public QStyledItemDelegate {
 public:
  ResultTreeItemDelegate(QObject* parent, int rowHeight) : QStyledItemDelegate(parent), rowHeight_(rowHeight) {}
  int rowHeight() const { return rowHeight_; }
  void setRowHeight(int height) { rowHeight_ = height; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!index.data(kResultTreeRichText).toBool()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    QTextDocument text;
    text.setDocumentMargin(0);
    text.setDefaultFont(item.font);
    addIndexedImages(text, item.text, item.widget, rowHeight_);
    text.setHtml(item.text);
    item.text.clear();
    const QWidget* widget = item.widget;
    QStyle* style = widget ? widget->style() : nullptr;
    if (style) style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    const QRect area = style ? style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget) : item.rect;
    painter->save();
    // The text's line is centred in the row, as plain item texts are.
    const int lift = (area.height() - int(text.size().height())) / 2;
    painter->translate(area.topLeft() + QPoint(0, lift));
    painter->setClipRect(area.translated(-area.topLeft() - QPoint(0, lift)));
    QAbstractTextDocumentLayout::PaintContext context;
    const bool selected = (item.state & QStyle::State_Selected) != 0;
    context.palette.setColor(QPalette::Text, item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    text.documentLayout()->draw(painter, context);
    painter->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(rowHeight_);
    return size;
  }

 private:
  int rowHeight_;
};

// The tab bar hands mouse presses to the window's handler before the bar acts on them.
class TabMouseHandler : public QObject {
 public:
  TabMouseHandler(QTabBar* tabs, QObject* parent) : QObject(parent), tabs_(tabs) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == tabs_ && event->type() == QEvent::MouseButtonPress)
      documentWindowServices()->tabBarMousePressed(tabs_, static_cast<QMouseEvent*>(event));
    return false;
  }

 private:
  QTabBar* tabs_;
};

QFileSystemModel* fileSystemModelOf(QTreeView* view, QDir::Filters filters) {
  auto* model = qobject_cast<QFileSystemModel*>(view->model());
  if (!view->model()) {
    model = new QFileSystemModel(view);
    view->setModel(model);
  }
  if (model) {
    model->setFilter(filters);
    // Files can be dropped onto the pane (copied, moved or linked there, as the drop says); the
    // names are not edited in place.
    model->setReadOnly(false);
  }
  return model;
}

void setUpFileView(QTreeView* view) {
  view->setFrameShape(QFrame::NoFrame);
  view->setFocusPolicy(Qt::ClickFocus);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setDragEnabled(true);
  view->setAcceptDrops(true);
  view->setDragDropMode(QAbstractItemView::DragDrop);
  view->setDefaultDropAction(Qt::CopyAction);
}

// The panel in the palette's light shade, where the window's text reads on it; a dark palette whose
// light shade is far lighter than its text allows keeps its window colour.
void setPanelBackground(QWidget* control) {
  QPalette palette = control->palette();
  const QColor light = palette.color(QPalette::Light);
  if (contrastRatio(palette.color(QPalette::WindowText), light) >= 4.5) palette.setColor(QPalette::Window, light);
  control->setPalette(palette);
  control->setAutoFillBackground(true);
}

int openDocumentCount() {
  RuntimeState* state = editorApplication ? editorApplication->engineState : nullptr;
  return state && state->openDocuments ? int(state->openDocuments->inarray) : 0;
}

int setUpOneTree(QTreeWidget* tree, int kind, int itemHeight) {
  if (!tree) return -1;
  tree->setFrameShape(QFrame::Box);
  tree->setFrameShadow(QFrame::Plain);
  tree->setLineWidth(1);
  tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree->setAllColumnsShowFocus(true);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  tree->setRootIsDecorated(true);
  tree->setAutoExpandDelay(-1);
  tree->setExpandsOnDoubleClick(false);
  tree->setIndentation(scaleForDpi(19));
  tree->setUniformRowHeights(true);
  // The selection stays visible without the focus, in the button face colour with the button text
  // colour (dark on a light palette, light on a dark one).
  QPalette palette = tree->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight, palette.color(QPalette::Active, QPalette::Button));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText, palette.color(QPalette::Active, QPalette::ButtonText));
  tree->setPalette(palette);
  const int height = scaleForDpi(itemHeight > 0 ? itemHeight : 16);
  if (auto* delegate = dynamic_cast<ResultTreeItemDelegate*>(tree->itemDelegate())) delegate->setRowHeight(height);
  else tree->setItemDelegate(new ResultTreeItemDelegate(tree, height));
  if (kind == 1 || kind == 2 || kind == 8) {
    QObject* hub = replaceHandlerHub(tree, "orvane.resultTreeHandlers");
    QObject::connect(tree, &QTreeWidget::currentItemChanged, hub,
                     [tree] { documentWindowServices()->resultsTreeSelectionChanged(tree); });
    QObject::connect(tree, &QTreeWidget::itemClicked, hub, [tree] { documentWindowServices()->resultsTreeClicked(tree); });
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, hub,
                     [tree] { documentWindowServices()->groupedTreeDoubleClicked(tree); });
    setPopupMenu(tree, documentWindowServices()->popupMenu(DocumentWindowServices::PopupMenu::Results));
  }
  tree->viewport()->update();
  return 0;
}

}  // namespace

int scaleTabControlMetrics(QTabWidget* control, int flags) {
  if (!control) return -1;
  if (flags & 8) control->setTabPosition(QTabWidget::North);
  if (flags & (8 | 0x10)) {
    setPanelBackground(control);
    control->setTabShape((flags & 0x10) ? QTabWidget::Triangular : QTabWidget::Rounded);
  }
  return 0;
}

void setUpFileList(QTreeView* list) {
  if (!list) return;
  fileSystemModelOf(list, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  setUpFileView(list);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setRootIsDecorated(false);
  list->setItemsExpandable(false);
  list->setSortingEnabled(true);
  list->header()->setVisible(true);
  // Each column keeps the width it is given (and saved with).
  list->header()->setStretchLastSection(false);
  setPopupMenu(list, documentWindowServices()->popupMenu(DocumentWindowServices::PopupMenu::ShellList));
  QObject* hub = replaceHandlerHub(list, "orvane.shellListHandlers");
  QObject::connect(list, &QAbstractItemView::doubleClicked, hub, [list](const QModelIndex& index) {
    documentWindowServices()->openFromFileList(list, index);
  });
}

void setupShellTree(QTreeView* tree) {
  if (!tree) return;
  QFileSystemModel* model = fileSystemModelOf(tree, QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot | QDir::Hidden);
  setUpFileView(tree);
  tree->setHeaderHidden(true);
  for (int column = 1; model && column < model->columnCount(); ++column) tree->hideColumn(column);
  QObject* hub = replaceHandlerHub(tree, "orvane.shellTreeHandlers");
  if (QItemSelectionModel* selection = tree->selectionModel())
    QObject::connect(selection, &QItemSelectionModel::currentChanged, hub,
                     [tree] { documentWindowServices()->ShellTreeChange(tree); });
}

bool documentTabsMultiLine(uint32_t flags5, int openDocuments, int maxDocuments) {
  return (flags5 & EditorSettings::kMultiLineTabs) && openDocuments <= maxDocuments;
}

bool documentTabsMultiLine(const QTabBar* tabs) { return tabs && tabs->property(kMultiLineProperty).toBool(); }

void setupDocumentTabs(QTabBar* tabs, int flags) {
  if (!tabs) return;
  if (flags & 1) {
    while (tabs->count() > 0) tabs->removeTab(0);
    tabs->setMovable(true);
    tabs->setShape(QTabBar::RoundedSouth);
    tabs->setFocusPolicy(Qt::NoFocus);
    tabs->setUsesScrollButtons(true);
    tabs->setExpanding(false);
    tabs->setDrawBase(true);
    setPopupMenu(tabs, documentWindowServices()->popupMenu(DocumentWindowServices::PopupMenu::Editor));
    QObject* hub = replaceHandlerHub(tabs, "orvane.documentTabHandlers");
    QObject::connect(tabs, &QTabBar::currentChanged, hub, [tabs] { documentWindowServices()->TabControlChange(tabs); });
    tabs->installEventFilter(new TabMouseHandler(tabs, hub));
  }
  if (flags & (1 | 2)) {
    setPanelBackground(tabs);
    const EditorSettings* settings = appSettings();
    const bool multiLine = settings && documentTabsMultiLine(settings->Flags5, openDocumentCount(),
                                                             settings->MaxDocsWithMultilineTabs);
    tabs->setProperty(kMultiLineProperty, multiLine);
  }
}

void setupToolbar(QToolBar* toolbar, int flags) {
  if (!toolbar) return;
  if (flags & (1 | 2)) {
    if (QAction* toggle = toolbar->toggleViewAction()) toggle->setVisible(false);
  }
  scaleToolbarItemMargins(toolbar);
}

void setupToolbar(QMenuBar* menuBar, int flags) {
  if (!menuBar) return;
  if (flags & (1 | 2)) menuBar->setNativeMenuBar(false);
}

int setupTreeViews(QTreeWidget* tree, int kind, int itemHeight) {
  if (kind == 0x10) {
    DocumentWindowServices* form = documentWindowServices();
    setUpOneTree(form->resultView(ResultView::Grouped), 1, itemHeight);
    setUpOneTree(form->resultView(ResultView::Styles), 2, itemHeight);
    setUpOneTree(form->resultView(ResultView::Accessibility), 8, itemHeight);
    return 0;
  }
  return setUpOneTree(tree, kind, itemHeight);
}

int resultTreeRowHeight(const QTreeWidget* tree) {
  auto* delegate = tree ? dynamic_cast<ResultTreeItemDelegate*>(tree->itemDelegate()) : nullptr;
  return delegate ? delegate->rowHeight() : 0;
}

// ---- Column widths ----

void columnWidthText(int sortColumn, const std::vector<int>& widths, StrStoreExW& out) {
  IntStoreW values;
  values.add(sortColumn);
  values.add(-1);
  values.add(-1);
  for (int width : widths) values.add(width);
  out.setFromIntList(&values);
}

ColumnRestore columnsFromWidthText(const StrStoreExW& text, int columnCount, int pixelsPerInch) {
  ColumnRestore restore;
  IntStoreW values;
  // The values read before any fault in the text count.
  text.parseIntList(&values);
  if (values.count < 5 || columnCount < 4) return restore;
  const int sort = values[0];
  if (sort != 0 && sort >= -columnCount && sort <= columnCount) restore.sortColumn = sort;
  const int least = scaleForDpiAt(pixelsPerInch, 5);
  const int most = scaleForDpiAt(pixelsPerInch, 1024);
  restore.widths.resize(size_t(columnCount));
  for (uint32_t i = 0; 3 + i < values.count && i < uint32_t(columnCount); ++i) {
    const int width = values[3 + i];
    if (width > least && width < most) restore.widths[i] = width;
  }
  return restore;
}

int shellListSortColumn(const QTreeView* list) {
  if (!list || !list->isSortingEnabled() || !list->header()->isSortIndicatorShown()) return 0;
  const int section = list->header()->sortIndicatorSection();
  if (section < 0 || !list->model() || section >= list->model()->columnCount()) return 0;
  return list->header()->sortIndicatorOrder() == Qt::AscendingOrder ? section + 1 : -(section + 1);
}

void setFileListSortColumn(QTreeView* list, int sortColumn) {
  if (!list || sortColumn == 0) return;
  list->setSortingEnabled(true);
  list->sortByColumn(std::abs(sortColumn) - 1, sortColumn > 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void restoreFileListColumns(QTreeView* list, const StrStoreExW& text) {
  if (!list || !list->model()) return;
  const int columns = list->model()->columnCount();
  const ColumnRestore restore = columnsFromWidthText(text, columns, getScreenPixelsPerInch());
  if (restore.sortColumn) setFileListSortColumn(list, *restore.sortColumn);
  for (size_t i = 0; i < restore.widths.size(); ++i)
    if (restore.widths[i]) list->header()->resizeSection(int(i), *restore.widths[i]);
}

void saveFileListColumns(QTreeView* list, StrStoreExW& text) {
  if (!list) return;
  std::vector<int> widths;
  const int columns = list->model() ? list->model()->columnCount() : 0;
  for (int i = 0; i < columns; ++i) widths.push_back(list->header()->sectionSize(i));
  columnWidthText(shellListSortColumn(list), widths, text);
}

// ---- Panels, lists and windows ----

void scaleTitleBarButtons(QDockWidget* panel) {
  if (!panel || !isDpiScaled()) return;
  const int size = scaleForDpi(19);
  panel->setProperty(kTitleButtonProperty, size);
  panel->setStyleSheet(QStringLiteral("QDockWidget::close-button, QDockWidget::float-button { icon-size: %1px; }")
                           .arg(size));
}

int titleBarButtonSize(const QDockWidget* panel) {
  return panel ? panel->property(kTitleButtonProperty).toInt() : 0;
}

void clearListView(QTreeWidget* list) {
  if (!list) return;
  list->clear();
  list->viewport()->setAttribute(Qt::WA_Hover, false);
}

void setMainWindowsEnabled(bool enabled) {
  DocumentWindowServices* form = documentWindowServices();
  if (QWidget* main = form->mainWindowWidget()) main->setEnabled(enabled);
  if (QWidget* wizard = form->batchWizardWindow()) wizard->setEnabled(enabled);
}

intptr_t getOwnerWindowHandle(QObject* sender, int flags) {
  if (!(flags & 1)) return 0;
  DocumentWindowServices* form = documentWindowServices();
  QWidget* wizard = form->batchWizardWindow();
  if (wizard && sender && sender == form->batchWizardHelpAbout()) return reinterpret_cast<intptr_t>(wizard);
  return reinterpret_cast<intptr_t>(form->mainWindowWidget());
}
