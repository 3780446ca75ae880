// Fuzz target for typed settings values and proxy texts. The first line is stored in the settings
// store (in a temporary folder) as a text, an integer and binary data, and every typed read of the
// settings code takes each of them without raising. The second line is an address; the third a
// proxy list ("http=host:port;host:port"); the fourth to seventh the proxy variables of the
// environment (http_proxy, https_proxy, all_proxy, no_proxy): a proxy picked for the address has a
// host.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/httpdefaults.h"
#include "core/registrykeychain.h"
#include "fuzzinput.h"
#include "platform/utf8text.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void useTemporaryConfigFolder() {
  static const bool done = [] {
    char folder[] = "/tmp/orvane-fuzz-settings-XXXXXX";
    if (const char* made = mkdtemp(folder)) {
      setenv("XDG_CONFIG_HOME", made, 1);
      setenv("XDG_CONFIG_DIRS", made, 1);
    }
    return true;
  }();
  (void)done;
}

// The port is the text's number as written (the client refuses one it cannot use).
void checkProxy(const ProxySetting& p, bool picked) {
  if (!picked) return;
  check(p.host && p.host->length > 0);
}

void typedReads(const std::u16string& text) {
  {
    Registry registry;
    if (!registry.openKey(u"Software\\Fuzz", true)) return;
    registry.writeString(u"text", text);
    int32_t number = 0;
    for (size_t i = 0; i < text.size() && i < 2; ++i) number = (number << 16) | text[i];
    registry.writeInteger(u"integer", number);
    std::string bytes;
    for (char16_t c : text) bytes.push_back(char(c & 0xFF));
    registry.writeBinaryData(u"binary", bytes);
  }
  RegistryKeyChain chain(false);
  check(chain.openKey(u"Software\\Fuzz", false));
  for (const char16_t* name : {u"text", u"integer", u"binary", u"missing"}) {
    bool b = false;
    chain.readBool(name, &b);
    int i = 7;
    chain.readInteger(name, i, 0);
    chain.readIntegerField(name, &i, 0);
    int64_t wide = 0;
    chain.readIntegerEx(name, &wide, 0);
    StrStoreW s(0, size_t(0));
    chain.readString(name, &s, 0);
    char16_t buffer[8];
    buffer[7] = u'x';
    chain.readStringToBuffer(name, buffer, 8, 0);
    check(buffer[7] == 0);
    chain.holdsUnreadableValue(name, true);
    chain.holdsUnreadableValue(name, false);
  }
}

void setOrUnset(const char* name, const std::u16string& value) {
  if (value.empty()) {
    unsetenv(name);
  } else if (auto utf8 = orvane::platform::utf16ToUtf8(value); utf8 && utf8->find('\0') == std::string::npos) {
    setenv(name, utf8->c_str(), 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  useTemporaryConfigFolder();
  std::vector<std::u16string> lines = fuzzinput::lines(data, size);
  lines.resize(std::max<size_t>(lines.size(), 7));
  for (std::u16string& line : lines) {
    const size_t z = line.find(char16_t(0));
    if (z != std::u16string::npos) line.resize(z);
  }
  typedReads(lines[0]);

  const StrStoreW url(lines[1]), list(lines[2]);
  {
    ProxySetting p;
    checkProxy(p, parseHostPort(p, lines[2].c_str()));
  }
  for (const char16_t* scheme : {u"http", u"https", u"ftp", u""}) {
    ProxySetting p;
    checkProxy(p, pickSchemeEntry(p, list, scheme));
  }
  {
    ProxySetting p;
    checkProxy(p, pickProxyForUrl(p, list, url));
  }
  setOrUnset("http_proxy", lines[3]);
  setOrUnset("https_proxy", lines[4]);
  setOrUnset("all_proxy", lines[5]);
  setOrUnset("no_proxy", lines[6]);
  StrStoreW system(0, size_t(0));
  systemProxyServerText(system);
  {
    ProxySetting p;
    checkProxy(p, pickProxyForUrl(p, system, url));
  }
  isExemptFromSystemProxy(url);
  return 0;
}
