// Commands the window shows but cannot carry out yet: each is disabled with a tooltip that says
// why, and stays disabled when the interface refresh would enable it, so that no menu item,
// toolbar button or pop-up item is enabled without a handler.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <QToolBar>

#include <initializer_list>

#include "editor/mainwindow.h"

namespace {

constexpr const char* kPendingProperty = "orvanePendingReason";

struct PendingGroup {
  const char* reason;
  std::initializer_list<const char*> names;
};

// What each group of commands waits for, and the object names of its items.
const PendingGroup kPendingCommands[] = {
    {"undo, redo and the clipboard commands come in a later version.",
     {"EditUndo", "EditUndoBtn", "EditRedo", "EditRedoBtn", "EditCut", "EditCutBtn", "EditCopy", "EditCopyBtn",
      "EditPaste", "EditPasteBtn", "EditorPopupCut", "EditorPopupCopy", "EditorPopupPaste"}},
    {"find, replace and go to line come in a later version.",
     {"SearchFind", "SearchFindBtn", "SearchFindAgain", "SearchReplace", "SearchReplaceBtn", "TBXItem5"}},
    {"finding the matching tag comes in a later version.", {"SearchFindMatchingTag"}},
    {"printing comes in a later version.", {"FilePrint", "FilePrintBtn"}},
    {"spell checking comes in a later version.", {"SpellCheckBtnItem", "SpellCheckSmallBtn", "EditorPopupSpellCheck"}},
    {"the Tidy tool comes in a later version.", {"TidyBtn"}},
    {"viewing in an external viewer comes in a later version.", {"ViewExternalBtn", "ViewExternalViewer"}},
    {"indenting and unindenting lines come in a later version.", {"IndentBtn", "UnindentBtn"}},
    {"the view toggles come in a later version.",
     {"ViewSplitViewBtn", "ViewHorzSplitBtn", "ViewGutterBtn", "ViewLineNumbersBtn", "OptionsWordWrapBtn",
      "ViewSymbolsBtn", "ViewLinkInfoPanel", "ViewSplitView", "ViewHorzSplit", "ViewLineNumbers",
      "ViewBookmarkGutter", "ViewFoldBar", "ViewRightMargin", "ViewSpecialSymbols", "ViewWordWrap",
      "ViewWordWrapAtMargin", "ViewMultiLineTabs"}},
    {"folding comes in a later version.", {"EditorPopupFoldSubmenu"}},
    {"the selection tools come in a later version.",
     {"EditorPopupCapitalize", "EditorPopupLowercase", "EditorPopupUppercase", "EditorPopupInvertCase",
      "EditorPopupEncloseInLI", "EditorPopupEncloseInCustomElement",
      "EditorPopupRemoveAllBlankLines", "EditorPopupRemoveEveryOtherLineBreak", "EditorPopupRemoveDuplicateLines",
      "EditorPopupRemoveExtraBlankLines", "EditorPopupRemoveLineBreaks", "EditorPopupRemoveTags",
      "EditorPopupWhitespaceAtLineEnds", "EditorPopupWhitespaceAtLineStarts", "EditorPopupWhitespaceAtLineBoth",
      "EditorPopupWhitespaceChars", "EditorPopupConvertNonASCIIToReferences", "EditorPopupConvertAllToReferences",
      "EditorPopupChangeReferencesToChars", "NormalizeUnicodeFormC", "EditorPopupURLDecode", "EditorPopupURLEncode",
      "EditorPopupEndInBR", "EditorPopupConvertToEntities"}},
    {"validating with the Batch Wizard comes in a later version.", {"EditorPopupValidateWithWizard"}},
    {"help on the tag at the caret comes in a later version.", {"EditorPopupHelp"}},
    {"the Tags menu's text insertion comes in a later version.",
     {"TagsBold", "TagsItalic", "TagsTextSTRONG", "TagsTextEM"}},
    {"the Links page's columns come in a later version.", {"ViewResultsPagesLinksColumns"}},
};

void disableWithReason(QAction* action, const QString& reason) {
  if (!action || action->property(kPendingProperty).isValid()) return;
  action->setProperty(kPendingProperty, reason);
  action->setEnabled(false);
  action->setToolTip(reason);
  action->setStatusTip(reason);
  // The interface refresh enables items by the state of the document: these stay off.
  QObject::connect(action, &QAction::enabledChanged, action, [action](bool enabled) {
    if (enabled) action->setEnabled(false);
  });
}

}  // namespace

QString pendingCommandReason(const QAction* action) {
  return action ? action->property(kPendingProperty).toString() : QString();
}

void TQELQEForm::disablePendingCommands() {
  for (const PendingGroup& group : kPendingCommands) {
    const QString reason = tr("Not available yet: %1").arg(tr(group.reason));
    for (const char* name : group.names) {
      for (QAction* action : findChildren<QAction*>(QString::fromLatin1(name))) disableWithReason(action, reason);
    }
  }
}
