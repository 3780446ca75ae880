// The node tree reader: a line-oriented recursive-descent reader over a FileStoreW and its cursor.
// It keeps comments, CDATA sections and the white space between tags as nodes, decodes the HTML
// character references in texts (attribute values on first read), and reports a structural error
// as a numbered message on the node where it was found, chained up to the container.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/filestorew.h"
#include "core/markup.h"
#include "core/qznodeclassw.h"

// Token texts shared by every level of one read: an element uses them only before its children
// are read and after they are done, so one pair serves the whole recursion.
struct QZReaderScratch {
  StrStoreW token;
  StrStoreW next;
  // Set when the read owns its source store (a file loaded for it): the lines above the cursor's
  // line are freed as the read moves on, since no read goes back to them.
  bool releaseReadLines = false;
  uint32_t releasedLines = 0;  // lines freed so far, from the first
  // A failure on its way up through the open elements: the record of the level where it arose
  // and the message each level above adds. They are chained once, where the failure stops, instead
  // of each level copying the whole text so far into a record of its own.
  std::unique_ptr<ErrorStoreW> failure;
  std::vector<std::pair<int32_t, std::u16string>> failureLevels;
};

namespace {

constexpr std::u16string_view kReaderPrefix = u"QZNodeClassW::loadNodeTree(): ";

std::u16string decimal(long long v) {
  std::string digits = std::to_string(v);
  return std::u16string(digits.begin(), digits.end());
}

std::u16string lineOf(const FileStoreW& source) { return decimal(source.position.line); }

std::u16string readerMessage(std::u16string_view text) {
  std::u16string m(kReaderPrefix);
  m += text;
  return m;
}

bool isToken(const StrStoreW& token, char16_t c) { return token.length == 1 && token.buffer[0] == c; }

// A name's characters after its first: the XML name characters, and the surrogate units that
// make up the name characters beyond the Basic Multilingual Plane.
bool continuesName(char16_t c) { return (c >= 0xD800 && c <= 0xDFFF) || isXmlNameChar(c); }

// Reads one token in name mode: a name is its first character (any but white space, a quote and
// the one-character tokens), followed by every name character. Other tokens as readMarkupToken.
void readNameToken(FileStoreW& source, StrStoreW& out) {
  if (source.skipWhitespace() == 0) {
    const char16_t* p = source.getCurrentCharPtr();
    const char16_t c = p ? *p : 0;
    if (c && c != u'"' && c != u'\'' && c != u'<' && c != u'>' && c != u'/' && c != u'=') {
      const char16_t* q = p + 1;
      while (*q && continuesName(*q)) ++q;
      out.setStringAndStringLength(p, static_cast<int>(q - p));
      source.setCursorToPointer(q);
      return;
    }
  }
  source.readMarkupToken(out, 1);
}

// Frees the source's lines above the cursor's line (see QZReaderScratch::releaseReadLines).
void releaseLinesAboveCursor(FileStoreW& source, QZReaderScratch& scratch) {
  if (source.position.line <= 1) return;
  uint32_t upTo = static_cast<uint32_t>(source.position.line - 1);
  if (upTo > source.lines.inarray) upTo = source.lines.inarray;
  for (; scratch.releasedLines < upTo; ++scratch.releasedLines) {
    StrStoreW*& line = source.lines.items[scratch.releasedLines];
    if (!line) continue;
    if (line->buffer && source.currentLineText == line->buffer) source.currentLineText = nullptr;
    delete line;
    line = nullptr;
  }
}

// First occurrence of what (n units) in the zero-terminated text, or null.
const char16_t* findInLine(const char16_t* text, const char16_t* what, size_t n) {
  for (const char16_t* p = text; *p; ++p) {
    size_t i = 0;
    while (i < n && p[i] == what[i]) ++i;  // stops at the text's terminator, which `what` lacks
    if (i == n) return p;
  }
  return nullptr;
}

}  // namespace

int QZNodeClassW::loadNodeTree(FileStoreW& source, int loadFlags) {
  QZReaderScratch scratch;
  return loadTree(source, loadFlags, scratch);
}

