// Fuzz target for the engine's configuration reader: any bytes as the configuration file and the
// message-id settings load without a crash to a configuration whose modes begin with "Full" and
// whose type overrides are 1 to 5; the sectioned file writes back to text that reads to the same
// text again.
//
// The bytes up to the first zero byte are "validator.conf", the rest "messageids.conf"; both are
// written to the user's configuration folder (a temporary folder) before each load.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QByteArray>

#include "configuration.h"
#include "enginefuzz.h"
#include "files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qelengine;
  using enginefuzz::check;
  const QByteArray all(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const qsizetype split = all.indexOf('\0');
  const QByteArray config = split < 0 ? all : all.left(split);
  const QByteArray ids = split < 0 ? QByteArray() : all.mid(split + 1);

  SectionedFile file;
  if (file.parse(config)) {
    const QByteArray once = file.serialize();
    SectionedFile again;
    check(again.parse(once));
    check(again.serialize() == once);
  }

  enginefuzz::writeUserFile("validator.conf", config);
  enginefuzz::writeUserFile("messageids.conf", ids);
  Configuration configuration;
  configuration.load();
  check(!configuration.modes().isEmpty() && configuration.modes().first() == QLatin1String("Full"));
  for (int32_t id = 0; id < 64; ++id) {
    const int32_t type = configuration.typeOverride(id);
    check(type >= 1 && type <= 5);
  }
  return 0;
}
