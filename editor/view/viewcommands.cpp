// The View menu's commands: the display toggles, word wrap, the gutter bars, the toolbars, panels
// and status bar, the external viewer, the window's repaint, the Edit menu's Fold submenu and Clear
// Highlights, the clicks on the status bar's position and INS fields and the splitters' remembered
// positions. A toggle flips one bit of a settings word and has the window apply the settings again;
// the bit is what the settings keep between runs and what the menus show as a check mark.
#include "editor/view/viewcommands.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "core/strstorew.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editview.h"
#include "editor/editingcommands.h"
#include "editor/externalsave.h"
#include "editor/mainenginecalls.h"

namespace {

bool startedUp() {
  RuntimeState* state = appEngineState();
  return state && state->startupFinished.load();
}

// A splitter's first pane as a percentage of the whole (the form the settings keep).
int firstPanePercent(const QSplitter* splitter) {
  const QList<int> sizes = splitter->sizes();
  if (sizes.size() < 2) return -1;
  const int total = sizes.at(0) + sizes.at(1);
  if (total <= 0) return -1;
  return (sizes.at(0) * 100 + total / 2) / total;
}

// The status bar's fields are labels: their clicks come through an event filter.
class StatusFieldClicks : public QObject {
 public:
  explicit StatusFieldClicks(ViewCommands* commands) : QObject(commands), commands_(commands) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease) commands_->statusFieldClicked(watched);
    return false;
  }

 private:
  ViewCommands* commands_;
};

bool hasNoExtension(const Document* document) {
  StrStoreW extension(0, size_t(0));
  extension.getFileExtension(document->filePath, 0);
  return extension.isEmpty();
}

constexpr char16_t kSaveNowCaption[] = u"Orvane: Save Document Now?";
constexpr char16_t kSaveNowInstruction[] = u"Save document now?";
constexpr char16_t kQuestionTail[] = u".\n\nDo you want to save this document now?";

}  // namespace

ViewCommands::ViewCommands(WindowFrame& frame) : CommandFamily(frame, "ViewCommands") {}

// ---- Building the items ----

bool ViewCommands::flip(uint32_t EditorSettings::*word, uint32_t bit) {
  EditorSettings* settings = appSettings();
  if (!settings) return false;
  settings->*word ^= bit;
  return true;
}

QAction* ViewCommands::makeCheckable(QMenu* menu, const char* name, const QString& text,
                                     const QString& hint) {
  QAction* item = makeMenuItem(menu, name, text, hint);
  item->setCheckable(true);
  return item;
}

QMenu* ViewCommands::makeViewSubmenu(const char* name, const QString& title) {
  auto* menu = new QMenu(title, frame_.containerMenu(Container::ViewMenu));
  menu->setObjectName(QString::fromLatin1(name));
  frame_.place(Container::ViewMenu, menu->menuAction());
  return menu;
}

