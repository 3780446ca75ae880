// The selection tools and line tools of the main window: the frame every selection tool runs
// (the active view's selection, Repeat Last, the transform, one undo step, the status text), the
// handlers of the editor pop-up's Selection submenu, the line-block rewrite with Indent, Unindent
// and the Enclose Lines commands, and the sort handlers. The transforms are selectiontools.h's.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/entry.h"
#include "app/messagebox.h"
#include "app/productfacts.h"
#include "core/exceptions.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/selectedtext.h"
#include "document/sortlines.h"
#include "editor/mainwindow.h"

namespace {

using Base = QsciScintillaBase;

constexpr uint32_t kUseTabCharacter = 0x20000000;  // EditorSettings::Flags40
constexpr uint32_t kSmartIndent = 0x4000000;       // EditorSettings::Flags4

bool useTabCharacter() {
  const EditorSettings* settings = appSettings();
  return settings && (settings->Flags40 & kUseTabCharacter);
}

bool smartIndent() {
  const EditorSettings* settings = appSettings();
  return !settings || (settings->Flags4 & kSmartIndent);
}

// The view's own indent and unindent of the selected lines (or the caret line), as one undo
// step: one indentation step in or out, or, in smart mode, to the indentation of the nearest
// non-blank line above when that lies in the direction of the move.
void shiftLines(EditView* view, bool indent, bool smart) {
  EditDocument* document = view ? view->editDocument() : nullptr;
  if (!document) return;
  if (view->viewReadOnly() || document->readOnly()) throw Exception(kSelectionReadOnlyError);
  const long anchor = view->SendScintilla(Base::SCI_GETANCHOR);
  const long caret = view->SendScintilla(Base::SCI_GETCURRENTPOS);
  const long first = view->SendScintilla(Base::SCI_LINEFROMPOSITION, std::min(anchor, caret));
  long last = view->SendScintilla(Base::SCI_LINEFROMPOSITION, std::max(anchor, caret));
  // A selection that ends at the start of a line does not take that line.
  if (last > first && view->SendScintilla(Base::SCI_POSITIONFROMLINE, last) == std::max(anchor, caret)) --last;
  long step = view->SendScintilla(Base::SCI_GETINDENT);
  if (step <= 0) step = view->SendScintilla(Base::SCI_GETTABWIDTH);
  if (step <= 0) step = 4;
  const long current = view->SendScintilla(Base::SCI_GETLINEINDENTATION, first);
  long shift = indent ? step : -step;
  if (smart) {
    for (long line = first - 1; line >= 0; --line) {
      if (view->SendScintilla(Base::SCI_GETLINEINDENTPOSITION, line) == view->SendScintilla(Base::SCI_GETLINEENDPOSITION, line))
        continue;  // blank
      const long above = view->SendScintilla(Base::SCI_GETLINEINDENTATION, line);
      if ((indent && above > current) || (!indent && above < current)) shift = above - current;
      break;
    }
  }
  view->beginUndoAction();
  for (long line = first; line <= last; ++line) {
    const long width = view->SendScintilla(Base::SCI_GETLINEINDENTATION, line);
    const bool blank = view->SendScintilla(Base::SCI_GETLINEINDENTPOSITION, line) ==
                       view->SendScintilla(Base::SCI_GETLINEENDPOSITION, line);
    if (blank && first != last) continue;
    view->SendScintilla(Base::SCI_SETLINEINDENTATION, line, std::max(0L, width + shift));
  }
  view->endUndoAction();
}

}  // namespace

// ==== The selection tool frame ====

void MainWindow::selectionToolFrame(QObject* sender, SelectionTool tool) {
  EditView* view = activeEditView_;
  if (!view) return;
  const std::u16string selected = view->selectedText16();
  if (selected.empty()) {
    if (const char16_t* text = emptySelectionText(tool)) setStatusBarText(text, 4);
    return;
  }
  rememberForRepeatLast(sender);
  const SelectionToolResult result = runSelectionTool(tool, selected);
  if (result.write) setSelectedText(view, result.text);
  setStatusBarText(result.status.c_str(), result.statusFlags);
}

