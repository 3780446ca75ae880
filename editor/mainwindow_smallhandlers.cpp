// Small handlers of the main window: the word-wrap and wrap-at-margin toggles, all gutter bars at
// once, the developer-only submenu's item, the document views' Tab and indent commands while text
// is selected, and the toolbar buttons that offer a main-menu command (they run that command and
// follow its enabled state).
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "document/editview.h"
#include "editor/indentcommands.h"
#include "editor/files/savecommands.h"
#include "editor/mainwindow.h"
#include "editor/selection/selectioncommands.h"
#include "editor/tools/toolcommands.h"
#include "editor/selectiontools.h"

namespace {

constexpr uint32_t kWordWrap = EditorSettings::kWordWrap;          // Flags40
constexpr uint32_t kWrapAtMargin = EditorSettings::kWrapAtMargin;  // Flags40
constexpr uint32_t kLineNumbers = 0x80;                            // Flags40
constexpr uint32_t kUseTabCharacter = EditorSettings::kUseTabCharacter;  // Flags40
constexpr uint32_t kSmartIndent = EditorSettings::kSmartIndent;    // Flags4

bool startedUp() {
  RuntimeState* state = appEngineState();
  return state && state->startupFinished.load();
}

// A toolbar button for a main-menu command: it runs the command and is enabled with it.
QAction* commandCopy(QObject* owner, const char* name, QAction* source, const QString& caption) {
  auto* copy = new QAction(source ? source->icon() : QIcon(), caption, owner);
  copy->setObjectName(QString::fromLatin1(name));
  if (source) {
    copy->setEnabled(source->isEnabled());
    QObject::connect(source, &QAction::enabledChanged, copy, &QAction::setEnabled);
    QObject::connect(copy, &QAction::triggered, source, &QAction::trigger);
  }
  return copy;
}

}  // namespace

void MainWindow::setUpSmallHandlers() {
  auto named = [this](const char* name) { return findChild<QAction*>(QString::fromLatin1(name)); };
  auto checkable = [this](QMenu* menu, const char* name, const QString& caption, const QString& hint) {
    auto* item = new QAction(caption, menu);
    item->setObjectName(QString::fromLatin1(name));
    item->setCheckable(true);
    item->setToolTip(hint);
    item->setStatusTip(hint);
    menu->addAction(item);
    return item;
  };

  // Word wrap: the Options menu's items, the View menu's and the Editor toolbar's button.
  OptionsMenu->addSeparator();
  QAction* wrap = checkable(OptionsMenu, "OptionsWordWrap", tr("&Word Wrap"), tr("Toggle word wrap."));
  QAction* atMargin = checkable(OptionsMenu, "OptionsWrapAtMargin", tr("Wrap at Right &Margin Line"),
                                tr("Wrap lines at the right margin line instead of the window's edge."));
  for (QAction* item : {wrap, named("ViewWordWrap"), commandItem("OptionsWordWrapBtn")})
    if (item) connect(item, &QAction::triggered, this, [this] { OptionsWordWrapClick(); });
  if (QAction* viewAtMargin = named("ViewWordWrapAtMargin")) {
    viewAtMargin->setText(tr("Wrap at Right &Margin Line"));
    viewAtMargin->setToolTip(atMargin->toolTip());
    viewAtMargin->setStatusTip(atMargin->toolTip());
  }
  for (QAction* item : {atMargin, named("ViewWordWrapAtMargin")})
    if (item) connect(item, &QAction::triggered, this, [this] { OptionsWrapAtMarginClick(); });
  if (QAction* button = commandItem("OptionsWordWrapBtn")) button->setText(tr("Toggle Word Wrap"));

  // The View menu's Gutter Bars submenu: the three bars, then all of them at once.
  QAction* lineNumbers = named("ViewLineNumbers");
  if (QMenu* editor = findChild<QMenu*>(QStringLiteral("ViewEditorSubmenu")); editor && lineNumbers) {
    auto* bars = new QMenu(tr("&Gutter Bars"), editor);
    bars->setObjectName(QStringLiteral("ViewGutterBars"));
    editor->insertMenu(lineNumbers, bars);
    for (const char* name : {"ViewLineNumbers", "ViewBookmarkGutter", "ViewFoldBar"}) {
      if (QAction* bar = named(name)) {
        editor->removeAction(bar);
        bars->addAction(bar);
      }
    }
    bars->addSeparator();
    auto* all = new QAction(tr("&All"), bars);
    all->setObjectName(QStringLiteral("ViewAllGutterBars"));
    all->setToolTip(tr("Show the bookmark gutter, the code folding bar and the line numbers."));
    all->setStatusTip(all->toolTip());
    bars->addAction(all);
    connect(all, &QAction::triggered, this, [this] { ViewAllGutterBarsClick(); });
  }

  // The developer-only submenu (hidden).
  auto* something = new QAction(QStringLiteral("Process Something"), OstrelSubmenu);
  something->setObjectName(QStringLiteral("OstrelProcessSomething"));
  OstrelSubmenu->addAction(something);
  connect(something, &QAction::triggered, this, [this] { OstrelProcessSomethingClick(); });

  // The File toolbar's Close and Print, at their places among the file commands' buttons; the
  // Editor toolbar's small Close first.
  QAction* close = commandCopy(fileToolbar, "FileCloseBtn", save_->FileClose, tr("Close"));
  if (close->icon().isNull()) close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
  place(Container::FileToolbar, close);
  place(Container::FileToolbar, commandCopy(fileToolbar, "FilePrintSubmenuBtn", tools_->printItem, tr("Print")));
  QAction* smallClose = commandCopy(editorToolbar, "FileCloseSmallBtn", save_->FileClose, tr("Close"));
  smallClose->setIcon(close->icon());
  editorToolbar->insertAction(editorToolbar->actions().value(0), smallClose);
}