void ViewCommands::makeItems() {
  // The View menu's own items, after First and Last Document, and the external viewer's button.
  const QString externalHint =
      tr("View the current document with an external program or browser (as determined by OS). (Alt+F8)");
  ViewExternalViewer =
      makeItem(Container::ViewMenu, "ViewExternalViewer", tr("View with Browser/Extern&al Viewer"),
               externalHint, QKeySequence(Qt::ALT | Qt::Key_F8));
  connect(ViewExternalViewer, &QAction::triggered, this,
          [this] { viewInExternalViewer(ViewExternalViewer); });
  const QString externalButton = tr("View with Browser/External Viewer (Alt+F8)");
  ViewExternalBtn = makeItem(Container::MainToolbar, "ViewExternalBtn", externalButton, externalButton);
  connect(ViewExternalBtn, &QAction::triggered, this, [this] { viewInExternalViewer(ViewExternalBtn); });
  ViewStatusBar = makeItem(Container::ViewMenu, "ViewStatusBar", tr("Status &Bar"));
  ViewStatusBar->setCheckable(true);
  connect(ViewStatusBar, &QAction::triggered, this, &ViewCommands::toggleStatusBar);
  HideStatusBar = makeItem(Container::StatusPopup, "HideStatusBar", tr("&Hide Status Bar"));
  connect(HideStatusBar, &QAction::triggered, this, &ViewCommands::hideStatusBar);
  frame_.containerMenu(Container::ViewMenu)->addSeparator();
  // The link commands connect the panel's switch.
  ViewLinkInfoPanel = makeItem(Container::ViewMenu, "ViewLinkInfoPanel", tr("&Link Information Panel"));
  ViewLinkInfoPanel->setCheckable(true);

  // The editor toolbar's buttons.
  auto button = [this](QAction** field, const char* name, const QString& text, const QString& hint,
                       void (ViewCommands::*command)()) {
    *field = makeItem(Container::EditorToolbar, name, text, hint);
    (*field)->setCheckable(true);
    connect(*field, &QAction::triggered, this, command);
  };
  button(&ViewSplitViewBtn, "ViewSplitViewBtn", tr("Split View"), tr("Toggle Split View (F10)"),
         &ViewCommands::toggleSplitView);
  button(&ViewHorzSplitBtn, "ViewHorzSplitBtn", tr("Split Horizontally"),
         tr("Toggle Horizontal or Vertical Split for Split View"), &ViewCommands::toggleHorizontalSplit);
  // The gutter's own switch is kept for the settings; the bookmark and fold gutters replace it, so
  // its button stays hidden.
  button(&ViewGutterBtn, "ViewGutterBtn", tr("Gutter"), tr("Show/Hide Gutter"), &ViewCommands::toggleGutter);
  ViewGutterBtn->setVisible(false);
  button(&ViewLineNumbersBtn, "ViewLineNumbersBtn", tr("Line Numbers"), tr("Show/Hide Line Numbers"),
         &ViewCommands::toggleLineNumbers);
  button(&OptionsWordWrapBtn, "OptionsWordWrapBtn", tr("Toggle Word Wrap"), QString(),
         &ViewCommands::toggleWordWrap);
  button(&ViewSymbolsBtn, "ViewSymbolsBtn", tr("Special Symbols"), tr("Show/Hide Special Symbols"),
         &ViewCommands::toggleSpecialSymbols);
  button(&LineHighlightButton, "LineHighlightButton", tr("Highlight Message Lines"), QString(),
         &ViewCommands::toggleLineHighlighting);

  // The Editor submenu, with the gutter bars in a submenu of their own.
  ViewEditorSubmenu = makeViewSubmenu("ViewEditorSubmenu", tr("&Editor"));
  QMenu* editor = ViewEditorSubmenu;
  ViewSplitView =
      makeCheckable(editor, "ViewSplitView", tr("&Split View"), tr("Toggle split view mode. (F10)"));
  ViewSplitView->setShortcut(QKeySequence(Qt::Key_F10));
  connect(ViewSplitView, &QAction::triggered, this, &ViewCommands::toggleSplitView);
  ViewHorzSplit = makeCheckable(editor, "ViewHorzSplit", tr("Split &Horizontally"),
                                tr("Toggle horizontal or vertical split when in split view."));
  connect(ViewHorzSplit, &QAction::triggered, this, &ViewCommands::toggleHorizontalSplit);
  editor->addSeparator();
  ViewGutterBars = new QMenu(tr("&Gutter Bars"), editor);
  ViewGutterBars->setObjectName(QStringLiteral("ViewGutterBars"));
  editor->addMenu(ViewGutterBars);
  ViewLineNumbers = makeCheckable(ViewGutterBars, "ViewLineNumbers", tr("&Line Numbers"),
                                  tr("Toggle whether line numbers are shown."));
  connect(ViewLineNumbers, &QAction::triggered, this, &ViewCommands::toggleLineNumbers);
  ViewBookmarkGutter = makeCheckable(ViewGutterBars, "ViewBookmarkGutter", tr("&Bookmark Gutter"),
                                     tr("Toggle whether the editor's bookmark gutter is visible. This gutter "
                                        "is useful when using bookmarks."));
  connect(ViewBookmarkGutter, &QAction::triggered, this, &ViewCommands::toggleBookmarkGutter);
  ViewFoldBar = makeCheckable(ViewGutterBars, "ViewFoldBar", tr("&Code Folding Bar"),
                              tr("Toggle whether the code folding bar is shown."));
  connect(ViewFoldBar, &QAction::triggered, this, &ViewCommands::toggleFoldBar);
  ViewGutterBars->addSeparator();
  ViewAllGutterBars =
      makeMenuItem(ViewGutterBars, "ViewAllGutterBars", tr("&All"),
                   tr("Show the bookmark gutter, the code folding bar and the line numbers."));
  connect(ViewAllGutterBars, &QAction::triggered, this, &ViewCommands::showAllGutterBars);
  ViewHorzRuler = makeCheckable(editor, "ViewHorzRuler", tr("Hori&zontal Ruler"));
  connect(ViewHorzRuler, &QAction::triggered, this, &ViewCommands::toggleHorizontalRuler);
  ViewVertRuler = makeCheckable(editor, "ViewVertRuler", tr("&Vertical Ruler"));
  connect(ViewVertRuler, &QAction::triggered, this, &ViewCommands::toggleVerticalRuler);
  ViewRightMargin =
      makeCheckable(editor, "ViewRightMargin", tr("&Right Margin"),
                    tr("Toggle whether the vertical line that shows the right margin is visible."));
  connect(ViewRightMargin, &QAction::triggered, this, &ViewCommands::toggleRightMargin);
  ViewSpecialSymbols = makeCheckable(editor, "ViewSpecialSymbols", tr("Spe&cial Symbols"),
                                     tr("Toggle whether tabs, spaces and line ends are shown as symbols."));
  connect(ViewSpecialSymbols, &QAction::triggered, this, &ViewCommands::toggleSpecialSymbols);
  editor->addSeparator();
  ViewWordWrap = makeCheckable(editor, "ViewWordWrap", tr("&Word Wrap"));
  connect(ViewWordWrap, &QAction::triggered, this, &ViewCommands::toggleWordWrap);
  ViewWordWrapAtMargin =
      makeCheckable(editor, "ViewWordWrapAtMargin", tr("Wrap at Right &Margin Line"),
                    tr("Wrap lines at the right margin line instead of the window's edge."));
  connect(ViewWordWrapAtMargin, &QAction::triggered, this, &ViewCommands::toggleWrapAtMargin);
  ViewWrapBookmark = makeCheckable(editor, "ViewWrapBookmark", tr("Wrap S&ymbol"));
  connect(ViewWrapBookmark, &QAction::triggered, this, &ViewCommands::toggleWrapSymbol);
  editor->addSeparator();
  ViewLineHighlighting = makeCheckable(editor, "ViewLineHighlighting", tr("Message Line &Highlighting"));
  connect(ViewLineHighlighting, &QAction::triggered, this, &ViewCommands::toggleLineHighlighting);
  ViewMultiLineTabs =
      makeCheckable(editor, "ViewMultiLineTabs", tr("M&ulti-Line Tabs"),
                    tr("Toggle between single-line or multiple-line document selection tabs."));
  connect(ViewMultiLineTabs, &QAction::triggered, this, &ViewCommands::toggleMultiLineTabs);
  ViewEditorMainTabs = makeCheckable(editor, "ViewEditorMainTabs", tr("Top &Tabs"));
  connect(ViewEditorMainTabs, &QAction::triggered, this, &ViewCommands::toggleTopTabs);
  connect(editor, &QMenu::aboutToShow, this, &ViewCommands::updateEditorMenu);

  // The Menus submenu (the Tools commands add Drag and Drop at its top).
  ViewMenus = makeViewSubmenu("ViewMenus", tr("&Menus"));
  ViewMenusTag =
      makeCheckable(ViewMenus, "ViewMenusTag", tr("&Tags"), tr("Toggle whether the Tags Menu is visible."));
  connect(ViewMenusTag, &QAction::triggered, this, &ViewCommands::toggleTagsMenu);
  ViewMenusDynamicHelp = makeCheckable(ViewMenus, "ViewMenusDynamicHelp", tr("Dynamic &Help"),
                                       tr("Toggle whether the dynamic help option is available."));
  connect(ViewMenusDynamicHelp, &QAction::triggered, this, &ViewCommands::toggleDynamicHelp);
  connect(ViewMenus, &QMenu::aboutToShow, this, &ViewCommands::updateMenusMenu);

  // The Toolbars submenu.
  ViewToolbars = makeViewSubmenu("ViewToolbars", tr("&Toolbars"));
  ViewToolbarsEditor = makeCheckable(ViewToolbars, "ViewToolbarsEditor", tr("&Editor"));
  connect(ViewToolbarsEditor, &QAction::triggered, this, &ViewCommands::toggleEditorToolbar);
  ViewToolbarsFile = makeCheckable(ViewToolbars, "ViewToolbarsFile", tr("&File"));
  connect(ViewToolbarsFile, &QAction::triggered, this, &ViewCommands::toggleFileToolbar);
  ViewToolbarsMain = makeCheckable(ViewToolbars, "ViewToolbarsMain", tr("&Main"));
  connect(ViewToolbarsMain, &QAction::triggered, this, &ViewCommands::toggleMainToolbar);
  ViewToolbars->addSeparator();
  ViewToolbarsAll = makeCheckable(ViewToolbars, "ViewToolbarsAll", tr("&All"));
  connect(ViewToolbarsAll, &QAction::triggered, this, &ViewCommands::showAllToolbars);
  ViewToolbarsNone = makeCheckable(ViewToolbars, "ViewToolbarsNone", tr("&None"));
  connect(ViewToolbarsNone, &QAction::triggered, this, &ViewCommands::hideAllToolbars);
  ViewToolbars->addSeparator();
  ViewToolbarsLargeIcons = makeCheckable(ViewToolbars, "ViewToolbarsLargeIcons", tr("&Large Icons"));
  connect(ViewToolbarsLargeIcons, &QAction::triggered, this, &ViewCommands::toggleLargeIcons);
  ViewToolbarsLockToolbars = makeCheckable(ViewToolbars, "ViewToolbarsLockToolbars", tr("Loc&k Toolbars"));
  connect(ViewToolbarsLockToolbars, &QAction::triggered, this, &ViewCommands::toggleLockToolbars);
  connect(ViewToolbars, &QMenu::aboutToShow, this, &ViewCommands::updateToolbarsMenu);

  // The Windows submenu's panels (the window's other panels around them).
  QMenu* windows = frame_.containerMenu(Container::ViewMenu)
                       ->findChild<QMenu*>(QStringLiteral("ViewWindows"), Qt::FindDirectChildrenOnly);
  ViewStructure = makeCheckable(windows, "ViewStructure", tr("Document Structure"));
  connect(ViewStructure, &QAction::triggered, this, &ViewCommands::toggleStructure);
  ViewOpenDocuments = makeCheckable(windows, "ViewOpenDocuments", tr("Open Documents"));
  connect(ViewOpenDocuments, &QAction::triggered, this, &ViewCommands::toggleOpenDocuments);
}

