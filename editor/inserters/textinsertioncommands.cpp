// Text insertion into the focused edit view, Repeat Last (F4), the Tags menu's items and their one
// command, and the Edit menu's Advanced line commands with the document views' key bindings.
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QTabBar>
#include <QWidgetAction>
#include <vector>

#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/errorreporters.h"
#include "core/charclass.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/insertermenus.h"
#include "editor/inserters/insertercommands.h"
#include "editor/tagsmenu.h"
#include "editor/textinsertion.h"

namespace {

constexpr uint32_t kRepeatLastTipBit = 0x4000000;
constexpr const char16_t* kRepeatLastTip =
    u"Did you know? You could have used F4.\n\nUse F4 to repeat the last text insertion, text selection, or "
    u"text "
    u"sort command.";

void upperCase(std::u16string& text) {
  upperCaseText(text.data(), text.size());
}

}  // namespace

// ---- Inserting ----

int InserterCommands::insertText(const char16_t* start, const char16_t* end, const InserterItem* item,
                                 int options) {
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
  auto* view = qobject_cast<EditView*>(frame_.frameWidget()->focusWidget());
  if (!view || !view->editDocument()) return 0;
  if (view->editDocument()->readOnly()) {
    frame_.showMessage(u"Document is read only. Cannot insert text.", u"Orvane: Read Only", 1,
                       u"Can't insert text.", nullptr);
    return 0;
  }
  insertTextPairInView(view, std::move(first), std::move(second), item, options);
  return 0;
}

bool InserterCommands::isCurrentDocumentXhtml() {
  QTabBar* tabs = frame_.currentTabs();
  if (!tabs) {
    reportFunctionError(0, u"getCurrentTabControl", u"retval is NULL");
    return false;
  }
  if (tabs->count() > 0 && tabs->currentIndex() < 0) tabs->setCurrentIndex(0);
  Document* document = tabDocument(tabs, -1);
  return document && isXhtmlDoctype(document->editDocument);
}

// ---- Repeat Last ----

void InserterCommands::rememberForRepeatLast(QObject* sender, int kind) {
  if (!sender || sender == frame_.documentView(1) || sender == frame_.documentView(2)) return;
  if (sender == repeatLastItem.data() && !repeatLastTipOffered) {
    repeatLastTipOffered = true;
    if (EditorSettings* settings = appSettings())
      frame_.showTip(kRepeatLastTip, &settings->TipFlags, kRepeatLastTipBit);
  }
  repeatLastKind = kind;
  repeatLastItem = sender;
}

