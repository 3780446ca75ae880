#include "document/editview.h"

#include <Qsci/qscidocument.h>
#include <Qsci/qscilexer.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMimeData>
#include <QResizeEvent>
#include <QShowEvent>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <exception>
#include <string_view>
#include <thread>
#include <utility>

#include "app/dropcopy.h"
#include "document/linepainting.h"
#include "platform/utf8text.h"

// While the view's own read-only flag is set, a user edit meets a read-only document.
class EditView::UserEditGuard {
 public:
  explicit UserEditGuard(EditView* view)
      : view_(view), lift_(view->viewReadOnly_ && !view->SendScintilla(SCI_GETREADONLY)) {
    if (lift_) view_->SendScintilla(SCI_SETREADONLY, 1);
  }
  // The user's edit is done: its change signals go out now.
  ~UserEditGuard() {
    if (lift_) view_->SendScintilla(SCI_SETREADONLY, 0UL);
    if (view_) view_->flushTextChange();
  }

 private:
  QPointer<EditView> view_;
  bool lift_;
};

// Word wrap is off while a document is attached or a lexer set: under word wrap the control wraps
// every line of the text at once for either; switched on again afterwards, it wraps the shown lines
// now and the rest in idle-time slices.
class EditView::WrapPause {
 public:
  explicit WrapPause(EditView* view) : view_(view), wrap_(view->wrapMode()) {
    if (wrap_ != WrapNone) view_->setWrapMode(WrapNone);
  }
  ~WrapPause() {
    if (wrap_ != WrapNone) view_->setWrapMode(wrap_);
  }
  WrapPause(const WrapPause&) = delete;
  WrapPause& operator=(const WrapPause&) = delete;

 private:
  EditView* view_;
  WrapMode wrap_;
};

EditView::EditView(QWidget* parent) : QsciScintilla(parent) {
  installAccessibilityFollowing();
  // Only the notices sent before an edit (and fold changes, which QScintilla's fold margin follows),
  // unless assistive technology listens; see flushTextChange and followAccessibility.
  SendScintilla(SCI_SETMODEVENTMASK, kEditEventMask);
  // A line brought into view by a jump stands kVisibleSlop lines from the edge (ensureOffsetVisible
  // follows the same policy).
  SendScintilla(SCI_SETVISIBLEPOLICY, VISIBLE_STRICT | VISIBLE_SLOP, kVisibleSlop);
  // No annotations are shown. While they may be, the control under word wrap lays out the whole
  // of each changed line at every insert and delete to size the annotations below it: on a line of
  // a million units, seconds per edit.
  SendScintilla(SCI_ANNOTATIONSETVISIBLE, ANNOTATION_HIDDEN);
  for (int i = 0; i < kCaretLineMarkerCount; ++i)
    SendScintilla(SCI_MARKERDEFINE, static_cast<unsigned long>(kFirstCaretLineMarker + i), SC_MARK_EMPTY);
  connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int, int type, const char*, int, int, int, int, int, int, int) { noteModification(type); });
  // The caret's moves are announced by noteCaretMove in place of QScintilla's own handler, which
  // counts the caret's column from the start of its line at every move: on a line of millions of
  // characters a count over all of them at each edit and click. (That handler's other duty, brace
  // highlighting, is never switched on for these views.)
  disconnect(this, SIGNAL(SCN_UPDATEUI(int)), this, SLOT(handleUpdateUI(int)));
  connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) { noteCaretMove(); });
  // Text is styled as it is drawn, from the last styled place up to the shown lines. Idle-time
  // styling of the rest stays off: its zero-interval timer never rests while a view is not shown
  // in full, and every tick would wake the window's idle pass.
  setEditDocument(nullptr);
}

EditView::~EditView() {
  dropBackgroundSearch(true);
  if (document_) document_->detachView(this);
  setLexer(nullptr);
}

void EditView::setWrapMode(WrapMode mode) {
  wrapWanted_ = mode;
  QsciScintilla::setWrapMode(shownOnce_ ? mode : WrapNone);
  SendScintilla(SCI_SETLAYOUTCACHE, SC_CACHE_PAGE);
}

void EditView::showEvent(QShowEvent* event) {
  QsciScintilla::showEvent(event);
  if (shownOnce_) return;
  // The layout has given the view its size before it is shown: the shown lines wrap to it as
  // they are drawn, the rest in idle-time slices.
  shownOnce_ = true;
  if (wrapWanted_ != WrapNone) setWrapMode(wrapWanted_);
}

// A search under way in the background, with the matcher and text it owns until it ends.
struct EditView::BackgroundSearch {
  std::thread worker;
  std::atomic<bool> cancel{false};
  KeptSearch kept;
  uint64_t serial = 0;
  int from = 0;
  bool backward = false;
  // The answer, written by the worker before it posts its end.
  bool found = false;
  int start = 0;
  int end = 0;
  int stoppedAt = -1;
  std::exception_ptr error;
};

