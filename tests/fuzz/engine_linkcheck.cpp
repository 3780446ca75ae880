// Fuzz target for the link checker's handling of outside texts: a queued address (checked as offline
// mode checks it, so only file: addresses touch anything), a user agent, a response's header block as
// a server sends it, and a redirect's Location. No crash, no hang, and bounded answers: texts of a few
// hundred units, a status from 1 to 4, redirects only to http or https addresses with a host.
//
// The input is cut at NUL bytes into the address, the user agent, the header block and the Location;
// the first byte of the address chooses a DNS check when it is odd.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QUrl>

#include "linkcheck.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qelengine;
  const QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)).split('\0');
  const QByteArray address = parts.value(0);
  const bool dns = !address.isEmpty() && (static_cast<uint8_t>(address[0]) & 1);

  const AddressResult r = checkWithoutNetwork(QString::fromUtf8(address), dns, QString::fromUtf8(parts.value(1)));
  check(r.status >= 1 && r.status <= 4);
  check(r.statusText.size() <= 310 && r.detail.size() <= 2 * 310 + 16);

  const ResponseHeaders h = readResponseHeaders(parts.value(2));
  check(h.code == 0 || (h.code >= 100 && h.code <= 999));
  check(h.reason.size() <= 310 && h.contentType.size() <= 310 && h.location.size() <= 8192);
  for (QChar c : h.reason + h.contentType) check(c.unicode() >= 0x20 && c.unicode() != 0x7f);

  if (const std::optional<QUrl> next = redirectTarget(QUrl(QStringLiteral("https://example.com/a/b?c")), QString::fromUtf8(parts.value(3)))) {
    const QString scheme = next->scheme();
    check(scheme == QLatin1String("http") || scheme == QLatin1String("https"));
    check(!next->host().isEmpty());
  }
  return 0;
}
