// The engine's handles (configurations of kinds 1 and 33, jobs of kind 2, results), the table that maps
// handle numbers to them, the text pools that keep returned texts alive, and the engine-wide values.
//
// A handle is shared: a call holds its own reference while it works, so a concurrent free only removes
// the number from the table. Every handle has its own lock, taken per call.
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "configuration.h"
#include "options.h"
#include "results.h"
#include "tidy_output.h"

namespace qelengine {

// Keeps every distinct text once, at an address that stays valid until the pool is cleared or destroyed.
class TextPool {
 public:
  const char16_t* keep(const QString& text);
  const char16_t* keep(std::u16string_view text);
  void clear() { texts_.clear(); }

 private:
  std::unordered_set<std::u16string> texts_;
};

// The lines of a job's last run (10000): the lines as sent, or the text decoded from its file, cut into
// lines (at CR LF, LF and CR) when one is first read, so that a run whose lines nobody reads makes no
// copy of them; the file's text is held once, with four bytes per line once cut. Used under the job's lock.
class SourceLines {
 public:
  // No run's lines: the job's own lines answer.
  void clear();
  void setLines(std::vector<QString> lines);
  void setText(std::u16string text);
  bool isSet() const { return set_; }
  // The line at `index` without its line end; nothing past the last line.
  std::optional<std::u16string_view> line(size_t index);
  // How many lines there are (0 when none are set).
  size_t count();

 private:
  void cut();
  bool set_ = false;
  bool fromText_ = false;
  std::vector<QString> lines_;
  std::u16string text_;
  std::vector<uint32_t> starts_;  // of the text's lines, made at the first read
};

enum class Kind : int32_t { EditorConfiguration = 1, Job = 2, BatchConfiguration = 33, Result = 1000 };

struct Handle {
  explicit Handle(Kind k) : kind(k) {}
  virtual ~Handle() = default;
  const Kind kind;
  std::mutex mutex;
  TextPool texts;  // texts returned for this handle
};

struct ConfigurationHandle : Handle {
  explicit ConfigurationHandle(Kind k) : Handle(k), options(Options::defaults()) {}
  Options options;
  Configuration configuration;
  QString ownerName;         // 7091
  QString batchOptionsFile;  // 7115
  std::shared_ptr<const TidyProfiles> tidyProfiles;  // read at load and by operation 0x200000
  int32_t progressGranularity = 0;
};

struct JobHandle : Handle {
  JobHandle() : Handle(Kind::Job) {}
  std::map<int32_t, uint32_t> flags;     // 2000, 2002, 2003
  std::map<int32_t, int32_t> integers;   // 5000-5013
  std::map<int32_t, QString> strings;    // 8000, 8004, 8006, 8008
  std::vector<QString> lines;            // 8002
  std::vector<QString> responseHeaders;  // 8009
  QString failureDetail;                 // 8007
  SourceLines sourceLines;  // of the last run's text
  // Asked for by kJobStopRun, read between a run's steps without the handle's lock. A run works on
  // a copy of its job: the copy reads the stop of the job it was made from through stopSource.
  std::atomic<bool> stopRun{false};
  const std::atomic<bool>* stopSource = nullptr;
  bool stopAsked() const { return (stopSource ? *stopSource : stopRun).load(std::memory_order_relaxed); }
};

struct ResultHandle : Handle {
  ResultHandle() : Handle(Kind::Result) {}
  std::map<int32_t, uint32_t> flags;  // 3000, 3001, 3002
  ResultData data;
  QString baseAddress;   // 9004: what link texts are resolved against (42001)
  QString resolveError;  // 9006: why the last 42001 gave nothing
  std::shared_ptr<const LookupTables> lookups;  // of the run's configuration (path mappings for 42001)
  // The statuses of the local links checked during the run, by link text; made at the first 42001.
  std::optional<std::map<QString, std::pair<int32_t, QString>>> localStatuses;
  // A text tool's output (6002, 12000, 6023, 6024, 15016); other runs have none.
  bool hasToolOutput = false;
  int32_t outputLineCount = 0;  // -1 when the tool gave nothing
  std::vector<QString> outputLines;
  int32_t outputCodePage = -1;
  bool outputHasBom = false;
  int32_t changedValues = 0;
};

class HandleTable {
 public:
  // Numbers start at 1 and are never 0, so a stale 0 in a caller names nothing.
  int32_t add(std::shared_ptr<Handle> handle);
  std::shared_ptr<Handle> find(int32_t id) const;
  bool remove(int32_t id);
  void clear();
  int32_t count() const;

 private:
  mutable std::mutex mutex_;
  std::map<int32_t, std::shared_ptr<Handle>> handles_;
  int32_t next_ = 1;
};

HandleTable& handleTable();

template <class T>
std::shared_ptr<T> findHandle(int32_t id) {
  return std::dynamic_pointer_cast<T>(handleTable().find(id));
}

// Engine-wide values; the ones polled from the user-interface thread are atomics.
struct EngineState {
  std::atomic<int32_t> identification{0};
  std::atomic<int32_t> appWindow{0};          // 16008
  std::atomic<uint32_t> engineFlags{0};       // 26000
  std::atomic<uint32_t> updateFlags{0};       // 26002
  std::atomic<intptr_t> spellCallback{0};     // 30002
  std::atomic<intptr_t> dictionaryCallback{0};  // 30003
  std::atomic<int32_t> dialogMode{0};         // 16900
  std::atomic<bool> updateAsked{false};       // 16026
  std::atomic<int32_t> displayRequests{0};    // 16901: display requests recorded in dialog modes 1 and 2

  const char16_t* keepText(const QString& text);
  // The tables of the configuration most recently loaded into an editor handle, else the shipped ones.
  std::shared_ptr<const LookupTables> lookupTables();
  void setEditorLookupTables(std::shared_ptr<const LookupTables> tables);
  void setEditorVersion(const QString& text);
  QString editorVersion() const;
  // 17900: the last display request recorded, "<request> <options> <text>".
  void recordDisplayRequest(const QString& request);
  QString lastDisplayRequest() const;
  // The file and version text (7000, 7001) of the configuration last loaded into an editor handle.
  void setEditorConfigurationFacts(const QString& file, const QString& version);
  std::pair<QString, QString> editorConfigurationFacts() const;
  // Back to the state of a fresh load (QELFreeHandle(0, 1)).
  void reset();

 private:
  mutable std::mutex mutex_;
  QString editorVersion_;  // 17006
  QString lastDisplayRequest_;
  QString editorConfigurationFile_;
  QString editorConfigurationVersion_;
  TextPool texts_;
  std::mutex tablesMutex_;  // held only to copy or swap the pointers below
  std::shared_ptr<const LookupTables> editorTables_;
  std::shared_ptr<const LookupTables> shippedTables_;
};

EngineState& engineState();

}  // namespace qelengine