namespace {
bool (*accessibilityActive)() = &QAccessible::isActive;

// A view's accessible interface while no assistive technology listens. Qt makes an interface for
// every widget it shows, listened to or not, and QScintilla's own, once made, counts the characters
// from the text's start up to the caret at every caret move and every repaint (a walk over the
// whole text: most of a typed character's time on a 20 MB page). A plain widget interface stands in
// for it while nobody listens; QScintilla's, which reads the text and follows its edits, is made
// at the first query once assistive technology listens (see followAccessibility).
class UnheardViewInterface : public QAccessibleWidget {
 public:
  explicit UnheardViewInterface(QWidget* view) : QAccessibleWidget(view, QAccessible::EditableText) {}
};

// Asked before QScintilla's factory: Qt asks every factory for the most derived class first.
QAccessibleInterface* unheardViewInterface(const QString&, QObject* object) {
  auto* view = qobject_cast<EditView*>(object);
  return view && !accessibilityActive() ? new UnheardViewInterface(view) : nullptr;
}
}  // namespace

// Follows assistive technology in every view as soon as it starts or stops listening, not only at
// the next edit: a screen reader reads the caret and the text before anything is typed.
class EditView::AccessibilityFollower : public QAccessible::ActivationObserver {
 public:
  void accessibilityActiveChanged(bool) override { followEverywhere(); }
  static void followEverywhere() {
    for (QWidget* widget : QApplication::allWidgets())
      if (auto* view = qobject_cast<EditView*>(widget)) view->followAccessibility();
  }
};

void EditView::installAccessibilityFollowing() {
  static AccessibilityFollower follower;
  static const bool installed = [] {
    QAccessible::installFactory(&unheardViewInterface);
    QAccessible::installActivationObserver(&follower);
    return true;
  }();
  (void)installed;
}

void EditView::setAccessibilityActiveForTesting(bool (*active)()) {
  accessibilityActive = active ? active : &QAccessible::isActive;
  AccessibilityFollower::followEverywhere();
}

void EditView::followAccessibility() {
  const bool active = accessibilityActive();
  if (active == afterEditNotices_) return;
  afterEditNotices_ = active;
  SendScintilla(SCI_SETMODEVENTMASK,
                active ? kEditEventMask | SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT : kEditEventMask);
  // The interface made before gives way: the stand-in to QScintilla's once assistive technology
  // listens, QScintilla's to the stand-in once it stops.
  QAccessibleInterface* made = QAccessible::queryAccessibleInterface(this);
  if (made && (dynamic_cast<UnheardViewInterface*>(made) != nullptr) == active)
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void EditView::noteModification(int type) {
  if (type & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)) {
    // QScintilla announced this edit itself (textChanged, and linesChanged when lines came or went).
    announcedLines_ = SendScintilla(SCI_GETLINECOUNT);
    return;
  }
  if (!(type & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE))) return;
  // A search in the background reads the text as it was: its answer will be dropped, so its pass
  // ends now.
  if (background_) background_->cancel.store(true);
  // The mask is read again when the edit is done, so the choice made here holds for this edit.
  followAccessibility();
  if (afterEditNotices_ || changePending_) return;
  changePending_ = true;
  QMetaObject::invokeMethod(this, &EditView::flushTextChange, Qt::QueuedConnection);
}

void EditView::flushTextChange() {
  if (!changePending_) return;
  changePending_ = false;
  emit textChanged();
  const long lines = SendScintilla(SCI_GETLINECOUNT);
  if (lines == announcedLines_) return;
  announcedLines_ = lines;
  emit linesChanged();
}

