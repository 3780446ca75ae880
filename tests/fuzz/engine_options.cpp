// Fuzz target for the engine options kept on disk: any bytes as the per-user options store and as an
// engine options file that a batch job names. A store read is written back and reads to the same
// options; an options file changes only known options, within their ranges; the link checker's
// settings made from the options stay within theirs.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>

#include "enginefuzz.h"
#include "files.h"
#include "linkcheck.h"
#include "options.h"

namespace {

bool sameOptions(const qelengine::Options& a, const qelengine::Options& b) {
  return a.flags == b.flags && a.integers == b.integers && a.strings == b.strings;
}

// Every integer option is a count, a mode or a time: never negative; bit 31 is never stored.
bool inRange(const qelengine::Options& o) {
  for (const auto& [key, value] : o.integers)
    if (value < 0) return false;
  for (const auto& [set, word] : o.flags)
    if (word & 0x80000000u) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qelengine;
  using enginefuzz::check;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  // The store (in the temporary folder, which must be set up before the store's path is asked for):
  // what reads is written back and reads the same.
  const QString store = enginefuzz::writeUserFile("options.json", bytes);
  check(store == optionsStorePath());
  Options first;
  const bool read = readOptionsStore(&first);
  check(inRange(first));
  check(writeOptionsStore(first));
  Options second;
  check(readOptionsStore(&second));
  if (read) check(sameOptions(first, second));
  readStoredEngineValue(16027, -1);

  // An options file over the defaults.
  const QString file = enginefuzz::writeUserFile("batch.qeo", bytes);
  Options fromFile = Options::defaults();
  const Options defaults = fromFile;
  if (!readOptionsFile(file, &fromFile)) check(sameOptions(fromFile, defaults));
  check(inRange(fromFile));
  for (const auto& [key, value] : fromFile.integers) check(isOptionInteger(key));
  for (const auto& [key, value] : fromFile.strings) check(isOptionString(key));

  const LinkCheckSettings settings = LinkCheckSettings::from(fromFile, QString());
  check(settings.proxyMode == 0 || settings.proxyMode == 3 || settings.proxyMode == 4);
  return 0;
}
