// Text encodings: percent-encoding of URLs and form values, the link HTML of reports, targets of
// script-driven links, JSON string literals, backslash escapes, base64 (RFC 4648) and the
// reversible scrambling under which stored passwords are held. The StrStoreW operations
// (urlDecode, countBadPercentEscapes, urlEncodeUtf8, makeLinkHtml, makeFileUrl, appendJsonString,
// unescapeBackslashes) are members, declared in strstorew.h and defined in textencodings.cpp.
#pragma once

#include <cstddef>

#include "core/strstorew.h"

// The byte of a '%' followed by two hexadecimal digits (*extra = 2), a space for '+' (*extra = 0),
// and 0 with *extra = 0 for anything else.
unsigned char decodePercentEscape(const char16_t* at, int* extra);

// The target of a script link: flags 1, a "javascript:" href calling openwindow('target', ...);
// flags 2, a href calling linkpage('target'). Returns &out holding the target, or null.
StrStoreW* extractScriptLinkTarget(const char16_t* href, StrStoreW* out, int flags);

// The rule every report writer follows for the address of a link: an absolute path gives its
// percent-encoded file URL; an address with the scheme http, https, ftp, file or mailto (any case)
// stays as it is; anything else ("javascript:", "data:", a relative name, "[Untitled]") has no
// target. href receives the target; false when there is none (href is then left empty).
bool reportLinkTarget(const StrStoreW& address, StrStoreW& href);

// Base64 of count bytes in a new C-heap buffer (release with qzFree) of exactly 4 * ceil(count/3)
// characters, not terminated; *length receives that. Null when the heap refuses.
char* base64EncodeA(const void* bytes, size_t count, size_t* length);
// The bytes of count base64 characters in a new C-heap buffer (release with qzFree); *length
// receives their number. Null when count is not a multiple of 4 or the heap refuses. Characters
// outside the alphabet read as 0.
unsigned char* base64DecodeA(const char* characters, size_t count, size_t* length);
// Releases the shared decoding table (a later decode builds it again).
void freeGlobalBuffer();

// The scrambled form of a stored password, and back. unscrambleTextW returns a text that is not a
// scrambled value (or whose check fails) unchanged.
StrStoreW& scrambleTextW(const StrStoreW& text, StrStoreW& out);
StrStoreW& unscrambleTextW(const StrStoreW& text, StrStoreW& out);
