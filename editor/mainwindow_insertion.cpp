// Text insertion into the focused edit view, Repeat Last (F4), the Tags menu's items and their one
// command, the Edit menu's Advanced line commands with the document views' key bindings, and the
// guard through which the editing commands report what the edit layer raises.
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QWidgetAction>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <exception>

#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/entry.h"
#include "app/errorreporters.h"
#include "core/charclass.h"
#include "core/exceptions.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/insertermenus.h"
#include "editor/mainwindow.h"
#include "editor/tagsmenu.h"
#include "editor/textinsertion.h"

namespace {

constexpr uint32_t kRepeatLastTipBit = 0x4000000;
constexpr const char16_t* kRepeatLastTip =
    u"Did you know? You could have used F4.\n\nUse F4 to repeat the last text insertion, text selection, or text "
    u"sort command.";

void upperCase(std::u16string& text) { upperCaseText(text.data(), text.size()); }

}  // namespace

// ---- Inserting ----

int MainWindow::insertTextPair(const char16_t* start, const char16_t* end, const InserterItem* item, int options) {
  std::u16string first(start ? start : u"");
  std::u16string second(end ? end : u"");
  const EditorOptionsRecord* editorOptions = appEditorOptions();
  if (!(options & insert_options::kKeepCase) && editorOptions &&
      (editorOptions->Flags40 & EditorOptionsRecord::kUppercaseTags)) {
    upperCase(first);
    upperCase(second);
  }
  // Any edit view of the window with the focus: the document views, the scratch pads, the
  // structure and message views.
  auto* view = qobject_cast<EditView*>(focusWidget());
  if (!view || !view->editDocument()) return 0;
  if (view->editDocument()->readOnly()) {
    showMessage(u"Document is read only. Cannot insert text.", u"Orvane: Read Only", 1, u"Can't insert text.",
                nullptr);
    return 0;
  }
  insertTextPairInView(view, std::move(first), std::move(second), item, options);
  return 0;
}

bool MainWindow::isCurrentDocumentXhtml() {
  auto* tabs = qobject_cast<QTabBar*>(getCurrentTabControl());
  if (!tabs) {
    reportFunctionError(0, u"getCurrentTabControl", u"retval is NULL");
    return false;
  }
  if (tabs->count() > 0 && tabs->currentIndex() < 0) tabs->setCurrentIndex(0);
  Document* document = tabDocument(tabs, -1);
  return document && isXhtmlDoctype(document->editDocument);
}

// ---- Repeat Last ----

void MainWindow::rememberForRepeatLast(QObject* sender, int kind) {
  if (!sender || sender == primaryView || sender == secondaryView) return;
  if (sender == repeatLastItem.data() && !repeatLastTipOffered) {
    repeatLastTipOffered = true;
    if (EditorSettings* settings = appSettings()) showTip(kRepeatLastTip, &settings->TipFlags, kRepeatLastTipBit);
  }
  repeatLastKind = kind;
  repeatLastItem = sender;
}

void MainWindow::TagsRepeatLastClick(QObject*) {
  QObject* item = repeatLastItem.data();
  if (repeatLastKind < 0 || !item) {
    setStatusBarText(u"The repeat last text insertion command is not currently available.", 0x18);
    return;
  }
  if (EditorSettings* settings = appSettings()) settings->TipFlags &= ~kRepeatLastTipBit;
  auto* action = qobject_cast<QAction*>(item);
  if (repeatLastKind == 1) {
    // Only a plain menu item runs again: not a submenu's item nor a widget placed in a menu.
    if (action && !action->menu() && !qobject_cast<QWidgetAction*>(action)) action->trigger();
  } else if (repeatLastKind == 0) {
    if (action) ::runInserterItem(action);
  }
}

// ---- The Tags menu ----

void MainWindow::tagsItemClick(QObject* sender) {
  const TagsMenuRow* row = sender ? findTagsMenuRow(sender->objectName().toStdU16String()) : nullptr;
  if (!row) return;
  runCommandGuarded([&] {
    const TagsInsertion insertion = tagsInsertionFor(*row, row->xhtmlTest && isCurrentDocumentXhtml());
    for (const std::u16string& start : insertion.starts)
      insertTextPair(start.c_str(), insertion.end.c_str(), nullptr, insertion.options);
  });
  rememberForRepeatLast(sender);
}

