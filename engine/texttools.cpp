#include "texttools.h"

#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QUrl>

#include <algorithm>

#include "charrefs.h"
#include "files.h"
#include "html_check.h"
#include "log.h"
#include "lookups.h"
#include "results.h"
#include "scan.h"
#include "textdecode.h"
#include "tidy_output.h"
#include "userfiles.h"
#include "qelvalidator.h"

namespace qelengine {

namespace {

constexpr int32_t kLowercase = 1, kUppercase = 2, kRemoveTags = 3, kTemplate = 4, kConvertFormat = 5,
                  kQuoteValues = 11, kTidyWithDialog = 12, kTidy = 13, kPathMapping = 16;

// Output may grow (quotes, mapped addresses, Tidy's indentation), but only within this bound.
constexpr size_t kOutputGrowth = 8;
constexpr size_t kOutputSlack = 64 * 1024;
size_t outputLimit(size_t inputUnits) { return inputUnits * kOutputGrowth + kOutputSlack; }
QString tooMuchOutput() {
  return QStringLiteral("the output would be more than %1 times the size of the input.").arg(kOutputGrowth);
}

const std::u16string kDateMarker = u"[[qel:date]]";
const std::u16string kTimeMarker = u"[[qel:time]]";
const std::u16string kFileNameMarker = u"[[qel:filename]]";

std::u16string u16(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size())); }
QString qs(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

struct Edit {
  size_t start = 0;
  size_t end = 0;
  std::u16string replacement;
};

std::u16string joinLines(const std::vector<std::u16string>& lines) {
  std::u16string out;
  size_t size = 0;
  for (const auto& l : lines) size += l.size() + 1;
  out.reserve(size);
  for (size_t k = 0; k < lines.size(); ++k) {
    if (k) out += u'\n';
    out += lines[k];
  }
  return out;
}

// Lines of a text joined with LF (lines sent with a CR inside keep it).
std::vector<std::u16string> splitAtLineFeeds(const std::u16string& text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find(u'\n', start)) != std::u16string::npos; start = at + 1) lines.emplace_back(text, start, at - start);
  lines.emplace_back(text, start, text.size() - start);
  return lines;
}

// Edits in ascending, non-overlapping order; false when the result would pass the output limit.
bool applyEdits(const std::u16string& text, const std::vector<Edit>& edits, std::u16string* result) {
  size_t size = text.size();
  for (const Edit& e : edits) size = size - (e.end - e.start) + e.replacement.size();
  if (size > outputLimit(text.size())) return false;
  std::u16string& out = *result;
  out.clear();
  out.reserve(size);
  size_t at = 0;
  for (const Edit& e : edits) {
    out.append(text, at, e.start - at);
    out += e.replacement;
    at = e.end;
  }
  out.append(text, at, std::u16string::npos);
  return true;
}

void changeCase(const std::u16string& text, size_t start, size_t length, bool upper, std::vector<Edit>& edits) {
  std::u16string name = text.substr(start, length);
  bool changed = false;
  for (char16_t& c : name) {
    const char16_t to = upper ? (c >= u'a' && c <= u'z' ? c - 32 : c) : (c >= u'A' && c <= u'Z' ? c + 32 : c);
    changed |= to != c;
    c = to;
  }
  if (changed) edits.push_back({start, start + length, std::move(name)});
}

std::vector<Edit> caseEdits(const std::u16string& text, const ScanResult& scan, bool upper) {
  std::vector<Edit> edits;
  for (const ScannedTag& tag : scan.tags) {
    const size_t nameStart = tag.start + (tag.kind == ScannedTag::Kind::End ? 2 : 1);
    changeCase(text, nameStart, tag.name.size(), upper, edits);
    for (const ScannedAttribute& a : tag.attributes()) changeCase(text, a.nameStart, a.name.size(), upper, edits);
  }
  return edits;
}

bool isQuote(char16_t c) { return c == u'"' || c == u'\''; }

