// RegistryKeyChain: the one accessor through which the settings code reads and writes the
// registry store (platform/registry.h). It adds the read-only default-user mirror (HKEY_USERS
// "\.DEFAULT\"), write-back of missing values, lenient reads that never raise, and scrambled
// values for passwords. Also the four raw registry functions used for keys outside the settings.
//
// Scrambled values (SCRAMBLED): when the desktop's Secret Service answers, the text is kept there
// and the store holds only a reference to it; otherwise the store holds the scrambled form
// (scrambleTextW). A value found missing and written back under SCRAMBLED is written the same way,
// never in the clear.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "core/strstorew.h"
#include "platform/registry.h"

class RegistryKeyChain {
 public:
  // Bits of `flags`.
  static constexpr uint32_t MIRROR_ENABLED = 1;  // the mirror node exists
  static constexpr uint32_t MIRROR_OPEN = 2;     // the mirror key was opened with the current key

  // Access flags of the reads and writes (other bits have no effect).
  static constexpr unsigned WRITE_BACK = 1;           // a value missing in the main key is written there
  static constexpr unsigned NO_EMPTY_WRITE_BACK = 2;  // with WRITE_BACK: not an empty text
  static constexpr unsigned SCRAMBLED = 8;            // the value is a password

  Registry* registry;      // owned; root HKEY_CURRENT_USER unless the caller changes it
  RegistryKeyChain* next;  // owned mirror node (root HKEY_USERS), or null
  uint32_t flags;

  explicit RegistryKeyChain(bool mirror);
  ~RegistryKeyChain();
  RegistryKeyChain(const RegistryKeyChain&) = delete;
  RegistryKeyChain& operator=(const RegistryKeyChain&) = delete;

  void setDefaultUserMirror(bool on);
  bool closeKey();  // every node of the chain; always true
  void closeKeyNoResult();
  void reset(bool mirror);

  // Opens for all access (creating with canCreate); with the mirror, also opens the key's twin
  // under "\.DEFAULT" read-only. The result is the main key's.
  bool openKey(std::u16string_view path, bool canCreate);
  // True when the key or its mirror twin opened.
  bool openKeyReadOnly(std::u16string_view path);
  bool keyExists(std::u16string_view path);     // raises what the store raises
  bool valueExists(std::u16string_view name);   // the main key only; raises what the store raises
  // False when missing or refused, and when a Secret Service item that a deleted value (of the
  // key or a key below it) referred to could not be cleared.
  bool deleteKey(std::u16string_view path);
  // Deletes the key when it holds no value and no key (a key with keys below it is kept).
  void deleteKeyIfEmpty(const char16_t* path);
  // False when missing or refused, and when its Secret Service item could not be cleared.
  bool deleteValue(std::u16string_view name);
  void renameValue(std::u16string_view oldName, std::u16string_view newName);
  // Unless flags has bit 1, out is emptied first; then part is appended.
  StrStoreW& appendKeyPath(StrStoreW& out, const StrStoreW& part, unsigned flags);

  // Reads: the value of the main key, else of the mirror key, converted into the caller's
  // variable, which otherwise keeps its default. True except when a string write-back failed.
  bool readBool(std::u16string_view name, bool* value);  // always writes back
  bool readIntegerField(std::u16string_view name, int* value, unsigned access);
  bool readIntegerEx(std::u16string_view name, int64_t* value, unsigned access);
  bool readInteger(std::u16string_view name, int& value, unsigned access);
  bool readString(std::u16string_view name, StrStoreW* value, unsigned access);
  // size >= 1 units; the text is cut to size - 1 units and buffer[size - 1] is always 0.
  bool readStringToBuffer(std::u16string_view name, char16_t* buffer, int size, unsigned access);

  // Whether the main key holds name in a form the reads cannot take: binary data, or (asNumber) a
  // text that is no number, or (!asNumber) anything but a text. A missing value is not unreadable.
  bool holdsUnreadableValue(std::u16string_view name, bool asNumber);

  // Writes to the main key; false when the store refused.
  bool writeString(std::u16string_view name, const StrStoreW* value, unsigned access);
  bool writeStringW(std::u16string_view name, const char16_t* value, unsigned access);  // null = empty
  bool writeUnicodeString(std::u16string_view name, std::u16string_view value);
  bool writeInteger(std::u16string_view name, int value);

 private:
  bool mirrorApplies() const;
  template <class Read>
  bool lookup(std::u16string_view name, Read&& read);
  bool readScrambled(std::u16string_view name, StrStoreW* value, unsigned access);
  bool writeSecret(std::u16string_view name, std::u16string_view plain);
};

// Deletes root\subKey when it has no keys below it; true also when it does not exist.
bool deleteRegistryKey(HKEY root, const char16_t* subKey);
// The text of a value (any type, its bytes read as UTF-16 and always terminated), or null. With
// createWithDefault a missing value is first written as defaultText and read back.
std::unique_ptr<char16_t[]> readRegistryString(const char16_t* valueName, const char16_t* defaultText, HKEY root,
                                               const char16_t* subKey, bool createWithDefault);
// inOutText receives the value's text (true), or keeps its own (false). With create a missing
// value is written from inOutText's text first.
bool readRegistryStringTo(const char16_t* valueName, StrStoreW* inOutText, bool create, HKEY root,
                          const char16_t* subKey);
// Creates root\subKey and, when valueName and data are both given, stores data as a string value.
bool writeRegistryString(const char16_t* valueName, const char16_t* data, HKEY root, const char16_t* subKey);
