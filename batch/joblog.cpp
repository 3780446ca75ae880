// The job's message log: lines with a level and flags kept in a pool of pending lines under the
// status lock and handed to the Batch Wizard window; the standard line of a failed user function;
// the end-of-job recap of the important lines the window collected.
#include <chrono>
#include <string>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "batch/batchjob.h"

namespace {

bool containsNoCase(std::u16string_view text, std::u16string_view what) {
  if (what.size() > text.size()) return false;
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
  for (size_t i = 0; i + what.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < what.size() && lower(text[i + k]) == lower(what[k])) ++k;
    if (k == what.size()) return true;
  }
  return false;
}

std::u16string decimal(uint64_t n) {
  std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

bool BatchJob::isJobMessageLevelShown(int level) const {
  // Read live from the program's options: the user may change the verbosity while a job runs.
  const BatchWizardJobOptions* options = appBatchJobOptions();
  const bool maximum = options && (options->Flags40.load() & BatchWizardJobOptions::kFlags40VerbosityMaximum);
  const bool minimum = options && (options->Flags2.load() & BatchWizardJobOptions::kFlags2VerbosityMinimum);
  switch (level) {
    case 1:
      return true;
    case 2:
      return !minimum;
    case 3:
      return maximum;
    default:
      return false;
  }
}

bool hideAddressPasswords(std::u16string& text) {
  bool cut = false;
  for (size_t at = text.find(u"://"); at != std::u16string::npos; at = text.find(u"://", at + 3)) {
    const size_t start = at + 3;
    size_t end = start;
    while (end < text.size() && std::u16string_view(u"/?#\\ \t\r\n\"'<>").find(text[end]) == std::u16string_view::npos)
      ++end;
    const size_t sign = std::u16string_view(text).substr(start, end - start).rfind(u'@');
    if (sign == std::u16string_view::npos) continue;
    const size_t colon = std::u16string_view(text).substr(start, sign).find(u':');
    if (colon == std::u16string_view::npos) continue;
    text.erase(start + colon, sign - colon);
    cut = true;
  }
  return cut;
}

void BatchJob::addJobMessage(int level, const char16_t* text, unsigned flags) {
  if (flags & 0x04) {
    if (jobFlags2.fetch_or(kAbortLineLogged) & kAbortLineLogged) return;
    text = kAbortLine;
    level = 1;
    flags = 0x02;
  }
  if (!text) return;
  std::lock_guard<std::recursive_timed_mutex> hold(statusLock);
  if (flags & 0x20) return;
  if (!isJobMessageLevelShown(level)) return;
  int32_t count = pendingLineCount.load();
  if ((flags & 0x08) && count > 0 && static_cast<uint32_t>(count) <= pendingLines.inarray) {
    const JobLogLine* last = pendingLines.items[count - 1];
    if (last && (last->flags & 0x08) && containsNoCase(last->text.view(), u"% complete")) {
      pendingLineCount.fetch_sub(1);
      --count;
    }
  }
  JobLogLine* line;
  if (pendingLines.inarray > static_cast<uint32_t>(count)) {
    line = pendingLines.items[count];
  } else {
    auto fresh = std::make_unique<JobLogLine>();
    pendingLines.add(fresh.get());
    line = fresh.release();
  }
  line->text.setString(text);
  if (line->text.view().find(u'@') != std::u16string_view::npos) {
    std::u16string shown(line->text.view());
    if (hideAddressPasswords(shown)) line->text.setString(shown.data(), shown.data() + shown.size());
  }
  line->level = static_cast<uint8_t>(level);
  line->flags = flags;
  const int32_t now = pendingLineCount.fetch_add(1) + 1;
  if ((now >= kHandOverLines || (flags & 0x80)) && jobThread.load() && window_) {
    // Handed over while the lock is held; the window takes no job lock while it runs.
    window_->runOnMainThread([this] { window_->updateFromJob(*this); });
  }
}

void BatchJob::syncJobMessagesToUI() {
  if (!jobThread.load() || !window_) return;
  window_->runOnMainThread([this] { window_->updateFromJob(*this); });
}

void BatchJob::takePendingLines(const std::function<void(const StrStoreW&, uint32_t)>& each) {
  const int32_t count = pendingLineCount.load();
  for (int32_t i = 0; i < count && static_cast<uint32_t>(i) < pendingLines.inarray; ++i)
    if (const JobLogLine* line = pendingLines.items[i]) each(line->text, line->flags | 0x200);
  pendingLineCount.store(0);
}

void BatchJob::reportUserFunctionError(const char16_t* functionName, const ErrorStoreW* error) {
  if (!error) error = &scriptError;
  StrStoreW line(u"An error occurred in the ");
  if (functionName) line += functionName;
  line += u"() user function: ";
  ErrorStoreW::format(*error, line);
  addJobMessage(1, line.c_str(), 0x02);
}

void BatchJob::collectImportantLine(const StrStoreW& text, uint32_t flags) {
  if (!(flags & (0x02 | 0x400)) || (flags & 0x40)) return;
  std::unique_lock<std::recursive_timed_mutex> hold(importantMessagesLock, std::chrono::milliseconds(250));
  if (!hold.owns_lock()) return;
  importantMessages.addStringEx2(&text, StringArrayStoreW::kPtrStore, nullptr,
                                 StringArrayStoreW::kAddAtEnd | StringArrayStoreW::kAddEmpty |
                                     StringArrayStoreW::kAddNoMaxCount);
  if (flags & 0x02) ++importantErrorCount;
}

void BatchJob::repeatImportantMessages() {
  try {
    std::lock_guard<std::recursive_timed_mutex> hold(importantMessagesLock);
    const uint32_t n = importantMessages.inarray;
    const uint32_t e = importantErrorCount;
    addJobMessage(1, u"-----------", 0x01);
    if (n == 0) {
      addJobMessage(1, u"No important messages or errors were generated for this job.", 0x01);
    } else {
      std::u16string count = u"Error messages: " + decimal(e) + u" (out of " + decimal(n) + u" important message" +
                             (n == 1 ? u"" : u"s") + u")";
      addJobMessage(1, count.c_str(), e > 0 ? 0x42 : 0);
      std::u16string header =
          n == 1 ? u"The following is a repeat of the 1 important message (or error) that was generated:"
                 : u"The following is a repeat of the " + decimal(n) + u" important messages and errors that were generated:";
      addJobMessage(1, header.c_str(), 0x01);
      for (uint32_t k = 0; k < n; ++k) {
        const StringArrayItemW* item = importantMessages.items[k];
        std::u16string entry = decimal(k + 1) + u": ";
        if (item) entry += item->text.view();
        addJobMessage(1, entry.c_str(), 0x01);
      }
      std::u16string footer =
          n == 1 ? u"The above is a repeat of the 1 important message (or error) that was generated."
                 : u"The above is a repeat of " + decimal(n) + u" important messages and errors that were generated.";
      addJobMessage(1, footer.c_str(), 0x01);
    }
    addJobMessage(1, u"-----------", 0x01);
  } catch (const Exception& failure) {
    StrStoreW line(u"2011120605: ");
    line.appendObjectText(failure);
    addJobMessage(1, line.c_str(), 0x83);
    throw;
  }
}
