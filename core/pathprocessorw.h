// Path processing: free functions over wide texts that treat file paths and web addresses alike:
// combining a base (a document's path or URL, or a folder) with a relative reference, removing
// "." and ".." segments, cutting off queries and fragments, picking out the file-name part,
// recognising absolute paths and folder paths, turning a "file:" URL into a path and expanding a
// path to its full form. They work on the text only; makeFullPath alone asks the system (for the
// current folder).
//
// Paths are POSIX paths: "/" separates and an absolute path begins with "/". The separator flags
// that callers pass keep their meaning of "file path" (1) and "URL" (2); both separate at "/".
// Where a text names a local file by an absolute path, the tests below answer for a path that
// begins with "/". A null input text reads as the empty text. Output stores may be the store
// whose buffer is passed as input.
#pragma once

#include "core/strstorew.h"

// Separator flags of resolveRelativePath, collapseDotSegments and removeLastPathSegment.
constexpr unsigned kPathSeparatorFile = 1;
constexpr unsigned kPathSeparatorUrl = 2;
// More flags of resolveRelativePath.
constexpr unsigned kPathBaseIsDocument = 4;       // the base names a document: its name is dropped
constexpr unsigned kPathSeparatorFromBase = 0x80;  // choose the separator flag from the base

// Status values of resolveRelativePath.
constexpr int kPathResolved = 0;
constexpr int kPathAboveRoot = -1;        // a leading ".." climbed above the base's root
constexpr int kPathCollapseFailed = -3;   // a ".." climbed above the first segment
// Status of collapseDotSegments when a ".." has no segment in front of it to remove.
constexpr int kDotSegmentsFailed = -2;

// Goes up one segment in place: trims the text, drops one trailing separator and cuts at the last
// separator, except at the one that closes the first doubled separator ("S://H" stays). Returns
// 1 when a segment was cut, 0 otherwise, and -1 (nothing changed) without a separator flag.
int removeLastPathSegment(StrStoreW& text, unsigned flags);

// Combines base and relative into out. Returns kPathResolved, kPathAboveRoot or
// kPathCollapseFailed; out is empty on failure. Raises Exception
// "2012121100: flag 1 or 2 is required" when no separator flag is given or chosen.
int resolveRelativePath(StrStoreW& out, const char16_t* base, const char16_t* relative, unsigned flags);

// Removes "/./" and "/../" segments. *status (when given) is 0, or kDotSegmentsFailed with out
// empty. Raises Exception "2012121102" without a separator flag.
void collapseDotSegments(StrStoreW& out, const char16_t* text, unsigned flags, int* status);

// Resolves a reference that begins with "//" (another host): the base's scheme is put in front;
// against an absolute file path the result is a "file:" URL. out stays empty when the base has
// neither. *status as for collapseDotSegments.
void resolveNetworkReference(StrStoreW& out, const StrStoreW& base, const StrStoreW& relative, int* status);

// out = the text up to its first '?'.
void removeQueryPart(StrStoreW& out, const char16_t* text);
// out = the URL without its last '#' and what follows.
void setWithoutFragment(StrStoreW& out, const char16_t* url);
// out = the text after the last '/' (and, for a URL, the last ':'); true when one was found,
// false with out = the whole text (or empty for null) otherwise.
bool getFileNamePart(StrStoreW& out, const char16_t* path, bool isUrl);
// out = the last path segment of a URL without its query (a trailing '/' stays part of it);
// flags 2 also cuts a fragment.
void getUrlFileName(StrStoreW& out, const char16_t* url, unsigned flags);

// True when the trimmed text has a scheme (a ':' before any '/', '\' or the end) or is an
// absolute path.
bool hasSchemeOrDrive(const char16_t* text);
// With flag 1 or 2: true when the path is absolute. Without either: false.
bool isDrivePath(const char16_t* path, unsigned flags);
// True when the text before its first '?' ends with '/'.
bool isFolderPath(const char16_t* path);
// True for an absolute path that is not a folder path.
bool isAbsoluteFilePath(const char16_t* path);

// A text beginning with "file:/" (any case) becomes the local path it names: the slashes after
// "file:" are reduced to one and %XX escapes are decoded as UTF-8 (escapes that do not decode to
// valid UTF-8 without NUL leave the text undecoded). True when converted.
bool fileUrlToWindowsPath(StrStoreW& text);

// Unless the text begins with "http:" or "https:" (any case), replaces a non-empty path by its
// full form: relative to the current folder, with "." and ".." segments and doubled separators
// removed (lexically: links are not followed). Left unchanged when the full form cannot be made
// or would exceed 4095 characters.
void makeFullPath(StrStoreW& path);
