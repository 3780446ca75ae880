// UrlRecordW: one parsed URL (scheme, user information, host, port, path segments or scheme data,
// query, fragment), the parser that fills it and the writer that turns it back into text, with
// the helpers around them: host, IPv6 and percent-encoding, normalising URL texts, finding web
// addresses in plain text and wrapping them in links, and file URLs.
//
// The parser is the basic URL parser of the URL standard's edition with relative ("special")
// schemes and scheme data, with this program's own messages. Irregularities are recorded in the
// record's error record; only a few are fatal (parse returns false). Texts that begin with
// "data:" are not parsed: only the scheme "data" is recorded, and such a record is never written
// back. An absolute local path ("/dir/file.htm") given without a base is first turned into a
// percent-encoded file URL; with a base it is an ordinary path-absolute reference.
//
// Scheme names are shared: a record points at one entry of a process-wide list that only grows,
// guarded by its own lock, so such a `scheme` stays valid for the life of the program. The list
// takes at most 4,096 names besides the seven built-in schemes; a name past that is held by the record.
// A record itself has no lock and belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "core/errorstorew.h"
#include "core/pointerarray.h"
#include "core/smallstrw.h"
#include "core/stringarraystorew.h"
#include "core/strstorew.h"

class UrlRecordW {
 public:
  // Bits of `flags`.
  static constexpr uint32_t relativeFlag = 1;  // authority and segment path (special scheme or relative state)
  static constexpr uint32_t atFlag = 2;        // an '@' was met in the authority
  static constexpr uint32_t bracketFlag = 4;   // the host state is between '[' and ']'

  // Flags of toString.
  static constexpr unsigned noFragment = 1;
  static constexpr unsigned noQuery = 2;
  static constexpr unsigned hostAsParsed = 4;  // write `host` instead of `lowerHost`

  uint32_t flags = 0;
  ErrorStoreW* errors = nullptr;      // owned; the messages of the last parse, "; "-separated
  StrStoreW* host = nullptr;          // owned; ASCII domain, or bracketed canonical IPv6 address
  StrStoreW* lowerHost = nullptr;     // `host` itself, or an owned lower-cased copy when host has capitals
  SmallStrW* port = nullptr;          // owned; absent: no port; empty: empty or the scheme's default
  StrStoreW* schemeData = nullptr;    // owned; the remainder of a URL whose scheme is not special
  StrStoreW* username = nullptr;      // owned; percent-encoded
  const StrStoreW* scheme = nullptr;  // shared entry of sharedSchemeNames() or `ownScheme`, lower case
  StrStoreW* ownScheme = nullptr;     // owned; a scheme name the shared list had no room for
  StrStoreW* fragment = nullptr;      // owned; absent when the URL has no '#'
  StrStoreW* password = nullptr;      // owned; absent when the user information has no ':'
  StrStoreW* query = nullptr;         // owned; absent when the URL has no '?'
  PointerArrayManagerT<StrStoreW>* path = nullptr;  // owned; segments without their slashes

  UrlRecordW() = default;
  UrlRecordW(const UrlRecordW&) = delete;
  UrlRecordW& operator=(const UrlRecordW&) = delete;
  ~UrlRecordW();

  // Clears the record and parses text, resolved against base when one is given (a base whose
  // error record is set is ignored). False: a fatal error, its message in `errors`. True: the
  // record holds the URL; `errors` may still hold messages. A null text gives false, no message.
  bool parse(const char16_t* text, const UrlRecordW* base);

  // Empties the record for reuse, keeping the host, user name, scheme data, port and path
  // containers; frees errors, fragment, password and query; detaches the scheme; flags 0.
  void clear();

  // Points `scheme` at the shared entry of that name (added when missing and the list has room,
  // else at the record's own copy); null detaches.
  void setScheme(const char16_t* name);
  void setScheme(const StrStoreW* name);
  void setScheme(std::u16string_view name);
  // Copies host into `host` and rebuilds `lowerHost`; null frees both.
  void setHost(const StrStoreW* newHost);
  void updateLowerHost();
  // `port` becomes a copy of the length units at text (created when absent; may be empty).
  void setPort(const char16_t* text, uint32_t length);
  // Copies the segments of from (null: path deleted). Owned segments are copied; the segments of
  // a list that does not own them are shared, and the copy does not own them either.
  void setPath(const PointerArrayManagerT<StrStoreW>* from);
  void setQuery(const StrStoreW* from);  // null deletes `query`
  void addPathSegment(const char16_t* text);
  void addPathSegment(const StrStoreW& text);

