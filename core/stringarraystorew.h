// StringArrayStoreW: the program's list of wide strings, each item a text with an optional list
// of attached integers. It serves settings lists with a maximum count and most-recently-used
// order (recent files, histories), text utilities (splitting, joining, searching by text,
// substring or wildcard pattern) and the user interface (copies into string vectors).
//
// The list owns its items. Its operations work in count mode: slots 0 .. inarray-1 hold the items
// (removeDuplicates passes through indexed slots while it works). `version`, `formatVersion` and
// `maxCount` travel with the list's saved form; the list itself only enforces `maxCount` when an
// item is added.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/intstorew.h"
#include "core/pointerarray.h"
#include "core/strstorew.h"
#include "platform/registry.h"  // HKEY, for the registry members below

class RegistryKeyChain;  // the registry members below

// One item: its text and the integers attached to it (created on first use; -1 means unset).
struct StringArrayItemW {
  StrStoreW text{0, size_t(0)};
  IntStoreW* values = nullptr;

  StringArrayItemW() = default;
  StringArrayItemW(const StringArrayItemW& source);  // exact-size text copy, values copied
  StringArrayItemW& operator=(const StringArrayItemW&) = delete;
  ~StringArrayItemW() { delete values; }
};

class StringArrayStoreW : public PointerArrayManagerT<StringArrayItemW> {
 public:
  // Kinds of text pointer for addStringEx2.
  static constexpr int kPtrText = 1;   // const char16_t*
  static constexpr int kPtrStore = 2;  // StrStoreW*

  // Flags of addStringEx2.
  static constexpr unsigned kAddRemoveDuplicates = 0x2;
  static constexpr unsigned kAddCaseSensitive = 0x4;
  static constexpr unsigned kAddCompareBeforeParen = 0x8;
  static constexpr unsigned kAddKeepOlderText = 0x10;
  static constexpr unsigned kAddAtEnd = 0x20;
  static constexpr unsigned kAddNoMaxCount = 0x40;
  static constexpr unsigned kAddUnique = 0x80;
  static constexpr unsigned kAddEmptyIsSuccess = 0x100;
  static constexpr unsigned kAddEmpty = 0x200;
  static constexpr unsigned kAddTrim = 0x400;
  static constexpr unsigned kAddTakeBuffer = 0x800;
  static constexpr unsigned kAddCollapseWhiteSpace = 0x1000;
  // The most-recently-used add: at the front, exact duplicates removed, cut to maxCount.
  static constexpr unsigned kAddMostRecent = 0x7;

  // Flags of findStringEx and findEx.
  static constexpr unsigned kFindCaseSensitive = 0x1;
  static constexpr unsigned kFindItemInsideKey = 0x2;
  static constexpr unsigned kFindReturnIndex = 0x4;

  // Flags of split.
  static constexpr unsigned kSplitSkipEmpty = 0x1;
  static constexpr unsigned kSplitRunsAsOne = 0x2;
  static constexpr unsigned kSplitTrimPieces = 0x4;
  static constexpr unsigned kSplitAtWhiteSpace = 0x8;
  static constexpr unsigned kSplitClearFirst = 0x10;

  // Flags of joinNatural.
  static constexpr unsigned kJoinNoQuotes = 0x1;
  static constexpr unsigned kJoinSkipFirst = 0x2;
  static constexpr unsigned kJoinAnd = 0x4;
  static constexpr unsigned kJoinAppend = 0x8;
  static constexpr unsigned kJoinOr = 0x10;
  static constexpr unsigned kJoinQuoteUnlessSpace = 0x20;

  int32_t version = 0;
  int32_t formatVersion = 1;
  int32_t maxCount = -1;  // -1: unlimited

  StringArrayStoreW() = default;

  // Adds text (kPtrText or kPtrStore) under the flags above; *outIndex (when given) receives the
  // new item's final index, or -1. Returns whether an item was added; an empty text that is not
  // added gives the value of kAddEmptyIsSuccess. Other pointer kinds raise Exception "2015123100".
  bool addStringEx2(const void* text, int ptrtype, int* outIndex, unsigned flags);

  // Removes items from the end until at most n remain; the number removed, or -1 on failure.
  int truncate(unsigned n);

  static StringArrayItemW* cloneItem(const StringArrayItemW* item);

  // Searches.
  StringArrayItemW* findString(const char16_t* text) const;
  StringArrayItemW* findItem(const StrStoreW& key) const;
  int findStringEx(const char16_t* text, unsigned flags) const;
  int findEx(const StrStoreW* key, unsigned flags) const;
  bool findMatchingPattern(const StrStoreW* subject, unsigned* outIndex) const;
  int countString(const char16_t* text) const;

  // Equality of items (texts and attached integers) and of whole lists.
  static bool itemEquals(const StringArrayItemW* a, const StringArrayItemW* b);
  bool equals(const StringArrayStoreW& other) const;

  // Adds the texts of other at the end (no empty texts, no integers; maxCount enforced).
  StringArrayStoreW& appendAll(const StringArrayStoreW& other);

  // Splitting and joining.
  void split(const char16_t* text, char16_t separator, unsigned flags);
  void addWords(const char16_t* text);
  StrStoreW* join(StrStoreW* out, char16_t separator) const;
  StrStoreW* joinNatural(StrStoreW* out, unsigned flags) const;

  int removeDuplicates(bool caseSensitive);

  // Attached integers.
  int getItemInt(unsigned index, unsigned position) const;
  void setItemInt(unsigned index, unsigned position, int value);

  void trimAll();

  // Copies for the user interface. toStrings appends the texts (flag 0x1: clears strings first);
  // toUnicodeStringArray replaces out with them. setFromStrings clears the list and adds the
  // non-empty strings, at most maxCount of them.
  void toStrings(std::vector<std::u16string>* strings, unsigned flags) const;
  void toUnicodeStringArray(std::vector<std::u16string>& out) const;
  void setFromStrings(const std::vector<std::u16string>& in);

  // ---- Saving to and loading from the registry (defined in core/stringarrayregistry.cpp) ----
  // One key per list: "NumberOfStrings" (count mode -2 only), "Version", "FormatVersion" and one
  // string value "String<i>" per slot, holding the item's text with its integers as a
  // "::n,a,b::" prefix. count: -2 = the item count (stored in "NumberOfStrings"), -1 = maxCount,
  // n >= 0 = n slots. flags 0x4: the values are passwords (kept as RegistryKeyChain::SCRAMBLED
  // values); 0x2 (saving): leave the key open.
  bool saveToRegistry(RegistryKeyChain* chain, HKEY root, const char16_t* keyPath, int count, unsigned flags);
  bool loadFromRegistry(RegistryKeyChain* chain, HKEY root, const char16_t* keyPath, int count, unsigned flags);
  // The stored text of item index (flags 0x4: scrambled); false when there is no item there.
  bool formatItemText(RegistryKeyChain* chain, StrStoreW* out, unsigned index, unsigned flags);
  // Sets item from a stored text (flags 0x4: scrambled); false when its prefix is malformed.
  bool parseItemText(StringArrayItemW* item, RegistryKeyChain* chain, const char16_t* value, unsigned flags);
  // ---- end of the registry members ----

 private:
  uint32_t listSize() const { return indexedMode ? allocated : inarray; }
  const StrStoreW& textAt(uint32_t index) const;
  bool itemMatches(const StrStoreW& itemText, const char16_t* key, uint32_t keyLength, bool keyHasLength,
                   unsigned flags) const;
};
