// The validator configuration a configuration handle loads (operation 0x1): its version text, the
// validation modes, the program flags with their descriptions, the message options (type overrides
// and switches by message id, switches by exact message text) and the lookup tables (lookups.h).
//
// Files are UTF-8 and line oriented: "[section]" headers, "key = value" lines, "#" comments. The
// configuration ("validator.conf") and the message-id settings ("messageids.conf") are shipped beside the
// library and copied to the user's folder on the first save; a save rewrites only the sections that
// changed, so comments elsewhere survive.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "lookups.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace qelengine {

// A line-oriented sectioned text file that remembers its lines, so unchanged sections are written back
// exactly as they were read.
class SectionedFile {
 public:
  struct Section {
    QString name;
    QStringList lines;  // the lines after the header, comments and blank lines included
  };

  // False when the bytes are not valid UTF-8 (nothing is kept then).
  bool parse(const QByteArray& bytes);
  QByteArray serialize() const;
  const Section* section(const QString& name) const;
  // The section names in file order.
  QStringList sectionNames() const;
  // "key = value" pairs of a section (a line without "=" gives an empty value); comments skipped.
  std::vector<std::pair<QString, QString>> entries(const QString& name) const;
  // The non-comment, non-blank lines of a section, trimmed.
  QStringList plainLines(const QString& name) const;
  // Replaces the entries of a section (its comment lines stay first); adds the section when missing.
  void replaceEntries(const QString& name, const QStringList& entryLines);

 private:
  QStringList preamble_;
  std::vector<Section> sections_;
};

struct ProgramFlag {
  bool enabled = true;
  QString description;
  QString help;
};

class Configuration {
 public:
  Configuration();

  // Loads the configuration and the message-id settings: 0, or -1 when no configuration file could be
  // read (the handle keeps working with the defaults).
  int32_t load();
  // Writes the changed sections to the user's copies; 0, or -1 when a file could not be written.
  int32_t save();
  // Drops message options that carry nothing (ids below 1, default values) and rewrites their sections.
  int32_t clean();
  // Rereads the message-id settings file.
  int32_t reloadMessageIds();

  bool loaded() const { return loaded_; }
  bool modified() const { return modified_; }
  const QString& filePath() const { return filePath_; }
  const QString& version() const { return version_; }
  const QString& messageIdFilePath() const { return messageIdPath_; }
  bool messageIdsLoaded() const { return messageIdsLoaded_; }

  // Mode names; index 0 is always "Full". An empty name means "not offered".
  const QStringList& modes() const { return modes_; }
  // The number of a mode by its name (trimmed, without case); -1 for an unknown or empty name.
  int32_t modeNumber(const QString& name) const;

  // The tables of the last load; replaced whole by the next one, never changed in place.
  const std::shared_ptr<const LookupTables>& lookupTables() const { return tables_; }
  // The tables of the shipped configuration alone (read from its file on each call).
  static std::shared_ptr<const LookupTables> shippedLookupTables();

  // Program flag n: enabled unless the configuration or the user switched it off.
  bool programFlagEnabled(int32_t number) const;
  void setProgramFlagEnabled(int32_t number, bool on);
  QString programFlagDescription(int32_t number) const;

  // 1..4 for an override, 5 when none.
  int32_t typeOverride(int32_t id) const;
  bool setTypeOverride(int32_t id, int32_t type);
  bool messageEnabled(int32_t id) const;
  void setMessageEnabled(int32_t id, bool on);
  bool textEnabled(const QString& text) const;
  void setTextEnabled(const QString& text, bool on);

  // For the engine's dialogs: the program flags, the message-id settings, and whole sections edited as
  // lines ("modes", "elements", "path mappings").
  const std::map<int32_t, ProgramFlag>& programFlags() const { return programFlags_; }
  QString programFlagHelp(int32_t number) const;
  const std::map<int32_t, int32_t>& typeOverrides() const { return typeOverrides_; }
  const std::set<int32_t>& disabledIds() const { return disabledIds_; }
  QStringList sectionLines(const QString& name) const { return configFile_.plainLines(name); }
  // Replaces a section's entries and takes them in (modes, tables); the configuration is then modified.
  void replaceSection(const QString& name, const QStringList& lines);

  // The program flags section alone, as a file of its own ("[program flags]" and its lines).
  QByteArray exportProgramFlags() const;
  // Takes the program flags of such a file; false (nothing changed) with the reason when the bytes are
  // not strict UTF-8, hold anything but that section, or a line that is not "number = on|off ...".
  bool importProgramFlags(const QByteArray& bytes, QString* why);
  // Writes the whole configuration, as it is now, to another file (atomically).
  bool saveTo(const QString& path);
  // Takes a whole configuration file in place of the loaded one; false (nothing changed) with the
  // reason when it is not strict UTF-8 or has no "[version]" section. The configuration is then modified.
  bool loadFromBytes(const QByteArray& bytes, QString* why);
  // Back to the shipped configuration, without message-id settings; the configuration is then modified.
  void resetToShipped();

 private:
  void syncEditedSections();
  void takeInConfigFile();
  void rebuildTables();
  void resetToDefaults();
  void readConfiguration();
  void readMessageIds();
  QStringList programFlagLines() const;
  QStringList disabledTextLines() const;
  QStringList typeOverrideLines() const;
  QStringList disabledIdLines() const;

  bool loaded_ = false;
  bool modified_ = false;
  bool configDirty_ = false;
  bool idsDirty_ = false;
  QString filePath_;
  QString messageIdPath_;
  bool messageIdsLoaded_ = false;
  SectionedFile configFile_;
  SectionedFile idFile_;
  QString version_;
  QStringList modes_;
  std::map<int32_t, ProgramFlag> programFlags_;
  std::map<QString, QString> disabledTexts_;  // case-folded text -> text as given
  std::map<int32_t, int32_t> typeOverrides_;
  std::set<int32_t> disabledIds_;
  std::shared_ptr<const LookupTables> tables_;
};

}  // namespace qelengine
