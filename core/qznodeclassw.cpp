// The node tree model: building, querying, editing, copying and destroying nodes and their
// attribute records, with the lazy decoding of character references in attribute values.
#include "core/qznodeclassw.h"

#include <climits>
#include <memory>
#include <vector>

#include "core/charclass.h"
#include "core/filestorew.h"
#include "core/markup.h"

namespace {

bool sameName(const StrStoreW& a, const char16_t* b, size_t bLength) {
  if (a.length != bLength) return false;
  return bLength == 0 || std::char_traits<char16_t>::compare(a.c_str(), b, bLength) == 0;
}

bool sameName(const StrStoreW& a, const StrStoreW& b) { return sameName(a, b.c_str(), b.length); }

const StrStoreW* elementName(const QZNodeClassW* node) {
  if (!node || node->kind != QZNodeClassW::kElement) return nullptr;
  const StrStoreExW* n = node->name();
  return n ? &n->text : nullptr;
}

}  // namespace

// ===== Attribute records =====================================================================

QZNodeAttribute::QZNodeAttribute(const QZNodeAttribute& other)
    : name(other.name), rawIsFinal(other.rawIsFinal), hasNoValue(other.hasNoValue) {
  if (other.rawValue) rawValue = new StrStoreExW(other.rawValue, StrStoreW::noFlags);
  try {
    if (other.decodedValue) decodedValue = new StrStoreW(*other.decodedValue);
  } catch (...) {
    delete rawValue;
    throw;
  }
}

QZNodeAttribute::~QZNodeAttribute() {
  delete decodedValue;
  delete rawValue;
}

const StrStoreW* QZNodeAttribute::value() {
  if (rawIsFinal) return rawValue ? &rawValue->text : nullptr;
  if (decodedValue) return decodedValue;
  if (!rawValue) return nullptr;
  const StrStoreW& raw = rawValue->text;
  if (!raw.buffer || !raw.containsChar(u'&')) {
    rawIsFinal = true;
    return &raw;
  }
  auto decoded = std::make_unique<StrStoreW>(&raw, StrStoreW::exactSize);
  decoded->decodeCharacterReferences(0);
  decodedValue = decoded.release();
  return decodedValue;
}

void QZNodeAttribute::resolveValue(StrStoreW& out) {
  const StrStoreW* v = value();
  if (v)
    out.setStringAndStringLength(v->c_str(), static_cast<int>(v->length));
  else
    out.setStringAndStringLength(static_cast<const char16_t*>(nullptr));
}

bool QZNodeAttribute::hasNonBlankValue() {
  const StrStoreW* v = value();
  if (!v) return false;
  const char16_t* p = v->c_str();
  for (uint32_t i = 0; i < v->length; ++i)
    if (!isSystemWhiteSpace(p[i])) return true;
  return false;
}

// ===== Life cycle ============================================================================

QZNodeClassW::~QZNodeClassW() {
  destroyChildren();
  delete errors;
  releasePayload();
}

// Destroys the subtree without recursion, so that however deep a tree a program builds, freeing
// it cannot exhaust the stack: each array's grandchildren arrays are detached before it goes.
void QZNodeClassW::destroyChildren() {
  if (!children) return;
  std::vector<PointerArrayManagerT<QZNodeClassW>*> pending;
  pending.push_back(children);
  children = nullptr;
  while (!pending.empty()) {
    PointerArrayManagerT<QZNodeClassW>* array = pending.back();
    pending.pop_back();
    const uint32_t n = array->indexedMode ? array->allocated : array->inarray;
    if (array->ownsItems) {
      for (uint32_t i = 0; i < n; ++i) {
        QZNodeClassW* child = array->items[i];
        if (child && child->children) {
          pending.push_back(child->children);
          child->children = nullptr;
        }
      }
    }
    delete array;
  }
}

void QZNodeClassW::releasePayload() {
  delete text;
  text = nullptr;
  delete textBlock;
  textBlock = nullptr;
  delete element;
  element = nullptr;
}

void QZNodeClassW::becomeElement() {
  auto record = std::make_unique<QZElementRecord>();
  releasePayload();
  element = record.release();
  kind = kElement;
  isElement = true;
}

void QZNodeClassW::becomeText(StrStoreExW* newText) {
  if (newText != text) releasePayload();
  text = newText;
  kind = kText;
  isElement = false;
}

void QZNodeClassW::becomeTextBlock(FileStoreW* newLines) {
  if (newLines != textBlock) releasePayload();
  textBlock = newLines;
  kind = kTextBlock;
  isElement = false;
}

