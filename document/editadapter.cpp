#include "document/editadapter.h"

#include <algorithm>
#include <iterator>

#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QWidget>

#include "app/desktopfonts.h"
#include "app/editorapplication.h"
#include "app/filedialogs.h"
#include "app/runtimestate.h"
#include "core/charclass.h"
#include "core/codepages.h"
#include "core/exceptions.h"
#include "core/filestorew.h"
#include "core/stringarraystorew.h"
#include "document/editdocument.h"
#include "document/editview.h"

namespace {

[[noreturn]] void fail(const char16_t* code) { throw Exception(code); }

std::u16string decimalText(long long value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

EditView* asView(QObject* control) { return qobject_cast<EditView*>(control); }
EditDocument* asDocument(QObject* control) { return qobject_cast<EditDocument*>(control); }

FocusLineSource& focusLineSource() {
  static FocusLineSource source;
  return source;
}

bool isBlankText(std::u16string_view line) {
  for (char16_t c : line)
    if (!isSystemWhiteSpace(c)) return false;
  return true;
}

// Every character white space (a character beyond the first plane never is); read from the
// document's bytes, so that a line of millions of characters is not converted for it.
bool allDocumentLinesBlank(const EditDocument& document) {
  return !document.holdsCharacter([](char32_t c) { return c > 0xFFFF || !isSystemWhiteSpace(char16_t(c)); });
}

// Calls a widget's own clipboard slot (cut, copy, paste) when it has one; an editable combo box
// passes it to its line edit.
void widgetClipboard(QObject* control, const char* slot) {
  auto* widget = qobject_cast<QWidget*>(control);
  if (!widget) return;
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    if (!combo->lineEdit()) return;
    widget = combo->lineEdit();
  }
  const QByteArray signature = QByteArray(slot) + "()";
  if (widget->metaObject()->indexOfMethod(signature.constData()) >= 0)
    QMetaObject::invokeMethod(widget, slot, Qt::DirectConnection);
}

// Puts the cursor at an offset with nothing selected.
void placeCursor(EditView* view, int offset) {
  view->cancelSelection();
  view->setCursorOffset(offset);
}

bool focusAllowed() {
  EditorApplication* app = editorApplication;
  if (!app || !app->engineState) return false;
  const RuntimeState* state = app->engineState;
  return !state->shuttingDown.load() && !state->hasStateFlags(RuntimeState::kStartingUp);
}

}  // namespace

// ---- Dispatching members -------------------------------------------------------------------------

void editAppendLine(QObject* control, const char16_t* text) {
  if (EditView* view = asView(control)) {
    if (text && view->editDocument()) view->editDocument()->appendLine(text);
    return;
  }
  if (EditDocument* document = asDocument(control)) {
    if (text) document->appendLine(text);
    return;
  }
  fail(u"2017010900");
}

void editBeginUpdate(QObject* control) {
  if (EditView* view = asView(control)) {
    if (view->editDocument()) view->editDocument()->beginUpdate();
    return;
  }
  if (EditDocument* document = asDocument(control)) return document->beginUpdate();
  fail(u"2017010901");
}

void editEndUpdate(QObject* control) {
  if (EditView* view = asView(control)) {
    if (view->editDocument()) view->editDocument()->endUpdate();
    return;
  }
  if (EditDocument* document = asDocument(control)) return document->endUpdate();
  fail(u"2017010904");
}

// Undo and redo answer only for the edit view's own class, not for classes derived from it.
bool editCanRedo(QObject* control) {
  if (!control) return false;
  if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) return memo->document()->isRedoAvailable();
  if (control->metaObject() != &EditView::staticMetaObject) fail(u"2017010902");
  EditDocument* document = static_cast<EditView*>(control)->editDocument();
  return document && document->canRedo();
}

bool editCanUndo(QObject* control) {
  if (!control) return false;
  if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) return memo->document()->isUndoAvailable();
  if (control->metaObject() != &EditView::staticMetaObject) fail(u"2017010903");
  EditDocument* document = static_cast<EditView*>(control)->editDocument();
  return document && document->canUndo();
}

void editRedo(QObject* control) {
  if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
    if (!memo->isReadOnly()) memo->redo();
    return;
  }
  EditView* view = asView(control);
  if (!view) fail(u"2017010911");
  if (view->editDocument() && !view->viewReadOnly()) view->editDocument()->redo();
}

