#include "batch/targetanswers.h"

#include <algorithm>

#include "app/enginebinding.h"
#include "core/strsearch.h"
#include "core/strstorew.h"
#include "core/urlrecordw.h"
#include "document/linkrecords.h"
#include "engine/include/qelvalidator.h"

std::u16string TargetLinkAnswers::keyOf(std::u16string_view address, bool anyCase) {
  if (!startsWithLowerAscii(address, u"http:") && !startsWithLowerAscii(address, u"https:")) return {};
  std::u16string key(address.substr(0, std::min(address.find(u'#'), address.size())));
  UrlRecordW url;
  StrStoreW written(0, size_t(0));
  int status = 0;
  if (url.parse(key.c_str(), nullptr) && url.toString(written, 0, &status).length > 0 && status == 0) {
    key.assign(written.view());
    // The writer keeps an empty fragment ("page#"): it never reaches the server either.
    key.resize(std::min(key.find(u'#'), key.size()));
  }
  if (anyCase)
    for (char16_t& c : key)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + (u'a' - u'A'));
  return key;
}

void TargetLinkAnswers::noteTarget(const std::u16string& key) {
  if (key.empty()) return;
  std::lock_guard<std::mutex> hold(lock_);
  entries_.try_emplace(key);
}

bool TargetLinkAnswers::claim(const std::u16string& key, EditorLinkStore* link) {
  if (key.empty() || !link) return false;
  std::lock_guard<std::mutex> hold(lock_);
  if (!entries_.count(key)) return false;
  claimed_.emplace_back(link, key);
  return true;
}

void TargetLinkAnswers::answer(const std::u16string& key, const LinkCheckAnswer& response, const std::u16string& chain,
                               bool firstPermanent, const std::u16string& finalAddress) {
  if (key.empty()) return;
  std::lock_guard<std::mutex> hold(lock_);
  Entry& entry = entries_[key];
  entry.answered = true;
  entry.response = response;
  entry.chain = chain;
  entry.firstPermanent = firstPermanent;
  entry.finalAddress = finalAddress;
  entry.redirectedTo.clear();
}

void TargetLinkAnswers::redirectTo(const std::u16string& key, const std::u16string& other, const std::u16string& chain,
                                   bool firstPermanent, const std::u16string& finalAddress) {
  if (key.empty() || other.empty() || key == other) return;
  std::lock_guard<std::mutex> hold(lock_);
  Entry& entry = entries_[key];
  entry.answered = false;
  entry.redirectedTo = other;
  entry.chain = chain;
  entry.firstPermanent = firstPermanent;
  entry.finalAddress = finalAddress;
}

std::optional<LinkCheckAnswer> TargetLinkAnswers::find(const std::u16string& key) const {
  std::lock_guard<std::mutex> hold(lock_);
  return findLocked(key);
}

std::optional<LinkCheckAnswer> TargetLinkAnswers::findLocked(const std::u16string& key) const {
  std::u16string chain;
  std::u16string finalAddress;
  bool permanent = false;
  const std::u16string* at = &key;
  // A target answers for another at most once per redirect a download may follow; a longer walk
  // is a loop.
  for (int step = 0; step < 32; ++step) {
    const auto it = entries_.find(*at);
    if (it == entries_.end()) return std::nullopt;
    const Entry& entry = it->second;
    if (step == 0) permanent = entry.firstPermanent;
    if (!entry.chain.empty()) chain += (chain.empty() ? u"" : u" -> ") + entry.chain;
    if (!entry.finalAddress.empty()) finalAddress = entry.finalAddress;
    if (!entry.redirectedTo.empty()) {
      at = &entry.redirectedTo;
      continue;
    }
    if (!entry.answered) return std::nullopt;
    LinkCheckAnswer out = entry.response;
    out.detail = chain;
    // As the checker says it: a page reached through a permanent redirect is linked by its old name.
    if (out.status == 2 && permanent && !finalAddress.empty()) {
      out.status = 4;
      out.detail = u"Moved permanently to " + finalAddress;
    }
    return out;
  }
  return std::nullopt;
}

namespace {

// A link with a fragment to a page that answered OK is judged by its anchor too, as a link to a
// file is: the engine knows the anchors of the pages it validated (the job's own downloads).
void judgeAnchor(const EditorLinkStore& link, LinkCheckAnswer& answer) {
  if (answer.status != 2 || !QEL.QELGetInteger5W) return;
  const std::u16string address = link.text.toU16String();
  const size_t hash = address.find(u'#');
  if (hash == std::u16string::npos || hash + 1 == address.size()) return;
  int32_t found = -1;
  if (QEL.QELGetInteger5W(qel::kAddrAnchorFound, address.c_str(), &found) != 0 || found != 0) return;
  answer.status = 4;
  answer.statusText = u"Anchor not found";
  answer.detail = address.substr(hash);
}

}  // namespace

std::vector<EditorLinkStore*> TargetLinkAnswers::settle(const BatchLinkJobContext* context) {
  std::vector<EditorLinkStore*> unanswered;
  std::lock_guard<std::mutex> hold(lock_);
  for (const auto& [link, key] : claimed_) {
    if (std::optional<LinkCheckAnswer> found = findLocked(key)) {
      judgeAnchor(*link, *found);
      setLinkAnswer(link, *found, context);
    } else
      unanswered.push_back(link);
  }
  claimed_.clear();
  claimed_.shrink_to_fit();
  return unanswered;
}
