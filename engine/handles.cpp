#include "handles.h"

#include <utility>

namespace qelengine {

const char16_t* TextPool::keep(const QString& text) {
  std::u16string copy(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
  return texts_.insert(std::move(copy)).first->c_str();
}

int32_t HandleTable::add(std::shared_ptr<Handle> handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (handles_.size() >= 0x7ffffff0u) return -1;
  while (handles_.count(next_) != 0) next_ = next_ == INT32_MAX ? 1 : next_ + 1;
  const int32_t id = next_;
  next_ = next_ == INT32_MAX ? 1 : next_ + 1;
  handles_.emplace(id, std::move(handle));
  return id;
}

std::shared_ptr<Handle> HandleTable::find(int32_t id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = handles_.find(id);
  return it == handles_.end() ? nullptr : it->second;
}

bool HandleTable::remove(int32_t id) {
  std::shared_ptr<Handle> doomed;  // destroyed after the table lock is released
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = handles_.find(id);
  if (it == handles_.end()) return false;
  doomed = std::move(it->second);
  handles_.erase(it);
  return true;
}

void HandleTable::clear() {
  std::map<int32_t, std::shared_ptr<Handle>> doomed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    doomed.swap(handles_);  // numbering goes on, so a stale number never names a new handle
  }
}

int32_t HandleTable::count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int32_t>(handles_.size());
}

HandleTable& handleTable() {
  static HandleTable table;
  return table;
}

const char16_t* EngineState::keepText(const QString& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  return texts_.keep(text);
}

std::shared_ptr<const LookupTables> EngineState::lookupTables() {
  {
    std::lock_guard<std::mutex> lock(tablesMutex_);
    if (editorTables_) return editorTables_;
    if (shippedTables_) return shippedTables_;
  }
  // Once per load of the library: the shipped file is read outside the lock.
  std::shared_ptr<const LookupTables> shipped = Configuration::shippedLookupTables();
  std::lock_guard<std::mutex> lock(tablesMutex_);
  if (!shippedTables_) shippedTables_ = std::move(shipped);
  return editorTables_ ? editorTables_ : shippedTables_;
}

void EngineState::setEditorLookupTables(std::shared_ptr<const LookupTables> tables) {
  std::shared_ptr<const LookupTables> old;  // released after the lock
  std::lock_guard<std::mutex> lock(tablesMutex_);
  old = std::exchange(editorTables_, std::move(tables));
}

void EngineState::setEditorVersion(const QString& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  editorVersion_ = text;
}

QString EngineState::editorVersion() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return editorVersion_;
}

void EngineState::recordDisplayRequest(const QString& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  lastDisplayRequest_ = request;
  ++displayRequests;
}

QString EngineState::lastDisplayRequest() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastDisplayRequest_;
}

void EngineState::setEditorConfigurationFacts(const QString& file, const QString& version) {
  std::lock_guard<std::mutex> lock(mutex_);
  editorConfigurationFile_ = file;
  editorConfigurationVersion_ = version;
}

std::pair<QString, QString> EngineState::editorConfigurationFacts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return {editorConfigurationFile_, editorConfigurationVersion_};
}

void EngineState::reset() {
  identification = 0;
  appWindow = 0;
  engineFlags = 0;
  updateFlags = 0;
  spellCallback = 0;
  dictionaryCallback = 0;
  dialogMode = 0;
  updateAsked = false;
  displayRequests = 0;
  {
    std::lock_guard<std::mutex> lock(tablesMutex_);
    editorTables_.reset();
    shippedTables_.reset();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  editorVersion_.clear();
  lastDisplayRequest_.clear();
  editorConfigurationFile_.clear();
  editorConfigurationVersion_.clear();
  texts_.clear();
}

EngineState& engineState() {
  static EngineState state;
  return state;
}

}  // namespace qelengine
