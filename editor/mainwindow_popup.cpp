// The editor's pop-up menu (EditorPopupMenu): the menu of both document views and both tab strips.
// It always works on the main window's active edit view. Before it opens, the link items show only
// on a web link and the other items are enabled by the view, the clipboard and the current
// document; "Open File" opens the file whose name is selected. Items whose commands belong to the
// editing commands and tools are present here; those commands connect them. Items that stand for
// a command of the window trigger that command's item.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>

#include "app/editorapplication.h"
#include "app/runtimestate.h"
#include "core/pathprocessorw.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/edit/editcommands.h"
#include "editor/files/savecommands.h"
#include "editor/mainwindow.h"
#include "editor/selection/selectioncommands.h"
#include "editor/spelling/spellingcommands.h"

void MainWindow::buildEditorPopupMenu() {
  QMenu* menu = EditorPopupMenu;
  // The standard order; the command items made with the window's commands are put in their places.
  for (QAction* action : menu->actions()) menu->removeAction(action);
  auto item = [this](QMenu* parent, const char* name, const QString& caption, const QString& hint = QString()) {
    QAction* action = findChild<QAction*>(QString::fromLatin1(name));
    if (!action) action = viewItem(parent, name, caption, false);
    else parent->addAction(action);
    if (!hint.isEmpty()) action->setStatusTip(hint);
    return action;
  };
  auto linked = [this, &item](QMenu* parent, const char* name, const QString& caption, QMenu* target) {
    QAction* action = item(parent, name, caption);
    if (target) action->setMenu(mirrorMenu(target, parent));
    return action;
  };
  auto triggers = [this](QAction* from, QAction* to) {
    if (from && to) connect(from, &QAction::triggered, to, &QAction::trigger);
  };
  auto separator = [menu] { menu->addSeparator(); };

  QAction* copyLink = item(menu, "EditorPopupCopyLink", tr("Copy Link"), tr("Copy the link under the cursor to the clipboard."));
  connect(copyLink, &QAction::triggered, this, [this] { copyToClipboardWithStatus(activeEditView_, 0); });
  QAction* openLink = item(menu, "EditorPopupOpenLink", tr("Open Link"), tr("Open the link under the cursor."));
  connect(openLink, &QAction::triggered, this, [this] { openLinkAtCaret(activeEditView_, 0); });
  QAction* linkSeparator = menu->addSeparator();
  linkSeparator->setObjectName(QStringLiteral("EditorPopupOpenLinkSep"));
  item(menu, "EditorPopupValidate", tr("&Validate"));
  item(menu, "EditorPopupValidateWithWizard", tr("Validate with Wi&zard"));
  separator();
  triggers(item(menu, "EditorPopupReload", tr("&Reload")), commandItem("FileReload"));
  triggers(item(menu, "EditorPopupSave", tr("&Save"), tr("Save only the current document. (Ctrl+S)")),
           save_->FileSave);
  triggers(item(menu, "EditorPopupClose", tr("&Close")), save_->FileClose);
  separator();
  linked(menu, "EditorPopupInsert", tr("&Insert"), commandMenu("TagsMenu"));
  separator();
  linked(menu, "EditorPopupFoldSubmenu", tr("Fol&d"), commandMenu("FoldSubmenu"));
  separator();
  QAction* selection = item(menu, "EditorPopupSelection", tr("Selection"));
  item(menu, "EditorPopupSelectAll", tr("Select All"));
  separator();
  linked(menu, "File2", tr("&File"), FileMenu);
  linked(menu, "TBXSubmenuItem4", tr("Search"), commandMenu("SearchMenu"));
  linked(menu, "TBXSubmenuItem3", tr("View"), ViewMenu);
  separator();
  item(menu, "EditorPopupCut", tr("Cut"));
  item(menu, "EditorPopupCopy", tr("Copy"));
  item(menu, "EditorPopupPaste", tr("Paste"));
  separator();
  linked(menu, "EditorPopupGotoBookmarkLink", tr("Goto &Bookmark"), edit_->EditGotoBookmark);
  linked(menu, "EditorPopupToggleBookmarkLink", tr("&Toggle Bookmark"), edit_->EditToggleBookmark);
  separator();
  item(menu, "TBXItem5", tr("Go to Line/Char..."), tr("Enter a line and/or character position to go to. (Ctrl+G)"));

  // The Selection submenu.
  auto* sub = new QMenu(menu);
  sub->setObjectName(QStringLiteral("EditorPopupSelectionMenu"));
  selection->setMenu(sub);
  selection_->makeItems(sub);
  spelling_->makeSelectionItem(sub);
  sub->addSeparator();
  QAction* openFile = item(sub, "EditorPopupOpenFile", tr("&Open File"), tr("Open selected filename in editor."));
  connect(openFile, &QAction::triggered, this, [this] { EditorPopupOpenFileClick(); });
  sub->addSeparator();
  item(sub, "EditorPopupHelp", tr("&Help"));

  connect(menu, &QMenu::aboutToShow, this, &MainWindow::EditorPopupMenuPopup);

  // The Edit menu's Selection submenu shows the pop-up's Selection items.
  if (EditMenu && !EditMenu->findChild<QMenu*>(QStringLiteral("EditSelection"))) {
    QMenu* mirror = mirrorMenu(sub, EditMenu);
    mirror->setObjectName(QStringLiteral("EditSelection"));
    mirror->setTitle(tr("&Selection"));
    QAction* selectionItem = EditMenu->addMenu(mirror);
    connect(EditMenu, &QMenu::aboutToShow, this, [this, selectionItem] {
      selectionItem->setEnabled(activeEditView_ && activeEditView_->selectionAvailable());
    });
  }
}