std::vector<Edit> quoteEdits(const std::u16string& text, const ScanResult& scan, int32_t* changed) {
  std::vector<Edit> edits;
  for (const ScannedTag& tag : scan.tags) {
    for (const ScannedAttribute& a : tag.attributes()) {
      if (!a.hasValue || a.valueEnd <= a.valueStart || isQuote(text[a.valueStart - 1])) continue;
      const std::u16string_view value = a.value(text);
      const bool hasDouble = value.find(u'"') != std::u16string_view::npos;
      const bool hasSingle = value.find(u'\'') != std::u16string_view::npos;
      std::u16string quoted;
      if (hasDouble && !hasSingle) {
        quoted = u"'" + std::u16string(value) + u"'";
      } else {
        quoted = u"\"";
        for (char16_t c : value) quoted += c == u'"' ? std::u16string(u"&quot;") : std::u16string(1, c);
        quoted += u'"';
      }
      edits.push_back({a.valueStart, a.valueEnd, std::move(quoted)});
      ++*changed;
    }
  }
  return edits;
}

// The mapping whose web address is the longest prefix of `value`, or null.
const PathMapping* mappingFor(const LookupTables& tables, std::u16string_view value) {
  const PathMapping* best = nullptr;
  const QString v = qs(value);
  for (const PathMapping& m : tables.pathMappings()) {
    if (!m.prefix.isEmpty() && v.startsWith(m.prefix, Qt::CaseInsensitive) && (!best || m.prefix.size() > best->prefix.size()))
      best = &m;
  }
  return best;
}

std::vector<Edit> mappingEdits(const std::u16string& text, const ScanResult& scan, const LookupTables* tables) {
  std::vector<Edit> edits;
  if (!tables) return edits;
  for (const ScannedTag& tag : scan.tags) {
    if (tag.kind != ScannedTag::Kind::Start) continue;
    for (const ScannedAttribute& a : tag.attributes()) {
      if (!a.hasValue || (a.name != u"href" && a.name != u"src")) continue;
      const std::u16string_view raw = a.value(text);
      const std::u16string_view value = trimHtmlSpace(raw);
      const PathMapping* m = mappingFor(*tables, value);
      if (!m) continue;
      // The rest of the address names a file below the mapped folder; its query is dropped, its
      // fragment kept.
      QString rest = qs(value).mid(m->prefix.size());
      QString fragment;
      if (const qsizetype hash = rest.indexOf(QLatin1Char('#')); hash >= 0) {
        fragment = rest.mid(hash + 1);
        rest.truncate(hash);
      }
      if (const qsizetype query = rest.indexOf(QLatin1Char('?')); query >= 0) rest.truncate(query);
      const QString relative = QUrl::fromPercentEncoding(rest.toUtf8());
      const QString local = cleanAbsolutePath(m->folder + QLatin1Char('/') + relative);
      if (local.isEmpty() || !(local == m->folder || local.startsWith(m->folder.endsWith(QLatin1Char('/')) ? m->folder : m->folder + QLatin1Char('/'))))
        continue;  // ".." leading out of the mapped folder: left as written
      QUrl url = QUrl::fromLocalFile(local);
      if (!fragment.isNull()) url.setFragment(fragment);
      const size_t start = a.valueStart + static_cast<size_t>(value.data() - raw.data());
      edits.push_back({start, start + value.size(), u16(url.toString(QUrl::FullyEncoded))});
    }
  }
  return edits;
}

