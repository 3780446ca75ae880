#include "job.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <new>
#include <optional>

#include "files.h"
#include "html5_check.h"
#include "html_check.h"
#include "links.h"
#include "log.h"
#include "results.h"
#include "scan.h"
#include "seo_mobile.h"
#include "spelling.h"
#include "syntax_checks.h"
#include "textdecode.h"
#include "texttools.h"
#include "qelvalidator.h"

namespace qelengine {

namespace {

constexpr int32_t kKindValidation = 6;
constexpr int32_t kKindLinkExtraction = 8;
constexpr int32_t kKindSpelling = 9;
constexpr int32_t kKindCss = 10;
constexpr int32_t kKindScript = 14;
constexpr int32_t kKindJson = 19;
constexpr int32_t kKindText = 20;

bool isRunnableKind(int32_t kind) {
  return kind == kKindValidation || kind == kKindLinkExtraction || kind == kKindCss || kind == kKindScript ||
         kind == kKindJson || kind == kKindText || kind == kKindSpelling;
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


// Where a document given as lines lives: its web address, else a name that is a path or an address.
DocumentPlace placeOf(const JobHandle& job) {
  const auto at = [](const QUrl& url) {
    DocumentPlace place;
    place.url = url;
    return place;
  };
  const auto address = job.strings.find(qel::kJobAddress);
  if (address != job.strings.end() && !address->second.trimmed().isEmpty()) return at(QUrl(address->second.trimmed()));
  const auto name = job.strings.find(qel::kJobName);
  if (name == job.strings.end()) return {};
  const QString n = name->second.trimmed();
  if (n.startsWith(QLatin1Char('/'))) return at(QUrl::fromLocalFile(n));
  const QUrl url(n);
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("file") || scheme == QLatin1String("http") || scheme == QLatin1String("https")) return at(url);
  return {};
}

// One warning per file that declares UTF-8 (a byte-order mark, a meta element, the code page or the
// response charset) and is not valid UTF-8, at its first bad byte; the id is libtidy's for the same
// fault, so the two are switched off together.
Message invalidUtf8Message(const DecodedText& decoded) {
  constexpr int32_t kIdInvalidUtf8 = 585;
  Message m;
  m.type = 2;
  m.id = kIdInvalidUtf8;
  m.line = decoded.badLine;
  m.character = decoded.badColumn;
  m.length = 1;
  const QString code = QStringLiteral("%1").arg(decoded.badByte, 2, 16, QLatin1Char('0')).toUpper();
  m.text = QStringLiteral("invalid UTF-8 bytes (char. code 0x%1): the document declares UTF-8; each invalid sequence "
                          "was read as U+FFFD")
               .arg(code);
  m.groupText = QStringLiteral("invalid UTF-8 bytes (char. code %s): the document declares UTF-8");
  return m;
}

// The name of a job for the log (the address of a downloaded document, else the job's name), without
// any credentials an address may carry.
QString loggedName(const JobHandle& job) {
  const auto address = job.strings.find(qel::kJobAddress);
  const bool atAddress = address != job.strings.end() && !address->second.trimmed().isEmpty();
  const auto name = atAddress ? address : job.strings.find(qel::kJobName);
  if (name == job.strings.end()) return QStringLiteral("(no name)");
  const QUrl url(name->second);
  return url.isValid() && !url.scheme().isEmpty() && url.scheme().size() > 1 ? url.toString(QUrl::RemoveUserInfo) : name->second;
}

// A spell-check job reads its text as plain text, by lines, when its content type says text/plain or
// its name ends in ".txt"; every other text is read as HTML.
bool isPlainTextName(const JobHandle& job) {
  const auto type = job.strings.find(qel::kJobContentType);
  if (type != job.strings.end() && type->second.trimmed().startsWith(QLatin1String("text/plain"), Qt::CaseInsensitive))
    return true;
  const auto name = job.strings.find(qel::kJobName);
  return name != job.strings.end() && name->second.trimmed().endsWith(QLatin1String(".txt"), Qt::CaseInsensitive);
}

// The fewest UTF-16 units the bytes of a file can decode to: one per character of UTF-8 (every byte
// that is not a continuation byte) or of a single-byte code page (every byte), half the bytes in UTF-16.
size_t leastTextUnits(const QByteArray& bytes, bool maybeUtf16) {
  if (maybeUtf16) return static_cast<size_t>(bytes.size()) / 2;
  size_t n = 0;
  for (const char c : bytes) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

namespace {

// The tags of a scan (about 20 MB of it) from which it is put aside while the document tree is built.
constexpr size_t kScanAgainFromTags = 500'000;

// A run asked to stop (kJobStopRun) ends between two of its steps with this outcome, naming the
// step it did not begin.
RunOutcome stoppedBefore(const char* step) {
  return failure(qel::kRunStopped, QStringLiteral("The run was stopped before %1.").arg(QLatin1String(step)));
}

RunOutcome runJobWithin(JobHandle& job, const RunSettings& settings) {
  if (engineState().engineFlags.load() & qel::kEngineForceStop)
    return failure(qel::kRunStopped, QStringLiteral("The engine is shutting down."));
  const auto stopAsked = [&job] { return job.stopAsked(); };
  if (stopAsked()) return stoppedBefore("it began");

  const auto kindIt = job.integers.find(qel::kJobKind);
  if (kindIt == job.integers.end()) return failure(-5, QStringLiteral("The job has no kind."));
  const int32_t kind = kindIt->second;
  if (isTextToolKind(kind)) return runTextTool(job, settings);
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
  std::u16string decodedText;              // file mode: the text of the file
  std::optional<TextIndex> decodedIndex;   // and what its decoder found of it for the checks, if it did
  QByteArray fileBytes;                    // and its bytes, while the parser may read them as its UTF-8
  std::optional<std::string_view> fileUtf8;
  std::vector<std::u16string_view> lines;  // into the job's lines or the text of the file (not made for a text taken whole)
  DocumentPlace place;
  std::optional<Message> invalidText;  // a file declared as UTF-8 that is not
  if (documentMode) {
    size_t units = 0;
    for (const QString& l : job.lines) units += static_cast<size_t>(l.size()) + 1;
    if (units > kMaxTextUnits)
      return failure(-4, QStringLiteral("The text is too large to validate (more than %1 characters).").arg(kMaxTextUnits));
    lines.reserve(job.lines.size());
    for (const QString& l : job.lines) lines.emplace_back(reinterpret_cast<const char16_t*>(l.utf16()), static_cast<size_t>(l.size()));
    place = placeOf(job);
  } else if (fileMode) {
    const auto nameIt = job.strings.find(qel::kJobName);
    const QString path = nameIt == job.strings.end() ? QString() : nameIt->second;
    if (path.isEmpty()) return failure(-3, QStringLiteral("No file to validate was named."));
    // The file is looked at once, through the descriptor it is read by: what is read, the checks on it
    // and the stamp its anchors are kept under are of one and the same file. Only a file that cannot
    // be opened is asked about again, for the message.
    const QFileInfo info(path);
    const auto notRegular = [&] { return failure(-4, QStringLiteral("%1 is not a regular file.").arg(path)); };
    const auto tooLargeFile = [&] {
      return failure(-4, QStringLiteral("The file %1 is too large to validate (more than %2 bytes).").arg(path).arg(kMaxFileBytes));
    };
    const auto unreadable = [&] { return failure(-4, QStringLiteral("The file %1 cannot be read.").arg(path)); };
    QByteArray bytes;
    struct stat status {};
    switch (readRegularFile(path, kMaxFileBytes, &bytes, &status)) {
      case FileRead::Read:
        break;
      case FileRead::NotOpened:
        if (!info.exists()) return failure(-4, QStringLiteral("The file %1 does not exist.").arg(path));
        if (!info.isFile()) return notRegular();
        if (info.size() > kMaxFileBytes) return tooLargeFile();
        return unreadable();
      case FileRead::NotRegular:
        return notRegular();
      case FileRead::TooLarge:
        return tooLargeFile();
      case FileRead::Failed:
        return unreadable();
    }
    const auto codePage = job.integers.find(qel::kJobCodePage);
    const auto charset = job.strings.find(qel::kJobCharset);
    // A file that holds a document of another address (a download): the document lives there.
    const auto address = job.strings.find(qel::kJobAddress);
    const QString documentAddress = address == job.strings.end() ? QString() : address->second.trimmed();
    if (codePage == job.integers.end() && charset == job.strings.end() && documentAddress.isEmpty()) {
      place.readFromFile = info.absoluteFilePath();
      place.stamp = stampOf(status);
    }
    const QString tooLarge = QStringLiteral("The file %1 is too large to validate: its text is longer than the limit of %2 "
                                            "characters.")
                                 .arg(path)
                                 .arg(kMaxTextUnits);
    const bool maybeUtf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") ||
                            (codePage != job.integers.end() && (codePage->second == 1200 || codePage->second == 1201)) ||
                            (charset != job.strings.end() && charset->second.contains(QLatin1String("16")));
    if (static_cast<size_t>(bytes.size()) > kMaxTextUnits && leastTextUnits(bytes, maybeUtf16) > kMaxTextUnits)
      return failure(-4, tooLarge);  // refused before the text is decoded whole
    DecodedText decoded = decodeBytes(bytes, codePage == job.integers.end() ? -1 : codePage->second,
                                      charset == job.strings.end() ? QByteArray() : charset->second.toLatin1(), true);
    if (decoded.text.size() > kMaxTextUnits) return failure(-4, tooLarge);
    if (decoded.badLine > 0) invalidText = invalidUtf8Message(decoded);
    // Bytes that are the text's UTF-8 are kept for the HTML parser, which reads UTF-8 (below).
    if (decoded.utf8From && kind == kKindValidation) {
      fileBytes = std::move(bytes);
      fileUtf8 = std::string_view(fileBytes.constData(), static_cast<size_t>(fileBytes.size())).substr(*decoded.utf8From);
    }
    bytes = QByteArray();
    decodedText = std::move(decoded.text);
    decodedIndex = std::move(decoded.index);
    place.url = documentAddress.isEmpty() ? QUrl::fromLocalFile(info.absoluteFilePath()) : QUrl(documentAddress);
  } else {
    return failure(-3, QStringLiteral("The job has no text: no lines were sent and no file was named."));
  }

  // A file's text that the checks' copy would keep unchanged is handed over whole: a large page's
  // text is then held once, not twice, through the run.
  std::optional<SourceText> taken =
      fileMode ? SourceText::takeUnchanged(decodedText, decodedIndex ? &*decodedIndex : nullptr) : std::nullopt;
  // What the decoder counted for the scan, of the very text taken whole.
  const std::optional<TagsAndEquals> counted = taken && decodedIndex ? decodedIndex->counted : std::nullopt;
  decodedIndex.reset();
  const bool takeWhole = taken.has_value();
  if (fileMode && !takeWhole) lines = lineViews(decodedText);
  SourceText source = takeWhole ? std::move(*taken) : SourceText(lines);
  taken.reset();
  // A text taken whole is the decoded text itself: with no NUL and no leading byte-order mark (which the
  // parser's copy would change), the file's bytes are that copy already.
  if (takeWhole && fileUtf8 && (source.text().empty() || source.text().front() != u'\uFEFF'))
    source.setUtf8(fileUtf8);
  else
    fileBytes = QByteArray();
  const bool html = kind == kKindValidation || kind == kKindLinkExtraction;
  if (stopAsked()) return stoppedBefore("the document was scanned");
  // A spell check reads the visible text of an HTML document; a plain-text one (kind 20) is read by lines.
  const bool spellingHtml = kind == kKindSpelling && !isPlainTextName(job);
  // A validation stops its scan at hostile nesting, which the HTML checks refuse anyway.
  ScanResult scan = html || spellingHtml ? scanHtml(source.text(), kMaxElements, kind == kKindValidation, counted) : ScanResult{};
  // A page of many tags has its document tree built with its scan put aside, and scanned again after:
  // the scan is then never held beside the parser's whole output, the largest thing of the run.
  std::optional<HtmlTree> tree;
  if (kind == kKindValidation && scan.tags.size() >= kScanAgainFromTags && !tidyLimitExceeded(scan) &&
      isHtml5Document(source.text())) {
    const HtmlTreeSizes sizes{2 * scan.tags.size() + 16, scan.attributes.size()};
    scan = ScanResult{};
    if (stopAsked()) return stoppedBefore("the document tree was built");
    tree = parseHtmlTree(source, kMaxHtmlCheckBytes, sizes, kGiveBackParserOutputFrom, stopAsked);
    if (stopAsked()) return stoppedBefore("the document was scanned again");
    scan = scanHtml(source.text(), kMaxElements, true, counted);
  }
  const LookupTables& lookups = *settings.configuration.lookupTables();
  auto result = std::make_shared<ResultHandle>();
  ResultData& data = result->data;
  const auto flag = [&](int32_t set, uint32_t mask) {
    const auto it = settings.options.flags.find(set);
    return it != settings.options.flags.end() && (it->second & mask) != 0;
  };
  LinkSpans linkSpans;
  if (kind != kKindLinkExtraction) {
    if (stopAsked()) return stoppedBefore("the document was checked");
    if (kind == kKindValidation) {
      HtmlCheckSettings check;
      check.accessibility = flag(qel::kFlagsAccessibility, qel::kAccessibilityChecks);
      check.tidyInfo = flag(qel::kFlagsTidyMessages, qel::kTidyMessagesOn);
      check.stopAsked = stopAsked;
      HtmlCheckOutcome checked = checkHtml(source, scan, check, kMaxElements, kMaxHtmlCheckBytes, tree ? &*tree : nullptr);
      tree.reset();
      source.setUtf8(std::nullopt);
      fileBytes = QByteArray();
      if (checked.stopped) return stoppedBefore("the document's checks were done");
      if (checked.outOfMemory)
        return failure(-4, QStringLiteral("There was not enough memory to check the HTML of this document (the checks "
                                          "may use up to %1 MB); nothing was checked.")
                               .arg(kMaxHtmlCheckBytes / (1024 * 1024)));
      data.messages = std::move(checked.messages);
      if (stopAsked()) return stoppedBefore("its style sheets were checked");
      if (flag(qel::kFlagsCss, qel::kCssChecks))
        checkCssInHtml(source, scan, lookups, data.messages, isHtml5Document(source.text()) ? 1 : 2);
      if (stopAsked()) return stoppedBefore("its search-engine and mobile checks");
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
      // The lines joined with LF: a text taken whole is that already (its lines end with LF only).
      std::u16string raw;
      if (takeWhole) {
        raw = source.text();
      } else {
        raw.reserve(source.text().size());
        for (size_t k = 0; k < lines.size(); ++k) {
          if (k) raw += u'\n';
          raw += lines[k];
        }
      }
      checkJsonText(raw, source, data.messages);
      linkSpans.source = LinkSource::None;
    } else if (kind == kKindSpelling) {
      const SpellOutcome spelled = checkSpelling(source, spellBlocks(source, spellingHtml ? &scan : nullptr),
                                                 flag(qel::kFlagsSpelling, qel::kSpellingRepeatedWords), data.messages);
      if (spelled.failed) return failure(-3, QStringLiteral("No spell checker available."));
      data.note = spelled.note;
      linkSpans.source = LinkSource::None;
    } else if (kind == kKindText) {
      linkSpans.source = LinkSource::List;
      for (const ListedLink& l : checkLinkList(source, data.messages)) linkSpans.listed.emplace_back(l.start, l.end);
    }
    if (invalidText) {
      const auto at = std::upper_bound(data.messages.begin(), data.messages.end(), *invalidText, [](const Message& a, const Message& b) {
        return a.line != b.line ? a.line < b.line : a.character < b.character;
      });
      data.messages.insert(at, std::move(*invalidText));
    }
    MessageRules rules;
    rules.combineSimilar = flagWord(job.flags, qel::kFlagsJobOptions) & qel::kJobOptionsCombineMessages;
    // The spelling table must agree with its counts, so the mode's filter leaves it whole.
    rules.errorsOnly = errorsOnly && kind != kKindSpelling;
    applyMessageRules(data.messages, settings.configuration, rules);
    if (kind == kKindSpelling) {
      const auto countOf = [&](int32_t id) {
        int32_t n = 0;
        for (const Message& m : data.messages) n += m.id == id;
        return n;
      };
      data.misspelledWords = countOf(kIdMisspelledWord);
      data.repeatedWords = flag(qel::kFlagsSpelling, qel::kSpellingRepeatedWords) ? countOf(kIdRepeatedWord) : -1;
    }
    if (flag(qel::kFlagsGeneral, qel::kGeneralExtendedMessages)) extendMessageTexts(data.messages);
  }
  // The outline's lines and element statistics are built from its tags when first asked for
  // (every reader of them builds them), so a run whose structure nobody reads does not pay for
  // them; a job that defers its structure gets the same.
  if (stopAsked()) return stoppedBefore("its links were read");
  if (html) data.outline.takeTags(source, scan, lookups);
  collectLinks(source, scan, place, lookups, data, linkSpans);
  if (stopAsked()) return stoppedBefore("its result was made");
  scan = ScanResult{};  // read by nothing after the links: not held beside the source lines made below
  result->lookups = settings.configuration.lookupTables();
  result->flags[qel::kFlagsResult] = data.resultFlags;

  // The file's text (a text taken whole is as it was decoded) is kept and cut into lines when one is read.
  if (fileMode) job.sourceLines.setText(takeWhole ? source.releaseText() : std::move(decodedText));
  else job.sourceLines.setLines(job.lines);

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

}  // namespace

RunOutcome runJob(JobHandle& job, const RunSettings& settings) {
  try {
    return runJobWithin(job, settings);
  } catch (const std::bad_alloc&) {
    // A document too large for the memory left: the run fails, the program goes on.
    job.sourceLines.clear();
    return failure(-4, QStringLiteral("There was not enough memory to validate this document."));
  }
}

}  // namespace qelengine
