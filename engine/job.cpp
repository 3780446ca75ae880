#include "job.h"

#include <QFileInfo>
#include <QUrl>

#include "files.h"
#include "html_check.h"
#include "links.h"
#include "log.h"
#include "results.h"
#include "scan.h"
#include "seo_mobile.h"
#include "syntax_checks.h"
#include "textdecode.h"
#include "qelvalidator.h"

namespace qelengine {

namespace {

constexpr int32_t kKindValidation = 6;
constexpr int32_t kKindLinkExtraction = 8;
constexpr int32_t kKindCss = 10;
constexpr int32_t kKindScript = 14;
constexpr int32_t kKindJson = 19;
constexpr int32_t kKindText = 20;

bool isRunnableKind(int32_t kind) {
  return kind == kKindValidation || kind == kKindLinkExtraction || kind == kKindCss || kind == kKindScript ||
         kind == kKindJson || kind == kKindText;
}

RunOutcome failure(int32_t code, const QString& detail) {
  RunOutcome out;
  out.code = code;
  out.detail = detail;
  return out;
}

uint32_t flagWord(const std::map<int32_t, uint32_t>& flags, int32_t set) {
  const auto it = flags.find(set);
  return it == flags.end() ? 0 : it->second;
}

std::u16string u16(const QString& s) { return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size())); }
QString qs(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

// Where a document given as lines lives: its web address, else a name that is a path or an address.
DocumentPlace placeOf(const JobHandle& job) {
  const auto address = job.strings.find(qel::kJobAddress);
  if (address != job.strings.end() && !address->second.trimmed().isEmpty()) return {QUrl(address->second.trimmed())};
  const auto name = job.strings.find(qel::kJobName);
  if (name == job.strings.end()) return {};
  const QString n = name->second.trimmed();
  if (n.startsWith(QLatin1Char('/'))) return {QUrl::fromLocalFile(n)};
  const QUrl url(n);
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("file") || scheme == QLatin1String("http") || scheme == QLatin1String("https")) return {url};
  return {};
}

// The name of a job for the log, without any credentials an address may carry.
QString loggedName(const JobHandle& job) {
  const auto name = job.strings.find(qel::kJobName);
  if (name == job.strings.end()) return QStringLiteral("(no name)");
  const QUrl url(name->second);
  return url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1 ? url.toString(QUrl::RemoveUserInfo) : name->second;
}

}  // namespace

