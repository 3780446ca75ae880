// The selection tools and line tools: the frame every selection tool runs (the active view's
// selection, Repeat Last, the transform, one undo step, the status text), the items of the editor
// pop-up's Selection submenu and the editor toolbar's Indent and Unindent with their keys, the
// line-block rewrite with Indent, Unindent and the Enclose Lines commands, and the sorts. The
// transforms are selectiontools.h's.
#include "editor/selection/selectioncommands.h"

#include <QAction>
#include <QMenu>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <exception>
#include <functional>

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

SelectionCommands::SelectionCommands(WindowFrame& frame) : CommandFamily(frame, "SelectionCommands") {}

// ==== Building the items ====

void SelectionCommands::makeItems(QMenu* menu) {
  // Indent and Unindent: the editor toolbar's buttons (the pop-up's items trigger them) and the
  // hidden items that give them their keys.
  UnindentBtn = makeItem(Container::EditorToolbar, "UnindentBtn", tr("Unindent Block"));
  UnindentBtn->setStatusTip(tr("Unindent selected block. (Shift+Ctrl+U)"));
  connect(UnindentBtn, &QAction::triggered, this, [this] { runCommandGuarded([this] { unindent(); }); });
  IndentBtn = makeItem(Container::EditorToolbar, "IndentBtn", tr("Indent Block"));
  IndentBtn->setStatusTip(tr("Indent selected block. (Shift+Ctrl+I)"));
  connect(IndentBtn, &QAction::triggered, this, [this] { runCommandGuarded([this] { indent(); }); });
  // The document views' own Ctrl+Shift+U (upper case) would take the key before the window's
  // Unindent: the views leave it to the window.
  for (EditView* view : {frame_.documentView(1), frame_.documentView(2)}) {
    if (!view) continue;
    if (QsciCommand* upper = view->standardCommands()->boundTo(Qt::CTRL | Qt::SHIFT | Qt::Key_U)) upper->setKey(0);
  }
  HiddenIndentItem = makeItem(Container::Window, "SpTBXItem2", tr("Hiddent Indent"), QString(),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
  connect(HiddenIndentItem, &QAction::triggered, this, [this] { runCommandGuarded([this] { indent(); }); });
  HiddenUnindentItem = makeItem(Container::Window, "SpTBXItem1", tr("Hiddent Unindent"), QString(),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U));
  connect(HiddenUnindentItem, &QAction::triggered, this, [this] { runCommandGuarded([this] { unindent(); }); });
  HiddenUnindent2Item = makeItem(Container::Window, "HiddenUnindent2Item", tr("Unindent"), QString(),
                                 QKeySequence(Qt::SHIFT | Qt::Key_Backtab));
  connect(HiddenUnindent2Item, &QAction::triggered, this, [this] { runCommandGuarded([this] { unindent(); }); });
  makeMenuItems(menu);
}

