// HttpTransferGroup over a libcurl multi handle.
#include "platform/httptransfergroup.h"

#include <curl/curl.h>

#include <new>

#include "platform/httpclient.h"

struct HttpTransferGroup::State {
  CURLM* multi = nullptr;
  std::vector<Entry> entries;
};

HttpTransferGroup::HttpTransferGroup() : state_(std::make_unique<State>()) {
  HttpClient probe;  // libcurl's one-time initialisation
  state_->multi = curl_multi_init();
}

HttpTransferGroup::~HttpTransferGroup() {
  for (Entry& entry : state_->entries) {
    curl_multi_remove_handle(state_->multi, static_cast<CURL*>(entry.client->easyHandle()));
    entry.client->endTransfer(CURLE_ABORTED_BY_CALLBACK);
  }
  if (state_->multi) curl_multi_cleanup(state_->multi);
}

bool HttpTransferGroup::start(HttpClient& client, bool post, DoneHandler done) {
  if (!state_->multi) return client.fail(u"cannot create an HTTP request");
  try {
    if (!client.beginTransfer(post)) return false;
    state_->entries.push_back({&client, std::move(done)});
  } catch (const std::bad_alloc&) {
    client.dropTransfer();
    return client.fail(u"out of memory");
  }
  if (curl_multi_add_handle(state_->multi, static_cast<CURL*>(client.easyHandle())) != CURLM_OK) {
    state_->entries.pop_back();
    client.endTransfer(CURLE_FAILED_INIT);
    return client.fail(u"cannot start the HTTP request");
  }
  return true;
}

size_t HttpTransferGroup::perform() {
  if (!state_->multi) return 0;
  // An aborted request ends now, even one whose peer sends nothing (libcurl would ask its
  // progress callback only about once a second).
  for (size_t k = 0; k < state_->entries.size();) {
    if (!state_->entries[k].client->aborted()) {
      ++k;
      continue;
    }
    Entry entry = std::move(state_->entries[k]);
    state_->entries.erase(state_->entries.begin() + static_cast<std::ptrdiff_t>(k));
    curl_multi_remove_handle(state_->multi, static_cast<CURL*>(entry.client->easyHandle()));
    finish(entry, CURLE_ABORTED_BY_CALLBACK);
    k = 0;  // the handler may have changed the list
  }
  int still = 0;
  curl_multi_perform(state_->multi, &still);
  for (;;) {
    int left = 0;
    CURLMsg* message = curl_multi_info_read(state_->multi, &left);
    if (!message) break;
    if (message->msg != CURLMSG_DONE) continue;
    CURL* handle = message->easy_handle;
    const CURLcode result = message->data.result;
    for (size_t k = 0; k < state_->entries.size(); ++k) {
      if (state_->entries[k].client->easyHandle() != handle) continue;
      Entry entry = std::move(state_->entries[k]);
      state_->entries.erase(state_->entries.begin() + static_cast<std::ptrdiff_t>(k));
      curl_multi_remove_handle(state_->multi, handle);
      finish(entry, result);
      break;
    }
  }
  return state_->entries.size();
}

void HttpTransferGroup::finish(Entry& entry, int result) {
  bool ok = false;
  try {
    ok = entry.client->endTransfer(result);
  } catch (const std::bad_alloc&) {
    entry.client->fail(u"out of memory");
  }
  // The handler may start new requests or free the client: the entry is already off the list.
  if (entry.done) entry.done(*entry.client, ok);
}

size_t HttpTransferGroup::poll(int timeoutMs) {
  if (!state_->multi) return 0;
  curl_multi_poll(state_->multi, nullptr, 0, timeoutMs < 0 ? 0 : timeoutMs, nullptr);
  return perform();
}

void HttpTransferGroup::wakeup() {
  if (state_->multi) curl_multi_wakeup(state_->multi);
}

size_t HttpTransferGroup::running() const { return state_->entries.size(); }
