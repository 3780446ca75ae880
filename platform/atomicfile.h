// Writing a file whole and safely: the bytes go to a new temporary file beside the target (created
// exclusively, with the given mode), are flushed to disk and renamed over the target, and the
// folder is flushed; a failed write removes the temporary file and keeps the old target.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::platform {

struct AtomicWriteError {
  std::string what;  // "cannot write /path/.name.tmp-abc123", ...
  int err = 0;       // errno
};

// beforeRename, when given, sees the temporary file's path just before the rename.
std::optional<AtomicWriteError> writeFileAtomically(const std::string& target, std::string_view bytes,
                                                    unsigned mode,
                                                    const std::function<void(const std::string&)>& beforeRename = {});

}  // namespace orvane::platform
