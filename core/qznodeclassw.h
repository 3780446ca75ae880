// QZNodeClassW: the node tree that holds the program's XML-like files (target lists, tag-inserter
// menus, web request options). One class serves every node: an element with a name and attributes,
// a text, a block of text lines (comments, CDATA sections, white space over several lines) or an
// empty placeholder. Parents own their children; a tree is freed by deleting its root.
//
// The model lives in qznodeclassw.cpp, the text reader in qznodereader.cpp and the writer in
// qznodewriter.cpp (its context in qznodewriter.h).
#pragma once

#include <cstdint>

#include "core/errorstorew.h"
#include "core/pointerarray.h"
#include "core/strstoreexw.h"
#include "core/strstorew.h"

class FileStoreW;
class QZNodeClassW;
struct QZNodeWriter;
struct QZReaderScratch;

// One attribute of an element. In slot 0 of an element's attribute list the record holds the
// element's name instead (its value, if any, is never written nor found by the lookups).
struct QZNodeAttribute {
  StrStoreExW name{StrStoreW(0, size_t(0))};  // made without a block: setting the name sizes it
  StrStoreW* decodedValue = nullptr;  // final text: set directly, or the cached decoding of rawValue
  StrStoreExW* rawValue = nullptr;    // as written in the source, character references not decoded
  bool rawIsFinal = false;            // rawValue holds no '&' and serves as the final text
  int32_t hasNoValue = 0;             // 1: an attribute written without a value

  QZNodeAttribute() = default;
  QZNodeAttribute(const QZNodeAttribute& other);  // deep copy
  QZNodeAttribute& operator=(const QZNodeAttribute&) = delete;
  ~QZNodeAttribute();

  // The value as every getter reads it, resolving (and caching) the decoded form on the first
  // read; null when the attribute has no value.
  const StrStoreW* value();
  // Copies the value into out (empty when there is none).
  void resolveValue(StrStoreW& out);
  // True when the value holds a character that is not white space.
  bool hasNonBlankValue();
};

// The payload of an element: its attribute records, slot 0 being the name record.
struct QZElementRecord {
  PointerArrayManagerT<QZNodeAttribute>* attributes = nullptr;  // owning; null until the first record
  QZNodeAttribute* nameRecord = nullptr;                        // slot 0 of attributes (not owned)

  QZElementRecord() = default;
  QZElementRecord(const QZElementRecord&) = delete;
  QZElementRecord& operator=(const QZElementRecord&) = delete;
  ~QZElementRecord() { delete attributes; }
};

class QZNodeClassW {
 public:
  // kind
  static constexpr int32_t kNone = 0;
  static constexpr int32_t kText = 1;
  static constexpr int32_t kTextBlock = 2;
  static constexpr int32_t kElement = 3;
  static constexpr int32_t kEmpty = 4;

  // flags
  static constexpr uint8_t kInlineSubtree = 0x01;  // children stay on the parent's line
  static constexpr uint8_t kComment = 0x02;
  static constexpr uint8_t kCData = 0x04;
  static constexpr uint8_t kMarkupForm = 0x08;   // with kComment: written as "<" text ">"
  static constexpr uint8_t kBracketForm = 0x20;  // with kCData on a text: written as "<" text ">"

  // setAttribute: what `name` points at, and the flags.
  static constexpr int kNameWide = 0;      // const char16_t*
  static constexpr int kNameStrStoreEx = 1;
  static constexpr int kNameStrStore = 2;
  static constexpr int kAttrNoValue = 0x01;
  static constexpr int kAttrValueStrStore = 0x02;
  static constexpr int kAttrValueStrStoreEx = 0x04;
  static constexpr int kAttrFinalValue = 0x08;

  // loadNodeTree flags.
  static constexpr int kLoadSkipDeclaration = 0x01;
  static constexpr int kLoadAsChildren = 0x02;
  static constexpr int kLoadSkipText = 0x04;