  // Writes the record into out (flags: noFragment, noQuery, hostAsParsed). *status (may be null)
  // is 0, or 3 for a data URL, which leaves out empty. A record without a scheme is written ":".
  StrStoreW& toString(StrStoreW& out, unsigned flags, int* status) const;

 private:
  bool parseUrl(const char16_t* text, const UrlRecordW* base);
};

// A row of the table of special (relative) schemes; the table ends with a row whose name is empty.
struct SpecialSchemeRow {
  const char16_t* name;
  int length;
  const char16_t* defaultPort;  // null: none
};
extern const SpecialSchemeRow specialSchemes[8];
// The row of a special scheme (exact comparison), or null.
const SpecialSchemeRow* findSpecialScheme(const char16_t* name, uint32_t length);

// The process-wide list of scheme names that records share, and its lock. Hold the lock while
// searching or adding; entries are never changed or removed.
StringArrayStoreW& sharedSchemeNames();
std::recursive_mutex& sharedSchemeNamesLock();

// The host parser: a bracketed IPv6 address or a domain (percent-decoded, converted to its ASCII
// form and checked). On failure returns false with out empty and the message in *errors.
// Operations with an ErrorStoreW** report nothing when it is null and create the record on the
// first message when it points at null.
bool parseHost(StrStoreW& out, const char16_t* input, ErrorStoreW** errors);
// Whether a domain (in its ASCII form) ends in a number, and is then read as an IPv4 address: its last
// label, a final empty one dropped, is decimal digits or reads as a number ("0x1f").
bool endsInIPv4Number(std::u16string_view domain);
// The IPv4 parser: one to four parts, each decimal, octal ("017") or hexadecimal ("0x7f"), the last
// filling the bytes the others leave ("0x7f.1" is 127.0.0.1); false with the message in *errors.
bool parseIPv4(uint32_t* address, std::u16string_view domain, ErrorStoreW** errors);
// Dotted decimal text of an address.
std::u16string serializeIPv4(uint32_t address);
// The IPv6 parser (the text between the brackets); pieces are zeroed first.
bool parseIPv6(int pieces[8], const char16_t* input, ErrorStoreW** errors);
// Canonical text of an address (lower-case hexadecimal, the first longest run of two or more
// zero pieces as "::"); flag 1 adds the brackets.
StrStoreW& serializeIPv6(StrStoreW& out, const int pieces[8], int flags);
// Appends one unit, percent-encoded as UTF-8 when it belongs to the encode set (flags 1: the
// simple set, units below U+0020 and above U+007E; flags 0: the default set, which adds the
// space, '"', '#', '<', '>', '?' and '`'). A lone surrogate unit is written as U+FFFD. NUL is
// never appended.
void appendPercentEncoded(unsigned unit, StrStoreW* out, int flags);
// Appends '%' and the byte as two upper-case hexadecimal digits.
void appendPercentEncodedByte(StrStoreW& out, unsigned char byte);
// The URL code points (ASCII letters and digits are not among them).
bool isUrlCodePoint(unsigned ch);

// Parses url without a base and writes it back with flags 0. False for a text that does not
// parse (out untouched) and for a data URL (out empty).
bool normalizeUrlText(StrStoreW& out, const StrStoreW& url);
// Index of the first web address (http:// or https://, any case) at or after from, with *end on
// its last character; -1 when there is none.
int findUrlInText(const StrStoreW& text, int from, const char16_t** end);
// Replaces every web address in text by an HTML link. Flags: 1 escapes the address in the href
// attribute; 2 adds the attributes that open the link in a new window.
void makeLinkHtml(StrStoreW& text, int flags);
// True when the text begins with a special scheme name (any case) and ':'.
bool startsWithKnownScheme(const StrStoreW& text);
// Replaces a local file URL ("file:///dir/a%20b.htm", "file://localhost/...", "file:/...") by
// the absolute path it names, percent-escapes decoded as UTF-8; query and fragment are not part
// of the path. False, text unchanged, for anything else (another host, a malformed escape, bytes
// that are not UTF-8, an escaped NUL).
bool fileUrlToPath(StrStoreW& text);
