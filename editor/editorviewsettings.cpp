// The document edit views' behaviour switches and wrap modes. See editorviewsettings.h.
#include "editor/editorviewsettings.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

#include "app/editorsettings.h"
#include "document/editview.h"

namespace {

constexpr const char* kKeepBlanksProperty = "orvaneKeepBlanks";
constexpr const char* kWrapModeProperty = "orvaneWrapMode";
constexpr const char* kGutterWrapProperty = "orvaneGutterWrapSymbol";
constexpr const char* kWatcherName = "orvane.viewSettingsWatcher";

using Sci = QsciScintillaBase;

// Watches a view for the new-line command (to drop the blanks of the line it leaves) and for
// changes of size and font (to recompute the wrap at the margin line).
class ViewSettingsWatcher : public QObject {
 public:
  explicit ViewSettingsWatcher(EditView* view) : QObject(view), view_(view) {
    setObjectName(QString::fromLatin1(kWatcherName));
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    connect(view, &QsciScintillaBase::SCN_CHARADDED, this, [this](int character) { charAdded(character); });
    // More lines may widen the line-number bar, and so narrow the text area.
    connect(view, &QsciScintilla::linesChanged, this, [this] {
      if (viewWrapMode(view_) == ViewWrapMode::WrapToRuler) updateRulerMargin();
    });
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        if (watched == view_) keyPressed(static_cast<QKeyEvent*>(event));
        break;
      case QEvent::Resize:
      case QEvent::FontChange:
      case QEvent::StyleChange:
        if (viewWrapMode(view_) == ViewWrapMode::WrapToRuler) updateRulerMargin();
        break;
      default: break;
    }
    return false;
  }

  void updateRulerMargin() {
    const long margin = wrapToRulerMargin(view_);
    if (view_->SendScintilla(Sci::SCI_GETMARGINRIGHT) != margin)
      view_->SendScintilla(Sci::SCI_SETMARGINRIGHT, 0UL, margin);
  }

 private:
  bool dropsBlanks() const {
    return !view_->property(kKeepBlanksProperty).toBool() && view_->editDocument() && !view_->viewReadOnly() &&
           !view_->SendScintilla(Sci::SCI_GETREADONLY);
  }

  // The line break and the blanks dropped from the line it leaves are one undo step: the step
  // opens with the key and closes when the line break has been typed, or after the key was
  // handled when it typed none.
  void keyPressed(QKeyEvent* key) {
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return;
    if (view_->isListActive() || !dropsBlanks() || undoOpen_) return;
    leftLine_ = view_->SendScintilla(Sci::SCI_LINEFROMPOSITION, view_->SendScintilla(Sci::SCI_GETSELECTIONSTART));
    view_->SendScintilla(Sci::SCI_BEGINUNDOACTION);
    undoOpen_ = true;
    QPointer<ViewSettingsWatcher> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self) self->closeUndo();
    });
  }

  void charAdded(int character) {
    if (!undoOpen_) return;
    const long eolMode = view_->SendScintilla(Sci::SCI_GETEOLMODE);
    if (character != (eolMode == Sci::SC_EOL_CR ? '\r' : '\n')) return;
    const long line = view_->SendScintilla(Sci::SCI_LINEFROMPOSITION, view_->SendScintilla(Sci::SCI_GETCURRENTPOS));
    if (line > leftLine_) dropTrailingBlanks(leftLine_);
    closeUndo();
  }

  void dropTrailingBlanks(long line) {
    const long start = view_->SendScintilla(Sci::SCI_POSITIONFROMLINE, line);
    const long end = view_->SendScintilla(Sci::SCI_GETLINEENDPOSITION, line);
    long from = end;
    while (from > start) {
      const long c = view_->SendScintilla(Sci::SCI_GETCHARAT, from - 1);
      if (c != ' ' && c != '\t') break;
      --from;
    }
    if (from < end) view_->SendScintilla(Sci::SCI_DELETERANGE, static_cast<unsigned long>(from), end - from);
  }

  void closeUndo() {
    if (!undoOpen_) return;
    undoOpen_ = false;
    view_->SendScintilla(Sci::SCI_ENDUNDOACTION);
  }

  EditView* view_;
  long leftLine_ = 0;
  bool undoOpen_ = false;
};

ViewSettingsWatcher* watcherOf(EditView* view) {
  auto* watcher = view->findChild<ViewSettingsWatcher*>(QString::fromLatin1(kWatcherName), Qt::FindDirectChildrenOnly);
  return watcher ? watcher : new ViewSettingsWatcher(view);
}

}  // namespace

