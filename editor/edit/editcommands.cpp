// Undo and redo (with the whole-document copies that engine tools leave behind), Cut, Copy and
// Paste with their busy-clipboard retry, the ten numbered bookmarks, the Edit menu's state as it
// opens and the help of the selected text's commands: their items and what they do. And the
// editor's pop-up menu, the menu of both document views and both tab strips, and the generic
// pop-up menu of the other text controls as it opens.
#include "editor/edit/editcommands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTabBar>

#include <exception>
#include <string>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/errorreporters.h"
#include "app/filedialogs.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "core/pathprocessorw.h"
#include "document/document.h"
#include "document/documentlist.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabs.h"
#include "editor/editingcommands.h"
#include "editor/mainenginecalls.h"

namespace {

bool startedUp() {
  RuntimeState* state = appEngineState();
  return state && state->startupFinished.load();
}

// A document view or a memo: the controls whose own undo history the commands use.
bool hasUndoHistory(QObject* control) {
  return qobject_cast<EditView*>(control) || qobject_cast<QPlainTextEdit*>(control);
}

bool controlReadOnly(QObject* control) {
  if (auto* view = qobject_cast<EditView*>(control))
    return editIsReadOnly(view) || (view->editDocument() && view->editDocument()->readOnly());
  return editIsReadOnly(control);
}

std::u16string quotedOrElse(const Document* copy, const char16_t* otherwise) {
  if (copy && !copy->majorChangeName.isEmpty()) return u"\"" + copy->majorChangeName.toU16String() + u"\"?";
  return otherwise;
}

// The text of a failed step: the message of one of the program's exceptions, else none.
std::u16string failureText(const char16_t* what, std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const Exception& exception) {
    return std::u16string(what) + u" failed: " + exception.message();
  } catch (...) {
  }
  return std::u16string(what) + u" failed.";
}

constexpr const char16_t* kPasteTip =
    u"You've tried to paste from the clipboard but the clipboard contains no text.\n\n"
    u"If you're having clipboard problems then it may be due to the security software you are using. For "
    u"example, Webroot SecureAnywhere has been known to break copy & paste in some applications.\n\n"
    u"For more information, visit https://orvane.example/help/v18/clipboard_problems.htm";

// The document views claim the standard editing keys and Ctrl with a digit for themselves; Undo,
// Redo and the bookmarks are the window's commands there (Undo and Redo reach the tools' major
// changes), so their keys go to the window.
class WindowEditKeys : public QObject {
 public:
  WindowEditKeys(QObject* parent, std::function<QList<QAction*>()> items) : QObject(parent), items_(std::move(items)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride) return false;
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    for (QAction* item : items_()) {
      if (!item->isEnabled() || item->shortcut() != pressed) continue;
      event->ignore();
      return true;
    }
    return false;
  }

 private:
  std::function<QList<QAction*>()> items_;
};

}  // namespace

EditCommands::EditCommands(WindowFrame& frame) : CommandFamily(frame, "EditCommands") {}

// ---- Building the items ----

