#include "lookups.h"

#include <QUrl>

#include <algorithm>
#include <optional>

#include "configuration.h"
#include "log.h"

namespace qelengine {

namespace {

const QString kElementsSection = QStringLiteral("elements");
const QString kCssPropertiesSection = QStringLiteral("css properties");
const QString kNamesBeforeColonSection = QStringLiteral("names before colon");
const QString kFunctionsSection = QStringLiteral("functions");
const QString kScriptFunctionsSection = QStringLiteral("script functions");
const QString kMediaClassesSection = QStringLiteral("media classes");
const QString kPathMappingsSection = QStringLiteral("path mappings");

// The section keys of the media classes, in the order of MediaClass.
const char* const kMediaClassNames[] = {"javascript", "css", "image", "audio", "video", "xml", "png", "equivalent", "json", "text"};

// The classes a configuration need not name.
const char* const kBuiltInMediaClasses[] = {
    "text/javascript, application/javascript, application/x-javascript, text/ecmascript, application/ecmascript",
    "text/css",
    "image/*",
    "audio/*, application/ogg",
    "video/*, application/ogg",
    "application/xml, text/xml, *+xml",
    "image/png, image/apng",
    "text/javascript, application/javascript, application/x-javascript, text/ecmascript, application/ecmascript",
    "application/json, text/json, *+json",
    "text/*, *+xml, *+json, application/json, application/xml, application/x-php, application/x-httpd-php",
};
static_assert(std::size(kMediaClassNames) == static_cast<size_t>(MediaClass::Count));
static_assert(std::size(kBuiltInMediaClasses) == static_cast<size_t>(MediaClass::Count));

QString asciiLower(const QString& text) {
  QString out = text;
  for (QChar& c : out)
    if (c.unicode() >= u'A' && c.unicode() <= u'Z') c = QChar(c.unicode() + 32);
  return out;
}

bool isTokenUnit(char16_t c) {
  if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) return true;
  return c < 0x80 && c > 0x20 && QStringView(u"!#$&-^_.+").contains(QChar(c));
}

// "type/subtype" in lower case, without parameters and blanks; empty when the text is no media type.
QString normalizedMediaType(const QString& text) {
  const QString type = asciiLower(text.left(text.indexOf(QLatin1Char(';')) < 0 ? text.size() : text.indexOf(QLatin1Char(';'))).trimmed());
  const qsizetype slash = type.indexOf(QLatin1Char('/'));
  if (slash <= 0 || slash == type.size() - 1) return {};
  for (qsizetype k = 0; k < type.size(); ++k)
    if (k != slash && !isTokenUnit(type[k].unicode())) return {};
  return type;
}

// "image/*" names a top-level type, "*+xml" a suffix, anything else one type.
bool matchesPattern(const QString& type, const QString& pattern) {
  if (pattern.endsWith(QLatin1String("/*"))) return type.startsWith(pattern.left(pattern.size() - 1));
  if (pattern.startsWith(QLatin1String("*+"))) {
    const QString subtype = type.mid(type.indexOf(QLatin1Char('/')) + 1);
    return subtype.size() > pattern.size() - 1 && subtype.endsWith(pattern.mid(1));
  }
  return type == pattern;
}

std::vector<QString> patternList(const QString& text) {
  std::vector<QString> out;
  for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString p = asciiLower(part.trimmed());
    if (!p.isEmpty()) out.push_back(p);
  }
  return out;
}

// The file's section when it has one, else the fallback's (null when neither has it).
const SectionedFile* sourceOf(const QString& section, const SectionedFile* file, const SectionedFile* fallback) {
  if (file && file->section(section)) return file;
  if (fallback && fallback->section(section)) return fallback;
  return nullptr;
}

