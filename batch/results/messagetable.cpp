// The table of a target's messages in its report section: one row per message with its location,
// its type and category, its description (linked addresses, the identifier, the engine's note)
// and an excerpt of the source line with the marked text highlighted. Every text that comes from
// the engine or the document is escaped for the place it goes to.
#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/enginebinding.h"
#include "batch/batchjob.h"
#include "batch/report/reportpages.h"
#include "batch/results/targetresults.h"
#include "core/codepages.h"
#include "core/filestorew.h"
#include "core/urlrecordw.h"
#include "engine/include/qelvalidator.h"

namespace {

constexpr int32_t kToolSpellCheck = 8;
constexpr int32_t kMessageCount = 6003;
constexpr int32_t kNoteText = 9005;
constexpr int32_t kType = 15000, kFlagWord = 15013, kLine = 15001, kCharacter = 15002, kLength = 15003,
                  kRepeats = 15018, kMessageId = 15015;
constexpr int32_t kText = 12001, kCategory = 12004, kByMessageText = 12008, kSourceLine = 10000;
constexpr int32_t kTypeName = 27000, kFlagLabel = 27003;
constexpr uint32_t kNoteFlag = 0x40;
constexpr uint32_t kMaxListedTargets = 100;
constexpr int32_t kRowsBetweenAbortChecks = 64;
// The job's option words (its copies of the Batch Wizard options).
constexpr uint32_t kSourceForErrors = 0x1, kSourceForWarnings = 0x2, kSourceForMessages = 0x4,
                   kReportErrorsOrWarningsOnly = 0x8;
constexpr uint32_t kAppendMessageIds = 0x20000;

std::u16string copyOf(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

int32_t messageInteger(int32_t result, int32_t key, int32_t message) {
  return QEL.QELGetInteger2EZ ? QEL.QELGetInteger2EZ(result, key, message) : -1;
}
std::u16string messageText(int32_t handle, int32_t key, int32_t index) {
  return copyOf(QEL.QELGetString2W ? QEL.QELGetString2W(handle, key, index) : nullptr);
}
std::u16string engineText(int32_t key, int32_t value) {
  return copyOf(QEL.QELGetString6W ? QEL.QELGetString6W(key, value) : nullptr);
}

// Element text: "&", "<" and ">" escaped (double quotes kept), invalid characters replaced.
StrStoreW elementText(std::u16string_view raw) {
  StrStoreW source(0, size_t(0));
  source.setString(std::u16string(raw).c_str());
  StrStoreW out(0, size_t(0));
  out.htmlEscape(source, nullptr, 4);
  replaceInvalidCharacters(out, nullptr);
  return out;
}

void registerMessage(BatchJob& job, BatchTarget& target, int32_t result, int32_t message,
                     int32_t type, int32_t messageId) {
  const std::u16string text = messageText(result, kByMessageText, message);
  ByMessageEntry* entry =
      BatchJob::getMessageEntry(job.messageEntries.get(), messageId, type, text.c_str());
  if (!entry) return;
  PointerArrayManagerT<BatchTarget>& targets = entry->targets;
  for (uint32_t i = 0; i < targets.inarray; ++i)
    if (targets.items[i] == &target) return;
  if (entry->overflowCount == 0 && targets.inarray < kMaxListedTargets) {
    targets.add(&target);
  } else if (entry->overflowTarget != &target) {
    entry->overflowTarget = &target;
    ++entry->overflowCount;
  }
}

const char16_t* rowClass(int32_t type) {
  switch (type) {
    case 1: return u" class=\"error\"";
    case 2: return u" class=\"warning\"";
    case 3: return u" class=\"comment\"";
    case 4: return u" class=\"message\"";
    default: return u"";
  }
}

const char16_t* typeClass(int32_t type) {
  switch (type) {
    case 1: return u" errormsgtype";
    case 2: return u" warningmsgtype";
    case 3: return u" commentmsgtype";
    case 4: return u" messagemsgtype";
    default: return u"";
  }
}

bool sourceLineWanted(uint32_t options, int32_t type) {
  switch (type) {
    case 1: return options & kSourceForErrors;
    case 2: return options & kSourceForWarnings;
    case 4: return options & kSourceForMessages;
    default: return false;
  }
}

// The source lines of one result, each asked of the engine and copied once: the messages of a
// page often share a line (a spell check of a page written on one line gives every row the same
// one), and asking for it, copying or measuring it again per row would cost rows x its length.
class SourceLineCache {
 public:
  explicit SourceLineCache(int32_t jobHandle) : jobHandle_(jobHandle) {}
  // The line numbered line (from 1); null when the engine has none.
  const std::u16string* line(int32_t line) {
    auto found = lines_.find(line);
    if (found == lines_.end()) {
      const char16_t* text = QEL.QELGetString2W ? QEL.QELGetString2W(jobHandle_, kSourceLine, line - 1) : nullptr;
      std::optional<std::u16string> kept;
      if (text) kept.emplace(text);
      found = lines_.emplace(line, std::move(kept)).first;
    }
    return found->second ? &*found->second : nullptr;
  }

 private:
  int32_t jobHandle_;
  std::unordered_map<int32_t, std::optional<std::u16string>> lines_;
};

}  // namespace

void appendMsgId(StrStoreW& out, const char16_t* const& text, int32_t messageId, unsigned flags) {
  out.setString(text ? text : u"");
  out.htmlEscape(out, nullptr, 4);
  makeLinkHtml(out, 2);
  if (flags & 2) {
    if (messageId < 0)
      out += u" [MSGID:NONE]";
    else
      out += (u" [MSGID:" + reportDecimal(messageId) + u"]").c_str();
  }
  replaceInvalidCharacters(out, nullptr);
}

void getSourceLineTail(StrStoreW& out, std::u16string_view line, int32_t c, int32_t m, int32_t s) {
  const int32_t n = static_cast<int32_t>(std::min<size_t>(line.size(), INT32_MAX));
  const int32_t start = c - 1 + m;
  const int32_t after = n - start;
  const std::u16string_view raw = after > 0 ? line.substr(size_t(start), size_t(after)) : std::u16string_view();
  if (after >= s) {
    out = elementText(raw.substr(0, size_t(s)));
    out += u"...";
  } else {
    out = elementText(raw);
  }
}

void appendSourceExcerpt(StrStoreW& row, std::u16string_view text, int32_t c, int32_t m, int32_t s) {
  const int32_t n = static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX));
  row += u"<p class=\"docsource htmlsource\">";
  if (c < 1 || c > n) {
    if (n <= s) {
      row += elementText(text);
    } else {
      row += u"...";
      row += elementText(text.substr(size_t(n - s)));
    }
  } else {
    if (m < 0) m = 1;
    if (c + m - 1 > n) m = n - c + 1;
    if (c - 1 > s) {
      row += u"...";
      row += elementText(text.substr(size_t(c - 1 - s), size_t(s)));
    } else {
      row += elementText(text.substr(0, size_t(c - 1)));
    }
    row += u"<span class=\"docsourcehighlight htmlsourcehighlight\">";
    row += elementText(text.substr(size_t(c - 1), size_t(m)));
    row += u"</span>";
    StrStoreW tail(0, size_t(0));
    getSourceLineTail(tail, text, c, m, s);
    row += tail;
  }
  row += u"<br>&nbsp;</p>";
}