void EditCommands::makeItems() {
  // Undo and Redo: the Edit menu's items, the main toolbar's buttons and Redo's second key (an
  // item of the window's own, never shown in a menu).
  EditUndo = makeItem(Container::EditMenu, "EditUndo", tr("&Undo"), tr("Undo. (Ctrl+Z)"), QKeySequence(Qt::CTRL | Qt::Key_Z));
  connect(EditUndo, &QAction::triggered, this, &EditCommands::undo);
  EditRedo = makeItem(Container::EditMenu, "EditRedo", tr("&Redo"), tr("Redo. (Ctrl+Y)"), QKeySequence(Qt::CTRL | Qt::Key_Y));
  connect(EditRedo, &QAction::triggered, this, &EditCommands::redo);
  EditUndoBtn = makeItem(Container::MainToolbar, "EditUndoBtn", tr("Undo"), tr("Undo"));
  connect(EditUndoBtn, &QAction::triggered, this, &EditCommands::undo);
  EditRedoBtn = makeItem(Container::MainToolbar, "EditRedoBtn", tr("Redo"), tr("Redo"));
  connect(EditRedoBtn, &QAction::triggered, this, &EditCommands::redo);
  EditRedoHidden = makeItem(Container::Window, "EditRedoHidden", tr("Redo"), QString(),
                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
  EditRedoHidden->setStatusTip(tr("Redo. (Shift+Ctrl+Z)"));
  connect(EditRedoHidden, &QAction::triggered, this, &EditCommands::redo);
  // The major changes, below Redo.
  EditUndoLastMajorChange = makeItem(Container::EditMenu, "EditUndoLastMajorChange", tr("Undo Last Major Change/Last Tool"),
                                     tr("Undo the last major change; usually a change by a tool."));
  connect(EditUndoLastMajorChange, &QAction::triggered, this, &EditCommands::undoLastMajorChange);
  EditRedoLastMajorChange = makeItem(Container::EditMenu, "EditRedoLastMajorChange", tr("Redo Last Major Change/Last Tool"),
                                     tr("Redo the last major change; usually a change by a tool."));
  connect(EditRedoLastMajorChange, &QAction::triggered, this, &EditCommands::redoLastMajorChange);

  // The clipboard, after a separator. The Edit menu names the keys; the keys themselves belong to
  // the controls.
  EditCut = makeItem(Container::EditMenu, "EditCut", tr("Cu&t (Ctrl+X)"), tr("Cut (Ctrl+X)"));
  connect(EditCut, &QAction::triggered, this, [this] { cut(EditCut); });
  frame_.containerMenu(Container::EditMenu)->insertSeparator(EditCut);
  EditCopy = makeItem(Container::EditMenu, "EditCopy", tr("&Copy (Ctrl+C)"), tr("Copy (Ctrl+C)"));
  connect(EditCopy, &QAction::triggered, this, [this] { copy(EditCopy); });
  EditPaste = makeItem(Container::EditMenu, "EditPaste", tr("&Paste (Ctrl+V)"), tr("Paste (Ctrl+V)"));
  connect(EditPaste, &QAction::triggered, this, [this] { paste(EditPaste); });
  EditCutBtn = makeItem(Container::MainToolbar, "EditCutBtn", tr("Cut"), tr("Cut (Ctrl+X)"));
  connect(EditCutBtn, &QAction::triggered, this, [this] { cut(EditCutBtn); });
  EditCopyBtn = makeItem(Container::MainToolbar, "EditCopyBtn", tr("Copy"), tr("Copy (Ctrl+C)"));
  connect(EditCopyBtn, &QAction::triggered, this, [this] { copy(EditCopyBtn); });
  EditPasteBtn = makeItem(Container::MainToolbar, "EditPasteBtn", tr("Paste"), tr("Paste (Ctrl+V)"));
  connect(EditPasteBtn, &QAction::triggered, this, [this] { paste(EditPasteBtn); });
  QAction* hiddenCut = makeItem(Container::Window, "EditHiddenCut", tr("Hidden Cut with Shift+Del"), QString(),
                                QKeySequence(Qt::SHIFT | Qt::Key_Delete));
  connect(hiddenCut, &QAction::triggered, this, [this, hiddenCut] { cut(hiddenCut); });
  // The editor's pop-up menu (which puts them in its order when it is built).
  EditorPopupCut = makeItem(Container::EditorPopup, "EditorPopupCut", tr("Cu&t"));
  connect(EditorPopupCut, &QAction::triggered, this, [this] { cut(EditorPopupCut); });
  EditorPopupCopy = makeItem(Container::EditorPopup, "EditorPopupCopy", tr("&Copy"));
  connect(EditorPopupCopy, &QAction::triggered, this, [this] { copy(EditorPopupCopy); });
  EditorPopupPaste = makeItem(Container::EditorPopup, "EditorPopupPaste", tr("Paste"));
  connect(EditorPopupPaste, &QAction::triggered, this, [this] { paste(EditorPopupPaste); });
  // The generic pop-up menu of the other text controls: before Print, after a separator.
  QAction* genericCut = makeItem(Container::GenericPopup, "GenericMemoPopupCut", tr("Cut"));
  connect(genericCut, &QAction::triggered, this, [this, genericCut] { cut(genericCut); });
  QAction* genericCopy = makeItem(Container::GenericPopup, "GenericMemoPopupCopy", tr("Copy"));
  connect(genericCopy, &QAction::triggered, this, [this, genericCopy] { copy(genericCopy); });
  QAction* genericPaste = makeItem(Container::GenericPopup, "GenericMemoPopupPaste", tr("Paste"));
  connect(genericPaste, &QAction::triggered, this, [this, genericPaste] { paste(genericPaste); });
  QMenu* generic = frame_.containerMenu(Container::GenericPopup);
  generic->insertSeparator(generic->actions().value(generic->actions().indexOf(genericPaste) + 1));
  connect(generic, &QMenu::aboutToShow, this, &EditCommands::updateGenericPopupMenu);

  // The bookmark submenus: their items are made by the first idle pass. The Go to items show
  // which bookmarks are set while their menu is open; their keys stay with the command, which
  // does nothing for a bookmark that is not set.
  QMenu* editMenu = frame_.containerMenu(Container::EditMenu);
  EditToggleBookmark = new QMenu(tr("Toggle Bookmark"), editMenu);
  EditToggleBookmark->setObjectName(QStringLiteral("EditToggleBookmark"));
  frame_.place(Container::EditMenu, EditToggleBookmark->menuAction());
  connect(EditToggleBookmark, &QMenu::aboutToShow, this, [this] { updateBookmarkMenu(EditToggleBookmark, true); });
  EditGotoBookmark = new QMenu(tr("Go to Bookmark"), editMenu);
  EditGotoBookmark->setObjectName(QStringLiteral("EditGotoBookmark"));
  frame_.place(Container::EditMenu, EditGotoBookmark->menuAction());
  connect(EditGotoBookmark, &QMenu::aboutToShow, this, [this] { updateBookmarkMenu(EditGotoBookmark, false); });
  for (QMenu* menu : {EditGotoBookmark, frame_.containerMenu(Container::EditorPopup)})
    connect(menu, &QMenu::aboutToHide, this, [this] {
      for (QAction* item : EditGotoBookmark->actions()) item->setEnabled(true);
    });

  // The Edit menu's state, and the help of the selected text's commands (the editor pop-up's
  // Selection submenu takes the item when it is built).
  connect(editMenu, &QMenu::aboutToShow, this, &EditCommands::updateEditMenu);
  EditorPopupHelp = new QAction(tr("&Help"), frame_.frameWidget());
  EditorPopupHelp->setObjectName(QStringLiteral("EditorPopupHelp"));
  EditorPopupHelp->setToolTip(tr("Help with the selected text options."));
  EditorPopupHelp->setStatusTip(EditorPopupHelp->toolTip());
  connect(EditorPopupHelp, &QAction::triggered, this, &EditCommands::showSelectionHelp);
}

void EditCommands::connectViews(EditView* primary, EditView* secondary) {
  auto* keys = new WindowEditKeys(this, [this] {
    return QList<QAction*>{EditUndo, EditRedo, EditRedoHidden} + EditToggleBookmark->actions() +
           EditGotoBookmark->actions();
  });
  for (EditView* view : {primary, secondary}) {
    view->installEventFilter(keys);
    defineBookmarkMarkers(view);
  }
}

void EditCommands::updateItems(EditView* view, bool writable, bool elsewhere, Document* document) {
  const bool selection = view->hasSelectedText();
  bool pasteAllowed = elsewhere || pasteCheckCount < 3;
  if (!pasteAllowed && writable) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    pasteAllowed = data && data->hasText();
  }
  for (QAction* item : {EditPaste, EditPasteBtn}) item->setEnabled(pasteAllowed);
  for (QAction* item : {EditCut, EditCutBtn}) item->setEnabled((selection && writable) || elsewhere);
  for (QAction* item : {EditCopy, EditCopyBtn}) item->setEnabled(selection || elsewhere);
  EditorPopupCut->setEnabled(selection && writable);
  EditorPopupCopy->setEnabled(selection);
  bool canRedo = false;
  bool canUndo = false;
  if (view == frame_.activeEditView()) {
    canRedo = editCanRedo(view) || (document && document->redoCopy);
    canUndo = editCanUndo(view) || (document && document->undoCopy);
  } else {
    EditView* counted = view;
    if (frame_.refuseIfReadOnly(&counted, 0x1 | WindowFrame::kRefuseQuietly)) {
      canRedo = editCanRedo(counted);
      canUndo = editCanUndo(counted);
    }
  }
  for (QAction* item : {EditRedo, EditRedoBtn}) item->setEnabled(canRedo);
  for (QAction* item : {EditUndo, EditUndoBtn}) item->setEnabled(canUndo);
}

