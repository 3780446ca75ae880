#include "options.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <bit>
#include <cmath>
#include <mutex>

#include "files.h"
#include "log.h"
#include "secrets.h"

namespace qelengine {

namespace {

constexpr char kFormat[] = "engine-options";
constexpr int kFormatVersion = 1;
constexpr uint32_t kNeverStoredBit = 0x80000000u;
// Bit 0x1 of set 1041 marks a checker session of this run only; it is not kept.
constexpr int32_t kBatchLinksSet = 1041;
constexpr uint32_t kSessionOnlyBatchLinksBits = 0x1;

struct FlagDefault {
  int32_t set;
  uint32_t word;
};
constexpr FlagDefault kFlagDefaults[] = {
    {1001, 0x200}, {1003, 0}, {1004, 0},   {1006, 0}, {1021, 0}, {1022, 0x1}, {1029, 0},
    {1030, 0},     {1031, 0}, {1032, 0},   {1033, 0}, {1034, 0}, {1035, 0x20}, {1037, 0},
    {1039, 0},     {1040, 0}, {1041, 0},   {1042, 0},
};
constexpr int32_t kIntegerKeys[] = {4003, 4017, 4018, 4040};
constexpr int32_t kStringKeys[] = {7002, 7003, 7006, 7013, 7014, 7092};

std::mutex g_storeMutex;
bool g_reportedDamagedStore = false;

// A JSON number that is a whole number in [low, high].
bool wholeNumber(const QJsonValue& value, double low, double high, int64_t* out) {
  if (!value.isDouble()) return false;
  const double d = value.toDouble();
  if (!std::isfinite(d) || d != std::floor(d) || d < low || d > high) return false;
  *out = static_cast<int64_t>(d);
  return true;
}

// The store as a JSON object; `damaged` tells a file that exists but is not ours.
QJsonObject loadStoreObject(bool* exists, bool* damaged) {
  *exists = false;
  *damaged = false;
  QByteArray bytes;
  if (!readWholeFile(optionsStorePath(), &bytes)) return {};
  *exists = true;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject() ||
      doc.object().value(QLatin1String("format")).toString() != QLatin1String(kFormat)) {
    *damaged = true;
    return {};
  }
  return doc.object();
}

void reportDamagedStoreOnce() {
  if (g_reportedDamagedStore) return;
  g_reportedDamagedStore = true;
  logLine(QStringLiteral("The engine options store %1 is damaged; defaults are used.").arg(optionsStorePath()));
}

bool writeStoreObject(QJsonObject object, bool damaged) {
  const QString path = optionsStorePath();
  if (damaged) {
    // Keep the damaged file for the user instead of losing it silently.
    const QString keep = path + QLatin1String(".damaged");
    QFile::remove(keep);
    QFile::copy(path, keep);
  }
  object.insert(QLatin1String("format"), QLatin1String(kFormat));
  object.insert(QLatin1String("version"), kFormatVersion);
  return writeFileAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Indented));
}

}  // namespace

Options Options::defaults() {
  Options o;
  for (const FlagDefault& d : kFlagDefaults) o.flags[d.set] = d.word;
  o.integers[4003] = 4;  // use the system's proxy settings
  o.integers[4017] = 1000;
  o.integers[4018] = 5000;
  o.integers[4040] = 2;  // tool 5 writes Unix line ends
  return o;
}

void Options::apply(const QJsonObject& object) {
  const QJsonObject f = object.value(QLatin1String("flags")).toObject();
  for (auto it = f.begin(); it != f.end(); ++it) {
    bool ok = false;
    const int32_t set = it.key().toInt(&ok);
    int64_t word = 0;
    if (ok && isOptionFlagSet(set) && wholeNumber(it.value(), 0, 0x7fffffff, &word)) {
      uint32_t w = static_cast<uint32_t>(word);
      if (set == kBatchLinksSet) w = (w & ~kSessionOnlyBatchLinksBits) | (flags[set] & kSessionOnlyBatchLinksBits);
      flags[set] = w;
    }
  }
  const QJsonObject n = object.value(QLatin1String("integers")).toObject();
  for (auto it = n.begin(); it != n.end(); ++it) {
    bool ok = false;
    const int32_t key = it.key().toInt(&ok);
    int64_t value = 0;
    // Every integer option is a count, a mode or a time in ms: never negative.
    if (ok && isOptionInteger(key) && wholeNumber(it.value(), 0, 0x7fffffff, &value))
      integers[key] = static_cast<int32_t>(value);
  }
  const QJsonObject s = object.value(QLatin1String("strings")).toObject();
  for (auto it = s.begin(); it != s.end(); ++it) {
    bool ok = false;
    const int32_t key = it.key().toInt(&ok);
    if (ok && isOptionString(key) && it.value().isString()) strings[key] = it.value().toString();
  }
}

