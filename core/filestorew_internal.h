// Helpers shared by the file store's source files (loading, writing, file times); not for other
// units.
#pragma once

#include <string>

namespace filestore_detail {

// A UTF-16 file name as the UTF-8 bytes the file system takes (a null name gives ""; an unpaired
// surrogate becomes U+FFFD, so such a name simply names no existing file).
std::string nativePath(const char16_t* name);

// The C library's text for an error number, in UTF-16.
std::u16string errorText(int errorNumber);

// Waits between open attempts (the hook of setFileRetryWaitHook, else a real sleep).
void retryWait(unsigned milliseconds);

// Decimal digits of a number, in UTF-16.
std::u16string decimal(long long value);

}  // namespace filestore_detail