void EditView::setEditDocument(EditDocument* document) {
  if (document_ == document && document) return;
  dropBackgroundSearch();
  keptSearch_ = KeptSearch();  // the text it holds is another document's
  if (document_) {
    // Scintilla puts a view at the start of every document it is given: the place is kept with the
    // document and given back when the view shows it again.
    EditDocument::ViewPlace place;
    place.anchor = SendScintilla(SCI_GETANCHOR);
    place.caret = SendScintilla(SCI_GETCURRENTPOS);
    place.topLine = topLine();
    place.xOffset = SendScintilla(SCI_GETXOFFSET);
    document_->keepViewPlace(this, place);
    document_->detachView(this);
    disconnect(document_, nullptr, this, nullptr);
  }
  document_ = document;
  indicator_ = -1;
  // The lexer is let go only once the view shows its next document: the control sets a lexer (or
  // none) on the document it shows, so letting it go before would leave the document just left
  // without its lexer where another view still shows it.
  if (!document) {
    // An empty document of the view's own, which takes no input.
    setDocument(QsciDocument());
    setLexer(nullptr);
    const bool linesDiffer = announcedLines_ != 1;
    announcedLines_ = 1;
    if (linesDiffer) emit linesChanged();
    setUtf8(true);
    SendScintilla(SCI_SETREADONLY, 1);
    return;
  }
  showDocument(document);
  EditDocument::ViewPlace place;
  if (document->viewPlace(this, &place)) {
    // The text may have changed in another view meanwhile: positions are brought into it and out
    // of any character they fall inside. Wrapped lines are laid out later; Scintilla keeps the
    // first shown line of the text when it does.
    const long length = SendScintilla(SCI_GETLENGTH);
    auto settle = [&](int64_t at) -> long {
      const long p = std::clamp<long>(long(at), 0, length);
      return p == 0 ? 0 : SendScintilla(SCI_POSITIONAFTER, SendScintilla(SCI_POSITIONBEFORE, p));
    };
    SendScintilla(SCI_SETSEL, settle(place.anchor), settle(place.caret));
    setTopLine(place.topLine);
    SendScintilla(SCI_SETXOFFSET, place.xOffset);
  }
}

void EditView::showDocument(EditDocument* document) {
  // The line-end mode belongs to the document: QScintilla's setDocument carries the view's mode
  // (its last document's) over to the document it shows next.
  const long eolMode = document->send(SCI_GETEOLMODE);
  WrapPause pause(this);
  setDocument(document->qsciDocument());
  const long lines = SendScintilla(SCI_GETLINECOUNT);
  // Another document may have another count of lines: the line-number bar is sized for it.
  const bool linesDiffer = lines != announcedLines_;
  announcedLines_ = lines;
  SendScintilla(SCI_SETEOLMODE, eolMode);
  setUtf8(true);
  indicator_ = document->attachView(this);
  // Other views' highlight indicators stay hidden here; this view's is drawn as a box. The
  // indicators above them (spelling, line text colour) keep the styles they were given.
  for (int i = EditDocument::kFirstViewIndicator; i <= EditDocument::kLastViewIndicator; ++i)
    SendScintilla(SCI_INDICSETSTYLE, i, i == indicator_ ? INDIC_ROUNDBOX : INDIC_HIDDEN);
  SendScintilla(SCI_INDICSETALPHA, indicator_, 90);
  // Under the text: drawn over it, the translucent box would dim a coloured line's text.
  SendScintilla(SCI_INDICSETUNDER, indicator_, 1L);
  // The text colour of coloured lines is the indicator's value (1: SC_INDICFLAG_VALUEFORE).
  SendScintilla(SCI_INDICSETSTYLE, EditDocument::kLineTextIndicator, INDIC_TEXTFORE);
  SendScintilla(SCI_INDICSETFLAGS, EditDocument::kLineTextIndicator, 1UL);
  SendScintilla(SCI_MARKERDEFINE, EditDocument::kLineMarkMarker, SC_MARK_EMPTY);
  connect(document, &EditDocument::schemesChanged, this, &EditView::applySchemes);
  applySchemes();
  if (linesDiffer) emit linesChanged();
}

void EditView::recolor(int start, int end) {
  if (start > 0 || end >= 0) {
    QsciScintilla::recolor(start, end);
    return;
  }
  // The whole text: styled again from its start as it is drawn, and in idle time.
  SendScintilla(SCI_STARTSTYLING, 0UL, 0L);
  viewport()->update();
}

void EditView::applySchemes() {
  WrapPause pause(this);
  QsciLexer* old = lexer();
  setLexer(nullptr);
  if (document_) {
    // A scheme that cannot be made (not installed) leaves the text plain.
    QsciLexer* lexer = nullptr;
    try {
      lexer = makeSchemeLexer(document_->syntaxScheme(), document_->colourScheme());
    } catch (const std::exception&) {
      lexer = nullptr;
    }
    if (lexer) {
      lexer->setParent(this);
      applyEditorFontToLexer(lexer);
      setLexer(lexer);
    }
  }
  // Without a lexer the styles went back to the control's defaults: the editor font again.
  if (!lexer() && hasEditorFont_) QsciScintilla::setFont(editorFont_);
  if (old && old->parent() == this) delete old;
}

void EditView::applyEditorFontToLexer(QsciLexer* lexer) const {
  if (!lexer || !hasEditorFont_) return;
  QFont base = editorFont_;
  base.setBold(false);
  base.setItalic(false);
  lexer->setDefaultFont(base);
  // Every style the lexer names, and those below it without a name (a lexer may leave gaps).
  for (int style = 0; style <= QsciScintillaBase::STYLE_MAX; ++style) {
    if (style >= QsciScintillaBase::STYLE_DEFAULT && style <= QsciScintillaBase::STYLE_LASTPREDEFINED) continue;
    if (lexer->description(style).isEmpty() && style > 127) continue;
    const QFont own = lexer->font(style);
    QFont font = base;
    font.setBold(own.bold());
    font.setItalic(own.italic());
    lexer->setFont(font, style);
  }
}

