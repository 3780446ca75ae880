// The links of a document or batch target: one `EditorLinkStore` record per link, one
// `EditorLinkLocation` per occurrence, the lists that hold them (`EditorLinkList` of locations, a
// batch job's `EditorLinkRecordList` pool of shared records), and `LinkListsRecord`, the four pools
// of texts that many records repeat (user agents, link types, status texts, expected media types).
//
// Ownership: a list owns its elements; a location owns its record while `ownsLink` is set (a batch
// pool clears it when it takes the record); pooled texts belong to their `LinkListsRecord`, which
// outlives every record that points into it. Each pool's find-or-add takes that pool's lock, so
// lists that share one record may be filled at once.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/intstorew.h"
#include "core/pointerarray.h"
#include "core/stringarraystorew.h"
#include "core/strstorew.h"

// The status text of a link the checker has not reported on yet.
inline constexpr const char16_t* kLinkNotCheckedText = u"[not checked]";

// Four pools of shared texts, each with its lock.
class LinkListsRecord {
 public:
  enum Pool : int { userAgentPool = 0, linkTypePool = 1, linkStatusPool = 2, mediaTypePool = 3 };

  StringArrayStoreW userAgentTexts;
  std::recursive_mutex userAgentLock;
  StringArrayStoreW linkTypeTexts;
  std::recursive_mutex linkTypeLock;
  StringArrayStoreW linkStatusTexts;
  std::recursive_mutex linkStatusLock;
  StringArrayStoreW mediaTypeTexts;
  std::recursive_mutex mediaTypeLock;

  LinkListsRecord() = default;
  LinkListsRecord(const LinkListsRecord&) = delete;
  LinkListsRecord& operator=(const LinkListsRecord&) = delete;

  // The item of the pool with exactly this text (same length and units; empty texts too), added
  // at the end when missing; under the pool's lock. Items stay put while the pool grows.
  const StringArrayItemW* pooledText(Pool pool, std::u16string_view text);
  // Empties the four pools, last first. Records that still point into them must be gone.
  static void destroyLists(LinkListsRecord* record);

 private:
  struct Index {
    std::unordered_map<std::u16string, const StringArrayItemW*> byText;
  };
  Index indexes_[4];
};

// Gives back a text's spare capacity: a block of exactly its length plus one, none when empty.
void shrinkTextToFit(StrStoreW* text);

// Per-link options that a batch job's user function attached. The layer that runs user functions
// fills this in over its script values.
class LinkOptions {
 public:
  virtual ~LinkOptions() = default;
  // The user agent these options set for requesting the link, or null when they set none.
  virtual const StrStoreW* userAgent() const = 0;
  // Gives back spare capacity of the texts the options hold.
  virtual void shrinkToFit() {}
};

// One link.
class EditorLinkStore {
 public:
  // Bits of `flags`.
  static constexpr uint32_t kQueued = 0x0001;
  static constexpr uint32_t kSameSite = 0x0002;
  static constexpr uint32_t kKindCss = 0x0004;
  static constexpr uint32_t kKindJavaScript = 0x0008;
  static constexpr uint32_t kVetoed = 0x0010;
  static constexpr uint32_t kNoAddress = 0x0020;
  static constexpr uint32_t kFinal = 0x0040;
  static constexpr uint32_t kKindImage = 0x0080;
  static constexpr uint32_t kKindAudio = 0x0100;
  static constexpr uint32_t kKindVideo = 0x0200;
  static constexpr uint32_t kKindXml = 0x2000;
  static constexpr uint32_t kKindPng = 0x4000;
  static constexpr uint32_t kDnsPrefetch = 0x8000;
  static constexpr uint32_t kKindMask = 0x638C;
  // Values of `status`.
  static constexpr int8_t kNotChecked = 1;
  static constexpr int8_t kGood = 2;
  static constexpr int8_t kBad = 3;
  static constexpr int8_t kWarning = 4;

