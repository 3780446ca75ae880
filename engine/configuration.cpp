#include "configuration.h"

#include <QStringDecoder>

#include "files.h"
#include "log.h"

namespace qelengine {

namespace {

const QString kConfigurationFile = QStringLiteral("validator.conf");
const QString kMessageIdFile = QStringLiteral("messageids.conf");
const QString kVersionSection = QStringLiteral("version");
const QString kModesSection = QStringLiteral("modes");
const QString kProgramFlagsSection = QStringLiteral("program flags");
const QString kDisabledTextsSection = QStringLiteral("disabled texts");
const QString kTypeOverridesSection = QStringLiteral("type overrides");
const QString kDisabledIdsSection = QStringLiteral("disabled ids");

// The shipped configuration file, parsed; null when it cannot be read.
std::unique_ptr<SectionedFile> readShippedConfiguration() {
  QByteArray bytes;
  auto file = std::make_unique<SectionedFile>();
  if (!readWholeFile(shippedDataDir() + QLatin1Char('/') + kConfigurationFile, &bytes) || !file->parse(bytes)) return nullptr;
  return file;
}

bool isComment(const QString& trimmed) { return trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')); }

// A positive decimal number, or 0 when the text is not one.
int32_t positiveNumber(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok);
  return ok && value > 0 ? value : 0;
}

}  // namespace

bool SectionedFile::parse(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return false;
  // Every leading byte-order mark goes (an editor that saved the file again may have added one
  // more each time): a mark left before the first header would hide that section.
  qsizetype marks = 0;
  while (marks < text.size() && text.at(marks) == QChar(0xFEFF)) ++marks;
  text.remove(0, marks);
  preamble_.clear();
  sections_.clear();
  // A line ends at LF, CR LF or a lone CR; the text after the last line end is a line when it is
  // not empty.
  QStringList lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c != QLatin1Char('\n') && c != QLatin1Char('\r')) continue;
    lines.append(text.mid(start, i - start));
    if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.append(text.mid(start));
  for (const QString& line : lines) {
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
      sections_.push_back(Section{trimmed.mid(1, trimmed.size() - 2).trimmed(), {}});
    } else if (sections_.empty()) {
      preamble_.append(line);
    } else {
      sections_.back().lines.append(line);
    }
  }
  return true;
}

