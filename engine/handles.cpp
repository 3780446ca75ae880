#include "handles.h"

#include <utility>

namespace qelengine {

const char16_t* TextPool::keep(const QString& text) {
  return keep(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
}

const char16_t* TextPool::keep(std::u16string_view text) { return texts_.emplace(text).first->c_str(); }

void SourceLines::clear() { *this = SourceLines(); }

void SourceLines::setLines(std::vector<QString> lines) {
  clear();
  lines_ = std::move(lines);
  set_ = true;
}

void SourceLines::setText(std::u16string text) {
  clear();
  text_ = std::move(text);
  fromText_ = true;
  set_ = true;
}

void SourceLines::cut() {
  if (!fromText_ || !starts_.empty()) return;
  const std::u16string_view t(text_);
  // Counted first, so that the list holds no spare room.
  size_t count = 1;
  for (size_t k = 0; k < t.size(); ++k) count += t[k] == u'\n' || (t[k] == u'\r' && (k + 1 == t.size() || t[k + 1] != u'\n'));
  starts_.reserve(count);
  starts_.push_back(0);
  for (size_t k = 0; k < t.size(); ++k) {
    if (t[k] != u'\r' && t[k] != u'\n') continue;
    if (t[k] == u'\r' && k + 1 < t.size() && t[k + 1] == u'\n') ++k;
    starts_.push_back(static_cast<uint32_t>(k + 1));
  }
}

size_t SourceLines::count() {
  if (!set_) return 0;
  if (!fromText_) return lines_.size();
  cut();
  return starts_.size();
}

std::optional<std::u16string_view> SourceLines::line(size_t index) {
  if (!set_) return std::nullopt;
  if (!fromText_) {
    if (index >= lines_.size()) return std::nullopt;
    const QString& l = lines_[index];
    return std::u16string_view(reinterpret_cast<const char16_t*>(l.utf16()), static_cast<size_t>(l.size()));
  }
  cut();
  const std::u16string_view t(text_);
  if (index >= starts_.size()) return std::nullopt;
  const size_t start = starts_[index];
  size_t end = index + 1 < starts_.size() ? starts_[index + 1] : t.size();
  // A line ends before its break: LF, CR or CR LF (a line holds neither CR nor LF).
  if (end > start && index + 1 < starts_.size() && t[end - 1] == u'\n') --end;
  if (end > start && index + 1 < starts_.size() && t[end - 1] == u'\r') --end;
  return t.substr(start, end - start);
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
