// The hints of the first idle pass (see firstpasshints.h).
#include "editor/firstpasshints.h"

#include <QAction>
#include <QList>
#include <QWidget>

#include "editor/mainwindow.h"
#include "editor/tagsmenu.h"

namespace {

const FixedHint kFixed[] = {
    {"OptionsTagInserterEdit",
     "Edit the inserter configuration file to customize it. NOTE: We recommend only customizing the 'User' inserter."},
    {"OptionsTagInserterReload", "Reread the configuration file and recreate the inserter toolbar."},
};

constexpr CopiedHint from(const char* target, const char* source) { return {target, source, nullptr}; }
constexpr CopiedHint constant(const char* target, const char* text) { return {target, nullptr, text}; }

const CopiedHint kCopies[] = {
    // The editor's pop-up menu.
    from("EditorPopupReload", "FileReload"),
    from("EditorPopupSave", "FileSave"),
    from("EditorPopupClose", "FileClose"),
    from("EditorPopupSelectAll", "EditSelectAll"),
    // The open-documents list's pop-up menu.
    constant("OpenedValidateAll", ValidateAllOpenDocumentsHint),
    // The main toolbar and its drop-downs.
    constant("ValidateBigBtn", ValidateCurrentDocumentHint),
    from("TidyBtn", "ToolsTidy"),
    from("TidyWithDialogBtn", "ToolsTidy"),
    from("TidyNoDialogBtn", "ToolsTidyNoDialog"),
    from("SpellCheckBigBtn", "ToolsSpellCheck"),
    from("SpellCheckBtnItem", "ToolsSpellCheck"),
    from("SpellCheckAllBtnItem", "ToolsSpellCheckAll"),
    from("SpellingOptions", "OptionsSpellChecker"),
    from("EditUndoBtn", "EditUndo"),
    from("EditRedoBtn", "EditRedo"),
    from("EditCutBtn", "EditCut"),
    from("EditCopyBtn", "EditCopy"),
    from("EditPasteBtn", "EditPaste"),
    from("SearchFindBtn", "SearchFind"),
    from("SearchReplaceBtn", "SearchReplace"),
    // The File toolbar.
    from("FileNewBtn", "FileNew"),
    from("FileOpenBtn", "FileOpen"),
    from("FileOpenFromTheWebBtn", "FileOpenFromTheWeb"),
    from("FileCloseBtn", "FileClose"),
    from("FileReloadBtn", "FileReload"),
    from("FileReloadAllBtn", "FileReloadAll"),
    from("FileSaveBtn", "FileSave"),
    from("FileSaveAllBtn", "FileSaveAll"),
    from("FilePrintSubmenuBtn", "FilePrint"),
    from("HelpContentsBtn", "HelpContents"),
    // The Editor toolbar.
    from("FileCloseSmallBtn", "FileClose"),
    from("ViewExternalBtn", "ViewExternalViewer"),
    from("ViewLineNumbersBtn", "ViewLineNumbers"),
    from("OptionsWordWrapBtn", "OptionsWordWrap"),
    from("LineHighlightButton", "ViewLineHighlighting"),
    from("ViewSymbolsBtn", "ViewSpecialSymbols"),
    from("ViewSplitViewBtn", "ViewSplitView"),
    from("ViewHorzSplitBtn", "ViewHorzSplit"),
    from("SpellCheckSmallBtn", "ToolsSpellCheck"),
    constant("ValidateBtn", ValidateCurrentDocumentHint),
    from("ViewFullScreenBtn", "ViewFullScreen"),
    from("ViewShell1Btn", "ViewShell1"),
    from("ViewBrowserBtn", "ViewWebBrowser"),
    from("FirstTabBtn", "ViewFirstDocument"),
    from("LastTabBtn", "ViewLastDocument"),
};

// The actions and widgets of that name under root (a toolbar button may be a widget).
QList<QObject*> itemsNamed(QObject* root, const char* name) {
  QList<QObject*> items;
  for (QObject* object : root->findChildren<QObject*>(QString::fromLatin1(name)))
    if (qobject_cast<QAction*>(object) || qobject_cast<QWidget*>(object)) items.append(object);
  return items;
}

}  // namespace

void setItemHint(QObject* item, const QString& hint) {
  if (auto* action = qobject_cast<QAction*>(item)) {
    action->setToolTip(hint);
    action->setStatusTip(hint);
  } else if (auto* widget = qobject_cast<QWidget*>(item)) {
    widget->setToolTip(hint);
    widget->setStatusTip(hint);
  }
}

QString itemHint(const QObject* item) {
  if (const auto* action = qobject_cast<const QAction*>(item)) {
    if (!action->statusTip().isEmpty()) return action->statusTip();
    QString caption = action->text();
    caption.remove(QLatin1Char('&'));
    const QString tip = action->toolTip();
    return tip == caption.trimmed() || tip == caption ? QString() : tip;
  }
  if (const auto* widget = qobject_cast<const QWidget*>(item))
    return widget->statusTip().isEmpty() ? widget->toolTip() : widget->statusTip();
  return QString();
}

std::span<const FixedHint> firstPassFixedHints() { return kFixed; }
std::span<const CopiedHint> firstPassCopiedHints() { return kCopies; }

void applyFirstPassHints(QObject* root) {
  if (!root) return;
  applyTagsFirstPassHints(root);
  for (const FixedHint& fixed : kFixed)
    for (QObject* item : itemsNamed(root, fixed.item)) setItemHint(item, QString::fromUtf8(fixed.hint));
  for (const CopiedHint& copy : kCopies) {
    QString hint;
    if (copy.constant) {
      hint = QString::fromUtf8(copy.constant);
    } else {
      const QList<QObject*> sources = itemsNamed(root, copy.source);
      hint = sources.isEmpty() ? QString() : itemHint(sources.first());
    }
    for (QObject* item : itemsNamed(root, copy.target)) setItemHint(item, hint);
  }
}

void MainWindow::setFirstPassHints() { applyFirstPassHints(this); }
