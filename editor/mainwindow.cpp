// The main window's construction, start-up wiring and destruction.
#include "editor/mainwindow.h"
#include "editor/browserpanel/browserpanelcommands.h"
#include "editor/docking/windowdocking.h"
#include "editor/clipboardwatch.h"
#include "editor/deferredcommandside.h"
#include "editor/dragdrop/dragdropcommands.h"
#include "editor/edit/editcommands.h"
#include "editor/filebrowser/filebrowsercommands.h"
#include "editor/files/filecommands.h"
#include "editor/files/savecommands.h"
#include "editor/help/helpcommands.h"
#include "editor/inserters/insertercommands.h"
#include "editor/links/linkcommands.h"
#include "editor/longlinenotice.h"
#include "editor/opendocuments/opendocumentscommands.h"
#include "editor/options/optionscommands.h"
#include "editor/results/resultscommands.h"
#include "editor/results/resultswindowside.h"
#include "editor/search/searchcommands.h"
#include "editor/selection/selectioncommands.h"
#include "editor/spelling/spellingcommands.h"
#include "editor/statusbar/statustext.h"
#include "editor/tabs/tabcommands.h"
#include "editor/tabs/windowtabs.h"
#include "editor/tags/tagcommands.h"
#include "editor/tidy/tidycommands.h"
#include "editor/tools/toolcommands.h"
#include "editor/updates/updatecommands.h"
#include "editor/validation/validationcommands.h"
#include "editor/view/viewcommands.h"
#include "editor/welcome/welcomescreen.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

#include "app/cursorguard.h"
#include "app/desktopfonts.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/filetypes.h"
#include "app/windowplacement.h"
#include "app/instancechannel.h"
#include "app/printeroptions.h"
#include "app/runtimestate.h"
#include "app/splashwindow.h"
#include "app/updatestate.h"
#include "core/exceptions.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/editviewsetup.h"
#include "document/endtagelements.h"
#include "editor/documenttabbar.h"
#include "editor/editoroptionsdialog.h"
#include "editor/mainenginecalls.h"
#include "editor/noticebar.h"
#include "editor/panesetup.h"
#include "editor/spellcheckcomponent.h"
#include "platform/registry.h"
#include "platform/utf8text.h"

namespace {

// The engine's exception text when the loader reported success without a library.
constexpr const char16_t* kCannotLoadEngine = u"Cannot continue - cannot load required DLL - please try reinstalling";

MainWindow* gMainWindowInstance = nullptr;
MainWindow::EngineLoader gEngineLoader;
QPointer<InstanceChannel> editorInstanceChannel;

void splashStatus(const char16_t* text) { setSplashStatus(text, 0); }

template <class W>
W* named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QWidget* sheet(QTabWidget* pages, const char* name, const char* caption) {
  auto* page = named(new QWidget, name);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pages->addTab(page, QString::fromLatin1(caption));
  return page;
}

QTreeWidget* listView(QWidget* parent, const char* name, const QStringList& columns) {
  auto* view = named(new QTreeWidget(parent), name);
  view->setRootIsDecorated(false);
  view->setColumnCount(int(columns.size()));
  view->setHeaderLabels(columns);
  if (parent && parent->layout()) parent->layout()->addWidget(view);
  return view;
}

QTreeWidget* treeView(QWidget* parent, const char* name) {
  auto* view = named(new QTreeWidget(parent), name);
  view->setHeaderHidden(true);
  if (parent && parent->layout()) parent->layout()->addWidget(view);
  return view;
}

// A round mark of one colour, the images of the window's lists.
QIcon dotIcon(QColor color, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(color);
  painter.setPen(color.darker(140));
  painter.drawEllipse(QRectF(1.5, 1.5, size - 3, size - 3));
  return QIcon(pixmap);
}

void fillDots(ImageList* list) {
  // Errors, warnings, messages, comments, none, and the modified mark of a document tab.
  static const QColor kColors[] = {QColor(220, 0, 0),   QColor(240, 180, 0),   QColor(0, 90, 200),
                                   QColor(0, 150, 0),   QColor(160, 160, 160), QColor(255, 120, 0)};
  for (const QColor& c : kColors) list->images.append(dotIcon(c, list->imageSize.width()));
}

void fillStandardIcons(ImageList* list) {
  static const QStyle::StandardPixmap kIcons[] = {QStyle::SP_FileIcon,         QStyle::SP_DialogOpenButton,
                                                   QStyle::SP_DialogSaveButton, QStyle::SP_DialogCloseButton,
                                                   QStyle::SP_DialogHelpButton, QStyle::SP_FileDialogDetailedView};
  for (QStyle::StandardPixmap p : kIcons) list->images.append(QApplication::style()->standardIcon(p));
}

void setSplitterPercent(QSplitter* splitter, int percent) {
  if (!splitter || splitter->count() < 2) return;
  percent = std::clamp(percent, 0, 100);
  splitter->setSizes({percent * 100, (100 - percent) * 100});
}

}  // namespace

MainWindow* mainWindowInstance() { return gMainWindowInstance; }

bool programMayAct() {
  RuntimeState* state = appEngineState();
  return state && !state->shuttingDown.load() && !QCoreApplication::closingDown();
}

void widenNarrowColumn(QTreeWidget* view, int column) {
  if (!view || column >= view->columnCount()) return;
  if (view->columnWidth(column) <= 41) view->setColumnWidth(column, scaleForDpi(42));
}

