#include "editor/matchingtags.h"

#include <algorithm>
#include <unordered_map>

#include "core/charclass.h"
#include "core/strcut.h"
#include "document/documenttextcursor.h"
#include "document/endtagelements.h"

namespace {

constexpr int kResultFlags = 4;
constexpr int kFailureFlags = 0x12;  // important, with the beep

std::u16string_view nameOf(const DocumentTextCursor& cursor) {
  return std::u16string_view(cursor.tagName.c_str(), cursor.tagName.length());
}

char16_t foldAscii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

std::u16string folded(std::u16string_view name) {
  std::u16string out(name);
  for (char16_t& c : out) c = foldAscii(c);
  return out;
}

MatchOutcome failure(std::u16string text) {
  MatchOutcome outcome;
  outcome.status = std::move(text);
  outcome.statusFlags = kFailureFlags;
  return outcome;
}

// The bracket case: the caret cursor stands on a bracket found by findMatchBackward.
MatchOutcome findMatchingCharacter(DocumentLineSource* document, const DocumentTextCursor& caret) {
  MatchOutcome outcome;
  // The bracket at the caret is highlighted (and the caret put on it) whatever the search finds.
  outcome.highlights.push_back({caret.lineIndex, caret.position, 1});
  int depth = 0;
  if (caret.flags & DocumentTextCursor::openingFound) {
    DocumentTextCursor forward(document, caret.lineIndex, caret.rightColumn + 1);
    forward.setOpenBracket(caret.openBracket);
    for (;;) {
      if (!forward.findClosingBracket()) {
        outcome.status = u"Can't find matching character for '";
        outcome.status += caret.openBracket;
        outcome.status += u"' - reached end of document.";
        outcome.statusFlags = kFailureFlags;
        return outcome;
      }
      if (forward.flags & DocumentTextCursor::closingFound) {
        if (depth == 0) break;
        --depth;
      } else {
        ++depth;
      }
    }
    outcome.caret = {forward.foundLine, forward.foundColumn, 0};
  } else {
    DocumentTextCursor backward(document, caret.lineIndex, caret.leftColumn - 1);
    backward.setCloseBracket(caret.closeBracket);
    for (;;) {
      if (!backward.findOpeningBracket()) {
        outcome.status = u"Can't find matching character for '";
        outcome.status += caret.closeBracket;
        outcome.status += u"'.";
        outcome.statusFlags = kFailureFlags;
        return outcome;
      }
      if (backward.flags & DocumentTextCursor::openingFound) {
        if (depth == 0) break;
        --depth;
      } else {
        ++depth;
      }
    }
    outcome.caret = {backward.foundLine, backward.foundColumn, 0};
  }
  outcome.status = u"Found possible matching character.";
  outcome.statusFlags = kResultFlags;
  outcome.highlights.push_back({outcome.caret.line, outcome.caret.column, 1});
  outcome.found = true;
  return outcome;
}

// " - skipped 2 contained \"div\" elements." or nothing when no same-named element lay between.
std::u16string skippedPart(int deepest, std::u16string_view name) {
  if (deepest == 0) return {};
  std::u16string text = u" - skipped ";
  for (char c : std::to_string(deepest)) text += char16_t(c);
  text += u" contained \"";
  text += name;
  text += u"\"";
  text += pluralizeWord(u" element", deepest).view();
  text += u".";
  return text;
}

}  // namespace

bool sameTagName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (foldAscii(a[i]) != foldAscii(b[i])) return false;
  return true;
}

MatchOutcome findMatchingTagAt(DocumentLineSource* document, int caretLine, int caretColumn) {
  static const char16_t* const kNothingHere =
      u"Can't find tag (or character) to search for. Check cursor location.";
  DocumentTextCursor caret(document, caretLine, caretColumn);
  if (!caret.findMatchBackward(0)) return failure(kNothingHere);
  if (caret.flags & DocumentTextCursor::bracketMode) return findMatchingCharacter(document, caret);
  if (caret.tagName.length() == 0) return failure(kNothingHere);

  const std::u16string name(nameOf(caret));
  const TextSpan caretName{caret.lineIndex, caret.nameStart, static_cast<int>(name.size())};
  int depth = 0;
  int deepest = 0;
  MatchOutcome outcome;

  if (!(caret.flags & DocumentTextCursor::endTag)) {
    caret.startColumn = caret.nameEndColumn;
    if (!caret.findTagEnd())
      return failure(u"Can't find end of tag to search for - reached end of document.");
    if (caret.flags & DocumentTextCursor::selfClosing)
      return failure(u"This tag has no end tag. It is in the form <" + name + u" ... />");
    DocumentTextCursor forward(document, caret.lineIndex, caret.rightColumn + 1);
    for (;;) {
      if (!forward.findTagForward())
        return failure(u"Can't find matching </" + name + u"> end tag - reached end of document.");
      const bool same = sameTagName(nameOf(forward), name);
      if (!(forward.flags & DocumentTextCursor::endTag)) {
        if (same) {
          if (depth >= deepest) deepest = depth + 1;
          ++depth;
        }
        continue;
      }
      if (same && depth == 0) break;
      if (same) --depth;
      // On after the character that follows the end tag's name (the next line when the name ends
      // its line).
      forward.position = forward.nameEnd + 1;
    }
    const std::u16string found(nameOf(forward));
    outcome.status = u"Found possible matching end tag - </" + found + u">" + skippedPart(deepest, found);
    outcome.highlights.push_back(caretName);
    outcome.highlights.push_back(
        {forward.lineIndex, forward.nameStart - 1, static_cast<int>(found.size()) + 1});
    outcome.caret = {forward.lineIndex, forward.nameStart, 0};
  } else {
    DocumentTextCursor backward(document, caret.lineIndex, caret.leftColumn - 1);
    for (;;) {
      if (!backward.findTagStartBackward())
        return failure(u"Can't find matching <" + name + u"> start tag - reached top of document.");
      if (!sameTagName(nameOf(backward), name)) continue;
      if (backward.flags & DocumentTextCursor::endTag) {
        if (depth >= deepest) deepest = depth + 1;
        ++depth;
        continue;
      }
      if (depth == 0) break;
      --depth;
    }
    outcome.status = u"Found possible matching start tag - <" + name + u">" + skippedPart(deepest, name);
    outcome.highlights.push_back({caretName.line, caretName.column - 1, caretName.count + 1});
    outcome.highlights.push_back(
        {backward.lineIndex, backward.nameStart, static_cast<int>(backward.tagName.length())});
    outcome.caret = {backward.lineIndex, backward.nameStart, 0};
  }
  outcome.statusFlags = kResultFlags;
  outcome.found = true;
  return outcome;
}

