// Edit view set-up and appearance. See editviewsetup.h.
#include "document/editviewsetup.h"

#include <QAbstractScrollArea>

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QVariant>
#include <exception>
#include <memory>
#include <string>

#include "app/desktopfonts.h"
#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/filetypes.h"
#include "app/windowplacement.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editorappearance.h"
#include "document/editview.h"

namespace {

constexpr const char* kGlyphsProperty = "orvaneWhiteSpaceGlyphs";
constexpr const char* kLeftPaddingProperty = "orvaneLineNumberLeftPadding";
constexpr const char* kRightPaddingProperty = "orvaneLineNumberRightPadding";
constexpr const char* kWordHighlightProperty = "orvaneWordHighlight";
constexpr const char* kPopupMenuProperty = "orvanePopupMenu";

constexpr int kLineNumberMargin = 0;
constexpr int kBookmarkMargin = 1;
constexpr int kFoldMargin = 2;

std::u16string toLowerAscii(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return out;
}

// Sets both widths, refusing values the view does not take.
void setTabWidths(EditView* view, int tabWidth, int indentWidth) {
  if (tabWidth < kMinTabWidth || tabWidth > kMaxTabWidth || indentWidth < kMinTabWidth || indentWidth > kMaxTabWidth)
    throw Exception(u"the tab or indent width is out of range");
  view->setTabWidth(tabWidth);
  view->setIndentationWidth(indentWidth);
}

// Applies the options' widths; refused ones become 4 and 1 in the options and the view. True when
// the options had to be reset.
bool applyTabWidths(EditView* view, EditorOptionsRecord* options) {
  try {
    setTabWidths(view, options->TabWidth, options->IndentWidth);
    return false;
  } catch (const std::exception&) {
    options->TabWidth = 4;
    options->IndentWidth = 1;
    setTabWidths(view, 4, 1);
    return true;
  }
}

// The fold tree's lines are black (the boxed markers draw their lines in the back colour).
void setFoldLinesBlack(EditView* view) {
  const int first = int(QsciScintillaBase::SC_MARKNUM_FOLDEREND);
  const int last = int(QsciScintillaBase::SC_MARKNUM_FOLDEROPEN);
  for (int marker = first; marker <= last; ++marker)
    view->SendScintilla(QsciScintillaBase::SCI_MARKERSETBACK, static_cast<unsigned long>(marker), QColor(Qt::black));
}

// The line-number margin holds the widest line number (at least four digits) and the paddings.
void sizeLineNumberMargin(EditView* view) {
  const int left = view->property(kLeftPaddingProperty).toInt();
  const int right = view->property(kRightPaddingProperty).toInt();
  int digits = 4;
  for (int lines = view->lines(); lines >= 10000; lines /= 10) ++digits;
  const std::string nines(size_t(digits), '9');
  const long width = view->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, QsciScintillaBase::STYLE_LINENUMBER,
                                         nines.c_str());
  view->setMarginWidth(kLineNumberMargin, int(width) + left + right);
}

void applyGutterBars(EditView* view, const EditorSettings& settings) {
  const bool bookmarks = (settings.Flags4 & EditorSettings::kBookmarkGutter) != 0;
  const bool folds = (settings.Flags4 & EditorSettings::kFoldBar) != 0;
  const bool lineNumbers = (settings.Flags40 & EditorSettings::kLineNumbers) != 0;
  const int margins = int(view->SendScintilla(QsciScintillaBase::SCI_GETMARGINS));
  for (int margin = 3; margin < margins; ++margin) view->setMarginWidth(margin, 0);

  view->setMarginWidth(kBookmarkMargin, bookmarks ? scaleForDpi(16) : 0);
  view->setFolding(folds ? QsciScintilla::BoxedTreeFoldStyle : QsciScintilla::NoFoldStyle, kFoldMargin);
  setFoldLinesBlack(view);

  QObject* hub = replaceHandlerHub(view, "orvane.lineNumberMargin");
  view->setMarginLineNumbers(kLineNumberMargin, lineNumbers);
  if (!lineNumbers) {
    view->setProperty(kLeftPaddingProperty, 0);
    view->setProperty(kRightPaddingProperty, 0);
    view->setMarginWidth(kLineNumberMargin, 0);
    return;
  }
  view->setProperty(kLeftPaddingProperty, 4);
  view->setProperty(kRightPaddingProperty, folds ? 0 : 7);
  sizeLineNumberMargin(view);
  // More lines may need another digit.
  QObject::connect(view, &QsciScintilla::linesChanged, hub, [view] { sizeLineNumberMargin(view); });
}