void EditView::setFont(const QFont& font) {
  editorFont_ = font;
  hasEditorFont_ = true;
  if (QsciLexer* current = lexer()) {
    applyEditorFontToLexer(current);
    // The lexer's changed fonts reach the control's styles when it is set again.
    WrapPause pause(this);
    setLexer(current);
  } else {
    QsciScintilla::setFont(font);
  }
}

int EditView::cursorOffset() const {
  if (!document_) return 0;
  return document_->offsetFromBytePos(SendScintilla(SCI_GETCURRENTPOS));
}

void EditView::setCursorOffset(int offset) {
  if (!document_) return;
  const long pos = static_cast<long>(document_->bytePosFromOffset(offset));
  // Moves the caret and keeps the anchor: an existing selection stays the view's business.
  if (hasSelectedText()) SendScintilla(SCI_SETCURRENTPOS, pos);
  else SendScintilla(SCI_SETEMPTYSELECTION, pos);
  SendScintilla(SCI_CHOOSECARETX);
}

void EditView::setSelectionRange(int from, int to) {
  if (!document_) return;
  SendScintilla(SCI_SETSELECTIONMODE, SC_SEL_STREAM);
  SendScintilla(SCI_SETSEL, document_->bytePosFromOffset(from), static_cast<long>(document_->bytePosFromOffset(to)));
}

void EditView::cancelSelection() {
  const long pos = SendScintilla(SCI_GETCURRENTPOS);
  SendScintilla(SCI_SETEMPTYSELECTION, pos);
}

std::u16string EditView::selectedText16() const {
  if (!document_) return {};
  // One range (the common case): its bytes are read in place and converted once, whole even where
  // they hold a NUL. QScintilla's own answer copies them three times and cuts them at a NUL.
  if (SendScintilla(SCI_GETSELECTIONS) == 1 && !SendScintilla(SCI_SELECTIONISRECTANGLE)) {
    const long from = SendScintilla(SCI_GETSELECTIONSTART);
    const long to = SendScintilla(SCI_GETSELECTIONEND);
    if (to <= from) return {};
    const auto* bytes = reinterpret_cast<const char*>(
        SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), to - from));
    return bytes ? orvane::platform::utf8ToUtf16(std::string_view(bytes, static_cast<size_t>(to - from)))
                 : std::u16string();
  }
  QString text = selectedText();
  // QScintilla answers from a flag it keeps by its own notices, which a selection set by messages
  // (a block selection, a place given back on a tab change) may not have reached yet: Scintilla
  // itself is asked then.
  if (text.isEmpty() && !SendScintilla(SCI_GETSELECTIONEMPTY)) {
    const long size = SendScintilla(SCI_GETSELTEXT, 0UL, static_cast<const char*>(nullptr));
    if (size > 0) {
      std::string bytes(static_cast<size_t>(size) + 1, '\0');
      SendScintilla(SCI_GETSELTEXT, 0UL, bytes.data());
      // The count includes the closing NUL.
      bytes.resize(static_cast<size_t>(size) - 1);
      text = QString::fromUtf8(bytes);
    }
  }
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

void EditView::noteCaretMove() {
  const long pos = SendScintilla(SCI_GETCURRENTPOS);
  if (pos == announcedCaret_) return;
  announcedCaret_ = pos;
  const long line = SendScintilla(SCI_LINEFROMPOSITION, pos);
  const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, line);
  // The control's column (tabs expanded) near the line's start; further along a line, where the
  // control would count every character before the caret, its offset in the line in UTF-16 units,
  // counted from the nearer end of the line.
  long column = 0;
  if (pos - lineStart <= kCountedColumnBytes || !document_)
    column = SendScintilla(SCI_GETCOLUMN, pos);
  else
    column = document_->offsetFromBytePos(pos) - document_->offsetFromBytePos(lineStart);
  emit cursorPositionChanged(static_cast<int>(line), static_cast<int>(column));
}

void EditView::addHighlight(int offset, int count) {
  if (!document_ || indicator_ < 0 || count <= 0) return;
  const int64_t from = document_->bytePosFromOffset(offset);
  const int64_t to = document_->bytePosFromOffset(offset + count);
  SendScintilla(SCI_SETINDICATORCURRENT, indicator_);
  SendScintilla(SCI_INDICATORFILLRANGE, static_cast<unsigned long>(from), static_cast<long>(to - from));
}