RunOutcome runJob(JobHandle& job, const RunSettings& settings) {
  if (engineState().engineFlags.load() & qel::kEngineForceStop)
    return failure(qel::kRunStopped, QStringLiteral("The engine is shutting down."));

  const auto kindIt = job.integers.find(qel::kJobKind);
  if (kindIt == job.integers.end()) return failure(-5, QStringLiteral("The job has no kind."));
  const int32_t kind = kindIt->second;
  if (!isRunnableKind(kind))
    return failure(-5, QStringLiteral("Jobs of kind %1 cannot be run by this engine yet.").arg(kind));

  bool errorsOnly = false;
  const auto modeIt = job.integers.find(qel::kJobMode);
  if (modeIt != job.integers.end() && kind != kKindLinkExtraction) {
    const QStringList& modes = settings.configuration.modes();
    const int32_t mode = modeIt->second;
    if (mode < 0 || mode >= modes.size() || modes[mode].trimmed().isEmpty())
      return failure(-2, QStringLiteral("The validation mode %1 is not defined by the configuration.").arg(mode));
    errorsOnly = modes[mode].trimmed().compare(QLatin1String("Errors only"), Qt::CaseInsensitive) == 0;
  }

  const uint32_t jobFlags = flagWord(job.flags, qel::kFlagsJob);
  const bool documentMode = (jobFlags & qel::kJobDocumentMode) || job.integers.count(qel::kJobStartLines) || !job.lines.empty();
  const bool fileMode = !documentMode && (jobFlags & qel::kJobFileModeBits);
  std::vector<std::u16string> lines;
  DocumentPlace place;
  if (documentMode) {
    size_t units = 0;
    for (const QString& l : job.lines) units += static_cast<size_t>(l.size()) + 1;
    if (units > kMaxTextUnits)
      return failure(-4, QStringLiteral("The text is too large to validate (more than %1 characters).").arg(kMaxTextUnits));
    lines.reserve(job.lines.size());
    for (const QString& l : job.lines) lines.push_back(u16(l));
    place = placeOf(job);
  } else if (fileMode) {
    const auto nameIt = job.strings.find(qel::kJobName);
    const QString path = nameIt == job.strings.end() ? QString() : nameIt->second;
    if (path.isEmpty()) return failure(-3, QStringLiteral("No file to validate was named."));
    const QFileInfo info(path);
    if (!info.exists()) return failure(-4, QStringLiteral("The file %1 does not exist.").arg(path));
    if (!info.isFile()) return failure(-4, QStringLiteral("%1 is not a regular file.").arg(path));
    if (info.size() > kMaxFileBytes)
      return failure(-4, QStringLiteral("The file %1 is too large to validate (more than %2 bytes).").arg(path).arg(kMaxFileBytes));
    QByteArray bytes;
    if (!readWholeFile(path, &bytes)) return failure(-4, QStringLiteral("The file %1 cannot be read.").arg(path));
    const auto codePage = job.integers.find(qel::kJobCodePage);
    const auto charset = job.strings.find(qel::kJobCharset);
    const DecodedText decoded = decodeBytes(bytes, codePage == job.integers.end() ? -1 : codePage->second,
                                            charset == job.strings.end() ? QByteArray() : charset->second.toLatin1());
    if (decoded.text.size() > kMaxTextUnits)
      return failure(-4, QStringLiteral("The file %1 is too large to validate.").arg(path));
    lines = splitLines(decoded.text);
    place.url = QUrl::fromLocalFile(info.absoluteFilePath());
  } else {
    return failure(-3, QStringLiteral("The job has no text: no lines were sent and no file was named."));
  }

  const SourceText source(lines);
  const bool html = kind == kKindValidation || kind == kKindLinkExtraction;
  const ScanResult scan = html ? scanHtml(source.text()) : ScanResult{};
  const LookupTables& lookups = *settings.configuration.lookupTables();
  auto result = std::make_shared<ResultHandle>();
  ResultData& data = result->data;
  const auto flag = [&](int32_t set, uint32_t mask) {
    const auto it = settings.options.flags.find(set);
    return it != settings.options.flags.end() && (it->second & mask) != 0;
  };
  LinkSpans linkSpans;
  if (kind != kKindLinkExtraction) {
    if (kind == kKindValidation) {
      HtmlCheckSettings check;
      check.accessibility = flag(qel::kFlagsAccessibility, qel::kAccessibilityChecks);
      check.tidyInfo = flag(qel::kFlagsTidyMessages, qel::kTidyMessagesOn);
      data.messages = checkHtml(source, scan, check);
      if (flag(qel::kFlagsCss, qel::kCssChecks)) checkCssInHtml(source, scan, lookups, data.messages);
      SeoMobileSettings rules;
      rules.seo = flag(qel::kFlagsSeoMessages, qel::kSeoMessagesOn);
      rules.mobile = flag(qel::kFlagsMobileMessages, qel::kMobileMessagesOn);
      checkSeoMobile(source, scan, job.responseHeaders, rules, data.messages);
      if (source.hasPhp() && !flag(qel::kFlagsPhpMessages, qel::kPhpMessagesOn)) data.resultFlags |= qel::kResultOfferPhpTip;
    } else if (kind == kKindCss) {
      checkCssText(source, lookups, data.messages);
      linkSpans.source = LinkSource::StyleSheet;
    } else if (kind == kKindScript) {
      checkScriptText(source, data.messages);
      linkSpans.source = LinkSource::None;
    } else if (kind == kKindJson) {
      std::u16string raw;
      raw.reserve(source.text().size());
      for (size_t k = 0; k < lines.size(); ++k) {
        if (k) raw += u'\n';
        raw += lines[k];
      }
      checkJsonText(raw, source, data.messages);
      linkSpans.source = LinkSource::None;
    } else if (kind == kKindText) {
      linkSpans.source = LinkSource::List;
      for (const ListedLink& l : checkLinkList(source, data.messages)) linkSpans.listed.emplace_back(l.start, l.end);
    }
    MessageRules rules;
    rules.combineSimilar = flagWord(job.flags, qel::kFlagsJobOptions) & qel::kJobOptionsCombineMessages;
    rules.errorsOnly = errorsOnly;
    applyMessageRules(data.messages, settings.configuration, rules);
    if (flag(qel::kFlagsGeneral, qel::kGeneralExtendedMessages)) extendMessageTexts(data.messages);
  }
  if (html) {
    data.outline.takeTags(source, scan, lookups);
    if (!(jobFlags & qel::kJobDeferStructure)) data.outline.build();
  }
  collectLinks(source, scan, place, lookups, data, linkSpans);
  result->lookups = settings.configuration.lookupTables();
  result->flags[qel::kFlagsResult] = data.resultFlags;

  job.sourceLines.clear();
  if (fileMode) {
    job.sourceLines.reserve(lines.size());
    for (const std::u16string& l : lines) job.sourceLines.push_back(qs(l));
  } else {
    job.sourceLines = job.lines;
  }
  job.hasSourceLines = true;

  logLine(QStringLiteral("Job of kind %1 on %2: %3 errors, %4 warnings, %5 links.")
              .arg(kind)
              .arg(loggedName(job))
              .arg(data.countOfType(1))
              .arg(data.countOfType(2))
              .arg(data.arrays.empty() ? 0 : data.arrays.front().size()));
  RunOutcome out;
  out.result = std::move(result);
  return out;
}

}  // namespace qelengine