void writeMessageTable(BatchJob& job, BatchTarget& target) {
  const int32_t result = target.resultHandle;
  const int32_t count = QEL.QELGetIntegerEZ ? QEL.QELGetIntegerEZ(result, kMessageCount) : -1;
  if (count <= 0) return;
  const uint32_t options = job.optionFlags.load();
  const bool spellingFound =
      job.tool == kToolSpellCheck && (target.misspellings > 0 || target.repeatedWords > 0);
  if (target.getResultCount(8) == 1 && (options & kReportErrorsOrWarningsOnly) && !spellingFound) return;
  if (!target.reportFragment) target.reportFragment = std::make_unique<FileStoreW>();
  FileStoreW& fragment = *target.reportFragment;
  fragment.addText(
      u"  <table class=\"validatormsgs\">\n   <thead>\n    <tr><th scope=\"col\" class=\"locationcell\">Line:Char</th>"
      u"<th scope=\"col\" class=\"msgtypecell\">Type</th><th scope=\"col\" class=\"msgdesccell\">Message "
      u"Description</th></tr>\n   </thead>\n   <tbody>\n",
      0);
  const StrStoreW note = elementText(copyOf(QEL.QELGetStringW ? QEL.QELGetStringW(result, kNoteText) : nullptr));
  const unsigned idFlags = (job.optionFlags2.load() & kAppendMessageIds) ? 2 : 0;
  StrStoreW row(0, size_t(2048));
  StrStoreW description(0, size_t(512));
  SourceLineCache sourceLines(target.jobHandle);
  for (int32_t message = 1; message <= count; ++message) {
    const int32_t type = messageInteger(result, kType, message);
    const int32_t flagWord = messageInteger(result, kFlagWord, message);
    const int32_t line = messageInteger(result, kLine, message);
    const int32_t character = messageInteger(result, kCharacter, message);
    const int32_t length = messageInteger(result, kLength, message);
    const std::u16string text = messageText(result, kText, message);
    const std::u16string category = messageText(result, kCategory, message);
    const int32_t repeats = messageInteger(result, kRepeats, message);
    const int32_t messageId = messageInteger(result, kMessageId, message);
    if ((type == 1 || type == 2) && job.messageEntries) registerMessage(job, target, result, message, type, messageId);

    row.setString(u"    <tr");
    row += rowClass(type);
    row += u"><td class=\"locationcell\">";
    if (line >= 1) {
      row += reportDecimal(line).c_str();
      if (character >= 1) row += (u":" + reportDecimal(character)).c_str();
    } else {
      row += u"&nbsp;";
    }
    row += u"</td><td class=\"msgtypecell\"><span class=\"msgtype";
    row += typeClass(type);
    row += u"\">";
    const std::u16string label = engineText(kFlagLabel, flagWord);
    if (!label.empty()) {
      row += elementText(label);
      row += label.size() <= 6 ? u"&nbsp;" : u" ";
    }
    row += elementText(engineText(kTypeName, type));
    if (repeats >= 1) row += (u"&nbsp;(x" + reportDecimal(static_cast<long long>(repeats) + 1) + u")").c_str();
    row += u"</span>";
    if (!category.empty()) {
      row += u" (";
      row += elementText(category);
      row += u")";
    }
    row += u"</td>";
    const char16_t* messagePointer = text.c_str();
    appendMsgId(description, messagePointer, messageId, idFlags);
    row += u"<td class=\"msgdesccell\"><span class=\"msgdescription\">";
    row += description;
    row += u"</span>";
    if ((static_cast<uint32_t>(flagWord) & kNoteFlag) && note.length > 0) {
      row += u"\n";
      row += note;
    }
    if (line >= 1 && sourceLineWanted(options, type)) {
      if (const std::u16string* source = sourceLines.line(line))
        appendSourceExcerpt(row, *source, character, length, job.sourceContextChars);
    }
    row += u"</td></tr>\n";
    fragment.addText(row.c_str(), 0);
    // A Stop is seen between rows: a page with many messages on a long line does not hold the
    // work thread until its last row.
    if (message < count && (message % kRowsBetweenAbortChecks) == 0 && (job.control() & job_control::kAbort)) {
      fragment.addText((u"    <tr><td colspan=\"3\">The run was stopped: " + reportDecimal(message) + u" of " +
                        reportDecimal(count) + u" messages listed.</td></tr>\n")
                           .c_str(),
                       0);
      break;
    }
  }
  fragment.addText(u"   </tbody>\n  </table>\n", 0);
}