void EditView::clearHighlight() {
  if (!document_ || indicator_ < 0) return;
  SendScintilla(SCI_SETINDICATORCURRENT, indicator_);
  SendScintilla(SCI_INDICATORCLEARRANGE, 0UL, SendScintilla(SCI_GETLENGTH));
}

std::pair<int, int> EditView::highlightRange() const {
  if (!document_ || indicator_ < 0) return {0, 0};
  const long length = SendScintilla(SCI_GETLENGTH);
  long pos = 0;
  if (!SendScintilla(SCI_INDICATORVALUEAT, indicator_, 0L)) pos = SendScintilla(SCI_INDICATOREND, indicator_, 0L);
  if (pos >= length || !SendScintilla(SCI_INDICATORVALUEAT, indicator_, pos)) return {0, 0};
  const long end = SendScintilla(SCI_INDICATOREND, indicator_, pos);
  return {document_->offsetFromBytePos(pos), document_->offsetFromBytePos(end)};
}

std::vector<std::pair<int, int>> EditView::highlightRanges() const {
  std::vector<std::pair<int, int>> ranges;
  if (!document_ || indicator_ < 0) return ranges;
  const long length = SendScintilla(SCI_GETLENGTH);
  long pos = 0;
  while (pos < length) {
    const long end = SendScintilla(SCI_INDICATOREND, indicator_, pos);
    if (SendScintilla(SCI_INDICATORVALUEAT, indicator_, pos))
      ranges.emplace_back(document_->offsetFromBytePos(pos), document_->offsetFromBytePos(end));
    if (end <= pos) break;
    pos = end;
  }
  return ranges;
}

void EditView::ensureOffsetVisible(int offset) {
  if (!document_) return;
  const long pos = static_cast<long>(document_->bytePosFromOffset(offset));
  const long line = SendScintilla(SCI_LINEFROMPOSITION, pos);
  // The control's own call wraps every line of the text before it looks for folded ones whenever
  // wrapping is still pending anywhere (after a file is opened, or after any change of the view's
  // style): seconds for a large text under word wrap. It is needed only to unfold; with every line
  // shown, the line is scrolled as that call's policy does (kVisibleSlop lines from the edge that
  // it is nearer to), and the lines that come into view are wrapped as they are drawn.
  if (!SendScintilla(SCI_GETALLLINESVISIBLE)) {
    SendScintilla(SCI_ENSUREVISIBLEENFORCEPOLICY, line);
    return;
  }
  const long shown = SendScintilla(SCI_VISIBLEFROMDOCLINE, line);
  const long top = SendScintilla(SCI_GETFIRSTVISIBLELINE);
  const long onScreen = SendScintilla(SCI_LINESONSCREEN);
  if (top + kVisibleSlop > shown)
    SendScintilla(SCI_SETFIRSTVISIBLELINE, std::max(0L, shown - kVisibleSlop));
  else if (shown > top + onScreen - 1 - kVisibleSlop)
    SendScintilla(SCI_SETFIRSTVISIBLELINE, std::max(0L, shown - onScreen + 1 + kVisibleSlop));
}

void EditView::scrollToCursor() { SendScintilla(SCI_SCROLLCARET); }

int EditView::topLine() const {
  return static_cast<int>(SendScintilla(SCI_DOCLINEFROMVISIBLE, SendScintilla(SCI_GETFIRSTVISIBLELINE)));
}

void EditView::setTopLine(int line) {
  SendScintilla(SCI_SETFIRSTVISIBLELINE, SendScintilla(SCI_VISIBLEFROMDOCLINE, line));
}

void EditView::invokeCommand(Command command) {
  if (!document_) return;
  switch (command) {
    case Command::NewLine: SendScintilla(SCI_NEWLINE); break;
    case Command::Tab: SendScintilla(SCI_TAB); break;
    case Command::BackspaceOrUnindent:
      // Backspace at the indentation unindents, as the command's name says.
      SendScintilla(SCI_SETBACKSPACEUNINDENTS, 1);
      SendScintilla(SCI_DELETEBACK);
      break;
  }
}

void EditView::cut() {
  UserEditGuard guard(this);
  QsciScintilla::cut();
}

void EditView::paste() {
  UserEditGuard guard(this);
  QsciScintilla::paste();
}

