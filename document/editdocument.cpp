#include "document/editdocument.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <QFontDatabase>
#include <Qsci/qscidocument.h>
#include <Qsci/qscilexer.h>
#include <Qsci/qsciscintilla.h>

#include "core/codepages.h"
#include "core/filestorew.h"
#include "document/editview.h"
#include "platform/utf8text.h"

namespace {

SchemeLexerFactory& lexerFactory() {
  static SchemeLexerFactory factory;
  return factory;
}

// The reader's or writer's own words for what went wrong, for a box the user reads: its internal
// error number stays in the debug log's records, not in the text.
std::u16string errorOf(FileStoreW& store, const char16_t* fallback) {
  if (store.errors && store.errors->message && store.errors->message->length) return store.errors->message->toU16String();
  return fallback;
}

}  // namespace

void setSchemeLexerFactory(SchemeLexerFactory factory) { lexerFactory() = std::move(factory); }

QsciLexer* makeSchemeLexer(const QString& syntaxScheme, const QString& colourScheme) {
  if (!lexerFactory()) return nullptr;
  return lexerFactory()(syntaxScheme, colourScheme);
}

// ---- Marks -----------------------------------------------------------------------------------

bool EditMark::isValid() const {
  if (!valid_) return false;
  if (lineMark_) owner_->document_->freshenLineMarks();
  return valid_;
}

int EditMark::offset() const {
  if (!isValid()) return -1;
  if (lineMark_) {
    int start = 0;
    return owner_->document_->getLine(line(), &start, nullptr) ? start : -1;
  }
  return owner_->document_->offsetFromBytePos(bytePos_);
}

int EditMark::line() const {
  if (!isValid()) return -1;
  if (lineMark_) return line_;
  return static_cast<int>(owner_->document_->send(QsciScintillaBase::SCI_LINEFROMPOSITION, bytePos_));
}

EditMarks::~EditMarks() { clear(); }

void EditMarks::clear() {
  std::vector<EditMark*> leaving;
  leaving.reserve(marks_.size());
  for (auto& mark : marks_) leaving.push_back(mark.get());
  document_->dropLineMarkers(leaving);
  marks_.clear();
}

EditMark* EditMarks::addPositionMark(int offset) {
  auto mark = std::unique_ptr<EditMark>(new EditMark(this, false));
  mark->bytePos_ = document_->bytePosFromOffset(offset);
  marks_.push_back(std::move(mark));
  return marks_.back().get();
}

EditMark* EditMarks::addLineMark(int line) {
  const int lines = document_->linesCount();
  if (lines <= 0) return nullptr;
  line = std::clamp(line, 0, lines - 1);
  // The others' lines first, so that the new one's line is in step with theirs.
  document_->freshenLineMarks();
  auto mark = std::unique_ptr<EditMark>(new EditMark(this, true));
  mark->handle_ = static_cast<int>(document_->send(QsciScintillaBase::SCI_MARKERADD, line, EditDocument::kLineMarkMarker));
  if (mark->handle_ < 0) return nullptr;
  mark->line_ = line;
  marks_.push_back(std::move(mark));
  return marks_.back().get();
}

EditMark* EditMarks::find(std::u16string_view name) const {
  for (const auto& mark : marks_)
    if (mark->name_ == name) return mark.get();
  return nullptr;
}

bool EditMarks::remove(EditMark* mark) {
  auto it = std::find_if(marks_.begin(), marks_.end(), [&](const auto& m) { return m.get() == mark; });
  if (it == marks_.end()) return false;
  document_->dropLineMarkers({mark});
  marks_.erase(it);
  return true;
}

bool EditMarks::removeByName(std::u16string_view name) { return remove(find(name)); }

EditMark* EditMarks::lastLineMark(int line) const {
  if (line < 0) return nullptr;
  // A line without the line-mark marker carries no line mark of any collection; this answers the
  // views' painting of unmarked lines without a walk over the marks.
  const long bits = document_->send(QsciScintillaBase::SCI_MARKERGET, static_cast<unsigned long>(line));
  if (!(bits & (1L << EditDocument::kLineMarkMarker))) return nullptr;
  document_->freshenLineMarks();
  for (auto it = marks_.rbegin(); it != marks_.rend(); ++it)
    if ((*it)->lineMark_ && (*it)->valid_ && (*it)->line_ == line) return it->get();
  return nullptr;
}