void ViewCommands::makeEditMenuItems() {
  // The Gutter item of the View menu, hidden and disabled as its button is.
  ViewGutter = makeMenuItem(
      frame_.containerMenu(Container::ViewMenu), "ViewGutter", tr("&Gutter"),
      tr("Toggle whether the editor's gutter is visible. The gutter is most useful when using bookmarks."));
  ViewGutter->setCheckable(true);
  ViewGutter->setVisible(false);
  ViewGutter->setEnabled(false);
  connect(ViewGutter, &QAction::triggered, this, &ViewCommands::toggleGutter);

  // The Fold submenu of the Edit menu (the editor's pop-up menu shows it too), below the clipboard
  // items, and Clear Highlights.
  QMenu* editMenu = frame_.containerMenu(Container::EditMenu);
  FoldSubmenu = new QMenu(tr("Fol&d"), editMenu);
  FoldSubmenu->setObjectName(QStringLiteral("FoldSubmenu"));
  editMenu->addSeparator();
  editMenu->addMenu(FoldSubmenu);
  connect(editMenu, &QMenu::aboutToShow, this, &ViewCommands::updateFoldMenu);
  EditFoldFoldAllTopFolds = makeMenuItem(FoldSubmenu, "EditFoldFoldAllTopFolds", tr("Fold All Top Folds"));
  connect(EditFoldFoldAllTopFolds, &QAction::triggered, this, &ViewCommands::foldAllTopFolds);
  EditFoldFoldAll = makeMenuItem(FoldSubmenu, "EditFoldFoldAll", tr("Fold All"));
  connect(EditFoldFoldAll, &QAction::triggered, this, &ViewCommands::foldAll);
  EditFoldUnfoldAllTopFolds =
      makeMenuItem(FoldSubmenu, "EditFoldUnfoldAllTopFolds", tr("Unfold All Top Folds"));
  connect(EditFoldUnfoldAllTopFolds, &QAction::triggered, this, &ViewCommands::unfoldAllTopFolds);
  EditFoldUnfoldAll = makeMenuItem(FoldSubmenu, "EditFoldUnfoldAll", tr("Unfold All"));
  connect(EditFoldUnfoldAll, &QAction::triggered, this, &ViewCommands::unfoldAll);
  FoldSubmenu->addSeparator();
  EditFoldFoldCurrentTop = makeMenuItem(FoldSubmenu, "EditFoldFoldCurrentTop", tr("Fold Current Top"));
  connect(EditFoldFoldCurrentTop, &QAction::triggered, this, &ViewCommands::foldCurrentTop);
  EditFoldFoldAllHere = makeMenuItem(FoldSubmenu, "EditFoldFoldAllHere", tr("Fold All Here"));
  connect(EditFoldFoldAllHere, &QAction::triggered, this, [this] { foldHere(EditFoldFoldAllHere); });
  EditFoldFoldTopsHere = makeMenuItem(FoldSubmenu, "EditFoldFoldTopsHere", tr("Fold Tops Here"));
  connect(EditFoldFoldTopsHere, &QAction::triggered, this, [this] { foldHere(EditFoldFoldTopsHere); });
  EditFoldUnfoldAllHere = makeMenuItem(FoldSubmenu, "EditFoldUnfoldAllHere", tr("Unfold All Here"));
  connect(EditFoldUnfoldAllHere, &QAction::triggered, this, [this] { foldHere(EditFoldUnfoldAllHere); });
  EditFoldUnfoldTopsHere = makeMenuItem(FoldSubmenu, "EditFoldUnfoldTopsHere", tr("Unfold Tops Here"));
  connect(EditFoldUnfoldTopsHere, &QAction::triggered, this, [this] { foldHere(EditFoldUnfoldTopsHere); });
  EditClearHighlights = makeMenuItem(editMenu, "EditClearHighlights", tr("Clear Highlights"),
                                     tr("Clear any text highlights in the active editor."));
  connect(EditClearHighlights, &QAction::triggered, this, &ViewCommands::clearHighlights);

  // The status bar's fields and the splitters.
  const ViewParts parts = frame_.viewParts();
  auto* clicks = new StatusFieldClicks(this);
  for (QLabel* field : {parts.caretPosition, parts.insertMode}) field->installEventFilter(clicks);
  connect(parts.viewsSplitter, &QSplitter::splitterMoved, this, &ViewCommands::rememberViewsSplit);
  connect(parts.structureSplitter, &QSplitter::splitterMoved, this, &ViewCommands::rememberStructureSplit);

  // The main toolbar's own close (its toggle in the docks' pop-up menu).
  QToolBar* mainToolbar = frame_.containerToolbar(Container::MainToolbar);
  connect(mainToolbar->toggleViewAction(), &QAction::triggered, this, &ViewCommands::mainToolbarToggled);
}