void MainWindow::OptionsWordWrapClick() {
  EditorSettings* settings = appSettings();
  if (settings && startedUp()) {
    settings->Flags40 ^= kWordWrap;
    updateViewToggleChecks();
    applyViewSettings(0);
  } else {
    // Nothing changes before start-up: the item that was clicked shows the setting again.
    updateViewToggleChecks();
  }
}

void MainWindow::OptionsWrapAtMarginClick() {
  EditorSettings* settings = appSettings();
  if (settings && startedUp()) {
    settings->Flags40 ^= kWrapAtMargin;
    if ((settings->Flags40 & kWrapAtMargin) && !(settings->Flags40 & kWordWrap)) {
      settings->Flags40 |= kWordWrap;
      setStatusBarText(u"Turning on word wrap too.", 0);
    }
    updateViewToggleChecks();
    applyViewSettings(0);
  } else {
    updateViewToggleChecks();
  }
}

void MainWindow::ViewAllGutterBarsClick() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags4 |= EditorSettings::kFoldBar | EditorSettings::kBookmarkGutter;
  settings->Flags40 |= kLineNumbers;
  applyViewSettings(4);
}

// The developer-only submenu is hidden and disabled: its item has no work.
void MainWindow::OstrelProcessSomethingClick() {}

bool MainWindow::viewBeforeCommand(EditView* view, QKeyEvent* event) {
  if (!view || !event || view->isListActive()) return false;
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  // The desktop delivers Shift+Tab as Backtab: the view's unindent.
  if (event->key() == Qt::Key_Tab) return runIndentCommand(view, IndentCommand::Tab, shift);
  if (event->key() == Qt::Key_Backtab) return runIndentCommand(view, IndentCommand::Unindent, shift);
  return false;
}

bool MainWindow::runIndentCommand(EditView* view, IndentCommand command, bool shift) {
  if (!view) return false;
  const EditorSettings* settings = appSettings();
  const bool useTab = settings && (settings->Flags40 & kUseTabCharacter);
  const bool smart = settings && (settings->Flags4 & kSmartIndent);
  const IndentAction action = routeIndentCommand(command, view->hasSelectedText(), useTab, smart, shift);
  switch (action) {
    case IndentAction::ViewOwn:
      return false;
    case IndentAction::TabEachLine:
      selection_->processLineBlock(view, u"\t", LineBlockPrefix);
      return true;
    case IndentAction::Indent:
    case IndentAction::IndentToPrevious:
    case IndentAction::Unindent:
    case IndentAction::UnindentToPrevious: {
      const bool indent = action == IndentAction::Indent || action == IndentAction::IndentToPrevious;
      const bool toPrevious = action == IndentAction::IndentToPrevious || action == IndentAction::UnindentToPrevious;
      runCommandGuarded([&] { selection_->shiftSelectedLines(view, indent, toPrevious); });
      return true;
    }
  }
  return false;
}
