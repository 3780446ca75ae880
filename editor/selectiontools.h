// The selection tools' transforms and their status texts: case, character references, URL
// encoding, Unicode normalisation, the line-break, blank-line, white-space, duplicate-line and tag
// tools, and the line-block rewrite (enclose, end, prefix, trim, unindent each line). Each takes
// the selected text and says what goes back in its place and what the status bar shows; the main
// window's frame (mainwindow_selectiontools.cpp) reads and writes the view.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class SelectionTool {
  Capitalize,
  Lowercase,
  Uppercase,
  InvertCase,
  ToEntities,
  AllToReferences,
  NonAsciiToReferences,
  ReferencesToChars,
  UrlEncode,
  UrlDecode,
  NormalizeFormC,
  RemoveLineBreaks,
  RemoveDoubleLineBreaks,
  RemoveAllBlankLines,
  RemoveExtraBlankLines,
  RemoveWhitespaceChars,
  RemoveDuplicateLines,
  RemoveTags,
};

struct SelectionToolResult {
  bool write = false;        // put text in place of the selection
  std::u16string text;       // the new text (when write), unless it is in ascii
  bool inAscii = false;      // the new text is ascii's: the reference tools write only ASCII, and
  std::string ascii;         // give it so, in the bytes the editor keeps, at half the size of UTF-16
  std::u16string status;     // the status text
  int statusFlags = 4;       // its status-bar flags: 4 a result, 2 a failure

  // The new text as UTF-16, whichever way it was given.
  std::u16string newText() const { return inAscii ? std::u16string(ascii.begin(), ascii.end()) : text; }
};

// Runs a tool over a non-empty selected text.
SelectionToolResult runSelectionTool(SelectionTool tool, std::u16string_view selected);

// The text a tool shows for an empty selection (URL Encode and URL Decode only); null for the
// others, which show nothing.
const char16_t* emptySelectionText(SelectionTool tool);

// ---- Line blocks ----
// The flags of the line-block rewrite; with neither LineBlockUnindent nor LineBlockPrefix each
// line is enclosed in the element named by the start text (LineBlockEndOfLine: followed by it).
enum : uint32_t {
  LineBlockEndOfLine = 0x01,
  LineBlockPrefix = 0x02,
  LineBlockTrimEnd = 0x04,
  LineBlockTrimStart = 0x08,
  LineBlockUnindent = 0x10,
  LineBlockTrimBoth = 0x20,
};

struct LineBlockResult {
  bool write = false;      // false for an empty selection: nothing replaced, nothing shown
  std::u16string text;
  uint32_t affected = 0;
  uint32_t total = 0;
  std::u16string status;
};

// Rewrites every line of selected (split at CR, LF and CR LF; joined with lineBreak, the
// document's own line end; a final line break kept): startText is the element, its attributes
// allowed, or the prefix; xhtml ends the LineBlockEndOfLine form in " />"; tabWidth is the most
// spaces one unindent removes.
LineBlockResult processLineBlockText(std::u16string_view selected, std::u16string_view startText, uint32_t flags,
                                     bool xhtml, int tabWidth, std::u16string_view lineBreak);