void editUndo(QObject* control) {
  if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
    if (!memo->isReadOnly()) memo->undo();
    return;
  }
  EditView* view = asView(control);
  if (!view) fail(u"2017010913");
  if (view->editDocument() && !view->viewReadOnly()) view->editDocument()->undo();
}

void editClear(QObject* control) {
  if (EditView* view = asView(control)) {
    if (view->editDocument()) view->editDocument()->clear();
    return;
  }
  if (EditDocument* document = asDocument(control)) return document->clear();
  fail(u"2017010914");
}

std::u16string editGetLineText(QObject* control, int line) {
  if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
    const QTextBlock block = memo->document()->findBlockByNumber(line);
    if (!block.isValid()) throw Exception(u"line index out of range (" + decimalText(line) + u")");
    return block.text().toStdU16String();
  }
  EditView* view = asView(control);
  if (!view) fail(u"2017010905");
  EditDocument* document = view->editDocument();
  if (!document) return {};
  const int lines = document->linesCount();
  // An empty document counts no lines, yet its caret stands on line 0, which is empty.
  if (line == 0 && lines == 0) return {};
  if (line < 0 || line >= lines) throw Exception(u"line index out of range (" + decimalText(line) + u")");
  return document->lineText(line);
}

std::u16string editGetSelectedText(QObject* control) {
  EditView* view = asView(control);
  if (!view) fail(u"2017010906");
  return view->selectedText16();
}

EditDocument* editGetDocument(QObject* control) {
  EditView* view = asView(control);
  if (!view) fail(u"2017010907");
  return view->editDocument();
}

bool editIsBlank(QObject* control) {
  if (!control) return true;
  if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) return isBlankText(memo->toPlainText().toStdU16String());
  EditView* view = asView(control);
  if (!view) fail(u"2017010908");
  return !view->editDocument() || allDocumentLinesBlank(*view->editDocument());
}

bool editIsReadOnly(QObject* control) {
  if (EditView* view = asView(control)) return view->viewReadOnly();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) return memo->isReadOnly();
  if (EditDocument* document = asDocument(control)) return document->readOnly();
  fail(u"2017010909");
}

bool editIsSelectionAvailable(QObject* control) {
  if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) return memo->textCursor().hasSelection();
  EditView* view = asView(control);
  if (!view) fail(u"2017010910");
  return view->editDocument() && view->selectionAvailable();
}

EditPosition editGetCaretPos(QObject* control) {
  if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
    const QTextCursor cursor = memo->textCursor();
    return EditPosition{int32_t(cursor.positionInBlock()), int32_t(cursor.blockNumber())};
  }
  EditView* view = asView(control);
  if (!view) fail(u"2017010500");
  return editGetCursorPos(view);
}

void editCopy(QObject* control) {
  if (EditView* view = asView(control)) return view->copy();
  widgetClipboard(control, "copy");
}

void editCut(QObject* control) {
  if (EditView* view = asView(control)) return view->cut();
  widgetClipboard(control, "cut");
}

void editPaste(QObject* control) {
  if (EditView* view = asView(control)) return view->paste();
  widgetClipboard(control, "paste");
}

void editSelectAll(QObject* control) {
  if (EditView* view = asView(control)) return view->selectAll(true);
  if (auto* combo = qobject_cast<QComboBox*>(control))
    if (combo->lineEdit()) combo->lineEdit()->selectAll();
}

// ---- Documents, memos and line lists ---------------------------------------------------------

void editAppendLineText(EditDocument* document, const char16_t* text) {
  if (document && text) document->appendLine(text);
}

void editAppendLineStr(EditDocument* document, const StrStoreW& text) {
  if (document) document->appendLine(text.view());
}

void editSetDocumentLines(EditDocument* document, const StringArrayStoreW& lines) {
  if (!document) return;
  document->clear();
  document->beginCompoundEdit();
  try {
    for (uint32_t i = 0; i < lines.inarray; ++i)
      if (const StringArrayItemW* item = lines.items[i]) document->appendLine(item->text.view());
  } catch (...) {
    document->endCompoundEdit();
    throw;
  }
  document->endCompoundEdit();
}

void editCopyLinesToReader(EditDocument* document, FileStoreW& reader, bool firstLinesOnly) {
  reader.clear(0);
  if (!document) return;
  int count = document->linesCount();
  if (firstLinesOnly && count > 25) count = 25;
  for (int i = 0; i < count; ++i) {
    const std::u16string line = document->lineText(i);
    auto* text = new StrStoreW(line.c_str(), StrStoreW::exactSize);
    reader.addText(&text, 0);
  }
}