void Options::mergeInto(QJsonObject& object) const {
  QJsonObject f = object.value(QLatin1String("flags")).toObject();
  for (const auto& [set, word] : flags) {
    const uint32_t kept = set == kBatchLinksSet ? (word & ~kSessionOnlyBatchLinksBits) : word;
    f.insert(QString::number(set), static_cast<qint64>(kept & ~kNeverStoredBit));
  }
  object.insert(QLatin1String("flags"), f);
  QJsonObject n = object.value(QLatin1String("integers")).toObject();
  for (const auto& [key, value] : integers) n.insert(QString::number(key), value);
  object.insert(QLatin1String("integers"), n);
  QJsonObject s = object.value(QLatin1String("strings")).toObject();
  for (const auto& [key, value] : strings) s.insert(QString::number(key), value);
  // A password written by someone else must not stay in the clear.
  s.remove(QStringLiteral("7007"));
  object.insert(QLatin1String("strings"), s);
}

bool isOptionFlagSet(int32_t set) {
  return std::any_of(std::begin(kFlagDefaults), std::end(kFlagDefaults),
                     [set](const FlagDefault& d) { return d.set == set; });
}

bool isOptionInteger(int32_t key) { return std::find(std::begin(kIntegerKeys), std::end(kIntegerKeys), key) != std::end(kIntegerKeys); }

bool isOptionString(int32_t key) { return std::find(std::begin(kStringKeys), std::end(kStringKeys), key) != std::end(kStringKeys); }

int32_t answerFlag(uint32_t word, uint32_t mask) {
  word &= ~kNeverStoredBit;
  if (mask == 0) return static_cast<int32_t>(word);
  if (std::popcount(mask) == 1) return (word & mask) ? 1 : 0;
  return static_cast<int32_t>(word & mask);
}

uint32_t changeFlag(uint32_t word, uint32_t mask, bool on) {
  word = on ? (word | mask) : (word & ~mask);
  return word & ~kNeverStoredBit;
}

QString optionsStorePath() { return userConfigDir() + QLatin1String("/options.json"); }

bool readOptionsStore(Options* into) {
  *into = Options::defaults();
  into->proxyPassword = keptProxyPassword();
  std::lock_guard<std::mutex> lock(g_storeMutex);
  bool exists = false, damaged = false;
  const QJsonObject object = loadStoreObject(&exists, &damaged);
  if (damaged) reportDamagedStoreOnce();
  if (!exists || damaged) return false;
  into->apply(object);
  return true;
}

bool writeOptionsStore(const Options& options) {
  keepProxyPassword(options.proxyPassword);
  std::lock_guard<std::mutex> lock(g_storeMutex);
  bool exists = false, damaged = false;
  QJsonObject object = loadStoreObject(&exists, &damaged);
  options.mergeInto(object);
  return writeStoreObject(object, damaged);
}

int32_t readStoredEngineValue(int32_t key, int32_t fallback) {
  std::lock_guard<std::mutex> lock(g_storeMutex);
  bool exists = false, damaged = false;
  const QJsonObject object = loadStoreObject(&exists, &damaged);
  int64_t value = 0;
  const QJsonValue v = object.value(QLatin1String("engine")).toObject().value(QString::number(key));
  return wholeNumber(v, -2147483648.0, 2147483647.0, &value) ? static_cast<int32_t>(value) : fallback;
}

bool writeStoredEngineValue(int32_t key, int32_t value) {
  std::lock_guard<std::mutex> lock(g_storeMutex);
  bool exists = false, damaged = false;
  QJsonObject object = loadStoreObject(&exists, &damaged);
  QJsonObject engine = object.value(QLatin1String("engine")).toObject();
  engine.insert(QString::number(key), value);
  object.insert(QLatin1String("engine"), engine);
  return writeStoreObject(object, damaged);
}

bool readOptionsFile(const QString& path, Options* into) {
  QByteArray bytes;
  if (path.isEmpty() || !readWholeFile(path, &bytes)) return false;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
  const QJsonObject object = doc.object();
  int64_t version = 0;
  if (object.value(QLatin1String("format")).toString() != QLatin1String(kFormat) ||
      !wholeNumber(object.value(QLatin1String("version")), 1, 0x7fffffff, &version))
    return false;
  into->apply(object);
  return true;
}

}  // namespace qelengine
