// What a batch job's own downloads tell its link check: a link whose address is one of the job's
// URL targets is answered from that target's response (status, redirects, content type, size)
// instead of being requested from the server a second time.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/linkrefresh.h"

class EditorLinkStore;

class TargetLinkAnswers {
 public:
  // The key a web address is known by: without its fragment (never sent to a server), written as
  // its parsed form, in lower case when the job compares it without case; empty for an address
  // that is not an http or https one.
  static std::u16string keyOf(std::u16string_view address, bool anyCase);

  // A URL target the job fetches with a GET: links to it wait for its answer.
  void noteTarget(const std::u16string& key);
  // Whether a link to key is answered by a target; the link is then kept for settle.
  bool claim(const std::u16string& key, EditorLinkStore* link);
  // The response a target's download ended with. chain: the redirects that led to it ("302
  // address -> 301 address"), firstPermanent: the first of them was a 301 or 308, finalAddress:
  // where they ended.
  void answer(const std::u16string& key, const LinkCheckAnswer& response, const std::u16string& chain = {},
              bool firstPermanent = false, const std::u16string& finalAddress = {});
  // The target at key was redirected (through chain) to the target at other, which answers for it.
  void redirectTo(const std::u16string& key, const std::u16string& other, const std::u16string& chain,
                  bool firstPermanent, const std::u16string& finalAddress);
  // The answer for a key as the link checker would give it: the redirects in its detail, a 2xx
  // reached through a first permanent redirect a warning; none while the target has not answered.
  std::optional<LinkCheckAnswer> find(const std::u16string& key) const;
  // Gives every claimed link its answer (setLinkAnswer) and forgets the claims; the links whose
  // target never answered (not fetched, or failed without a response) are returned to be checked.
  std::vector<EditorLinkStore*> settle(const BatchLinkJobContext* context);

 private:
  struct Entry {
    bool answered = false;
    LinkCheckAnswer response;  // its detail is unused: the chain is kept apart
    std::u16string chain;
    std::u16string redirectedTo;  // another target's key that answers for this one
    std::u16string finalAddress;
    bool firstPermanent = false;
  };
  std::optional<LinkCheckAnswer> findLocked(const std::u16string& key) const;

  mutable std::mutex lock_;
  std::unordered_map<std::u16string, Entry> entries_;
  std::vector<std::pair<EditorLinkStore*, std::u16string>> claimed_;
};
