// Undo and redo (with the whole-document copies that engine tools leave behind), Cut, Copy and
// Paste with their busy-clipboard retry, the ten numbered bookmarks, the Edit menu's state, the
// focus of the two document views and the modified state of the active document.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/errorreporters.h"
#include "app/filedialogs.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "document/document.h"
#include "document/documentlist.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabs.h"
#include "editor/editingcommands.h"
#include "editor/mainenginecalls.h"
#include "editor/mainwindow.h"

namespace {

bool startedUp() {
  RuntimeState* state = appEngineState();
  return state && state->startupFinished.load();
}

bool mayAct() { return editorApplication && programMayAct(); }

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

// ---- Wiring ----

void MainWindow::setUpEditingCommands() {
  auto hint = [](QAction* item, const QString& text) {
    if (!item) return;
    item->setToolTip(text);
    item->setStatusTip(text);
  };
  auto onClick = [this](QAction* item, void (MainWindow::*handler)(QObject*)) {
    if (item) connect(item, &QAction::triggered, this, [this, item, handler] { (this->*handler)(item); });
  };
  // Undo and redo.
  QAction* undo = commandItem("EditUndo");
  QAction* redo = commandItem("EditRedo");
  undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  redo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
  hint(undo, tr("Undo. (Ctrl+Z)"));
  hint(redo, tr("Redo. (Ctrl+Y)"));
  hint(commandItem("EditUndoBtn"), tr("Undo"));
  hint(commandItem("EditRedoBtn"), tr("Redo"));
  // Redo's second key; the item is the window's own, never shown in a menu.
  auto* redoHidden = new QAction(tr("Redo"), this);
  redoHidden->setObjectName(QStringLiteral("EditRedoHidden"));
  redoHidden->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
  redoHidden->setStatusTip(tr("Redo. (Shift+Ctrl+Z)"));
  addAction(redoHidden);
  for (QAction* item : {undo, commandItem("EditUndoBtn")}) onClick(item, &MainWindow::EditUndoClick);
  for (QAction* item : {redo, redoHidden, commandItem("EditRedoBtn")}) onClick(item, &MainWindow::EditRedoClick);
  QAction* afterRedo = nullptr;
  const QList<QAction*> editItems = EditMenu->actions();
  const int redoAt = editItems.indexOf(redo);
  if (redoAt >= 0 && redoAt + 1 < editItems.size()) afterRedo = editItems.at(redoAt + 1);
  EditUndoLastMajorChange = new QAction(tr("Undo Last Major Change/Last Tool"), this);
  EditUndoLastMajorChange->setObjectName(QStringLiteral("EditUndoLastMajorChange"));
  hint(EditUndoLastMajorChange, tr("Undo the last major change; usually a change by a tool."));
  EditRedoLastMajorChange = new QAction(tr("Redo Last Major Change/Last Tool"), this);
  EditRedoLastMajorChange->setObjectName(QStringLiteral("EditRedoLastMajorChange"));
  hint(EditRedoLastMajorChange, tr("Redo the last major change; usually a change by a tool."));
  EditMenu->insertActions(afterRedo, {EditUndoLastMajorChange, EditRedoLastMajorChange});
  EditMenu->insertSeparator(afterRedo);
  onClick(EditUndoLastMajorChange, &MainWindow::EditUndoLastMajorChangeClick);
  onClick(EditRedoLastMajorChange, &MainWindow::EditRedoLastMajorChangeClick);
  auto* keys = new WindowEditKeys(this, [this, undo, redo, redoHidden] {
    return QList<QAction*>{undo, redo, redoHidden} + EditToggleBookmark->actions() + EditGotoBookmark->actions();
  });
  for (EditView* view : {primaryView, secondaryView}) view->installEventFilter(keys);

  // The clipboard. The Edit menu names the keys; the keys themselves belong to the controls.
  struct ClipboardItems {
    const char* name;
    QString caption;
    QString hint;
    void (MainWindow::*handler)(QObject*);
  };
  const ClipboardItems clipboardItems[] = {
      {"EditCut", tr("Cu&t (Ctrl+X)"), tr("Cut (Ctrl+X)"), &MainWindow::EditCutClick},
      {"EditCopy", tr("&Copy (Ctrl+C)"), tr("Copy (Ctrl+C)"), &MainWindow::EditCopyClick},
      {"EditPaste", tr("&Paste (Ctrl+V)"), tr("Paste (Ctrl+V)"), &MainWindow::EditPasteClick},
  };
  for (const ClipboardItems& row : clipboardItems) {
    const QString name = QString::fromLatin1(row.name);
    QAction* item = commandItem(row.name);
    item->setText(row.caption);
    hint(item, row.hint);
    hint(commandItem((name + QStringLiteral("Btn")).toLatin1().constData()), row.hint);
    onClick(item, row.handler);
    onClick(commandItem((name + QStringLiteral("Btn")).toLatin1().constData()), row.handler);
    onClick(findChild<QAction*>(QStringLiteral("EditorPopup") + name.mid(4)), row.handler);
  }
  auto* hiddenCut = new QAction(tr("Hidden Cut with Shift+Del"), this);
  hiddenCut->setObjectName(QStringLiteral("EditHiddenCut"));
  hiddenCut->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Delete));
  addAction(hiddenCut);
  onClick(hiddenCut, &MainWindow::EditCutClick);
  // The generic pop-up menu of the other text controls.
  // Before the Print item where it is placed, else before Select All.
  QAction* selectAll = commandItem("GenericMemoPopupSelectAll");
  QAction* print = GenericEditPopup->findChild<QAction*>(QStringLiteral("GenericMemoPopupPrint"));
  QAction* anchor = print && GenericEditPopup->actions().contains(print) ? print : selectAll;
  for (const ClipboardItems& row : clipboardItems) {
    auto* item = new QAction(QString::fromLatin1(row.name).mid(4), GenericEditPopup);
    item->setObjectName(QStringLiteral("GenericMemoPopup") + QString::fromLatin1(row.name).mid(4));
    GenericEditPopup->insertAction(anchor, item);
    onClick(item, row.handler);
  }
  GenericEditPopup->insertSeparator(anchor);

  // Bookmarks: the submenus' items are made by the first idle pass.
  connect(EditToggleBookmark, &QMenu::aboutToShow, this, [this] { EditToggleBookmarkPopup(EditToggleBookmark); });
  connect(EditGotoBookmark, &QMenu::aboutToShow, this, [this] { EditGotoBookmarkPopup(EditGotoBookmark); });
  // The Goto items show which bookmarks are set while their menu is open; their keys stay with
  // the command, which does nothing for a bookmark that is not set.
  for (QMenu* menu : {EditGotoBookmark, EditorPopupMenu})
    connect(menu, &QMenu::aboutToHide, this, [this] {
      for (QAction* item : EditGotoBookmark->actions()) item->setEnabled(true);
    });
  for (EditView* view : {primaryView, secondaryView}) defineBookmarkMarkers(view);

  // The Edit menu's state and the selection tools' help.
  connect(EditMenu, &QMenu::aboutToShow, this, &MainWindow::editMenuAboutToShow);
  if (QAction* help = findChild<QAction*>(QStringLiteral("EditorPopupHelp"))) {
    hint(help, tr("Help with the selected text options."));
    connect(help, &QAction::triggered, this, &MainWindow::EditorPopupHelpClick);
  }
  setUpViewToggles();
}