// Text without markup: tags, comments, declarations, processing instructions and PHP blocks go,
// and script and style elements with their content; character references are decoded. Line breaks
// of the text stay; those inside removed markup go with it.
std::u16string withoutTags(const std::u16string& original, const SourceText& source, const ScanResult& scan) {
  const std::u16string& t = source.text();
  const size_t n = t.size();
  std::u16string out;
  std::u16string run;
  const auto flush = [&] {
    out += decodeCharacterReferences(run, false);
    run.clear();
  };
  size_t tagIndex = 0, rawIndex = 0;
  size_t i = 0;
  while (i < n) {
    if (tagIndex < scan.tags.size() && scan.tags[tagIndex].start == i) {
      flush();
      i = std::max<size_t>(scan.tags[tagIndex].end, i + 1);
      while (rawIndex < scan.rawTexts.size() && scan.rawTexts[rawIndex].tagIndex < tagIndex) ++rawIndex;
      if (rawIndex < scan.rawTexts.size() && scan.rawTexts[rawIndex].tagIndex == tagIndex) {
        const RawTextSpan& raw = scan.rawTexts[rawIndex];
        if (raw.element == u"script" || raw.element == u"style") i = std::max(i, raw.end);
      }
      ++tagIndex;
      while (tagIndex < scan.tags.size() && scan.tags[tagIndex].start < i) ++tagIndex;
      continue;
    }
    const char16_t c = t[i];
    if (c == u'<' && i + 1 < n && (t[i + 1] == u'!' || t[i + 1] == u'?' || t[i + 1] == u'/')) {
      size_t end;
      if (t.compare(i, 4, u"<!--") == 0) {
        end = t.find(u"-->", i + 4);
        end = end == std::u16string::npos ? n : end + 3;
      } else {
        end = t.find(u'>', i + 2);
        end = end == std::u16string::npos ? n : end + 1;
      }
      flush();
      i = end;
      while (tagIndex < scan.tags.size() && scan.tags[tagIndex].start < i) ++tagIndex;
      continue;
    }
    // A PHP block (blanked in the checked text) is left out with its line breaks.
    if (c == u' ' && original[i] == u'<' && i + 1 < n && original[i + 1] == u'?') {
      flush();
      const size_t close = original.find(u"?>", i + 2);
      const size_t end = close == std::u16string::npos ? n : close + 2;
      for (size_t k = i; k < end; ++k)
        if (t[k] == u'\n') out += u'\n';
      i = end;
      while (tagIndex < scan.tags.size() && scan.tags[tagIndex].start < i) ++tagIndex;
      continue;
    }
    run += c;
    ++i;
  }
  flush();
  return out;
}

// One pass that copies the text with every marker replaced; false when the copy would pass `limit`.
bool replaceAll(const std::u16string& text, const std::u16string& marker, const std::u16string& by, size_t limit,
                std::u16string* result) {
  std::u16string& out = *result;
  out.clear();
  out.reserve(text.size());
  size_t from = 0;
  for (size_t at; (at = text.find(marker, from)) != std::u16string::npos; from = at + marker.size()) {
    if (out.size() + (at - from) + by.size() > limit) return false;
    out.append(text, from, at - from);
    out += by;
  }
  if (out.size() + (text.size() - from) > limit) return false;
  out.append(text, from, std::u16string::npos);
  return true;
}