void MainWindow::buildTagsMenu(QMenu* tags) {
  std::vector<QMenu*> menus{tags};
  for (const TagsMenuRow& row : tagsMenuRows()) {
    QMenu* menu = menus.back();
    const QString name = QString::fromLatin1(row.name);
    const QString hint = QString::fromUtf8(row.hint);
    switch (row.kind) {
      case TagsRowKind::Separator: menu->addSeparator(); continue;
      case TagsRowKind::End:
        if (menus.size() > 1) menus.pop_back();
        continue;
      case TagsRowKind::Submenu: {
        auto* submenu = new QMenu(tr(row.caption), this);
        submenu->setObjectName(name);
        submenu->setToolTipsVisible(true);
        if (!hint.isEmpty()) submenu->menuAction()->setStatusTip(hint);
        menu->addMenu(submenu);
        menus.push_back(submenu);
        continue;
      }
      default: break;
    }
    QAction* item = nullptr;
    if (row.kind == TagsRowKind::Placeholder && name == QLatin1String("TagsInsertTimeDateSubmenu")) {
      // The time and date items come with their own commands; the submenu holds its place.
      auto* submenu = new QMenu(tr(row.caption), this);
      submenu->setObjectName(name);
      menu->addMenu(submenu);
      item = submenu->menuAction();
    } else {
      item = new QAction(tr(row.caption), this);
      // Invisible items live on the window, where their shortcuts work without a menu entry.
      if (row.visible)
        menu->addAction(item);
      else
        addAction(item);
    }
    item->setObjectName(name);
    if (*row.shortcut) item->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
    if (!hint.isEmpty()) {
      item->setToolTip(hint);
      item->setStatusTip(hint);
    }
    commandItems_.insert(name, item);
    switch (row.kind) {
      case TagsRowKind::Text:
      case TagsRowKind::Declaration:
        connect(item, &QAction::triggered, this, [this, item] { tagsItemClick(item); });
        break;
      case TagsRowKind::Command:
        connect(item, &QAction::triggered, this, [this, item] { runCommandGuarded([&] { TagsRepeatLastClick(item); }); });
        break;
      default: break;  // placed here, connected by its own command family
    }
  }
}

// ---- Line commands ----

namespace {

// The focused control when it is an edit view showing a document.
EditView* focusedDocumentView(QWidget* window) {
  auto* view = qobject_cast<EditView*>(window->focusWidget());
  return view && view->editDocument() ? view : nullptr;
}

void runViewCommand(QWidget* window, int message) {
  if (EditView* view = focusedDocumentView(window)) view->SendScintilla(static_cast<unsigned>(message));
}

// The document views' own key bindings: a command's key (0 clears it), and keys the menus use,
// taken from whatever editor command holds them so that the menu's command runs.
void setCommandKey(EditView* view, QsciCommand::Command command, int key, int alternate = -1) {
  if (QsciCommand* bound = view->standardCommands()->find(command)) {
    bound->setKey(key);
    if (alternate >= 0) bound->setAlternateKey(alternate);
  }
}

void releaseKey(EditView* view, int key) {
  for (QsciCommand* command : view->standardCommands()->commands()) {
    if (command->key() == key) command->setKey(0);
    if (command->alternateKey() == key) command->setAlternateKey(0);
  }
}

}  // namespace

void MainWindow::EditDeleteLineClick() { runViewCommand(this, QsciScintillaBase::SCI_LINEDELETE); }
void MainWindow::EditDeleteToEndOfLineClick() { runViewCommand(this, QsciScintillaBase::SCI_DELLINERIGHT); }
void MainWindow::EditDeleteWordToLeftClick() { runViewCommand(this, QsciScintillaBase::SCI_DELWORDLEFT); }
void MainWindow::EditDeleteWordToRightClick() { runViewCommand(this, QsciScintillaBase::SCI_DELWORDRIGHT); }

void MainWindow::EditHiddenShiftPlusEnterClick() {
  if (EditView* view = focusedDocumentView(this)) view->invokeCommand(EditView::Command::NewLine);
}