void applySpecialCharacters(EditView* view, const EditorSettings& settings) {
  const bool symbols = (settings.Flags2V45 & EditorSettings::kSymbolsButton) != 0;
  view->setWhitespaceVisibility(symbols ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
  view->setEolVisibility(symbols);
  const bool wrapMark = (settings.Flags3 & EditorSettings::kWrapBookmarks) != 0;
  view->setWrapVisualFlags(wrapMark ? QsciScintilla::WrapFlagByBorder : QsciScintilla::WrapFlagNone);
}

QFont storedEditorFont(const EditorOptionsRecord& options) {
  return editorFontFromStored(QString::fromStdU16String(options.EditorFont.name.toU16String()), options.EditorFont.size,
                              options.EditorFont.style);
}

void setMenuFor(QWidget* control, DocumentWindowServices::PopupMenu which) {
  setPopupMenu(control, documentWindowServices()->popupMenu(which));
}

// The document views hand focus, key presses and status changes to the main window's handlers.
class DocumentViewHandlers : public QObject {
 public:
  explicit DocumentViewHandlers(EditView* view) : QObject(view), view_(view) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != view_) return false;
    if (event->type() == QEvent::FocusIn) documentWindowServices()->EditEnter(view_);
    if (event->type() == QEvent::KeyPress)
      return documentWindowServices()->viewBeforeCommand(view_, static_cast<QKeyEvent*>(event));
    return false;
  }

 private:
  EditView* view_;
};

void attachDocumentViewHandlers(EditView* view) {
  QObject* hub = replaceHandlerHub(view, "orvane.documentViewHandlers");
  auto* handlers = new DocumentViewHandlers(view);
  handlers->setParent(hub);
  view->installEventFilter(handlers);
  auto status = [view] { documentWindowServices()->viewStatusChanged(view); };
  QObject::connect(view, &QsciScintilla::cursorPositionChanged, hub, status);
  QObject::connect(view, &QsciScintilla::selectionChanged, hub, status);
  QObject::connect(view, &QsciScintilla::modificationChanged, hub, status);
  QObject::connect(view, &QsciScintillaBase::SCN_CHARADDED, hub,
                   [view](int character) { documentWindowServices()->viewAfterCommand(view, character); });
}

void copyKeyBindings(EditView* from, EditView* to) {
  const QList<QsciCommand*>& source = from->standardCommands()->commands();
  for (QsciCommand* command : to->standardCommands()->commands()) {
    for (QsciCommand* model : source) {
      if (model->command() != command->command()) continue;
      command->setKey(model->key());
      command->setAlternateKey(model->alternateKey());
      break;
    }
  }
}

}  // namespace

// ---- Wiring helpers ----

QObject* replaceHandlerHub(QObject* owner, const char* name) {
  const QString hubName = QString::fromLatin1(name);
  for (QObject* child : owner->children()) {
    if (child->objectName() == hubName) {
      delete child;
      break;
    }
  }
  auto* hub = new QObject(owner);
  hub->setObjectName(hubName);
  return hub;
}

void setPopupMenu(QWidget* control, QMenu* menu) {
  if (!control) return;
  QObject* hub = replaceHandlerHub(control, "orvane.popupMenu");
  control->setProperty(kPopupMenuProperty, QVariant::fromValue(static_cast<QObject*>(menu)));
  if (!menu) {
    control->setContextMenuPolicy(Qt::DefaultContextMenu);
    return;
  }
  control->setContextMenuPolicy(Qt::CustomContextMenu);
  QPointer<QMenu> target(menu);
  QObject::connect(control, &QWidget::customContextMenuRequested, hub, [control, target](const QPoint& at) {
    // Lists and trees report the point in their viewport's coordinates.
    const auto* area = qobject_cast<QAbstractScrollArea*>(control);
    const QWidget* origin = area && area->viewport() ? area->viewport() : control;
    if (!target) return;
    // The menu's commands act on the control it was opened over.
    target->setProperty("popupControl", QVariant::fromValue<QObject*>(control));
    target->popup(origin->mapToGlobal(at));
  });
}

QMenu* popupMenuOf(const QWidget* control) {
  if (!control) return nullptr;
  return qobject_cast<QMenu*>(control->property(kPopupMenuProperty).value<QObject*>());
}

// ---- Documents ----