// ---- Undo and redo ----

void EditCommands::undo() {
  if (!startedUp()) return;
  QWidget* focused = frame_.frameWidget()->focusWidget();
  if (!focused) return;
  if (hasUndoHistory(focused)) {
    if (controlReadOnly(focused)) return;
    if (editCanUndo(focused)) {
      runGuardedEditStep(u"Undo", [focused] { editUndo(focused); });
      return;
    }
    Document* document = currentDocumentForEditing();
    if (!document || !document->undoCopy) return;
    const std::u16string content =
        u"Are you sure you want to undo " + quotedOrElse(document->undoCopy, u"the last major change or tool?");
    if (showMessageBox(frame_.frameWidget(), content.c_str(), u"Orvane: Undo?", mb::kQuestionBox,
                       u"Undo the last major change or tool?", nullptr) == mb::kIdYes)
      undoLastMajorChange();
    return;
  }
  // An editable combo box of exactly the plain class: its line edit undoes its own typing.
  auto* combo = qobject_cast<QComboBox*>(focused);
  if (!combo) combo = qobject_cast<QComboBox*>(focused->parentWidget());
  if (combo && combo->metaObject() == &QComboBox::staticMetaObject && combo->lineEdit())
    combo->lineEdit()->undo();
}

void EditCommands::redo() {
  if (!startedUp()) return;
  QWidget* focused = frame_.frameWidget()->focusWidget();
  if (!focused || !hasUndoHistory(focused) || controlReadOnly(focused)) return;
  if (editCanRedo(focused)) {
    // Guarded as Undo is: a failing step is told in the status bar, never left to the event loop.
    runGuardedEditStep(u"Redo", [focused] { editRedo(focused); });
    return;
  }
  Document* document = currentDocumentForEditing();
  if (!document || !document->redoCopy) return;
  const std::u16string content =
      u"Are you sure you want to redo " + quotedOrElse(document->redoCopy, u"the major change or tool?");
  if (showMessageBox(frame_.frameWidget(), content.c_str(), u"Orvane: Redo?", mb::kQuestionBox,
                     u"Redo the major change or tool?", nullptr) == mb::kIdYes)
    redoLastMajorChange();
}

