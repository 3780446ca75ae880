#include "script/valuetext.h"

#include "script/valuehelpers.h"
#include "script/variablearraystore.h"

using namespace scriptvalue;

StrStoreW& appendValueText(StrStoreW& out, const VariableStore& value) {
  switch (value.type) {
    case VariableStore::typeString: appendView(out, value.stringView()); break;
    case VariableStore::typeInteger: appendAscii(out, intText(value.intValue)); break;
    case VariableStore::typeFloat: appendAscii(out, fixedText(value.floatValue, 2)); break;
    case VariableStore::typeArray: {
      const VariableArrayStore& a = *value.array;
      out += u"array(";
      for (uint32_t i = 0; i < a.length; ++i) {
        if (i) out += u", ";
        const VariableStore* e = a.elementAt(i);
        if (!e) continue;
        if (e->type == VariableStore::typeString)
          out.appendJsonString(e->text ? e->text->c_str() : nullptr);
        else
          appendValueText(out, *e);
      }
      out += u")";
      break;
    }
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
  return out;
}

void VariableStore::setStringValue(const StrStoreW* value) {
  if (type != typeString) setType(typeString);
  if (value) {
    if (text) {
      *text = *value;
    } else {
      text = new StrStoreW(0, 0);
      text->copyConstructExact(*value);
    }
  } else if (text) {
    text->setStringAndStringLength(u"", 0);
  } else {
    text = new StrStoreW();
  }
}

void VariableStore::setUnicodeStringValue(std::u16string_view value) {
  if (type != typeString) setType(typeString);
  if (text) {
    text->setStringAndStringLength(value.empty() ? u"" : value.data(), static_cast<int>(value.size()));
  } else {
    text = new StrStoreW(0, value.size() + 1);
    if (!value.empty()) text->setStringAndStringLength(value.data(), static_cast<int>(value.size()));
  }
}

StrStoreW* VariableStore::arraySetString(const char16_t* value, const char16_t* key, unsigned keyLength) {
  if (type != typeArray) setType(typeArray);
  uint32_t index = array->getOrAddKey(key, keyLength);
  VariableStore* e = array->elementAt(index);
  if (!e) return nullptr;
  if (e->type != typeString) e->setType(typeString);
  if (e->text)
    e->text->setStringAndStringLength(value ? value : u"", -1);
  else
    e->text = new StrStoreW(32, value ? value : u"");
  return e->text;
}

int compareStringItemsNoCase(const void* a, const void* b) {
  const StrStoreW* x = *static_cast<const StrStoreW* const*>(a);
  const StrStoreW* y = *static_cast<const StrStoreW* const*>(b);
  return compareNoCase(x ? x->view() : std::u16string_view(), y ? y->view() : std::u16string_view());
}