MainWindow::MainWindow(QWidget* owner) : QMainWindow(owner) {
  // The window's controls and the private state; the global pointer before anything that could
  // need it.
  setObjectName(QStringLiteral("QELQEForm"));
  setWindowTitle(QString::fromUtf16(u"Orvane"));
  gMainWindowInstance = this;
  try {
    frame_ = std::make_unique<MainWindowFrame>(*this);
    search_ = new SearchCommands(*frame_);
    edit_ = new EditCommands(*frame_);
    tabs_ = new TabCommands(*frame_);
    validation_ = new ValidationCommands(*frame_);
    results_ = new ResultsCommands(*frame_);
    links_ = new LinkCommands(*frame_);
    browserPanel_ = new BrowserPanelCommands(*frame_);
    spelling_ = new SpellingCommands(*frame_);
    tidy_ = new TidyCommands(*frame_);
    help_ = new HelpCommands(*frame_);
    updates_ = new UpdateCommands(*frame_);
    selection_ = new SelectionCommands(*frame_);
    files_ = new FileCommands(*frame_);
    save_ = new SaveCommands(*frame_);
    options_ = new OptionsCommands(*frame_);
    view_ = new ViewCommands(*frame_);
    inserters_ = new InserterCommands(*frame_);
    tools_ = new ToolCommands(*frame_);
    fileBrowser_ = new FileBrowserCommands(*frame_);
    tags_ = new TagCommands(*frame_);
    openDocuments_ = new OpenDocumentsCommands(*frame_);
    deferredCommands_ = std::make_unique<DeferredCommandSide>(*this);
    statusText_ = std::make_unique<StatusText>(*this, *frame_, *deferredCommands_);
    docking_ = std::make_unique<WindowDocking>(*this, *this, *frame_, *this);
    resultsWindowSide_ = new ResultsWindowSide(this, *this, *frame_, *this, *this);
    dragDrop_ = new DragDropCommands(*frame_);
    welcomeScreen_ = std::make_unique<WelcomeScreen>(*this);
    clipboardWatch_ = new ClipboardWatch(*frame_);
    windowTabs_ = std::make_unique<WindowTabs>(*this);
    windowTabs_->openDialog = new QFileDialog(this);
    windowTabs_->openDialog->setObjectName(QStringLiteral("openDialog"));
    buildImageLists();
    buildMenusAndToolbars();
    buildEditorArea();
    buildResultsWindow();
    buildDockablePanels();
    buildStatusBar();
    save_->makeItems();
    save_->makeExportItems(ResultsTabsPopup);
    connectCommandControls();
    // The integrated browser and the preview; the browser toolbar's items made next reach it, and it
    // sets up its panel with the others below.
    browserPreview_ = new BrowserPreview(*this);
    buildFileAndBrowserItems();
    files_->makeExitItem();
    results_->makeTabStepItems();
    view_->makeRefreshItem();
    tools_->makeLateItems();
    edit_->makeItems();
    quitTimer = named(new QTimer(this), "Timer1");
    quitTimer->setInterval(2000);
    SaveDialog = named(new QFileDialog(this), "SaveDialog");
    idleTasks = std::make_unique<IdleTasks>(this, this);
    search_->makeItems(idlePass_->SearchMenu, SearchPanelMain, DocLocationStatusBarLabel);
    setDocumentWindowServices(this);
    setExitSequenceHost(this);
    // The update check's boxes are owned by the main window.
    if (UpdateCheckState* updates = updateCheckState()) updates->setMainWindow(this);
    setDeferredCommandHandler(deferredCommands_.get());

    // The hourglass for the rest of the construction.
    constructionCursor_ = std::make_unique<CursorStateGuard>(nullptr, CursorStateGuard::kScreenCursor);
    constructionCursor_->showWaitCursor();
    // Starting up, with the splash: resize and show handlers wait until the flag is cleared below.
    RuntimeState* state = appEngineState();
    if (state) state->setStateFlags(RuntimeState::kStartingUp);
    showSplashWindow();
    // Progress on the splash.
    splashStatus(u"Entering main form constructor...");
    EditorSettings* settings = appSettings();
    // The stored splitter positions.
    if (settings) {
      setSplitterPercent(viewsSplitter, settings->EditorSplitPositionV16);
      setSplitterPercent(StructureSplitter, settings->StructureSplitPositionV16);
      setSplitterPercent(ScratchSplitter, settings->ScratchPadSplitPositionV16);
    }
    // The find bar starts hidden.
    SearchPanelMain->hide();
    // The structure view's document, with its placeholder text.
    structureDocument = new EditDocument(this);
    structureDocument->setObjectName(QStringLiteral("structureDocument"));
    structureDocument->setText(u"Validate the document (F6) to see the structure.");
    // No completer on the browser's address box.
    WBOpenCombo->setCompleter(nullptr);
    // No caret position for the dynamic help yet.
    help_->forgetDynamicHelpCaret();
    // The stored bounds, fitted onto the screen.
    if (settings) {
      setWindowBoundsOnScreen(this, &settings->MainFormLeft, &settings->MainFormTop, &settings->MainFormWidth,
                            &settings->MainFormHeight);
    }
    // The spell checker.
    configureSpellChecker();
    // The editors and other controls.
    splashStatus(u"Initializing editors and other controls...");
    // The list views empty, without hot tracking.
    for (QTreeWidget* view : {ResultsListView, ResultsLineListView, LinksListView, TagCountListView, OpenedListView})
      clearListView(view);
    // The edit views.
    // The document editors get the line colours and the editor pop-up menu, the structure views
    // are read-only results views, the Message Window's view a read-only wrapping view.
    for (EditView* view : {primaryView, secondaryView}) applyEditViewSettings(view, kViewDocument);
    for (EditView* view : {structurePageView, structurePanelView}) applyEditViewSettings(view, kViewResults);
    applyEditViewSettings(ResultsMessageEdit, kViewLog);
    inserters_->makeLineItems();
    activeEditView_ = primaryView;
    // The document tab sets, then the panes, the results pages and the browser panel.
    buildTabSets();
    setUpPanes();
    resultsWindowSide_->setUpMessageTrees();
    resultsWindowSide_->setUpPages();
    tools_->makeEngineToolOptionsItem();
    links_->makeItems({.list = LinksListView,
                       .infoPanel = LinksPanel,
                       .link = LinkLabel,
                       .absolute = AbsoluteLabel,
                       .toolbar = ResultsLinksToolbar,
                       .panelSwitch = view_->ViewLinkInfoPanel,
                       .columnsItem = results_->ViewResultsPagesLinksColumns,
                       .helpLinks = help_->Links});
    resultsWindowSide_->setUpPopupMenus();
    setUpSeams();
    tags_->makeItems(inserters_->TagsInsertAutoEndTag, inserters_->TagsInsertTimeDateSubmenu);
    browserPreview_->setUp();
    // The end-tag elements; the file types and their parser schemes.
    splashStatus(u"Initializing syntax parsers...");
    if (state && state->endTagElements) buildEndTagElementSet(state->endTagElements);
    if (state && state->fileTypes) {
      addBuiltInFileTypes(state->fileTypes);
      loadParserSchemes(state->fileTypes, state->schemeDocument.get());
    }
    // Other properties: a submenu that starts hidden and disabled.
    splashStatus(u"Initializing other properties...");
    OstrelSubmenu->menuAction()->setVisible(false);
    OstrelSubmenu->setEnabled(false);
    // The toolbars may be dragged.
    for (QToolBar* bar : {mainToolbar, fileToolbar, editorToolbar}) bar->setMovable(true);
    // The stored layout of toolbars and panels.
    docking_->restoreLayout();
    // The opened-files list's icons and the file-browser panels' splitters.
    if (!smallImagesOf(OpenedListView)) setSmallImages(OpenedListView, SystemImageList);
    if (settings) {
      setSplitterPercent(qobject_cast<QSplitter*>(fileBrowserDock1->widget()), settings->HorzSplit2PositionV16);
      setSplitterPercent(qobject_cast<QSplitter*>(fileBrowserDock2->widget()), settings->HorzSplit2Position2V16);
    }
    // The recent lists.
    splashStatus(u"Updating menus...");
    if (settings && editorApplication && editorApplication->registry) {
      settings->Reopen.loadFromRegistry(editorApplication->registry, HKEY_CURRENT_USER, IdleTasks::kReopenKey, 15, 0);
      settings->ReopenFolders.loadFromRegistry(editorApplication->registry, HKEY_CURRENT_USER,
                                               IdleTasks::kReopenFoldersKey, 15, 0);
    }
    files_->buildRecentFilesMenu();
    // The designed sizes, scaled for the screen.
    applyDesignedSizes();
    // Once framed, the whole window (title bar and status bar too) stays on its screen, its parts
    // giving up height where the screen is shorter than they ask.
    keepFrameOnScreen(this, [this](const QSize& allowed) { fitMinimumHeight(allowed.height()); });
    // Maximized when it was.
    if (settings && (settings->Flags40 & EditorSettings::kMainWindowMaximized)) setWindowState(Qt::WindowMaximized);
    // View settings may be applied from now on; they are applied once here.
    if (state) state->viewSettingsGate = 1;
    applyViewSettings(10);
    // Full screen when it was, by a command the idle passes run.
    if (settings && (settings->Flags40 & EditorSettings::kFullScreen))
      RuntimeState::postCommand(state, u"-IFACETIPFLAGFULLSCREEN", RuntimeState::kPostUnique);
    // Starting up is over: resize and show handlers act from here.
    if (state) state->clearStateFlags(RuntimeState::kStartingUp);
    // The engine library; then the menus and commands set up last and the desktop look.
    loadEngineAtStart();
    validation_->makeValidateMenu(mainToolbar);
    options_->makeOptionsButton(mainToolbar);
    files_->makeNewItemAndButtons();
    tidy_->makeItems();
    tools_->makeToolsMenuItems();
    // View > Menus: the Drag and Drop menu's switch, first in the submenu.
    dragDrop_->makeMenuSwitch(findChild<QMenu*>(QStringLiteral("ViewMenus")));
    spelling_->makeItems();
    // The Options menu's word-wrap items and the developer submenu's; the toolbar copies of Close
    // and Print.
    view_->makeOptionsItems();
    save_->makeCloseButtons();
    tools_->makePrintButtonCopy();
    applyDesktopLook();
  } catch (...) {
    // The engine state outlives this window: its records must not point at the strips that go now.
    if (RuntimeState* state = appEngineState(); state && state->tabSets) {
      for (uint32_t i = state->tabSets->inarray; i-- > 0;) {
        ControlPairRecord* record = state->tabSets->items[i];
        if (record && (record->tabControl == primaryTabs || record->tabControl == secondaryTabs))
          state->tabSets->removeAt(i);
      }
    }
    freeOwnedState();
    throw;
  }
  // The idle passes begin; the window shows and the hourglass guard ends.
  idlePass_->start();
  show();
  constructionCursor_.reset();
}