void ViewCommands::makeOptionsItems() {
  // Word wrap: the Options menu's items beside the View menu's and the editor toolbar's button.
  QMenu* options = frame_.containerMenu(Container::OptionsMenu);
  options->addSeparator();
  OptionsWordWrap = makeCheckable(options, "OptionsWordWrap", tr("&Word Wrap"), tr("Toggle word wrap."));
  connect(OptionsWordWrap, &QAction::triggered, this, &ViewCommands::toggleWordWrap);
  OptionsWrapAtMargin =
      makeCheckable(options, "OptionsWrapAtMargin", tr("Wrap at Right &Margin Line"),
                    tr("Wrap lines at the right margin line instead of the window's edge."));
  connect(OptionsWrapAtMargin, &QAction::triggered, this, &ViewCommands::toggleWrapAtMargin);

  // The developer-only submenu (hidden for good): Crash and Process Something, which do nothing.
  QMenu* developer = frame_.viewParts().developerMenu;
  CrashItem = makeMenuItem(developer, "CrashItem", tr("Crash"));
  connect(CrashItem, &QAction::triggered, this, &ViewCommands::ignoreCrashItem);
  OstrelProcessSomething =
      makeMenuItem(developer, "OstrelProcessSomething", QStringLiteral("Process Something"));
  connect(OstrelProcessSomething, &QAction::triggered, this, &ViewCommands::processSomething);
}