void SelectionCommands::makeMenuItems(QMenu* sub) {
  // An item of the submenu with its status hint; the tool tip stays the text.
  auto item = [this](QMenu* parent, const char* name, const QString& caption, const QString& hint = QString()) {
    QAction* action = makeMenuItem(parent, name, caption);
    if (!hint.isEmpty()) action->setStatusTip(hint);
    return action;
  };
  // A tool's item runs it with the item as the command Repeat Last runs again.
  auto on = [this](QAction* action, void (SelectionCommands::*command)(QObject*)) {
    connect(action, &QAction::triggered, this, [this, action, command] { runCommandGuarded([&] { (this->*command)(action); }); });
  };
  connect(item(sub, "EditorPopupIndent", tr("&Indent")), &QAction::triggered, IndentBtn, &QAction::trigger);
  connect(item(sub, "EditorPopupUnindent", tr("U&nindent")), &QAction::triggered, UnindentBtn, &QAction::trigger);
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
  on(item(changeCase, "EditorPopupCapitalize", tr("Capitalize Words"),
          tr("Capitalize first letter and lower other letters of each selected word.")),
     &SelectionCommands::capitalize);
  on(item(changeCase, "EditorPopupLowercase", tr("Change to &Lowercase"),
          tr("Convert selected uppercase characters to lowercase.")),
     &SelectionCommands::lowercase);
  on(item(changeCase, "EditorPopupUppercase", tr("Change to &Uppercase"),
          tr("Convert selected lowercase characters to uppercase.")),
     &SelectionCommands::uppercase);
  on(item(changeCase, "EditorPopupInvertCase", tr("&Invert Case"),
          tr("Invert the case of the selected uppercase and lowercase characters.")),
     &SelectionCommands::invertCase);
  QMenu* enclose = hinted(group("EditorPopupEncloseLines", tr("&Enclose Lines")),
                          tr("Enclose the selected lines in an element's start and end tags."));
  on(item(enclose, "EditorPopupEncloseInLI", tr("in <&li> ... </li>"), tr("Enclose each selected line in <li>...</li>.")),
     &SelectionCommands::encloseLinesInListItem);
  EditorPopupEncloseInP = item(enclose, "EditorPopupEncloseInP", tr("in <&p> ... </p>"));
  connect(EditorPopupEncloseInP, &QAction::triggered, this, [this] { encloseLinesInParagraph(EditorPopupEncloseInP); });
  on(item(enclose, "EditorPopupEncloseInCustomElement", tr("in a &Custom Element..."),
          tr("Enclose each selected line in a custom element's start and end tags.")),
     &SelectionCommands::encloseLinesInCustomElement);
  QMenu* remove = hinted(group("EditorPopupRemove", tr("&Remove")), tr("Remove items from the selection."));
  on(item(remove, "EditorPopupRemoveLineBreaks", tr("&Line Breaks (Join Lines)"),
          tr("Join lines by removing line breaks and replacing them with spaces.")),
     &SelectionCommands::removeLineBreaks);
  on(item(remove, "EditorPopupRemoveEveryOtherLineBreak", tr("&Double Line Breaks"),
          tr("Remove double line breaks (change to single line breaks).")),
     &SelectionCommands::removeDoubleLineBreaks);
  on(item(remove, "EditorPopupRemoveAllBlankLines", tr("&All Blank Lines"), tr("Remove all blank lines from the selected text.")),
     &SelectionCommands::removeAllBlankLines);
  on(item(remove, "EditorPopupRemoveExtraBlankLines", tr("E&xtra Blank Lines"),
          tr("Combine multiple adjacent blank lines into a single blank line.")),
     &SelectionCommands::removeExtraBlankLines);
  on(item(remove, "EditorPopupWhitespaceAtLineEnds", tr("&Whitespace at Line Ends"),
          tr("Remove (trim) whitespace (tabs and spaces) from the end of each selected line.")),
     &SelectionCommands::trimLineEnds);
  on(item(remove, "EditorPopupWhitespaceAtLineStarts", tr("Whitespace at Line Starts"),
          tr("Remove (trim) whitespace (tabs and spaces) from the start of each selected line.")),
     &SelectionCommands::trimLineStarts);
  on(item(remove, "EditorPopupWhitespaceAtLineStartAndEnds", tr("Whitespace at Line Start and Ends"),
          tr("Remove (trim) whitespace (tabs and spaces) from the start and end of each selected line.")),
     &SelectionCommands::trimLineStartsAndEnds);
  on(item(remove, "EditorPopupWhitespaceChars", tr("W&hitespace Characters (All)"),
          tr("Remove all whitespace characters in the selected text.")),
     &SelectionCommands::removeWhitespaceCharacters);
  remove->addSeparator();
  on(item(remove, "EditorPopupRemoveDuplicateLines", tr("D&uplicate Nonempty Lines"),
          tr("Removes all duplicate lines (case sensitive). Empty lines are all preserved.")),
     &SelectionCommands::removeDuplicateLines);
  on(item(remove, "EditorPopupRemoveTags", tr("&Tags"), tr("Remove tags from the selected text.")),
     &SelectionCommands::removeTags);
  QMenu* sort = hinted(group("EditPopupSortLines", tr("Sort Lines")), tr("Sort the selected lines."));
  on(item(sort, "EditPopupSortLinesCaseAscending", tr("Case-Sensitive (A-Z)")),
     &SelectionCommands::sortLinesWithCaseAscending);
  on(item(sort, "EditPopupSortLinesCaseDescending", tr("Case-Sensitive (Z-A)")),
     &SelectionCommands::sortLinesWithCaseDescending);
  sort->addSeparator();
  on(item(sort, "EditPopupSortLinesNoCaseAscending", tr("Case-Insensitive (A-Z)")),
     &SelectionCommands::sortLinesIgnoringCaseAscending);
  on(item(sort, "EditPopupSortLinesNoCaseDescending", tr("Case-Insensitive (Z-A)")),
     &SelectionCommands::sortLinesIgnoringCaseDescending);
  QMenu* other = group("EditorPopupOther", tr("Other"));
  QAction* endInBreak = item(other, "EditorPopupEndInBR", tr("End Lines in <&br>"), tr("End each selected line in <br> or <br />."));
  connect(endInBreak, &QAction::triggered, this, [this] { runCommandGuarded([this] { endLinesInLineBreak(); }); });
  other->addSeparator();
  on(item(other, "ConvertNonASCIIToReferences", tr("Change All Non-ASCII to References"),
          tr("Change all selected non-ASCII characters to character references.")),
     &SelectionCommands::convertNonAsciiToReferences);
  on(item(other, "ConvertToReferences", tr("Change All to References"),
          tr("Change all selected characters to character references.")),
     &SelectionCommands::convertAllToReferences);
  on(item(other, "EditorPopupChangeReferencesToChars", tr("Change References to Chars"),
          tr("Convert character references to the characters they represent.")),
     &SelectionCommands::convertReferencesToCharacters);
  other->addSeparator();
  on(item(other, "NormalizeUnicodeFormC", tr("Normalize (Unicode Form C)"),
          tr("Normalize text using Unicode Normalization Form C (NFC), the form recommended by the W3C.")),
     &SelectionCommands::normalizeUnicodeFormC);
  other->addSeparator();
  on(item(other, "EditorPopupURLDecode", tr("URL Decode"), tr("URL decode the selection (from an encoded UTF-8 stream).")),
     &SelectionCommands::urlDecode);
  on(item(other, "EditorPopupURLEncode", tr("URL Encode"), tr("URL encode the selection (from a UTF-8 stream).")),
     &SelectionCommands::urlEncode);
  sub->addSeparator();
  on(item(sub, "EditorPopupConvertToEntities", tr("&Change <>&& to Entities"),
          tr("Change <, >, and & characters to entities. Good for displaying HTML or XHTML.")),
     &SelectionCommands::convertToEntities);
  sub->addSeparator();
}

