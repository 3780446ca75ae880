// Line colours of edit views: a view may carry a handler that says, line by line, which background
// and text colour a whole line takes (the main window's line-attribute events). Before the view
// paints, the handler is asked for the lines on screen and the answers are put into the text:
// the background as a background marker, the text colour as a text-colour indicator over the line.
//
// Markers and indicators live in the shared document, so every view of a document shows what one
// view put there; each view adds its own marker copy and removes only its own, so a line stays
// coloured while any view still colours it. Background markers come from one palette of marker
// numbers (kFirstLineColourMarker onwards; a higher number wins on a line with two), the text
// colour is the value of EditDocument::kLineTextIndicator. Only what differs from what the view put
// there last is changed, so painting never asks for another paint by itself.
#pragma once

#include <QColor>

#include <functional>

class EditView;

struct LineAttributes {
  QColor background;  // invalid: the line keeps its own background
  QColor text;        // invalid: the text keeps its own colours
  bool handled = false;
};

// The handler of a view's lines (line counted from 0 in the view's document).
using LineAttributesHandler = std::function<void(EditView* view, int line, LineAttributes& attributes)>;

// The first of the marker numbers that carry line backgrounds (message kinds 1 to 3 have fixed
// numbers from here; other colours the numbers above them).
constexpr int kFirstLineColourMarker = 16;
// Marker numbers for the caret line of views that colour lines, one per such view (below the line
// colours', so that a coloured line keeps its background inside the caret line's frame): every view
// defines them empty, and a view that colours lines defines its own as its caret line's fill.
constexpr int kFirstCaretLineMarker = 0;
constexpr int kCaretLineMarkerCount = 6;

// Gives a view its handler; an empty handler takes it away together with every colour the view put
// into its document.
void setLineAttributesHandler(EditView* view, LineAttributesHandler handler);
bool hasLineAttributesHandler(const EditView* view);
// Asks the view's handler again for the lines on screen and applies the answers now.
void refreshLineAttributes(EditView* view);
// Takes every view's handler away (the exit sequence, before the views go).
void clearAllLineAttributesHandlers();
