// The 59 exported entry points: argument checks, dispatch by handle kind and key, and the catch-all
// that keeps every exception inside the library. Failures answer -1 (or null) unless a key gives its own.
//
// Built once for the library and, for tests, in three variants: QEL_VARIANT_MISSING_EXPORT leaves out one
// entry point, QEL_VARIANT_TOO_OLD answers an engine version the editor refuses, QEL_VARIANT_SECRET_FOLDER
// keeps the proxy password in a folder the environment names instead of the Secret Service, and
// QEL_VARIANT_TEST_AUTHORITY lets the link checker trust a certificate authority the tests make.

#include "qelvalidator.h"

#include <curl/curl.h>

#include <QDate>
#include <QStringList>
#include <QUrl>

#include <cmath>
#include <cstdint>
#include <exception>
#include <string_view>
#include <utility>

#include "configuration.h"
#include "cookies.h"
#include "files.h"
#include "handles.h"
#include "job.h"
#include "linkcheck.h"
#include "links.h"
#include "lookups.h"
#include "log.h"
#include "options.h"
#include "secrets.h"
#include "tidy_alloc.h"
#include "ui/dialogs.h"

using namespace qelengine;

namespace {

#if defined(QEL_VARIANT_TOO_OLD)
constexpr int32_t kAnsweredVersion = 180349;
#else
constexpr int32_t kAnsweredVersion = qel::kEngineVersion;
#endif

#if defined(QEL_VARIANT_TEST_AUTHORITY)
[[maybe_unused]] const bool kTestAuthorityTrusted = (trustTestAuthorityFromEnvironment(), true);
#endif

#if defined(QEL_VARIANT_SECRET_FOLDER)
[[maybe_unused]] const bool kSecretFolderInUse = (useSecretFolderFromEnvironment(), true);
#endif

constexpr int32_t kFail = -1;
constexpr int32_t kKindLinkCheck = 7;
constexpr int32_t kToolTidyWithDialog = 12;
const QString kLinkCheckerFile = QStringLiteral("linkchecker.conf");

// Runs `work`, answering `failure` for any exception; the engine log names the entry point.
template <class R, class F>
R guarded(const char* entryPoint, R failure, F&& work) noexcept {
  try {
    return work();
  } catch (const std::exception& e) {
    try {
      logLine(QStringLiteral("%1(): internal error: %2").arg(QLatin1String(entryPoint), QString::fromLocal8Bit(e.what())));
    } catch (...) {
    }
  } catch (...) {
    try {
      logLine(QStringLiteral("%1(): internal error").arg(QLatin1String(entryPoint)));
    } catch (...) {
    }
  }
  return failure;
}

QString fromText(const char16_t* text) { return QString::fromUtf16(text); }

// Names longer than this are not looked up: no table holds one.
constexpr size_t kMaxLookupName = 256;
// Addresses and paths of display requests longer than this are refused.
constexpr size_t kMaxDisplayText = 65536;

// False when the units hold a surrogate without its partner.
bool isValidUtf16(const char16_t* units, size_t size) {
  for (size_t k = 0; k < size; ++k) {
    if (units[k] >= 0xD800 && units[k] <= 0xDBFF) {
      if (k + 1 == size || units[k + 1] < 0xDC00 || units[k + 1] > 0xDFFF) return false;
      ++k;
    } else if (units[k] >= 0xDC00 && units[k] <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

// A caller's text taken unit for unit; false for null, for texts longer than `limit` units (read no
// further than that) and for unpaired surrogates.
bool takeText(const char16_t* text, QString* out, size_t limit = SIZE_MAX) {
  if (!text) return false;
  size_t size = 0;
  while (text[size] && size <= limit) ++size;
  if (size > limit || !isValidUtf16(text, size)) return false;
  *out = QString(reinterpret_cast<const QChar*>(text), static_cast<qsizetype>(size));
  return true;
}

bool takeName(const char16_t* text, QString* out) { return takeText(text, out, kMaxLookupName); }

// Key 21003-21010 on the tables of a configuration; `name` is null when it cannot be looked up.
int32_t configurationLookup(const LookupTables& tables, int32_t key, const QString* name) {
  const bool known = name && !name->isEmpty();
  switch (key) {
    case qel::kLookupTakesEndTag: return !known || tables.takesEndTag(*name) ? 1 : 0;
    case qel::kLookupCssProperty: return known && tables.isCssProperty(*name) ? 1 : 0;
    case qel::kLookupTag: return known && tables.isElement(*name) ? 1 : 0;
    case qel::kLookupNameBeforeColon: return known && tables.isNameBeforeColon(*name) ? 1 : 0;
    case qel::kLookupFunction: return known && tables.isFunction(*name) ? 1 : 0;
    default: return kFail;
  }
}

// The class a media-type key asks about; false for other keys.
bool mediaClassOf(int32_t key, MediaClass* mediaClass) {
  switch (key) {
    case qel::kMediaJavaScript: *mediaClass = MediaClass::JavaScript; return true;
    case qel::kMediaCss: *mediaClass = MediaClass::Css; return true;
    case qel::kMediaImage: *mediaClass = MediaClass::Image; return true;
    case qel::kMediaAudio: *mediaClass = MediaClass::Audio; return true;
    case qel::kMediaVideo: *mediaClass = MediaClass::Video; return true;
    case qel::kMediaJson: *mediaClass = MediaClass::Json; return true;
    case qel::kMediaXml: *mediaClass = MediaClass::Xml; return true;
    case qel::kMediaPng: *mediaClass = MediaClass::Png; return true;
    case qel::kMediaEquivalent: *mediaClass = MediaClass::Equivalent; return true;
    default: return false;
  }
}

// Key 25012: an absolute http, https or ftp address with a host.
bool isCheckableAddress(const QString& text) {
  for (QChar c : text)
    if (c.unicode() <= 0x20 || c.unicode() == 0x7f) return false;
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() &&
         (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp"));
}

QString displayText(int32_t key, int32_t value) {
  switch (key) {
    case qel::kTextTypeName:
      switch (value) {
        case 1: return QStringLiteral("Error");
        case 2: return QStringLiteral("Warning");
        case 3: return QStringLiteral("Comment");
        case 4: return QStringLiteral("Message");
        default: return {};
      }
    case qel::kTextToolName:
      switch (value) {
        case 1: return QStringLiteral("Lowercase Tags");
        case 2: return QStringLiteral("Uppercase Tags");
        case 3: return QStringLiteral("Remove Tags");
        case 4: return QStringLiteral("Template");
        case 5: return QStringLiteral("Convert File Format");
        case 11: return QStringLiteral("Quote Attribute Values");
        case 12:
        case 13: return QStringLiteral("HTML Tidy");
        case 16: return QStringLiteral("Path Mapping");
        default: return {};
      }
    case qel::kTextFlagLabel: {
      static const std::pair<uint32_t, const char*> kLabels[] = {{0x1, "Style"}, {0x2, "Access"}, {0x4, "SEO"},
                                                                 {0x8, "Mobile"}, {0x10, "Spelling"}, {0x20, "Repeat"}};
      QStringList labels;
      for (const auto& [bit, label] : kLabels)
        if (static_cast<uint32_t>(value) & bit) labels.append(QLatin1String(label));
      return labels.join(QLatin1Char('+'));
    }
    default:
      return {};
  }
}

bool identified() { return engineState().identification.load() == qel::kEditorIdentification; }

// The editor configuration decides whether the engine log is written.
void followLoggingOption(const ConfigurationHandle& h) {
  if (h.kind != Kind::EditorConfiguration) return;
  const auto it = h.options.flags.find(qel::kFlagsLogging);
  setLoggingEnabled(it != h.options.flags.end() && (it->second & qel::kLoggingOn) != 0);
}

const char16_t* keepOrNull(Handle& h, const QString& text) { return text.isEmpty() ? nullptr : h.texts.keep(text); }

bool isJobFlagSet(int32_t set) { return set == qel::kFlagsJob || set == qel::kFlagsJobOptions || set == qel::kFlagsJobSource; }

bool isResultFlagSet(int32_t set) {
  return set == qel::kFlagsToolOutput || set == qel::kFlagsToolStatus || set == qel::kFlagsResult;
}

bool isKnownJobKind(int32_t kind) {
  switch (kind) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10:
    case 11: case 12: case 13: case 14: case 16: case 19: case 20:
      return true;
    default:
      return false;
  }
}

// Day numbering shared with the editor: month x 30.44 + year x 365.24 + day + 0.5, truncated.
int32_t dayNumber(const QDate& date) {
  return static_cast<int32_t>(std::floor(date.month() * 30.44 + date.year() * 365.24 + date.day() + 0.5));
}

// The last full update check (16027): answers the stored day, -1 when none; when the answer makes a
// check due and 16026 asked for it, today is recorded, so a full check happens at most every 14 days.
int32_t lastUpdateCheckDay() {
  const int32_t stored = readStoredEngineValue(qel::kEngLastUpdateCheckDay, -1);
  const int32_t today = dayNumber(QDate::currentDate());
  const bool due = stored < 0 || stored > today || today - stored >= 14;
  if (due && engineState().updateAsked.exchange(false)) writeStoredEngineValue(qel::kEngLastUpdateCheckDay, today);
  return stored;
}

bool engineInteger(int32_t key, int32_t* value) {
  EngineState& e = engineState();
  switch (key) {
    case qel::kEngVersion: *value = kAnsweredVersion; return true;
    case qel::kEngLinksTotal: *value = LinkChecker::instance().spanTotal(); return true;
    case qel::kEngCheckerBusy: *value = LinkChecker::instance().busy(); return true;
    case qel::kEngAppWindow: *value = e.appWindow.load(); return true;
    case qel::kEngHelpCookie: *value = 0; return true;
    case qel::kEngHttpsAvailable: {
      const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
      *value = info && (info->features & CURL_VERSION_SSL) ? 1 : 0;
      return true;
    }
    case qel::kEngLinksDone: *value = LinkChecker::instance().spanDone(); return true;
    case qel::kEngLastUpdateCheckDay: *value = lastUpdateCheckDay(); return true;
    case qel::kTestDialogMode: *value = e.dialogMode.load(); return true;
    case qel::kTestDisplayRequests: *value = e.displayRequests.load(); return true;
    case qel::kTestLiveHandles: *value = handleTable().count(); return true;
    default: return false;
  }
}

int32_t configurationOperation(ConfigurationHandle& h, uint32_t operation) {
  switch (operation) {
    case qel::kOpLoad: {
      int32_t result = h.configuration.load();
      if (h.kind == Kind::BatchConfiguration && !h.batchOptionsFile.isEmpty() &&
          !readOptionsFile(h.batchOptionsFile, &h.options)) {
        logLine(QStringLiteral("The engine options file %1 could not be read.").arg(h.batchOptionsFile));
        result = -4;
      }
      followLoggingOption(h);
      if (h.kind == Kind::EditorConfiguration) {
        engineState().setEditorLookupTables(h.configuration.lookupTables());
        engineState().setEditorConfigurationFacts(h.configuration.filePath(), h.configuration.version());
      }
      h.tidyProfiles = readTidyProfiles();
      return result;
    }
    case qel::kOpSave:
      return h.configuration.save();
    case qel::kOpClean:
      return h.configuration.clean();
    case qel::kOpReloadMessageIds:
      h.configuration.reloadMessageIds();
      return 0;
    case qel::kOpReloadTidyProfiles:
      h.tidyProfiles = readTidyProfiles();
      return 0;
    default:
      return kFail;
  }
}

// The handle's profiles, read now when the handle has not been loaded yet.
const TidyProfiles& tidyProfilesOf(ConfigurationHandle& h) {
  if (!h.tidyProfiles) h.tidyProfiles = readTidyProfiles();
  return *h.tidyProfiles;
}

int32_t setConfigurationString(ConfigurationHandle& h, int32_t key, const QString& text) {
  switch (key) {
    case qel::kStrOwnerName:
      h.ownerName = text;
      return 0;
    case qel::kStrTidyProfile: {
      // Only a profile of the profiles file becomes current; empty means none.
      if (!text.trimmed().isEmpty()) {
        const TidyProfile* profile = tidyProfilesOf(h).find(text);
        if (!profile) {
          logLine(QStringLiteral("There is no HTML Tidy profile %1; the current profile stays.").arg(text));
          return kFail;
        }
        h.options.strings[key] = profile->name;
      } else {
        h.options.strings[key] = QString();
      }
      return 0;
    }
    case qel::kStrProxyPassword:  // kept with the other options by QELWriteToRegistry
      h.options.proxyPassword = text;
      return 0;
    case qel::kStrImportOptionsFile: {
      if (h.kind != Kind::EditorConfiguration) return kFail;
      Options imported = h.options;
      if (!readOptionsFile(text, &imported)) return -4;
      h.options = imported;
      followLoggingOption(h);
      return writeOptionsStore(h.options) ? 0 : -5;
    }
    case qel::kStrBatchOptionsFile: {
      if (h.kind != Kind::BatchConfiguration) return kFail;
      Options probe = h.options;
      if (!readOptionsFile(text, &probe)) return -4;
      h.batchOptionsFile = text;
      return 0;
    }
    default:
      return kFail;
  }
}

const char16_t* configurationString(ConfigurationHandle& h, int32_t key) {
  switch (key) {
    case qel::kStrConfigurationFile: return keepOrNull(h, h.configuration.filePath());
    case qel::kStrConfigurationVersion: return keepOrNull(h, h.configuration.version());
    case qel::kStrProxyPassword: return keepOrNull(h, h.options.proxyPassword);
    case qel::kStrLogFile: return keepOrNull(h, logFilePath());
    case qel::kStrLinkCheckerFile: return keepOrNull(h, existingDataFile(kLinkCheckerFile));
    case qel::kStrTidyProfilesFile: return keepOrNull(h, existingDataFile(QString::fromLatin1(kTidyProfilesFileName)));
    case qel::kStrMessageIdFile: {
      const QString path = h.configuration.messageIdFilePath();
      return keepOrNull(h, path.isEmpty() ? existingDataFile(QStringLiteral("messageids.conf")) : path);
    }
    case qel::kStrOwnerName: return keepOrNull(h, h.ownerName);
    default:
      if (isOptionString(key)) {
        const auto it = h.options.strings.find(key);
        return it == h.options.strings.end() ? nullptr : keepOrNull(h, it->second);
      }
      return nullptr;
  }
}

int32_t configurationInteger(ConfigurationHandle& h, int32_t key) {
  switch (key) {
    case qel::kIntProxyMode: {
      // 4 = system proxy; 3 = the engine's proxy strings, so tests of bit 1 and of bit 2 both see it.
      const int32_t mode = h.options.integers[key];
      return (mode & 4) ? 4 : (mode & 3) ? 3 : 0;
    }
    case qel::kIntProgressGranularity: return h.progressGranularity;
    case qel::kIntModeCount: return static_cast<int32_t>(h.configuration.modes().size());
    case qel::kIntCapabilities: return qel::kCapabilityLinkCheckOnly;
    case qel::kIntMessageIdsLoaded: return h.configuration.messageIdsLoaded() ? 1 : 0;
    case qel::kIntFastResponseMs:
    case qel::kIntSlowResponseMs:
    case qel::kIntToolLineEnds: return h.options.integers[key];
    default: return kFail;
  }
}

int32_t setJobInteger(JobHandle& h, int32_t key, int32_t value) {
  switch (key) {
    case qel::kJobKind:
      if (!isKnownJobKind(value)) return kFail;
      break;
    case qel::kJobStartLines:
      h.lines.clear();
      break;
    case qel::kJobMode:
      if (value < 0 || value >= 1000) return kFail;  // mode numbers of a configuration stay below 1000
      break;
    case qel::kJobLineEnds:
      if (value < 1 || value > 3) return kFail;
      break;
    case qel::kIntProgressGranularity:
    case qel::kJobDownload:
    case qel::kJobCodePage:
    case qel::kJobTrim:
    case qel::kJobBomKind:
      break;
    default:
      return kFail;
  }
  h.integers[key] = value;
  return 0;
}

int32_t setJobString(JobHandle& h, int32_t key, const char16_t* text) {
  if (!text && key != qel::kJobAddress) return kFail;
  const QString value = text ? fromText(text) : QString();
  switch (key) {
    case qel::kJobName:
    case qel::kJobAddress:
    case qel::kJobCharset:
    case qel::kJobContentType:
      h.strings[key] = value;
      return 0;
    case qel::kJobLine:
      h.lines.push_back(value);
      return 0;
    case qel::kJobResponseHeader:
      h.responseHeaders.push_back(value);
      return 0;
    default:
      return kFail;
  }
}

// A message of a result by its number (from 1), or null.
Message* messageAt(ResultHandle& r, int32_t number) {
  if (number < 1 || static_cast<size_t>(number) > r.data.messages.size()) return nullptr;
  return &r.data.messages[static_cast<size_t>(number - 1)];
}

const NamedArray* arrayAt(const ResultHandle& r, int32_t id) {
  if (id < 0 || static_cast<size_t>(id) >= r.data.arrays.size()) return nullptr;
  return &r.data.arrays[static_cast<size_t>(id)];
}

int32_t resultInteger(ResultHandle& r, int32_t key) {
  switch (key) {
    case qel::kResErrors: return r.data.countOfType(1);
    case qel::kResWarnings: return r.data.countOfType(2);
    case qel::kResComments: return r.data.countOfType(3);
    case qel::kResInfoMessages: return r.data.countOfType(4);
    case qel::kResMessages: return static_cast<int32_t>(r.data.messages.size());
    case qel::kResOutputLines: return r.hasToolOutput ? r.outputLineCount : 0;
    case qel::kResOutputHasBom: return r.hasToolOutput && r.outputHasBom ? 1 : 0;
    case qel::kResOutputCodePage: return r.hasToolOutput ? r.outputCodePage : -1;
    case qel::kResStructureLines: return r.data.outline.lineCount();
    case qel::kResStatisticsEntries: return r.data.outline.statisticsCount();
    case qel::kResMisspelledWords: return r.data.misspelledWords;
    case qel::kResRepeatedWords: return r.data.repeatedWords;
    default:
      return kFail;
  }
}

int32_t resultIndexedInteger(ResultHandle& r, int32_t key, int32_t index) {
  if (key == qel::kArrayLength) {
    const NamedArray* a = arrayAt(r, index);
    return a ? a->size() : kFail;
  }
  if (key == qel::kToolChangedValues) return index == 0 ? r.changedValues : kFail;
  switch (key) {
    case qel::kStructureSourceLine: return r.data.outline.lineSourceLine(index);
    case qel::kStructureSourceChar: return r.data.outline.lineSourceCharacter(index);
    case qel::kStatStartTags:
    case qel::kStatEndTags:
    case qel::kStatUsed: {
      const ElementStatistic* s = r.data.outline.statistic(index);
      if (!s) return kFail;
      return key == qel::kStatStartTags ? s->starts : key == qel::kStatEndTags ? s->ends : s->used;
    }
    default: break;
  }
  const Message* m = messageAt(r, index);
  if (!m) return kFail;
  switch (key) {
    case qel::kMsgType: return m->type;
    case qel::kMsgLine: return m->line;
    case qel::kMsgChar: return m->character;
    case qel::kMsgLength: return m->length;
    case qel::kMsgFirstProgramFlag: return m->programFlag;
    case qel::kMsgFlags: return static_cast<int32_t>(m->flags & 0x7fffffffu);
    case qel::kMsgSecondProgramFlag: return m->secondProgramFlag;
    case qel::kMsgId: return m->id >= 1 ? m->id : -1;
    case qel::kMsgMayDisable: return m->mayDisable;
    case qel::kMsgRepeatCount: return m->repeatCount;
    default: return kFail;
  }
}

const char16_t* resultIndexedString(ResultHandle& r, int32_t key, int32_t index) {
  if (key == qel::kResOutputLine)
    return index >= 0 && static_cast<size_t>(index) < r.outputLines.size() ? r.texts.keep(r.outputLines[index]) : nullptr;
  const Message* m = messageAt(r, index);
  switch (key) {
    case qel::kResMessageText: return m ? r.texts.keep(m->text) : nullptr;
    case qel::kResMessageCategory: return m ? r.texts.keep(m->category) : nullptr;
    case qel::kResMessageMatchText: return m && m->matchText ? r.texts.keep(*m->matchText) : nullptr;
    case qel::kResMessageGroupText: return m ? r.texts.keep(m->groupText) : nullptr;
    case qel::kResStructureLine: {
      const QString* line = r.data.outline.line(index);
      return line ? r.texts.keep(*line) : nullptr;
    }
    case qel::kResStatisticsElement: {
      const ElementStatistic* s = r.data.outline.statistic(index);
      return s ? r.texts.keep(s->name) : nullptr;
    }
    case qel::kResXmlExportLine:
    case qel::kResCsvExportLine: {
      // Made afresh when the first line is read, so an export follows the messages' current lines.
      std::optional<std::vector<QString>>& lines = key == qel::kResXmlExportLine ? r.data.xmlExport : r.data.csvExport;
      if (index == 0 || !lines) lines = key == qel::kResXmlExportLine ? xmlExport(r.data.messages) : csvExport(r.data.messages);
      return static_cast<size_t>(index) < lines->size() ? r.texts.keep((*lines)[static_cast<size_t>(index)]) : nullptr;
    }
    default: return nullptr;  // no tool output in a validation result
  }
}

// The local links a validation checked are also results of the link checker, under the address 42001
// gives for them, so a refresh of the link list keeps their statuses.
void recordLocalStatus(ResultHandle& r, const QString& linkText, const QString& absolute) {
  if (!r.localStatuses) {
    r.localStatuses.emplace();
    const NamedArray* links = arrayAt(r, r.data.arrayId(QStringLiteral("links")));
    const NamedArray* flags = arrayAt(r, r.data.arrayId(QStringLiteral("links_flags")));
    const NamedArray* statuses = arrayAt(r, r.data.arrayId(QStringLiteral("links_statusint_loc")));
    const NamedArray* texts = arrayAt(r, r.data.arrayId(QStringLiteral("links_statusstring_loc")));
    if (links && flags && statuses && texts) {
      for (size_t k = 0; k < links->texts.size() && k < flags->integers.size() && k < statuses->integers.size() &&
                         k < texts->texts.size();
           ++k)
        if ((flags->integers[k] & 0x1) && statuses->integers[k] >= 2)
          r.localStatuses->emplace(links->texts[k], std::pair{statuses->integers[k], texts->texts[k]});
    }
  }
  const auto it = r.localStatuses->find(linkText);
  if (it != r.localStatuses->end()) LinkChecker::instance().recordLocal(absolute, it->second.first, it->second.second);
}

// A kind-7 run: starts the link checker (or adds to the running one) and takes the job handle.
int32_t startLinkCheck(int32_t configuration, int32_t jobId, JobHandle& job) {
  std::lock_guard<std::mutex> lock(job.mutex);
  job.failureDetail.clear();
  const auto refuse = [&](int32_t code, const QString& detail) {
    job.failureDetail = detail;
    logLine(QStringLiteral("QELRunJob() failed (%1): %2").arg(code).arg(detail));
    return code;
  };
  if (engineState().engineFlags.load() & qel::kEngineForceStop) return refuse(qel::kRunStopped, QStringLiteral("The engine is shutting down."));
  const auto c = findHandle<ConfigurationHandle>(configuration);
  if (!c) return refuse(-2, QStringLiteral("The configuration handle is not usable."));
  std::optional<int32_t> window;
  if (!job.lines.empty()) {
    bool ok = false;
    const int32_t id = job.lines.size() == 2 ? job.lines[0].trimmed().toInt(&ok, 10) : 0;
    if (!ok || job.lines[1].trimmed() != QString::number(qel::kNotifyMessage))
      return refuse(-3, QStringLiteral("The link check's notification lines must be a message window id and %1.").arg(qel::kNotifyMessage));
    window = id;
  }
  LinkCheckSettings settings;
  {
    std::lock_guard<std::mutex> configurationLock(c->mutex);
    settings = LinkCheckSettings::from(c->options, existingDataFile(kLinkCheckerFile));
    c->options.flags[qel::kFlagsBatchLinks] |= qel::kBatchLinksCheckerUsed;
  }
  const int32_t code = LinkChecker::instance().start(settings, window, jobId);
  return code == 0 ? 0 : refuse(code, QStringLiteral("The link checker is shutting down."));
}

}  // namespace

extern "C" {

QEL_API int32_t QELFreeHandle(int32_t handle, int32_t mode) {
  return guarded("QELFreeHandle", kFail, [&]() -> int32_t {
    if (mode == qel::kFreeAllBeforeUnload) {
      LinkChecker::instance().shutdown();  // returns when no engine thread runs
      handleTable().clear();
      engineState().reset();
      cookieStore().clear();
      clearAnchorCache();
      setLoggingEnabled(false);
      return 0;
    }
    if (mode != qel::kFreeOne) return kFail;
    return handleTable().remove(handle) ? 0 : kFail;
  });
}

QEL_API void QELFreeObject(void* object) {
  guarded("QELFreeObject", 0, [&] {
    delete[] static_cast<char16_t*>(object);
    return 0;
  });
}

QEL_API int32_t QELHandle(void) { return kFail; }

QEL_API int32_t QELDisplayHelpW(intptr_t, int32_t request, const char16_t* text, int32_t options) {
  return guarded("QELDisplayHelpW", kFail, [&]() -> int32_t {
    QString target;
    if (text && !takeText(text, &target, kMaxDisplayText)) return kFail;  // null: nothing to show
    return ui::displayRequest(request, target, options);
  });
}

QEL_API int32_t QELDisplayMessage(intptr_t owner, int32_t message, int32_t options) {
  return guarded("QELDisplayMessage", kFail, [&] { return ui::displayMessage(owner, message, options); });
}

QEL_API int32_t QELDisplayHelp(intptr_t owner, int32_t request, intptr_t value, int32_t options) {
  return guarded("QELDisplayHelp", kFail, [&]() -> int32_t {
    return request == qel::kHelpProgramFlag ? ui::programFlagHelp(owner, value, options) : kFail;
  });
}

QEL_API char16_t* QELGetCookies(const char16_t* address) {
  return guarded("QELGetCookies", static_cast<char16_t*>(nullptr), [&] { return getCookiesEntry(address); });
}

QEL_API int32_t QELGetFlag(int32_t handle, int32_t set, uint32_t mask) {
  return guarded("QELGetFlag", kFail, [&]() -> int32_t {
    const std::shared_ptr<Handle> h = handleTable().find(handle);
    if (!h) return kFail;
    if (auto* j = dynamic_cast<JobHandle*>(h.get()); j && set == qel::kFlagsJob && mask == qel::kJobStopRun)
      return j->stopRun.load() ? 1 : 0;
    std::lock_guard<std::mutex> lock(h->mutex);
    if (auto* c = dynamic_cast<ConfigurationHandle*>(h.get())) {
      if (set == qel::kFlagsProgramFlag) {
        const auto number = static_cast<int32_t>(mask);
        if (number <= 0) return kFail;
        return c->configuration.programFlagEnabled(number) ? 1 : 0;
      }
      if (!isOptionFlagSet(set)) return kFail;
      return answerFlag(c->options.flags[set], mask);
    }
    if (auto* j = dynamic_cast<JobHandle*>(h.get())) {
      if (!isJobFlagSet(set)) return kFail;
      return answerFlag(j->flags[set], mask);
    }
    if (auto* r = dynamic_cast<ResultHandle*>(h.get())) {
      if (!isResultFlagSet(set)) return kFail;
      return answerFlag(r->flags[set], mask);
    }
    return kFail;
  });
}

QEL_API int32_t QELGetFlag2(int32_t set, uint32_t mask) {
  return guarded("QELGetFlag2", kFail, [&]() -> int32_t {
    if (set == qel::kFlagsEngine) return answerFlag(engineState().engineFlags.load(), mask);
    if (set == qel::kFlagsUpdates) return answerFlag(engineState().updateFlags.load(), mask);
    return kFail;
  });
}

QEL_API int32_t QELGetInteger4W(void) { return kFail; }

QEL_API int32_t QELGetInteger4EZW(int32_t handle, int32_t key, const char16_t* name) {
  return guarded("QELGetInteger4EZW", kFail, [&]() -> int32_t {
    if (!name) return kFail;
    if (const auto r = findHandle<ResultHandle>(handle)) {
      if (key != qel::kArrayId) return kFail;
      std::lock_guard<std::mutex> lock(r->mutex);
      return r->data.arrayId(fromText(name));
    }
    const auto h = findHandle<ConfigurationHandle>(handle);
    if (!h) return kFail;
    if (key == qel::kMsgTextEnabled) {
      std::lock_guard<std::mutex> lock(h->mutex);
      return h->configuration.textEnabled(fromText(name)) ? 1 : 0;
    }
    QString n;
    const bool valid = takeName(name, &n);
    if (key == qel::kLookupModeNumber) {
      std::lock_guard<std::mutex> lock(h->mutex);
      return valid ? h->configuration.modeNumber(n) : kFail;
    }
    std::shared_ptr<const LookupTables> tables;
    {
      std::lock_guard<std::mutex> lock(h->mutex);  // only to take the tables; the lookup runs without it
      tables = h->configuration.lookupTables();
    }
    return configurationLookup(*tables, key, valid ? &n : nullptr);
  });
}

QEL_API int32_t QELGetInteger5W(int32_t key, const char16_t* text, int32_t* out) {
  return guarded("QELGetInteger5W", kFail, [&]() -> int32_t {
    if (!out) return kFail;
    if (key == qel::kAddrStatus || key == qel::kAddrSize) {
      QString address;
      if (!takeText(text, &address)) {
        *out = kFail;
        return kFail;
      }
      const std::optional<AddressResult> r = LinkChecker::instance().result(address);
      *out = key == qel::kAddrStatus ? (r ? r->status : 1) : (r ? r->size : kFail);
      return 0;
    }
    if (key == qel::kAddrAnchorFound) {
      QString address;
      if (!takeText(text, &address)) {
        *out = kFail;
        return kFail;
      }
      const std::optional<bool> has = webPageHasAnchor(address);
      *out = has ? (*has ? 1 : 0) : -1;
      return 0;
    }
    if (key != qel::kScriptTextJudgement) {
      *out = kFail;
      return kFail;
    }
    QString t;
    *out = takeText(text, &t) && isCheckableAddress(t) ? 1 : 0;
    return 0;
  });
}

QEL_API int32_t QELGetInteger5EZW(int32_t key, const char16_t* text) {
  return guarded("QELGetInteger5EZW", kFail, [&]() -> int32_t {
    if (key == qel::kAddrResponseMs) {
      QString address;
      if (!takeText(text, &address)) return kFail;
      const std::optional<AddressResult> r = LinkChecker::instance().result(address);
      return r ? r->responseMs : kFail;
    }
    MediaClass mediaClass{};
    const bool classKey = mediaClassOf(key, &mediaClass);
    if (!classKey && key != qel::kMediaBinary) return kFail;
    // A yes-or-no question about a missing or broken text is answered no.
    QString type;
    if (!takeText(text, &type)) return 0;
    const std::shared_ptr<const LookupTables> tables = engineState().lookupTables();
    if (key == qel::kMediaBinary) return tables->isBinaryMediaType(type) ? 1 : 0;
    return tables->inMediaClass(mediaClass, type) ? 1 : 0;
  });
}

QEL_API int32_t QELGetInteger(void) { return kFail; }

QEL_API int32_t QELGetIntegerEZ(int32_t handle, int32_t key) {
  return guarded("QELGetIntegerEZ", kFail, [&]() -> int32_t {
    const std::shared_ptr<Handle> h = handleTable().find(handle);
    if (!h) return kFail;
    std::lock_guard<std::mutex> lock(h->mutex);
    if (auto* c = dynamic_cast<ConfigurationHandle*>(h.get())) return configurationInteger(*c, key);
    if (auto* j = dynamic_cast<JobHandle*>(h.get())) {
      const auto it = j->integers.find(key);
      return it == j->integers.end() ? kFail : it->second;
    }
    if (auto* r = dynamic_cast<ResultHandle*>(h.get())) return resultInteger(*r, key);
    return kFail;
  });
}

QEL_API int32_t QELGetInteger2(void) { return kFail; }

QEL_API int32_t QELGetInteger2EZ(int32_t handle, int32_t key, int32_t index) {
  return guarded("QELGetInteger2EZ", kFail, [&]() -> int32_t {
    if (const auto r = findHandle<ResultHandle>(handle)) {
      std::lock_guard<std::mutex> lock(r->mutex);
      return resultIndexedInteger(*r, key, index);
    }
    const auto h = findHandle<ConfigurationHandle>(handle);
    if (!h || index <= 0) return kFail;
    std::lock_guard<std::mutex> lock(h->mutex);
    if (key == qel::kMsgTypeOverride) return h->configuration.typeOverride(index);
    if (key == qel::kMsgEnabled) return h->configuration.messageEnabled(index) ? 1 : 0;
    return kFail;
  });
}

QEL_API int32_t QELGetInteger3(int32_t key, int32_t* out) {
  return guarded("QELGetInteger3", kFail, [&]() -> int32_t {
    if (!out) return kFail;
    int32_t value = kFail;
    const bool known = engineInteger(key, &value);
    *out = known ? value : kFail;
    return known ? 0 : kFail;
  });
}

QEL_API int32_t QELGetInteger3EZ(int32_t key) {
  return guarded("QELGetInteger3EZ", kFail, [&]() -> int32_t {
    int32_t value = kFail;
    return engineInteger(key, &value) ? value : kFail;
  });
}

QEL_API int32_t QELGetInteger6(void) { return kFail; }

#if !defined(QEL_VARIANT_MISSING_EXPORT)
QEL_API int32_t QELGetInteger6EZ(void) { return kFail; }
#endif

QEL_API int32_t QELGetInteger7(void) { return kFail; }

QEL_API int32_t QELGetInteger7EZ(int32_t handle, int32_t key, int32_t arrayId, int32_t index) {
  return guarded("QELGetInteger7EZ", kFail, [&]() -> int32_t {
    const auto r = findHandle<ResultHandle>(handle);
    if (!r || key != qel::kArrayInteger) return kFail;
    std::lock_guard<std::mutex> lock(r->mutex);
    const NamedArray* a = arrayAt(*r, arrayId);
    if (!a || a->textual || index < 0 || static_cast<size_t>(index) >= a->integers.size()) return kFail;
    return a->integers[static_cast<size_t>(index)];
  });
}

QEL_API int32_t QELGetNewHandle(int32_t kind) {
  return guarded("QELGetNewHandle", kFail, [&]() -> int32_t {
    if (!identified()) return -2;
    switch (kind) {
      case qel::kKindEditorConfiguration:
        return handleTable().add(std::make_shared<ConfigurationHandle>(Kind::EditorConfiguration));
      case qel::kKindBatchConfiguration:
        return handleTable().add(std::make_shared<ConfigurationHandle>(Kind::BatchConfiguration));
      case qel::kKindJob:
        return handleTable().add(std::make_shared<JobHandle>());
      default:
        return kFail;
    }
  });
}

QEL_API int32_t QELGetNumberOfHandles(void) { return kFail; }

QEL_API const char16_t* QELGetStringW(int32_t handle, int32_t key) {
  return guarded("QELGetStringW", static_cast<const char16_t*>(nullptr), [&]() -> const char16_t* {
    const std::shared_ptr<Handle> h = handleTable().find(handle);
    if (!h) return nullptr;
    std::lock_guard<std::mutex> lock(h->mutex);
    if (auto* c = dynamic_cast<ConfigurationHandle*>(h.get())) return configurationString(*c, key);
    if (auto* j = dynamic_cast<JobHandle*>(h.get())) {
      if (key == qel::kJobFailureDetail) return keepOrNull(*j, j->failureDetail);
      if (key == qel::kJobName) {
        const auto it = j->strings.find(key);
        return it == j->strings.end() ? nullptr : j->texts.keep(it->second);
      }
    }
    if (auto* r = dynamic_cast<ResultHandle*>(h.get())) {
      if (key == qel::kResNote) return keepOrNull(*r, r->data.note);
      if (key == qel::kResResolveError) return keepOrNull(*r, r->resolveError);
      if (key == qel::kResBaseAddress) return keepOrNull(*r, r->baseAddress);
    }
    return nullptr;
  });
}

QEL_API const char16_t* QELGetString2W(int32_t handle, int32_t key, int32_t index) {
  return guarded("QELGetString2W", static_cast<const char16_t*>(nullptr), [&]() -> const char16_t* {
    const std::shared_ptr<Handle> h = handleTable().find(handle);
    if (!h || index < 0) return nullptr;
    std::lock_guard<std::mutex> lock(h->mutex);
    if (auto* c = dynamic_cast<ConfigurationHandle*>(h.get())) {
      if (key == qel::kListModeName) {
        const QStringList& modes = c->configuration.modes();
        return index < modes.size() ? c->texts.keep(modes[index]) : nullptr;
      }
      if (key == qel::kListProgramFlagDescription) return keepOrNull(*c, c->configuration.programFlagDescription(index));
      if (key == qel::kListTidyProfile || key == qel::kListTidyProfileHint) {
        const std::vector<TidyProfile>& list = tidyProfilesOf(*c).list;
        if (static_cast<size_t>(index) >= list.size()) return nullptr;
        const TidyProfile& p = list[static_cast<size_t>(index)];
        return key == qel::kListTidyProfile ? c->texts.keep(p.name) : keepOrNull(*c, p.hint);
      }
      return nullptr;
    }
    if (auto* j = dynamic_cast<JobHandle*>(h.get())) {
      if (key != qel::kJobSourceLine) return nullptr;
      if (!j->sourceLines.isSet())
        return static_cast<size_t>(index) < j->lines.size() ? j->texts.keep(j->lines[static_cast<size_t>(index)]) : nullptr;
      const std::optional<std::u16string_view> line = j->sourceLines.line(static_cast<size_t>(index));
      return line ? j->texts.keep(*line) : nullptr;
    }
    if (auto* r = dynamic_cast<ResultHandle*>(h.get())) return resultIndexedString(*r, key, index);
    return nullptr;
  });
}

QEL_API const char16_t* QELGetString3W(int32_t key) {
  return guarded("QELGetString3W", static_cast<const char16_t*>(nullptr), [&]() -> const char16_t* {
    switch (key) {
      case qel::kEngVersionText:
        return engineState().keepText(QString::fromUtf16(qel::kEngineVersionText));
      case qel::kTestLastDisplayRequest: {
        const QString last = engineState().lastDisplayRequest();
        return last.isEmpty() ? nullptr : engineState().keepText(last);
      }
      case qel::kEngHtml5Tip:
        return engineState().keepText(QStringLiteral(
            "HTML5 documents are checked against the HTML Living Standard as HTML Tidy knows it; "
            "elements and attributes it does not know yet are reported as warnings."));
      default:
        return nullptr;
    }
  });
}

QEL_API const char16_t* QELGetString4W(int32_t handle, int32_t key, int32_t arrayId, int32_t index) {
  return guarded("QELGetString4W", static_cast<const char16_t*>(nullptr), [&]() -> const char16_t* {
    const auto r = findHandle<ResultHandle>(handle);
    if (!r || key != qel::kArrayText) return nullptr;
    std::lock_guard<std::mutex> lock(r->mutex);
    const NamedArray* a = arrayAt(*r, arrayId);
    if (!a || !a->textual || index < 0 || static_cast<size_t>(index) >= a->texts.size()) return nullptr;
    return r->texts.keep(a->texts[static_cast<size_t>(index)]);
  });
}

QEL_API const char16_t* QELGetString5W(int32_t key, const char16_t* text) {
  return guarded("QELGetString5W", static_cast<const char16_t*>(nullptr), [&]() -> const char16_t* {
    QString answer;
    switch (key) {
      case qel::kPathWebAddress:
      case qel::kPathRootFolder: {
        QString path;
        if (!takeText(text, &path)) return nullptr;
        const std::shared_ptr<const LookupTables> tables = engineState().lookupTables();
        answer = key == qel::kPathWebAddress ? tables->webAddressOf(path) : tables->rootFolderOf(path);
        break;
      }
      case qel::kHelpCssProperty:
      case qel::kHelpTag:
      case qel::kHelpFunction: {
        QString name;
        if (!takeName(text, &name)) return nullptr;
        const std::shared_ptr<const LookupTables> tables = engineState().lookupTables();
        answer = key == qel::kHelpCssProperty ? tables->cssPropertyHelp(name)
                 : key == qel::kHelpTag       ? tables->elementHelp(name)
                                              : tables->functionHelp(name);
        break;
      }
      case qel::kAddrStatusText:
      case qel::kAddrDetail:
      case qel::kAddrContentType: {
        QString address;
        if (!takeText(text, &address)) return nullptr;
        const std::optional<AddressResult> r = LinkChecker::instance().result(address);
        if (!r) return nullptr;
        answer = key == qel::kAddrStatusText ? r->statusText : key == qel::kAddrDetail ? r->detail : r->contentType;
        break;
      }
      default:
        return nullptr;
    }
    return answer.isEmpty() ? nullptr : engineState().keepText(answer);
  });
}

QEL_API const char16_t* QELGetString6W(int32_t key, int32_t value) {
  return guarded("QELGetString6W", static_cast<const char16_t*>(nullptr), [&]() -> const char16_t* {
    const QString answer = displayText(key, value);
    return answer.isEmpty() ? nullptr : engineState().keepText(answer);
  });
}

QEL_API const char16_t* QELGetString8W(int32_t handle, int32_t key, const char16_t* text) {
  return guarded("QELGetString8W", static_cast<const char16_t*>(nullptr), [&]() -> const char16_t* {
    const auto r = findHandle<ResultHandle>(handle);
    if (!r || key != qel::kResolveAddress) return nullptr;
    std::lock_guard<std::mutex> lock(r->mutex);
    QString absolute;
    QString error;
    if (resolveLinkAddress(r->baseAddress, fromText(text), r->lookups.get(), &absolute, &error)) {
      r->resolveError.clear();
      recordLocalStatus(*r, fromText(text), absolute);
      return r->texts.keep(absolute);
    }
    r->resolveError = error;
    return r->texts.keep(QString());
  });
}

QEL_API const char16_t* QELGetString9W(void) { return nullptr; }

QEL_API int32_t QELHTMLConfiguration(intptr_t owner, int32_t handle, uint32_t operation) {
  return guarded("QELHTMLConfiguration", kFail, [&]() -> int32_t {
    const auto h = findHandle<ConfigurationHandle>(handle);
    if (!h) return kFail;
    // The operations that ask the user take the handle's lock only around their own reads and writes.
    switch (operation) {
      case qel::kOpExitPrompt: return ui::exitPrompt(owner, h);
      case qel::kOpReset: return ui::resetQuestion(owner, h);
      case qel::kOpSaveAs:
      case qel::kOpLoadFrom:
      case qel::kOpExportProgramFlags:
      case qel::kOpImportProgramFlags:
        return ui::configurationFileDialog(owner, h, operation);
      default:
        break;
    }
    std::lock_guard<std::mutex> lock(h->mutex);
    return configurationOperation(*h, operation);
  });
}

QEL_API int32_t QELOpenConfigurationEditor(intptr_t owner, int32_t handle, int32_t page) {
  return guarded("QELOpenConfigurationEditor", kFail, [&]() -> int32_t {
    const auto h = findHandle<ConfigurationHandle>(handle);
    if (!h || (page != 0 && page != 4)) return kFail;
    return ui::openConfigurationEditor(owner, h, page);
  });
}

QEL_API int32_t QELOpenZarerizuzOptions(intptr_t owner, int32_t handle, int32_t page) {
  return guarded("QELOpenZarerizuzOptions", kFail, [&]() -> int32_t {
    const auto h = findHandle<ConfigurationHandle>(handle);
    return h ? ui::openOptionsWindow(owner, h, page) : kFail;
  });
}

QEL_API int32_t QELReadFromRegistry(int32_t handle, int32_t mode) {
  return guarded("QELReadFromRegistry", kFail, [&]() -> int32_t {
    const auto h = findHandle<ConfigurationHandle>(handle);
    if (!h || mode != 0) return kFail;
    Options stored;
    readOptionsStore(&stored);  // defaults when the store is missing or damaged
    std::lock_guard<std::mutex> lock(h->mutex);
    h->options = stored;
    followLoggingOption(*h);
    return 0;
  });
}

QEL_API int32_t QELRunJob(intptr_t owner, int32_t configuration, int32_t job, int32_t) {
  return guarded("QELRunJob", kFail, [&]() -> int32_t {
    const auto j = findHandle<JobHandle>(job);
    if (!j) return kFail;
    bool linkCheck = false;
    {
      std::lock_guard<std::mutex> lock(j->mutex);
      const auto kind = j->integers.find(qel::kJobKind);
      linkCheck = kind != j->integers.end() && kind->second == kKindLinkCheck;
    }
    if (linkCheck) return startLinkCheck(configuration, job, *j);
    const auto c = findHandle<ConfigurationHandle>(configuration);
    std::unique_lock<std::mutex> lock(j->mutex);
    j->failureDetail.clear();
    if (!c) {
      j->failureDetail = QStringLiteral("The configuration handle is not usable.");
      return -2;
    }
    RunSettings settings;
    {
      std::lock_guard<std::mutex> configurationLock(c->mutex);
      settings.options = c->options;
      settings.configuration = c->configuration;
      tidyProfilesOf(*c);
      settings.tidyProfiles = c->tidyProfiles;
    }
    const auto kind = j->integers.find(qel::kJobKind);
    if (kind != j->integers.end() && kind->second == kToolTidyWithDialog && settings.tidyProfiles) {
      // The dialog waits for the user: no handle lock is held meanwhile.
      const std::vector<QString> lines = j->lines;
      lock.unlock();
      TidyProfile chosen;
      const ui::TidyChoice choice = ui::tidyDialog(owner, *settings.tidyProfiles,
                                                   settings.options.strings[qel::kStrTidyProfile], lines, &chosen);
      lock.lock();
      if (choice == ui::TidyChoice::Cancelled) {
        j->failureDetail = QStringLiteral("Processing not done.");
        return qel::kRunCancelled;
      }
      if (choice == ui::TidyChoice::Run) {
        if (chosen.name.isEmpty() && !chosen.options.empty()) chosen.name = QStringLiteral("HTML Tidy dialog");
        settings.options.strings[qel::kStrTidyProfile] = chosen.name;
        auto profiles = std::make_shared<TidyProfiles>();
        profiles->list.push_back(std::move(chosen));
        settings.tidyProfiles = std::move(profiles);
      }
    }
    // The run works on a copy of the job's inputs, so that no handle lock is held while it runs: a spell
    // check calls back into the program, which may ask the engine about this very job meanwhile.
    JobHandle run;
    run.flags = j->flags;
    run.integers = j->integers;
    run.strings = j->strings;
    run.lines = j->lines;
    run.responseHeaders = j->responseHeaders;
    run.stopSource = &j->stopRun;  // j outlives the run
    lock.unlock();
    RunOutcome outcome;
    try {
      outcome = runJob(run, settings);
    } catch (const std::bad_alloc&) {
      outcome.code = -4;
      outcome.detail = QStringLiteral("There is not enough memory to check this text.");
    } catch (const std::exception& e) {
      outcome.code = -6;
      outcome.detail = QStringLiteral("The check failed: %1").arg(QString::fromLocal8Bit(e.what()));
    }
    lock.lock();
    j->sourceLines = std::move(run.sourceLines);
    if (outcome.code == 0 && outcome.result) {
      const int32_t id = handleTable().add(outcome.result);
      if (id >= 1) return id;
      outcome.code = -6;
      outcome.detail = QStringLiteral("No handle is left for the result.");
    }
    j->failureDetail = outcome.detail;
    logLine(QStringLiteral("QELRunJob() failed (%1): %2").arg(outcome.code).arg(outcome.detail));
    return outcome.code;
  });
}

QEL_API int32_t QELSetCookie(const char16_t* cookie, const char16_t* address) {
  return guarded("QELSetCookie", kFail, [&] { return setCookieEntry(cookie, address); });
}

QEL_API int32_t QELSetFlag(int32_t handle, int32_t set, uint32_t mask, int32_t on) {
  return guarded("QELSetFlag", kFail, [&]() -> int32_t {
    const std::shared_ptr<Handle> h = handleTable().find(handle);
    if (!h) return kFail;
    if (auto* j = dynamic_cast<JobHandle*>(h.get()); j && set == qel::kFlagsJob && mask == qel::kJobStopRun) {
      // Asked for without the handle's lock: a run in progress reads it between its steps.
      j->stopRun.store(on != 0);
      return 0;
    }
    std::lock_guard<std::mutex> lock(h->mutex);
    if (auto* c = dynamic_cast<ConfigurationHandle*>(h.get())) {
      if (set == qel::kFlagsProgramFlag) {
        const auto number = static_cast<int32_t>(mask);
        if (number <= 0) return kFail;
        c->configuration.setProgramFlagEnabled(number, on != 0);
        return 0;
      }
      if (!isOptionFlagSet(set)) return kFail;
      c->options.flags[set] = changeFlag(c->options.flags[set], mask, on != 0);
      if (set == qel::kFlagsLogging) followLoggingOption(*c);
      return 0;
    }
    if (auto* j = dynamic_cast<JobHandle*>(h.get())) {
      if (!isJobFlagSet(set)) return kFail;
      j->flags[set] = changeFlag(j->flags[set], mask, on != 0);
      return 0;
    }
    return kFail;
  });
}

QEL_API int32_t QELSetFlag2(int32_t set, uint32_t mask, int32_t on) {
  return guarded("QELSetFlag2", kFail, [&]() -> int32_t {
    std::atomic<uint32_t>* word = set == qel::kFlagsEngine    ? &engineState().engineFlags
                                  : set == qel::kFlagsUpdates ? &engineState().updateFlags
                                                              : nullptr;
    if (!word) return kFail;
    uint32_t current = word->load();
    while (!word->compare_exchange_weak(current, changeFlag(current, mask, on != 0))) {
    }
    if (set == qel::kFlagsEngine && on && (mask & (qel::kEngineStopLinkCheck | qel::kEngineForceStop)))
      LinkChecker::instance().stop();
    return 0;
  });
}

QEL_API int32_t QELSetFlag6(int32_t key, int32_t checkId, uint32_t mask, int32_t on) {
  return guarded("QELSetFlag6", kFail, [&]() -> int32_t {
    if (key != qel::kFlagsCheck) return kFail;
    return LinkChecker::instance().setFlag(checkId, mask, on != 0) ? 0 : kFail;
  });
}

QEL_API int32_t QELSetInteger(int32_t handle, int32_t key, int32_t value) {
  return guarded("QELSetInteger", kFail, [&]() -> int32_t {
    const std::shared_ptr<Handle> h = handleTable().find(handle);
    if (!h) return kFail;
    std::lock_guard<std::mutex> lock(h->mutex);
    if (auto* c = dynamic_cast<ConfigurationHandle*>(h.get())) {
      if (key == qel::kIntProgressGranularity) {
        c->progressGranularity = value;
        return 0;
      }
      if (key == qel::kIntNewProgressSpan) {
        if (value != 0) return kFail;
        LinkChecker::instance().newSpan();
        return 0;
      }
      return kFail;
    }
    if (auto* j = dynamic_cast<JobHandle*>(h.get())) return setJobInteger(*j, key, value);
    if (dynamic_cast<ResultHandle*>(h.get())) {
      // A trim keeps everything a report reads later.
      if (key == qel::kResTrim) return 0;
      if (key != qel::kResComputeStatistics) return kFail;
      static_cast<ResultHandle*>(h.get())->data.outline.build();
      return 0;
    }
    return kFail;
  });
}

QEL_API int32_t QELSetInteger2(int32_t handle, int32_t key, int32_t index, int32_t value) {
  return guarded("QELSetInteger2", kFail, [&]() -> int32_t {
    if (const auto r = findHandle<ResultHandle>(handle)) {
      std::lock_guard<std::mutex> lock(r->mutex);
      Message* m = messageAt(*r, index);
      if (!m || key != qel::kMsgLine) return kFail;
      m->line = value;  // the message's line after edits
      return 0;
    }
    const auto h = findHandle<ConfigurationHandle>(handle);
    if (!h || index <= 0) return kFail;
    std::lock_guard<std::mutex> lock(h->mutex);
    if (key == qel::kMsgTypeOverride) return h->configuration.setTypeOverride(index, value) ? 0 : kFail;
    if (key == qel::kMsgEnabled && (value == 0 || value == 1)) {
      h->configuration.setMessageEnabled(index, value == 1);
      return 0;
    }
    return kFail;
  });
}

QEL_API int32_t QELSetInteger3(int32_t key, int32_t value) {
  return guarded("QELSetInteger3", kFail, [&]() -> int32_t {
    EngineState& e = engineState();
    switch (key) {
      case qel::kEngIdentification: e.identification = value; return 0;
      case qel::kEngAppWindow: e.appWindow = value; return 0;
      case qel::kEngLinksTotal:
        if (value != 0) return kFail;
        LinkChecker::instance().resetCache();
        return 0;
      case qel::kEngDropIdleCaches:
        TidyBudgetAllocator::dropCachedRegions();  // the parsers' memory kept for the next run
        clearFolderLooks();
        return 0;
      case qel::kEngUpdateAsked: e.updateAsked = value != 0; return 0;
      case qel::kTestDialogMode:
        if (value < 0 || value > 2) return kFail;
        e.dialogMode = value;
        return 0;
      case qel::kTestFolderSettledMs:
        if (value < 0) return kFail;
        setFolderSettledMilliseconds(value);
        return 0;
      default: return kFail;
    }
  });
}

QEL_API int32_t QELSetInteger4W(int32_t handle, int32_t key, const char16_t* name, int32_t value) {
  return guarded("QELSetInteger4W", kFail, [&]() -> int32_t {
    const auto h = findHandle<ConfigurationHandle>(handle);
    if (!h || !name || key != qel::kMsgTextEnabled || (value != 0 && value != 1)) return kFail;
    std::lock_guard<std::mutex> lock(h->mutex);
    h->configuration.setTextEnabled(fromText(name), value == 1);
    return 0;
  });
}

QEL_API int32_t QELSetInteger6(void) { return kFail; }

QEL_API int32_t QELSetPointer(int32_t key, intptr_t callback) {
  return guarded("QELSetPointer", kFail, [&]() -> int32_t {
    if (key == qel::kPtrSpellCheck) {
      engineState().spellCallback = callback;
      return 0;
    }
    if (key == qel::kPtrDictionaryName) {
      engineState().dictionaryCallback = callback;
      return 0;
    }
    return kFail;
  });
}

QEL_API int32_t QELSetStringW(int32_t handle, int32_t key, const char16_t* text) {
  return guarded("QELSetStringW", kFail, [&]() -> int32_t {
    const std::shared_ptr<Handle> h = handleTable().find(handle);
    if (!h) return kFail;
    std::lock_guard<std::mutex> lock(h->mutex);
    if (auto* j = dynamic_cast<JobHandle*>(h.get())) return setJobString(*j, key, text);
    if (auto* r = dynamic_cast<ResultHandle*>(h.get())) {
      if (key != qel::kResBaseAddress) return kFail;
      r->baseAddress = text ? fromText(text) : QString();  // null: no base
      return 0;
    }
    if (!text) return kFail;
    if (auto* c = dynamic_cast<ConfigurationHandle*>(h.get())) return setConfigurationString(*c, key, fromText(text));
    return kFail;
  });
}

QEL_API int32_t QELSetString2W(void) { return kFail; }

QEL_API int32_t QELSetString3W(int32_t key, const char16_t* text) {
  return guarded("QELSetString3W", kFail, [&]() -> int32_t {
    if (key == qel::kEngQueueUrlCheck || key == qel::kEngQueueDnsCheck) {
      QString address;
      if (!takeText(text, &address)) return kFail;
      return LinkChecker::instance().queue(address, key == qel::kEngQueueDnsCheck);
    }
    if (!text || key != qel::kEngEditorVersionText) return kFail;
    engineState().setEditorVersion(fromText(text));
    return 0;
  });
}

QEL_API int32_t QELSetString7W(int32_t key, int32_t checkId, const char16_t* text) {
  return guarded("QELSetString7W", kFail, [&]() -> int32_t {
    std::optional<QString> value;
    QString taken;
    if (text) {
      if (!takeText(text, &taken)) return kFail;
      value = taken;
    }
    return LinkChecker::instance().setText(checkId, key, value) ? 0 : kFail;
  });
}

QEL_API int32_t QELSetString8W(void) { return kFail; }

QEL_API int32_t QELSpellCheck(void) { return kFail; }

QEL_API int32_t QELSpellCheck2(void) { return kFail; }

QEL_API int32_t QELSpellCheckW(int32_t request) {
  return guarded("QELSpellCheckW", kFail, [&]() -> int32_t {
    return request == qel::kSpellingOptions ? ui::spellingOptions(0) : kFail;
  });
}

QEL_API int32_t QELSpellCheck2W(void) { return kFail; }

QEL_API int32_t QELSpellCheck3W(void) { return kFail; }

QEL_API int32_t QELWriteToRegistry(intptr_t, int32_t handle, int32_t mode) {
  return guarded("QELWriteToRegistry", kFail, [&]() -> int32_t {
    const auto h = findHandle<ConfigurationHandle>(handle);
    if (!h || mode != 0) return kFail;
    Options copy;
    {
      std::lock_guard<std::mutex> lock(h->mutex);
      copy = h->options;
    }
    return writeOptionsStore(copy) ? 0 : kFail;
  });
}

}  // extern "C"