void EditView::keyPressEvent(QKeyEvent* event) {
  const bool tabKey = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
  if (tabKey && !wantTabs_ && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    focusNextPrevChild(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
    event->accept();
    return;
  }
  UserEditGuard guard(this);
  QsciScintilla::keyPressEvent(event);
}

void EditView::resizeEvent(QResizeEvent* event) {
  const int lineHeight = int(SendScintilla(SCI_TEXTHEIGHT, 0UL));
  const int lostHeight = event->oldSize().height() - event->size().height();
  if (lineHeight <= 0 || event->oldSize().height() < 0 || lostHeight <= 0) {
    QsciScintilla::resizeEvent(event);
    return;
  }
  // The control keeps its first shown line, so its last lines go out of sight; the caret's line
  // with them when it was one of the lines shown whole before.
  const long caretLine = SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS));
  const long first = SendScintilla(SCI_VISIBLEFROMDOCLINE, caretLine);
  const long last = first + SendScintilla(SCI_WRAPCOUNT, caretLine);
  const long top = SendScintilla(SCI_GETFIRSTVISIBLELINE);
  const long shownBefore = (viewport()->height() + lostHeight) / lineHeight;
  const bool caretShown = first >= top && last <= top + shownBefore;
  QsciScintilla::resizeEvent(event);
  if (caretShown && last > top + SendScintilla(SCI_LINESONSCREEN)) SendScintilla(SCI_SCROLLCARET);
}

void EditView::inputMethodEvent(QInputMethodEvent* event) {
  UserEditGuard guard(this);
  QsciScintilla::inputMethodEvent(event);
}

namespace {

// The local files a drag carries; empty for text and for web addresses.
QStringList droppedFiles(const QMimeData* data) {
  QStringList files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files.append(url.toLocalFile());
  return files;
}

}  // namespace

void EditView::dragEnterEvent(QDragEnterEvent* event) {
  if (!droppedFiles(event->mimeData()).isEmpty()) {
    acceptDropAsCopy(event);
    return;
  }
  QsciScintilla::dragEnterEvent(event);
}

void EditView::dragMoveEvent(QDragMoveEvent* event) {
  if (!droppedFiles(event->mimeData()).isEmpty()) {
    acceptDropAsCopy(event);
    return;
  }
  QsciScintilla::dragMoveEvent(event);
}

void EditView::dropEvent(QDropEvent* event) {
  const QStringList files = droppedFiles(event->mimeData());
  if (!files.isEmpty()) {
    if (acceptDropAsCopy(event)) emit filesDropped(files);
    return;
  }
  UserEditGuard guard(this);
  QsciScintilla::dropEvent(event);
}

namespace {

// Plain text kept as UTF-8 and made a QString only when read. The control hands every new selection
// over as the selection a middle click pastes; converting a selection of millions of characters at
// each change took longer than the change.
class Utf8TextMimeData : public QMimeData {
 public:
  explicit Utf8TextMimeData(QByteArray utf8) : utf8_(std::move(utf8)) {}
  QStringList formats() const override { return {QStringLiteral("text/plain")}; }
  bool hasFormat(const QString& type) const override { return isText(type); }

 protected:
  QVariant retrieveData(const QString& type, QMetaType wanted) const override {
    if (!isText(type)) return {};
    if (wanted.id() == QMetaType::QByteArray) return utf8_;
    return QString::fromUtf8(utf8_);
  }

 private:
  static bool isText(const QString& type) {
    return type == QLatin1String("text/plain") || type == QLatin1String("text/plain;charset=utf-8");
  }
  QByteArray utf8_;
};

}  // namespace

QMimeData* EditView::toMimeData(const QByteArray& text, bool rectangular) const {
  // A block keeps the control's own marker; a view not in UTF-8 its own conversion.
  if (rectangular || SendScintilla(SCI_GETCODEPAGE) != SC_CP_UTF8)
    return QsciScintilla::toMimeData(text, rectangular);
  return new Utf8TextMimeData(text);
}

// ---- Search ----

bool EditView::searchFirst(std::u16string_view text, bool caseSensitive, bool backward, bool fromCaret) {
  SearchArguments arguments;
  arguments.text.assign(text);
  arguments.options = caseSensitive ? search_options::kCaseSensitive : 0;
  arguments.backward = backward;
  arguments.fromCaret = fromCaret;
  return searchFirst(arguments);
}

bool EditView::searchFirst(const SearchArguments& arguments) {
  lastSearch_ = arguments;
  searchError_.clear();
  searchState_ = arguments.text.empty() ? SearchState::Idle : SearchState::InSearch;
  if (!document_ || arguments.text.empty()) return false;
  int from;
  if (arguments.fromCaret) {
    // From the caret; with a selection, from its end forward and from its start backward, so that
    // the selected text is not found again.
    const int anchor = document_->offsetFromBytePos(SendScintilla(SCI_GETANCHOR));
    const int caret = cursorOffset();
    from = arguments.backward ? std::min(anchor, caret) : std::max(anchor, caret);
  } else
    from = arguments.backward ? document_->charsCount() : 0;
  return searchFrom(from);
}

