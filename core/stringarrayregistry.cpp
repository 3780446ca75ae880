// The registry form of string lists: saving a StringArrayStoreW into one registry key and loading
// it back (members declared in core/stringarraystorew.h).
//
// A list's passwords (flags 0x4) are written and read as RegistryKeyChain::SCRAMBLED values, so
// that they go to the Secret Service when the session has one and are otherwise stored in the
// scrambled form of the whole value text, exactly as the 0x4 form of formatItemText gives it.

#include <unicode/uchar.h>

#include <memory>
#include <string>

#include "core/registrykeychain.h"
#include "core/stringarraystorew.h"
#include "core/strops.h"
#include "core/strsearch.h"
#include "core/textencodings.h"
#include "platform/registry.h"

namespace {

constexpr unsigned kScrambledValues = 0x4;
constexpr unsigned kLeaveKeyOpen = 0x2;

std::u16string slotName(int i) {
  std::string digits = std::to_string(i);
  return u"String" + std::u16string(digits.begin(), digits.end());
}

// One more than the highest slot i whose value "String<i>" the open key (or its mirror) holds:
// slots beyond it are all missing and would add no item.
int slotsPresent(RegistryKeyChain& chain) {
  int top = 0;
  auto scan = [&](Registry& r) {
    for (const std::u16string& name : r.getValueNames()) {
      if (name.size() < 7 || name.size() > 16) continue;
      bool prefix = true;  // names compare by their case folding, as the store compares them
      for (size_t k = 0; k < 6; ++k) prefix &= u_foldCase(name[k], U_FOLD_CASE_DEFAULT) == u"string"[k];
      if (!prefix || (name[6] == u'0' && name.size() > 7)) continue;
      int64_t v = 0;
      size_t k = 6;
      for (; k < name.size() && name[k] >= u'0' && name[k] <= u'9'; ++k) v = v * 10 + (name[k] - u'0');
      if (k == name.size() && v < INT32_MAX && v + 1 > top) top = static_cast<int>(v + 1);
    }
  };
  try {
    scan(*chain.registry);
    if ((chain.flags & RegistryKeyChain::MIRROR_OPEN) && chain.next) scan(*chain.next->registry);
  } catch (const ERegistryException&) {
    return INT32_MAX;  // cannot tell: read every slot
  }
  return top;
}

}  // namespace

bool StringArrayStoreW::formatItemText(RegistryKeyChain* chain, StrStoreW* out, unsigned index, unsigned flags) {
  if (!out) return false;
  out->setStringAndStringLength(static_cast<const char16_t*>(nullptr), -1);
  if (index >= inarray || !items[index]) return false;
  StringArrayItemW* item = items[index];
  if (item->values && item->values->count > 0) {
    IntStoreW& v = *item->values;
    if (v[0] == -1 && v.allSame()) {
      // Integers that are all unset are not worth keeping.
      delete item->values;
      item->values = nullptr;
    } else {
      std::string prefix = "::" + std::to_string(v.count) + ",";
      for (uint32_t i = 0; i + 1 < v.count; ++i) prefix += std::to_string(v[i]) + ",";
      prefix += std::to_string(v[v.count - 1]) + "::";
      out->appendA(prefix.c_str());
    }
  }
  *out += item->text;
  if (flags & kScrambledValues) {
    StrStoreW scrambled;
    scrambleTextW(*out, scrambled);
    out->takeFieldsFrom(scrambled);
  }
  return true;
}

bool StringArrayStoreW::parseItemText(StringArrayItemW* item, RegistryKeyChain* chain, const char16_t* value,
                                      unsigned flags) {
  if (!item) return false;
  if (flags & kScrambledValues) {
    StrStoreW stored(value ? value : u""), plain;
    unscrambleTextW(stored, plain);
    return parseItemText(item, chain, plain.c_str(), flags & ~kScrambledValues);
  }
  const char16_t* text = value ? value : u"";
  delete item->values;
  item->values = nullptr;
  if (text[0] != u':' || text[1] != u':') {
    item->text.setString(text);
    return true;
  }
  const char16_t* p = nullptr;
  int n = parseLeadingInt(text + 2, &p);
  if (*p == u',') {
    if (n <= 0) {
      // Never written so: not a prefix but the text itself.
      item->text.setString(text);
      return false;
    }
    item->values = new IntStoreW;
    int last = parseLeadingInt(p + 1, &p);
    bool wellFormed = true;
    for (int position = 0; position + 1 < n; ++position) {
      if (*p != u',') {
        wellFormed = false;
        break;
      }
      item->values->setAt(static_cast<unsigned>(position), last);
      last = parseLeadingInt(p + 1, &p);
    }
    if (wellFormed) {
      item->values->setAt(static_cast<unsigned>(n - 1), last);
      if (p[0] == u':' && p[1] == u':') {
        item->text.setString(p + 2);
        return true;
      }
    }
  }
  // Malformed: the text is what follows the last "::"; integers read so far stay.
  int lastMark = findLast(text, u"::", 2);
  item->text.setString(text + lastMark + 2);
  return false;
}