bool EditCommands::runGuardedEditStep(const char16_t* what, const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (...) {
    frame_.setStatusBarText(failureText(what, std::current_exception()).c_str(), 18);
  }
  return false;
}

Document* EditCommands::currentDocumentForEditing() {
  QTabBar* tabs = frame_.currentTabs();
  if (!tabs) {
    reportFunctionError(0, u"getCurrentTabControl", u"retval is NULL");
    return nullptr;
  }
  if (tabs->currentIndex() < 0 && tabs->count() > 0) tabs->setCurrentIndex(0);
  return tabDocument(tabs, -1);
}

void EditCommands::undoLastMajorChange() { swapMajorChange(true); }
void EditCommands::redoLastMajorChange() { swapMajorChange(false); }

int EditCommands::swapMajorChange(bool undo) {
  const char16_t* function =
      undo ? u"TQELQEForm::EditUndoLastMajorChangeClick()" : u"TQELQEForm::EditRedoLastMajorChangeClick()";
  Document* live = currentDocumentForEditing();
  Document* restored = live ? (undo ? live->undoCopy : live->redoCopy) : nullptr;
  if (!restored) return 1;
  if (live->editDocument && live->editDocument->modified()) {
    MessageBoxRequest request;
    request.setFooterWarning(undo ? u"You will lose your changes if you undo." : u"You will lose your changes if you redo.",
                             0);
    const int answer =
        showMessageBox(frame_.frameWidget(),
                       undo ? u"You will lose your changes if you undo. Do you still want to undo?"
                            : u"You will lose your changes if you redo. Do you still want to redo?",
                       undo ? u"Orvane: Undo?" : u"Orvane: Redo?", mb::kQuestionBox,
                       undo ? u"Undo and lose changes?" : u"Redo and lose changes?", &request);
    if (answer != mb::kIdYes) return 2;
  }
  // The live document's place in the open documents.
  RuntimeState* state = appEngineState();
  AppOwnedList* documents = state ? state->openDocuments : nullptr;
  int slot = -1;
  for (uint32_t i = 0; documents && i < documents->inarray && slot < 0; ++i)
    if (documents->items[i] == live) slot = int(i);
  if (slot < 0) {
    reportFunctionError(0, function, u"could not get ficindex");
    return -1;
  }
  documents->items[slot] = restored;
  if (undo)
    restored->setMajorChangeRedoCopy(live);
  else
    restored->setMajorChangeUndoCopy(live, nullptr);
  restored->markSaved(false);
  if (DocumentTabs::updateForDocumentChange(state->tabSets, restored, live, documents, 10) < 0)
    reportFunctionError(0, function, u"tabinfoclass::UpdateForFileInfoChange() failed");
  frame_.selectTabWithIndex(nullptr, -1, 0);
  replaceDocumentListData(live, restored, 0);
  restored->updateDocumentType();
  restored->updateResultViews(2);
  // The tab stayed where it was, so its selection refreshed nothing: the status bar, the tab's
  // mark and the caption follow the restored object, which is always modified.
  if (restored->editDocument) frame_.documentModifiedChanged(restored->editDocument);
  return 0;
}