void QZNodeClassW::becomeEmpty() {
  releasePayload();
  kind = kEmpty;
  isElement = false;
}

ErrorStoreW& QZNodeClassW::errorRecord() {
  if (!errors) errors = new ErrorStoreW();
  return *errors;
}

void QZNodeClassW::clear(int clearFlags) {
  if (clearFlags == 0) clearFlags = 2;
  if (clearFlags & (2 | 4)) {
    releasePayload();
    kind = kNone;
    isElement = false;
    flags = 0;
    endTagFlags = 0;
    destroyChildren();
    delete errors;
    errors = nullptr;
  }
  if (clearFlags & 4) {
    parent = nullptr;
    indexInParent = -1;
  }
}

// ===== Children ==============================================================================

int QZNodeClassW::appendChild(QZNodeClassW* child) {
  std::unique_ptr<QZNodeClassW> guard(child);
  if (!children) children = new PointerArrayManagerT<QZNodeClassW>();
  const int index = children->addCompact(child);
  guard.release();
  child->parent = this;
  child->indexInParent = index;
  return index;
}

QZNodeClassW* QZNodeClassW::addChildElement(const char16_t* childName, int addFlags) {
  if ((addFlags & 1) && childName) {
    if (QZNodeClassW* found = findChildElement(childName, true)) return found;
  }
  auto child = std::make_unique<QZNodeClassW>();
  if (childName) child->setAttribute(childName, kNameWide, nullptr, kAttrNoValue);
  QZNodeClassW* raw = child.release();
  appendChild(raw);
  return raw;
}

void QZNodeClassW::removeChild(QZNodeClassW* child) {
  if (!children || !child) return;
  PointerArrayManagerT<QZNodeClassW>& array = *children;
  int32_t index = child->indexInParent;
  // The cached position is used only when the slot really holds this child: a node from another
  // tree (or a stale cache) must never remove and destroy an unrelated child.
  if (index < 0 || static_cast<uint32_t>(index) >= array.allocated || array.items[index] != child) {
    index = -1;
    const uint32_t n = array.indexedMode ? array.allocated : array.inarray;
    for (uint32_t i = 0; i < n; ++i) {
      if (array.items[i] == child) {
        index = static_cast<int32_t>(i);
        break;
      }
    }
    if (index < 0) return;
    child->indexInParent = index;
  }
  if (static_cast<uint32_t>(index) >= array.inarray) return;
  array.removeAt(static_cast<uint32_t>(index));
  for (uint32_t i = static_cast<uint32_t>(index); i < array.inarray; ++i) {
    QZNodeClassW* later = array.items[i];
    if (later && later->indexInParent >= 0) --later->indexInParent;
  }
}

void QZNodeClassW::removeChildElements(const char16_t* childName) {
  if (!childName) return;
  const size_t n = qzStrLen(childName);
  for (bool removed = true; removed && children;) {
    removed = false;
    for (uint32_t i = 0; i < children->inarray; ++i) {
      QZNodeClassW* child = children->items[i];
      const StrStoreW* childElementName = elementName(child);
      if (childElementName && sameName(*childElementName, childName, n)) {
        removeChild(child);
        removed = true;
        break;
      }
    }
  }
}

QZNodeClassW* QZNodeClassW::findChildElement(const char16_t* childName, bool caseSensitive) const {
  if (!children || !childName) return nullptr;
  const size_t n = qzStrLen(childName);
  for (uint32_t i = 0; i < children->inarray; ++i) {
    QZNodeClassW* child = children->items[i];
    const StrStoreW* childElementName = elementName(child);
    if (!childElementName) continue;
    if (caseSensitive ? sameName(*childElementName, childName, n)
                      : compareNoCase(childElementName->c_str(), childName) == 0)
      return child;
  }
  return nullptr;
}

// ===== Copying ===============================================================================

