// The text side of Find Matching Tag and of the end-tag completions: which bracket or tag the caret
// stands at and where its partner is, which open element an end tag should close, and which end tag
// a typed '>' calls for. Everything reads lines through a DocumentLineSource and answers plain
// results; the main window highlights, moves the caret, inserts and shows the texts.
//
// Lines and columns count UTF-16 units from 0. Each search is one pass over the lines it crosses.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pointerarray.h"
#include "core/smallstrw.h"

class DocumentLineSource;

// A place in the document and a number of units from there.
struct TextSpan {
  int line = 0;
  int column = 0;
  int count = 0;
  bool operator==(const TextSpan&) const = default;
};

// What a Find Matching Tag run found: the status text with its flags (4 a result, 0x12 a failure),
// the highlights to add in order, and where the caret goes (with the focus-line marker) when found.
struct MatchOutcome {
  std::u16string status;
  int statusFlags = 0;
  std::vector<TextSpan> highlights;
  bool found = false;
  TextSpan caret;  // count unused
};

// The caret's bracket (at or just before the caret) and its partner, or the tag at or before the
// caret and the same-named tag that closes or opens it.
MatchOutcome findMatchingTagAt(DocumentLineSource* document, int caretLine, int caretColumn);

// Tag names match with the letters A-Z compared without regard to case.
bool sameTagName(std::u16string_view a, std::u16string_view b);

// What Insert Auto End Tag found before the caret.
struct AutoEndTagOutcome {
  enum Kind { kInsert, kCaretInTag, kNoOpenElement };
  Kind kind = kNoOpenElement;
  std::u16string text;  // kInsert: "</name>", or "name>" when the "</" is already there
};

// Run flag of findAutoEndTag: the "</" is already in the text before the caret.
constexpr unsigned kEndTagOpenerTyped = 1;

// Scans backward from the character left of the caret for the nearest element still open. Closed
// elements, "/>" forms, comments and script contents are passed over; takesEndTag answers whether
// an element of that name (as written) has an end tag, zero for a void element.
AutoEndTagOutcome findAutoEndTag(DocumentLineSource* document, int caretLine, int caretColumn,
                                 unsigned runFlags,
                                 const std::function<int32_t(const std::u16string&)>& takesEndTag);

// The end tag to type after a '>' just typed at caretColumn (the caret after the '>') on a line:
// "</name>" for a start tag of that line whose name is in the set, else empty.
std::u16string autoTypedEndTag(std::u16string_view line, int caretColumn,
                               const PointerArrayManagerT<SmallStrW>* set);
