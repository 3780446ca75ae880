#include "batch/targetrequest.h"

#include <unistd.h>

#include <string>

#include "core/codepages.h"

bool requestSendsData(const WebRequest& options) { return options.sendStream != nullptr; }

const StrStoreW* redirectLocation(const WebRequest& options) {
  if (!(options.flags & WebRequest::kRedirected)) return nullptr;
  return &options.location;
}

void deleteResponseFile(const WebRequest& options) {
  if (options.downloadFile.isEmpty()) return;
  // unlink removes a symbolic link itself, never what it names.
  ::unlink(utf16ToUtf8(options.downloadFile.view()).c_str());
}