void SelectionCommands::updateItems(bool writable, bool documentViewFocused) {
  if (!IndentBtn) return;  // not made yet
  UnindentBtn->setEnabled(writable);
  IndentBtn->setEnabled(writable);
  HiddenUnindent2Item->setEnabled(documentViewFocused);
}

// ==== The selection tool frame ====

void SelectionCommands::runTool(QObject* sender, SelectionTool tool) {
  EditView* view = frame_.activeEditView();
  if (!view) return;
  const std::u16string selected = view->selectedText16();
  if (selected.empty()) {
    if (const char16_t* text = emptySelectionText(tool)) frame_.setStatusBarText(text, 4);
    return;
  }
  frame_.rememberItemForRepeatLast(sender);
  const SelectionToolResult result = runSelectionTool(tool, selected);
  if (result.write) {
    if (result.inAscii)
      setSelectedUtf8(view, result.ascii);
    else
      setSelectedText(view, result.text);
  }
  frame_.setStatusBarText(result.status.c_str(), result.statusFlags);
}

void SelectionCommands::capitalize(QObject* sender) { runTool(sender, SelectionTool::Capitalize); }
void SelectionCommands::lowercase(QObject* sender) { runTool(sender, SelectionTool::Lowercase); }
void SelectionCommands::uppercase(QObject* sender) { runTool(sender, SelectionTool::Uppercase); }
void SelectionCommands::invertCase(QObject* sender) { runTool(sender, SelectionTool::InvertCase); }
void SelectionCommands::convertToEntities(QObject* sender) { runTool(sender, SelectionTool::ToEntities); }
void SelectionCommands::convertNonAsciiToReferences(QObject* sender) {
  runTool(sender, SelectionTool::NonAsciiToReferences);
}
void SelectionCommands::convertAllToReferences(QObject* sender) { runTool(sender, SelectionTool::AllToReferences); }
void SelectionCommands::convertReferencesToCharacters(QObject* sender) {
  runTool(sender, SelectionTool::ReferencesToChars);
}
void SelectionCommands::urlEncode(QObject* sender) { runTool(sender, SelectionTool::UrlEncode); }
void SelectionCommands::urlDecode(QObject* sender) { runTool(sender, SelectionTool::UrlDecode); }
void SelectionCommands::normalizeUnicodeFormC(QObject* sender) { runTool(sender, SelectionTool::NormalizeFormC); }
void SelectionCommands::removeLineBreaks(QObject* sender) { runTool(sender, SelectionTool::RemoveLineBreaks); }
void SelectionCommands::removeDoubleLineBreaks(QObject* sender) {
  runTool(sender, SelectionTool::RemoveDoubleLineBreaks);
}
void SelectionCommands::removeAllBlankLines(QObject* sender) { runTool(sender, SelectionTool::RemoveAllBlankLines); }
void SelectionCommands::removeExtraBlankLines(QObject* sender) {
  runTool(sender, SelectionTool::RemoveExtraBlankLines);
}
void SelectionCommands::removeWhitespaceCharacters(QObject* sender) {
  runTool(sender, SelectionTool::RemoveWhitespaceChars);
}
void SelectionCommands::removeDuplicateLines(QObject* sender) {
  runTool(sender, SelectionTool::RemoveDuplicateLines);
}
void SelectionCommands::removeTags(QObject* sender) { runTool(sender, SelectionTool::RemoveTags); }

