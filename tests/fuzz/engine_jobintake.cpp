// Fuzz target for the engine's job intake and validation run: any bytes, taken either as a file
// that the job names (read and decoded in file mode, beside other files, so that the local link
// checks run) or as UTF-16 lines (as the editor sends them, with or without a place), validate or
// give their links without a crash or a hang, and the result is consistent: message types 1-4 at
// positions inside the text, parallel link arrays, resolvable link texts.
//
// The first byte chooses: bit 0 file mode, bit 1 link extraction instead of validation, bit 2
// combine equal messages, bit 3 the "Errors only" mode, bit 4 the accessibility checks, bit 5
// libtidy's informational messages, bits 6-7 the place of lines (none, a file beside others, a web
// address). With bit 1 a second byte chooses further: bits 0-2 the kind (8 link extraction, 10 CSS,
// 14 script, 19 JSON, 20 plain text, else 6 validation), bit 3 the SEO rules, bit 4 the mobile
// rules, bit 5 CSS checks off, bit 6 structure built at the first read, bit 7 extended texts off.
// In line mode each further byte is one UTF-16 unit, except that a byte from 0xF0 up and the two
// after it make one unit, high byte first (fuzzinput.h), and 0x0A ends a line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <QFile>

#include "enginefuzz.h"
#include "fuzzinput.h"
#include "job.h"
#include "links.h"
#include "structure.h"
#include "qelvalidator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qelengine;
  using enginefuzz::check;
  if (size == 0) return 0;
  const uint8_t control = data[0];
  ++data;
  --size;

  uint8_t more = 0;
  if (control & 2) {
    if (size == 0) return 0;
    more = data[0];
    ++data;
    --size;
  }
  static constexpr int32_t kKinds[8] = {8, 10, 14, 19, 20, 6, 6, 6};
  const int32_t kind = (control & 2) ? kKinds[more & 7] : 6;

  JobHandle job;
  job.integers[qel::kJobKind] = kind;
  if (more & 64) job.flags[qel::kFlagsJob] |= qel::kJobDeferStructure;
  if (control & 4) job.flags[qel::kFlagsJobOptions] = qel::kJobOptionsCombineMessages;
  if (control & 8) job.integers[qel::kJobMode] = 1;
  const QString documentPath = enginefuzz::documentFolder() + QStringLiteral("/page.html");
  if (control & 1) {
    QFile file(documentPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    job.flags[qel::kFlagsJob] |= qel::kJobFileModeBits;
    job.strings[qel::kJobName] = documentPath;
  } else {
    job.integers[qel::kJobStartLines] = 0;
    if ((control >> 6) == 1) job.strings[qel::kJobName] = documentPath;
    if ((control >> 6) == 2) job.strings[qel::kJobAddress] = QStringLiteral("https://example.com/dir/page.html");
    for (const std::u16string& line : fuzzinput::lines(data, size))
      job.lines.push_back(QString::fromUtf16(line.data(), static_cast<qsizetype>(line.size())));
  }

  RunSettings settings{Options::defaults(), Configuration(), nullptr};
  if (control & 16) settings.options.flags[qel::kFlagsAccessibility] |= qel::kAccessibilityChecks;
  if (control & 32) settings.options.flags[qel::kFlagsTidyMessages] |= qel::kTidyMessagesOn;
  if (more & 8) settings.options.flags[qel::kFlagsSeoMessages] |= qel::kSeoMessagesOn;
  if (more & 16) settings.options.flags[qel::kFlagsMobileMessages] |= qel::kMobileMessagesOn;
  if (more & 32) settings.options.flags[qel::kFlagsCss] &= ~qel::kCssChecks;
  if (more & 128) settings.options.flags[qel::kFlagsGeneral] &= ~qel::kGeneralExtendedMessages;
  const RunOutcome outcome = runJob(job, settings);
  check(outcome.code == 0 && outcome.result);
  ResultData& r = outcome.result->data;

  const int32_t lineCount = static_cast<int32_t>(job.sourceLines.count());
  for (const Message& m : r.messages) {
    check(m.type >= 1 && m.type <= 4);
    check(m.line >= 0 && m.line <= lineCount);
    if (m.line >= 1) check(m.character >= 1 && m.character <= static_cast<int64_t>(job.sourceLines.line(static_cast<size_t>(m.line - 1))->size()) + 1);
    check(m.length >= 0);
    if (control & 8) check(m.type == 1);
  }
  const int32_t links = r.arrayId(QStringLiteral("links"));
  check(links >= 0);
  const int32_t count = r.arrays[static_cast<size_t>(links)].size();
  for (const NamedArray& a : r.arrays) {
    if (a.name.startsWith(QLatin1String("link"))) check(a.size() == count);
  }
  const NamedArray& lines = r.arrays[static_cast<size_t>(r.arrayId(QStringLiteral("links_line")))];
  for (int32_t line : lines.integers) check(line >= 1 && line <= lineCount);
  for (const QString& text : r.arrays[static_cast<size_t>(links)].texts) {
    QString absolute, error;
    if (!resolveLinkAddress(QStringLiteral("http://example.com/dir/page.html"), text, nullptr, &absolute, &error)) check(!error.isEmpty());
  }

  // Structure and statistics answer inside their counts; the exports end with a closing line.
  const int32_t structureLines = r.outline.lineCount();
  for (int32_t i = 0; i < structureLines; ++i) {
    check(r.outline.line(i) != nullptr);
    check(r.outline.lineSourceLine(i) >= 1 && r.outline.lineSourceLine(i) <= lineCount);
  }
  check(r.outline.line(structureLines) == nullptr);
  int32_t used = 0;
  for (int32_t i = 0; i < r.outline.statisticsCount(); ++i) used += r.outline.statistic(i)->used;
  check(used >= structureLines);
  check(xmlExport(r.messages).size() == r.messages.size() + 3);
  check(csvExport(r.messages).size() == r.messages.size() + 1);
  return 0;
}
