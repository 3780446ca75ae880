#include "tidy_output.h"

#include <tidy/tidy.h>
#include <tidy/tidybuffio.h>

#include <QByteArray>
#include <QStringView>

#include <algorithm>

#include "configuration.h"
#include "files.h"
#include "log.h"

namespace qelengine {

namespace {

const QString kProfilePrefix = QStringLiteral("profile ");

// Options that name files libtidy would write or that make it write the input back.
bool writesFiles(const QString& option) {
  static const QString kFileOptions[] = {QStringLiteral("write-back"), QStringLiteral("error-file"),
                                         QStringLiteral("output-file"), QStringLiteral("gnu-emacs-file")};
  return std::find(std::begin(kFileOptions), std::end(kFileOptions), option.toLower()) != std::end(kFileOptions);
}

// Every libtidy document of the text tools is made here, so how its memory is provided is decided
// in one place.
TidyDoc createOutputDocument() { return tidyCreate(); }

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

TidyOutcome tidyText(const std::u16string& text, const TidyProfile* profile) {
  TidyOutcome out;
  QByteArray utf8 = QStringView(text).toUtf8();
  if (utf8.startsWith("\xEF\xBB\xBF")) utf8.remove(0, 3);

  TidyDoc doc = createOutputDocument();
  if (!doc) {
    out.why = QStringLiteral("HTML Tidy could not be started.");
    return out;
  }
  TidyBuffer errors;
  TidyBuffer output;
  tidyBufInit(&errors);
  tidyBufInit(&output);
  tidySetErrorBuffer(doc, &errors);
  tidySetMessageCallback(doc, silenceReports);
  if (profile) {
    for (const auto& [name, value] : profile->options) {
      if (writesFiles(name)) {
        logLine(QStringLiteral("HTML Tidy profile %1: the option %2 is ignored; the output goes to the document only.")
                    .arg(profile->name, name));
        continue;
      }
      if (!tidyOptParseValue(doc, name.toUtf8().constData(), value.toUtf8().constData()))
        logLine(QStringLiteral("HTML Tidy profile %1: the option %2 = %3 is not known to HTML Tidy.")
                    .arg(profile->name, name, value));
    }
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

  int status = tidyParseString(doc, utf8.constData());
  if (status >= 0 && status < 2) status = tidyCleanAndRepair(doc);
  if (status >= 0 && status < 2) status = tidySaveBuffer(doc, &output);
  if (status >= 0 && status < 2 && output.bp) {
    const QString tidied = QString::fromUtf8(reinterpret_cast<const char*>(output.bp), static_cast<qsizetype>(output.size));
    out.text.assign(reinterpret_cast<const char16_t*>(tidied.utf16()), static_cast<size_t>(tidied.size()));
    out.ok = true;
  } else if (status >= 0 && status < 2) {
    out.ok = true;  // an empty document tidies to nothing
  } else {
    out.why = QStringLiteral("HTML Tidy found errors it cannot repair (%1 errors); it gives no output.")
                  .arg(tidyErrorCount(doc));
  }
  tidyBufFree(&output);
  tidyBufFree(&errors);
  tidyRelease(doc);
  return out;
}

}  // namespace qelengine
