// The engine options of a configuration handle (flag sets 1001-1042, integers 4003/4017/4018/4040, the
// proxy and template strings, the current Tidy profile), their defaults, and the two places they are
// kept: the per-user options store and engine options files that batch jobs name.
//
// Both are one JSON document of the form
//   {"format":"engine-options","version":1,"flags":{"1001":512},"integers":{"4017":1000},
//    "strings":{"7092":"Clean"},"engine":{"16027":737451}}
// Members this engine does not know are kept when it rewrites the store. The proxy password (7007) is a
// secret: it is never written to the store nor read from a file; secrets.h keeps it.
#pragma once

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <map>

namespace qelengine {

struct Options {
  std::map<int32_t, uint32_t> flags;     // every configuration flag set, whole words
  std::map<int32_t, int32_t> integers;   // 4003, 4017, 4018, 4040 (line ends of tool 5)
  std::map<int32_t, QString> strings;    // 7002, 7003, 7006, 7013, 7014, 7092
  QString proxyPassword;                 // 7007, kept by secrets.h, never in the store

  static Options defaults();

  // Members of `object` that name known keys with values of the right type replace ours.
  void apply(const QJsonObject& object);
  // Writes our persisted members into `object`, keeping whatever else it holds.
  void mergeInto(QJsonObject& object) const;
};

// Flag sets that live on configuration handles (1007, the program flags, is kept by the configuration).
bool isOptionFlagSet(int32_t set);
bool isOptionInteger(int32_t key);
bool isOptionString(int32_t key);

// The answer of QELGetFlag for a whole flag word: mask 0 gives the word, a one-bit mask 1 or 0, several
// bits the masked bits. Bit 31 is never answered, so no answer reads as a failure.
int32_t answerFlag(uint32_t word, uint32_t mask);
// Sets or clears the masked bits; bit 31 is never stored.
uint32_t changeFlag(uint32_t word, uint32_t mask, bool on);

// Path of the options store: $XDG_CONFIG_HOME/orvane/engine/options.json.
QString optionsStorePath();
// Loads defaults and then the store; false when the store is missing or damaged (defaults stay).
bool readOptionsStore(Options* into);
// Writes the options into the store, keeping members we do not know.
bool writeOptionsStore(const Options& options);
// Engine-wide values kept in the store's "engine" member (the last update-check day).
int32_t readStoredEngineValue(int32_t key, int32_t fallback);
bool writeStoredEngineValue(int32_t key, int32_t value);

// Applies an engine options file over `into`; false (nothing changed) when the file cannot be read
// or is not an engine options document.
bool readOptionsFile(const QString& path, Options* into);

}  // namespace qelengine