void MainWindow::EditorPopupMenuPopup() {
  EditView* view = activeEditView_;
  if (!view) return;
  auto named = [this](const char* name) { return findChild<QAction*>(QString::fromLatin1(name)); };
  const bool link = hasLinkAtCaret(nullptr, view);
  for (const char* name : {"EditorPopupCopyLink", "EditorPopupOpenLink", "EditorPopupOpenLinkSep"})
    named(name)->setVisible(link);
  const bool blank = editIsBlank(view);
  // A view is read-only by its own flag or by its document's.
  const bool readOnly = editIsReadOnly(view) || (view->editDocument() && view->editDocument()->readOnly());
  const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
  const bool clipboardText = clipboard && clipboard->hasText();
  Document* document = currentDocument();
  const bool editable = document && document->isEditable();
  save_->EditorPopupSave->setEnabled(editable);
  named("EditorPopupPaste")->setEnabled(clipboardText && !readOnly);
  named("EditorPopupInsert")->setEnabled(!readOnly);
  for (const char* name : {"EditorPopupSelectAll", "EditorPopupValidate", "EditorPopupValidateWithWizard",
                           "EditorPopupFoldSubmenu", "EditorPopupGotoBookmarkLink", "EditorPopupToggleBookmarkLink"})
    named(name)->setEnabled(!blank);
  edit_->EditToggleBookmark->setEnabled(!blank);
  edit_->EditGotoBookmark->setEnabled(!blank);
}

void MainWindow::EditorPopupOpenFileClick() {
  std::u16string text = activeEditView_ ? editGetSelectedText(activeEditView_) : std::u16string();
  // Only the first line of the selection names the file (documents here end lines in LF as well
  // as in CR LF).
  const size_t lineEnd = text.find_first_of(u"\r\n");
  if (lineEnd != std::u16string::npos) text.resize(lineEnd);
  Document* document = currentDocument();
  if (document && document->hasFilePath && !text.empty()) {
    StrStoreW resolved(u"");
    if (resolveRelativePath(resolved, document->filePath.c_str(), text.c_str(),
                            kPathSeparatorFile | kPathBaseIsDocument) >= 0 &&
        resolved.length > 0)
      text = resolved.toU16String();
  }
  if (text.empty()) return;
  NewFileTabRequest request;
  request.codePage = -1;
  request.hasFileName = true;
  request.fileName = text;
  AddNewFileTab(static_cast<const NewFileTabRequest&>(request));
}
