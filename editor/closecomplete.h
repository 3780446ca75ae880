// Close Complete: the walk over the open documents, from the last to the first, that closes every
// validated document without errors or warnings, and the status text that reports what it did.
// The walk reaches the documents' counts and the closing through callbacks, so that its counting
// rules stand apart from the window.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

struct CloseCompleteCounts {
  unsigned closed = 0;
  unsigned validated = 0;
  bool canceled = false;
};

// What closing one document came to: closed, canceled by the user (the walk stops), or kept open
// (its save failed, or the program is shutting down; the walk goes on without counting it).
enum class CloseAnswer { Closed, Canceled, KeptOpen };

// Walks the open documents 0 .. count-1 from the last to the first. Only those that exist and have
// validation results (validated) count; those whose problems (errors plus warnings) are 0 are
// handed to close.
CloseCompleteCounts closeCompleteWalk(size_t count, const std::function<bool(size_t)>& validated,
                                      const std::function<int(size_t)>& problems,
                                      const std::function<CloseAnswer(size_t)>& close);

// "2 documents closed. 3 documents validated." or "1 document closed. Operation canceled by user."
std::u16string closeCompleteStatus(const CloseCompleteCounts& counts);