void MainWindow::EditDuplicateLineClick() {
  EditView* view = focusedDocumentView(this);
  if (!view) return;
  EditDocument* document = view->editDocument();
  // The document's insert writes even to a read-only document; the editor refuses there.
  if (document->readOnly()) return;
  const int line = editGetCursorPos(view).line;
  const std::u16string text = document->lineText(line);
  static constexpr const char16_t* kBreaks[] = {u"\r\n", u"\r", u"\n"};
  const long mode = document->send(QsciScintillaBase::SCI_GETEOLMODE);
  document->beginCompoundEdit();
  try {
    document->insert(editGetLineStart(document, line), text + kBreaks[mode >= 0 && mode <= 2 ? mode : 0]);
  } catch (...) {
    document->endCompoundEdit();
    throw;
  }
  document->endCompoundEdit();
}

void MainWindow::setUpLineCommands() {
  QMenu* advanced = EditMenu->findChild<QMenu*>(QStringLiteral("EditAdvanced"));
  if (!advanced) {
    advanced = EditMenu->addMenu(tr("&Advanced"));
    advanced->setObjectName(QStringLiteral("EditAdvanced"));
  }
  struct LineItem {
    const char* name;
    const char* caption;
    QKeySequence keys;
    void (MainWindow::*command)();
    bool visible;
  };
  const LineItem items[] = {
      {"EditDeleteLine", "Delete Entire Line", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Y),
       &MainWindow::EditDeleteLineClick, true},
      {"EditDeleteToEndOfLine", "Delete to End of Line", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete),
       &MainWindow::EditDeleteToEndOfLineClick, true},
      {"EditDeleteWordToLeft", "Delete Word to Left", QKeySequence(Qt::CTRL | Qt::Key_Backspace),
       &MainWindow::EditDeleteWordToLeftClick, true},
      {"EditDeleteWordToRight", "Delete Word to Right", QKeySequence(Qt::CTRL | Qt::Key_Delete),
       &MainWindow::EditDeleteWordToRightClick, true},
      {"EditDuplicateLine", "Duplicate Line", QKeySequence(Qt::CTRL | Qt::Key_D), &MainWindow::EditDuplicateLineClick,
       true},
      {"EditHiddenShiftPlusEnter", "Hidden Shift+Enter", QKeySequence(Qt::SHIFT | Qt::Key_Return),
       &MainWindow::EditHiddenShiftPlusEnterClick, false},
  };
  for (const LineItem& line : items) {
    auto* item = new QAction(tr(line.caption), this);
    item->setObjectName(QString::fromLatin1(line.name));
    item->setShortcut(line.keys);
    if (line.visible)
      advanced->addAction(item);
    else
      addAction(item);
    const auto command = line.command;
    connect(item, &QAction::triggered, this, [this, command] { runCommandGuarded([&] { (this->*command)(); }); });
  }
  if (QAction* duplicate = findChild<QAction*>(QStringLiteral("EditDuplicateLine"))) {
    duplicate->setToolTip(tr("Duplicate the current line."));
    duplicate->setStatusTip(duplicate->toolTip());
  }
  // The editor's own keys that the menus use (lower and upper case, line delete, selection
  // duplicate, line copy) give way to the menus' commands in both document views.
  for (EditView* view : {primaryView, secondaryView}) {
    if (!view) continue;
    for (QKeyCombination key : {Qt::CTRL | Qt::Key_U, Qt::CTRL | Qt::SHIFT | Qt::Key_U, Qt::CTRL | Qt::SHIFT | Qt::Key_L,
                                Qt::CTRL | Qt::Key_D, Qt::CTRL | Qt::SHIFT | Qt::Key_T})
      releaseKey(view, key.toCombined());
    setCommandKey(view, QsciCommand::Backtab, (Qt::SHIFT | Qt::Key_Tab).toCombined(),
                  (Qt::CTRL | Qt::SHIFT | Qt::Key_U).toCombined());
  }
  if (primaryView) {
    setCommandKey(primaryView, QsciCommand::LineDelete, (Qt::CTRL | Qt::SHIFT | Qt::Key_Y).toCombined());
    setCommandKey(primaryView, QsciCommand::Redo, (Qt::CTRL | Qt::Key_Y).toCombined());
  }
}

// ---- The guard ----