void ViewCommands::makeRefreshItem() {
  ViewRefreshMainWindow = makeItem(Container::ViewMenu, "ViewRefreshMainWindow", tr("Refresh Main Window"),
                                   tr("Repaint the main editor window in case of display corruption."));
  connect(ViewRefreshMainWindow, &QAction::triggered, this, &ViewCommands::repaintWindow);
}

// ---- Check marks ----

void ViewCommands::updateItems(bool hasText) {
  for (QAction* item : {ViewExternalBtn, ViewExternalViewer}) item->setEnabled(hasText);
}

void ViewCommands::updateChecks() {
  EditorSettings* settings = appSettings();
  if (!settings || !ViewSplitViewBtn) return;
  const uint32_t f40 = settings->Flags40;
  ViewSplitViewBtn->setChecked(f40 & 0x8000);
  ViewHorzSplitBtn->setEnabled(f40 & 0x8000);
  ViewHorzSplitBtn->setChecked(f40 & 0x400000);
  ViewGutterBtn->setChecked(f40 & EditorSettings::kGutter);
  if (ViewGutter) ViewGutter->setChecked(f40 & EditorSettings::kGutter);
  ViewLineNumbersBtn->setChecked(f40 & EditorSettings::kLineNumbers);
  OptionsWordWrapBtn->setChecked(f40 & EditorSettings::kWordWrap);
  ViewSymbolsBtn->setChecked(settings->Flags2V45 & EditorSettings::kSymbolsButton);
  EditorOptionsRecord* options = appEditorOptions();
  LineHighlightButton->setChecked(options && (options->Flags40 & EditorOptionsRecord::kLineHighlighting));
}

void ViewCommands::updateViewMenuChecks() {
  if (EditorSettings* settings = appSettings()) {
    ViewLinkInfoPanel->setChecked(settings->Flags2V45 & EditorSettings::kLinkInfoPanel);
    ViewStatusBar->setChecked(settings->Flags40 & EditorSettings::kStatusBar);
  }
}

void ViewCommands::updateWindowsMenuChecks() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  ViewStructure->setChecked(settings->Flags3 & EditorSettings::kStructureView);
  ViewOpenDocuments->setChecked(settings->Flags3 & EditorSettings::kOpenDocumentsPane);
}

void ViewCommands::updateEditorMenu() {
  EditorSettings* settings = appSettings();
  if (!settings) {
    ViewSplitView->setChecked(false);
    ViewHorzSplit->setChecked(false);
    ViewHorzSplit->setEnabled(false);
    return;
  }
  const uint32_t f40 = settings->Flags40;
  ViewHorzSplit->setChecked(f40 & 0x400000);
  ViewSplitView->setChecked(f40 & 0x8000);
  ViewHorzSplit->setEnabled(f40 & 0x8000);
  ViewBookmarkGutter->setChecked(settings->Flags4 & EditorSettings::kBookmarkGutter);
  ViewFoldBar->setChecked(settings->Flags4 & EditorSettings::kFoldBar);
  EditorOptionsRecord* options = appEditorOptions();
  ViewLineHighlighting->setChecked(options && (options->Flags40 & EditorOptionsRecord::kLineHighlighting));
  ViewLineNumbers->setChecked(f40 & EditorSettings::kLineNumbers);
  ViewMultiLineTabs->setChecked(settings->Flags5 & EditorSettings::kMultiLineTabs);
  ViewRightMargin->setChecked(f40 & EditorSettings::kRightMargin);
  ViewSpecialSymbols->setChecked(settings->Flags2V45 & EditorSettings::kSymbolsButton);
  ViewEditorMainTabs->setChecked(settings->Flags4 & EditorSettings::kEditorMainTabs);
  ViewWordWrap->setChecked(f40 & EditorSettings::kWordWrap);
  ViewWordWrapAtMargin->setChecked(f40 & 0x200000);
  ViewWrapBookmark->setChecked(settings->Flags3 & EditorSettings::kWrapBookmarks);
  ViewHorzRuler->setChecked(settings->Flags3 & EditorSettings::kHorzRuler);
  ViewVertRuler->setChecked(settings->Flags3 & EditorSettings::kVertRuler);
}