void EditMarks::textInserted(int64_t pos, int64_t length) {
  // A mark at the insertion point marks the character that moves on.
  for (auto& mark : marks_)
    if (!mark->lineMark_ && mark->valid_ && mark->bytePos_ >= pos) mark->bytePos_ += length;
}

void EditMarks::textDeleted(int64_t pos, int64_t length) {
  for (auto& mark : marks_) {
    if (mark->lineMark_ || !mark->valid_ || mark->bytePos_ < pos) continue;
    if (mark->bytePos_ < pos + length) mark->valid_ = false;
    else mark->bytePos_ -= length;
  }
}

void EditMarks::wholeTextReplaced() {
  if (!keepMarks_) {
    clear();
    return;
  }
  document_->lineMarksStale_ = true;
  const int64_t length = document_->send(QsciScintillaBase::SCI_GETLENGTH);
  for (auto& mark : marks_)
    if (!mark->lineMark_) mark->bytePos_ = std::min(mark->bytePos_, length);
}

// ---- The document ------------------------------------------------------------------------------

// Lifts Scintilla's read-only state while the document's own members change the text.
class EditDocument::Writable {
 public:
  explicit Writable(const EditDocument* d) : d_(d), was_(d->send(QsciScintillaBase::SCI_GETREADONLY) != 0) {
    if (was_) d_->send(QsciScintillaBase::SCI_SETREADONLY, 0);
  }
  ~Writable() {
    if (was_) d_->send(QsciScintillaBase::SCI_SETREADONLY, 1);
  }

 private:
  const EditDocument* d_;
  bool was_;
};