  // Read results besides 0 (a node was read), 1 (an end tag comes next) and 2 (end of text).
  static constexpr int kReadChildFailed = -2;
  static constexpr int kReadEndTagError = -3;
  static constexpr int kReadDeclarationOpen = -4;
  static constexpr int kReadNoChild = -5;
  static constexpr int kReadEndOfFile = -6;
  static constexpr int kReadMissingEquals = -7;
  static constexpr int kReadCommentOpen = -8;
  static constexpr int kReadCDataOpen = -9;
  static constexpr int kReadTooDeep = -10;  // also the result of every element around it
  static constexpr int kReadFileFailed = -100;

  // Error codes recorded by the reader.
  static constexpr int32_t kErrEndTagLt = 2002071600;
  static constexpr int32_t kErrEndTagSlash = 2002071601;
  static constexpr int32_t kErrMisplacedEndTag = 2002071602;
  static constexpr int32_t kErrEndTagGt = 2002071603;
  static constexpr int32_t kErrChildFailed = 2002071604;
  static constexpr int32_t kErrLoadingChild = 2004120702;
  static constexpr int32_t kErrSlashWithoutGt = 2004120703;
  static constexpr int32_t kErrEndOfFile = 2004120704;
  static constexpr int32_t kErrMissingEquals = 2004120705;
  static constexpr int32_t kErrTooDeep = 2004120706;
  static constexpr int32_t kErrCommentOpen = 2004120900;
  static constexpr int32_t kErrCDataOpen = 2004120901;
  // saveNodeTreeToFile: a name or text of the tree holds U+0000, which the file cannot hold.
  static constexpr int32_t kErrNulCharacter = 2026121400;

  // Elements nested deeper than this are refused by the reader.
  static constexpr int kMaxNestingDepth = 512;

  // saveNodeTreeToFile result when the file cannot be written, or the tree cannot be written
  // whole (then the node's errors say why and the file is left as it was).
  static constexpr int kWriteFailed = -100;

  bool isElement = false;  // kind == kElement
  int32_t kind = kNone;
  uint8_t flags = 0;
  uint8_t endTagFlags = 0;  // 1 or 2: a separate end tag even without children
  PointerArrayManagerT<QZNodeClassW>* children = nullptr;  // owning; null until the first child
  QZNodeClassW* parent = nullptr;                          // not owning
  int32_t indexInParent = -1;                              // cached position in parent; -1 = unknown
  // The payload: only the member of the current kind is set.
  StrStoreExW* text = nullptr;          // kind 1 (may be null: the empty text)
  FileStoreW* textBlock = nullptr;      // kind 2 (may be null: no lines)
  QZElementRecord* element = nullptr;   // kind 3 (always present)
  ErrorStoreW* errors = nullptr;        // owning; the reader's errors for this node

  QZNodeClassW() = default;
  QZNodeClassW(const QZNodeClassW&) = delete;
  QZNodeClassW& operator=(const QZNodeClassW&) = delete;
  ~QZNodeClassW();

  // --- Building and editing ---
  // Appends a new child, an element named `name` (a kind-0 node when name is null). With flag 1
  // an existing child element of exactly that name is returned instead. Never null.
  QZNodeClassW* addChildElement(const char16_t* name, int flags);
  // Makes this node an element (when it is not one) and appends an attribute record; see the
  // kName... and kAttr... constants for what name and value point at.
  void setAttribute(const void* name, int nameKind, const void* value, int flags);
  // 1: replaced; 2: missing and added (flag 1); 0: missing. The value is final text.
  int setAttributeValue(const char16_t* name, const char16_t* value, int flags);
  // Removes the first attribute (slot 1 onward) of exactly that name.
  void removeAttribute(const char16_t* name);
  void removeChild(QZNodeClassW* child);
  void removeChildElements(const char16_t* name);
  // Deep copy of other into this node; the copy's parent link is cleared. Self-copy does nothing.
  QZNodeClassW& copyFrom(const QZNodeClassW& other);
  // flags 2 (or 0): releases content, children and errors, back to kind 0; 4: also the links.
  void clear(int flags);