void ViewCommands::updateMenusMenu() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  // Drag and Drop is the Tools commands' item in this submenu.
  for (QAction* item : ViewMenus->actions())
    if (item->objectName() == QLatin1String("ViewMenusDragAndDrop")) item->setChecked(settings->Flags4 & 0x1);
  ViewMenusTag->setChecked(settings->Flags4 & EditorSettings::kTagMenu);
  ViewMenusDynamicHelp->setChecked(settings->Flags5 & EditorSettings::kDynamicHelp);
}

void ViewCommands::updateToolbarsMenu() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  const bool editor = settings->Flags2V45 & EditorSettings::kEditorToolbar;
  const bool file = settings->Flags3 & EditorSettings::kFileToolbar;
  const bool main = settings->Flags40 & EditorSettings::kMainToolbar;
  ViewToolbarsEditor->setChecked(editor);
  ViewToolbarsFile->setChecked(file);
  ViewToolbarsMain->setChecked(main);
  ViewToolbarsLargeIcons->setChecked(settings->Flags3 & EditorSettings::kLargeToolbarIcons);
  ViewToolbarsLockToolbars->setChecked(settings->Flags4 & EditorSettings::kToolbarsLocked);
  ViewToolbarsAll->setChecked(editor && file && main);
  ViewToolbarsNone->setChecked(!editor && !file && !main);
}

void ViewCommands::updateFoldMenu() {
  QWidget* focused = frame_.frameWidget()->focusWidget();
  if (!focused || !FoldSubmenu) return;
  EditView* view = frame_.activeEditView();
  const bool foldable = view && view->editDocument() && !editIsBlank(view);
  auto* focusedView = qobject_cast<EditView*>(focused);
  const bool countsAsActive = !focusedView || focusedView == view;
  FoldSubmenu->setEnabled(foldable && countsAsActive);
}

// ---- Display toggles ----

void ViewCommands::toggleLineNumbers() {
  if (flip(&EditorSettings::Flags40, EditorSettings::kLineNumbers)) frame_.applyViewSettings(4);
}

void ViewCommands::toggleGutter() {
  if (flip(&EditorSettings::Flags40, EditorSettings::kGutter)) frame_.applyViewSettings(4);
}

void ViewCommands::toggleRightMargin() {
  if (flip(&EditorSettings::Flags40, EditorSettings::kRightMargin)) frame_.applyViewSettings(4);
}

void ViewCommands::toggleSpecialSymbols() {
  if (flip(&EditorSettings::Flags2V45, EditorSettings::kSymbolsButton)) frame_.applyViewSettings(4);
}

void ViewCommands::toggleSplitView() {
  if (flip(&EditorSettings::Flags40, 0x8000)) frame_.applyViewSettings(0);
  frame_.updateBrowserViewChecks();
}

void ViewCommands::toggleHorizontalSplit() {
  if (!flip(&EditorSettings::Flags40, 0x400000)) return;
  ViewHorzSplitBtn->setChecked(appSettings()->Flags40 & 0x400000);
  frame_.applySplitViewSetting();
}

void ViewCommands::toggleFoldBar() {
  if (flip(&EditorSettings::Flags4, EditorSettings::kFoldBar)) frame_.applyViewSettings(4);
}

void ViewCommands::toggleBookmarkGutter() {
  if (flip(&EditorSettings::Flags4, EditorSettings::kBookmarkGutter)) frame_.applyViewSettings(4);
}

void ViewCommands::toggleTagsMenu() {
  if (flip(&EditorSettings::Flags4, EditorSettings::kTagMenu)) frame_.updateInterface(0x80000);
}

void ViewCommands::toggleDynamicHelp() {
  if (flip(&EditorSettings::Flags5, EditorSettings::kDynamicHelp)) frame_.setupDynamicHelpTimer();
}

void ViewCommands::toggleMultiLineTabs() {
  if (flip(&EditorSettings::Flags5, EditorSettings::kMultiLineTabs)) frame_.updateInterface(0x100000);
}

void ViewCommands::toggleHorizontalRuler() {
  if (flip(&EditorSettings::Flags3, EditorSettings::kHorzRuler)) frame_.applyViewSettings(4);
}

void ViewCommands::toggleVerticalRuler() {
  if (flip(&EditorSettings::Flags3, EditorSettings::kVertRuler)) frame_.applyViewSettings(4);
}