// ---- The clipboard ----
// ---- The clipboard ----

void EditCommands::cut(QObject* sender) { cutAttempt(sender, 0); }
void EditCommands::copy(QObject* sender) { copyAttempt(sender, 0); }
void EditCommands::paste(QObject* sender) { pasteAttempt(sender, 0); }

QObject* EditCommands::clipboardTarget(QObject* sender) {
  const QString name = sender ? sender->objectName() : QString();
  QMenu* generic = frame_.containerMenu(Container::GenericPopup);
  if (generic && name.startsWith(QLatin1String("GenericMemoPopup")))
    if (QObject* control = generic->property("popupControl").value<QObject*>()) return control;
  return activeWindowControl();
}

void EditCommands::runClipboardStep(QObject* sender, int attempt, void (EditCommands::*body)(QObject*, int),
                                    void (*step)(QObject*), QObject* target) {
  try {
    clipboardPort().run([step, target] { step(target); });
  } catch (...) {
    if (attempt < kClipboardRetries) {
      clipboardRetryPause();
      (this->*body)(sender, attempt + 1);
      return;
    }
    frame_.showMessage(u"Failed. The clipboard may be locked or temporarily unavailable. Please try again later.",
                       u"Error", 1, u"There's a problem with the clipboard.", nullptr);
  }
}

void EditCommands::cutAttempt(QObject* sender, int attempt) {
  if (!startedUp()) return;
  if (QObject* target = clipboardTarget(sender)) runClipboardStep(sender, attempt, &EditCommands::cutAttempt, editCut, target);
}

void EditCommands::copyAttempt(QObject* sender, int attempt) {
  if (!startedUp()) return;
  if (QObject* target = clipboardTarget(sender))
    runClipboardStep(sender, attempt, &EditCommands::copyAttempt, editCopy, target);
}

void EditCommands::pasteAttempt(QObject* sender, int attempt) {
  if (!startedUp() || !frame_.frameWidget()->isActiveWindow()) return;
  QObject* target = clipboardTarget(sender);
  if (!target) return;
  // The first three pastes of a run tell the user when there is no text to paste.
  if (pasteCheckCount <= 2) {
    if (!clipboardPort().holdsText()) {
      EditorSettings* settings = appSettings();
      if (settings) frame_.showTip(kPasteTip, &settings->TipFlags, 0x10000000);
    }
    ++pasteCheckCount;
  }
  runClipboardStep(sender, attempt, &EditCommands::pasteAttempt, editPaste, target);
}

// ---- Numbered bookmarks ----

EditDocument* EditCommands::bookmarkDocument() {
  EditView* view = frame_.activeEditView();
  auto* tabs = view ? qobject_cast<QTabBar*>(view->property("tag").value<QObject*>()) : nullptr;
  Document* document = tabs ? tabDocument(tabs, -1) : nullptr;
  return document ? document->editDocument : nullptr;
}