void MainWindow::EditorPopupCapitalizeClick(QObject* sender) { selectionToolFrame(sender, SelectionTool::Capitalize); }
void MainWindow::EditorPopupLowercaseClick(QObject* sender) { selectionToolFrame(sender, SelectionTool::Lowercase); }
void MainWindow::EditorPopupUppercaseClick(QObject* sender) { selectionToolFrame(sender, SelectionTool::Uppercase); }
void MainWindow::EditorPopupInvertCaseClick(QObject* sender) { selectionToolFrame(sender, SelectionTool::InvertCase); }
void MainWindow::EditorPopupConvertToEntitiesClick(QObject* sender) {
  selectionToolFrame(sender, SelectionTool::ToEntities);
}
void MainWindow::ConvertToReferencesClick(QObject* sender) {
  const bool nonAscii = sender && sender->objectName() == QLatin1String("ConvertNonASCIIToReferences");
  selectionToolFrame(sender, nonAscii ? SelectionTool::NonAsciiToReferences : SelectionTool::AllToReferences);
}
void MainWindow::EditorPopupChangeReferencesToCharsClick(QObject* sender) {
  selectionToolFrame(sender, SelectionTool::ReferencesToChars);
}
void MainWindow::EditorPopupURLEncodeClick(QObject* sender) { selectionToolFrame(sender, SelectionTool::UrlEncode); }
void MainWindow::EditorPopupURLDecodeClick(QObject* sender) { selectionToolFrame(sender, SelectionTool::UrlDecode); }
void MainWindow::NormalizeUnicodeFormCClick(QObject* sender) {
  selectionToolFrame(sender, SelectionTool::NormalizeFormC);
}
void MainWindow::EditorPopupRemoveLineBreaksClick(QObject* sender) {
  selectionToolFrame(sender, SelectionTool::RemoveLineBreaks);
}
void MainWindow::EditorPopupRemoveEveryOtherLineBreakClick(QObject* sender) {
  selectionToolFrame(sender, SelectionTool::RemoveDoubleLineBreaks);
}
void MainWindow::EditorPopupRemoveAllBlankLinesClick(QObject* sender) {
  selectionToolFrame(sender, SelectionTool::RemoveAllBlankLines);
}
void MainWindow::EditorPopupRemoveExtraBlankLinesClick(QObject* sender) {
  selectionToolFrame(sender, SelectionTool::RemoveExtraBlankLines);
}
void MainWindow::EditorPopupWhitespaceCharsClick(QObject* sender) {
  selectionToolFrame(sender, SelectionTool::RemoveWhitespaceChars);
}
void MainWindow::EditorPopupRemoveDuplicateLinesClick(QObject* sender) {
  selectionToolFrame(sender, SelectionTool::RemoveDuplicateLines);
}
void MainWindow::EditorPopupRemoveTagsClick(QObject* sender) { selectionToolFrame(sender, SelectionTool::RemoveTags); }

void MainWindow::EditorPopupWhitespaceAtLineEndsClick(QObject* sender) {
  rememberForRepeatLast(sender);
  const QString name = sender ? sender->objectName() : QString();
  int flags = LineBlockPrefix | LineBlockTrimEnd;
  if (name == QLatin1String("EditorPopupWhitespaceAtLineStarts")) flags = LineBlockPrefix | LineBlockTrimStart;
  else if (name == QLatin1String("EditorPopupWhitespaceAtLineStartAndEnds")) flags = LineBlockPrefix | LineBlockTrimBoth;
  processLineBlock(nullptr, u"", flags);
}

// ==== Sorting ====

void MainWindow::EditPopupSortLinesCaseAscendingClick(QObject* sender) {
  rememberForRepeatLast(sender);
  sortSelectedLines(activeEditView_, kSortWithCase);
}
void MainWindow::EditPopupSortLinesCaseDescendingClick(QObject* sender) {
  rememberForRepeatLast(sender);
  sortSelectedLines(activeEditView_, kSortWithCase | kSortDescending);
}
void MainWindow::EditPopupSortLinesNoCaseAscendingClick(QObject* sender) {
  rememberForRepeatLast(sender);
  sortSelectedLines(activeEditView_, 0);
}
void MainWindow::EditPopupSortLinesNoCaseDescendingClick(QObject* sender) {
  rememberForRepeatLast(sender);
  sortSelectedLines(activeEditView_, kSortDescending);
}

// ==== Line blocks ====

namespace {

// The document's own line end, the one it is saved with: the line end its file was loaded with,
// else the SaveFileFormat option's (2 LF, 3 CR, else CR LF). The rewritten lines keep it.
std::u16string_view documentLineBreak(const EditDocument* document) {
  if (document && !document->loadedLineBreak().empty()) return document->loadedLineBreak();
  const EditorOptionsRecord* options = appEditorOptions();
  switch (options ? options->SaveFileFormat : 2) {
    case 2: return u"\n";
    case 3: return u"\r";
    default: return u"\r\n";
  }
}

}  // namespace

int MainWindow::processLineBlock(EditView* view, const char16_t* element, int flags) {
  if (!view) view = activeEditView_;
  if (!view) return 0;
  const bool xhtml = (flags & LineBlockEndOfLine) && isXhtmlDoctype(view->editDocument());
  const EditorOptionsRecord* options = appEditorOptions();
  const LineBlockResult result =
      processLineBlockText(view->selectedText16(), element ? element : u"", static_cast<uint32_t>(flags), xhtml,
                           options ? options->TabWidth : 4, documentLineBreak(view->editDocument()));
  if (!result.write) return 0;
  bool written = false;
  runCommandGuarded([&] {
    setSelectedText(view, result.text);
    written = true;
  });
  if (!written) return 0;
  setStatusBarText(result.status.c_str(), 4);
  return 1;
}

