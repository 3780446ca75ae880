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
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "configuration.h"
#include "enginefuzz.h"
#include "files.h"

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

// Points the XDG folders at a temporary folder once; the user's configuration folder is in it.
const QString& configFolder() {
  static const QString folder = [] {
    static QTemporaryDir dir;  // removed with its files when the process ends
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
      const QString sub = dir.path() + QLatin1Char('/') + QLatin1String(v);
      QDir().mkpath(sub);
      qputenv(v, sub.toLocal8Bit());
    }
    const QString path = qelengine::userConfigDir();
    QDir().mkpath(path);
    return path;
  }();
  return folder;
}

}  // namespace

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

  writeFile(configFolder() + QStringLiteral("/validator.conf"), config);
  writeFile(configFolder() + QStringLiteral("/messageids.conf"), ids);
  Configuration configuration;
  configuration.load();
  check(!configuration.modes().isEmpty() && configuration.modes().first() == QLatin1String("Full"));
  for (int32_t id = 0; id < 64; ++id) {
    const int32_t type = configuration.typeOverride(id);
    check(type >= 1 && type <= 5);
  }
  return 0;
}
