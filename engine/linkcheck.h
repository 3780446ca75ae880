// The link checker: checks the program queues (17009 addresses, 17018 host names), released to the
// workers one by one, run on the engine's own threads while a kind-7 job has started the checker; the
// per-address results the program reads back (25003, 25007, 25017, 24000, 24001, 24004); the counters
// of the current span (16001, 16012) and of the work left (16002); stop, force, cache reset and the join
// at unload. Progress goes to the instance channels of the runs that named one (notify.h).
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <optional>

#include "options.h"

namespace qelengine {

// What a run uses, taken from the configuration and the link-checker settings file when it starts.
struct LinkCheckSettings {
  int32_t proxyMode = 4;  // 4 the environment's proxy, 3 the engine's proxy strings, 0 none
  QString proxyHost, proxyPort, proxyUser, proxyPassword;
  bool offline = false;
  int32_t timeoutSeconds = 30;  // 1-300
  int32_t workers = 4;          // 1-32
  QStringList excludedPrefixes;

  // `settingsFile` is the link-checker settings file ("[limits]", "[excluded prefixes]"); may be empty.
  static LinkCheckSettings from(const Options& options, const QString& settingsFile);
};

struct AddressResult {
  int32_t status = 1;  // 1 not checked, 2 OK, 3 bad, 4 warning
  QString statusText;
  QString detail;
  QString contentType;
  int32_t size = -1;
  int32_t responseMs = -1;
  bool final = false;  // not fetched again until the cache is reset
  bool hostUnresolved = false;  // the address's own host name did not resolve (no lookup answered it)
};

// For the test build: trust the certificate authority in the file that QEL_TEST_AUTHORITY_FILE names
// (instead of the system's), so tests can serve https with certificates they make.
void trustTestAuthorityFromEnvironment();

// The checker's handling of outside texts, also used by the fuzz target.
struct ResponseHeaders {
  long code = 0;  // 0 when the status line holds no three-digit code
  QString reason;
  QString contentType;
  QString location;
  bool tooLarge = false;
};
// A response's header block ("\n" between lines) as the checker reads it, size limit included.
ResponseHeaders readResponseHeaders(const QByteArray& block);
// Where a redirect leads: an http or https address with a host, else none.
std::optional<QUrl> redirectTarget(const QUrl& from, const QString& location);
// A check as it goes in offline mode: only file: addresses are looked at.
AddressResult checkWithoutNetwork(const QString& address, bool dnsOnly, const QString& userAgent);

// Ids of the per-check texts (QELSetString7W) and flags (QELSetFlag6).
class LinkChecker {
 public:
  static LinkChecker& instance();

  // A new check of an address (or, for `dnsOnly`, of a host name); its id, -1 while shutting down.
  int32_t queue(const QString& address, bool dnsOnly);
  // 28000-28004 for a queued check; false for an unknown id or key. A null text is kept as "none".
  bool setText(int32_t id, int32_t key, const std::optional<QString>& text);
  // 39000: 0x2000000 makes it a DNS check; clearing 0x800 releases it to the workers.
  bool setFlag(int32_t id, uint32_t mask, bool on);

  // A kind-7 run: starts the checker when idle (else the running one goes on with these settings
  // unchanged), registers the instance channel (when given) for progress and the final "101", and takes
  // the job handle, freed when the checker goes idle. 0, or -20 while shutting down.
  int32_t start(const LinkCheckSettings& settings, std::optional<int32_t> instanceChannel, int32_t jobHandle);

  int32_t busy();        // 16002: checks running and released checks waiting, while the checker runs
  int32_t spanTotal();   // 16001
  int32_t spanDone();    // 16012
  void newSpan();        // 4016 = 0
  void resetCache();     // 16001 = 0: forget every result (running checks still report)
  void stop();           // 26000 0x1 or 0x40 set
  // Aborts everything, joins every thread and forgets everything (QELFreeHandle(0, 1)).
  void shutdown();

  // The answer for an address; a page that answered OK is a warning "Anchor not found" when the
  // engine validated it and it lacks the address's fragment.
  std::optional<AddressResult> result(const QString& address);
  // A local link's status from a validation, under its resolved address.
  void recordLocal(const QString& address, int32_t status, const QString& statusText);

 private:
  // The stored answer for an address (or its host's), as the checker gave it.
  std::optional<AddressResult> lookup(const QString& address);
  LinkChecker() = default;
  struct State;
  State& state();
  void worker();
};

}  // namespace qelengine
