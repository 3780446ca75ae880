// The document edit views' behaviour switches, gutter wrap symbol and wrap modes, as the settings'
// flag words name them, carried out on QScintilla:
//   showWrapRuler          the edge line at the right-margin column
//   cursorBoundToChars     clear = virtual space: the caret may stand past the end of a line
//   useTabs, autoIndent, backspaceUnindents: QScintilla's switches of those names
//   highlightSelectedLine  the caret line is drawn in its colour
//   keepBlanks             clear = the new-line command drops the trailing blanks of the line it
//                          leaves, in the same undo step as the line break
//   hideShowScrollbars     scroll bars shown only when needed
//   overwrite              overwrite mode (kept as the view has it)
//   wrap symbol in gutter  the wrap flag drawn in the margin
// Wrap modes: no wrap; wrap at the window edge (word wrap); wrap at the right-margin line, which
// Scintilla has no mode for: word wrap with the right text margin set so that lines end at the
// edge column, recomputed when the view is resized, its line-number bar widens or its font changes
// (applyViewWrapMode again).
#pragma once

#include <cstdint>

class EditView;
class EditorSettings;

struct ViewSettingSet {
  bool showWrapRuler = false;
  bool hideShowScrollbars = false;
  bool overwrite = false;
  bool useTabs = false;
  bool highlightSelectedLine = false;
  bool autoIndent = false;
  bool keepBlanks = true;
  bool cursorBoundToChars = true;
  bool backspaceUnindents = false;
  bool operator==(const ViewSettingSet&) const = default;
};

enum class ViewWrapMode { NoWrap, WrapToRuler, WrapToWindow };

// The settings a view has now.
ViewSettingSet viewSettingsOf(const EditView* view);
// present with the members the flag words decide set from them; scroll bars always as needed.
ViewSettingSet viewSettingsFromFlags(ViewSettingSet present, const EditorSettings& settings);
void applyViewSettingSet(EditView* view, const ViewSettingSet& set);

ViewWrapMode wrapModeFromFlags(const EditorSettings& settings);
void applyViewWrapMode(EditView* view, ViewWrapMode mode);
ViewWrapMode viewWrapMode(const EditView* view);
// The right text margin that makes lines of a view wrap at its edge column (0 when the text area
// is not wider than the column).
int wrapToRulerMargin(const EditView* view);

// The wrap symbol in the gutter (the margin wrap flag), with the wrap mark by the border.
void applyGutterWrapSymbol(EditView* view, bool inGutter);
bool gutterWrapSymbol(const EditView* view);
