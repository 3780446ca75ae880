// SslContext: the TLS rules that every HTTPS request of the program follows, and the TLS sessions
// those requests share. The rules: TLS 1.2 or later, the peer's certificate and host name always
// verified, against the system's certificate authorities (towards the server and towards an https
// proxy). The sessions live in a libcurl share handle, so that a second request to a server resumes
// the first one's session; the handle's lock makes it safe for clients on several threads at once.
//
// The program makes one context and hands it to its clients (app/sslcontext.h); a client without a
// context follows the same rules, only without shared sessions.
#pragma once

#include <mutex>
#include <string>

class SslContext {
 public:
  SslContext();
  ~SslContext();
  SslContext(const SslContext&) = delete;
  SslContext& operator=(const SslContext&) = delete;

  // False when libcurl could not make the share handle; such a context is not handed out.
  bool valid() const { return share_ != nullptr; }

  // Sets the TLS rules, and with a context its shared sessions, on a libcurl easy handle (CURL*).
  static void applyTo(void* curlHandle, const SslContext* context);

 private:
  static void lockShare(void* handle, int data, int access, void* self);
  static void unlockShare(void* handle, int data, void* self);

  void* share_ = nullptr;  // CURLSH*
  std::mutex lock_;
};

#ifdef ORVANE_TLS_TEST_AUTHORITY
// Test builds only (the definition is set on test targets): trusts the certificate authority in this
// PEM file besides the system's folder of authorities, so that tests can serve https with
// certificates they make. An empty path stops trusting it.
void sslTrustTestAuthority(const std::string& pemFile);
#endif
