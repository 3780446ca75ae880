#include "batch/settingpools.h"

const StrStoreW* SettingPool::intern(const char16_t* text) {
  if (!text) return nullptr;
  std::u16string key(text);
  std::lock_guard<std::mutex> hold(lock_);
  if (auto found = index_.find(key); found != index_.end()) return found->second;
  const StrStoreW* entry = &entries_.emplace_back(key);
  index_.emplace(std::move(key), entry);
  return entry;
}

size_t SettingPool::size() const {
  std::lock_guard<std::mutex> hold(lock_);
  return entries_.size();
}

void SettingPool::clear() {
  std::lock_guard<std::mutex> hold(lock_);
  index_.clear();
  entries_.clear();
}

SettingPool& limitToPool() {
  static SettingPool pool;
  return pool;
}

SettingPool& followExtensionsPool() {
  static SettingPool pool;
  return pool;
}

SettingPool& noFollowExtensionsPool() {
  static SettingPool pool;
  return pool;
}

SettingPool& mimeTypesPool() {
  static SettingPool pool;
  return pool;
}

void releaseTargetSettingPools() {
  for (SettingPool* pool : {&limitToPool(), &followExtensionsPool(), &noFollowExtensionsPool(), &mimeTypesPool()})
    pool->clear();
}