EditDocument::EditDocument(QObject* parent) : QObject(parent), carrier_(std::make_unique<QsciScintilla>()) {
  carrier_->setAttribute(Qt::WA_DontShowOnScreen);
  carrier_->setUtf8(true);
  // The carrier is never drawn, yet an undo, a redo or a replacement of the selection through it
  // brings its caret into sight, and that lays out the caret's whole line in the carrier's fonts.
  // In the control's default proportional font every piece of the line is laid out by Qt, which
  // takes seconds on a line of millions of characters; in a fixed font whose printable characters
  // stand on one grid the control measures them by the font's advance. Every style takes the font.
  carrier_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  send(QsciScintillaBase::SCI_STYLECLEARALL);
  send(QsciScintillaBase::SCI_ALLOCATELINECHARACTERINDEX, QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
  // Marks move on the notices sent before each insert and delete: QScintilla's handling of the
  // notices sent after them counts the characters from the text's start on every edit (see
  // EditView::flushTextChange).
  send(QsciScintillaBase::SCI_SETMODEVENTMASK,
       QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE);
  connect(carrier_.get(), &QsciScintillaBase::SCN_MODIFIED, this, &EditDocument::onModified);
  // Leaving and reaching the save point reach the carrier too, whichever view was typed in.
  connect(carrier_.get(), &QsciScintilla::modificationChanged, this, [this] { noteModifiedState(); });
}

void EditDocument::noteModifiedState() {
  const bool now = modified();
  if (now == shownModified_) return;
  shownModified_ = now;
  emit modifiedChanged();
}

EditDocument::~EditDocument() {
  carrier_->disconnect(this);
  // Views that still show the document go back to showing none.
  while (!views_.empty()) views_.back().first->setEditDocument(nullptr);
  // The control's markers go with its text: the collections need not take theirs away one by one.
  closing_ = true;
  marks_.clear();
}

long EditDocument::send(unsigned message, unsigned long wParam, long lParam) const {
  return carrier_->SendScintilla(message, wParam, lParam);
}

QsciDocument EditDocument::qsciDocument() const { return carrier_->document(); }

void EditDocument::onModified(int position, int modificationType, const char* text, int length, int, int, int, int, int,
                              int) {
  ++textChanges_;
  if (replacingAll_) return;
  // Whether the edit may move lines (and the line marks with them): it holds or takes a line
  // break, or it is made right after a CR (splitting or joining a CR LF pair).
  auto charAt = [this](long pos) { return char(send(QsciScintillaBase::SCI_GETCHARAT, static_cast<unsigned long>(pos))); };
  const bool afterCr = position > 0 && charAt(position - 1) == '\r';
  if (modificationType & QsciScintillaBase::SC_MOD_BEFOREINSERT) {
    hasEmptyLine_ = false;
    const std::string_view inserted = text ? std::string_view(text, size_t(std::max(0, length))) : std::string_view();
    if (!text || afterCr || inserted.find_first_of("\r\n") != std::string_view::npos) linesMayMove();
    for (auto& marks : marks_) marks->textInserted(position, length);
  } else if (modificationType & QsciScintillaBase::SC_MOD_BEFOREDELETE) {
    if (afterCr || send(QsciScintillaBase::SCI_LINEFROMPOSITION, position) !=
                       send(QsciScintillaBase::SCI_LINEFROMPOSITION, position + length))
      linesMayMove();
    for (auto& marks : marks_) marks->textDeleted(position, length);
  }
}

// A line mark's line is asked of the control only when edits may have moved it: the control's
// answer for one marker handle walks all lines, and the views ask for the marks of every line they
// draw. The control moves a line's markers together and keeps their order through edits (lines are
// inserted or merged, never swapped), so marks that shared a line share it still: when the lines
// that carry the line-mark marker are as many as the groups of marks that shared a line, the n-th
// such line is the n-th group's. Otherwise (marked lines were joined) one mark of each group is
// asked for by its handle.
void EditDocument::freshenLineMarks() {
  const long lineCount = send(QsciScintillaBase::SCI_GETLINECOUNT);
  if (!lineMarksStale_ && lineCount == lineMarksLineCount_) return;
  lineMarksStale_ = false;
  lineMarksLineCount_ = lineCount;
  std::vector<EditMark*> marks;
  for (const auto& collection : marks_)
    for (const auto& mark : collection->marks_)
      if (mark->lineMark_ && mark->valid_) marks.push_back(mark.get());
  if (marks.empty()) return;
  std::stable_sort(marks.begin(), marks.end(), [](const EditMark* a, const EditMark* b) { return a->line_ < b->line_; });
  // Where each group of marks on one line begins in `marks`.
  std::vector<size_t> groups;
  for (size_t i = 0; i < marks.size(); ++i)
    if (i == 0 || marks[i - 1]->line_ != marks[i]->line_) groups.push_back(i);
  groups.push_back(marks.size());
  const size_t groupCount = groups.size() - 1;
  std::vector<long> lines;
  const long mask = 1L << kLineMarkMarker;
  for (long line = send(QsciScintillaBase::SCI_MARKERNEXT, 0, mask); line >= 0 && lines.size() <= groupCount;
       line = send(QsciScintillaBase::SCI_MARKERNEXT, static_cast<unsigned long>(line + 1), mask))
    lines.push_back(line);
  const bool inStep = lines.size() == groupCount;
  for (size_t g = 0; g < groupCount; ++g) {
    long line = inStep ? lines[g] : -1;
    if (!inStep)
      for (size_t i = groups[g]; i < groups[g + 1] && line < 0; ++i)
        line = send(QsciScintillaBase::SCI_MARKERLINEFROMHANDLE, static_cast<unsigned long>(marks[i]->handle_));
    for (size_t i = groups[g]; i < groups[g + 1]; ++i) {
      marks[i]->line_ = int(line);
      if (line < 0) marks[i]->valid_ = false;
    }
  }
}

// Takes the markers of the leaving line marks out of the control by their lines rather than by
// their handles (the control finds a handle's line by walking all lines, so emptying a collection
// of many marks would cost marks times lines). The control takes a marker off a line by its number
// only, not by which mark it carries: on a line that also holds a staying mark, every line-mark
// marker goes and the staying marks get theirs again.
void EditDocument::dropLineMarkers(const std::vector<EditMark*>& leaving) {
  if (closing_) return;
  std::unordered_set<const EditMark*> gone;
  for (const EditMark* mark : leaving)
    if (mark && mark->lineMark_ && mark->valid_ && mark->handle_ >= 0) gone.insert(mark);
  if (gone.empty()) return;
  freshenLineMarks();
  // The lines the leaving marks stand on, each with its leaving and its staying marks.
  struct Line {
    std::vector<const EditMark*> leaving;
    std::vector<EditMark*> staying;
  };
  std::unordered_map<int, Line> touched;
  for (const EditMark* mark : gone)
    if (mark->valid_ && mark->line_ >= 0) touched[mark->line_].leaving.push_back(mark);
  for (const auto& collection : marks_)
    for (const auto& mark : collection->marks_) {
      if (!mark->lineMark_ || !mark->valid_ || mark->handle_ < 0 || gone.count(mark.get())) continue;
      const auto line = touched.find(mark->line_);
      if (line != touched.end()) line->second.staying.push_back(mark.get());
    }
  const long bit = 1L << kLineMarkMarker;
  for (auto& [line, on] : touched) {
    if (send(QsciScintillaBase::SCI_MARKERGET, static_cast<unsigned long>(line)) & bit) {
      for (size_t i = 0; i < on.leaving.size() + on.staying.size(); ++i)
        send(QsciScintillaBase::SCI_MARKERDELETE, static_cast<unsigned long>(line), kLineMarkMarker);
      for (EditMark* mark : on.staying)
        mark->handle_ = int(send(QsciScintillaBase::SCI_MARKERADD, static_cast<unsigned long>(line), kLineMarkMarker));
    } else {
      // Not where it was remembered: taken away by its handle.
      for (const EditMark* mark : on.leaving)
        send(QsciScintillaBase::SCI_MARKERDELETEHANDLE, static_cast<unsigned long>(mark->handle_));
    }
  }
  for (EditMark* mark : leaving)
    if (gone.count(mark)) mark->handle_ = -1;
}

int EditDocument::linesCount() const {
  if (send(QsciScintillaBase::SCI_GETLENGTH) == 0) return hasEmptyLine_ ? 1 : 0;
  return static_cast<int>(send(QsciScintillaBase::SCI_GETLINECOUNT));
}

int EditDocument::charsCount() const {
  const long lines = send(QsciScintillaBase::SCI_GETLINECOUNT);
  return static_cast<int>(
      send(QsciScintillaBase::SCI_INDEXPOSITIONFROMLINE, lines, QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16));
}

int64_t EditDocument::bytePosFromOffset(int offset) const {
  if (offset <= 0) return 0;
  const int total = charsCount();
  if (offset >= total) return send(QsciScintillaBase::SCI_GETLENGTH);
  const long line =
      send(QsciScintillaBase::SCI_LINEFROMINDEXPOSITION, offset, QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
  const long lineStart16 =
      send(QsciScintillaBase::SCI_INDEXPOSITIONFROMLINE, line, QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
  // Counted from the nearer end of the line: the control counts unit by unit, and a caret at the
  // end of a line of millions of characters would have it count them all.
  const long nextStart16 =
      send(QsciScintillaBase::SCI_INDEXPOSITIONFROMLINE, line + 1, QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
  if (offset - lineStart16 > nextStart16 - offset) {
    const long nextStart = send(QsciScintillaBase::SCI_POSITIONFROMLINE, line + 1);
    return send(QsciScintillaBase::SCI_POSITIONRELATIVECODEUNITS, nextStart, -(nextStart16 - offset));
  }
  const long lineStart = send(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
  return send(QsciScintillaBase::SCI_POSITIONRELATIVECODEUNITS, lineStart, offset - lineStart16);
}

int EditDocument::offsetFromBytePos(int64_t pos) const {
  if (pos <= 0) return 0;
  const long length = send(QsciScintillaBase::SCI_GETLENGTH);
  if (pos > length) pos = length;
  const long line = send(QsciScintillaBase::SCI_LINEFROMPOSITION, pos);
  const long lineStart = send(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
  // Counted from the nearer end of the line, as above.
  const long nextStart = send(QsciScintillaBase::SCI_POSITIONFROMLINE, line + 1);
  if (pos - lineStart > nextStart - pos) {
    const long nextStart16 =
        send(QsciScintillaBase::SCI_INDEXPOSITIONFROMLINE, line + 1, QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
    return static_cast<int>(nextStart16 - send(QsciScintillaBase::SCI_COUNTCODEUNITS, pos, nextStart));
  }
  const long lineStart16 =
      send(QsciScintillaBase::SCI_INDEXPOSITIONFROMLINE, line, QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
  return static_cast<int>(lineStart16 + send(QsciScintillaBase::SCI_COUNTCODEUNITS, lineStart, pos));
}

std::u16string EditDocument::bytesToText(int64_t from, int64_t to) const {
  if (to <= from) return {};
  std::string bytes(static_cast<size_t>(to - from), '\0');
  auto* range = reinterpret_cast<const char*>(
      send(QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), static_cast<long>(to - from)));
  std::copy(range, range + (to - from), bytes.begin());
  return orvane::platform::utf8ToUtf16(bytes);
}

bool EditDocument::getLine(int line, int* start, int* length) const {
  if (line < 0 || line >= linesCount()) return false;
  const long lineStart = send(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
  const long lineEnd = send(QsciScintillaBase::SCI_GETLINEENDPOSITION, line);
  if (start)
    *start = static_cast<int>(
        send(QsciScintillaBase::SCI_INDEXPOSITIONFROMLINE, line, QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16));
  if (length) *length = static_cast<int>(send(QsciScintillaBase::SCI_COUNTCODEUNITS, lineStart, lineEnd));
  return true;
}

bool EditDocument::longestLine(int* line, int* length) const {
  using Sci = QsciScintillaBase;
  *line = 0;
  *length = 0;
  const int count = linesCount();
  if (count <= 0) return false;
  long start16 = 0;
  for (int i = 0; i < count; ++i) {
    // The line's units up to the next line's start, less its line break (CR and LF are one unit each).
    const long next16 = send(Sci::SCI_INDEXPOSITIONFROMLINE, i + 1, Sci::SC_LINECHARACTERINDEX_UTF16);
    const long breakBytes = send(Sci::SCI_POSITIONFROMLINE, i + 1) - send(Sci::SCI_GETLINEENDPOSITION, i);
    const long units = next16 - start16 - std::max(0L, breakBytes);
    if (units > *length) {
      *length = static_cast<int>(units);
      *line = i;
    }
    start16 = next16;
  }
  return true;
}

std::u16string EditDocument::lineText(int line) const {
  if (line < 0 || line >= linesCount()) return {};
  return bytesToText(send(QsciScintillaBase::SCI_POSITIONFROMLINE, line),
                     send(QsciScintillaBase::SCI_GETLINEENDPOSITION, line));
}

bool EditDocument::holdsCharacter(bool (*wanted)(char32_t)) const {
  // Read in pieces: the control hands out a range without moving its gap unless the range spans it.
  constexpr long kPiece = 1 << 16;
  const long length = send(QsciScintillaBase::SCI_GETLENGTH);
  long from = 0;
  while (from < length) {
    const long n = std::min(kPiece, length - from);
    const auto* bytes = reinterpret_cast<const unsigned char*>(
        send(QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), n));
    if (!bytes) return false;
    long i = 0;
    while (i < n) {
      const unsigned char lead = bytes[i];
      if (lead < 0x80) {
        if (wanted(lead)) return true;
        ++i;
        continue;
      }
      const long size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      // A character that goes on into the next piece is read with it.
      if (i + size > n && from + n < length) break;
      char32_t c = size == 1 ? 0xFFFD : char32_t(lead & (0x7F >> size));
      for (long k = 1; k < size && i + k < n; ++k) c = (c << 6) | char32_t(bytes[i + k] & 0x3F);
      if (wanted(c)) return true;
      i += size;
    }
    from += i;
  }
  return false;
}

bool EditDocument::hasNonBlankText() const {
  return holdsCharacter([](char32_t c) { return c != U' ' && c != U'\t' && c != U'\r' && c != U'\n'; });
}

QString EditDocument::lineQString(int line) const {
  const std::u16string text = lineText(line);
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

int EditDocument::lineByOffset(int offset) const {
  if (offset <= 0) return 0;
  return static_cast<int>(
      send(QsciScintillaBase::SCI_LINEFROMINDEXPOSITION, offset, QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16));
}

std::u16string EditDocument::text() const { return bytesToText(0, send(QsciScintillaBase::SCI_GETLENGTH)); }

std::vector<std::u16string> EditDocument::lines() const {
  std::vector<std::u16string> out;
  const int count = linesCount();
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out.push_back(lineText(i));
  return out;
}

void EditDocument::replaceAll(std::string_view utf8) {
  Writable writable(this);
  replacingAll_ = true;
  send(QsciScintillaBase::SCI_CLEARALL);
  if (!utf8.empty())
    carrier_->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(utf8.size()), utf8.data());
  replacingAll_ = false;
  ++textChanges_;
  linesMayMove();
  hasEmptyLine_ = false;
  for (auto& marks : marks_) marks->wholeTextReplaced();
}

void EditDocument::insertBytes(int64_t pos, std::string_view utf8) {
  if (utf8.empty()) return;
  Writable writable(this);
  // SCI_INSERTTEXT stops at a NUL byte; a target replacement takes the length.
  send(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(pos), static_cast<long>(pos));
  carrier_->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<unsigned long>(utf8.size()), utf8.data());
}

void EditDocument::setText(std::u16string_view text) { replaceAll(utf16ToUtf8(text)); }

void EditDocument::clear() { replaceAll({}); }

void EditDocument::appendLine(std::u16string_view text) {
  const int64_t length = send(QsciScintillaBase::SCI_GETLENGTH);
  std::string bytes;
  if (linesCount() > 0) {
    switch (send(QsciScintillaBase::SCI_GETEOLMODE)) {
      case QsciScintillaBase::SC_EOL_CRLF: bytes = "\r\n"; break;
      case QsciScintillaBase::SC_EOL_CR: bytes = "\r"; break;
      default: bytes = "\n"; break;
    }
  }
  bytes += utf16ToUtf8(text);
  insertBytes(length, bytes);
  if (send(QsciScintillaBase::SCI_GETLENGTH) == 0) hasEmptyLine_ = true;
}

void EditDocument::insert(int offset, std::u16string_view text) {
  insertBytes(bytePosFromOffset(offset), utf16ToUtf8(text));
}

void EditDocument::insertUtf8(int offset, std::string_view utf8) { insertBytes(bytePosFromOffset(offset), utf8); }

void EditDocument::deleteRange(int offset, int count) {
  if (count <= 0) return;
  const int64_t from = bytePosFromOffset(offset);
  const int64_t to = bytePosFromOffset(offset + count);
  Writable writable(this);
  send(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(from), static_cast<long>(to - from));
}

void EditDocument::beginUpdate() { ++updateDepth_; }

void EditDocument::endUpdate() {
  if (updateDepth_ > 0 && --updateDepth_ == 0) emit changed();
}

void EditDocument::beginCompoundEdit() { send(QsciScintillaBase::SCI_BEGINUNDOACTION); }
void EditDocument::endCompoundEdit() { send(QsciScintillaBase::SCI_ENDUNDOACTION); }
bool EditDocument::canUndo() const { return send(QsciScintillaBase::SCI_CANUNDO) != 0; }
bool EditDocument::canRedo() const { return send(QsciScintillaBase::SCI_CANREDO) != 0; }

void EditDocument::undo() {
  Writable writable(this);
  send(QsciScintillaBase::SCI_UNDO);
}

void EditDocument::redo() {
  Writable writable(this);
  send(QsciScintillaBase::SCI_REDO);
}

void EditDocument::clearUndo() { send(QsciScintillaBase::SCI_EMPTYUNDOBUFFER); }
bool EditDocument::modified() const { return markedModified_ || send(QsciScintillaBase::SCI_GETMODIFY) != 0; }

void EditDocument::setModified(bool modified) {
  // Scintilla only knows a save point, and a change made without undo leaves it in place: a
  // document marked modified without a change keeps the mark until it is marked saved.
  if (!modified) {
    send(QsciScintillaBase::SCI_SETSAVEPOINT);
    markedModified_ = false;
  } else {
    markedModified_ = true;
  }
  noteModifiedState();
}

bool EditDocument::readOnly() const { return send(QsciScintillaBase::SCI_GETREADONLY) != 0; }
void EditDocument::setReadOnly(bool readOnly) { send(QsciScintillaBase::SCI_SETREADONLY, readOnly ? 1 : 0); }

void EditDocument::setWordSeparators(std::u16string_view separators) {
  wordSeparators_ = separators;
  send(QsciScintillaBase::SCI_SETCHARSDEFAULT);
  std::string ascii;
  for (char16_t c : separators)
    if (c > 0x20 && c < 0x80) ascii += static_cast<char>(c);
  if (!ascii.empty()) carrier_->SendScintilla(QsciScintillaBase::SCI_SETPUNCTUATIONCHARS, 0UL, ascii.c_str());
}

void EditDocument::setSchemes(const QString& syntaxScheme, const QString& colourScheme) {
  // The names it has already (a validation or a save finding the same file type again) change
  // nothing: a new lexer would have the views style and wrap the whole text again.
  if (syntaxScheme == syntaxScheme_ && colourScheme == colourScheme_) return;
  syntaxScheme_ = syntaxScheme;
  colourScheme_ = colourScheme;
  emit schemesChanged();
}

// ---- Loading and saving ------------------------------------------------------------------------

bool EditDocument::loadFromBytes(std::string_view bytes, int codePage, std::u16string* errorText) {
  FileStoreW store;
  // The decoder reads the data followed by two zero bytes.
  std::string data(bytes);
  data.append(2, '\0');
  const unsigned flags = codePage < 0 ? FileStoreW::kLoadDetectCharset : 0u;
  if (store.setFromBytes(reinterpret_cast<const unsigned char*>(data.data()), data.size(), codePage, flags) !=
      FileStoreW::kSuccess) {
    if (errorText) *errorText = errorOf(store, u"the text cannot be decoded");
    return false;
  }
  const StrStoreW& decoded = store.decodedText.text;
  replaceAll(utf16ToUtf8(decoded.view()));
  // A loaded text is where the document's history begins: nothing to undo, and saved.
  clearUndo();
  setModified(false);
  takeLineBreakOf(decoded.view());
  codePage_ = store.codePage;
  preamble_ = store.hasByteOrderMark;
  return true;
}

bool EditDocument::loadFromFile(const std::u16string& path, int codePage, std::u16string* errorText) {
  // The whole file is decoded in one piece: the document needs no line array of its own.
  const std::optional<std::string> nativePath = orvane::platform::utf16ToUtf8(path);
  FILE* file = nativePath ? std::fopen(nativePath->c_str(), "rb") : nullptr;
  if (!file) {
    if (errorText) *errorText = u"can't open the file; " + orvane::platform::utf8ToUtf16(std::strerror(errno));
    return false;
  }
  FileStoreW store;
  const unsigned flags = codePage < 0 ? FileStoreW::kLoadDetectCharset : 0u;
  const int result = store.loadWholeFile(file, codePage, flags);
  std::fclose(file);
  if (result != FileStoreW::kSuccess) {
    if (errorText) *errorText = errorOf(store, u"the file cannot be read");
    return false;
  }
  replaceAll(utf16ToUtf8(store.decodedText.text.view()));
  // A loaded text is where the document's history begins: nothing to undo, and saved.
  clearUndo();
  setModified(false);
  takeLineBreakOf(store.decodedText.text.view());
  codePage_ = store.codePage;
  preamble_ = store.hasByteOrderMark;
  return true;
}

void EditDocument::takeLineBreakOf(std::u16string_view text) {
  const size_t at = text.find_first_of(u"\r\n");
  if (at == std::u16string_view::npos) {
    loadedLineBreak_.clear();
    return;
  }
  if (text[at] == u'\n')
    loadedLineBreak_ = u"\n";
  else
    loadedLineBreak_ = at + 1 < text.size() && text[at + 1] == u'\n' ? u"\r\n" : u"\r";
  const unsigned long mode = loadedLineBreak_ == u"\n"   ? QsciScintillaBase::SC_EOL_LF
                             : loadedLineBreak_ == u"\r" ? QsciScintillaBase::SC_EOL_CR
                                                         : QsciScintillaBase::SC_EOL_CRLF;
  send(QsciScintillaBase::SCI_SETEOLMODE, mode);
}

void EditDocument::linesToFileStore(FileStoreW& store, const char16_t* lineBreak) const {
  store.clear();
  const int count = linesCount();
  store.lines.updateArrayLength(static_cast<uint32_t>(count));
  for (int i = 0; i < count; ++i) {
    const int64_t start = send(QsciScintillaBase::SCI_POSITIONFROMLINE, i);
    // With its own break kept, a line carries the break it has (the last line none).
    const int64_t end = lineBreak      ? send(QsciScintillaBase::SCI_GETLINEENDPOSITION, i)
                        : i + 1 < count ? send(QsciScintillaBase::SCI_POSITIONFROMLINE, i + 1)
                                        : send(QsciScintillaBase::SCI_GETLENGTH);
    std::u16string line = bytesToText(start, end);
    if (lineBreak && i + 1 < count) line += lineBreak;
    store.lines.items[store.lines.inarray++] = new StrStoreW(line.c_str());
  }
}

bool EditDocument::saveToFile(const std::u16string& path, const char16_t* lineBreak, std::u16string* errorText) {
  return saveToFile(path, codePage_, preamble_, lineBreak, errorText);
}

bool EditDocument::saveToFile(const std::u16string& path, int codePage, bool preamble, const char16_t* lineBreak,
                              std::u16string* errorText) {
  FileStoreW store;
  linesToFileStore(store, lineBreak);
  // Each stored line holds its own break, so the writer adds none.
  if (store.writeFileWithMode(StrStoreW(path.c_str()), codePage, preamble ? 1 : 0, u"", 0) != 0) {
    if (errorText) *errorText = errorOf(store, u"the file cannot be written");
    return false;
  }
  return true;
}

// ---- Marks and views ---------------------------------------------------------------------------

EditMarks* EditDocument::createMarks(bool keepMarks) {
  marks_.push_back(std::unique_ptr<EditMarks>(new EditMarks(this, keepMarks)));
  return marks_.back().get();
}

void EditDocument::destroyMarks(EditMarks* marks) {
  auto it = std::find_if(marks_.begin(), marks_.end(), [&](const auto& m) { return m.get() == marks; });
  if (it == marks_.end()) return;
  // Emptied while the document still counts it among its collections, so that the others' lines
  // are matched to the control's markers with its marks among them.
  marks->clear();
  marks_.erase(it);
}

int EditDocument::attachView(EditView* view) {
  for (const auto& [v, indicator] : views_)
    if (v == view) return indicator;
  int indicator = kFirstViewIndicator;
  for (; indicator <= kLastViewIndicator; ++indicator) {
    bool taken = false;
    for (const auto& entry : views_) taken = taken || entry.second == indicator;
    if (!taken) break;
  }
  // With every number taken, the last one is shared (its highlights then show in both views).
  indicator = std::min(indicator, kLastViewIndicator);
  views_.emplace_back(view, indicator);
  return indicator;
}

void EditDocument::keepViewPlace(const EditView* view, const ViewPlace& place) {
  for (auto& [v, kept] : viewPlaces_)
    if (v == view) {
      kept = place;
      return;
    }
  viewPlaces_.emplace_back(view, place);
}

bool EditDocument::viewPlace(const EditView* view, ViewPlace* place) const {
  for (const auto& [v, kept] : viewPlaces_)
    if (v == view) {
      if (place) *place = kept;
      return true;
    }
  return false;
}

void EditDocument::detachView(EditView* view) {
  auto it = std::find_if(views_.begin(), views_.end(), [&](const auto& e) { return e.first == view; });
  if (it == views_.end()) return;
  send(QsciScintillaBase::SCI_SETINDICATORCURRENT, it->second);
  send(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0, send(QsciScintillaBase::SCI_GETLENGTH));
  views_.erase(it);
}