AutoEndTagOutcome findAutoEndTag(DocumentLineSource* document, int caretLine, int caretColumn,
                                 unsigned runFlags,
                                 const std::function<int32_t(const std::u16string&)>& takesEndTag) {
  AutoEndTagOutcome outcome;
  DocumentTextCursor cursor(document, caretLine, std::max(caretColumn - 1, 0));
  if (!(runFlags & kEndTagOpenerTyped)) {
    // Inside a tag (a '<' with a letter or '/' after it comes before any '>'), nothing is inserted,
    // unless it is a bare "</" the user typed: then only the name and '>' are missing.
    if (cursor.findMatchBackward(1 | 2)) {
      if (!(cursor.flags & DocumentTextCursor::endTag) || cursor.tagName.length() != 0) {
        outcome.kind = AutoEndTagOutcome::kCaretInTag;
        return outcome;
      }
      runFlags |= kEndTagOpenerTyped;
    }
  }
  // End tags met whose start tags are still to come, by case-folded name: a multiset.
  std::unordered_map<std::u16string, int> pending;
  for (;;) {
    if (!cursor.findTagStartBackward()) return outcome;  // kNoOpenElement
    const std::u16string_view name = nameOf(cursor);
    if (cursor.flags & DocumentTextCursor::endTag) {
      if (sameTagName(name, u"script")) {
        // A script's content is never taken for tags: on to its start tag.
        bool started = false;
        while (!started && cursor.findTagStartBackward())
          started = !(cursor.flags & DocumentTextCursor::endTag) && sameTagName(nameOf(cursor), u"script");
        if (!started) return outcome;
        continue;
      }
      if (!name.empty()) ++pending[folded(name)];
      continue;
    }
    if (cursor.flags & DocumentTextCursor::selfClosing) continue;
    if (auto it = pending.find(folded(name)); it != pending.end()) {
      if (--it->second == 0) pending.erase(it);
      continue;
    }
    const std::u16string written(name);
    if (takesEndTag && takesEndTag(written) == 0) continue;
    outcome.kind = AutoEndTagOutcome::kInsert;
    outcome.text = (runFlags & kEndTagOpenerTyped) ? written + u">" : u"</" + written + u">";
    return outcome;
  }
}

std::u16string autoTypedEndTag(std::u16string_view line, int caretColumn,
                               const PointerArrayManagerT<SmallStrW>* set) {
  if (caretColumn <= 1) return {};
  const std::u16string_view text = line.substr(0, std::min<size_t>(line.size(), size_t(caretColumn - 1)));
  if (text.empty()) return {};
  // An empty-element tag ("<br />"), a comment's or arrow's end ("-->", "->"), or a '>' before it.
  size_t solid = text.size();
  while (solid > 0 && isSystemWhiteSpace(text[solid - 1])) --solid;
  if (solid > 0 && text[solid - 1] == u'/') return {};
  if (text.back() == u'-' || text.back() == u'>') return {};
  const size_t open = text.rfind(u'<');
  if (open == std::u16string_view::npos) return {};
  size_t end = open + 1;
  while (end < text.size() && (isLetterChar(text[end]) || isDigitChar(text[end]))) ++end;
  if (end == open + 1) return {};
  if (end < text.size() && !isSystemWhiteSpace(text[end]) && text[end] != u'>') return {};
  const std::u16string name(text.substr(open + 1, end - open - 1));
  StrStoreW key(name);
  if (!findElementNameEntry(set, key)) return {};
  return u"</" + name + u">";
}
