#include "tidy_output.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <QByteArray>
#include <QStringView>

#include <algorithm>
#include <csetjmp>
#include <string>
#include <utility>
#include <vector>

#include "configuration.h"
#include "files.h"
#include "log.h"
#include "tidy_alloc.h"

namespace qelengine {

namespace {

const QString kProfilePrefix = QStringLiteral("profile ");

// Options that name files libtidy would write or that make it write the input back.
bool writesFiles(const QString& option) {
  static const QString kFileOptions[] = {QStringLiteral("write-back"), QStringLiteral("error-file"),
                                         QStringLiteral("output-file"), QStringLiteral("gnu-emacs-file")};
  return std::find(std::begin(kFileOptions), std::end(kFileOptions), option.toLower()) != std::end(kFileOptions);
}

// Every libtidy document of the text tools is made here, its memory within the allocator's budget.
TidyDoc createOutputDocument(TidyBudgetAllocator& allocator) { return tidyCreateWithAllocator(&allocator.base); }

Bool TIDY_CALL silenceReports(TidyMessage) { return no; }

}  // namespace

const TidyProfile* TidyProfiles::find(const QString& name) const {
  const QString wanted = name.trimmed();
  for (const TidyProfile& p : list)
    if (p.name.compare(wanted, Qt::CaseInsensitive) == 0) return &p;
  return nullptr;
}

std::shared_ptr<const TidyProfiles> readTidyProfiles() {
  auto profiles = std::make_shared<TidyProfiles>();
  const QString path = existingDataFile(QString::fromLatin1(kTidyProfilesFileName));
  if (path.isEmpty()) return profiles;
  QByteArray bytes;
  SectionedFile file;
  if (!readWholeFile(path, &bytes) || !file.parse(bytes)) {
    logLine(QStringLiteral("The HTML Tidy profiles file %1 cannot be read; no profiles are offered.").arg(path));
    return profiles;
  }
  for (const QString& section : file.sectionNames()) {
    if (!section.startsWith(kProfilePrefix, Qt::CaseInsensitive)) continue;
    TidyProfile profile;
    profile.name = section.mid(kProfilePrefix.size()).trimmed();
    if (profile.name.isEmpty() || profiles->find(profile.name)) continue;
    for (auto& [key, value] : file.entries(section)) {
      if (key.compare(QLatin1String("hint"), Qt::CaseInsensitive) == 0)
        profile.hint = value;
      else
        profile.options.emplace_back(key, value);
    }
    profiles->list.push_back(std::move(profile));
  }
  return profiles;
}

namespace {

// One libtidy run of the text tools and what it left. The profile's options come as UTF-8 already;
// `known` has one entry per option, set to 0 for an option libtidy does not know.
struct TidyRun {
  const char* input = nullptr;
  const std::vector<std::pair<QByteArray, QByteArray>>* options = nullptr;
  char* known = nullptr;
  std::string* output = nullptr;
  int status = -1;
  unsigned errors = 0;
};

// Runs libtidy on the input and copies its output; false when its memory ran out, and then every
// block it held has been freed. Nothing here has a destructor to skip when the allocator leaves
// through longjmp.
bool runTidyOutput(TidyBudgetAllocator& allocator, TidyRun* run) {
  std::jmp_buf escape;
  allocator.escape = &escape;
  if (setjmp(escape) != 0) {
    allocator.escape = nullptr;
    allocator.releaseAll();
    return false;
  }
  TidyDoc doc = createOutputDocument(allocator);
  TidyBuffer errors;
  TidyBuffer output;
  tidyBufInitWithAllocator(&errors, &allocator.base);
  tidyBufInitWithAllocator(&output, &allocator.base);
  tidySetErrorBuffer(doc, &errors);
  tidySetMessageCallback(doc, silenceReports);
  for (size_t k = 0; k < run->options->size(); ++k) {
    const auto& option = (*run->options)[k];
    run->known[k] = tidyOptParseValue(doc, option.first.constData(), option.second.constData()) ? 1 : 0;
  }
  tidyOptSetValue(doc, TidyInCharEncoding, "utf8");
  tidyOptSetValue(doc, TidyOutCharEncoding, "utf8");
  tidyOptSetBool(doc, TidyForceOutput, no);
  tidyOptSetBool(doc, TidyWriteBack, no);
  tidyOptSetValue(doc, TidyErrFile, "");
  tidyOptSetValue(doc, TidyOutFile, "");
  tidyOptSetValue(doc, TidyEmacsFile, "");
  tidyOptSetInt(doc, TidyNewline, TidyLF);
  tidyOptSetBool(doc, TidyQuiet, yes);
  tidyOptSetInt(doc, TidyOutputBOM, TidyNoState);

  int status = tidyParseString(doc, run->input);
  if (status >= 0 && status < 2) status = tidyCleanAndRepair(doc);
  if (status >= 0 && status < 2) status = tidySaveBuffer(doc, &output);
  run->status = status;
  run->errors = tidyErrorCount(doc);
  // Copied with the program's own memory, which never leaves through the escape.
  if (status >= 0 && status < 2 && output.bp) run->output->assign(reinterpret_cast<const char*>(output.bp), output.size);
  tidyBufFree(&output);
  tidyBufFree(&errors);
  tidyRelease(doc);
  allocator.escape = nullptr;
  return true;
}

}  // namespace

TidyOutcome tidyText(const std::u16string& text, const TidyProfile* profile, size_t memoryBudget) {
  TidyOutcome out;
  QByteArray utf8 = QStringView(text).toUtf8();
  if (utf8.startsWith("\xEF\xBB\xBF")) utf8.remove(0, 3);

  // The profile's options as libtidy reads them, made before the run so that the run holds no objects.
  std::vector<std::pair<QByteArray, QByteArray>> options;
  std::vector<QString> optionNames;
  if (profile) {
    for (const auto& [name, value] : profile->options) {
      if (writesFiles(name)) {
        logLine(QStringLiteral("HTML Tidy profile %1: the option %2 is ignored; the output goes to the document only.")
                    .arg(profile->name, name));
        continue;
      }
      options.emplace_back(name.toUtf8(), value.toUtf8());
      optionNames.push_back(name);
    }
  }
  std::vector<char> known(options.size(), 1);
  std::string output;

  TidyRun run;
  run.input = utf8.constData();
  run.options = &options;
  run.known = known.data();
  run.output = &output;
  const std::string_view bytes(utf8.constData(), static_cast<size_t>(utf8.size()));
  TidyBudgetAllocator allocator(parserMemoryLimit(bytes.size(), memoryBudget));
  countTidyRecordsOf(allocator, bytes);
  if (!runTidyOutput(allocator, &run)) {
    if (allocator.countExceeded)
      out.why = QStringLiteral("HTML Tidy builds more than %1 elements and attributes of this document (over %2 times the "
                               "tags and attributes it has: elements left open are built again in every paragraph); it "
                               "gives no output.")
                    .arg(allocator.countLimit)
                    .arg(kMadePerWritten);
    else if (allocator.budget < memoryBudget)
      out.why = QStringLiteral("HTML Tidy builds more than %1 MB of this document (over %2 times its size: elements left "
                               "open are built again in every paragraph); it gives no output.")
                    .arg(allocator.budget / (1024 * 1024))
                    .arg(kHeldPerByte);
    else
      out.why = QStringLiteral("There was not enough memory for HTML Tidy (it may use up to %1 MB); it gives no output.")
                    .arg(memoryBudget / (1024 * 1024));
    return out;
  }
  for (size_t k = 0; k < options.size(); ++k)
    if (!known[k])
      logLine(QStringLiteral("HTML Tidy profile %1: the option %2 = %3 is not known to HTML Tidy.")
                  .arg(profile->name, optionNames[k], QString::fromUtf8(options[k].second)));

  if (run.status >= 0 && run.status < 2) {
    // An empty document tidies to nothing.
    const QString tidied = QString::fromUtf8(output.data(), static_cast<qsizetype>(output.size()));
    out.text.assign(reinterpret_cast<const char16_t*>(tidied.utf16()), static_cast<size_t>(tidied.size()));
    out.ok = true;
  } else {
    out.why = QStringLiteral("HTML Tidy found errors it cannot repair (%1 errors); it gives no output.").arg(run.errors);
  }
  return out;
}

}  // namespace qelengine