void ViewCommands::toggleWrapSymbol() {
  if (flip(&EditorSettings::Flags3, EditorSettings::kWrapBookmarks)) frame_.applyViewSettings(4);
}

void ViewCommands::toggleTopTabs() {
  if (flip(&EditorSettings::Flags4, EditorSettings::kEditorMainTabs)) frame_.applyViewSettings(0);
}

void ViewCommands::toggleLineHighlighting() {
  if (EditorOptionsRecord* options = appEditorOptions()) {
    options->Flags40 ^= EditorOptionsRecord::kLineHighlighting;
    frame_.updateInterface(0x80);
  }
}

void ViewCommands::toggleWordWrap() {
  EditorSettings* settings = appSettings();
  if (settings && startedUp()) {
    settings->Flags40 ^= EditorSettings::kWordWrap;
    frame_.updateViewToggleChecks();
    frame_.applyViewSettings(0);
  } else {
    // Nothing changes before start-up: the item that was clicked shows the setting again.
    frame_.updateViewToggleChecks();
  }
}

void ViewCommands::toggleWrapAtMargin() {
  EditorSettings* settings = appSettings();
  if (settings && startedUp()) {
    settings->Flags40 ^= EditorSettings::kWrapAtMargin;
    if ((settings->Flags40 & EditorSettings::kWrapAtMargin) &&
        !(settings->Flags40 & EditorSettings::kWordWrap)) {
      settings->Flags40 |= EditorSettings::kWordWrap;
      frame_.setStatusBarText(u"Turning on word wrap too.", 0);
    }
    frame_.updateViewToggleChecks();
    frame_.applyViewSettings(0);
  } else {
    frame_.updateViewToggleChecks();
  }
}

void ViewCommands::showAllGutterBars() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags4 |= EditorSettings::kFoldBar | EditorSettings::kBookmarkGutter;
  settings->Flags40 |= EditorSettings::kLineNumbers;
  frame_.applyViewSettings(4);
}

// The developer-only submenu is hidden and disabled: its item has no work.
void ViewCommands::processSomething() {}

void ViewCommands::ignoreCrashItem() {}

void ViewCommands::repaintWindow() {
  QWidget* window = frame_.frameWidget();
  for (QWidget* child : window->findChildren<QWidget*>()) child->update();
  window->repaint();
}

// ---- The external viewer ----

void ViewCommands::viewInExternalViewer(QObject* sender) {
  if (!startedUp()) return;
  Document* document = frame_.currentDocument();
  if (!document) return;
  const auto extensionMessage = [this] {
    frame_.showMessage(
        u"This file must have a file extension before Windows knows how to view it with an external viewer.",
        u"Orvane: File Extension Required", 2, u"A file extension is required.", nullptr);
  };
  EditorOptionsRecord* options = appEditorOptions();
  if (documentReadyForOutside(document)) {
    if (hasNoExtension(document)) return extensionMessage();
  } else if (options && (options->Flags40 & EditorOptionsRecord::kAutoSaveBeforeViewing)) {
    frame_.saveCurrentDocument(sender);
    if (!document->hasFilePath) return;
    if (hasNoExtension(document)) return extensionMessage();
  } else {
    // A file without an extension cannot be viewed however it is saved: no question.
    if (document->hasFilePath && hasNoExtension(document)) return extensionMessage();
    StrStoreW title(0, size_t(0));
    document->getQuotedTitle(title, 1);
    const std::u16string content = title.toU16String() + u" must be saved before viewing" + kQuestionTail;
    MessageBoxRequest request;
    // "&Save", "Do&n't Save" and Cancel: Escape and the box's close button back out as Cancel does.
    request.flags = 0x201;
    request.verificationText = new StrStoreW(u"Enable automatic saving and don't ask again");
    const int answer = showMessageBox(frame_.frameWidget(), content.c_str(), kSaveNowCaption,
                                      mb::kSetForeground | mb::kIconQuestion, kSaveNowInstruction, &request);
    // Backing out saves, views and changes nothing, not even the option the box offers.
    if (answer != mb::kIdFirstCustom && answer != mb::kIdFirstCustom + 1) return;
    if ((request.verifyState & 1) && options) options->Flags40 |= EditorOptionsRecord::kAutoSaveBeforeViewing;
    if (answer == mb::kIdFirstCustom) {
      frame_.saveCurrentDocument(sender);
      if (document->hasFilePath && hasNoExtension(document)) return extensionMessage();
    }
  }
  if (documentReadyForOutside(document)) engineViewFile(frame_.frameWidget(), document->filePath.c_str());
}

// ---- Toolbars, panels and the status bar ----

void ViewCommands::toggleEditorToolbar() {
  if (flip(&EditorSettings::Flags2V45, EditorSettings::kEditorToolbar)) frame_.applyViewSettings(0);
}

void ViewCommands::toggleFileToolbar() {
  if (flip(&EditorSettings::Flags3, EditorSettings::kFileToolbar)) frame_.applyViewSettings(0);
}

void ViewCommands::toggleMainToolbar() {
  if (flip(&EditorSettings::Flags40, EditorSettings::kMainToolbar)) frame_.applyViewSettings(0);
}