ViewSettingSet viewSettingsOf(const EditView* view) {
  ViewSettingSet set;
  if (!view) return set;
  set.showWrapRuler = view->edgeMode() == QsciScintilla::EdgeLine;
  set.hideShowScrollbars = view->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
                           view->horizontalScrollBarPolicy() == Qt::ScrollBarAsNeeded;
  set.overwrite = view->overwriteMode();
  set.useTabs = view->indentationsUseTabs();
  set.highlightSelectedLine = view->SendScintilla(Sci::SCI_GETCARETLINEVISIBLE) != 0;
  set.autoIndent = view->autoIndent();
  const QVariant keep = view->property(kKeepBlanksProperty);
  set.keepBlanks = !keep.isValid() || keep.toBool();
  set.cursorBoundToChars = (view->SendScintilla(Sci::SCI_GETVIRTUALSPACEOPTIONS) & Sci::SCVS_USERACCESSIBLE) == 0;
  set.backspaceUnindents = view->backspaceUnindents();
  return set;
}

ViewSettingSet viewSettingsFromFlags(ViewSettingSet set, const EditorSettings& settings) {
  set.backspaceUnindents = settings.Flags40 & 0x4000000;
  set.showWrapRuler = settings.Flags40 & EditorSettings::kRightMargin;
  set.cursorBoundToChars = settings.Flags40 & 0x20000;
  set.useTabs = settings.Flags40 & 0x20000000;
  set.autoIndent = settings.Flags40 & 0x800000;
  set.highlightSelectedLine = settings.Flags4 & 0x100000;
  set.keepBlanks = settings.Flags3 & 0x1;
  set.hideShowScrollbars = true;
  return set;
}

void applyViewSettingSet(EditView* view, const ViewSettingSet& set) {
  if (!view) return;
  view->setEdgeMode(set.showWrapRuler ? QsciScintilla::EdgeLine : QsciScintilla::EdgeNone);
  const Qt::ScrollBarPolicy bars = set.hideShowScrollbars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
  view->setVerticalScrollBarPolicy(bars);
  view->setHorizontalScrollBarPolicy(bars);
  view->setOverwriteMode(set.overwrite);
  view->setIndentationsUseTabs(set.useTabs);
  view->setCaretLineVisible(set.highlightSelectedLine);
  view->setAutoIndent(set.autoIndent);
  view->setProperty(kKeepBlanksProperty, set.keepBlanks);
  view->SendScintilla(Sci::SCI_SETVIRTUALSPACEOPTIONS,
                      set.cursorBoundToChars ? 0UL : static_cast<unsigned long>(Sci::SCVS_USERACCESSIBLE |
                                                                                  Sci::SCVS_RECTANGULARSELECTION));
  view->setBackspaceUnindents(set.backspaceUnindents);
  watcherOf(view);
}

ViewWrapMode wrapModeFromFlags(const EditorSettings& settings) {
  if (!(settings.Flags40 & EditorSettings::kWordWrap)) return ViewWrapMode::NoWrap;
  return (settings.Flags40 & 0x200000) ? ViewWrapMode::WrapToRuler : ViewWrapMode::WrapToWindow;
}

void applyViewWrapMode(EditView* view, ViewWrapMode mode) {
  if (!view) return;
  view->setProperty(kWrapModeProperty, int(mode));
  view->setWrapMode(mode == ViewWrapMode::NoWrap ? QsciScintilla::WrapNone : QsciScintilla::WrapWord);
  if (mode == ViewWrapMode::WrapToRuler)
    watcherOf(view)->updateRulerMargin();
  else
    view->SendScintilla(Sci::SCI_SETMARGINRIGHT, 0UL, 0L);
}

ViewWrapMode viewWrapMode(const EditView* view) {
  if (!view) return ViewWrapMode::NoWrap;
  const QVariant mode = view->property(kWrapModeProperty);
  if (mode.isValid()) return ViewWrapMode(mode.toInt());
  return view->wrapMode() == QsciScintilla::WrapNone ? ViewWrapMode::NoWrap : ViewWrapMode::WrapToWindow;
}

int wrapToRulerMargin(const EditView* view) {
  if (!view) return 0;
  long textStart = view->SendScintilla(Sci::SCI_GETMARGINLEFT);
  const long margins = view->SendScintilla(Sci::SCI_GETMARGINS);
  for (long margin = 0; margin < margins; ++margin) textStart += view->SendScintilla(Sci::SCI_GETMARGINWIDTHN, margin);
  const long charWidth = view->SendScintilla(Sci::SCI_TEXTWIDTH, Sci::STYLE_DEFAULT, "n");
  const long column = std::max(0, view->edgeColumn());
  const long wanted = column * std::max(1L, charWidth);
  const long area = view->viewport()->width() - textStart;
  return area > wanted ? int(area - wanted) : 0;
}

void applyGutterWrapSymbol(EditView* view, bool inGutter) {
  if (!view) return;
  view->setProperty(kGutterWrapProperty, inGutter);
  // The wrap mark by the border goes with the same setting (the editor's visible-symbols set-up).
  view->setWrapVisualFlags(inGutter ? QsciScintilla::WrapFlagByBorder : QsciScintilla::WrapFlagNone,
                           inGutter ? QsciScintilla::WrapFlagInMargin : QsciScintilla::WrapFlagNone);
}

bool gutterWrapSymbol(const EditView* view) {
  return view && (view->SendScintilla(Sci::SCI_GETWRAPVISUALFLAGS) & Sci::SC_WRAPVISUALFLAG_MARGIN) != 0;
}