bool StringArrayStoreW::saveToRegistry(RegistryKeyChain* chain, HKEY root, const char16_t* keyPath, int count,
                                       unsigned flags) {
  if (!chain) return false;
  // Every slot is a value: the store is written once for the whole list, not once per slot.
  orvane::platform::RegistryWriteBatch oneWrite;
  chain->reset(false);
  chain->registry->setRootKey(root);
  bool ok = chain->openKey(keyPath ? keyPath : u"", true);

  int slots = count;
  if (count == -2) slots = static_cast<int>(inarray);
  else if (count == -1) slots = maxCount;
  if (count == -2) chain->writeInteger(u"NumberOfStrings", slots);
  chain->writeInteger(u"Version", version);
  chain->writeInteger(u"FormatVersion", 1);

  if (ok && slots > 0) {
    const bool secret = (flags & kScrambledValues) != 0;
    StrStoreW text;
    for (int i = 0; i < slots; ++i) {
      std::u16string name = slotName(i);
      if (formatItemText(chain, &text, static_cast<unsigned>(i), flags & 0x1)) {
        ok &= secret ? chain->writeString(name, &text, RegistryKeyChain::SCRAMBLED)
                     : chain->writeStringW(name, text.c_str(), 0);
      } else if (!chain->deleteValue(name)) {
        // A slot that is already empty is what we want.
        try {
          ok &= !chain->valueExists(name);
        } catch (const ERegistryException&) {
          ok = false;
        }
      }
    }
  }
  if (!(flags & kLeaveKeyOpen)) ok &= chain->closeKey();
  return oneWrite.commit() && ok;
}

bool StringArrayStoreW::loadFromRegistry(RegistryKeyChain* chain, HKEY root, const char16_t* keyPath, int count,
                                         unsigned flags) {
  if (!chain) return false;
  // The key and the counts found missing are written back: in one write of the store.
  orvane::platform::RegistryWriteBatch oneWrite;
  chain->reset(true);
  chain->registry->setRootKey(root);
  bool ok = chain->openKey(keyPath ? keyPath : u"", true);
  clear();

  int slots = count;
  if (count == -2) {
    slots = -2;  // a missing count is written back as -2: no items
    chain->readIntegerField(u"NumberOfStrings", &slots, RegistryKeyChain::WRITE_BACK);
  } else if (count == -1) {
    slots = maxCount >= 0 ? maxCount : -1;
  }
  chain->readIntegerField(u"Version", &version, RegistryKeyChain::WRITE_BACK);
  chain->readIntegerField(u"FormatVersion", &formatVersion, RegistryKeyChain::WRITE_BACK);

  if (ok && slots > 0) {
    // A stored count far beyond the values present must not keep the reader busy.
    int present = slotsPresent(*chain);
    if (slots > present) slots = present;
    const unsigned access = (flags & kScrambledValues) ? RegistryKeyChain::SCRAMBLED : 0;
    for (int i = 0; i < slots; ++i) {
      // The whole stored text: long addresses and scrambled values come back intact.
      StrStoreW text;
      ok &= chain->readString(slotName(i), &text, access);
      if (text.isEmpty()) continue;
      auto item = std::make_unique<StringArrayItemW>();
      parseItemText(item.get(), chain, text.c_str(), flags & 0x1);
      add(item.get());
      item.release();
    }
  }
  chain->closeKey();
  ok = oneWrite.commit() && ok;
  if (count != -2 && maxCount >= 0 && truncate(static_cast<unsigned>(maxCount)) < 0) return false;
  return ok;
}
