// Edit view set-up and appearance: preparing new edit documents, giving each edit view the settings
// of its role, the editor font, colours, gutter bars and visible white space, switching the
// document a view shows, timed position markers and named line marks. Values come from the editor
// options (EditorOptionsRecord) and the settings' flag words (EditorSettings).
//
// Roles (applyEditViewSettings): 0 document view, 1 read-only results view (structure), 2
// read-only wrapped log view (Message Window), 4 and 8 scratch pads 1 and 2, 0x10 a log view
// without word highlighting (the Batch Wizard's progress log), 0x20 and 0x40 the common settings
// only (download progress, the Editor Options dialog's font sample).
//
// How the view properties map onto QScintilla:
//   wrap to window         -> WrapWord; vertical scroll bar only -> no horizontal scroll bar
//   read-only              -> the view's own read-only flag (the document's stays for other views)
//   Tab a character or not -> EditView::setWantTabs; tab stop -> wheel focus, else click focus
//   pop-up menu            -> the main window's QMenu on the custom context-menu request
//   colours and font       -> paper, text colour, default font; the selected-line colour is the
//                             caret-line background; the line-number colour the margins' text
//   gutter bars            -> margin 0 line numbers (width of the digits plus the paddings, kept
//                             on the view), margin 1 bookmarks, margin 2 the boxed fold tree (its
//                             lines black); every other margin hidden
//   visible white space    -> tabs and spaces always visible, line ends visible; the wrap mark
//                             drawn by the border; the glyph table below is kept on the view per
//                             font, QScintilla drawing its own nearest marks (a tab arrow, a dot)
//   precise scroll bars    -> scroll-width tracking
//   completion disabled    -> no auto-completion source
//   key bindings           -> each command's keys copied from the first document view
// Tab looks without a QScintilla counterpart are dropped: the read-only background colour (it is
// the background), the document-settings store limit and word highlighting of log views (a view
// property only).
#pragma once

#include <cstdint>
#include <string_view>

#include "core/strstorew.h"

class EditDocument;
class EditMarks;
class EditView;
class QMenu;
class QObject;
class QWidget;

// Roles of applyEditViewSettings.
constexpr int kViewDocument = 0;
constexpr int kViewResults = 0x01;
constexpr int kViewLog = 0x02;
constexpr int kViewScratchPad1 = 0x04;
constexpr int kViewScratchPad2 = 0x08;
constexpr int kViewBatchLog = 0x10;
constexpr int kViewProgress = 0x20;
constexpr int kViewFontSample = 0x40;

// Tab and indent widths the control takes; others are refused (raise) and replaced by 4 and 1.
constexpr int kMinTabWidth = 1;
constexpr int kMaxTabWidth = 64;

// Prepares a new edit document. Flags: 1 the HTML file type's syntax scheme with the colour scheme
// "default"; 0x40 the main window hears of its changes (once, however often this runs). Every
// document gets the longest line to parse from the settings. A null document: nothing.
void setupEditDocument(EditDocument* document, int flags);

// Configures a view for its role, then (while the application object and its editor options exist)
// the common settings: tab and indent widths (refused ones reset the options to 4 and 1 and ask the
// main window to refresh with bit 4), colours, font, line-number colour, no completion, precise
// scroll bars, and the first document view's key bindings.
void applyEditViewSettings(EditView* view, int kind);
// Re-applies a group of options: 1 gutter bars, 2 visible white space and wrap marks, 3 tab and
// indent widths (refused ones reset the options to 4 and 1), 0 all three; other groups nothing.
void applyEditViewOption(EditView* view, int group);
// Flag 4 (tested first): the Message Window's view (its document, "Consolas" or, where the desktop
// lacks it, the desktop's fixed font, in the editor font's size and colour, the background). Flag 1: the editor font and colours with the white-space glyphs
// of the font.
void applyEditorFontAndColors(EditView* view, int flags);
// Sets the view's white-space glyphs for a font name (compared ignoring case); never raises.
void applyEditorFontSettings(EditView* view, const StrStoreW& fontName);

// Shows another document: precise scroll bars off for a document longer than the settings'
// EditorPreciseScrollbarsMaxSize characters, on otherwise; the view keeps its tab and indent
// widths; the main window forgets the recently typed characters.
void editSetViewDocument(EditView* view, EditDocument* document);
// Turns a backward selection into the same range running forward (the caret at its end, as the
// control keeps the caret on one end of a selection). No selection or a forward one: nothing.
void editNormalizeSelection(EditView* view);
// Highlights the line of a character offset for the options' EditorFocusTime through the engine
// state's editor marker store (colour 0x00BBGGRR, white text). False without a view or a store;
// a failure while the line is repainted is dropped.
bool addEditorPositionMarker(EditView* view, int offset, uint32_t colour);
// Gives a line one mark named "line" and its index, carrying data; an earlier mark of that name
// goes. A failure while the mark is made is dropped.
void setLogLineMark(EditMarks* marks, int line, intptr_t data);

// ---- What the set-up leaves on a view (read by painting and by tests) ----

// The visible white-space characters: tab tail, tab head and space.
struct WhiteSpaceGlyphs {
  char16_t tabTail = u'\u00BB';
  char16_t tabHead = u'\u00BB';
  char16_t space = u'\u2219';
};
WhiteSpaceGlyphs whiteSpaceGlyphsForFont(std::u16string_view fontName);
WhiteSpaceGlyphs viewWhiteSpaceGlyphs(const EditView* view);
// The line-number bar's paddings in pixels (0, 0 while hidden).
struct GutterPaddings {
  int left = 0;
  int right = 0;
};
GutterPaddings lineNumberPaddings(const EditView* view);
// Whether the view highlights the words that match the selection (off in the Batch Wizard's log).
bool viewUsesWordHighlight(const EditView* view);

// ---- Wiring helpers shared with the panes' set-up ----

// A fresh object for one set of handler connections of owner: the previous one of that name is
// deleted with its connections, so that running a set-up again never doubles a handler.
QObject* replaceHandlerHub(QObject* owner, const char* name);
// Shows menu on the control's context-menu request (null: the control's own menu again).
void setPopupMenu(QWidget* control, QMenu* menu);
QMenu* popupMenuOf(const QWidget* control);