void EditCommands::toggleBookmark(int n) {
  if (unsigned(n) > 9) return;
  EditView* view = frame_.activeEditView();
  EditDocument* document = view ? view->editDocument() : nullptr;
  if (!document) return;
  if (setNumberedBookmark(document, n, view->cursorOffset())) frame_.setStatusBarText(u"Deleted old bookmark.", 0);
}

void EditCommands::goToBookmark(int n) {
  EditView* view = frame_.activeEditView();
  if (unsigned(n) > 9 || !view) return;
  const int offset = numberedBookmarkOffset(view->editDocument(), n);
  if (offset >= 0) editGoToOffset(view, offset, 2);
}

void EditCommands::updateBookmarkMenu(QMenu* menu, bool toggle) {
  if (!menu) return;
  EditDocument* document = bookmarkDocument();
  if (!document) return;
  for (QAction* item : menu->actions()) {
    bool ok = false;
    const int n = item->data().toInt(&ok);
    const bool set = ok && unsigned(n) <= 9 && numberedBookmarkOffset(document, n) >= 0;
    if (toggle) {
      item->setCheckable(true);
      item->setChecked(set);
    } else {
      item->setEnabled(set);
    }
  }
}

// ---- The Edit menu and the help ----

void EditCommands::updateEditMenu() {
  Document* document = currentDocumentForEditing();
  if (!document) return;
  const Document* undoCopy = document->undoCopy;
  EditUndoLastMajorChange->setEnabled(undoCopy != nullptr);
  EditUndoLastMajorChange->setText(undoCopy && !undoCopy->majorChangeName.isEmpty()
                                       ? tr("Undo ") + QString::fromStdU16String(undoCopy->majorChangeName.toU16String())
                                       : tr("Undo Major Change Or Tool"));
  const Document* redoCopy = document->redoCopy;
  EditRedoLastMajorChange->setEnabled(redoCopy != nullptr);
  EditRedoLastMajorChange->setText(redoCopy && !redoCopy->majorChangeName.isEmpty()
                                       ? tr("Redo ") + QString::fromStdU16String(redoCopy->majorChangeName.toU16String())
                                       : tr("Redo Major Change Or Tool"));
}

void EditCommands::showSelectionHelp() {
  engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpTopic, u"selected_text_processing.htm");
}

// ==== The editor pop-up menu ====
//
// It always works on the main window's active edit view. Before it opens, the link items show only
// on a web link and the other items are enabled by the view, the clipboard and the current
// document; "Open File" opens the file whose name is selected. Items of other commands (Validate,
// Reload, Save, Select All, Go to Line/Char...) are put in their places here; their own commands
// connect them. Items that stand for a command of the window trigger that command's item.

