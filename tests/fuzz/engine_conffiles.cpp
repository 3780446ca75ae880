// Fuzz target for the engine's smaller settings files: any bytes (cut at zero bytes into three
// parts) as the HTML Tidy profiles file, the link checker's "linkchecker.conf", and a file given to
// the configuration's import (program flags, then a whole configuration). Profiles have names and
// are found by them; the link checker's limits stay within their ranges; an import that is refused
// changes nothing, and one that is taken exports to a file that imports to the same flags.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QList>

#include "configuration.h"
#include "enginefuzz.h"
#include "files.h"
#include "linkcheck.h"
#include "options.h"
#include "tidy_output.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qelengine;
  using enginefuzz::check;
  const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\0');
  const QByteArray profilesBytes = parts.value(0), linkBytes = parts.value(1), importBytes = parts.value(2);

  enginefuzz::writeUserFile(kTidyProfilesFileName, profilesBytes);
  const auto profiles = readTidyProfiles();
  for (const TidyProfile& p : profiles->list) {
    check(!p.name.isEmpty());
    check(profiles->find(p.name) == &p);
  }

  const QString linkFile = enginefuzz::writeUserFile("linkchecker.conf", linkBytes);
  const LinkCheckSettings settings = LinkCheckSettings::from(Options::defaults(), linkFile);
  check(settings.timeoutSeconds >= 1 && settings.timeoutSeconds <= 300);
  check(settings.workers >= 1 && settings.workers <= 32);

  Configuration configuration;
  const QByteArray before = configuration.exportProgramFlags();
  QString why;
  if (configuration.importProgramFlags(importBytes, &why)) {
    const QByteArray exported = configuration.exportProgramFlags();
    Configuration other;
    check(other.importProgramFlags(exported, &why));
    check(other.exportProgramFlags() == exported);
  } else {
    check(!why.isEmpty());
    check(configuration.exportProgramFlags() == before);
  }
  Configuration whole;
  const QString version = whole.version();
  if (whole.loadFromBytes(importBytes, &why)) {
    check(!whole.modes().isEmpty() && whole.modes().first() == QLatin1String("Full"));
  } else {
    check(whole.version() == version);
  }
  return 0;
}