// Builds a deep copy of source in target, a fresh node (kind 0, no children, no payload).
void QZNodeClassW::copyInto(const QZNodeClassW& source, QZNodeClassW& target) {
  if (source.children) {
    target.children = new PointerArrayManagerT<QZNodeClassW>();
    for (uint32_t i = 0; i < source.children->inarray; ++i) {
      const QZNodeClassW* child = source.children->items[i];
      if (!child) continue;
      auto copy = std::make_unique<QZNodeClassW>();
      copyInto(*child, *copy);
      target.appendChild(copy.release());
    }
  }
  if (source.errors) target.errors = new ErrorStoreW(*source.errors);
  target.flags = source.flags;
  target.endTagFlags = source.endTagFlags;
  target.kind = source.kind;
  target.isElement = source.kind == kElement;
  switch (source.kind) {
    case kText:
      if (source.text) target.text = new StrStoreExW(source.text, StrStoreW::noFlags);
      break;
    case kTextBlock:
      if (source.textBlock) target.textBlock = new FileStoreW(*source.textBlock);
      break;
    case kElement: {
      target.element = new QZElementRecord();
      const QZElementRecord* from = source.element;
      if (from && from->attributes) {
        auto* list = new PointerArrayManagerT<QZNodeAttribute>();
        target.element->attributes = list;
        for (uint32_t i = 0; i < from->attributes->inarray; ++i) {
          const QZNodeAttribute* record = from->attributes->items[i];
          if (!record) continue;
          auto copy = std::make_unique<QZNodeAttribute>(*record);
          list->addCompact(copy.get());
          copy.release();
        }
        target.element->nameRecord = list->inarray ? list->items[0] : nullptr;
      }
      break;
    }
    default:
      break;
  }
}

// Moves the content of other (a node outside any tree) into this node, which holds none.
void QZNodeClassW::takeContentFrom(QZNodeClassW& other) {
  isElement = other.isElement;
  kind = other.kind;
  flags = other.flags;
  endTagFlags = other.endTagFlags;
  children = other.children;
  other.children = nullptr;
  if (children)
    for (uint32_t i = 0; i < children->inarray; ++i)
      if (children->items[i]) children->items[i]->parent = this;
  text = other.text;
  other.text = nullptr;
  textBlock = other.textBlock;
  other.textBlock = nullptr;
  element = other.element;
  other.element = nullptr;
  errors = other.errors;
  other.errors = nullptr;
  other.kind = kNone;
  other.isElement = false;
}

QZNodeClassW& QZNodeClassW::copyFrom(const QZNodeClassW& other) {
  if (&other == this) return *this;
  // The copy is built aside first: other may lie inside this node's subtree (or this node inside
  // other's), and clearing this node first would then destroy or change what is being copied.
  QZNodeClassW copy;
  copyInto(other, copy);
  clear(4);
  takeContentFrom(copy);
  return *this;
}

// ===== Attributes ============================================================================

void QZNodeClassW::setAttribute(const void* attrName, int nameKind, const void* value, int attrFlags) {
  if (kind != kElement) becomeElement();
  if (!element->attributes) element->attributes = new PointerArrayManagerT<QZNodeAttribute>();

  auto record = std::make_unique<QZNodeAttribute>();
  if (attrName) {
    switch (nameKind) {
      case kNameWide:
        record->name.text.setString(static_cast<const char16_t*>(attrName));
        break;
      case kNameStrStoreEx:
        record->name = *static_cast<const StrStoreExW*>(attrName);
        break;
      case kNameStrStore: {
        const auto* s = static_cast<const StrStoreW*>(attrName);
        record->name.text.setStringAndStringLength(s->c_str(), static_cast<int>(s->length));
        break;
      }
      default:
        break;
    }
  }

  if (!value || (attrFlags & kAttrNoValue)) {
    record->hasNoValue = 1;
  } else {
    const char16_t* units = nullptr;
    int count = -1;
    const StrStoreExW* ex = nullptr;
    if (attrFlags & kAttrValueStrStoreEx) {
      ex = static_cast<const StrStoreExW*>(value);
      units = ex->text.c_str();
      count = static_cast<int>(ex->text.length);
    } else if (attrFlags & kAttrValueStrStore) {
      const auto* s = static_cast<const StrStoreW*>(value);
      units = s->c_str();
      count = static_cast<int>(s->length);
    } else {
      units = static_cast<const char16_t*>(value);
    }
    if (attrFlags & kAttrFinalValue) {
      record->decodedValue = new StrStoreW(0, size_t(0));
      record->decodedValue->setStringAndStringLength(units, count);
    } else if (ex) {
      record->rawValue = new StrStoreExW(ex, StrStoreW::exactSize);
    } else {
      // Made without a block, so that setting the value gives it one of the value's own size.
      record->rawValue = new StrStoreExW(StrStoreW(0, size_t(0)));
      record->rawValue->text.setStringAndStringLength(units, count);
    }
    record->hasNoValue = 0;
  }

  PointerArrayManagerT<QZNodeAttribute>& list = *element->attributes;
  const bool first = list.inarray == 0;
  list.addCompact(record.get());
  QZNodeAttribute* added = record.release();
  if (first) element->nameRecord = added;
}