void setupEditDocument(EditDocument* document, int flags) {
  if (!document) return;
  if (flags & 0x40) {
    QObject* hub = replaceHandlerHub(document, "orvane.documentChanged");
    QObject::connect(document, &EditDocument::changed, hub,
                     [document] { documentWindowServices()->documentChanged(document); });
    QObject::connect(document, &EditDocument::modifiedChanged, hub,
                     [document] { documentWindowServices()->documentModifiedChanged(document); });
  }
  // The schemes are shared by every document through the engine state's scheme document; a
  // document names the ones it shows.
  document->setMaxLineLengthToParse(documentSettings().EditorMaxLineLengthToParse);
  if (flags & 1) {
    RuntimeState* state = editorApplication ? editorApplication->engineState : nullptr;
    FileTypeEntry* html = state ? findFileTypeEntry(state->fileTypes, 2, 1, nullptr) : nullptr;
    if (html) document->setSchemes(QString::fromStdU16String(html->name.toU16String()), QStringLiteral("default"));
  }
}

// ---- Views ----

void applyEditViewSettings(EditView* view, int kind) {
  if (!view) return;
  DocumentWindowServices* form = documentWindowServices();
  if (kind & kViewResults) {
    setMenuFor(view, DocumentWindowServices::PopupMenu::GenericEdit);
    view->setFocusPolicy(Qt::WheelFocus);
    view->setWantTabs(false);
    view->setEnabled(true);
    view->setViewReadOnly(true);
    form->attachLineAttributes(view, 2);
  } else if (kind & kViewLog) {
    view->setViewReadOnly(true);
    view->setWantTabs(false);
    view->setWrapMode(QsciScintilla::WrapWord);
    setMenuFor(view, DocumentWindowServices::PopupMenu::GenericEdit);
    view->SendScintilla(QsciScintillaBase::SCI_SETHSCROLLBAR, 0UL);
  } else if (kind & (kViewScratchPad1 | kViewScratchPad2)) {
    EditDocument* pad = form->scratchPadDocument((kind & kViewScratchPad1) ? 1 : 2);
    view->setEditDocument(pad);
    setMenuFor(view, DocumentWindowServices::PopupMenu::GenericEdit);
    view->setWrapMode(QsciScintilla::WrapWord);
    view->setFocusPolicy(Qt::WheelFocus);
    view->setWantTabs(true);
    view->setViewReadOnly(false);
    if (pad) pad->setReadOnly(false);
  } else if (kind & kViewBatchLog) {
    view->setProperty(kWordHighlightProperty, false);
  } else if (kind == kViewDocument) {
    form->attachLineAttributes(view, 1);
    setMenuFor(view, DocumentWindowServices::PopupMenu::Editor);
    attachDocumentViewHandlers(view);
  }

  EditorOptionsRecord* options = editorApplication ? appEditorOptions() : nullptr;
  if (!options) return;
  if (applyTabWidths(view, options)) form->updateInterface(4);
  view->setPaper(colorFromColorRef(options->EditorBackgroundColor));
  view->setColor(colorFromColorRef(options->EditorFontColor));
  view->setFont(storedEditorFont(*options));
  view->setMarginsForegroundColor(colorFromColorRef(options->EditorLineNumberColor));
  setFoldLinesBlack(view);
  view->setAutoCompletionSource(QsciScintilla::AcsNone);
  view->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1UL);
  EditView* first = form->documentView(1);
  if (first && first != view) copyKeyBindings(first, view);
}

void applyEditViewOption(EditView* view, int group) {
  if (!view || !editorApplication || group < 0 || group > 3) return;
  const EditorSettings* settings = appSettings();
  if ((group == 0 || group == 1) && settings) applyGutterBars(view, *settings);
  if ((group == 0 || group == 2) && settings) applySpecialCharacters(view, *settings);
  if (group == 0 || group == 3) {
    if (EditorOptionsRecord* options = appEditorOptions()) applyTabWidths(view, options);
  }
}

void applyEditorFontAndColors(EditView* view, int flags) {
  if (!view) return;
  EditorOptionsRecord* options = editorApplication ? appEditorOptions() : nullptr;
  if (!options) return;
  const QColor background = colorFromColorRef(options->EditorBackgroundColor);
  const QColor text = colorFromColorRef(options->EditorFontColor);
  if (flags & 4) {
    if (EditDocument* messages = documentWindowServices()->resultsMessageDocument()) view->setEditDocument(messages);
    view->setFont(desktopFont(QStringLiteral("Consolas"), QFontDatabase::FixedFont, options->EditorFont.size));
    view->setColor(text);
    view->setPaper(background);
    return;
  }
  if (!(flags & 1)) return;
  options->EditorFont.color = options->EditorFontColor;
  view->setColor(text);
  view->setFont(storedEditorFont(*options));
  // The stored name decides the glyphs, also while that font is not installed.
  applyEditorFontSettings(view, options->EditorFont.name);
  view->setPaper(background);
  view->setCaretLineBackgroundColor(colorFromColorRef(options->EditorSelectedLineBgColor));
  view->setMarginsForegroundColor(colorFromColorRef(options->EditorLineNumberColor));
  setFoldLinesBlack(view);
}

