#include "editor/closecomplete.h"

CloseCompleteCounts closeCompleteWalk(size_t count, const std::function<bool(size_t)>& validated,
                                      const std::function<int(size_t)>& problems,
                                      const std::function<CloseAnswer(size_t)>& close) {
  CloseCompleteCounts counts;
  for (size_t i = count; i-- > 0;) {
    if (!validated(i)) continue;
    ++counts.validated;
    if (problems(i) != 0) continue;
    switch (close(i)) {
      case CloseAnswer::Closed:
        ++counts.closed;
        break;
      case CloseAnswer::Canceled:
        counts.canceled = true;
        return counts;
      case CloseAnswer::KeptOpen:
        break;
    }
  }
  return counts;
}

namespace {

std::u16string documentCount(unsigned count) {
  const std::string digits = std::to_string(count);
  std::u16string text(digits.begin(), digits.end());
  text += count == 1 ? u" document" : u" documents";
  return text;
}

}  // namespace

std::u16string closeCompleteStatus(const CloseCompleteCounts& counts) {
  std::u16string text = documentCount(counts.closed) + u" closed.";
  if (counts.canceled)
    text += u" Operation canceled by user.";
  else
    text += u" " + documentCount(counts.validated) + u" validated.";
  return text;
}