bool editAreAllLinesBlank(const std::vector<std::u16string>* lines) {
  if (!lines) return true;
  for (const auto& line : *lines)
    if (!isBlankText(line)) return false;
  return true;
}

void setMemoLines(QPlainTextEdit* memo, const StringArrayStoreW& lines) {
  if (!memo) return;
  memo->clear();
  for (uint32_t i = 0; i < lines.inarray; ++i) {
    const StringArrayItemW* item = lines.items[i];
    const std::u16string_view text = item ? item->text.view() : std::u16string_view();
    memo->appendPlainText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
  }
}

void setMemoFixedFont(QPlainTextEdit* memo) {
  if (!memo) return;
  memo->setFont(desktopFont(QStringLiteral("Consolas"), QFontDatabase::FixedFont, 10));
  memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

intptr_t getLineMarkData(EditMarks* marks, int line) {
  if (!marks) return 0;
  const EditMark* mark = marks->lastLineMark(line);
  return mark ? mark->data() : 0;
}

// ---- Cursor, navigation and insertion ------------------------------------------------------------

EditPosition editGetCursorPos(EditView* view) {
  EditPosition position;
  if (!view || !view->editDocument()) return position;
  EditDocument* document = view->editDocument();
  const int offset = view->cursorOffset();
  position.line = document->lineByOffset(offset);
  int start = 0;
  if (document->getLine(position.line, &start, nullptr)) position.column = offset - start;
  return position;
}

int editGetCursorLine(EditView* view) {
  if (!view || !view->editDocument()) return 0;
  return view->editDocument()->lineByOffset(view->cursorOffset());
}

int editGetCurrentLine(EditView* view) {
  if (!view || !view->editDocument()) return -1;
  return view->editDocument()->lineByOffset(view->cursorOffset());
}

int editGetLineStart(EditDocument* document, int line) {
  int start = 0;
  if (!document || line < 0 || !document->getLine(line, &start, nullptr)) return -1;
  return start;
}

bool editNormalizeOffset(EditDocument* document, int offset, int* normalized) {
  *normalized = offset;
  int start = 0;
  int length = 0;
  const int line = document->lineByOffset(offset);
  document->getLine(line, &start, &length);
  if (start <= offset && offset <= start + length) return true;
  // Past the line's end (inside its line break): the start of the next line, also after a
  // two-unit CR LF.
  int next = 0;
  *normalized = document->getLine(line + 1, &next, nullptr) ? next : start + length + 1;
  return false;
}

bool editGoToOffset(EditView* view, int offset, int flags) {
  if (!view || !view->editDocument() || offset < 0) return false;
  EditDocument* document = view->editDocument();
  if (offset > document->charsCount()) return false;
  int target = offset;
  editNormalizeOffset(document, offset, &target);
  view->ensureOffsetVisible(target);
  view->setCursorOffset(target);
  if (flags & 2) view->cancelSelection();
  if (flags & 1) {
    const FocusLineSource& source = focusLineSource();
    auto* store = editorApplication && editorApplication->engineState
                      ? dynamic_cast<EditorMarkerStore*>(editorApplication->engineState->editorMarkers)
                      : nullptr;
    if (store && source.enabled && source.enabled()) {
      auto marker = std::make_unique<EditorPositionMarker>();
      marker->view = view;
      marker->document = document;
      marker->lineBackground = source.background ? source.background() : QColor(0, 128, 0);
      marker->lineText = Qt::white;
      marker->offset = target;
      marker->repaintWhenFinished = 1;
      store->addMarker(std::move(marker));
      view->viewport()->repaint();
    }
  }
  return true;
}

void editGoToLine(EditView* view, int line, int column, int flags) {
  if (!view || !view->editDocument()) return;
  EditDocument* document = view->editDocument();
  if (line < 0) line = document->lineByOffset(view->cursorOffset());
  if (line < 0 || line >= document->linesCount()) return;
  int start = 0;
  int length = 0;
  document->getLine(line, &start, &length);
  const int target = column >= 0 ? start + std::min(column, length) : start;
  if (target < 0) return;
  editGoToOffset(view, target, flags & 1);
  if (!(flags & 2)) view->scrollToCursor();
  if (!(flags & 4)) setFocusIfAllowed(view);
}

bool editGoToLineColumn(EditView* view, EditPosition position, int flags) {
  if (!view) return false;
  try {
    editGoToLine(view, position.line, position.column, flags);
  } catch (const Exception&) {
    return false;
  }
  return true;
}

bool editSetTopLine(EditView* view, int line) {
  if (!view || line < 0) return false;
  view->setTopLine(line);
  return true;
}

bool editSelectAndHighlight(EditView* view, int offset, int count) {
  if (!view || !view->editDocument() || offset < 0) return false;
  EditDocument* document = view->editDocument();
  if (offset > document->charsCount()) return false;
  int target = offset;
  editNormalizeOffset(document, offset, &target);
  view->setSelectionRange(target, target);
  view->addHighlight(target, count);
  return true;
}

void editScrollToEnd(EditView* view) {
  if (!view || !view->editDocument()) return;
  EditDocument* document = view->editDocument();
  const int lines = document->linesCount();
  if (lines == 0) return;
  placeCursor(view, editGetLineStart(document, lines - 1));
  view->scrollToCursor();
}

void editScrollToEndProgress(EditView* view, const StrStoreW& text, int flags) {
  if (!view) return;
  if (EditDocument* document = view->editDocument()) document->appendLine(text.view());
  if ((flags & 1) && view->editDocument()) editScrollToEnd(view);
}

void editScrollToEndProgress(EditView* view, const QString& text, int flags) {
  if (!view) return;
  if (EditDocument* document = view->editDocument())
    document->appendLine(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                             static_cast<size_t>(text.size())));
  if ((flags & 1) && view->editDocument()) editScrollToEnd(view);
}