bool EditView::searchNext() {
  if (!document_ || lastSearch_.text.empty()) return false;
  if (searchState_ == SearchState::Idle) {
    SearchArguments arguments = lastSearch_;
    arguments.fromCaret = true;
    return searchFirst(arguments);
  }
  const int anchor = document_->offsetFromBytePos(SendScintilla(SCI_GETANCHOR));
  const int caret = cursorOffset();
  return searchFrom(lastSearch_.backward ? std::min(anchor, caret) : std::max(anchor, caret));
}

bool EditView::searchFrom(int from) {
  searchStoppedAt_ = -1;
  if (background_) {
    // The same search asked again (F3 held down) goes on; any other calls it off.
    if (!background_->cancel.load() && servesLastSearch(background_->kept) &&
        background_->backward == lastSearch_.backward && background_->from == from)
      return false;
    dropBackgroundSearch();
  }
  KeptSearch& kept = keptSearch_;
  const bool same = kept.matcher && servesLastSearch(kept);
  if (!same) {
    kept.matcher.reset();
    kept.text.reset();
    auto made = std::make_unique<TextMatcher>(lastSearch_.text, lastSearch_.options);
    if (!made->valid()) {
      searchError_ = made->error();
      return false;
    }
    kept.document = document_;
    kept.textChanges = document_->textChanges();
    kept.what = lastSearch_.text;
    kept.options = lastSearch_.options;
    kept.text = std::make_shared<const std::u16string>(document_->text());
    made->setSubject(*kept.text);
    kept.matcher = std::move(made);
  } else {
    kept.matcher->startSearch();
  }
  TextMatcher& matcher = *kept.matcher;
  matcher.setDeferWholeTextPass(true);
  int start = 0;
  int end = 0;
  const bool found = lastSearch_.backward ? matcher.findBackward(from, &start, &end)
                                          : matcher.findForward(from, &start, &end);
  if (!found) {
    if (matcher.deferred()) {
      searchInBackground(from);
      return false;
    }
    searchStoppedAt_ = matcher.stoppedAt();
    return false;
  }
  setSelectionRange(start, end);
  ensureOffsetVisible(start);
  scrollToCursor();
  return true;
}

bool EditView::servesLastSearch(const KeptSearch& kept) const {
  return document_ && kept.document == document_.data() && kept.textChanges == document_->textChanges() &&
         kept.what == lastSearch_.text && kept.options == lastSearch_.options;
}

void EditView::searchInBackground(int from) {
  auto job = std::make_unique<BackgroundSearch>();
  job->serial = ++backgroundSerial_;
  job->from = from;
  job->backward = lastSearch_.backward;
  job->kept = std::move(keptSearch_);
  keptSearch_ = KeptSearch();
  TextMatcher& matcher = *job->kept.matcher;
  matcher.setDeferWholeTextPass(false);
  matcher.setCancelFlag(&job->cancel);
  matcher.startSearch();
  BackgroundSearch* self = job.get();
  // The view waits for the worker before it goes (dropBackgroundSearch), so the worker may post
  // to it; the posted call is dropped with the view's other events if the view goes first.
  job->worker = std::thread([this, self, serial = job->serial] {
    TextMatcher& m = *self->kept.matcher;
    try {
      self->found = self->backward ? m.findBackward(self->from, &self->start, &self->end)
                                   : m.findForward(self->from, &self->start, &self->end);
      self->stoppedAt = m.stoppedAt();
    } catch (...) {
      self->found = false;
      self->error = std::current_exception();
    }
    QMetaObject::invokeMethod(this, [this, serial] { finishBackgroundSearch(serial); }, Qt::QueuedConnection);
  });
  background_ = std::move(job);
}

void EditView::finishBackgroundSearch(uint64_t serial) {
  if (!background_ || background_->serial != serial) return;
  std::unique_ptr<BackgroundSearch> job = std::move(background_);
  job->worker.join();
  job->kept.matcher->setCancelFlag(nullptr);
  const KeptSearch& kept = job->kept;
  // The answer holds only for the text, document and search it was asked for.
  const bool current = !job->cancel.load() && servesLastSearch(kept) && job->backward == lastSearch_.backward &&
                       searchState_ == SearchState::InSearch;
  if (!current) {
    emit searchEnded(SearchEnd::Dropped);
    return;
  }
  if (job->error) {
    emit searchEnded(SearchEnd::Dropped);
    std::rethrow_exception(job->error);
  }
  // What the pass learnt of the text serves the next Find Next.
  keptSearch_ = std::move(job->kept);
  if (!job->found) {
    searchStoppedAt_ = job->stoppedAt;
    emit searchEnded(SearchEnd::NotFound);
    return;
  }
  setSelectionRange(job->start, job->end);
  ensureOffsetVisible(job->start);
  scrollToCursor();
  emit searchEnded(SearchEnd::Found);
}

