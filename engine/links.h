// Links of a document, collected by our tokenizer with the text as written and the exact position of
// each value; their classification (type text, flag word, expected media type, comment); the local
// checks made during the run (files next to a document that is a file, fragments of the document);
// the named arrays the result hands out (links, title, meta description, base address); and the
// resolution of a link text against a base address (key 42001), where root-relative links of a local
// document resolve under the mapped folder that holds it.
#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lookups.h"
#include "results.h"
#include "scan.h"

namespace qelengine {

// Bits of the "links_flags" elements.
inline constexpr int32_t kLinkLocal = 0x1;
inline constexpr int32_t kLinkTakeUnchanged = 0x20;
inline constexpr int32_t kLinkScript = 0x40;
inline constexpr int32_t kLinkStyleSheet = 0x80;
inline constexpr int32_t kLinkNoAddress = 0x100;
inline constexpr int32_t kLinkImage = 0x200;
inline constexpr int32_t kLinkAudio = 0x800;
inline constexpr int32_t kLinkVideo = 0x1000;
inline constexpr int32_t kLinkXml = 0x2000;
inline constexpr int32_t kLinkPng = 0x4000;

// A file as the anchors kept between runs know it: the file itself (its device and inode, whatever
// path or link names it), its size and modification time.
struct FileStamp {
  qint64 size = -1;      // -1: the file cannot be looked at (or is no regular file)
  int64_t modified = 0;  // nanoseconds
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp stampOfFile(const QString& path);
// The stamp of a regular file from a look already taken at it.
FileStamp stampOf(const struct stat& status);

// Where the document lives: a file: URL for a document that is a file, a web address, or nothing.
struct DocumentPlace {
  QUrl url;
  // When the text was read from a file and decoded the way the anchors of linked files are (no code
  // page or charset named): the file's path and its stamp before reading, so that its anchors serve
  // later links into it.
  QString readFromFile;
  FileStamp stamp;
  bool isFile() const { return url.isLocalFile(); }
};

// Where a document's links come from: its tags (HTML), its whole text as a style sheet, the spans of a
// link list (type "list"), or nowhere (the arrays exist, empty).
enum class LinkSource { Html, StyleSheet, List, None };
struct LinkSpans {
  LinkSource source = LinkSource::Html;
  std::vector<std::pair<size_t, size_t>> listed;  // [start, end) of each link of a link list
};

// Adds the link arrays (always, also when empty) and, when the document has them, "basehref",
// "documenttitletext" and "metadesctext".
void collectLinks(const SourceText& source, const ScanResult& scan, const DocumentPlace& place,
                  const LookupTables& lookups, ResultData& out, const LinkSpans& from = {});

// The fragments a page offers a link: the id of each start tag and the name of each anchor, with their
// character references decoded. Each anchor is held once; the letters of all of them lie in one buffer
// and a table open by address holds each one's hash, place and length, so a look-up reads one slot
// and the letters it compares (a linked page holds thousands of anchors, looked up thousands of
// times), and adding an anchor allocates nothing of its own.
class AnchorSet {
 public:
  // Adds an anchor unless it is held already.
  void insert(QStringView anchor);
  // Adds an anchor of ASCII bytes.
  void insertAscii(std::string_view anchor);
  bool contains(QStringView anchor) const;
  size_t size() const { return count_; }
  // The units of all anchors together.
  size_t units() const { return letters_.size(); }
  // Visits every anchor once, in no particular order.
  template <class Visit>
  void forEach(Visit&& visit) const {
    for (const Slot& s : slots_)
      if (s.at != kEmpty) visit(QStringView(letters_.data() + s.at, static_cast<qsizetype>(s.size)));
  }
  // The same anchors, in any order.
  bool operator==(const AnchorSet& other) const;

 private:
  static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  struct Slot {
    uint32_t hash = 0;
    uint32_t at = kEmpty;  // in letters_
    uint32_t size = 0;
  };
  // Holds the anchor written at the end of letters_ from `from` on, or takes it back off when held.
  void keepTail(size_t from);
  void grow();
  std::u16string letters_;
  std::vector<Slot> slots_;  // a power of two of them, at most half used
  size_t count_ = 0;
};
// The anchors of a page's text.
AnchorSet anchorsOfText(const std::u16string& text);
// The anchors of a page's bytes as they read with no charset named (decodeBytes(bytes, -1, {})): the
// same set as anchorsOfText of that text. UTF-8 bytes are scanned as they are, without decoding them.
AnchorSet anchorsOfFileBytes(const QByteArray& bytes);

// True when a local file is no HTML file or holds an element with this id (or an anchor of this name).
bool htmlFileHasAnchor(const QString& path, const QString& fragment);

// Forgets the anchors of other files kept between runs (QELFreeHandle(0, 1)), those of web pages and
// what the runs learnt of the names in linked files' folders.
void clearAnchorCache();
// Forgets what the runs learnt of the names in linked files' folders (whether each is missing or a
// file), kept while a folder is unchanged (after Validate All and batch passes: 16006).
void clearFolderLooks();
// How long after its last change a folder's names may answer from what earlier runs learnt (3000 ms
// unless a test sets it: 16903).
void setFolderSettledMilliseconds(int32_t milliseconds);

// For a web address with a fragment whose page (the address without it) the engine validated: whether
// the page holds that anchor. None when the address has no fragment or the page's anchors are not known.
std::optional<bool> webPageHasAnchor(const QString& address);

// The path that a plain reference (ASCII letters, digits, "-", "_", "." and "/", not starting with
// "/") names beside a document in `folder` (an absolute path with its final "/"): the reference
// resolved as an address against the folder, with its "." and ".." segments removed. Empty for any
// other reference.
QString plainRelativePath(const QString& folder, std::u16string_view reference);

// Resolves a link text against a base (an absolute address, or an absolute file path). False with an
// explanation when no absolute address can be computed.
bool resolveLinkAddress(const QString& base, const QString& link, const LookupTables* lookups, QString* absolute,
                        QString* error);

}  // namespace qelengine