void editInsertText(EditView* view, const char16_t* text, int flags) {
  if (!view || !view->editDocument() || !text) return;
  EditDocument* document = view->editDocument();
  std::u16string whole;
  if (flags & 0x80) {
    const EditPosition position = editGetCursorPos(view);
    if (position.column > 0) {
      const std::u16string line = document->lineText(position.line);
      const size_t index = static_cast<size_t>(position.column - 1);
      const char16_t before = index < line.size() ? line[index] : u'\0';
      if (!isSystemWhiteSpace(before)) whole = u" ";
    }
  }
  whole += text;

  auto insertPiece = [&](std::u16string_view piece) {
    const int at = view->cursorOffset();
    document->insert(at, piece);
    placeCursor(view, at + static_cast<int>(piece.size()));
  };
  size_t start = 0;
  for (size_t i = 0; i < whole.size(); ++i) {
    const char16_t c = whole[i];
    if (c != u'\b' && c != u'\t' && c != u'\r') continue;
    insertPiece(std::u16string_view(whole).substr(start, i - start));
    view->invokeCommand(c == u'\b'   ? EditView::Command::BackspaceOrUnindent
                        : c == u'\t' ? EditView::Command::Tab
                                     : EditView::Command::NewLine);
    // The line feed of a CR LF belongs to the carriage return.
    if (c == u'\r' && i + 1 < whole.size() && whole[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  insertPiece(std::u16string_view(whole).substr(start));
}

void setFocusIfAllowed(QWidget* control) {
  if (focusAllowed()) safeSetFocus(control);
}

void setFocusLineSource(FocusLineSource source) { focusLineSource() = std::move(source); }

// ---- Module state ----------------------------------------------------------------------------

std::vector<EncodingDescription>& encodingDescriptions() {
  static std::vector<EncodingDescription> list;
  return list;
}

namespace {

// What the user reads for each code page of the converter table.
struct CodePageGroup {
  int codePage;
  const char16_t* group;
};
constexpr CodePageGroup kCodePageGroups[] = {
    {37, u"IBM EBCDIC (US-Canada)"},       {437, u"OEM United States"},
    {500, u"IBM EBCDIC (International)"},  {737, u"Greek (DOS)"},
    {775, u"Baltic (DOS)"},                {850, u"Western European (DOS)"},
    {852, u"Central European (DOS)"},      {855, u"Cyrillic (OEM)"},
    {857, u"Turkish (DOS)"},               {858, u"Western European (DOS, with euro)"},
    {860, u"Portuguese (DOS)"},            {861, u"Icelandic (DOS)"},
    {862, u"Hebrew (DOS)"},                {863, u"French Canadian (DOS)"},
    {864, u"Arabic (DOS)"},                {865, u"Nordic (DOS)"},
    {866, u"Cyrillic (DOS)"},              {869, u"Greek, Modern (DOS)"},
    {874, u"Thai (Windows)"},              {932, u"Japanese (Shift-JIS)"},
    {936, u"Chinese Simplified (GBK)"},    {949, u"Korean (Windows)"},
    {950, u"Chinese Traditional (Big5)"},  {1026, u"IBM EBCDIC (Turkish Latin-5)"},
    {1047, u"IBM EBCDIC (Latin-1)"},       {1200, u"Unicode (UTF-16)"},
    {1201, u"Unicode (UTF-16 Big-Endian)"}, {1250, u"Central European (Windows)"},
    {1251, u"Cyrillic (Windows)"},         {1252, u"Western European (Windows)"},
    {1253, u"Greek (Windows)"},            {1254, u"Turkish (Windows)"},
    {1255, u"Hebrew (Windows)"},           {1256, u"Arabic (Windows)"},
    {1257, u"Baltic (Windows)"},           {1258, u"Vietnamese (Windows)"},
    {10000, u"Western European (Mac)"},    {10007, u"Cyrillic (Mac)"},
    {12000, u"Unicode (UTF-32)"},          {12001, u"Unicode (UTF-32 Big-Endian)"},
    {20127, u"US-ASCII"},                  {20866, u"Cyrillic (KOI8-R)"},
    {21866, u"Cyrillic (KOI8-U)"},         {28591, u"Western European (ISO)"},
    {28592, u"Central European (ISO)"},    {28593, u"Latin 3 (ISO)"},
    {28594, u"Baltic (ISO)"},              {28595, u"Cyrillic (ISO)"},
    {28596, u"Arabic (ISO)"},              {28597, u"Greek (ISO)"},
    {28598, u"Hebrew (ISO-Visual)"},       {28599, u"Turkish (ISO)"},
    {28600, u"Nordic (ISO)"},              {28601, u"Thai (ISO)"},
    {28603, u"Estonian (ISO)"},            {28604, u"Celtic (ISO)"},
    {28605, u"Latin 9 (ISO)"},             {38598, u"Hebrew (ISO-Logical)"},
    {50220, u"Japanese (JIS)"},            {51932, u"Japanese (EUC)"},
    {51949, u"Korean (EUC)"},              {52936, u"Chinese Simplified (HZ)"},
    {54936, u"Chinese Simplified (GB18030)"}, {65000, u"Unicode (UTF-7)"},
    {65001, u"Unicode (UTF-8)"},
};

// The Unicode encodings, in the order they head the list.
constexpr int kUnicodeCodePages[] = {CP_UTF8, CP_UTF16LE, CP_UTF16BE, CP_UTF32LE, CP_UTF32BE};

// Whether the converter table both reads and writes the code page.
bool convertsBothWays(int codePage) {
  std::u16string text;
  std::string bytes;
  return decodeCodePage(codePage, "a", text) && encodeCodePage(codePage, u"a", bytes);
}

}  // namespace

void fillEncodingDescriptions() {
  auto& list = encodingDescriptions();
  list.clear();
  std::vector<EncodingDescription> others;
  for (int codePage : knownCodePages()) {
    if (!convertsBothWays(codePage)) continue;
    std::u16string description;
    for (const CodePageGroup& row : kCodePageGroups)
      if (row.codePage == codePage) description = row.group;
    if (description.empty()) {
      const std::string name = codePageConverterName(codePage);
      description.assign(name.begin(), name.end());
    }
    description += u" - " + decimalText(codePage);
    const bool unicode = std::find(std::begin(kUnicodeCodePages), std::end(kUnicodeCodePages), codePage) !=
                         std::end(kUnicodeCodePages);
    (unicode ? list : others).push_back({codePage, std::move(description), unicode});
  }
  std::sort(list.begin(), list.end(), [](const EncodingDescription& a, const EncodingDescription& b) {
    auto rank = [](int codePage) {
      return std::find(std::begin(kUnicodeCodePages), std::end(kUnicodeCodePages), codePage) -
             std::begin(kUnicodeCodePages);
    };
    return rank(a.codePage) < rank(b.codePage);
  });
  std::stable_sort(others.begin(), others.end(), [](const EncodingDescription& a, const EncodingDescription& b) {
    return a.description < b.description;
  });
  list.insert(list.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
}

bool isUnicodeEncoding(int codePage) {
  if (encodingDescriptions().empty()) fillEncodingDescriptions();
  for (const EncodingDescription& entry : encodingDescriptions())
    if (entry.codePage == codePage) return entry.unicode;
  return false;
}

void clearEncodingDescriptions() { encodingDescriptions().clear(); }

StrStoreW& dictionaryCallbackText() {
  static StrStoreW text(0, size_t(0));
  return text;
}