void EditCommands::makePopupMenu() {
  QWidget* window = frame_.frameWidget();
  QMenu* menu = frame_.containerMenu(Container::EditorPopup);
  // The standard order: the items other commands put in the menu are taken in their places.
  for (QAction* action : menu->actions()) menu->removeAction(action);
  // Another command's item of that name in its place (made here when there is none).
  auto other = [window](QMenu* parent, const char* name, const QString& caption,
                        const QString& hint = QString()) {
    QAction* action = window->findChild<QAction*>(QString::fromLatin1(name));
    if (!action) {
      action = parent->addAction(caption);
      action->setObjectName(QString::fromLatin1(name));
    } else {
      parent->addAction(action);
    }
    if (!hint.isEmpty()) action->setStatusTip(hint);
    return action;
  };
  // An item of the pop-up's own, with its hint in the status bar.
  auto own = [this](QMenu* parent, const char* name, const QString& caption,
                    const QString& hint = QString()) {
    QAction* action = makeMenuItem(parent, name, caption);
    if (!hint.isEmpty()) action->setStatusTip(hint);
    return action;
  };
  // An item that shows another menu's items.
  auto linked = [this, menu, &own](const char* name, const QString& caption, QMenu* target) {
    QAction* action = own(menu, name, caption);
    if (target) action->setMenu(mirrorMenu(target, menu, this));
    return action;
  };
  auto triggers = [](QAction* from, QAction* to) {
    if (from && to) connect(from, &QAction::triggered, to, &QAction::trigger);
  };
  auto separator = [menu] { menu->addSeparator(); };

  EditorPopupCopyLink = own(menu, "EditorPopupCopyLink", tr("Copy Link"),
                            tr("Copy the link under the cursor to the clipboard."));
  connect(EditorPopupCopyLink, &QAction::triggered, this,
          [this] { frame_.copyLinkAtCaret(frame_.activeEditView(), 0); });
  EditorPopupOpenLink =
      own(menu, "EditorPopupOpenLink", tr("Open Link"), tr("Open the link under the cursor."));
  connect(EditorPopupOpenLink, &QAction::triggered, this,
          [this] { frame_.openLinkAtCaret(frame_.activeEditView(), 0); });
  EditorPopupOpenLinkSep = menu->addSeparator();
  EditorPopupOpenLinkSep->setObjectName(QStringLiteral("EditorPopupOpenLinkSep"));
  popupValidate_ = other(menu, "EditorPopupValidate", tr("&Validate"));
  popupValidateWithWizard_ = other(menu, "EditorPopupValidateWithWizard", tr("Validate with Wi&zard"));
  separator();
  // Reload and Save run their commands through their own connections (made where the items are
  // made): a second connection to the File menu's item would run the command twice.
  other(menu, "EditorPopupReload", tr("&Reload"));
  popupSave_ = other(menu, "EditorPopupSave", tr("&Save"), tr("Save only the current document. (Ctrl+S)"));
  triggers(own(menu, "EditorPopupClose", tr("&Close")),
           window->findChild<QAction*>(QStringLiteral("FileClose")));
  separator();
  EditorPopupInsert =
      linked("EditorPopupInsert", tr("&Insert"), window->findChild<QMenu*>(QStringLiteral("TagsMenu")));
  separator();
  EditorPopupFoldSubmenu =
      linked("EditorPopupFoldSubmenu", tr("Fol&d"), window->findChild<QMenu*>(QStringLiteral("FoldSubmenu")));
  separator();
  EditorPopupSelection = own(menu, "EditorPopupSelection", tr("Selectio&n"));
  popupSelectAll_ = other(menu, "EditorPopupSelectAll", tr("Select All"));
  separator();
  linked("File2", tr("&File"), frame_.containerMenu(Container::FileMenu));
  linked("TBXSubmenuItem4", tr("Search"), frame_.containerMenu(Container::SearchMenu));
  linked("TBXSubmenuItem3", tr("View"), frame_.containerMenu(Container::ViewMenu));
  separator();
  menu->addAction(EditorPopupCut);
  menu->addAction(EditorPopupCopy);
  menu->addAction(EditorPopupPaste);
  separator();
  EditorPopupGotoBookmarkLink = linked("EditorPopupGotoBookmarkLink", tr("Goto &Bookmark"), EditGotoBookmark);
  EditorPopupToggleBookmarkLink =
      linked("EditorPopupToggleBookmarkLink", tr("&Toggle Bookmark"), EditToggleBookmark);
  separator();
  other(menu, "TBXItem5", tr("Go to Line/Char..."),
        tr("Enter a line and/or character position to go to. (Ctrl+G)"));

  // The Selection submenu: the selection tools, Open File and Help.
  auto* sub = new QMenu(menu);
  sub->setObjectName(QStringLiteral("EditorPopupSelectionMenu"));
  EditorPopupSelection->setMenu(sub);
  frame_.makeSelectionToolItems(sub);
  sub->addSeparator();
  QAction* openFile =
      own(sub, "EditorPopupOpenFile", tr("&Open File"), tr("Open selected filename in editor."));
  connect(openFile, &QAction::triggered, this, &EditCommands::openSelectedFileName);
  sub->addSeparator();
  sub->addAction(EditorPopupHelp);

  connect(menu, &QMenu::aboutToShow, this, &EditCommands::updatePopupMenu);

  // The Edit menu's Selection submenu shows the pop-up's Selection items.
  QMenu* editMenu = frame_.containerMenu(Container::EditMenu);
  if (editMenu && !editMenu->findChild<QMenu*>(QStringLiteral("EditSelection"))) {
    QMenu* mirror = mirrorMenu(sub, editMenu, this);
    mirror->setObjectName(QStringLiteral("EditSelection"));
    mirror->setTitle(tr("&Selection"));
    QAction* selectionItem = editMenu->addMenu(mirror);
    connect(editMenu, &QMenu::aboutToShow, this, [this, selectionItem] {
      EditView* view = frame_.activeEditView();
      selectionItem->setEnabled(view && view->selectionAvailable());
    });
  }
}

