// The clipboard, the numbered bookmarks and folding. See editingcommands.h.
#include "editor/editingcommands.h"

#include <QClipboard>
#include <QFont>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QThread>

#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/editdocument.h"
#include "document/editview.h"
#include "document/linepainting.h"

static_assert(kBookmarkFirstMarker + kBookmarkCount <= kFirstLineColourMarker,
              "the bookmark markers must not take the line colours' markers");

namespace {

using Sci = QsciScintillaBase;

// ---- The clipboard ----

class SystemClipboard : public ClipboardPort {
 public:
  void run(const std::function<void()>& step) override { step(); }
  bool holdsText() override {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText() && !data->text().isEmpty();
  }
};

std::unique_ptr<ClipboardPort>& installedPort() {
  static std::unique_ptr<ClipboardPort> port;
  return port;
}

std::function<void()>& pauseForTesting() {
  static std::function<void()> pause;
  return pause;
}

// ---- Bookmarks ----

constexpr const char* kBookmarksProperty = "orvane.numberedBookmarks";

std::u16string bookmarkName(int n) { return std::u16string(1, char16_t(u'0' + n)); }

EditMark* findBookmark(EditMarks* marks, int n) { return marks ? marks->find(bookmarkName(n)) : nullptr; }

// The gutter markers follow the marks: each set bookmark's marker stands on the mark's line.
void drawBookmarks(EditDocument* document) {
  EditMarks* marks = numberedBookmarks(document, false);
  if (!marks) return;
  for (int n = 0; n < kBookmarkCount; ++n) {
    const int marker = kBookmarkFirstMarker + n;
    document->send(Sci::SCI_MARKERDELETEALL, static_cast<unsigned long>(marker));
    EditMark* mark = findBookmark(marks, n);
    if (mark && mark->isValid()) document->send(Sci::SCI_MARKERADD, static_cast<unsigned long>(mark->line()), marker);
  }
}

// Fold levels exist for the whole text only once it was styled with folding on.
void computeFoldLevels(EditView* view) {
  view->SendScintilla(Sci::SCI_SETPROPERTY, "fold", "1");
  view->SendScintilla(Sci::SCI_SETPROPERTY, "fold.html", "1");
  view->SendScintilla(Sci::SCI_COLOURISE, 0UL, -1L);
}

int levelOf(EditView* view, int line) {
  return int(view->SendScintilla(Sci::SCI_GETFOLDLEVEL, static_cast<unsigned long>(line)));
}

bool isHeader(int level) { return (level & Sci::SC_FOLDLEVELHEADERFLAG) != 0; }
int depthOf(int level) { return level & Sci::SC_FOLDLEVELNUMBERMASK; }

}  // namespace

ClipboardPort& clipboardPort() {
  static SystemClipboard system;
  return installedPort() ? *installedPort() : system;
}

void setClipboardPort(std::unique_ptr<ClipboardPort> port) { installedPort() = std::move(port); }

void clipboardRetryPause() {
  if (pauseForTesting()) return pauseForTesting()();
  QThread::msleep(100);
}

void setClipboardRetryPauseForTesting(std::function<void()> pause) { pauseForTesting() = std::move(pause); }

EditMarks* numberedBookmarks(EditDocument* document, bool create) {
  if (!document) return nullptr;
  if (auto* marks = reinterpret_cast<EditMarks*>(document->property(kBookmarksProperty).value<quintptr>()))
    return marks;
  if (!create) return nullptr;
  // The marks go with the document; a whole new text (a reload) drops them.
  EditMarks* marks = document->createMarks(false);
  document->setProperty(kBookmarksProperty, QVariant::fromValue(reinterpret_cast<quintptr>(marks)));
  QObject::connect(document, &EditDocument::changed, document, [document] { drawBookmarks(document); });
  return marks;
}

bool setNumberedBookmark(EditDocument* document, int n, int offset) {
  if (n < 0 || n >= kBookmarkCount) return false;
  EditMarks* marks = numberedBookmarks(document, true);
  if (!marks) return false;
  const bool deleted = marks->removeByName(bookmarkName(n));
  if (EditMark* mark = marks->addPositionMark(offset)) mark->setName(bookmarkName(n));
  drawBookmarks(document);
  return deleted;
}

int numberedBookmarkOffset(EditDocument* document, int n) {
  if (n < 0 || n >= kBookmarkCount) return -1;
  EditMark* mark = findBookmark(numberedBookmarks(document, false), n);
  return mark && mark->isValid() ? mark->offset() : -1;
}

QImage bookmarkDigitImage(int n, int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QColor(0x80, 0x50, 0x00));
  painter.setBrush(QColor(0xff, 0xd2, 0x4d));
  painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0), 3, 3);
  QFont font;
  font.setBold(true);
  font.setPixelSize(std::max(6, size - 4));
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString::number(n));
  return image;
}

void defineBookmarkMarkers(EditView* view) {
  if (!view) return;
  const int size = std::max(9, int(view->SendScintilla(Sci::SCI_TEXTHEIGHT, 0UL)) - 2);
  for (int n = 0; n < kBookmarkCount; ++n) view->markerDefine(bookmarkDigitImage(n, size), kBookmarkFirstMarker + n);
}

int foldOfLine(EditView* view, int line) {
  if (!view || !view->editDocument() || line < 0) return -1;
  computeFoldLevels(view);
  if (isHeader(levelOf(view, line))) return line;
  return int(view->SendScintilla(Sci::SCI_GETFOLDPARENT, static_cast<unsigned long>(line)));
}

int foldAtCaret(EditView* view) {
  if (!view || !view->editDocument()) return -1;
  int line = 0;
  int index = 0;
  view->getCursorPosition(&line, &index);
  // The caret's line is a line of the document whatever is folded or wrapped on screen.
  return foldOfLine(view, line);
}

int foldAllIn(EditView* view, int fold, bool topOnly, bool contract) {
  if (!view || !view->editDocument()) return 0;
  computeFoldLevels(view);
  const int lines = int(view->SendScintilla(Sci::SCI_GETLINECOUNT));
  int first = 0;
  int last = lines - 1;
  if (fold >= 0) {
    if (fold >= lines || !isHeader(levelOf(view, fold))) return 0;
    first = fold;
    last = int(view->SendScintilla(Sci::SCI_GETLASTCHILD, static_cast<unsigned long>(fold), -1L));
  }
  std::vector<int> headers;
  int outermost = Sci::SC_FOLDLEVELNUMBERMASK;
  for (int line = first; line <= last && line < lines; ++line) {
    const int level = levelOf(view, line);
    if (!isHeader(level)) continue;
    headers.push_back(line);
    outermost = std::min(outermost, depthOf(level));
  }
  int changed = 0;
  const int action = contract ? Sci::SC_FOLDACTION_CONTRACT : Sci::SC_FOLDACTION_EXPAND;
  // Inner folds first, so that contracting an outer one never hides a line still to be changed.
  for (auto it = headers.rbegin(); it != headers.rend(); ++it) {
    if (topOnly && depthOf(levelOf(view, *it)) != outermost) continue;
    view->SendScintilla(Sci::SCI_FOLDLINE, static_cast<unsigned long>(*it), long(action));
    ++changed;
  }
  return changed;
}

void foldOne(EditView* view, int fold) {
  if (!view || fold < 0) return;
  computeFoldLevels(view);
  view->SendScintilla(Sci::SCI_FOLDLINE, static_cast<unsigned long>(fold), long(Sci::SC_FOLDACTION_CONTRACT));
}
