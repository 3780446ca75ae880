// The lookup tables a configuration carries: elements (void or with an end tag, short help), CSS
// properties (help), the second list of names before a colon, functions (help), media-type classes and
// path mappings. Built once when a configuration loads and never changed afterwards, so any thread may
// ask them without a lock while the configuration handle reloads or a run uses it.
#pragma once

#include <QHash>
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace qelengine {

class SectionedFile;

// Media-type classes: the section's keys, in this order.
enum class MediaClass { JavaScript, Css, Image, Audio, Video, Xml, Png, Equivalent, Json, Text, Count };

// A mapping of a local folder to a web address prefix.
struct PathMapping {
  QString folder;  // absolute and clean, without a final "/" (except the root itself)
  QString prefix;  // an http or https address ending with "/"
};

// An absolute path with "." and ".." resolved and repeated "/" folded (a ".." at the root stays at
// the root); a final "/" is kept. Empty for a path that is not absolute.
QString cleanAbsolutePath(const QString& path);

class LookupTables {
 public:
  // Builds the tables from the sections of `file`; a section that `file` lacks is taken from
  // `fallback` (the shipped configuration, for a user's copy written by an older version). Media
  // classes that neither names keep the engine's built-in lists.
  static std::shared_ptr<const LookupTables> build(const SectionedFile* file, const SectionedFile* fallback);
  // Tables with nothing but the built-in media classes.
  static std::shared_ptr<const LookupTables> empty();

  // Names compare without ASCII case, except the script built-ins (exactly).
  bool takesEndTag(const QString& element) const;  // unknown names: true
  bool isElement(const QString& name) const;
  bool isCssProperty(const QString& name) const;
  bool isNameBeforeColon(const QString& name) const;
  bool isFunction(const QString& name) const;
  QString elementHelp(const QString& name) const;
  QString cssPropertyHelp(const QString& name) const;
  QString functionHelp(const QString& name) const;

  // A media type, possibly with parameters and blanks, compared without ASCII case.
  bool inMediaClass(MediaClass mediaClass, const QString& type) const;
  // Every non-empty type that is neither text-like nor a script type is binary.
  bool isBinaryMediaType(const QString& type) const;

  // The web address of a local path through the longest mapping that holds it; empty when none does.
  QString webAddressOf(const QString& path) const;
  // The mapped folder (with a final "/") that holds a local path; empty when none does.
  QString rootFolderOf(const QString& path) const;
  const std::vector<PathMapping>& pathMappings() const { return mappings_; }

 private:
  struct Element {
    bool isVoid = false;
    QString help;
  };
  const PathMapping* mappingOf(const QString& cleanPath) const;
  void readSections(const SectionedFile* file, const SectionedFile* fallback);

  QHash<QString, Element> elements_;          // keys in ASCII lower case
  QHash<QString, QString> cssProperties_;     // keys in ASCII lower case
  QHash<QString, bool> namesBeforeColon_;     // keys in ASCII lower case
  QHash<QString, QString> cssFunctions_;      // keys in ASCII lower case
  QHash<QString, QString> scriptFunctions_;   // keys as written
  std::array<std::vector<QString>, static_cast<size_t>(MediaClass::Count)> mediaClasses_;
  std::vector<PathMapping> mappings_;         // longest folder first
};

}  // namespace qelengine