int QZNodeClassW::loadTree(FileStoreW& source, int loadFlags, QZReaderScratch& scratch) {
  if (loadFlags & kLoadAsChildren) return loadChildren(*this, source, loadFlags, scratch);
  return loadNode(source, loadFlags, 0, scratch);
}

namespace {

// Loads a node-tree file into store. A byte-order mark or a declared encoding decides; without
// either, XML's own rule says UTF-8, so the bytes are read as UTF-8 when they are valid UTF-8, and
// in the system code page only when they are not (files written by older versions of the program).
bool loadNodeFile(FileStoreW& store, const char16_t* path) {
  int markKind = 0;
  const bool undeclared = detectFileCodePage(path, 0, &markKind, 0) < 0;
  const unsigned flags = FileStoreW::kLoadDetectCharset;
  if (!undeclared) return store.loadFile(path, u"rb", -1, flags) == FileStoreW::kSuccess;
  if (store.loadFile(path, u"rb", -1, flags | FileStoreW::kLoadAnsiAsUtf8) == FileStoreW::kSuccess) return true;
  if (!store.errors || store.errors->code != FileStoreW::kErrUtf8Check) return false;
  return store.loadFile(path, u"rb", -1, flags) == FileStoreW::kSuccess;
}

}  // namespace

int QZNodeClassW::loadNodeTreeFromFile(const char16_t* path, int loadFlags) {
  FileStoreW store;
  if (!loadNodeFile(store, path)) return kReadFileFailed;
  // The reader works on the lines alone: the whole decoded text goes before the tree is built.
  // Nothing outside this function sees the store, so the lines already read go as well.
  StrStoreW none(0, size_t(0));
  store.decodedText.text.takeFieldsFrom(none);
  QZReaderScratch scratch;
  scratch.releaseReadLines = true;
  return loadTree(store, loadFlags | kLoadSkipDeclaration, scratch);
}

int loadNodeTreeAsChildren(QZNodeClassW& parent, FileStoreW& source, int loadFlags) {
  QZReaderScratch scratch;
  return QZNodeClassW::loadChildren(parent, source, loadFlags, scratch);
}

int QZNodeClassW::loadChildren(QZNodeClassW& parent, FileStoreW& source, int loadFlags, QZReaderScratch& scratch) {
  int childFlags = loadFlags & ~QZNodeClassW::kLoadAsChildren;
  for (;;) {
    QZNodeClassW* child = parent.addChildElement(nullptr, 0);
    const int r = child->loadNode(source, childFlags, 0, scratch);
    childFlags &= ~QZNodeClassW::kLoadSkipDeclaration;
    if (r == 0) {
      if (child->kind == QZNodeClassW::kEmpty) parent.removeChild(child);
      continue;
    }
    if (r == 2) {
      parent.removeChild(child);
      return 2;
    }
    if (child->errors) parent.errorRecord().copyErrorFrom(*child->errors);
    parent.errorRecord().setError(QZNodeClassW::kErrLoadingChild, u"loadNodeTreeAsChildren(): error loading child");
    parent.removeChild(child);
    return r;
  }
}

// Reads one node at the cursor. depth is the number of elements around it.
int QZNodeClassW::loadNode(FileStoreW& source, int loadFlags, int depth, QZReaderScratch& scratch) {
  delete errors;
  errors = nullptr;

  // (The declaration step below goes back to the first line; nothing is freed before it.)
  if (scratch.releaseReadLines && !(loadFlags & kLoadSkipDeclaration)) releaseLinesAboveCursor(source, scratch);

  if (loadFlags & kLoadSkipDeclaration) {
    source.rewind();
    source.skipWhitespace();
    if (source.advanceIfMatches(u"<?xml", 0)) {
      const char16_t* end = findInLine(source.getCurrentCharPtr() + 5, u"?>", 2);
      if (!end) return kReadDeclarationOpen;
      source.setCursorToPointer(end + 2);
      source.skipWhitespace();
    }
    loadFlags &= ~kLoadSkipDeclaration;
  }

  if (source.getCursorState()) return 2;
  if (source.advanceIfMatches(u"<!--", 2)) return loadComment(source, false);
  if (source.advanceIfMatches(u"<![CDATA[", 2)) return loadComment(source, true);
  if (source.getCurrentChar() != u'<') return loadText(source, loadFlags);
  if (source.peekNextChar(1) == u'/') return 1;
  return loadElement(source, loadFlags, depth, scratch);
}