// The letters of a picture and how many times they repeat; quoted text is literal.
QString formatPictureImpl(const QDateTime& when, const QString& picture) {
  const QLocale locale;
  const QDate date = when.date();
  const QTime time = when.time();
  QString out;
  for (qsizetype i = 0; i < picture.size();) {
    const QChar c = picture[i];
    if (c == QLatin1Char('\'')) {
      qsizetype j = i + 1;
      while (j < picture.size()) {
        if (picture[j] == QLatin1Char('\'')) {
          if (j + 1 < picture.size() && picture[j + 1] == QLatin1Char('\'')) {
            out += QLatin1Char('\'');
            j += 2;
            continue;
          }
          break;
        }
        out += picture[j++];
      }
      if (j == i + 1 && j < picture.size()) out += QLatin1Char('\'');  // '' alone is one quote
      i = j + 1;
      continue;
    }
    qsizetype count = 1;
    while (i + count < picture.size() && picture[i + count] == c) ++count;
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    switch (c.unicode()) {
      case 'd':
        out += count == 1 ? QString::number(date.day())
               : count == 2 ? two(date.day())
               : count == 3 ? locale.dayName(date.dayOfWeek(), QLocale::ShortFormat)
                            : locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
        break;
      case 'M':
        out += count == 1 ? QString::number(date.month())
               : count == 2 ? two(date.month())
               : count == 3 ? locale.monthName(date.month(), QLocale::ShortFormat)
                            : locale.monthName(date.month(), QLocale::LongFormat);
        break;
      case 'y':
        out += count == 1 ? QString::number(date.year() % 100)
               : count == 2 ? two(date.year() % 100)
                            : QStringLiteral("%1").arg(date.year(), count >= 5 ? 5 : 4, 10, QLatin1Char('0'));
        break;
      case 'g':
        out += date.year() > 0 ? QStringLiteral("A.D.") : QStringLiteral("B.C.");
        break;
      case 'h':
        out += count == 1 ? QString::number(hour12) : two(hour12);
        break;
      case 'H':
        out += count == 1 ? QString::number(time.hour()) : two(time.hour());
        break;
      case 'm':
        out += count == 1 ? QString::number(time.minute()) : two(time.minute());
        break;
      case 's':
        out += count == 1 ? QString::number(time.second()) : two(time.second());
        break;
      case 't': {
        const QString marker = time.hour() < 12 ? locale.amText() : locale.pmText();
        out += count == 1 ? marker.left(1) : marker;
        break;
      }
      default:
        out += QString(count, c);
        break;
    }
    i += count;
  }
  return out;
}

// Splits decoded file text into lines and the line end after each (the last has none).
void splitKeepingEnds(const std::u16string& text, std::vector<std::u16string>* lines, std::vector<std::u16string>* ends) {
  size_t start = 0;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] != u'\r' && text[k] != u'\n') continue;
    lines->emplace_back(text, start, k - start);
    const bool crlf = text[k] == u'\r' && k + 1 < text.size() && text[k + 1] == u'\n';
    ends->emplace_back(crlf ? u"\r\n" : std::u16string(1, text[k]));
    if (crlf) ++k;
    start = k + 1;
  }
  lines->emplace_back(text, start, text.size() - start);
  ends->emplace_back();
}

std::u16string lineEndOfOption(int32_t style) {
  switch (style) {
    case 3: return u"\r\n";
    case 1: return u"\r";
    default: return u"\n";
  }
}

// The bytes of a text in an encoding with its byte-order mark; false when the encoding cannot hold
// the text (a write would put "?" in its place).
bool encodeText(const std::u16string& text, const QByteArray& encoding, int32_t bomKind, QByteArray* bytes) {
  const QString s = qs(text);
  QStringEncoder encoder(encoding.constData(), QStringEncoder::Flag::Stateless);
  if (!encoder.isValid()) return false;
  QByteArray body = encoder.encode(s);
  if (encoder.hasError()) return false;
  QStringDecoder decoder(encoding.constData(), QStringDecoder::Flag::Stateless);
  if (!decoder.isValid() || QString(decoder.decode(body)) != s) return false;
  switch (bomKind) {
    case 1: *bytes = QByteArray("\xEF\xBB\xBF"); break;
    case 2: *bytes = QByteArray("\xFE\xFF"); break;
    case 4: *bytes = QByteArray("\xFF\xFE"); break;
    default: bytes->clear(); break;
  }
  bytes->append(body);
  return true;
}

QString toolName(int32_t kind) {
  switch (kind) {
    case kLowercase: return QStringLiteral("Lowercase Tags");
    case kUppercase: return QStringLiteral("Uppercase Tags");
    case kRemoveTags: return QStringLiteral("Remove Tags");
    case kTemplate: return QStringLiteral("Template");
    case kConvertFormat: return QStringLiteral("Convert File Format");
    case kQuoteValues: return QStringLiteral("Quote Attribute Values");
    case kPathMapping: return QStringLiteral("Path Mapping");
    default: return QStringLiteral("HTML Tidy");
  }
}