// "local folder = web address prefix": the "=" before an http or https address splits the line, so a
// folder name may hold "=" itself.
bool parseMappingLine(const QString& line, PathMapping* mapping) {
  for (qsizetype eq = line.indexOf(QLatin1Char('=')); eq >= 0; eq = line.indexOf(QLatin1Char('='), eq + 1)) {
    const QString right = line.mid(eq + 1).trimmed();
    if (!right.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !right.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
      continue;
    const QString folder = cleanAbsolutePath(line.left(eq).trimmed());
    const QUrl prefix(right, QUrl::StrictMode);
    if (folder.isEmpty() || !prefix.isValid() || prefix.host().isEmpty() || prefix.hasQuery() || prefix.hasFragment())
      return false;
    mapping->folder = folder.size() > 1 && folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
    mapping->prefix = prefix.toString(QUrl::FullyEncoded);
    if (!mapping->prefix.endsWith(QLatin1Char('/'))) mapping->prefix += QLatin1Char('/');
    return true;
  }
  return false;
}

// The part of a clean path below a folder ("" for the folder itself), or null when the folder does
// not hold the path. Matches stop at folder boundaries: "/site" holds "/site/x", never "/site2/x".
std::optional<QString> below(const QString& cleanPath, const QString& folder) {
  if (folder == QLatin1String("/")) return cleanPath.mid(1);
  if (!cleanPath.startsWith(folder)) return std::nullopt;
  if (cleanPath.size() == folder.size()) return QString();
  if (cleanPath[folder.size()] != QLatin1Char('/')) return std::nullopt;
  return cleanPath.mid(folder.size() + 1);
}

}  // namespace

QString cleanAbsolutePath(const QString& path) {
  if (!path.startsWith(QLatin1Char('/'))) return {};
  QStringList parts;
  for (const QString& segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (segment == QLatin1String(".")) continue;
    if (segment == QLatin1String("..")) {
      if (!parts.isEmpty()) parts.removeLast();
      continue;
    }
    parts.append(segment);
  }
  QString out = QLatin1Char('/') + parts.join(QLatin1Char('/'));
  const bool endsInFolder = path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1String("/.")) || path.endsWith(QLatin1String("/.."));
  if (endsInFolder && !parts.isEmpty()) out += QLatin1Char('/');
  return out;
}

std::shared_ptr<const LookupTables> LookupTables::build(const SectionedFile* file, const SectionedFile* fallback) {
  auto tables = std::make_shared<LookupTables>();
  tables->readSections(file, fallback);
  return tables;
}

std::shared_ptr<const LookupTables> LookupTables::empty() {
  static const std::shared_ptr<const LookupTables> tables = build(nullptr, nullptr);
  return tables;
}

void LookupTables::readSections(const SectionedFile* file, const SectionedFile* fallback) {
  if (const SectionedFile* f = sourceOf(kElementsSection, file, fallback)) {
    for (const auto& [name, value] : f->entries(kElementsSection)) {
      const qsizetype bar = value.indexOf(QLatin1Char('|'));
      const QString kind = value.left(bar < 0 ? value.size() : bar).trimmed();
      Element element;
      element.isVoid = kind.compare(QLatin1String("void"), Qt::CaseInsensitive) == 0;
      element.help = bar < 0 ? QString() : value.mid(bar + 1).trimmed();
      if (name.isEmpty()) continue;
      if (!element.isVoid && !kind.isEmpty() && kind.compare(QLatin1String("end"), Qt::CaseInsensitive) != 0)
        logLine(QStringLiteral("The configuration names the element %1 with the unknown kind %2; it takes an end tag.").arg(name, kind));
      elements_.insert(asciiLower(name), element);
    }
  }
  if (const SectionedFile* f = sourceOf(kCssPropertiesSection, file, fallback))
    for (const auto& [name, help] : f->entries(kCssPropertiesSection))
      if (!name.isEmpty()) cssProperties_.insert(asciiLower(name), help);
  if (const SectionedFile* f = sourceOf(kNamesBeforeColonSection, file, fallback))
    for (const QString& name : f->plainLines(kNamesBeforeColonSection)) namesBeforeColon_.insert(asciiLower(name), true);
  if (const SectionedFile* f = sourceOf(kFunctionsSection, file, fallback))
    for (const auto& [name, help] : f->entries(kFunctionsSection))
      if (!name.isEmpty()) cssFunctions_.insert(asciiLower(name), help);
  if (const SectionedFile* f = sourceOf(kScriptFunctionsSection, file, fallback))
    for (const auto& [name, help] : f->entries(kScriptFunctionsSection))
      if (!name.isEmpty()) scriptFunctions_.insert(name, help);

  for (size_t k = 0; k < mediaClasses_.size(); ++k) mediaClasses_[k] = patternList(QLatin1String(kBuiltInMediaClasses[k]));
  if (const SectionedFile* f = sourceOf(kMediaClassesSection, file, fallback)) {
    for (const auto& entry : f->entries(kMediaClassesSection)) {
      const QString& name = entry.first;
      const QString& list = entry.second;
      const auto it = std::find_if(std::begin(kMediaClassNames), std::end(kMediaClassNames),
                                   [&](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; });
      if (it == std::end(kMediaClassNames)) {
        logLine(QStringLiteral("The configuration names the unknown media class %1.").arg(name));
        continue;
      }
      mediaClasses_[static_cast<size_t>(it - std::begin(kMediaClassNames))] = patternList(list);
    }
  }

  if (const SectionedFile* f = sourceOf(kPathMappingsSection, file, fallback)) {
    for (const QString& line : f->plainLines(kPathMappingsSection)) {
      PathMapping mapping;
      if (parseMappingLine(line, &mapping))
        mappings_.push_back(mapping);
      else
        logLine(QStringLiteral("The path mapping \"%1\" is not an absolute folder and an http or https address; it is left out.").arg(line));
    }
  }
  std::stable_sort(mappings_.begin(), mappings_.end(),
                   [](const PathMapping& a, const PathMapping& b) { return a.folder.size() > b.folder.size(); });
}

