#include "core/ansicodepage.h"

#include <unicode/ucnv.h>

#include <memory>
#include <mutex>

namespace {
std::mutex g_lock;
std::string g_name = "windows-1252";

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

ConverterPtr openAnsi() {
  std::string name;
  {
    std::lock_guard<std::mutex> g(g_lock);
    name = g_name;
  }
  UErrorCode err = U_ZERO_ERROR;
  ConverterPtr c(ucnv_open(name.c_str(), &err));
  if (U_FAILURE(err)) return nullptr;
  return c;
}
}  // namespace

std::string ansiCodePageName() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_name;
}

bool setAnsiCodePageName(const std::string& icuName) {
  UErrorCode err = U_ZERO_ERROR;
  UConverter* c = ucnv_open(icuName.c_str(), &err);
  if (U_FAILURE(err) || !c) return false;
  ucnv_close(c);
  std::lock_guard<std::mutex> g(g_lock);
  g_name = icuName;
  return true;
}

std::u16string ansiToUtf16(std::string_view bytes) {
  std::u16string out;
  if (bytes.empty()) return out;
  ConverterPtr c = openAnsi();
  if (!c) return out;
  // A single-byte code page never yields more units than bytes; leave room for multi-byte ones.
  out.resize(bytes.size() * 2 + 2);
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(c.get(), out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                            static_cast<int32_t>(bytes.size()), &err);
  if (U_FAILURE(err)) return std::u16string();
  out.resize(static_cast<size_t>(n));
  return out;
}

std::string utf16ToAnsi(std::u16string_view text, bool* lossy) {
  if (lossy) *lossy = false;
  std::string out;
  if (text.empty()) return out;
  ConverterPtr c = openAnsi();
  if (!c) return out;
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setSubstChars(c.get(), "?", 1, &err);
  err = U_ZERO_ERROR;
  out.resize(text.size() * 4 + 4);
  int32_t n = ucnv_fromUChars(c.get(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                              static_cast<int32_t>(text.size()), &err);
  if (U_FAILURE(err)) return std::string();
  out.resize(static_cast<size_t>(n));
  if (lossy) {
    // Round-trip check: a substituted character does not convert back to itself.
    *lossy = ansiToUtf16(out) != text;
  }
  return out;
}