void SelectionCommands::trimLineEnds(QObject* sender) {
  frame_.rememberItemForRepeatLast(sender);
  processLineBlock(nullptr, u"", LineBlockPrefix | LineBlockTrimEnd);
}
void SelectionCommands::trimLineStarts(QObject* sender) {
  frame_.rememberItemForRepeatLast(sender);
  processLineBlock(nullptr, u"", LineBlockPrefix | LineBlockTrimStart);
}
void SelectionCommands::trimLineStartsAndEnds(QObject* sender) {
  frame_.rememberItemForRepeatLast(sender);
  processLineBlock(nullptr, u"", LineBlockPrefix | LineBlockTrimBoth);
}

// ==== Sorting ====

void SelectionCommands::sortLinesWithCaseAscending(QObject* sender) {
  frame_.rememberItemForRepeatLast(sender);
  sortSelectedLines(frame_.activeEditView(), kSortWithCase);
}
void SelectionCommands::sortLinesWithCaseDescending(QObject* sender) {
  frame_.rememberItemForRepeatLast(sender);
  sortSelectedLines(frame_.activeEditView(), kSortWithCase | kSortDescending);
}
void SelectionCommands::sortLinesIgnoringCaseAscending(QObject* sender) {
  frame_.rememberItemForRepeatLast(sender);
  sortSelectedLines(frame_.activeEditView(), 0);
}
void SelectionCommands::sortLinesIgnoringCaseDescending(QObject* sender) {
  frame_.rememberItemForRepeatLast(sender);
  sortSelectedLines(frame_.activeEditView(), kSortDescending);
}

// ==== Line blocks ====

int SelectionCommands::processLineBlock(EditView* view, const char16_t* element, int flags) {
  if (!view) view = frame_.activeEditView();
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
  frame_.setStatusBarText(result.status.c_str(), 4);
  return 1;
}

void SelectionCommands::shiftSelectedLines(EditView* view, bool indent, bool smart) { shiftLines(view, indent, smart); }

void SelectionCommands::indent() {
  EditView* view = frame_.activeEditView();
  if (!view) return;
  if (useTabCharacter() && view->selectionAvailable()) {
    processLineBlock(nullptr, u"\t", LineBlockPrefix);
    return;
  }
  shiftLines(view, true, smartIndent());
}

void SelectionCommands::unindent() {
  EditView* focused = frame_.focusedEditView();
  if (!focused || (focused != frame_.documentView(1) && focused != frame_.documentView(2))) return;
  EditView* view = frame_.activeEditView();
  if (!view) return;
  if (useTabCharacter() && view->selectionAvailable()) {
    processLineBlock(nullptr, nullptr, LineBlockUnindent);
    return;
  }
  shiftLines(view, false, smartIndent());
}

void SelectionCommands::encloseLinesInListItem(QObject* sender) {
  frame_.rememberItemForRepeatLast(sender);
  processLineBlock(nullptr, u"li", 0);
}

void SelectionCommands::encloseLinesInParagraph(QObject* sender) {
  frame_.rememberItemForRepeatLast(sender);
  processLineBlock(nullptr, u"p", 0);
}

void SelectionCommands::endLinesInLineBreak() { processLineBlock(nullptr, u"br", LineBlockEndOfLine); }

void SelectionCommands::encloseLinesInCustomElement(QObject* sender) {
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
  const bool reuse = (frame_.heldKeyboardModifiers() & Qt::ShiftModifier) && !remembered.empty();
  if (!reuse) {
    // The box shows plain text: the angle brackets stand as they are.
    const std::u16string caption = std::u16string(product::kName) + u": Specify Element Name";
    const int answer = showMessageBox(frame_.frameWidget(),
                                      u"Please enter the element name. Each selected line will be enclosed "
                                      u"with this element's start and end "
                                      u"tags.\n\nDo not enter the '<' and '>' characters. For example, for "
                                      u"the \"span\" element, enter only "
                                      u"\"span\" without the quotes.\n",
                                      caption.c_str(), mb::kOkCancel | mb::kIconQuestion | mb::kSetForeground,
                                      u"What element do you want to enclose each line in?", &request);
    if (answer != mb::kIdOk) {
      frame_.setStatusBarText(u"Canceled.", 4);
      return;
    }
  }
  frame_.rememberItemForRepeatLast(sender);
  const std::u16string element = input.toU16String();
  processLineBlock(nullptr, element.c_str(), 0);
  customElementText.setStringValue(&input);
}