void EditView::dropBackgroundSearch(bool quiet) {
  if (!background_) return;
  std::unique_ptr<BackgroundSearch> job = std::move(background_);
  job->cancel.store(true);
  job->worker.join();
  if (!quiet) emit searchEnded(SearchEnd::Dropped);
}

void EditView::throwIfReadOnly() const {
  if (viewReadOnly_ || !document_ || document_->readOnly()) throw EEditReadOnlyError();
}

bool EditView::replaceNext() {
  if (!document_ || lastSearch_.text.empty()) return false;
  throwIfReadOnly();
  dropBackgroundSearch();
  searchStoppedAt_ = -1;
  TextMatcher matcher(lastSearch_.text, lastSearch_.options);
  searchState_ = SearchState::InReplace;
  if (!matcher.valid()) {
    searchError_ = matcher.error();
    return false;
  }
  const std::u16string all = document_->text();
  matcher.setSubject(all);
  const int anchor = document_->offsetFromBytePos(SendScintilla(SCI_GETANCHOR));
  const int caret = cursorOffset();
  int start = 0;
  int end = 0;
  // The selected match counts: forward from the selection's start, backward to its end.
  const bool found = lastSearch_.backward ? matcher.findBackward(std::max(anchor, caret), &start, &end)
                                          : matcher.findForward(std::min(anchor, caret), &start, &end);
  if (!found) {
    searchStoppedAt_ = matcher.stoppedAt();
    return false;
  }
  const std::u16string replacement = matcher.replacementFor(lastSearch_.replace, start, end);
  document_->beginCompoundEdit();
  document_->deleteRange(start, end - start);
  document_->insert(start, replacement);
  document_->endCompoundEdit();
  if (lastSearch_.backward)
    setSelectionRange(start + int(replacement.size()), start);
  else
    setSelectionRange(start, start + int(replacement.size()));
  ensureOffsetVisible(start);
  scrollToCursor();
  return true;
}

int EditView::replaceAll(const SearchArguments& arguments, bool selectionOnly, const ConfirmReplace& confirm) {
  lastSearch_ = arguments;
  searchError_.clear();
  searchNumOfReplacements_ = 0;
  searchStoppedAt_ = -1;
  searchState_ = SearchState::InReplace;
  throwIfReadOnly();
  dropBackgroundSearch();
  if (arguments.text.empty()) return 0;
  TextMatcher matcher(arguments.text, arguments.options);
  if (!matcher.valid()) {
    searchError_ = matcher.error();
    return 0;
  }
  const std::u16string all = document_->text();
  matcher.setSubject(all);
  int from = 0;
  int to = int(all.size());
  if (selectionOnly && hasSelectedText()) {
    const int anchor = document_->offsetFromBytePos(SendScintilla(SCI_GETANCHOR));
    const int caret = cursorOffset();
    from = std::min(anchor, caret);
    to = std::max(anchor, caret);
  }
  // The replaced stretch is rebuilt once and put in with one edit, so that the time stays linear
  // in the text and one undo step takes the whole replace back.
  const bool ask = (arguments.options & search_options::kConfirmReplace) && confirm;
  bool askEach = ask;
  std::u16string middle;
  int first = -1;
  int last = -1;
  int count = 0;
  int pos = from;
  int start = 0;
  int end = 0;
  while (pos <= to && matcher.findForward(pos, &start, &end) && end <= to) {
    int answer = 0;
    if (askEach) {
      setSelectionRange(start, end);
      ensureOffsetVisible(start);
      answer = confirm(start, end);
      if (answer == 3) break;
      if (answer == 2) askEach = false;
    }
    if (answer != 1) {
      const std::u16string replacement = matcher.replacementFor(arguments.replace, start, end);
      if (first < 0) first = start;
      else middle.append(all, size_t(last), size_t(start - last));
      middle += replacement;
      last = end;
      ++count;
    }
    pos = std::max(end, start + 1);
  }
  if (count > 0) {
    document_->beginCompoundEdit();
    document_->deleteRange(first, last - first);
    document_->insert(first, middle);
    document_->endCompoundEdit();
    cancelSelection();
    setCursorOffset(first + int(middle.size()));
  } else if (ask) {
    cancelSelection();
  }
  // A search that gave up ends the replacing there: the matches before it are replaced, and the
  // caller says where it stopped.
  searchStoppedAt_ = matcher.stoppedAt();
  if (searchStoppedAt_ >= last && count > 0) searchStoppedAt_ += int(middle.size()) - (last - first);
  searchNumOfReplacements_ = count;
  return count;
}

void EditView::assignSearchReplaceArgs(const SearchArguments& arguments, SearchState state) {
  lastSearch_ = arguments;
  searchState_ = state;
}
