// Fuzz target for the registry store's reader and writer: any bytes read as a store file without a
// crash, and what the writer makes of them is a store that reads back whole (nothing dropped) and is
// written again to the very same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string once = orvane::platform::rewriteRegistryStoreText(bytes);
  bool damaged = false;
  const std::string twice = orvane::platform::rewriteRegistryStoreText(once, &damaged);
  if (damaged || twice != once) std::abort();
  return 0;
}