// The file name the template's marker stands for: of the web address, else of the name.
QString documentFileName(const JobHandle& job) {
  const auto address = job.strings.find(qel::kJobAddress);
  if (address != job.strings.end() && !address->second.trimmed().isEmpty()) return QUrl(address->second.trimmed()).fileName();
  const auto name = job.strings.find(qel::kJobName);
  if (name == job.strings.end()) return {};
  const QString n = name->second.trimmed();
  if (n.startsWith(QLatin1Char('/'))) return QFileInfo(n).fileName();
  const QUrl url(n);
  if (url.isValid() && url.scheme().size() > 1) return url.fileName();
  return n;
}

}  // namespace

bool isTextToolKind(int32_t kind) {
  switch (kind) {
    case kLowercase: case kUppercase: case kRemoveTags: case kTemplate: case kConvertFormat:
    case kQuoteValues: case kTidyWithDialog: case kTidy: case kPathMapping:
      return true;
    default:
      return false;
  }
}

QString formatWithPicture(const QDateTime& when, const QString& picture) { return formatPictureImpl(when, picture); }

ToolOutcome applyTextTool(int32_t kind, const std::vector<std::u16string>& lines, const ToolContext& context) {
  ToolOutcome out;
  if (kind == kConvertFormat) {
    out.ok = true;
    out.lines = lines;
    return out;
  }
  const std::u16string original = joinLines(lines);
  if (kind == kTemplate) {
    const QString date = context.datePicture.isEmpty() ? QLocale().toString(context.now.date(), QLocale::ShortFormat)
                                                       : formatWithPicture(context.now, context.datePicture);
    const QString time = context.timePicture.isEmpty() ? QLocale().toString(context.now.time(), QLocale::ShortFormat)
                                                       : formatWithPicture(context.now, context.timePicture);
    const size_t limit = outputLimit(original.size());
    std::u16string withDate, withTime, text;
    if (!replaceAll(original, kDateMarker, u16(date), limit, &withDate) ||
        !replaceAll(withDate, kTimeMarker, u16(time), limit, &withTime) ||
        !replaceAll(withTime, kFileNameMarker, u16(context.fileName), limit, &text)) {
      out.why = tooMuchOutput();
      return out;
    }
    out.ok = true;
    out.lines = splitAtLineFeeds(text);
    return out;
  }
  const SourceText source(lines);
  const ScanResult scan = scanHtml(source.text(), kMaxElements);
  std::vector<Edit> edits;
  switch (kind) {
    case kLowercase:
    case kUppercase:
      edits = caseEdits(original, scan, kind == kUppercase);
      break;
    case kQuoteValues:
      edits = quoteEdits(original, scan, &out.changedValues);
      break;
    case kPathMapping:
      edits = mappingEdits(original, scan, context.tables);
      break;
    case kRemoveTags:
      out.lines = splitLines(withoutTags(original, source, scan));
      break;
    case kTidyWithDialog:
    case kTidy: {
      if (tidyLimitExceeded(scan)) {
        out.why = QStringLiteral("The document is nested too deeply or has too many attributes in one element for HTML Tidy.");
        return out;
      }
      TidyOutcome tidied = tidyText(original, context.tidyProfile, context.tidyMemoryBudget);
      if (!tidied.ok) {
        out.why = tidied.why;
        return out;
      }
      out.lines = splitLines(tidied.text);
      // libtidy ends its output with a line break, which is no line of the document.
      if (out.lines.size() > 1 && out.lines.back().empty()) out.lines.pop_back();
      break;
    }
    default:
      out.why = QStringLiteral("The tool %1 is not known.").arg(kind);
      return out;
  }
  if (kind == kLowercase || kind == kUppercase || kind == kQuoteValues || kind == kPathMapping) {
    std::u16string edited;
    if (!applyEdits(original, edits, &edited)) {
      out.why = tooMuchOutput();
      return out;
    }
    out.lines = splitAtLineFeeds(edited);
  }
  size_t produced = 0;
  for (const auto& l : out.lines) produced += l.size() + 1;
  if (produced > outputLimit(original.size() + 1)) {
    out.why = tooMuchOutput();
    out.lines.clear();
    return out;
  }
  out.ok = true;
  return out;
}