void MainWindow::buildImageLists() {
  V11EditorIcons = new ImageList("V11EditorIcons", QSize(16, 16), this);
  V11EditorIcons32x32 = new ImageList("V11EditorIcons32x32", QSize(32, 32), this);
  ResultsWindowTabImages = new ImageList("ResultsWindowTabImages", QSize(16, 16), this);
  ResultsWindowTabImages20x20 = new ImageList("ResultsWindowTabImages20x20", QSize(20, 20), this);
  ResultsWindowMessageImages = new ImageList("ResultsWindowMessageImages", QSize(16, 16), this);
  ResultsWindowMessageImages24x24 = new ImageList("ResultsWindowMessageImages24x24", QSize(24, 24), this);
  SystemImageList = new ImageList("SystemImageList", QSize(16, 16), this);
  fillStandardIcons(V11EditorIcons);
  fillStandardIcons(V11EditorIcons32x32);
  fillStandardIcons(SystemImageList);
  for (ImageList* list :
       {ResultsWindowTabImages, ResultsWindowTabImages20x20, ResultsWindowMessageImages, ResultsWindowMessageImages24x24})
    fillDots(list);
}

void MainWindow::buildMenusAndToolbars() {
  mainMenu = named(new QMenuBar(this), "EditorMainMenuSPX");
  setMenuBar(mainMenu);
  FileMenu = named(mainMenu->addMenu(tr("&File")), "FileMenu");
  EditMenu = named(mainMenu->addMenu(tr("&Edit")), "EditMenu");
  ViewMenu = named(mainMenu->addMenu(tr("&View")), "ViewMenu");
  OptionsMenu = named(mainMenu->addMenu(tr("&Options")), "OptionsMenu");
  ToolsMenu = named(mainMenu->addMenu(tr("&Tools")), "ToolsMenu");
  HelpMenu = named(mainMenu->addMenu(tr("&Help")), "HelpMenu");
  OstrelSubmenu = named(mainMenu->addMenu(QStringLiteral("Ostrel")), "OstrelSubmenu");
  EditorPopupMenu = named(new QMenu(this), "EditorPopupMenu");
  GenericEditPopup = named(new QMenu(this), "GenericEditPopup");
  ResultsTabsPopup = named(new QMenu(this), "ResultsTabsPopup");
  ResultsPopupMenu = named(new QMenu(this), "ResultsPopupMenu");
  OpenDocsPopup = named(new QMenu(this), "OpenDocsPopup");

  // The top toolbar area is the menu bar's dock; the editor toolbar starts a row of its own.
  mainToolbar = named(new QToolBar(tr("Main"), this), "MainToolbarSPX");
  fileToolbar = named(new QToolBar(tr("File"), this), "FileToolbarSPX");
  editorToolbar = named(new QToolBar(tr("Editor"), this), "EditorToolbarSPX");
  addToolBar(Qt::TopToolBarArea, fileToolbar);
  addToolBar(Qt::TopToolBarArea, mainToolbar);
  addToolBarBreak(Qt::TopToolBarArea);
  addToolBar(Qt::TopToolBarArea, editorToolbar);
  for (QToolBar* bar : {mainToolbar, fileToolbar, editorToolbar}) bar->setIconSize(QSize(16, 16));
  // The document stepping items open the View menu; the tab buttons open the editor toolbar.
  tabs_->makeItems();
  help_->makeItems();
  updates_->helpMenuItem = help_->HelpCheckVersion;
  updates_->aboutItem = help_->HelpAboutQEL;
  files_->makeItems();
  options_->makeItems(ResultsTabsPopup);
  // The inserters' items in the View menu and among the configuration files the Options menu edits.
  inserters_->makeInserterMenus(options_->OptionsEditConfigurationFiles ? options_->OptionsEditConfigurationFiles
                                                                       : OptionsMenu);
  installInserterHost();
  tools_->makeItems(OpenDocsPopup);
  validation_->makeItems(ResultsTabsPopup, OpenDocsPopup);
  // The window's command items follow the validation items in the menus they share.
  idlePass_ = std::make_unique<IdlePass>(*this);
  docking_->buildViewMenuItems();
  // The Drag and Drop menu's switches and the results pop-up's Other Options.
  dragDrop_->makeMenuItems(idlePass_->DragAndDropMenu);
  results_->makeOtherOptionsItems(ResultsTabsPopup);
}

