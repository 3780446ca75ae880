// Line colours of edit views. See linepainting.h.
#include "document/linepainting.h"

#include <QEvent>
#include <QPointer>

#include <algorithm>
#include <utility>
#include <vector>

#include "document/editdocument.h"
#include "document/editview.h"

namespace {

using Base = QsciScintillaBase;

constexpr int kMarkerCount = 8;  // markers kFirstLineColourMarker .. + 7
// Past this many remembered colourings off screen, those farthest away are taken back.
constexpr size_t kMaxApplied = 400;
// The caret line's frame, in pixels: the fill inside it is the view's caret-line marker.
constexpr long kCaretFrameWidth = 2;

unsigned long colorRef(const QColor& c) {
  return static_cast<unsigned long>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// The palette: the message kinds' colours first (maroon, yellow, navy), then other colours as they
// come, the oldest replaced when all are taken.
struct Palette {
  std::vector<QRgb> colours{qRgb(128, 0, 0), qRgb(255, 255, 0), qRgb(0, 0, 128)};
  size_t nextFree = 3;
  int markerFor(const QColor& colour, bool* added) {
    const QRgb rgb = colour.rgb();
    for (size_t i = 0; i < colours.size(); ++i)
      if (colours[i] == rgb) return kFirstLineColourMarker + int(i);
    *added = true;
    if (colours.size() < size_t(kMarkerCount)) {
      colours.push_back(rgb);
      return kFirstLineColourMarker + int(colours.size() - 1);
    }
    const size_t slot = nextFree;
    colours[slot] = rgb;
    nextFree = nextFree + 1 < size_t(kMarkerCount) ? nextFree + 1 : 3;
    return kFirstLineColourMarker + int(slot);
  }
};

Palette& palette() {
  static Palette p;
  return p;
}

class LinePainter;
std::vector<LinePainter*>& painters() {
  static std::vector<LinePainter*> list;
  return list;
}

class LinePainter : public QObject {
 public:
  LinePainter(EditView* view, LineAttributesHandler handler)
      : QObject(view), view_(view), handler_(std::move(handler)), caretMarker_(freeCaretMarker()) {
    setObjectName(QStringLiteral("linePainter"));
    painters().push_back(this);
    defineMarkers();
    view->SendScintilla(Base::SCI_MARKERDEFINE, caretMarker_, Base::SC_MARK_BACKGROUND);
    // Set once for the view's life: the control lays out every line of its text again whenever its
    // caret-line look changes, seconds on a large page under word wrap (and a caret move meanwhile
    // waits for all of it).
    view->SendScintilla(Base::SCI_SETCARETLINEFRAME, static_cast<unsigned long>(kCaretFrameWidth));
    view->viewport()->installEventFilter(this);
  }
  ~LinePainter() override {
    dropAll();
    auto& list = painters();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }

  void setHandler(LineAttributesHandler handler) { handler_ = std::move(handler); }

  void defineMarkers() {
    const Palette& p = palette();
    for (int i = 0; i < kMarkerCount; ++i) {
      const int marker = kFirstLineColourMarker + i;
      if (size_t(i) < p.colours.size()) {
        view_->SendScintilla(Base::SCI_MARKERDEFINE, marker, Base::SC_MARK_BACKGROUND);
        view_->SendScintilla(Base::SCI_MARKERSETBACK, marker, colorRef(QColor::fromRgb(p.colours[size_t(i)])));
      } else {
        view_->SendScintilla(Base::SCI_MARKERDEFINE, marker, Base::SC_MARK_EMPTY);
      }
    }
  }

  void refresh() {
    if (busy_) return;
    busy_ = true;
    try {
      refreshLines();
    } catch (...) {
      busy_ = false;
      throw;
    }
    busy_ = false;
  }

  // Takes back every colouring this view put into its document, and its caret-line marker.
  void dropAll() {
    EditDocument* document = document_.data();
    std::vector<Applied> applied;
    applied.swap(applied_);
    const long caretHandle = std::exchange(caretHandle_, -1);
    if (!document) return;
    if (caretHandle >= 0) document->send(Base::SCI_MARKERDELETEHANDLE, static_cast<unsigned long>(caretHandle));
    for (const Applied& a : applied) {
      document->send(Base::SCI_MARKERDELETEHANDLE, static_cast<unsigned long>(a.handle));
      restoreText(document, a.line);
    }
  }

  // This view's text colour on a line of the document; false when it colours none there.
  bool textOn(const EditDocument* document, int line, unsigned long* text) const {
    if (document_.data() != document) return false;
    for (const Applied& a : applied_)
      if (a.line == line && a.hasText) {
        *text = a.text;
        return true;
      }
    return false;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched == view_->viewport()) refresh();
    return false;
  }

 private:
  struct Applied {
    int handle;
    int line;
    int marker;
    unsigned long text;
    bool hasText;
  };

  static void fillText(EditDocument* document, int line, unsigned long text) {
    const long start = document->send(Base::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = document->send(Base::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    document->send(Base::SCI_SETINDICATORCURRENT, EditDocument::kLineTextIndicator);
    document->send(Base::SCI_SETINDICATORVALUE, text | Base::SC_INDICVALUEBIT);
    if (end > start) document->send(Base::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(start), end - start);
  }

  // After this view stopped colouring a line: another view's text colour there, else none.
  void restoreText(EditDocument* document, int line) {
    for (const LinePainter* other : painters()) {
      unsigned long text = 0;
      if (other != this && other->textOn(document, line, &text)) {
        fillText(document, line, text);
        return;
      }
    }
    const long start = document->send(Base::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long end = document->send(Base::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    if (start < 0 || end <= start) return;
    document->send(Base::SCI_SETINDICATORCURRENT, EditDocument::kLineTextIndicator);
    document->send(Base::SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(start), end - start);
  }

  void refreshLines() {
    EditDocument* document = view_->editDocument();
    if (document != document_.data()) {
      dropAll();
      document_ = document;
      lastLineCount_ = -1;
    }
    if (!document || !handler_) return;
    const int lines = document->linesCount();
    if (lines != lastLineCount_) {
      // Lines came or went: find where this view's markers are now.
      for (Applied& a : applied_)
        a.line = int(document->send(Base::SCI_MARKERLINEFROMHANDLE, static_cast<unsigned long>(a.handle)));
      applied_.erase(std::remove_if(applied_.begin(), applied_.end(), [](const Applied& a) { return a.line < 0; }),
                     applied_.end());
      lastLineCount_ = lines;
    }
    if (lines <= 0) return;
    const long firstVisible = view_->SendScintilla(Base::SCI_GETFIRSTVISIBLELINE);
    const long onScreen = std::max(1L, view_->SendScintilla(Base::SCI_LINESONSCREEN));
    const int from = int(view_->SendScintilla(Base::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(firstVisible)));
    const int to = std::min(lines - 1, int(view_->SendScintilla(Base::SCI_DOCLINEFROMVISIBLE,
                                                                static_cast<unsigned long>(firstVisible + onScreen))));
    for (int line = std::max(0, from); line <= to; ++line) applyLine(document, line);
    trim(from, to);
    placeCaretLine(document);
  }

  // The caret line's background would cover a coloured line's background and leave its text colour
  // on the pale caret colour. So the control draws the caret line as a frame only, and the fill
  // inside it is this view's caret-line marker: a background marker numbered below the line
  // colours', so that a coloured line keeps the background and text colours chosen together, inside
  // the frame, and any other line takes the caret line's colour. The marker is shown when the
  // control shows its caret line (the option on, and the view focused or the line always shown).
  void placeCaretLine(EditDocument* document) {
    const unsigned long colour = static_cast<unsigned long>(view_->SendScintilla(Base::SCI_GETCARETLINEBACK));
    const long alpha = view_->SendScintilla(Base::SCI_GETCARETLINEBACKALPHA);
    if (colour != caretColour_ || alpha != caretAlpha_) {
      caretColour_ = colour;
      caretAlpha_ = alpha;
      view_->SendScintilla(Base::SCI_MARKERSETBACK, caretMarker_, colour);
      view_->SendScintilla(Base::SCI_MARKERSETALPHA, caretMarker_, alpha);
    }
    const bool shown = view_->SendScintilla(Base::SCI_GETCARETLINEVISIBLE) &&
                       (view_->SendScintilla(Base::SCI_GETFOCUS) ||
                        view_->SendScintilla(Base::SCI_GETCARETLINEVISIBLEALWAYS));
    long line = -1;
    if (shown) {
      const long caret = view_->SendScintilla(Base::SCI_GETCURRENTPOS);
      line = document->send(Base::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
    }
    if (caretHandle_ >= 0) {
      // Where the marker stands is asked of the control (a walk over all lines) only when an edit
      // may have moved lines since it was put there.
      if (caretMoves_ != document->lineMoves()) {
        caretLine_ = document->send(Base::SCI_MARKERLINEFROMHANDLE, static_cast<unsigned long>(caretHandle_));
        caretMoves_ = document->lineMoves();
      }
      if (caretLine_ == line) return;
      // A marker number of this view's alone is taken off its line by number; a shared one only by
      // its handle, so that the other view's marker stays.
      if (caretLine_ >= 0 && std::count_if(painters().begin(), painters().end(), [this](const LinePainter* p) {
                               return p->caretMarker_ == caretMarker_;
                             }) == 1)
        document->send(Base::SCI_MARKERDELETE, static_cast<unsigned long>(caretLine_), caretMarker_);
      else
        document->send(Base::SCI_MARKERDELETEHANDLE, static_cast<unsigned long>(caretHandle_));
      caretHandle_ = -1;
    }
    if (line >= 0) {
      caretHandle_ = document->send(Base::SCI_MARKERADD, static_cast<unsigned long>(line), caretMarker_);
      caretLine_ = line;
      caretMoves_ = document->lineMoves();
    }
  }

  // The lowest caret-line marker number no other view's painter holds (views beyond their count
  // share numbers).
  static int freeCaretMarker() {
    for (int marker = kFirstCaretLineMarker; marker < kFirstCaretLineMarker + kCaretLineMarkerCount; ++marker)
      if (std::none_of(painters().begin(), painters().end(),
                       [marker](const LinePainter* p) { return p->caretMarker_ == marker; }))
        return marker;
    return kFirstCaretLineMarker + int(painters().size() % size_t(kCaretLineMarkerCount));
  }

  void applyLine(EditDocument* document, int line) {
    LineAttributes attributes;
    handler_(view_, line, attributes);
    auto mine = std::find_if(applied_.begin(), applied_.end(), [line](const Applied& a) { return a.line == line; });
    if (attributes.handled && attributes.background.isValid()) {
      bool added = false;
      const int marker = palette().markerFor(attributes.background, &added);
      if (added)
        for (LinePainter* p : painters()) p->defineMarkers();
      const bool hasText = attributes.text.isValid();
      const unsigned long text = hasText ? colorRef(attributes.text) : 0;
      if (mine != applied_.end() && mine->marker == marker) {
        mine->text = text;
        mine->hasText = hasText;
      } else {
        if (mine != applied_.end()) {
          document->send(Base::SCI_MARKERDELETEHANDLE, static_cast<unsigned long>(mine->handle));
          applied_.erase(mine);
        }
        const long handle = document->send(Base::SCI_MARKERADD, static_cast<unsigned long>(line), marker);
        if (handle >= 0) applied_.push_back({int(handle), line, marker, text, hasText});
      }
      // Filling the same colour again changes nothing (and asks for no paint).
      if (hasText)
        fillText(document, line, text);
      else
        restoreText(document, line);
      return;
    }
    if (mine != applied_.end()) {
      document->send(Base::SCI_MARKERDELETEHANDLE, static_cast<unsigned long>(mine->handle));
      applied_.erase(mine);
    }
    restoreText(document, line);
  }

  // Keeps the remembered colourings bounded: those farthest from the lines on screen go first.
  void trim(int from, int to) {
    if (applied_.size() <= kMaxApplied) return;
    EditDocument* document = document_.data();
    auto distance = [&](const Applied& a) { return a.line < from ? from - a.line : a.line > to ? a.line - to : 0; };
    std::sort(applied_.begin(), applied_.end(),
              [&](const Applied& a, const Applied& b) { return distance(a) < distance(b); });
    std::vector<Applied> gone(applied_.begin() + long(kMaxApplied), applied_.end());
    applied_.resize(kMaxApplied);
    for (const Applied& a : gone) {
      document->send(Base::SCI_MARKERDELETEHANDLE, static_cast<unsigned long>(a.handle));
      restoreText(document, a.line);
    }
  }

  EditView* view_;
  LineAttributesHandler handler_;
  QPointer<EditDocument> document_;
  std::vector<Applied> applied_;
  int lastLineCount_ = -1;
  bool busy_ = false;
  const int caretMarker_;
  long caretHandle_ = -1;  // the caret-line marker in document_
  long caretLine_ = -1;    // its line while document_'s lineMoves() is caretMoves_
  uint64_t caretMoves_ = 0;
  unsigned long caretColour_ = ~0UL;
  long caretAlpha_ = -1;
};

LinePainter* painterOf(const EditView* view) {
  if (!view) return nullptr;
  for (LinePainter* p : painters())
    if (p->parent() == view) return p;
  return nullptr;
}

}  // namespace

void setLineAttributesHandler(EditView* view, LineAttributesHandler handler) {
  if (!view) return;
  LinePainter* painter = painterOf(view);
  if (!handler) {
    if (painter) view->SendScintilla(Base::SCI_SETCARETLINEFRAME, 0UL);
    delete painter;
    return;
  }
  if (painter)
    painter->setHandler(std::move(handler));
  else
    new LinePainter(view, std::move(handler));
}

bool hasLineAttributesHandler(const EditView* view) { return painterOf(view) != nullptr; }

void refreshLineAttributes(EditView* view) {
  if (LinePainter* painter = painterOf(view)) painter->refresh();
}

void clearAllLineAttributesHandlers() {
  while (!painters().empty()) delete painters().back();
}