QByteArray SectionedFile::serialize() const {
  QStringList out = preamble_;
  for (const Section& s : sections_) {
    out.append(QLatin1Char('[') + s.name + QLatin1Char(']'));
    out.append(s.lines);
  }
  return (out.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

const SectionedFile::Section* SectionedFile::section(const QString& name) const {
  for (const Section& s : sections_)
    if (s.name.compare(name, Qt::CaseInsensitive) == 0) return &s;
  return nullptr;
}

QStringList SectionedFile::sectionNames() const {
  QStringList out;
  for (const Section& s : sections_) out.append(s.name);
  return out;
}

std::vector<std::pair<QString, QString>> SectionedFile::entries(const QString& name) const {
  std::vector<std::pair<QString, QString>> out;
  for (const QString& line : plainLines(name)) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
      out.emplace_back(line, QString());
    else
      out.emplace_back(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
  }
  return out;
}

QStringList SectionedFile::plainLines(const QString& name) const {
  QStringList out;
  if (const Section* s = section(name))
    for (const QString& line : s->lines)
      if (!isComment(line.trimmed())) out.append(line.trimmed());
  return out;
}

void SectionedFile::replaceEntries(const QString& name, const QStringList& entryLines) {
  Section* target = nullptr;
  for (Section& s : sections_)
    if (s.name.compare(name, Qt::CaseInsensitive) == 0) target = &s;
  if (!target) {
    if (!sections_.empty() && !sections_.back().lines.isEmpty() && !sections_.back().lines.last().trimmed().isEmpty())
      sections_.back().lines.append(QString());
    sections_.push_back(Section{name, {}});
    target = &sections_.back();
  }
  QStringList lines;
  for (const QString& line : target->lines)
    if (line.trimmed().startsWith(QLatin1Char('#'))) lines.append(line);
  lines.append(entryLines);
  const bool endedBlank = !target->lines.isEmpty() && target->lines.last().trimmed().isEmpty();
  if (endedBlank) lines.append(QString());
  target->lines = lines;
}

Configuration::Configuration() { resetToDefaults(); }

void Configuration::resetToDefaults() {
  version_.clear();
  modes_ = QStringList{QStringLiteral("Full"), QStringLiteral("Errors only")};
  programFlags_.clear();
  disabledTexts_.clear();
  typeOverrides_.clear();
  disabledIds_.clear();
  configFile_ = SectionedFile();
  idFile_ = SectionedFile();
  messageIdsLoaded_ = false;
  modified_ = configDirty_ = idsDirty_ = false;
  tables_ = LookupTables::empty();
}

int32_t Configuration::load() {
  resetToDefaults();
  loaded_ = false;
  filePath_ = existingDataFile(kConfigurationFile);
  if (filePath_.isEmpty()) filePath_ = userConfigDir() + QLatin1Char('/') + kConfigurationFile;
  QByteArray bytes;
  if (readWholeFile(filePath_, &bytes) && configFile_.parse(bytes)) {
    loaded_ = true;
    readConfiguration();
  } else {
    configFile_ = SectionedFile();
    logLine(QStringLiteral("The validator configuration %1 could not be read; defaults are used.").arg(filePath_));
  }
  // Sections the user's copy lacks (or all of them, when it cannot be read) come from the shipped file.
  const bool fromShippedFile = loaded_ && filePath_ == shippedDataDir() + QLatin1Char('/') + kConfigurationFile;
  const std::unique_ptr<SectionedFile> shipped = fromShippedFile ? nullptr : readShippedConfiguration();
  tables_ = LookupTables::build(loaded_ ? &configFile_ : nullptr, shipped.get());
  readMessageIds();
  return loaded_ ? 0 : -1;
}

std::shared_ptr<const LookupTables> Configuration::shippedLookupTables() {
  const std::unique_ptr<SectionedFile> shipped = readShippedConfiguration();
  return LookupTables::build(shipped.get(), nullptr);
}

int32_t Configuration::modeNumber(const QString& name) const {
  const QString wanted = name.trimmed();
  if (wanted.isEmpty()) return -1;
  for (qsizetype k = 0; k < modes_.size(); ++k)
    if (!modes_[k].trimmed().isEmpty() && modes_[k].trimmed().compare(wanted, Qt::CaseInsensitive) == 0) return static_cast<int32_t>(k);
  return -1;
}

void Configuration::readConfiguration() {
  for (const auto& [key, value] : configFile_.entries(kVersionSection))
    if (key.compare(QLatin1String("version"), Qt::CaseInsensitive) == 0) version_ = value;

  std::map<int32_t, QString> named;
  for (const auto& [key, value] : configFile_.entries(kModesSection))
    if (const int32_t n = positiveNumber(key); n > 0 && n < 1000) named[n] = value;
  if (!named.empty()) {
    modes_ = QStringList{QStringLiteral("Full")};
    for (const auto& [n, name] : named) {
      while (modes_.size() < n) modes_.append(QString());
      modes_.append(name);
    }
  }

  for (const auto& [key, value] : configFile_.entries(kProgramFlagsSection)) {
    const int32_t n = positiveNumber(key);
    if (n <= 0) continue;
    const QStringList parts = value.split(QLatin1Char('|'));
    ProgramFlag flag;
    flag.enabled = parts.value(0).trimmed().compare(QLatin1String("off"), Qt::CaseInsensitive) != 0;
    flag.description = parts.value(1).trimmed();
    flag.help = parts.mid(2).join(QLatin1Char('|')).trimmed();
    programFlags_[n] = flag;
  }

  for (const QString& text : configFile_.plainLines(kDisabledTextsSection))
    disabledTexts_[text.toCaseFolded()] = text;
}

void Configuration::readMessageIds() {
  typeOverrides_.clear();
  disabledIds_.clear();
  idFile_ = SectionedFile();
  messageIdsLoaded_ = false;
  idsDirty_ = false;
  messageIdPath_ = existingDataFile(kMessageIdFile);
  QByteArray bytes;
  if (messageIdPath_.isEmpty() || !readWholeFile(messageIdPath_, &bytes) || !idFile_.parse(bytes)) {
    idFile_ = SectionedFile();
    return;
  }
  messageIdsLoaded_ = true;
  for (const auto& [key, value] : idFile_.entries(kTypeOverridesSection)) {
    const int32_t id = positiveNumber(key);
    const int32_t type = positiveNumber(value);
    if (id > 0 && type >= 1 && type <= 4) typeOverrides_[id] = type;
  }
  for (const QString& line : idFile_.plainLines(kDisabledIdsSection))
    if (const int32_t id = positiveNumber(line); id > 0) disabledIds_.insert(id);
}

int32_t Configuration::reloadMessageIds() {
  readMessageIds();
  modified_ = configDirty_;
  return messageIdsLoaded_ ? 0 : -1;
}

QStringList Configuration::programFlagLines() const {
  QStringList lines;
  for (const auto& [n, flag] : programFlags_) {
    QString line = QString::number(n) + QLatin1String(" = ") + QLatin1String(flag.enabled ? "on" : "off");
    if (!flag.description.isEmpty() || !flag.help.isEmpty()) line += QLatin1String(" | ") + flag.description;
    if (!flag.help.isEmpty()) line += QLatin1String(" | ") + flag.help;
    lines.append(line);
  }
  return lines;
}

QStringList Configuration::disabledTextLines() const {
  QStringList lines;
  for (const auto& [folded, text] : disabledTexts_) lines.append(text);
  return lines;
}

QStringList Configuration::typeOverrideLines() const {
  QStringList lines;
  for (const auto& [id, type] : typeOverrides_) lines.append(QString::number(id) + QLatin1String(" = ") + QString::number(type));
  return lines;
}

QStringList Configuration::disabledIdLines() const {
  QStringList lines;
  for (int32_t id : disabledIds_) lines.append(QString::number(id));
  return lines;
}

int32_t Configuration::save() {
  bool ok = true;
  if (configDirty_) {
    configFile_.replaceEntries(kProgramFlagsSection, programFlagLines());
    configFile_.replaceEntries(kDisabledTextsSection, disabledTextLines());
    const QString target = userConfigDir() + QLatin1Char('/') + kConfigurationFile;
    if (writeFileAtomically(target, configFile_.serialize())) {
      filePath_ = target;
      configDirty_ = false;
    } else {
      ok = false;
      logLine(QStringLiteral("The validator configuration could not be written to %1.").arg(target));
    }
  }
  if (idsDirty_) {
    idFile_.replaceEntries(kTypeOverridesSection, typeOverrideLines());
    idFile_.replaceEntries(kDisabledIdsSection, disabledIdLines());
    const QString target = userConfigDir() + QLatin1Char('/') + kMessageIdFile;
    if (writeFileAtomically(target, idFile_.serialize())) {
      messageIdPath_ = target;
      idsDirty_ = false;
    } else {
      ok = false;
      logLine(QStringLiteral("The message-id settings could not be written to %1.").arg(target));
    }
  }
  modified_ = configDirty_ || idsDirty_;
  return ok ? 0 : -1;
}

int32_t Configuration::clean() {
  // Only valid entries were taken in while reading; rewriting the sections drops the rest.
  const bool idsChanged = idFile_.plainLines(kTypeOverridesSection) != typeOverrideLines() ||
                          idFile_.plainLines(kDisabledIdsSection) != disabledIdLines();
  const bool textsChanged = configFile_.plainLines(kDisabledTextsSection) != disabledTextLines();
  if (idsChanged) idsDirty_ = true;
  if (textsChanged) configDirty_ = true;
  modified_ = configDirty_ || idsDirty_;
  return 0;
}

bool Configuration::programFlagEnabled(int32_t number) const {
  const auto it = programFlags_.find(number);
  return it == programFlags_.end() || it->second.enabled;
}

void Configuration::setProgramFlagEnabled(int32_t number, bool on) {
  if (number <= 0 || programFlagEnabled(number) == on) return;
  programFlags_[number].enabled = on;
  modified_ = configDirty_ = true;
}

QString Configuration::programFlagDescription(int32_t number) const {
  const auto it = programFlags_.find(number);
  return it == programFlags_.end() ? QString() : it->second.description;
}

int32_t Configuration::typeOverride(int32_t id) const {
  const auto it = typeOverrides_.find(id);
  return it == typeOverrides_.end() ? 5 : it->second;
}

bool Configuration::setTypeOverride(int32_t id, int32_t type) {
  if (id <= 0 || type < 1 || type > 5) return false;
  const int32_t before = typeOverride(id);
  if (type == 5)
    typeOverrides_.erase(id);
  else
    typeOverrides_[id] = type;
  if (before != type) modified_ = idsDirty_ = true;
  return true;
}

bool Configuration::messageEnabled(int32_t id) const { return disabledIds_.count(id) == 0; }

void Configuration::setMessageEnabled(int32_t id, bool on) {
  const bool changed = on ? disabledIds_.erase(id) > 0 : disabledIds_.insert(id).second;
  if (changed) modified_ = idsDirty_ = true;
}

bool Configuration::textEnabled(const QString& text) const { return disabledTexts_.count(text.trimmed().toCaseFolded()) == 0; }

void Configuration::setTextEnabled(const QString& text, bool on) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return;
  const QString key = trimmed.toCaseFolded();
  const bool changed = on ? disabledTexts_.erase(key) > 0 : disabledTexts_.emplace(key, trimmed).second;
  if (changed) modified_ = configDirty_ = true;
}

QString Configuration::programFlagHelp(int32_t number) const {
  const auto it = programFlags_.find(number);
  return it == programFlags_.end() ? QString() : it->second.help;
}

void Configuration::syncEditedSections() {
  configFile_.replaceEntries(kProgramFlagsSection, programFlagLines());
  configFile_.replaceEntries(kDisabledTextsSection, disabledTextLines());
}

void Configuration::rebuildTables() {
  const std::unique_ptr<SectionedFile> shipped = readShippedConfiguration();
  tables_ = LookupTables::build(&configFile_, shipped.get());
}

void Configuration::takeInConfigFile() {
  version_.clear();
  modes_ = QStringList{QStringLiteral("Full"), QStringLiteral("Errors only")};
  programFlags_.clear();
  disabledTexts_.clear();
  readConfiguration();
  rebuildTables();
  modified_ = configDirty_ = true;
}

void Configuration::replaceSection(const QString& name, const QStringList& lines) {
  syncEditedSections();
  configFile_.replaceEntries(name, lines);
  takeInConfigFile();
}

QByteArray Configuration::exportProgramFlags() const {
  QByteArray out = "# Program flags of the validator configuration: number = on|off | description | help.\n";
  out += "[" + kProgramFlagsSection.toUtf8() + "]\n";
  for (const QString& line : programFlagLines()) out += line.toUtf8() + '\n';
  return out;
}

bool Configuration::importProgramFlags(const QByteArray& bytes, QString* why) {
  SectionedFile file;
  if (!file.parse(bytes)) {
    *why = QStringLiteral("it is not a UTF-8 text file");
    return false;
  }
  const QStringList names = file.sectionNames();
  if (names != QStringList{kProgramFlagsSection}) {
    *why = QStringLiteral("it must hold the section [%1] and nothing else").arg(kProgramFlagsSection);
    return false;
  }
  std::map<int32_t, ProgramFlag> flags;
  for (const auto& [key, value] : file.entries(kProgramFlagsSection)) {
    const int32_t n = positiveNumber(key);
    const QString state = value.split(QLatin1Char('|')).value(0).trimmed().toLower();
    if (n <= 0 || (state != QLatin1String("on") && state != QLatin1String("off"))) {
      *why = QStringLiteral("the line \"%1 = %2\" is not a program flag").arg(key, value.left(80));
      return false;
    }
    const QStringList parts = value.split(QLatin1Char('|'));
    ProgramFlag flag;
    flag.enabled = state == QLatin1String("on");
    flag.description = parts.value(1).trimmed();
    flag.help = parts.mid(2).join(QLatin1Char('|')).trimmed();
    // A flag the file names without a description keeps the one it has here.
    if (flag.description.isEmpty() && flag.help.isEmpty()) {
      const auto it = programFlags_.find(n);
      if (it != programFlags_.end()) {
        flag.description = it->second.description;
        flag.help = it->second.help;
      }
    }
    flags[n] = flag;
  }
  programFlags_ = std::move(flags);
  modified_ = configDirty_ = true;
  return true;
}

bool Configuration::saveTo(const QString& path) {
  syncEditedSections();
  return writeFileAtomically(path, configFile_.serialize());
}

bool Configuration::loadFromBytes(const QByteArray& bytes, QString* why) {
  SectionedFile file;
  if (!file.parse(bytes)) {
    *why = QStringLiteral("it is not a UTF-8 text file");
    return false;
  }
  if (!file.section(kVersionSection)) {
    *why = QStringLiteral("it is not a validator configuration (it has no [%1] section)").arg(kVersionSection);
    return false;
  }
  configFile_ = std::move(file);
  takeInConfigFile();
  loaded_ = true;
  return true;
}

void Configuration::resetToShipped() {
  const std::unique_ptr<SectionedFile> shipped = readShippedConfiguration();
  configFile_ = shipped ? *shipped : SectionedFile();
  typeOverrides_.clear();
  disabledIds_.clear();
  takeInConfigFile();
  idsDirty_ = true;
}

}  // namespace qelengine