// The cursor stands right after "<!--" or "<![CDATA[".
int QZNodeClassW::loadComment(FileStoreW& source, bool cdata) {
  flags |= cdata ? kCData : kComment;
  const char16_t* terminator = cdata ? u"]]>" : u"-->";
  const char16_t* p = source.getCurrentCharPtr();

  // On this line, starting at the second character after the marker or later: a text node.
  if (p && *p && findInLine(p + 1, terminator, 3)) {
    const char16_t* end = findInLine(p, terminator, 3);
    auto content = std::make_unique<StrStoreExW>(StrStoreW(0, size_t(0)));
    content->text.setStringAndStringLength(p, static_cast<int>(end - p));
    becomeText(content.release());
    source.setCursorToPointer(end + 3);
    return 0;
  }

  auto lines = std::make_unique<FileStoreW>();
  const int r = source.appendLinesWithPrefix(lines.get(), terminator, 1);
  becomeTextBlock(lines.release());
  if (r < 0) {
    if (cdata) {
      errorRecord().setError(kErrCDataOpen, readerMessage(u"missing ']]>' after '<![CDATA['").c_str());
      return kReadCDataOpen;
    }
    errorRecord().setError(kErrCommentOpen, readerMessage(u"missing '-->' after '<!--'").c_str());
    return kReadCommentOpen;
  }
  return 0;
}

// The character at the cursor is not "<".
int QZNodeClassW::loadText(FileStoreW& source, int loadFlags) {
  const bool sameLine = source.restOfLineContains(u'<', 1);
  if (loadFlags & kLoadSkipText) {
    if (sameLine)
      source.readUntilChar(nullptr, u'<', 1);
    else
      source.appendLinesInRange(nullptr, u'<', 1);
    becomeEmpty();
    return 0;
  }
  if (sameLine) {
    auto content = std::make_unique<StrStoreExW>(StrStoreW(0, size_t(0)));
    source.readUntilChar(content.get(), u'<', 1);
    StrStoreW& decoded = content->text;
    decoded.decodeCharacterReferences(0);
    // Decoding builds the text in a roomy block; the node keeps only what the text needs.
    if (decoded.length && decoded.capacity > 2 * (decoded.length + 1)) decoded.shrinkToFit();
    becomeText(content.release());
    return 0;
  }
  auto lines = std::make_unique<FileStoreW>();
  source.appendLinesInRange(lines.get(), u'<', 9);
  becomeTextBlock(lines.release());
  return 0;
}