void MainWindow::shiftSelectedLines(EditView* view, bool indent, bool smart) { shiftLines(view, indent, smart); }

void MainWindow::IndentBtnClick() {
  EditView* view = activeEditView_;
  if (!view) return;
  if (useTabCharacter() && view->selectionAvailable()) {
    processLineBlock(nullptr, u"\t", LineBlockPrefix);
    return;
  }
  shiftLines(view, true, smartIndent());
}

void MainWindow::UnindentBtnClick() {
  QWidget* focused = focusWidget();
  if (!focused || (focused != primaryView && focused != secondaryView)) return;
  EditView* view = activeEditView_;
  if (!view) return;
  if (useTabCharacter() && view->selectionAvailable()) {
    processLineBlock(nullptr, nullptr, LineBlockUnindent);
    return;
  }
  shiftLines(view, false, smartIndent());
}

void MainWindow::EditorPopupEncloseInLIClick(QObject* sender) {
  rememberForRepeatLast(sender);
  processLineBlock(nullptr, u"li", 0);
}

void MainWindow::EditorPopupEndInBRClick(QObject*) { processLineBlock(nullptr, u"br", LineBlockEndOfLine); }

void MainWindow::EditorPopupEncloseInCustomElementClick(QObject* sender) {
  const std::u16string remembered = customElementText.type == VariableStore::typeString && customElementText.text
                                        ? customElementText.text->toU16String()
                                        : std::u16string();
  // The request owns its texts.
  MessageBoxRequest request;
  request.inputType = MessageBoxRequest::kInputEdit;
  request.inputText = new StrStoreW(remembered);
  request.footerText = new StrStoreW(u"Attributes are allowed; example: span class=\"myclass\"");
  StrStoreW& input = *request.inputText;
  request.footerIcon = MessageBoxRequest::kFooterInformation;
  const bool reuse = (currentKeyboardModifiers() & Qt::ShiftModifier) && !remembered.empty();
  if (!reuse) {
    // The box shows plain text: the angle brackets stand as they are.
    const std::u16string caption = std::u16string(product::kName) + u": Specify Element Name";
    const int answer = QZTaskDialogMBW(
        this,
        u"Please enter the element name. Each selected line will be enclosed with this element's start and end "
        u"tags.\n\nDo not enter the '<' and '>' characters. For example, for the \"span\" element, enter only "
        u"\"span\" without the quotes.\n",
        caption.c_str(), mb::kOkCancel | mb::kIconQuestion | mb::kSetForeground,
        u"What element do you want to enclose each line in?", &request);
    if (answer != mb::kIdOk) {
      setStatusBarText(u"Canceled.", 4);
      return;
    }
  }
  rememberForRepeatLast(sender);
  const std::u16string element = input.toU16String();
  processLineBlock(nullptr, element.c_str(), 0);
  customElementText.setStringValue(&input);
}

// ==== Wiring ====