// ---- Undo and redo ----

void MainWindow::EditUndoClick(QObject*) {
  if (!startedUp()) return;
  QWidget* focused = focusWidget();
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
    if (QZTaskDialogMBW(this, content.c_str(), u"Orvane: Undo?", mb::kQuestionBox,
                        u"Undo the last major change or tool?", nullptr) == mb::kIdYes)
      EditUndoLastMajorChangeClick(nullptr);
    return;
  }
  // An editable combo box of exactly the plain class: its line edit undoes its own typing.
  auto* combo = qobject_cast<QComboBox*>(focused);
  if (!combo) combo = qobject_cast<QComboBox*>(focused->parentWidget());
  if (combo && combo->metaObject() == &QComboBox::staticMetaObject && combo->lineEdit())
    combo->lineEdit()->undo();
}

void MainWindow::EditRedoClick(QObject*) {
  if (!startedUp()) return;
  QWidget* focused = focusWidget();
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
  if (QZTaskDialogMBW(this, content.c_str(), u"Orvane: Redo?", mb::kQuestionBox, u"Redo the major change or tool?",
                      nullptr) == mb::kIdYes)
    EditRedoLastMajorChangeClick(nullptr);
}

bool MainWindow::runGuardedEditStep(const char16_t* what, const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (...) {
    setStatusBarText(failureText(what, std::current_exception()).c_str(), 18);
  }
  return false;
}

