#include "core/registrykeychain.h"

#include <optional>
#include <string>

#include "core/textencodings.h"
#include "platform/secretstore.h"

namespace {

// The text up to its first NUL unit (stored values may hold one; callers work with C texts).
std::u16string_view cText(std::u16string_view s) {
  size_t nul = s.find(u'\0');
  return nul == std::u16string_view::npos ? s : s.substr(0, nul);
}

void setText(StrStoreW& out, std::u16string_view text) {
  text = cText(text);
  if (text.empty()) out.setStringAndStringLength(static_cast<const char16_t*>(nullptr), -1);
  else out.setStringAndStringLength(text.data(), static_cast<int>(text.size()));
}

// The run-time library's StrToInt: optional blanks, an optional sign, decimal digits or '$'/"0x"
// followed by hexadecimal digits, nothing after them. Decimal values must fit 32 bits; hexadecimal
// ones up to FFFFFFFF wrap into the negative range. Nothing for a text it rejects.
std::optional<int32_t> strToInt(std::u16string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  unsigned base = 10;
  if (i < s.size() && s[i] == u'$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return std::nullopt;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    char16_t c = s[i];
    unsigned d;
    if (c >= u'0' && c <= u'9') d = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f') d = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F') d = c - u'A' + 10;
    else return std::nullopt;
    v = v * base + d;
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  if (base == 10) {
    if (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull) return std::nullopt;
    return static_cast<int32_t>(negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
  }
  uint32_t u = static_cast<uint32_t>(v);
  return static_cast<int32_t>(negative ? 0u - u : u);
}

std::u16string_view viewOf(const char16_t* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

std::u16string mirrorPathOf(std::u16string_view path) {
  std::u16string out = u"\\.DEFAULT";
  if (path.empty() || path.front() != u'\\') out += u'\\';
  out += path;
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lifecycle and keys

RegistryKeyChain::RegistryKeyChain(bool mirror) : registry(new Registry), next(nullptr), flags(0) {
  setDefaultUserMirror(mirror);
}

RegistryKeyChain::~RegistryKeyChain() {
  closeKeyNoResult();
  delete next;
  delete registry;
}

void RegistryKeyChain::setDefaultUserMirror(bool on) {
  if (((flags & MIRROR_ENABLED) != 0) == on) return;
  delete next;
  next = nullptr;
  if (on) {
    next = new RegistryKeyChain(false);
    next->registry->setRootKey(HKEY_USERS);
    flags |= MIRROR_ENABLED;
  } else {
    flags &= ~MIRROR_ENABLED;
  }
}

bool RegistryKeyChain::closeKey() {
  for (RegistryKeyChain* node = this; node; node = node->next) node->registry->closeKey();
  return true;
}

void RegistryKeyChain::closeKeyNoResult() { closeKey(); }

void RegistryKeyChain::reset(bool mirror) {
  closeKey();
  setDefaultUserMirror(mirror);
}

bool RegistryKeyChain::mirrorApplies() const {
  return (flags & MIRROR_ENABLED) && next && registry->rootKey() == HKEY_CURRENT_USER;
}

bool RegistryKeyChain::openKey(std::u16string_view path, bool canCreate) {
  flags &= ~MIRROR_OPEN;
  registry->setAccess(KEY_ALL_ACCESS);
  bool opened;
  try {
    opened = registry->openKey(path, canCreate);
  } catch (const ERegistryException&) {
    return false;
  }
  if (mirrorApplies()) {
    flags |= MIRROR_OPEN;
    try {
      std::u16string mirrorPath = mirrorPathOf(path);
      next->closeKey();
      next->openKeyReadOnly(mirrorPath);
    } catch (const ERegistryException&) {
    }
  }
  return opened;
}

bool RegistryKeyChain::openKeyReadOnly(std::u16string_view path) {
  flags &= ~MIRROR_OPEN;
  bool mirrorOpened = false;
  if (mirrorApplies()) {
    flags |= MIRROR_OPEN;
    try {
      mirrorOpened = next->openKeyReadOnly(mirrorPathOf(path));
    } catch (const ERegistryException&) {
      mirrorOpened = false;
    }
  }
  bool mainOpened;
  try {
    mainOpened = registry->openKeyReadOnly(path);
  } catch (const ERegistryException&) {
    return false;
  }
  return mainOpened || mirrorOpened;
}

bool RegistryKeyChain::keyExists(std::u16string_view path) { return registry->keyExists(path); }

bool RegistryKeyChain::valueExists(std::u16string_view name) { return registry->valueExists(name); }

bool RegistryKeyChain::deleteKey(std::u16string_view path) {
  try {
    // The store clears the Secret Service items of the values it drops (the keys below included);
    // one left on the keyring makes the deletion a failure, so that no caller reports a password
    // deleted that the desktop still keeps.
    return registry->deleteKey(path) && registry->secretsClearedByLastDeletion();
  } catch (const ERegistryException&) {
    return false;
  }
}

void RegistryKeyChain::deleteKeyIfEmpty(const char16_t* path) {
  std::u16string_view p = viewOf(path);
  closeKey();
  if (!openKey(p, false)) return;
  auto names = registry->getValueNames();
  bool empty = names.empty() || (names.size() == 1 && names[0].empty() && !registry->valueExists(u""));
  // A key that still has keys below it is not empty: deleting it would take them along.
  bool hasKeys = registry->hasSubKeys();
  closeKey();
  if (!empty || hasKeys) return;
  try {
    registry->deleteKey(p);
  } catch (const ERegistryException&) {
  }
}

bool RegistryKeyChain::deleteValue(std::u16string_view name) {
  try {
    return registry->deleteValue(name) && registry->secretsClearedByLastDeletion();
  } catch (const ERegistryException&) {
    return false;
  }
}

void RegistryKeyChain::renameValue(std::u16string_view oldName, std::u16string_view newName) {
  registry->renameValue(oldName, newName);
}

StrStoreW& RegistryKeyChain::appendKeyPath(StrStoreW& out, const StrStoreW& part, unsigned appendFlags) {
  if (!(appendFlags & 1)) out.setStringAndStringLength(static_cast<const char16_t*>(nullptr), -1);
  out += part;
  return out;
}

// ---------------------------------------------------------------------------------------------
// Reads

template <class Read>
bool RegistryKeyChain::lookup(std::u16string_view name, Read&& read) {
  bool inMain = false;
  try {
    inMain = registry->valueExists(name);
  } catch (const ERegistryException&) {
  }
  if (inMain) {
    try {
      read(*registry);
    } catch (const ERegistryException&) {
    }
    return true;
  }
  if ((flags & MIRROR_OPEN) && next) {
    try {
      if (next->registry->valueExists(name)) read(*next->registry);
    } catch (const ERegistryException&) {
    }
  }
  return false;
}

// Reads a number value: a text is converted as StrToInt does, any other type read as an integer;
// a text that does not convert raises, which leaves the caller's value alone.
namespace {
template <class Store>
void readNumber(Registry& r, std::u16string_view name, Store&& store) {
  if (r.getDataType(name) == RegistryValueType::rdString) {
    auto n = strToInt(cText(r.readString(name)));
    if (!n) throw ERegistryException("not an integer");
    store(*n, true);
  } else {
    store(r.readInteger(name), false);
  }
}
}  // namespace

bool RegistryKeyChain::holdsUnreadableValue(std::u16string_view name, bool asNumber) {
  try {
    if (!registry->valueExists(name)) return false;
    switch (registry->getDataType(name)) {
      case RegistryValueType::rdInteger:
        return !asNumber;
      case RegistryValueType::rdString:
        return asNumber && !strToInt(cText(registry->readString(name)));
      case RegistryValueType::rdSecretRef:
        return asNumber;
      default:
        return true;
    }
  } catch (const ERegistryException&) {
    return false;
  }
}

bool RegistryKeyChain::readBool(std::u16string_view name, bool* value) {
  if (!value) return false;
  bool v = *value;
  bool inMain = lookup(name, [&](Registry& r) { readNumber(r, name, [&](int32_t n, bool) { v = n != 0; }); });
  *value = v;
  if (!inMain) {
    try {
      registry->writeBool(name, v);
    } catch (const ERegistryException&) {
    }
  }
  return true;
}

bool RegistryKeyChain::readIntegerField(std::u16string_view name, int* value, unsigned access) {
  if (!value) return false;
  int v = *value;
  bool inMain = lookup(name, [&](Registry& r) { readNumber(r, name, [&](int32_t n, bool) { v = n; }); });
  *value = v;
  if (!inMain && (access & WRITE_BACK)) {
    try {
      registry->writeInteger(name, v);
    } catch (const ERegistryException&) {
    }
  }
  return true;
}

bool RegistryKeyChain::readIntegerEx(std::u16string_view name, int64_t* value, unsigned access) {
  if (!value) return false;
  int64_t v = *value;
  bool inMain = lookup(name, [&](Registry& r) {
    // A text is signed; a stored number is taken as unsigned 32 bits.
    readNumber(r, name, [&](int32_t n, bool fromText) {
      v = fromText ? static_cast<int64_t>(n) : static_cast<int64_t>(static_cast<uint32_t>(n));
    });
  });
  *value = v;
  if (!inMain && (access & WRITE_BACK)) {
    try {
      registry->writeInteger(name, static_cast<int32_t>(static_cast<uint32_t>(v)));
    } catch (const ERegistryException&) {
    }
  }
  return true;
}

bool RegistryKeyChain::readInteger(std::u16string_view name, int& value, unsigned access) {
  int64_t v = value;
  bool result = readIntegerEx(name, &v, access);
  value = static_cast<int32_t>(static_cast<uint32_t>(v));
  return result;
}

bool RegistryKeyChain::readString(std::u16string_view name, StrStoreW* value, unsigned access) {
  if (!value) return false;
  if (access & SCRAMBLED) return readScrambled(name, value, access & ~SCRAMBLED);
  bool inMain = lookup(name, [&](Registry& r) { setText(*value, r.readString(name)); });
  if (inMain || !(access & WRITE_BACK) || ((access & NO_EMPTY_WRITE_BACK) && value->length == 0)) return true;
  try {
    registry->writeString(name, value->view());
  } catch (const ERegistryException&) {
    return false;
  }
  return true;
}

bool RegistryKeyChain::readStringToBuffer(std::u16string_view name, char16_t* buffer, int size, unsigned access) {
  if (!buffer || size < 1) return false;
  auto copyOut = [&](const StrStoreW& text) {
    size_t n = text.length < static_cast<uint32_t>(size - 1) ? text.length : static_cast<size_t>(size - 1);
    if (n) std::char_traits<char16_t>::copy(buffer, text.c_str(), n);
    buffer[n] = 0;
    buffer[size - 1] = 0;
  };
  if (access & SCRAMBLED) {
    // A new, empty default: the buffer's earlier content is not taken for the password.
    StrStoreW text;
    bool result = readString(name, &text, access);
    copyOut(text);
    return result;
  }
  // The buffer's own text, within its size, is the default.
  size_t own = 0;
  while (own < static_cast<size_t>(size - 1) && buffer[own]) ++own;
  StrStoreW text(std::u16string_view(buffer, own));
  bool inMain = lookup(name, [&](Registry& r) { setText(text, r.readString(name)); });
  copyOut(text);
  if (inMain || !(access & WRITE_BACK) || ((access & NO_EMPTY_WRITE_BACK) && buffer[0] == 0)) return true;
  try {
    registry->writeString(name, std::u16string_view(buffer));
  } catch (const ERegistryException&) {
    return false;
  }
  return true;
}

bool RegistryKeyChain::readScrambled(std::u16string_view name, StrStoreW* value, unsigned access) {
  bool clear = false;  // value holds the text from the Secret Service, not a stored form
  bool inMain = lookup(name, [&](Registry& r) {
    if (&r == registry && r.getDataType(name) == RegistryValueType::rdSecretRef) {
      // When the service does not answer, the caller's value stays.
      if (auto secret = orvane::platform::lookupSecret(r.readSecretReference(name))) {
        setText(*value, *secret);
        clear = true;
      }
      return;
    }
    setText(*value, r.readString(name));
  });
  if (!clear) {
    StrStoreW plain;
    unscrambleTextW(*value, plain);
    value->takeFieldsFrom(plain);
  }
  if (inMain || !(access & WRITE_BACK) || ((access & NO_EMPTY_WRITE_BACK) && value->length == 0)) return true;
  return writeSecret(name, value->view());
}

// ---------------------------------------------------------------------------------------------
// Writes

bool RegistryKeyChain::writeSecret(std::u16string_view name, std::u16string_view plain) {
  if (!registry->hasOpenKey()) return false;
  if (orvane::platform::secretServiceAvailable()) {
    std::string reference;
    try {
      if (registry->getDataType(name) == RegistryValueType::rdSecretRef)
        reference = registry->readSecretReference(name);
    } catch (const ERegistryException&) {
    }
    bool fresh = reference.empty();
    if (fresh) reference = orvane::platform::newSecretReference();
    std::u16string label = u"Orvane: " + registry->currentPath() + u"\\" + std::u16string(name);
    if (orvane::platform::storeSecret(reference, label, plain)) {
      try {
        registry->writeSecretReference(name, reference);
        return true;
      } catch (const ERegistryException&) {
        if (fresh) orvane::platform::clearSecret(reference);
        return false;
      }
    }
  }
  StrStoreW text(plain), scrambled;
  scrambleTextW(text, scrambled);
  try {
    registry->writeString(name, scrambled.view());
  } catch (const ERegistryException&) {
    return false;
  }
  return true;
}

bool RegistryKeyChain::writeString(std::u16string_view name, const StrStoreW* value, unsigned access) {
  std::u16string_view text = value ? value->view() : std::u16string_view();
  if (access & SCRAMBLED) return writeSecret(name, text);
  try {
    registry->writeString(name, text);
  } catch (const ERegistryException&) {
    return false;
  }
  return true;
}

bool RegistryKeyChain::writeStringW(std::u16string_view name, const char16_t* value, unsigned access) {
  StrStoreW text(viewOf(value));
  return writeString(name, &text, access);
}

bool RegistryKeyChain::writeUnicodeString(std::u16string_view name, std::u16string_view value) {
  try {
    registry->writeString(name, value);
  } catch (const ERegistryException&) {
    return false;
  }
  return true;
}

bool RegistryKeyChain::writeInteger(std::u16string_view name, int value) {
  try {
    registry->writeInteger(name, value);
  } catch (const ERegistryException&) {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Raw registry functions

bool deleteRegistryKey(HKEY root, const char16_t* subKey) {
  try {
    std::u16string path = u"\\" + std::u16string(viewOf(subKey));
    Registry r;
    r.setRootKey(root);
    r.setAccess(KEY_READ);
    if (!r.openKeyReadOnly(path)) return true;  // nothing to delete
    r.closeKey();
    r.setAccess(KEY_ALL_ACCESS);
    if (!r.openKey(path, false)) return false;
    bool hasKeys = r.hasSubKeys();
    r.closeKey();
    if (hasKeys) return false;  // only the key itself is deleted, never what lies below it
    return r.deleteKey(path);
  } catch (const ERegistryException&) {
    return false;
  }
}

std::unique_ptr<char16_t[]> readRegistryString(const char16_t* valueName, const char16_t* defaultText, HKEY root,
                                               const char16_t* subKey, bool createWithDefault) {
  std::optional<RegistryValue> value;
  try {
    Registry r;
    r.setRootKey(root);
    r.setAccess(KEY_READ);
    if (r.openKeyReadOnly(u"\\" + std::u16string(viewOf(subKey)))) value = r.readValue(viewOf(valueName));
  } catch (const ERegistryException&) {
  }
  if (!value) {
    if (createWithDefault && writeRegistryString(valueName, defaultText, root, subKey))
      return readRegistryString(valueName, defaultText, root, subKey, false);
    return nullptr;
  }
  // The value's bytes taken as UTF-16 units, as many as its size holds, then a terminator.
  std::u16string units;
  switch (value->type) {
    case RegistryValueType::rdString:
      units = value->text;
      break;
    case RegistryValueType::rdInteger:
      units += static_cast<char16_t>(value->number & 0xFFFF);
      units += static_cast<char16_t>(value->number >> 16);
      break;
    case RegistryValueType::rdBinary:
      for (size_t i = 0; i + 1 < value->bytes.size(); i += 2)
        units += static_cast<char16_t>(static_cast<unsigned char>(value->bytes[i]) |
                                       (static_cast<unsigned char>(value->bytes[i + 1]) << 8));
      break;
    case RegistryValueType::rdSecretRef:  // a password is never handed out as a plain text
    case RegistryValueType::rdUnknown:
      return nullptr;
  }
  auto out = std::make_unique<char16_t[]>(units.size() + 1);
  std::char_traits<char16_t>::copy(out.get(), units.data(), units.size());
  out[units.size()] = 0;
  return out;
}

bool readRegistryStringTo(const char16_t* valueName, StrStoreW* inOutText, bool create, HKEY root,
                          const char16_t* subKey) {
  if (!inOutText) return false;
  StrStoreW defaultText(*inOutText);
  auto text = readRegistryString(valueName, defaultText.c_str(), root, subKey, create);
  if (!text) return false;
  inOutText->setString(text.get());
  return true;
}

bool writeRegistryString(const char16_t* valueName, const char16_t* data, HKEY root, const char16_t* subKey) {
  try {
    Registry r;
    r.setRootKey(root);
    r.setAccess(KEY_WRITE);
    if (!r.openKey(u"\\" + std::u16string(viewOf(subKey)), true)) return false;
    if (valueName && data) r.writeString(valueName, data);
    return true;
  } catch (const ERegistryException&) {
    return false;
  }
}
