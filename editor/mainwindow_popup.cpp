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
#include "editor/mainwindow.h"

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
           commandItem("FileSave"));
  triggers(item(menu, "EditorPopupClose", tr("&Close")), FileClose);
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
  linked(menu, "EditorPopupGotoBookmarkLink", tr("Goto &Bookmark"), EditGotoBookmark);
  linked(menu, "EditorPopupToggleBookmarkLink", tr("&Toggle Bookmark"), EditToggleBookmark);
  separator();
  item(menu, "TBXItem5", tr("Go to Line/Char..."), tr("Enter a line and/or character position to go to. (Ctrl+G)"));

  // The Selection submenu.
  auto* sub = new QMenu(menu);
  sub->setObjectName(QStringLiteral("EditorPopupSelectionMenu"));
  selection->setMenu(sub);
  triggers(item(sub, "EditorPopupIndent", tr("&Indent")), commandItem("IndentBtn"));
  triggers(item(sub, "EditorPopupUnindent", tr("U&nindent")), commandItem("UnindentBtn"));
  sub->addSeparator();
  auto group = [sub](const char* name, const QString& caption) {
    QMenu* menu = sub->addMenu(caption);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
  };
  auto hinted = [](QMenu* menu, const QString& hint) {
    menu->menuAction()->setStatusTip(hint);
    return menu;
  };
  QMenu* changeCase = hinted(group("EditorPopupChangeCase", tr("Ch&ange Case")),
                             tr("Change the case of the selected characters."));
  item(changeCase, "EditorPopupCapitalize", tr("Capitalize Words"),
       tr("Capitalize first letter and lower other letters of each selected word."));
  item(changeCase, "EditorPopupLowercase", tr("Change to &Lowercase"),
       tr("Convert selected uppercase characters to lowercase."));
  item(changeCase, "EditorPopupUppercase", tr("Change to &Uppercase"),
       tr("Convert selected lowercase characters to uppercase."));
  item(changeCase, "EditorPopupInvertCase", tr("&Invert Case"),
       tr("Invert the case of the selected uppercase and lowercase characters."));
  QMenu* enclose = hinted(group("EditorPopupEncloseLines", tr("&Enclose Lines")),
                          tr("Enclose the selected lines in an element's start and end tags."));
  item(enclose, "EditorPopupEncloseInLI", tr("in <&li> ... </li>"), tr("Enclose each selected line in <li>...</li>."));
  item(enclose, "EditorPopupEncloseInP", tr("in <&p> ... </p>"));
  item(enclose, "EditorPopupEncloseInCustomElement", tr("in a &Custom Element..."),
       tr("Enclose each selected line in a custom element's start and end tags."));
  QMenu* remove = hinted(group("EditorPopupRemove", tr("&Remove")), tr("Remove items from the selection."));
  item(remove, "EditorPopupRemoveLineBreaks", tr("&Line Breaks (Join Lines)"),
       tr("Join lines by removing line breaks and replacing them with spaces."));
  item(remove, "EditorPopupRemoveEveryOtherLineBreak", tr("&Double Line Breaks"),
       tr("Remove double line breaks (change to single line breaks)."));
  item(remove, "EditorPopupRemoveAllBlankLines", tr("&All Blank Lines"), tr("Remove all blank lines from the selected text."));
  item(remove, "EditorPopupRemoveExtraBlankLines", tr("E&xtra Blank Lines"),
       tr("Combine multiple adjacent blank lines into a single blank line."));
  item(remove, "EditorPopupWhitespaceAtLineEnds", tr("&Whitespace at Line Ends"),
       tr("Remove (trim) whitespace (tabs and spaces) from the end of each selected line."));
  item(remove, "EditorPopupWhitespaceAtLineStarts", tr("Whitespace at Line Starts"),
       tr("Remove (trim) whitespace (tabs and spaces) from the start of each selected line."));
  item(remove, "EditorPopupWhitespaceAtLineStartAndEnds", tr("Whitespace at Line Start and Ends"),
       tr("Remove (trim) whitespace (tabs and spaces) from the start and end of each selected line."));
  item(remove, "EditorPopupWhitespaceChars", tr("W&hitespace Characters (All)"),
       tr("Remove all whitespace characters in the selected text."));
  remove->addSeparator();
  item(remove, "EditorPopupRemoveDuplicateLines", tr("D&uplicate Nonempty Lines"),
       tr("Removes all duplicate lines (case sensitive). Empty lines are all preserved."));
  item(remove, "EditorPopupRemoveTags", tr("&Tags"), tr("Remove tags from the selected text."));
  QMenu* sort = hinted(group("EditPopupSortLines", tr("Sort Lines")), tr("Sort the selected lines."));
  item(sort, "EditPopupSortLinesCaseAscending", tr("Case-Sensitive (A-Z)"));
  item(sort, "EditPopupSortLinesCaseDescending", tr("Case-Sensitive (Z-A)"));
  sort->addSeparator();
  item(sort, "EditPopupSortLinesNoCaseAscending", tr("Case-Insensitive (A-Z)"));
  item(sort, "EditPopupSortLinesNoCaseDescending", tr("Case-Insensitive (Z-A)"));
  QMenu* other = group("EditorPopupOther", tr("Other"));
  item(other, "EditorPopupEndInBR", tr("End Lines in <&br>"), tr("End each selected line in <br> or <br />."));
  other->addSeparator();
  item(other, "ConvertNonASCIIToReferences", tr("Change All Non-ASCII to References"),
       tr("Change all selected non-ASCII characters to character references."));
  item(other, "ConvertToReferences", tr("Change All to References"),
       tr("Change all selected characters to character references."));
  item(other, "EditorPopupChangeReferencesToChars", tr("Change References to Chars"),
       tr("Convert character references to the characters they represent."));
  other->addSeparator();
  item(other, "NormalizeUnicodeFormC", tr("Normalize (Unicode Form C)"),
       tr("Normalize text using Unicode Normalization Form C (NFC), the form recommended by the W3C."));
  other->addSeparator();
  item(other, "EditorPopupURLDecode", tr("URL Decode"), tr("URL decode the selection (from an encoded UTF-8 stream)."));
  item(other, "EditorPopupURLEncode", tr("URL Encode"), tr("URL encode the selection (from a UTF-8 stream)."));
  sub->addSeparator();
  item(sub, "EditorPopupConvertToEntities", tr("&Change <>&& to Entities"),
       tr("Change <, >, and & characters to entities. Good for displaying HTML or XHTML."));
  sub->addSeparator();
  item(sub, "EditorPopupSpellCheck", tr("S&pell Check"));
  sub->addSeparator();
  QAction* openFile = item(sub, "EditorPopupOpenFile", tr("&Open File"), tr("Open selected filename in editor."));
  connect(openFile, &QAction::triggered, this, [this] { EditorPopupOpenFileClick(); });
  sub->addSeparator();
  item(sub, "EditorPopupHelp", tr("&Help"));

  connect(menu, &QMenu::aboutToShow, this, &MainWindow::EditorPopupMenuPopup);
  connectSelectionTools();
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
  named("EditorPopupSave")->setEnabled(editable);
  named("EditorPopupPaste")->setEnabled(clipboardText && !readOnly);
  named("EditorPopupInsert")->setEnabled(!readOnly);
  for (const char* name : {"EditorPopupSelectAll", "EditorPopupValidate", "EditorPopupValidateWithWizard",
                           "EditorPopupFoldSubmenu", "EditorPopupGotoBookmarkLink", "EditorPopupToggleBookmarkLink"})
    named(name)->setEnabled(!blank);
  EditToggleBookmark->setEnabled(!blank);
  EditGotoBookmark->setEnabled(!blank);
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