void ViewCommands::mainToolbarToggled() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  const bool hidden = frame_.containerToolbar(Container::MainToolbar)->isHidden();
  settings->Flags40 = hidden ? (settings->Flags40 & ~EditorSettings::kMainToolbar)
                             : (settings->Flags40 | EditorSettings::kMainToolbar);
  frame_.applyViewSettings(0);
}

void ViewCommands::showAllToolbars() {
  if (EditorSettings* settings = appSettings()) {
    settings->Flags2V45 |= EditorSettings::kEditorToolbar;
    settings->Flags3 |= EditorSettings::kFileToolbar;
    settings->Flags40 |= EditorSettings::kMainToolbar;
    frame_.applyViewSettings(0);
  }
}

void ViewCommands::hideAllToolbars() {
  if (EditorSettings* settings = appSettings()) {
    settings->Flags2V45 &= ~EditorSettings::kEditorToolbar;
    settings->Flags3 &= ~EditorSettings::kFileToolbar;
    settings->Flags40 &= ~EditorSettings::kMainToolbar;
    frame_.applyViewSettings(0);
  }
}

void ViewCommands::toggleLargeIcons() {
  if (flip(&EditorSettings::Flags3, EditorSettings::kLargeToolbarIcons)) frame_.updateInterface(0x8000);
}

void ViewCommands::toggleLockToolbars() {
  if (flip(&EditorSettings::Flags4, EditorSettings::kToolbarsLocked)) frame_.updateInterface(0x400000);
}

void ViewCommands::toggleStructure() {
  EditorSettings* settings = appSettings();
  if (!startedUp() || !settings) return;
  settings->Flags3 ^= EditorSettings::kStructureView;
  frame_.updateStructurePanel();
}

void ViewCommands::toggleOpenDocuments() {
  EditorSettings* settings = appSettings();
  if (!startedUp() || !settings) return;
  settings->Flags3 ^= EditorSettings::kOpenDocumentsPane;
  frame_.updateOpenDocumentsPanel();
}

void ViewCommands::toggleStatusBar() {
  if (flip(&EditorSettings::Flags40, EditorSettings::kStatusBar)) frame_.applyViewSettings(0);
}

void ViewCommands::hideStatusBar() {
  if (EditorSettings* settings = appSettings()) {
    settings->Flags40 &= ~EditorSettings::kStatusBar;
    frame_.applyViewSettings(0);
  }
}

// ---- Folding and highlights ----

void ViewCommands::foldAllTopFolds() {
  foldAllIn(frame_.activeEditView(), -1, true, true);
}
void ViewCommands::foldAll() {
  foldAllIn(frame_.activeEditView(), -1, false, true);
}
void ViewCommands::unfoldAllTopFolds() {
  foldAllIn(frame_.activeEditView(), -1, true, false);
}
void ViewCommands::unfoldAll() {
  foldAllIn(frame_.activeEditView(), -1, false, false);
}

void ViewCommands::foldCurrentTop() {
  EditView* view = frame_.activeEditView();
  if (!view) return;
  const int fold = foldAtCaret(view);
  if (fold < 0) {
    frame_.playBeep();
    return;
  }
  foldOne(view, fold);
}

void ViewCommands::foldHere(QObject* sender) {
  EditView* view = frame_.activeEditView();
  if (!view || !sender) return;
  const int fold = foldAtCaret(view);
  if (sender == EditFoldFoldAllHere)
    foldAllIn(view, fold, false, true);
  else if (sender == EditFoldFoldTopsHere)
    foldAllIn(view, fold, true, true);
  else if (sender == EditFoldUnfoldAllHere)
    foldAllIn(view, fold, false, false);
  else if (sender == EditFoldUnfoldTopsHere)
    foldAllIn(view, fold, true, false);
}

void ViewCommands::clearHighlights() {
  if (EditView* view = frame_.activeEditView()) view->clearHighlight();
}

// ---- The status bar's fields and the splitters ----

void ViewCommands::statusFieldClicked(QObject* field) {
  const ViewParts parts = frame_.viewParts();
  if (field == parts.caretPosition) {
    frame_.goToLineFromStatusBar();
    return;
  }
  EditView* view = frame_.activeEditView();
  if (field == parts.insertMode && view) {
    view->setOverwriteMode(!view->overwriteMode());
    frame_.updateDocumentStatusPanels(0x8, true, false);
  }
}

void ViewCommands::rememberViewsSplit() {
  EditorSettings* settings = appSettings();
  const int percent = firstPanePercent(frame_.viewParts().viewsSplitter);
  if (startedUp() && settings && percent >= 0) settings->EditorSplitPositionV16 = percent;
}

void ViewCommands::rememberStructureSplit() {
  EditorSettings* settings = appSettings();
  const int percent = firstPanePercent(frame_.viewParts().structureSplitter);
  if (startedUp() && settings && percent >= 0) settings->StructureSplitPositionV16 = percent;
}