void InserterCommands::repeatLast() {
  QObject* item = repeatLastItem.data();
  if (repeatLastKind < 0 || !item) {
    frame_.setStatusBarText(u"The repeat last text insertion command is not currently available.", 0x18);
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

void InserterCommands::insertTagsItem(const TagsMenuRow& row, QObject* item) {
  runCommandGuarded([&] {
    const TagsInsertion insertion = tagsInsertionFor(row, row.xhtmlTest && isCurrentDocumentXhtml());
    for (const std::u16string& start : insertion.starts)
      frame_.insertTextPair(start.c_str(), insertion.end.c_str(), nullptr, insertion.options);
  });
  rememberForRepeatLast(item);
}

void InserterCommands::makeTagsMenu(QMenu* tags) {
  QWidget* window = frame_.frameWidget();
  std::vector<QMenu*> menus{tags};
  for (const TagsMenuRow& row : tagsMenuRows()) {
    QMenu* menu = menus.back();
    const QString name = QString::fromLatin1(row.name);
    const QString hint = QString::fromUtf8(row.hint);
    switch (row.kind) {
      case TagsRowKind::Separator:
        menu->addSeparator();
        continue;
      case TagsRowKind::End:
        if (menus.size() > 1) menus.pop_back();
        continue;
      case TagsRowKind::Submenu: {
        auto* submenu = new QMenu(tr(row.caption), window);
        submenu->setObjectName(name);
        submenu->setToolTipsVisible(true);
        if (!hint.isEmpty()) submenu->menuAction()->setStatusTip(hint);
        menu->addMenu(submenu);
        menus.push_back(submenu);
        continue;
      }
      default:
        break;
    }
    QAction* item = nullptr;
    if (row.kind == TagsRowKind::Placeholder && name == QLatin1String("TagsInsertTimeDateSubmenu")) {
      // The time and date items come with their own commands; the submenu holds its place.
      TagsInsertTimeDateSubmenu = new QMenu(tr(row.caption), window);
      TagsInsertTimeDateSubmenu->setObjectName(name);
      menu->addMenu(TagsInsertTimeDateSubmenu);
      item = TagsInsertTimeDateSubmenu->menuAction();
    } else {
      item = new QAction(tr(row.caption), window);
      // Invisible items live on the window, where their shortcuts work without a menu entry.
      if (row.visible)
        menu->addAction(item);
      else
        frame_.place(Container::Window, item);
    }
    item->setObjectName(name);
    if (*row.shortcut) item->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
    if (!hint.isEmpty()) {
      item->setToolTip(hint);
      item->setStatusTip(hint);
    }
    switch (row.kind) {
      case TagsRowKind::Text:
      case TagsRowKind::Declaration:
        connect(item, &QAction::triggered, this, [this, &row, item] { insertTagsItem(row, item); });
        break;
      case TagsRowKind::Command:
        connect(item, &QAction::triggered, this, [this] { runCommandGuarded([&] { repeatLast(); }); });
        break;
      default:
        break;  // placed here, connected by its own command
    }
    // The items others work on.
    if (name == QLatin1String("TagsInsertAutoEndTag"))
      TagsInsertAutoEndTag = item;
    else if (name == QLatin1String("TagsColor"))
      TagsColor = item;
    else if (name == QLatin1String("TagsComment"))
      TagsComment = item;
    else if (name == QLatin1String("TagsTextSTRONG"))
      TagsTextSTRONG = item;
    else if (name == QLatin1String("TagsTextEM"))
      TagsTextEM = item;
    else if (name == QLatin1String("TagsBold"))
      TagsBold = item;
    else if (name == QLatin1String("TagsItalic"))
      TagsItalic = item;
  }
}

void InserterCommands::useStrongEmphasisKeys(bool strong) {
  TagsTextSTRONG->setShortcut(strong ? QKeySequence(Qt::CTRL | Qt::Key_B) : QKeySequence());
  TagsTextEM->setShortcut(strong ? QKeySequence(Qt::CTRL | Qt::Key_I) : QKeySequence());
  TagsBold->setShortcut(strong ? QKeySequence() : QKeySequence(Qt::CTRL | Qt::Key_B));
  TagsItalic->setShortcut(strong ? QKeySequence() : QKeySequence(Qt::CTRL | Qt::Key_I));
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

void InserterCommands::deleteLine() {
  runViewCommand(frame_.frameWidget(), QsciScintillaBase::SCI_LINEDELETE);
}

void InserterCommands::deleteToEndOfLine() {
  runViewCommand(frame_.frameWidget(), QsciScintillaBase::SCI_DELLINERIGHT);
}

void InserterCommands::deleteWordToLeft() {
  runViewCommand(frame_.frameWidget(), QsciScintillaBase::SCI_DELWORDLEFT);
}

void InserterCommands::deleteWordToRight() {
  runViewCommand(frame_.frameWidget(), QsciScintillaBase::SCI_DELWORDRIGHT);
}

void InserterCommands::newLine() {
  if (EditView* view = focusedDocumentView(frame_.frameWidget()))
    view->invokeCommand(EditView::Command::NewLine);
}

void InserterCommands::duplicateLine() {
  EditView* view = focusedDocumentView(frame_.frameWidget());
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

void InserterCommands::makeLineItems() {
  QMenu* editMenu = frame_.containerMenu(Container::EditMenu);
  QMenu* advanced = editMenu->findChild<QMenu*>(QStringLiteral("EditAdvanced"));
  if (!advanced) {
    advanced = editMenu->addMenu(tr("&Advanced"));
    advanced->setObjectName(QStringLiteral("EditAdvanced"));
  }
  // A line command's item in the Advanced submenu, or (hidden) on the window for its key alone.
  auto item = [this, advanced](const char* name, const char* caption, const QKeySequence& keys, bool visible,
                               void (InserterCommands::*command)()) {
    QAction* line = visible ? makeMenuItem(advanced, name, tr(caption), QString(), keys)
                            : makeItem(Container::Window, name, tr(caption), QString(), keys);
    connect(line, &QAction::triggered, this,
            [this, command] { runCommandGuarded([&] { (this->*command)(); }); });
    return line;
  };
  item("EditDeleteLine", "Delete Entire Line", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Y), true,
       &InserterCommands::deleteLine);
  item("EditDeleteToEndOfLine", "Delete to End of Line", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete),
       true, &InserterCommands::deleteToEndOfLine);
  item("EditDeleteWordToLeft", "Delete Word to Left", QKeySequence(Qt::CTRL | Qt::Key_Backspace), true,
       &InserterCommands::deleteWordToLeft);
  item("EditDeleteWordToRight", "Delete Word to Right", QKeySequence(Qt::CTRL | Qt::Key_Delete), true,
       &InserterCommands::deleteWordToRight);
  QAction* duplicate = item("EditDuplicateLine", "Duplicate Line", QKeySequence(Qt::CTRL | Qt::Key_D), true,
                            &InserterCommands::duplicateLine);
  duplicate->setToolTip(tr("Duplicate the current line."));
  duplicate->setStatusTip(duplicate->toolTip());
  item("EditHiddenShiftPlusEnter", "Hidden Shift+Enter", QKeySequence(Qt::SHIFT | Qt::Key_Return), false,
       &InserterCommands::newLine);
  // The editor's own keys that the menus use (lower and upper case, line delete, selection
  // duplicate, line copy) give way to the menus' commands in both document views.
  EditView* primary = frame_.documentView(1);
  for (EditView* view : {primary, frame_.documentView(2)}) {
    if (!view) continue;
    for (QKeyCombination key :
         {Qt::CTRL | Qt::Key_U, Qt::CTRL | Qt::SHIFT | Qt::Key_U, Qt::CTRL | Qt::SHIFT | Qt::Key_L,
          Qt::CTRL | Qt::Key_D, Qt::CTRL | Qt::SHIFT | Qt::Key_T})
      releaseKey(view, key.toCombined());
    setCommandKey(view, QsciCommand::Backtab, (Qt::SHIFT | Qt::Key_Tab).toCombined(),
                  (Qt::CTRL | Qt::SHIFT | Qt::Key_U).toCombined());
  }
  if (primary) {
    setCommandKey(primary, QsciCommand::LineDelete, (Qt::CTRL | Qt::SHIFT | Qt::Key_Y).toCombined());
    setCommandKey(primary, QsciCommand::Redo, (Qt::CTRL | Qt::Key_Y).toCombined());
  }
}