bool LookupTables::takesEndTag(const QString& element) const {
  const auto it = elements_.constFind(asciiLower(element));
  return it == elements_.constEnd() || !it->isVoid;
}

bool LookupTables::isElement(const QString& name) const { return elements_.contains(asciiLower(name)); }

bool LookupTables::isCssProperty(const QString& name) const {
  // Custom properties ("--name") are properties of every style sheet.
  return cssProperties_.contains(asciiLower(name)) || (name.size() > 2 && name.startsWith(QLatin1String("--")));
}

bool LookupTables::isNameBeforeColon(const QString& name) const { return namesBeforeColon_.contains(asciiLower(name)); }

bool LookupTables::isFunction(const QString& name) const {
  return scriptFunctions_.contains(name) || cssFunctions_.contains(asciiLower(name));
}

QString LookupTables::elementHelp(const QString& name) const { return elements_.value(asciiLower(name)).help; }

QString LookupTables::cssPropertyHelp(const QString& name) const { return cssProperties_.value(asciiLower(name)); }

QString LookupTables::functionHelp(const QString& name) const {
  const auto it = scriptFunctions_.constFind(name);
  return it != scriptFunctions_.constEnd() ? *it : cssFunctions_.value(asciiLower(name));
}

bool LookupTables::inMediaClass(MediaClass mediaClass, const QString& type) const {
  const QString normalized = normalizedMediaType(type);
  if (normalized.isEmpty()) return false;
  const std::vector<QString>& patterns = mediaClasses_[static_cast<size_t>(mediaClass)];
  return std::any_of(patterns.begin(), patterns.end(), [&](const QString& p) { return matchesPattern(normalized, p); });
}

bool LookupTables::isBinaryMediaType(const QString& type) const {
  // A server that sends no type leaves the decision to the content.
  if (type.trimmed().isEmpty() || type.trimmed().startsWith(QLatin1Char(';'))) return false;
  return !inMediaClass(MediaClass::Text, type) && !inMediaClass(MediaClass::JavaScript, type);
}

const PathMapping* LookupTables::mappingOf(const QString& cleanPath) const {
  for (const PathMapping& m : mappings_)  // longest folder first
    if (below(cleanPath, m.folder)) return &m;
  return nullptr;
}

QString LookupTables::webAddressOf(const QString& path) const {
  const QString clean = cleanAbsolutePath(path);
  if (clean.isEmpty()) return {};
  const PathMapping* m = mappingOf(clean);
  if (!m) return {};
  const QString rest = *below(clean, m->folder);
  QStringList encoded;
  for (const QString& segment : rest.split(QLatin1Char('/')))
    encoded.append(QString::fromLatin1(QUrl::toPercentEncoding(segment, "!$&'()*+,;=:@")));
  return m->prefix + encoded.join(QLatin1Char('/'));
}

QString LookupTables::rootFolderOf(const QString& path) const {
  const QString clean = cleanAbsolutePath(path);
  if (clean.isEmpty()) return {};
  const PathMapping* m = mappingOf(clean);
  if (!m) return {};
  return m->folder == QLatin1String("/") ? m->folder : m->folder + QLatin1Char('/');
}

}  // namespace qelengine