  // --- Lookups ---
  QZNodeClassW* findChildElement(const char16_t* name, bool caseSensitive) const;
  // Flag 1 skips the name record (slot 0).
  QZNodeAttribute* findAttribute(const StrStoreW& name, int flags) const;
  QZNodeAttribute* findAttribute(const char16_t* name, int flags) const;
  // findAttribute; with flag 8 the value must hold a character that is not white space.
  QZNodeAttribute* lookupAttribute(const char16_t* name, int flags) const;
  // The value of the attribute (slot 1 onward) whose name has exactly nameLength units.
  const StrStoreW* getAttributeValue(const char16_t* name, unsigned nameLength) const;
  // The value as text ("" for a value without buffer); null when missing or valueless. Flag 2
  // looks up with lookupAttribute; flags 1 and 8 go to the lookup; flag 4 asks for digits only.
  const char16_t* getAttributeText(const char16_t* name, int flags) const;
  // getAttributeText read as a decimal number; -1 when that is null.
  int getAttributeInt(const char16_t* name, int flags) const;
  // For the writer: mode 1 the element's name, 2 the name of slot index, 3 the value of slot
  // index escaped for a double-quoted attribute; flag 1 adds the double quotes. 0, or -2 for a
  // bad slot (out is then "\"\"").
  int getAttributeQuoted(StrStoreW& out, int mode, int index, int flags) const;
  // The element's name (null when this node has no name record).
  const StrStoreExW* name() const;
  uint32_t childCount() const { return children ? children->inarray : 0; }
  QZNodeClassW* childAt(uint32_t i) const { return children && i < children->inarray ? children->items[i] : nullptr; }
  uint32_t attributeCount() const;  // records, the name record included

  // --- Reading text ---
  int loadNodeTree(FileStoreW& source, int flags);
  int loadNodeTreeFromFile(const char16_t* path, int flags);

  // --- Writing text ---
  void writeNodeTree(QZNodeWriter& ctx);
  void writeNodeText(QZNodeWriter& ctx);
  int saveNodeTreeToFile(const StrStoreW& path, int codePage, int preamble, int indent, unsigned flags);

  // Payload changes used by the reader: each releases the current payload first.
  void becomeText(StrStoreExW* newText);       // takes ownership
  void becomeTextBlock(FileStoreW* newLines);  // takes ownership
  void becomeEmpty();

 private:
  friend int loadNodeTreeAsChildren(QZNodeClassW& parent, FileStoreW& source, int flags);

  void releasePayload();
  void becomeElement();
  void destroyChildren();
  int appendChild(QZNodeClassW* child);
  ErrorStoreW& errorRecord();
  void takeContentFrom(QZNodeClassW& other);
  static void copyInto(const QZNodeClassW& source, QZNodeClassW& target);

  static int loadChildren(QZNodeClassW& parent, FileStoreW& source, int flags, QZReaderScratch& scratch);
  int loadTree(FileStoreW& source, int flags, QZReaderScratch& scratch);
  int loadNode(FileStoreW& source, int flags, int depth, QZReaderScratch& scratch);
  int loadComment(FileStoreW& source, bool cdata);
  int loadText(FileStoreW& source, int flags);
  int loadElement(FileStoreW& source, int flags, int depth, QZReaderScratch& scratch);
  int readEndTag(FileStoreW& source, QZReaderScratch& scratch);
};

// Reads nodes to the end of the text and appends each to parent: 2 at a normal end, 1 for an end
// tag without an open element, negative on an error (recorded on parent).
int loadNodeTreeAsChildren(QZNodeClassW& parent, FileStoreW& source, int flags);