void MainWindow::buildEditorArea() {
  EditorAndResultsPanel = named(new QWidget(this), "EditorAndResultsPanel");
  auto* outer = new QVBoxLayout(EditorAndResultsPanel);
  outer->setContentsMargins(0, 0, 0, 0);
  EditorResultsSplitter = named(new QSplitter(Qt::Vertical, EditorAndResultsPanel), "EditorResultsSplitter");
  outer->addWidget(EditorResultsSplitter);
  setCentralWidget(EditorAndResultsPanel);

  MainPageControl = named(new QTabWidget(EditorResultsSplitter), "MainPageControl");
  MainPageControl->setTabPosition(QTabWidget::South);
  editorsPage = sheet(MainPageControl, "LMDEditorsSheet", "Editor");
  PreviewSheet = sheet(MainPageControl, "PreviewSheet", "Preview");
  PreviewDock = named(new QWidget(PreviewSheet), "PreviewDock");
  PreviewSheet->layout()->addWidget(PreviewDock);
  BrowserSheet = sheet(MainPageControl, "BrowserSheet", "Browser");
  BrowserDock = named(new QWidget(BrowserSheet), "BrowserDock");
  BrowserSheet->layout()->addWidget(BrowserDock);
  VertPreviewSheet = sheet(MainPageControl, "VertPreviewSheet", "Preview (Split Vertically)");
  HorzPreviewSheet = sheet(MainPageControl, "HorzPreviewSheet", "Preview (Split Horizontally)");
  lastEditorPage = nullptr;

  LongLineNoticeBar = new NoticeBar(editorsPage);
  editorsPage->layout()->addWidget(LongLineNoticeBar);
  longLineNotice_ = std::make_unique<LongLineNotice>(LongLineNoticeBar);
  viewsSplitter = named(new QSplitter(Qt::Horizontal, editorsPage), "LMDEditsSplitter");
  editorsPage->layout()->addWidget(viewsSplitter);
  SearchPanelMain = named(new QWidget(editorsPage), "SearchPanelMain");
  editorsPage->layout()->addWidget(SearchPanelMain);

  struct TabSetWidgets {
    QWidget** container;
    DocumentTabBar** tabs;
    QWidget** panel;
    EditView** view;
    const char *containerName, *tabsName, *panelName, *viewName;
  };
  const TabSetWidgets sets[] = {
      {&primaryTabsContainer, &primaryTabs, &primaryViewPanel, &primaryView, "TabControl1Container", "LMDTabControl1",
       "TabControl1Panel", "LMDEdit1"},
      {&secondaryTabsContainer, &secondaryTabs, &secondaryViewPanel, &secondaryView, "TabControl2Container", "LMDTabControl2",
       "TabControl2Panel", "LMDEdit2"}};
  for (const TabSetWidgets& set : sets) {
    *set.container = named(new QWidget(viewsSplitter), set.containerName);
    auto* layout = new QVBoxLayout(*set.container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    *set.tabs = named(new DocumentTabBar(*set.container), set.tabsName);
    layout->addWidget(*set.tabs);
    *set.panel = named(new QWidget(*set.container), set.panelName);
    layout->addWidget(*set.panel, 1);
    auto* panelLayout = new QVBoxLayout(*set.panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    *set.view = named(new EditView(*set.panel), set.viewName);
    panelLayout->addWidget(*set.view);
    // Files dropped on the text open as those dropped on the tab strip or the window.
    connect(*set.view, &EditView::filesDropped, this, [this](const QStringList& files) { handleDropFiles(files); });
  }
  MasterEditDocument = new EditDocument(this);
  MasterEditDocument->setObjectName(QStringLiteral("MasterEditDocument"));
  primaryView->setEditDocument(MasterEditDocument);
  secondaryView->setEditDocument(MasterEditDocument);
  // The second tab set shows only when the split view is on.
  secondaryTabsContainer->hide();
}

void MainWindow::buildResultsWindow() {
  ResultsPanel = named(new QWidget(EditorResultsSplitter), "ResultsPanel");
  ResultsPanel->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* layout = new QVBoxLayout(ResultsPanel);
  layout->setContentsMargins(0, 0, 0, 0);
  // The results window is a main window of its own, so that panels dock at its sides.
  ResultsWindow = named(new QMainWindow(ResultsPanel), "ResultsWindow");
  // A main window is made a window of its own; this one is a part of the panel.
  ResultsWindow->setWindowFlags(Qt::Widget);
  layout->addWidget(ResultsWindow);
  ResultsPageControl = named(new QTabWidget(ResultsWindow), "ResultsPageControl");
  ResultsWindow->setCentralWidget(ResultsPageControl);
  const QStringList messageColumns = {tr("Type"), tr("Line"), tr("Message")};
  MessagesSheet = sheet(ResultsPageControl, "MessagesSheet", "Main");
  MessagesPanel = named(new QLabel(MessagesSheet), "MessagesPanel");
  MessagesPanel->setTextFormat(Qt::PlainText);
  MessagesSheet->layout()->addWidget(MessagesPanel);
  ResultsListView = listView(MessagesSheet, "ResultsListView", messageColumns);
  ErrorsSheet = sheet(ResultsPageControl, "ErrorsSheet", "Errors");
  ResultsErrorsListView = listView(ErrorsSheet, "ResultsErrorsListView", messageColumns);
  WarningsSheet = sheet(ResultsPageControl, "WarningsSheet", "Warnings");
  ResultsWarningsListView = listView(WarningsSheet, "ResultsWarningsListView", messageColumns);
  LineSheet = sheet(ResultsPageControl, "LineSheet", "Line");
  ResultsLineListView = listView(LineSheet, "ResultsLineListView", messageColumns);
  GroupedSheet = sheet(ResultsPageControl, "GroupedSheet", "Grouped");
  ResultsTreeViewNew = treeView(GroupedSheet, "ResultsTreeViewNew");
  AccessibilitySheet = sheet(ResultsPageControl, "AccessibilitySheet", "Accessibility");
  AccessibilityTreeView = treeView(AccessibilitySheet, "AccessibilityTreeView");
  StylesSheet = sheet(ResultsPageControl, "StylesSheet", "Styles");
  StyleMessagesTreeView = treeView(StylesSheet, "StyleMessagesTreeView");
  LinksSheet = sheet(ResultsPageControl, "LinksSheet", "Links");
  // The Links page: its toolbar along the left edge beside the list, the link information panel
  // ("Link:" and "Abs:" with their labels) along the bottom.
  auto* linksRow = new QWidget(LinksSheet);
  auto* linksRowLayout = new QHBoxLayout(linksRow);
  linksRowLayout->setContentsMargins(0, 0, 0, 0);
  linksRowLayout->setSpacing(0);
  LinksSheet->layout()->addWidget(linksRow);
  ResultsLinksToolbar = named(new QToolBar(linksRow), "ResultsLinksToolbar");
  ResultsLinksToolbar->setOrientation(Qt::Vertical);
  ResultsLinksToolbar->setMovable(false);
  ResultsLinksToolbar->setFloatable(false);
  ResultsLinksToolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ResultsLinksToolbar->setIconSize(QSize(16, 16));
  linksRowLayout->addWidget(ResultsLinksToolbar);
  LinksListView = listView(linksRow, "LinksListView", {tr("Link"), tr("Line"), tr("Status")});
  LinksPanel = named(new QWidget(LinksSheet), "LinksPanel");
  auto* panelLayout = new QHBoxLayout(LinksPanel);
  panelLayout->setContentsMargins(4, 2, 4, 2);
  const QFont panelFont = desktopFont(QStringLiteral("Verdana"), QFontDatabase::GeneralFont, 8);
  LinksPanel->setFont(panelFont);
  auto infoLabel = [this, panelLayout](const char* name, const QString& text, int stretch) {
    auto* label = new QLabel(text, LinksPanel);
    if (name) label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    panelLayout->addWidget(label, stretch);
    return label;
  };
  infoLabel(nullptr, tr("Link:"), 0);
  LinkLabel = infoLabel("LinkLabel", QStringLiteral("NA"), 1);
  infoLabel(nullptr, tr("Abs:"), 0);
  AbsoluteLabel = infoLabel("AbsoluteLabel", QStringLiteral("NA"), 2);
  LinksSheet->layout()->addWidget(LinksPanel);
  StructureSheet = sheet(ResultsPageControl, "StructureSheet", "Structure");
  StructureSplitter = named(new QSplitter(Qt::Horizontal, StructureSheet), "StructureSplitter");
  StructureSheet->layout()->addWidget(StructureSplitter);
  structurePageView = named(new EditView(StructureSplitter), "LMDStructureEdit");
  TagCountListView = named(new QTreeWidget(StructureSplitter), "TagCountListView");
  TagCountListView->setRootIsDecorated(false);
  TagCountListView->setHeaderLabels({tr("Tag"), tr("Count")});
  ScratchSheet = sheet(ResultsPageControl, "ScratchSheet", "Scratch");
  ScratchSplitter = named(new QSplitter(Qt::Horizontal, ScratchSheet), "ScratchSplitter");
  ScratchSheet->layout()->addWidget(ScratchSplitter);
  scratchPadView1 = named(new EditView(ScratchSplitter), "LMDScratchPad1Edit");
  scratchPadView2 = named(new EditView(ScratchSplitter), "LMDScratchPad2Edit");
  scratchPadDocument1 = new EditDocument(this);
  scratchPadDocument1->setObjectName(QStringLiteral("LMDScratchPad1EditDoc"));
  scratchPadDocument2 = new EditDocument(this);
  scratchPadDocument2->setObjectName(QStringLiteral("LMDScratchPad2EditDoc"));
  scratchPadView1->setEditDocument(scratchPadDocument1);
  scratchPadView2->setEditDocument(scratchPadDocument2);
  EditorResultsSplitter->setStretchFactor(0, 1);
  EditorResultsSplitter->setStretchFactor(1, 0);
}

void MainWindow::buildDockablePanels() {
  auto panel = [this](QDockWidget** dock, const char* name, const QString& caption, Qt::DockWidgetArea area) {
    *dock = named(new QDockWidget(caption, this), name);
    addDockWidget(area, *dock);
    (*dock)->hide();
  };
  panel(&messageDock, "MessagePanelSPX", tr("Message Window"), Qt::BottomDockWidgetArea);
  removeDockWidget(messageDock);
  ResultsWindow->addDockWidget(Qt::RightDockWidgetArea, messageDock);
  messageDock->hide();
  ResultsMessageEdit = named(new EditView(messageDock), "ResultsMessageEdit");
  messageDock->setWidget(ResultsMessageEdit);
  panel(&fileBrowserDock1, "Shell1DockablePanelSPX", tr("File Browser"), Qt::LeftDockWidgetArea);
  fileBrowserDock1->setWidget(named(new QSplitter(Qt::Vertical, fileBrowserDock1), "Shell1Splitter"));
  panel(&fileBrowserDock2, "Shell2DockablePanelSPX", tr("File Browser 2"), Qt::LeftDockWidgetArea);
  fileBrowserDock2->setWidget(named(new QSplitter(Qt::Vertical, fileBrowserDock2), "Shell2Splitter"));
  panel(&openDocumentsDock, "OpenDockablePanelSPX", tr("Open Documents"), Qt::RightDockWidgetArea);
  OpenedListView = named(new QTreeWidget(openDocumentsDock), "OpenedListView");
  OpenedListView->setRootIsDecorated(false);
  OpenedListView->setHeaderLabels({tr("Name"), tr("Results"), tr("Parser"), tr("Full Name")});
  openDocumentsDock->setWidget(OpenedListView);
  panel(&structureDock, "StructureDockablePanelSPX", tr("Document Structure"), Qt::RightDockWidgetArea);
  structurePanelView = named(new EditView(structureDock), "LMDStructureEdit2");
  structureDock->setWidget(structurePanelView);
  panel(&browserDock, "WebBrowserPanelSPX", tr("Web Browser"), Qt::RightDockWidgetArea);
  WBMainPanel = named(new QWidget(browserDock), "WBMainPanel");
  auto* layout = new QVBoxLayout(WBMainPanel);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QToolBar(WBMainPanel);
  // The address field fills its panel, which takes the bar's free width (BrowserPreview::fitAddressBoxToPanel).
  WBAddressBarPanel = named(new QWidget(bar), "WBAddressBarPanel");
  WBAddressBarPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  WBOpenCombo = named(new QComboBox(WBAddressBarPanel), "WBOpenCombo");
  WBOpenCombo->setEditable(true);
  WBAddressBarPanel->setMinimumHeight(WBOpenCombo->sizeHint().height());
  bar->addWidget(WBAddressBarPanel);
  WBStopBtn = bar->addAction(QApplication::style()->standardIcon(QStyle::SP_BrowserStop), tr("Stop"));
  WBStopBtn->setObjectName(QStringLiteral("WBStopBtn"));
  layout->addWidget(bar);
  layout->addStretch(1);
  WBStatusBar = named(new QStatusBar(WBMainPanel), "WBStatusBar");
  layout->addWidget(WBStatusBar);
  browserDock->setWidget(WBMainPanel);
}

void MainWindow::buildStatusBar() {
  mainStatusBar = named(new QStatusBar(this), "TBXStatusBar");
  setStatusBar(mainStatusBar);
  auto label = [this](const char* name, const char* caption) {
    auto* item = named(new QLabel(QString::fromLatin1(caption), mainStatusBar), name);
    item->setTextFormat(Qt::PlainText);
    return item;
  };
  auto separator = [this] {
    auto* line = new QFrame(mainStatusBar);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
  };
  DocLocationStatusBarLabel = label("DocLocationStatusBarLabel", "1: 1");
  EditorStatusBarInsOvrLabel = label("EditorStatusBarInsOvrLabel", "INS");
  DocModifiedStatusBarLabel = label("DocModifiedStatusBarLabel", "CHANGED");
  StatusTextStatusBarLabel = label("StatusTextStatusBarLabel", "Status bar text.");
  StatusTextStatusBarLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  StatusTextStatusBarLabel->setMinimumWidth(1);
  StatusTextStatusBarLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  const QList<QWidget*> items = {DocLocationStatusBarLabel, separator(), EditorStatusBarInsOvrLabel, separator(),
                                 DocModifiedStatusBarLabel, separator(), StatusTextStatusBarLabel};
  for (int i = 0; i < items.size(); ++i) mainStatusBar->addWidget(items[i], i == 6 ? 1 : 0);
}

void MainWindow::buildTabSets() {
  RuntimeState* state = appEngineState();
  struct Set {
    DocumentTabBar* tabs;
    QWidget* panel;
    EditView* view;
  };
  for (const Set& set : {Set{primaryTabs, primaryViewPanel, primaryView}, Set{secondaryTabs, secondaryViewPanel, secondaryView}}) {
    set.view->setProperty("tag", QVariant::fromValue<QObject*>(set.tabs));
    if (!state || !state->tabSets) continue;
    auto* record = new ControlPairRecord;
    initControlPairRecord(record, set.tabs, set.panel);
    record->documents = state->openDocuments;
    record->editView = set.view;
    set.tabs->setProperty("tag", QVariant::fromValue<void*>(record));
    state->tabSets->add(record);
  }
}

void MainWindow::setUpPanes() {
  scaleTabControlMetrics(ResultsPageControl, 8);
  scaleTabControlMetrics(MainPageControl, 0x10);
  MainPageControl->installEventFilter(this);  // Ctrl+Tab steps documents, not its pages
  for (DocumentTabBar* tabs : {primaryTabs, secondaryTabs}) {
    while (tabs->count() > 0) tabs->removeTab(0);
    // The strips have no menu of their own: a right click shows the editor's pop-up menu.
    tabs->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tabs, &QWidget::customContextMenuRequested, this,
            [this, tabs](const QPoint& at) { EditorPopupMenu->popup(tabs->mapToGlobal(at)); });
    tabs->installEventFilter(this);
  }
  setupToolbar(mainMenu, 1);
  setupToolbar(fileToolbar, 4);
  setupToolbar(mainToolbar, 8);
  setupToolbar(editorToolbar, 0x10);
  for (QDockWidget* panel :
       {openDocumentsDock, messageDock, fileBrowserDock1, fileBrowserDock2, structureDock, browserDock})
    scaleTitleBarButtons(panel);
  docking_->setUp();
  connect(quitTimer, &QTimer::timeout, this, [this] {
    if (mainWindowInstance() == this) quitTimerTick();
  });
  // The Open Documents list's pop-up menu.
  openDocuments_->makeColumnsMenu();
  fileBrowser_->makeItems();
  edit_->makePopupMenu();
}

void MainWindow::configureSpellChecker() {
  EditorApplication* app = editorApplication;
  if (!app) return;
  try {
    const std::string userFolder = orvane::platform::utf16ToUtf8(app->userFolder.view()).value_or(std::string());
    const std::string programFolder =
        orvane::platform::utf16ToUtf8(app->programFolder.view()).value_or(std::string());
    spellCheckComponent = new SpellCheckComponent(userFolder, programFolder, this);
    spellCheckComponent->setObjectName(QStringLiteral("AddictSpell"));
  } catch (const std::exception&) {
    // Without a spell checker, whatever concerns spelling is skipped.
    spellCheckComponent = nullptr;
  }
}

void MainWindow::applyDesignedSizes() {
  EditorSettings* settings = appSettings();
  ResultsPanel->setMinimumHeight(scaleForDpi(150));
  if (settings) {
    const int height = std::max(settings->HorzSplit1Position, ResultsPanel->minimumHeight());
    const int total = std::max(EditorResultsSplitter->height(), height + scaleForDpi(200));
    EditorResultsSplitter->setSizes({total - height, height});
  }
  if (isHighDpiScreen()) {
    V11EditorIcons->assign(*V11EditorIcons32x32);
    ResultsWindowTabImages->assign(*ResultsWindowTabImages20x20);
    ResultsWindowMessageImages->assign(*ResultsWindowMessageImages24x24);
  }
  TagCountListView->setMinimumWidth(scaleForDpi(50));
  scratchPadView1->setMinimumWidth(scaleForDpi(50));
  LinksListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  LinksListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  browserDock->setWindowTitle(tr("Web Browser Window"));
  messageDock->setWindowTitle(tr("Message Window"));
  ResultsListView->setColumnWidth(1, 41);
  ResultsLineListView->setColumnWidth(1, 41);
  widenNarrowColumn(ResultsListView, 1);
  widenNarrowColumn(ResultsLineListView, 1);
}

void MainWindow::fitMinimumHeight(int allowed) {
  if (QLayout* own = layout()) own->activate();
  const int excess = minimumSizeHint().height() - allowed;
  if (excess <= 0) return;
  // The two panes of the editor and results splitter are what may shrink; the menus, toolbars and
  // status bar keep their heights.
  const int editorOwn = MainPageControl->minimumHeight();  // set here before, else its layout's
  const int editor = std::max(1, editorOwn > 0 ? editorOwn : MainPageControl->minimumSizeHint().height());
  const int results = std::max(1, ResultsPanel->minimumHeight());
  const int total = editor + results;
  const int kept = std::max(2, total - excess);
  const int resultsKept = std::max(1, static_cast<int>(int64_t{kept} * results / total));
  ResultsPanel->setMinimumHeight(resultsKept);
  MainPageControl->setMinimumHeight(std::max(1, kept - resultsKept));
}

void MainWindow::loadEngineAtStart() {
  RuntimeState* state = appEngineState();
  if (!state) return;
  if (!state->engineModule) {
    // A failure has been reported, the queue emptied and "-Quit" posted: the first idle pass closes.
    const int loaded = gEngineLoader ? gEngineLoader(state, this) : RuntimeState::loadEngineDLL(state, this);
    if (loaded < 0) return;
  }
  if (!state->engineModule) throw Exception(kCannotLoadEngine);
  engineSetApplicationWindow(this);
}

void MainWindow::setEngineLoaderForTesting(EngineLoader loader) { gEngineLoader = std::move(loader); }

void MainWindow::setUpMainWindowAtStart() {
  // The instance channel, owned by this window.
  if (!editorInstanceChannel) editorInstanceChannel = new InstanceChannel(this);
  // The application's icon (the encoding list is built on first use).
  if (isDpiAbove96()) setWindowIcon(QApplication::windowIcon());
  // Caption and view settings.
  applyViewSettings(0);
  // The results views' image lists.
  setUpResultsImageLists();
  // Dropped files.
  setAcceptDrops(true);
}

uint32_t MainWindow::instanceChannelId() const { return editorInstanceChannel ? editorInstanceChannel->id() : 0; }

void MainWindow::setUpResultsImageLists() {
  setSmallImages(ResultsListView, ResultsWindowMessageImages);
  setSmallImages(LinksListView, ResultsWindowMessageImages);
  setSmallImages(ResultsLineListView, smallImagesOf(ResultsListView));
  ResultsPageControl->setIconSize(ResultsWindowTabImages->imageSize);
  const QIcon none = ResultsWindowTabImages->images.value(4);
  ResultsPageControl->setTabIcon(ResultsPageControl->indexOf(MessagesSheet), none);
  ResultsPageControl->setTabIcon(ResultsPageControl->indexOf(LinksSheet), none);
  setSmallImages(ResultsPageControl, ResultsWindowTabImages);
  for (QTreeWidget* tree : {ResultsTreeViewNew, StyleMessagesTreeView, AccessibilityTreeView}) {
    auto* html = new ImageList("htmlImages", QSize(16, 16), this);
    tree->setProperty("htmlImages", QVariant::fromValue<QObject*>(html));
    auto* own = new ImageList("images", smallImagesOf(ResultsListView)->imageSize, this);
    own->assign(*smallImagesOf(ResultsListView));
    setSmallImages(tree, own);
  }
}

void MainWindow::tearDownIdleHandling() noexcept {
  // No idle pass or window event reaches a window on its way out.
  if (idlePass_) idlePass_->stop();
  if (clipboardWatch_) clipboardWatch_->stop();
  // Dynamic help's look goes with its timer, and with it the connections that ask for one (the
  // application's focus changes among them, which closing the window still sends).
  freeDynamicHelpTimer();
}

void MainWindow::freeOwnedState() noexcept {
  tearDownIdleHandling();
  if (updates_) updates_->releaseUpdateDownloadClient();
  if (ResultsPageControl) ResultsPageControl->disconnect(this);
  activeEditView_ = nullptr;
  if (save_) save_->saveAllEncoding.reset();
  if (idleTasks) deleteAll(idleTasks->pendingDocuments);
  idleTasks.reset();
  mainCaptionText.setString(nullptr);
  constructionCursor_.reset();
  if (UpdateCheckState* updates = updateCheckState()) updates->setMainWindow(nullptr);
  if (documentWindowServices() == this) setDocumentWindowServices(nullptr);
  if (exitSequenceHost() == this) setExitSequenceHost(nullptr);
  setDeferredCommandHandler(nullptr);
  if (gMainWindowInstance == this) gMainWindowInstance = nullptr;
}

MainWindow::~MainWindow() {
  // No handler runs on a half-destroyed window; the Batch Wizard window goes while the
  // target list and the application's members it shows are still there.
  tearDownIdleHandling();
  releaseBatchWizardWindow();
  updates_->releaseUpdateDownloadClient();
  if (ResultsPageControl) ResultsPageControl->disconnect(this);
  activeEditView_ = nullptr;
  // The application's members first (the engine state clears the tab controls' tags).
  if (editorApplication) editorApplication->freeMembers();
  // The recent-folder submenus.
  files_->clearFolderMenus();
  // The state the window owns, as a failed construction frees it.
  freeOwnedState();
  // The window's components go with the QMainWindow.
}

QWidget* MainWindowFactoryImpl::createMainWindow() {
  // The program's Editor Options dialog, made by the window on first use.
  installEditorOptionsDialog();
  return new MainWindow(nullptr);
}

void MainWindowFactoryImpl::setUpMainWindowAtStart(QWidget* window) {
  if (auto* form = qobject_cast<MainWindow*>(window)) form->setUpMainWindowAtStart();
}