void MainWindow::connectSelectionTools() {
  using Handler = void (MainWindow::*)(QObject*);
  struct Row {
    const char* name;
    Handler handler;
  };
  static const Row kRows[] = {
      {"EditorPopupCapitalize", &MainWindow::EditorPopupCapitalizeClick},
      {"EditorPopupLowercase", &MainWindow::EditorPopupLowercaseClick},
      {"EditorPopupUppercase", &MainWindow::EditorPopupUppercaseClick},
      {"EditorPopupInvertCase", &MainWindow::EditorPopupInvertCaseClick},
      {"EditorPopupConvertToEntities", &MainWindow::EditorPopupConvertToEntitiesClick},
      {"ConvertNonASCIIToReferences", &MainWindow::ConvertToReferencesClick},
      {"ConvertToReferences", &MainWindow::ConvertToReferencesClick},
      {"EditorPopupChangeReferencesToChars", &MainWindow::EditorPopupChangeReferencesToCharsClick},
      {"NormalizeUnicodeFormC", &MainWindow::NormalizeUnicodeFormCClick},
      {"EditorPopupURLDecode", &MainWindow::EditorPopupURLDecodeClick},
      {"EditorPopupURLEncode", &MainWindow::EditorPopupURLEncodeClick},
      {"EditorPopupRemoveLineBreaks", &MainWindow::EditorPopupRemoveLineBreaksClick},
      {"EditorPopupRemoveEveryOtherLineBreak", &MainWindow::EditorPopupRemoveEveryOtherLineBreakClick},
      {"EditorPopupRemoveAllBlankLines", &MainWindow::EditorPopupRemoveAllBlankLinesClick},
      {"EditorPopupRemoveExtraBlankLines", &MainWindow::EditorPopupRemoveExtraBlankLinesClick},
      {"EditorPopupWhitespaceAtLineEnds", &MainWindow::EditorPopupWhitespaceAtLineEndsClick},
      {"EditorPopupWhitespaceAtLineStarts", &MainWindow::EditorPopupWhitespaceAtLineEndsClick},
      {"EditorPopupWhitespaceAtLineStartAndEnds", &MainWindow::EditorPopupWhitespaceAtLineEndsClick},
      {"EditorPopupWhitespaceChars", &MainWindow::EditorPopupWhitespaceCharsClick},
      {"EditorPopupRemoveDuplicateLines", &MainWindow::EditorPopupRemoveDuplicateLinesClick},
      {"EditorPopupRemoveTags", &MainWindow::EditorPopupRemoveTagsClick},
      {"EditPopupSortLinesCaseAscending", &MainWindow::EditPopupSortLinesCaseAscendingClick},
      {"EditPopupSortLinesCaseDescending", &MainWindow::EditPopupSortLinesCaseDescendingClick},
      {"EditPopupSortLinesNoCaseAscending", &MainWindow::EditPopupSortLinesNoCaseAscendingClick},
      {"EditPopupSortLinesNoCaseDescending", &MainWindow::EditPopupSortLinesNoCaseDescendingClick},
      {"EditorPopupEncloseInLI", &MainWindow::EditorPopupEncloseInLIClick},
      {"EditorPopupEncloseInCustomElement", &MainWindow::EditorPopupEncloseInCustomElementClick},
      {"EditorPopupEndInBR", &MainWindow::EditorPopupEndInBRClick},
  };
  for (const Row& row : kRows) {
    QAction* action = findChild<QAction*>(QString::fromLatin1(row.name));
    if (!action) continue;
    const Handler handler = row.handler;
    connect(action, &QAction::triggered, this, [this, action, handler] { runCommandGuarded([&] { (this->*handler)(action); }); });
  }

  // Indent and Unindent: the editor toolbar's buttons (the pop-up's items trigger them) and the
  // hidden items that give them their keys.
  if (QAction* indent = commandItem("IndentBtn")) {
    indent->setText(tr("Indent Block"));
    indent->setStatusTip(tr("Indent selected block. (Shift+Ctrl+I)"));
    connect(indent, &QAction::triggered, this, [this] { runCommandGuarded([this] { IndentBtnClick(); }); });
  }
  if (QAction* unindent = commandItem("UnindentBtn")) {
    unindent->setText(tr("Unindent Block"));
    unindent->setStatusTip(tr("Unindent selected block. (Shift+Ctrl+U)"));
    connect(unindent, &QAction::triggered, this, [this] { runCommandGuarded([this] { UnindentBtnClick(); }); });
  }
  auto hiddenKey = [this](const char* name, const QString& caption, const QKeySequence& key, void (MainWindow::*slot)()) {
    QAction* action = commandItem(name);
    if (!action) {
      action = new QAction(caption, this);
      action->setObjectName(QString::fromLatin1(name));
      addAction(action);
    }
    action->setShortcut(key);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, slot] { runCommandGuarded([this, slot] { (this->*slot)(); }); });
  };
  // The document views' own Ctrl+Shift+U (upper case) would take the key before the window's
  // Unindent: the views leave it to the window.
  for (EditView* view : {primaryView, secondaryView}) {
    if (!view) continue;
    if (QsciCommand* upper = view->standardCommands()->boundTo(Qt::CTRL | Qt::SHIFT | Qt::Key_U)) upper->setKey(0);
  }
  hiddenKey("SpTBXItem2", tr("Hiddent Indent"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I), &MainWindow::IndentBtnClick);
  hiddenKey("SpTBXItem1", tr("Hiddent Unindent"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U), &MainWindow::UnindentBtnClick);
  hiddenKey("HiddenUnindent2Item", tr("Hiddent Unindent 2"), QKeySequence(Qt::SHIFT | Qt::Key_Backtab),
            &MainWindow::UnindentBtnClick);

  // The Edit menu's Selection submenu shows the pop-up's Selection items.
  if (EditMenu && !EditMenu->findChild<QMenu*>(QStringLiteral("EditSelection"))) {
    if (QMenu* selection = EditorPopupMenu->findChild<QMenu*>(QStringLiteral("EditorPopupSelectionMenu"))) {
      QMenu* mirror = mirrorMenu(selection, EditMenu);
      mirror->setObjectName(QStringLiteral("EditSelection"));
      mirror->setTitle(tr("&Selection"));
      QAction* item = EditMenu->addMenu(mirror);
      connect(EditMenu, &QMenu::aboutToShow, this, [this, item] {
        item->setEnabled(activeEditView_ && activeEditView_->selectionAvailable());
      });
    }
  }
}
