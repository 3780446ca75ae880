#include "script/valuetext.h"

#include <vector>

#include "script/valuehelpers.h"
#include "script/variablearraystore.h"

using namespace scriptvalue;

namespace {

void appendScalarText(StrStoreW& out, const VariableStore& value) {
  switch (value.type) {
    case VariableStore::typeString: appendView(out, value.stringView()); break;
    case VariableStore::typeInteger: appendAscii(out, intText(value.intValue)); break;
    case VariableStore::typeFloat: appendAscii(out, fixedText(value.floatValue, 2)); break;
    case VariableStore::typeSetCase:
    case VariableStore::typeSetNoCase:
      out += value.type == VariableStore::typeSetCase ? u"set_case(" : u"set_nocase(";
      value.joinToText(out, VariableStore::joinAppend | VariableStore::joinJsonStrings);
      out += u")";
      break;
    case VariableStore::typeLocation:
      appendAscii(out, intText(value.location->line));
      out += u":";
      appendAscii(out, intText(value.location->column));
      break;
    default: break;
  }
}

}  // namespace


// An array is written as "array(" its elements ")", string elements as JSON strings. The arrays open
// around the value being written are kept on a list of their own rather than on the call stack, so
// that a value nested any number of levels deep is written.
StrStoreW& appendValueText(StrStoreW& out, const VariableStore& value) {
  struct Open {
    const VariableArrayStore* array;
    uint32_t next;
  };
  std::vector<Open> open;
  const VariableStore* v = &value;
  for (;;) {
    if (v && v->type == VariableStore::typeArray) {
      out += u"array(";
      open.push_back({v->array, 0});
    } else if (v && v != &value && v->type == VariableStore::typeString) {
      out.appendJsonString(v->text ? v->text->c_str() : nullptr);
    } else if (v) {
      appendScalarText(out, *v);
    }
    bool more = false;
    while (!open.empty()) {
      Open& o = open.back();
      if (o.next < o.array->length) {
        if (o.next) out += u", ";
        v = o.array->elementAt(o.next);
        ++o.next;
        more = true;
        break;
      }
      out += u")";
      open.pop_back();
    }
    if (!more) return out;
  }
}

void VariableStore::setStringValue(const StrStoreW* value) {
  if (type != typeString) setType(typeString);
  if (value && value == text) return;
  if (textHold_ == heldShared) dropText();  // let go, not copied to be overwritten (value is another's)
  if (value) {
    if (text) {
      *ownText() = *value;
    } else {
      text = newText(value->view());
    }
  } else if (text) {
    ownText()->setStringAndStringLength(u"", 0);
  } else {
    text = new StrStoreW();
  }
}

void VariableStore::setUnicodeStringValue(std::u16string_view value) {
  if (type != typeString) setType(typeString);
  if (textHold_ == heldShared) {
    // A shared text is let go rather than copied to be overwritten; value may lie in it, so the
    // new text is made before it goes.
    StrStoreW* made = newText(value);
    dropText();
    text = made;
    return;
  }
  if (text) {
    ownText()->setStringAndStringLength(value.empty() ? u"" : value.data(), static_cast<int>(value.size()));
  } else {
    text = newText(value);
  }
}

StrStoreW* VariableStore::arraySetString(const char16_t* value, const char16_t* key, unsigned keyLength) {
  if (type != typeArray) setType(typeArray);
  uint32_t index = array->getOrAddKey(key, keyLength);
  VariableStore* e = array->elementAt(index);
  if (!e) return nullptr;
  if (e->type != typeString) e->setType(typeString);
  if (e->text) {
    StrStoreW* own = e->ownText();
    own->setStringAndStringLength(value ? value : u"", -1);
    return own;
  }
  auto* made = new StrStoreW(32, value ? value : u"");
  e->text = made;
  return made;
}

int compareStringItemsNoCase(const void* a, const void* b) {
  const StrStoreW* x = *static_cast<const StrStoreW* const*>(a);
  const StrStoreW* y = *static_cast<const StrStoreW* const*>(b);
  return compareNoCase(x ? x->view() : std::u16string_view(), y ? y->view() : std::u16string_view());
}