int QZNodeClassW::setAttributeValue(const char16_t* attrName, const char16_t* value, int setFlags) {
  QZNodeAttribute* record = findAttribute(attrName, 1);
  if (!record) {
    if (!(setFlags & 1)) return 0;
    setAttribute(attrName, kNameWide, value, kAttrFinalValue);
    return 2;
  }
  auto fresh = std::make_unique<StrStoreW>(0, size_t(0));
  fresh->setStringAndStringLength(value);
  delete record->decodedValue;
  record->decodedValue = fresh.release();
  delete record->rawValue;
  record->rawValue = nullptr;
  record->rawIsFinal = false;
  record->hasNoValue = 0;
  return 1;
}

void QZNodeClassW::removeAttribute(const char16_t* attrName) {
  if (kind != kElement || !element || !element->attributes || !attrName) return;
  PointerArrayManagerT<QZNodeAttribute>& list = *element->attributes;
  const size_t n = qzStrLen(attrName);
  for (uint32_t i = 1; i < list.inarray; ++i) {
    if (list.items[i] && sameName(list.items[i]->name.text, attrName, n)) {
      list.removeAt(i);
      return;
    }
  }
}

QZNodeAttribute* QZNodeClassW::findAttribute(const StrStoreW& attrName, int findFlags) const {
  if (kind != kElement || !element || !element->attributes) return nullptr;
  const PointerArrayManagerT<QZNodeAttribute>& list = *element->attributes;
  for (uint32_t i = (findFlags & 1) ? 1 : 0; i < list.inarray; ++i) {
    QZNodeAttribute* record = list.items[i];
    if (record && sameName(record->name.text, attrName)) return record;
  }
  return nullptr;
}

QZNodeAttribute* QZNodeClassW::findAttribute(const char16_t* attrName, int findFlags) const {
  if (!attrName || kind != kElement || !element || !element->attributes) return nullptr;
  const PointerArrayManagerT<QZNodeAttribute>& list = *element->attributes;
  const size_t n = qzStrLen(attrName);
  for (uint32_t i = (findFlags & 1) ? 1 : 0; i < list.inarray; ++i) {
    QZNodeAttribute* record = list.items[i];
    if (record && sameName(record->name.text, attrName, n)) return record;
  }
  return nullptr;
}

QZNodeAttribute* QZNodeClassW::lookupAttribute(const char16_t* attrName, int findFlags) const {
  QZNodeAttribute* record = findAttribute(attrName, findFlags);
  if (record && (findFlags & 8) && !record->hasNonBlankValue()) return nullptr;
  return record;
}

const StrStoreW* QZNodeClassW::getAttributeValue(const char16_t* attrName, unsigned nameLength) const {
  if (!attrName || !attrName[0] || kind != kElement || !element || !element->attributes) return nullptr;
  const PointerArrayManagerT<QZNodeAttribute>& list = *element->attributes;
  if (list.inarray < 2) return nullptr;
  for (uint32_t i = 1; i < list.inarray; ++i) {
    QZNodeAttribute* record = list.items[i];
    if (record && sameName(record->name.text, attrName, nameLength)) return record->value();
  }
  return nullptr;
}

const char16_t* QZNodeClassW::getAttributeText(const char16_t* attrName, int textFlags) const {
  QZNodeAttribute* record =
      (textFlags & 2) ? lookupAttribute(attrName, textFlags & 9) : findAttribute(attrName, textFlags & 1);
  if (!record) return nullptr;
  const StrStoreW* v = record->value();
  if (!v) return nullptr;
  const char16_t* result = v->c_str();
  if (textFlags & 4) {
    for (uint32_t i = 0; i < v->length; ++i)
      if (!isDigitChar(result[i])) return nullptr;
  }
  return result;
}

int QZNodeClassW::getAttributeInt(const char16_t* attrName, int intFlags) const {
  const char16_t* p = getAttributeText(attrName, intFlags);
  if (!p) return -1;
  while (*p && isSystemWhiteSpace(*p)) ++p;
  bool negative = false;
  if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
  long long v = 0;
  for (; isDigitChar(*p); ++p) {
    v = v * 10 + (*p - u'0');
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;  // saturate
  }
  if (negative) return static_cast<int>(-v);
  return v > INT_MAX ? INT_MAX : static_cast<int>(v);
}

const StrStoreExW* QZNodeClassW::name() const {
  if (kind != kElement || !element || !element->nameRecord) return nullptr;
  return &element->nameRecord->name;
}

uint32_t QZNodeClassW::attributeCount() const {
  return kind == kElement && element && element->attributes ? element->attributes->inarray : 0;
}