WhiteSpaceGlyphs whiteSpaceGlyphsForFont(std::u16string_view fontName) {
  const std::u16string name = toLowerAscii(fontName);
  if (name == u"courier new" || name == u"lucida console") return {u'\u2500', u'\u25BA', u'\u2219'};
  if (name == u"consolas" || name == u"segoe ui" || name == u"verdana") return {u'\u2015', u'\u00BB', u'\u2219'};
  if (name == u"courier") return {u'\u00BB', u'\u00BB', u'\u00B7'};
  return {};
}

void applyEditorFontSettings(EditView* view, const StrStoreW& fontName) {
  if (!view) return;
  try {
    const WhiteSpaceGlyphs glyphs = whiteSpaceGlyphsForFont(fontName.view());
    const char16_t units[3] = {glyphs.tabTail, glyphs.tabHead, glyphs.space};
    view->setProperty(kGlyphsProperty, QString::fromUtf16(units, 3));
  } catch (const std::exception&) {
  }
}

WhiteSpaceGlyphs viewWhiteSpaceGlyphs(const EditView* view) {
  if (!view) return {};
  const QString glyphs = view->property(kGlyphsProperty).toString();
  if (glyphs.size() != 3) return {};
  return {char16_t(glyphs[0].unicode()), char16_t(glyphs[1].unicode()), char16_t(glyphs[2].unicode())};
}

GutterPaddings lineNumberPaddings(const EditView* view) {
  if (!view) return {};
  return {view->property(kLeftPaddingProperty).toInt(), view->property(kRightPaddingProperty).toInt()};
}

bool viewUsesWordHighlight(const EditView* view) {
  if (!view) return false;
  const QVariant value = view->property(kWordHighlightProperty);
  return !value.isValid() || value.toBool();
}

void editSetViewDocument(EditView* view, EditDocument* document) {
  if (!view || !document) return;
  const EditorSettings* settings = appSettings();
  const int64_t limit = settings ? settings->EditorPreciseScrollbarsMaxSize : 200000;
  const bool precise = document->charsCount() <= limit;
  const int tabWidth = view->tabWidth();
  const int indentWidth = view->indentationWidth();
  view->setUpdatesEnabled(false);
  try {
    view->setEditDocument(nullptr);
    view->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, precise ? 1UL : 0UL);
    view->setEditDocument(document);
    // Tab and indent widths travel with the control's document: the view keeps its own.
    view->setTabWidth(tabWidth);
    view->setIndentationWidth(indentWidth);
  } catch (...) {
    view->setUpdatesEnabled(true);
    throw;
  }
  view->setUpdatesEnabled(true);
  documentWindowServices()->clearTypingRecord();
}

void editNormalizeSelection(EditView* view) {
  if (!view || !view->editDocument() || !view->hasSelectedText()) return;
  EditDocument* document = view->editDocument();
  const int anchor = document->offsetFromBytePos(view->SendScintilla(QsciScintillaBase::SCI_GETANCHOR));
  const int caret = view->cursorOffset();
  if (caret < anchor) view->setSelectionRange(caret, anchor);
}

bool addEditorPositionMarker(EditView* view, int offset, uint32_t colour) {
  RuntimeState* state = editorApplication ? editorApplication->engineState : nullptr;
  auto* store = state ? dynamic_cast<EditorMarkerStore*>(state->editorMarkers) : nullptr;
  if (!view || !store) return false;
  auto marker = std::make_unique<EditorPositionMarker>();
  marker->view = view;
  marker->document = view->editDocument();
  marker->lineBackground = colorFromColorRef(colour);
  marker->lineText = QColor(Qt::white);
  marker->offset = offset;
  marker->finished = 0;
  marker->repaintWhenFinished = 1;
  store->addMarker(std::move(marker));
  try {
    view->viewport()->update();
  } catch (const std::exception&) {
  }
  return true;
}

void setLogLineMark(EditMarks* marks, int line, intptr_t data) {
  if (!marks) return;
  const std::string digits = std::to_string(line);
  const std::u16string name = u"line" + std::u16string(digits.begin(), digits.end());
  if (EditMark* old = marks->find(name)) marks->remove(old);
  try {
    if (EditMark* mark = marks->addLineMark(line)) {
      mark->setName(name);
      mark->setData(data);
    }
  } catch (const std::exception&) {
  }
}