// The cursor stands on "<" of a start tag.
int QZNodeClassW::loadElement(FileStoreW& source, int loadFlags, int depth, QZReaderScratch& scratch) {
  StrStoreW& token = scratch.token;
  source.readMarkupToken(token, 0);  // "<"
  readNameToken(source, token);
  setAttribute(&token, kNameStrStore, nullptr, kAttrNoValue);
  const StrStoreW& tagName = name()->text;

  if (depth >= kMaxNestingDepth) {
    std::u16string m = readerMessage(u"tag \"");
    m += tagName.view();
    m += u"\" is nested more than ";
    m += decimal(kMaxNestingDepth);
    m += u" levels deep near/on line ";
    m += lineOf(source);
    errorRecord().setError(kErrTooDeep, m.c_str());
    return kReadTooDeep;
  }

  // Attributes.
  StrStoreW& next = scratch.next;
  for (;;) {
    readNameToken(source, token);
    if (isToken(token, u'>')) break;
    if (isToken(token, u'/')) {
      source.readMarkupToken(next, 0);
      if (!isToken(next, u'>'))
        errorRecord().setError(kErrSlashWithoutGt,
                               (readerMessage(u"missing '>' after '/' near/on line ") + lineOf(source)).c_str());
      return 0;
    }
    source.readMarkupToken(next, 0);
    if (!isToken(next, u'=')) {
      std::u16string m = readerMessage(u"missing '=' for attribute \"");
      m += token.view();
      m += u"\" for tag \"";
      m += tagName.view();
      m += u"\" near/on line ";
      m += lineOf(source);
      errorRecord().setError(kErrMissingEquals, m.c_str());
      return kReadMissingEquals;
    }
    source.readMarkupToken(next, 0);
    setAttribute(&token, kNameStrStore, &next, kAttrValueStrStore);
  }

  // Children, up to the end tag.
  for (;;) {
    auto child = std::make_unique<QZNodeClassW>();
    const int r = child->loadNode(source, loadFlags & ~kLoadSkipDeclaration, depth + 1, scratch);
    if (child->kind == kEmpty) continue;
    if (r == 0) {
      appendChild(child.release());
      continue;
    }
    if (r == 1 || r == 2) {
      if (child->errors) errorRecord().copyErrorFrom(*child->errors);
    }
    if (r == 2) {
      std::u16string m = readerMessage(u"ran into end of file before end tag for \"");
      m += tagName.view();
      m += u"\".";
      errorRecord().setError(kErrEndOfFile, m.c_str());
      return kReadEndOfFile;
    }
    if (r == 1) {
      child.reset();
      return readEndTag(source, scratch);
    }
    // Nesting past the limit fails every open element around the refused one: it is carried up
    // as itself, with one "failed for a child node" level (that of the refused element's parent),
    // so that the record names it once and not once for each of the hundreds of levels.
    const bool tooDeep = r == kReadTooDeep;
    const bool refusedHere = tooDeep && child->errors && child->errors->code == kErrTooDeep;
    // The child's record (when it settled one) travels up with the failure: taken over from a
    // child that goes, copied from one that stays attached with what it holds. (A child that
    // carried a failure up has no record of its own: it would have settled it.)
    if (child->errors) {
      if (child->childCount() > 0) {
        scratch.failure = std::make_unique<ErrorStoreW>();
        scratch.failure->copyErrorFrom(*child->errors);
      } else {
        scratch.failure.reset(child->errors);
        child->errors = nullptr;
      }
    }
    if (child->childCount() > 0) appendChild(child.release());
    if (!tooDeep || refusedHere)
      scratch.failureLevels.emplace_back(kErrChildFailed, readerMessage(u"failed for a child node"));
    // The failure is carried further up while an element is open around this one. It settles
    // here, in this node's record, at the outermost level, on a record this node already has, and
    // on a node that stays in the tree with its children (it keeps its own record).
    if (depth == 0 || errors || childCount() > 0) {
      if (!errors && scratch.failure) {
        errors = scratch.failure.release();
      } else if (scratch.failure) {
        errorRecord().copyErrorFrom(*scratch.failure);
        scratch.failure.reset();
      }
      errorRecord().setErrors(scratch.failureLevels);
      scratch.failureLevels.clear();
    }
    return tooDeep ? kReadTooDeep : kReadChildFailed;
  }
}

// Reads "</name>" for this element.
int QZNodeClassW::readEndTag(FileStoreW& source, QZReaderScratch& scratch) {
  StrStoreW& token = scratch.token;
  source.readMarkupToken(token, 0);
  if (!isToken(token, u'<')) {
    errorRecord().setError(kErrEndTagLt, readerMessage(u"'<' for end tag not found where expected").c_str());
    return kReadEndTagError;
  }
  source.readMarkupToken(token, 0);
  if (!isToken(token, u'/')) {
    errorRecord().setError(kErrEndTagSlash, readerMessage(u"'/' for end tag not found where expected").c_str());
    return kReadEndTagError;
  }
  readNameToken(source, token);
  const StrStoreW& tagName = name()->text;
  if (token.view() != tagName.view()) {
    std::u16string m = readerMessage(u"found misplaced end tag for \"");
    m += token.view();
    m += u"\" near/on line ";
    m += lineOf(source);
    m += u" - end tag for \"";
    m += tagName.view();
    m += u"\" should come first";
    errorRecord().setError(kErrMisplacedEndTag, m.c_str());
    return kReadEndTagError;
  }
  source.readMarkupToken(token, 0);
  if (!isToken(token, u'>')) {
    errorRecord().setError(kErrEndTagGt, readerMessage(u"'>' for end tag not found where expected").c_str());
    return kReadEndTagError;
  }
  return 0;
}
