// The engine's own checkers of style sheets, scripts, JSON and link lists: each walks the prepared text
// once, iteratively, with its open brackets on a stack capped at the HTML nesting limit, and reports
// with our message ids (blocks of 1000 per checker). Every message goes through the same rules as the
// HTML checker's afterwards (combining, message options, mode filter).
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "lookups.h"
#include "results.h"
#include "scan.h"

namespace qelengine {

// Message ids of the checkers.
inline constexpr int32_t kIdCssUnbalanced = 101001;
inline constexpr int32_t kIdCssUnterminatedString = 101002;
inline constexpr int32_t kIdCssUnterminatedComment = 101003;
inline constexpr int32_t kIdCssMissingColon = 101004;
inline constexpr int32_t kIdCssUnknownProperty = 101005;
inline constexpr int32_t kIdCssTooDeep = 101006;
inline constexpr int32_t kIdScriptUnbalanced = 102001;
inline constexpr int32_t kIdScriptUnterminatedString = 102002;
inline constexpr int32_t kIdScriptUnterminatedComment = 102003;
inline constexpr int32_t kIdScriptUnterminatedTemplate = 102004;
inline constexpr int32_t kIdScriptTooDeep = 102005;
inline constexpr int32_t kIdJsonSyntax = 103001;
inline constexpr int32_t kIdJsonTooDeep = 103002;
inline constexpr int32_t kIdLinkListTooLong = 104001;

inline constexpr int32_t kMaxJsonDepth = 512;
// A closing bracket looks this far down the open ones for its partner; beyond, it closes nothing.
inline constexpr size_t kMaxBracketSearch = 64;
inline constexpr size_t kMaxListedLinks = 100000;

// The first line that makes a plain-text document a link list.
inline constexpr char16_t kLinkListMarker[] = u"# Orvane link list";

// Collects the messages of one checker up to the message cap, then counts what is left out.
class MessageSink {
 public:
  MessageSink(const SourceText& source, std::vector<Message>& out) : source_(source), out_(out) {}
  void add(int32_t type, int32_t id, size_t offset, size_t length, const QString& text, const QString& group,
           uint32_t flags = 0, const QString& category = {});
  // Adds the note on left-out messages, when any were.
  void finish(const QString& checker);
  bool full() const;

 private:
  const SourceText& source_;
  std::vector<Message>& out_;
  size_t leftOut_ = 0;
};

// A style sheet (kind 10), or the CSS of style elements and attributes of an HTML document.
void checkCssText(const SourceText& source, const LookupTables& lookups, std::vector<Message>& out);
// An unknown property is reported with `unknownPropertyType` (an error in documents of today's HTML, whose
// standard defines the style attribute's content as CSS declarations).
void checkCssInHtml(const SourceText& source, const ScanResult& scan, const LookupTables& lookups, std::vector<Message>& out,
                    int32_t unknownPropertyType = 2);

// A script (kind 14): brackets, quotes, comments and template literals in balance; no lint.
void checkScriptText(const SourceText& source, std::vector<Message>& out);

// A JSON text (kind 19) under RFC 8259; `raw` is the text before NUL and lone surrogates were replaced
// (same offsets as the source text). One error, the first.
void checkJsonText(const std::u16string& raw, const SourceText& source, std::vector<Message>& out);

// A plain-text document (kind 20): when its first line is the link-list marker, the offsets [start, end)
// of every listed link; more than kMaxListedLinks gives a message and no more links.
struct ListedLink {
  size_t start = 0;
  size_t end = 0;
};
std::vector<ListedLink> checkLinkList(const SourceText& source, std::vector<Message>& out);

}  // namespace qelengine