Document* MainWindow::currentDocumentForEditing() {
  auto* tabs = qobject_cast<QTabBar*>(getCurrentTabControl());
  if (!tabs) {
    reportFunctionError(0, u"getCurrentTabControl", u"retval is NULL");
    return nullptr;
  }
  if (tabs->currentIndex() < 0 && tabs->count() > 0) tabs->setCurrentIndex(0);
  return tabDocument(tabs, -1);
}

void MainWindow::EditUndoLastMajorChangeClick(QObject*) { swapMajorChange(true); }
void MainWindow::EditRedoLastMajorChangeClick(QObject*) { swapMajorChange(false); }

int MainWindow::swapMajorChange(bool undo) {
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
        QZTaskDialogMBW(this,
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
  selectTabWithIndex(nullptr, -1, 0);
  replaceDocumentListData(live, restored, 0);
  restored->updateDocumentType();
  restored->updateResultViews(2);
  // The tab stayed where it was, so its selection refreshed nothing: the status bar, the tab's
  // mark and the caption follow the restored object, which is always modified.
  if (restored->editDocument) documentModifiedChanged(restored->editDocument);
  return 0;
}

// ---- The clipboard ----

void MainWindow::EditCutClick(QObject* sender) { doEditCut(sender, 0); }
void MainWindow::EditCopyClick(QObject* sender) { doEditCopy(sender, 0); }
void MainWindow::EditPasteClick(QObject* sender) { doEditPaste(sender, 0); }

QObject* MainWindow::clipboardTarget(QObject* sender) {
  const QString name = sender ? sender->objectName() : QString();
  if (GenericEditPopup && name.startsWith(QLatin1String("GenericMemoPopup")))
    if (QObject* control = GenericEditPopup->property("popupControl").value<QObject*>()) return control;
  return activeWindowControl();
}

void MainWindow::runClipboardStep(QObject* sender, int attempt, void (MainWindow::*body)(QObject*, int),
                                  void (*step)(QObject*), QObject* target) {
  try {
    clipboardPort().run([step, target] { step(target); });
  } catch (...) {
    if (attempt < kClipboardRetries) {
      clipboardRetryPause();
      (this->*body)(sender, attempt + 1);
      return;
    }
    showMessage(u"Failed. The clipboard may be locked or temporarily unavailable. Please try again later.", u"Error",
                1, u"There's a problem with the clipboard.", nullptr);
  }
}

void MainWindow::doEditCut(QObject* sender, int attempt) {
  if (!startedUp()) return;
  if (QObject* target = clipboardTarget(sender)) runClipboardStep(sender, attempt, &MainWindow::doEditCut, editCut, target);
}

void MainWindow::doEditCopy(QObject* sender, int attempt) {
  if (!startedUp()) return;
  if (QObject* target = clipboardTarget(sender))
    runClipboardStep(sender, attempt, &MainWindow::doEditCopy, editCopy, target);
}

void MainWindow::doEditPaste(QObject* sender, int attempt) {
  if (!startedUp() || !isMainWindowActive()) return;
  QObject* target = clipboardTarget(sender);
  if (!target) return;
  // The first three pastes of a run tell the user when there is no text to paste.
  if (pasteCheckCount <= 2) {
    if (!clipboardPort().holdsText()) {
      EditorSettings* settings = appSettings();
      if (settings) showTip(kPasteTip, &settings->TipFlags, 0x10000000);
    }
    ++pasteCheckCount;
  }
  runClipboardStep(sender, attempt, &MainWindow::doEditPaste, editPaste, target);
}

// ---- Numbered bookmarks ----

EditDocument* MainWindow::bookmarkDocument() {
  EditView* view = activeEditView_;
  auto* tabs = view ? qobject_cast<QTabBar*>(view->property("tag").value<QObject*>()) : nullptr;
  Document* document = tabs ? tabDocument(tabs, -1) : nullptr;
  return document ? document->editDocument : nullptr;
}

void MainWindow::BookmarkSetItemClick(int tag) {
  if (unsigned(tag) > 9) return;
  EditView* view = activeEditView_;
  EditDocument* document = view ? view->editDocument() : nullptr;
  if (!document) return;
  if (setNumberedBookmark(document, tag, view->cursorOffset())) setStatusBarText(u"Deleted old bookmark.", 0);
}

void MainWindow::BookmarkGotoItemClick(int tag) {
  if (unsigned(tag) > 9 || !activeEditView_) return;
  const int offset = numberedBookmarkOffset(activeEditView_->editDocument(), tag);
  if (offset >= 0) editGoToOffset(activeEditView_, offset, 2);
}

void MainWindow::EditToggleBookmarkPopup(QMenu* sender) { updateBookmarkItems(sender, true); }
void MainWindow::EditGotoBookmarkPopup(QMenu* sender) { updateBookmarkItems(sender, false); }

void MainWindow::updateBookmarkItems(QMenu* menu, bool toggle) {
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

// ---- The Edit menu and the focus of the document views ----

void MainWindow::editMenuAboutToShow() {
  if (Document* document = currentDocumentForEditing()) {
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
  QWidget* focused = focusWidget();
  if (!focused || !FoldSubmenu) return;
  EditView* view = activeEditView_;
  const bool foldable = view && view->editDocument() && !editIsBlank(view);
  auto* focusedView = qobject_cast<EditView*>(focused);
  const bool countsAsActive = !focusedView || focusedView == view;
  FoldSubmenu->setEnabled(foldable && countsAsActive);
}

void MainWindow::EditEnter(EditView* view) {
  if (!mayAct() || !view || (view != primaryView && view != secondaryView)) return;
  if (view != activeEditView_) {
    typedCharacters.clear();
    activeEditView_ = view;
    EditorSettings* settings = appSettings();
    if (settings && (settings->Flags4 & 0x20)) selectWBSourceTab(0x43);
    showResultCounts();
    updateWindowCaption(0);
  }
  if (!tabSwitchInProgress) selectTabWithIndex(nullptr, -1, 0);
  updateDocumentStatusPanels(0x50, true, false);
}

void MainWindow::EditorPopupHelpClick() {
  engineDisplayHelp(this, main_engine::kHelpTopic, u"selected_text_processing.htm");
}

// ---- The modified state of the active document ----

void MainWindow::editDocumentChanged(EditDocument* text) {
  if (!mayAct() || !activeEditView_ || !text || activeEditView_->editDocument() != text) return;
  auto* tabs = qobject_cast<QTabBar*>(activeEditView_->property("tag").value<QObject*>());
  if (!tabs) {
    reportFunctionError(0, u"getCurrentTabControl", u"retval is NULL");
    return;
  }
  if (tabs->currentIndex() < 0 && tabs->count() > 0) tabs->setCurrentIndex(0);
  Document* document = tabDocument(tabs, -1);
  if (!document) return;
  EditDocument* own = document->editDocument;
  const bool unchanged = !own || !own->modified();
  const bool readOnly = own && own->readOnly();
  updateDocumentStatusPanels(4, unchanged, readOnly);
  document->updateModifiedMark();
  // A selection under way sets the caption itself.
  if (tabsReady && tabSelectionDepth == 0) {
    std::u16string caption;
    if (updateMainCaption(&caption)) setCaption(caption.c_str());
  }
  // A document that was there to be replaced is kept once it has been changed.
  if ((document->flags & Document::kPlaceholder) && own && own->modified())
    document->flags &= ~Document::kPlaceholder;
}
