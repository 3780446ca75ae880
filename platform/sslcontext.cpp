// SslContext over a libcurl share handle.
#include "platform/sslcontext.h"

#include <curl/curl.h>

#include <mutex>
#include <string>

// Declared for test builds only; the program never names it.
void sslTrustTestAuthority(const std::string& pemFile);

namespace {

std::mutex& testAuthorityLock() {
  static std::mutex lock;
  return lock;
}
std::string& testAuthority() {
  static std::string path;
  return path;
}

void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

void sslTrustTestAuthority(const std::string& pemFile) {
  std::lock_guard<std::mutex> guard(testAuthorityLock());
  testAuthority() = pemFile;
}

SslContext::SslContext() {
  initialiseCurlOnce();
  CURLSH* share = curl_share_init();
  if (!share) return;
  if (curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &SslContext::lockShare) != CURLSHE_OK ||
      curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &SslContext::unlockShare) != CURLSHE_OK ||
      curl_share_setopt(share, CURLSHOPT_USERDATA, this) != CURLSHE_OK ||
      curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) != CURLSHE_OK) {
    curl_share_cleanup(share);
    return;
  }
  share_ = share;
}

SslContext::~SslContext() {
  if (share_) curl_share_cleanup(static_cast<CURLSH*>(share_));
}

// One lock for everything the handle shares: its users hold it only for a moment.
void SslContext::lockShare(void*, int, int, void* self) { static_cast<SslContext*>(self)->lock_.lock(); }
void SslContext::unlockShare(void*, int, void* self) { static_cast<SslContext*>(self)->lock_.unlock(); }

void SslContext::applyTo(void* curlHandle, const SslContext* context) {
  CURL* h = static_cast<CURL*>(curlHandle);
  if (!h) return;
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(h, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(h, CURLOPT_PROXY_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
  {
    std::lock_guard<std::mutex> guard(testAuthorityLock());
    // libcurl copies the text, so the lock need not outlive the call.
    if (!testAuthority().empty()) curl_easy_setopt(h, CURLOPT_CAINFO, testAuthority().c_str());
  }
  if (context && context->share_) curl_easy_setopt(h, CURLOPT_SHARE, static_cast<CURLSH*>(context->share_));
}