namespace {

// The control the generic pop-up menu was opened on, when it is an edit view or a memo.
QObject* genericPopupControl(QMenu* menu) {
  QObject* control = menu ? menu->property("popupControl").value<QObject*>() : nullptr;
  if (qobject_cast<EditView*>(control) || qobject_cast<QPlainTextEdit*>(control)) return control;
  return nullptr;
}

}  // namespace

void EditCommands::updateGenericPopupMenu() {
  QMenu* popup = frame_.containerMenu(Container::GenericPopup);
  QObject* control = genericPopupControl(popup);
  if (!control) return;
  // The menu works on the control it was opened on.
  if (auto* widget = qobject_cast<QWidget*>(control)) trySetActiveControl(frame_.frameWidget(), widget);
  const QList<QAction*> items = popup->actions();
  const auto item = [&items](const char* name) -> QAction* {
    for (QAction* action : items)
      if (action->objectName() == QLatin1String(name)) return action;
    return nullptr;
  };
  const auto set = [&](const char* name, bool visible, bool enabled) {
    if (QAction* action = item(name)) {
      action->setVisible(visible);
      action->setEnabled(enabled);
    }
  };
  frame_.updateGenericPopupToolItems(control);
  const bool readOnly = editIsReadOnly(control);
  const bool selection = editIsSelectionAvailable(control);
  const bool blank = editIsBlank(control);
  const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
  set("GenericMemoPopupPaste", true, !readOnly && clipboard && clipboard->hasText());
  set("GenericMemoPopupCut", true, !readOnly && selection);
  set("GenericMemoPopupCopy", true, selection);
  set("GenericMemoPopupSelectAll", true, !blank);
}

void EditCommands::updatePopupMenu() {
  EditView* view = frame_.activeEditView();
  if (!view) return;
  const bool link = frame_.hasLinkAtCaret(view);
  for (QAction* item : {EditorPopupCopyLink, EditorPopupOpenLink, EditorPopupOpenLinkSep})
    item->setVisible(link);
  const bool blank = editIsBlank(view);
  // A view is read-only by its own flag or by its document's.
  const bool readOnly = editIsReadOnly(view) || (view->editDocument() && view->editDocument()->readOnly());
  const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
  const bool clipboardText = clipboard && clipboard->hasText();
  Document* document = frame_.currentDocument();
  const bool editable = document && document->isEditable();
  popupSave_->setEnabled(editable);
  EditorPopupPaste->setEnabled(clipboardText && !readOnly);
  EditorPopupInsert->setEnabled(!readOnly);
  for (QAction* item : {popupSelectAll_, popupValidate_, popupValidateWithWizard_, EditorPopupFoldSubmenu,
                        EditorPopupGotoBookmarkLink, EditorPopupToggleBookmarkLink})
    item->setEnabled(!blank);
  EditToggleBookmark->setEnabled(!blank);
  EditGotoBookmark->setEnabled(!blank);
}

void EditCommands::openSelectedFileName() {
  EditView* view = frame_.activeEditView();
  std::u16string text = view ? editGetSelectedText(view) : std::u16string();
  // Only the first line of the selection names the file (documents here end lines in LF as well
  // as in CR LF).
  const size_t lineEnd = text.find_first_of(u"\r\n");
  if (lineEnd != std::u16string::npos) text.resize(lineEnd);
  Document* document = frame_.currentDocument();
  if (document && document->hasFilePath && !text.empty()) {
    StrStoreW resolved(u"");
    if (resolveRelativePath(resolved, document->filePath.c_str(), text.c_str(),
                            kPathSeparatorFile | kPathBaseIsDocument) >= 0 &&
        resolved.length > 0)
      text = resolved.toU16String();
  }
  if (text.empty()) return;
  frame_.openFileInNewTab(text);
}