RunOutcome runTextTool(JobHandle& job, const RunSettings& settings) {
  const int32_t kind = job.integers.at(qel::kJobKind);
  const QString name = toolName(kind);
  const auto flagsIt = job.flags.find(qel::kFlagsJob);
  const uint32_t jobFlags = flagsIt == job.flags.end() ? 0 : flagsIt->second;
  const bool documentMode = (jobFlags & qel::kJobDocumentMode) || job.integers.count(qel::kJobStartLines) || !job.lines.empty();
  const bool fileMode = !documentMode && (jobFlags & qel::kJobFileModeBits);

  auto result = std::make_shared<ResultHandle>();
  RunOutcome outcome;
  const auto fail = [&](const QString& why) {
    logLine(QStringLiteral("%1 processing encountered an error: %2").arg(name, why));
    result->flags[qel::kFlagsToolStatus] = qel::kToolStatusError;
    result->hasToolOutput = true;
    result->outputLineCount = -1;
    outcome.result = result;
    return outcome;
  };

  std::vector<std::u16string> lines;
  std::vector<std::u16string> ends;  // file mode: the line end after each line
  DecodedText decoded;
  QString path;
  if (documentMode) {
    size_t units = 0;
    for (const QString& l : job.lines) units += static_cast<size_t>(l.size()) + 1;
    if (units > kMaxTextUnits) return fail(QStringLiteral("the text is larger than %1 characters.").arg(kMaxTextUnits));
    lines.reserve(job.lines.size());
    for (const QString& l : job.lines) lines.push_back(u16(l));
  } else if (fileMode) {
    const auto nameIt = job.strings.find(qel::kJobName);
    path = nameIt == job.strings.end() ? QString() : nameIt->second;
    if (path.isEmpty()) {
      outcome.code = -3;
      outcome.detail = QStringLiteral("No file was named for the tool.");
      return outcome;
    }
    const QFileInfo info(path);
    if (!info.exists()) return fail(QStringLiteral("the file %1 does not exist.").arg(path));
    if (!info.isFile()) return fail(QStringLiteral("%1 is not a regular file.").arg(path));
    if (info.size() > kMaxFileBytes) return fail(QStringLiteral("the file %1 is larger than %2 bytes.").arg(path).arg(kMaxFileBytes));
    QByteArray bytes;
    if (!readWholeFile(path, &bytes)) return fail(QStringLiteral("the file %1 cannot be read.").arg(path));
    const auto codePage = job.integers.find(qel::kJobCodePage);
    const auto charset = job.strings.find(qel::kJobCharset);
    decoded = decodeBytes(bytes, codePage == job.integers.end() ? -1 : codePage->second,
                          charset == job.strings.end() ? QByteArray() : charset->second.toLatin1());
    if (decoded.text.size() > kMaxTextUnits) return fail(QStringLiteral("the file %1 is too large.").arg(path));
    splitKeepingEnds(decoded.text, &lines, &ends);
  } else {
    outcome.code = -3;
    outcome.detail = QStringLiteral("The job has no text: no lines were sent and no file was named.");
    return outcome;
  }
  if (kind == kConvertFormat && !fileMode) return fail(QStringLiteral("the tool converts files; no file was named."));

  ToolContext context;
  context.tables = settings.configuration.lookupTables().get();
  context.fileName = documentFileName(job);
  const auto picture = [&](int32_t key) {
    const auto it = settings.options.strings.find(key);
    return it == settings.options.strings.end() ? QString() : it->second;
  };
  context.timePicture = picture(qel::kStrTimePicture);
  context.datePicture = picture(qel::kStrDatePicture);
  context.now = QDateTime::currentDateTime();
  if (kind == kTidy || kind == kTidyWithDialog) {
    // The Tidy dialog needs the engine's dialogs, which do not exist: 12 runs as 13.
    const QString profile = picture(qel::kStrTidyProfile).trimmed();
    if (!profile.isEmpty() && settings.tidyProfiles) context.tidyProfile = settings.tidyProfiles->find(profile);
    if (!profile.isEmpty() && !context.tidyProfile)
      logLine(QStringLiteral("The HTML Tidy profile %1 no longer exists; HTML Tidy's defaults are used.").arg(profile));
  }

  ToolOutcome tool = applyTextTool(kind, lines, context);
  if (!tool.ok) return fail(tool.why);

  bool unchanged = tool.lines == lines;
  if (fileMode) {
    // Lines keep their own ends while their number stays; new lines take the first end of the file.
    // The format conversion gives every line the end of the tools option.
    std::u16string firstEnd = u"\n";
    for (const auto& e : ends)
      if (!e.empty()) {
        firstEnd = e;
        break;
      }
    const auto styleIt = settings.options.integers.find(qel::kIntToolLineEnds);
    const std::u16string optionEnd = lineEndOfOption(styleIt == settings.options.integers.end() ? 2 : styleIt->second);
    std::u16string text;
    for (size_t k = 0; k < tool.lines.size(); ++k) {
      text += tool.lines[k];
      if (k + 1 == tool.lines.size()) break;
      if (kind == kConvertFormat) text += optionEnd;
      else text += tool.lines.size() == lines.size() ? ends[k] : firstEnd;
    }
    unchanged = text == decoded.text;
    if (!unchanged) {
      QByteArray bytes;
      if (!encodeText(text, decoded.encoding, decoded.bomKind, &bytes))
        return fail(QStringLiteral("the output holds characters the file's encoding (%1) cannot hold; %2 was left as it was.")
                        .arg(QString::fromLatin1(decoded.encoding), path));
      QString why;
      if (!replaceUserFile(path, bytes, &why)) return fail(why);
    }
  }

  uint32_t outputFlags = 0;
  if (unchanged) outputFlags |= qel::kToolOutputUnchanged;
  if (fileMode) outputFlags |= qel::kToolOutputNotToApply;
  result->flags[qel::kFlagsToolOutput] = outputFlags;
  result->flags[qel::kFlagsToolStatus] = 0;
  result->hasToolOutput = true;
  result->outputLines.reserve(tool.lines.size());
  for (const auto& l : tool.lines) result->outputLines.push_back(qs(l));
  result->outputLineCount = static_cast<int32_t>(result->outputLines.size());
  const auto codePage = job.integers.find(qel::kJobCodePage);
  result->outputCodePage = codePage != job.integers.end() && codePage->second >= 0 ? codePage->second : 65001;
  const auto bomKind = job.integers.find(qel::kJobBomKind);
  const int32_t mark = fileMode ? decoded.bomKind : bomKind == job.integers.end() ? 8 : bomKind->second;
  result->outputHasBom = mark == 1 || mark == 2 || mark == 4;
  result->changedValues = tool.changedValues;

  std::vector<QString> sourceLines;
  for (const auto& l : lines) sourceLines.push_back(qs(l));
  job.sourceLines.setLines(std::move(sourceLines));
  logLine(QStringLiteral("%1 on %2: %3 output lines%4.")
              .arg(name, fileMode ? path : context.fileName)
              .arg(result->outputLineCount)
              .arg(unchanged ? QStringLiteral(", nothing changed") : QString()));
  outcome.result = std::move(result);
  return outcome;
}

}  // namespace qelengine
