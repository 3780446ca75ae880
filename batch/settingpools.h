// The four setting pools of the Batch Wizard's targets: each follow-links text ("Limit to", the
// extensions to follow and not to follow, the media types) is held once for the whole program, and
// targets point at the entry. Entries never change or move while the program runs, so readers take
// no lock; a pool's lock is held only to find or append one text.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/strstorew.h"

class SettingPool {
 public:
  SettingPool() = default;
  SettingPool(const SettingPool&) = delete;
  SettingPool& operator=(const SettingPool&) = delete;

  // The entry whose text equals text exactly (case-sensitive), appended when there is none; an
  // empty text is an entry too. Null for a null text.
  const StrStoreW* intern(const char16_t* text);
  size_t size() const;
  // Drops every entry: only when no target points at one any more (the program's end).
  void clear();

 private:
  mutable std::mutex lock_;
  std::deque<StrStoreW> entries_;  // stable storage: appending never moves an entry
  std::unordered_map<std::u16string, const StrStoreW*> index_;
};

SettingPool& limitToPool();
SettingPool& followExtensionsPool();
SettingPool& noFollowExtensionsPool();
SettingPool& mimeTypesPool();

// Empties the four pools when the program ends.
void releaseTargetSettingPools();