  StrStoreW text{0, size_t(0)};        // the address as the engine resolved it
  std::unique_ptr<StrStoreW> userName;  // same-site links only
  std::unique_ptr<StrStoreW> password;  // same-site links only; kept in memory, never written out
  std::unique_ptr<StrStoreW> asWritten;
  std::unique_ptr<StrStoreW> note;
  std::unique_ptr<StrStoreW> contentType;
  std::unique_ptr<StrStoreW> acceptLanguage;
  std::unique_ptr<StrStoreW> comments;
  std::unique_ptr<StrStoreW> checkAddress;
  const StringArrayItemW* expectedMediaType = nullptr;  // pool 3
  const StringArrayItemW* userAgent = nullptr;          // pool 0
  const StringArrayItemW* statusText = nullptr;         // pool 2
  const StringArrayItemW* typeText = nullptr;           // pool 1
  LinkListsRecord* pools = nullptr;
  // `text` with its percent escapes decoded: owned, or &text itself when the two are equal.
  StrStoreW* decodedAddress = nullptr;
  std::unique_ptr<StrStoreW> localPath;  // for a "file:" decoded address
  std::unique_ptr<LinkOptions> options;
  uint32_t byteCount = 0;
  int32_t responseTime = -1;
  uint32_t flags = 0;
  int8_t status = kNotChecked;
  bool isLocal = false;

  EditorLinkStore(std::u16string_view address, LinkListsRecord* pools);
  EditorLinkStore(const EditorLinkStore&) = delete;
  EditorLinkStore& operator=(const EditorLinkStore&) = delete;
  ~EditorLinkStore();

  bool decodedIsShared() const { return decodedAddress == &text; }

  // Replaces `text`; raises "EditorLinkStore::setString(): 2011020703" (text replaced) when the
  // decoded address is shared with it.
  void setString(std::u16string_view value);
  // Sets the decoded address (shared with `text` when equal) and, for "file:" in any case, the
  // local path it names.
  void setDecodedAddress(const StrStoreW& decoded);
  // The media type without parameters and blanks, pooled; null or empty clears it.
  void setExpectedMediaType(const char16_t* value);
  // Takes the options (null destroys them).
  void setOptions(std::unique_ptr<LinkOptions> newOptions);
  // The user agent for requesting this link: the options' one, else the pooled one (empty when
  // its text has no buffer), else null.
  const StrStoreW* getUserAgent() const;
  // out = the note and the comments as one text.
  StrStoreW& joinTexts(StrStoreW& out) const;
  // Releases spare capacity of every owned text.
  void shrinkToFit();
  // Order and identity of a batch job's pool: address, written form, type, decoded address, user
  // agent, accept-language, credentials (same-site links only), local flag.
  static int compare(const EditorLinkStore* a, const EditorLinkStore* b);
};

// One occurrence of a link.
struct EditorLinkLocation {
  EditorLinkStore* link = nullptr;
  int32_t line = 0;
  int32_t column = 0;
  bool ownsLink = true;

  EditorLinkLocation() = default;
  EditorLinkLocation(const EditorLinkLocation&) = delete;
  EditorLinkLocation& operator=(const EditorLinkLocation&) = delete;
  ~EditorLinkLocation() {
    if (ownsLink) delete link;
  }
};

// Entries of a link list's counts store.
enum LinkCount : unsigned {
  kLinkCountFilled = 0,
  kLinkCountGood = 1,
  kLinkCountBad = 2,
  kLinkCountNotChecked = 3,
  kLinkCountsValid = 4,
  kLinkCountWarnings = 5,
};

// A list of locations (a document's or a target's links) or of records (a batch job's pool).
template <class T>
class EditorLinkListOf {
 public:
  PointerArrayManagerT<T> items{true};
  std::unique_ptr<IntStoreW> counts;

  // Destroys the owned elements; the slots stay.
  void clear() { items.clear(); }
  // Whether the list was filled from the engine's current result.
  bool isFilled() const { return counts && counts->count > 0 && (*counts)[kLinkCountFilled] == 1; }
  // Makes a counts store of six entries, all 0, then sets entry 0 to filled.
  void newCounts(int filled) {
    counts = std::make_unique<IntStoreW>(6, 0);
    (*counts)[kLinkCountFilled] = filled;
    (*counts)[kLinkCountsValid] = 0;
  }
};

using EditorLinkList = EditorLinkListOf<EditorLinkLocation>;
using EditorLinkRecordList = EditorLinkListOf<EditorLinkStore>;

// Start a list afresh: the pools record is made when missing (and kept otherwise, with its texts);
// an old list is destroyed with what it owns; the new list is empty with six counts, all 0.
void resetLinkEntryList(std::unique_ptr<EditorLinkList>& list, std::unique_ptr<LinkListsRecord>& pools);
void resetLinkList(std::unique_ptr<EditorLinkRecordList>& list, std::unique_ptr<LinkListsRecord>& pools);
