#include "tests/support/fakeengine.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "app/enginebinding.h"

namespace orvane::test {
namespace {

std::atomic<FakeEngine*> gFake{nullptr};
constexpr int64_t kNoSelector = INT64_MIN + 1;

std::string fmt(int32_t v) { return std::to_string(v); }
std::string fmt(uint32_t v) { return std::to_string(v); }
std::string fmt(intptr_t v) { return v ? "ptr" : "0"; }
std::string fmt(void* v) { return v ? "ptr" : "0"; }
std::string fmt(const char16_t* v) {
  if (!v) return "null";
  std::string out = "\"";
  for (; *v; ++v) out += *v < 0x80 ? char(*v) : '?';
  return out + "\"";
}

FakeEngine* record(const char* name, const std::string& arguments) {
  FakeEngine* f = gFake;
  if (f) f->add(std::string(name) + "(" + arguments + ")");
  return f;
}

int32_t fake_QELFreeHandle(int32_t a0, int32_t a1) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1);
  const int64_t selector = int64_t(a1);
  FakeEngine* f = record("QELFreeHandle", o.str());
  return f ? f->intAnswer("QELFreeHandle", selector) : -1;
}

void fake_QELFreeObject(void* a0) {
  std::ostringstream o;
  o << fmt(a0);
  const int64_t selector = kNoSelector;
  FakeEngine* f = record("QELFreeObject", o.str());
  if (a0) std::free(a0);
}

int32_t fake_QELHandle() {
  std::ostringstream o;
  o << "";
  const int64_t selector = kNoSelector;
  FakeEngine* f = record("QELHandle", o.str());
  return f ? f->intAnswer("QELHandle", selector) : -1;
}

int32_t fake_QELDisplayHelpW(intptr_t a0, int32_t a1, const char16_t* a2, int32_t a3) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1) << ", " << fmt(a2) << ", " << fmt(a3);
  const int64_t selector = int64_t(a1);
  FakeEngine* f = record("QELDisplayHelpW", o.str());
  return f ? f->intAnswer("QELDisplayHelpW", selector) : -1;
}

int32_t fake_QELDisplayMessage(intptr_t a0, int32_t a1, int32_t a2) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1) << ", " << fmt(a2);
  const int64_t selector = int64_t(a1);
  FakeEngine* f = record("QELDisplayMessage", o.str());
  return f ? f->intAnswer("QELDisplayMessage", selector) : -1;
}

int32_t fake_QELDisplayHelp(intptr_t a0, int32_t a1, intptr_t a2, int32_t a3) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1) << ", " << fmt(a2) << ", " << fmt(a3);
  const int64_t selector = int64_t(a1);
  FakeEngine* f = record("QELDisplayHelp", o.str());
  return f ? f->intAnswer("QELDisplayHelp", selector) : -1;
}

char16_t* fake_QELGetCookies(const char16_t* a0) {
  std::ostringstream o;
  o << fmt(a0);
  const int64_t selector = kNoSelector;
  FakeEngine* f = record("QELGetCookies", o.str());
  const char16_t* t = f ? f->textAnswer("QELGetCookies", selector) : nullptr;
  if (!t) return nullptr;
  const size_t n = std::char_traits<char16_t>::length(t) + 1;
  auto* copy = static_cast<char16_t*>(std::malloc(n * sizeof(char16_t)));
  std::memcpy(copy, t, n * sizeof(char16_t));
  return copy;
}

int32_t fake_QELGetFlag(int32_t a0, int32_t a1, uint32_t a2) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1) << ", " << fmt(a2);
  const int64_t selector = int64_t(a1);
  FakeEngine* f = record("QELGetFlag", o.str());
  return f ? f->intAnswer("QELGetFlag", selector) : -1;
}

int32_t fake_QELGetFlag2(int32_t a0, uint32_t a1) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1);
  const int64_t selector = int64_t(a0);
  FakeEngine* f = record("QELGetFlag2", o.str());
  return f ? f->intAnswer("QELGetFlag2", selector) : -1;
}

int32_t fake_QELGetInteger4W() {
  std::ostringstream o;
  o << "";
  const int64_t selector = kNoSelector;
  FakeEngine* f = record("QELGetInteger4W", o.str());
  return f ? f->intAnswer("QELGetInteger4W", selector) : -1;
}

int32_t fake_QELGetInteger4EZW(int32_t a0, int32_t a1, const char16_t* a2) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1) << ", " << fmt(a2);
  const int64_t selector = int64_t(a1);
  FakeEngine* f = record("QELGetInteger4EZW", o.str());
  return f ? f->intAnswer("QELGetInteger4EZW", selector) : -1;
}

int32_t fake_QELGetInteger5W(int32_t a0, const char16_t* a1, int32_t* a2) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1) << ", " << "&";
  const int64_t selector = int64_t(a0);
  FakeEngine* f = record("QELGetInteger5W", o.str());
  const int32_t value = f ? f->intAnswer("QELGetInteger5W", selector) : -1;
  if (a2) *a2 = value;
  return a2 ? 0 : -1;
}

int32_t fake_QELGetInteger5EZW(int32_t a0, const char16_t* a1) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1);
  const int64_t selector = int64_t(a0);
  FakeEngine* f = record("QELGetInteger5EZW", o.str());
  return f ? f->intAnswer("QELGetInteger5EZW", selector) : -1;
}

int32_t fake_QELGetInteger() {
  std::ostringstream o;
  o << "";
  const int64_t selector = kNoSelector;
  FakeEngine* f = record("QELGetInteger", o.str());
  return f ? f->intAnswer("QELGetInteger", selector) : -1;
}

int32_t fake_QELGetIntegerEZ(int32_t a0, int32_t a1) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1);
  const int64_t selector = int64_t(a1);
  FakeEngine* f = record("QELGetIntegerEZ", o.str());
  return f ? f->intAnswer("QELGetIntegerEZ", selector) : -1;
}

int32_t fake_QELGetInteger2() {
  std::ostringstream o;
  o << "";
  const int64_t selector = kNoSelector;
  FakeEngine* f = record("QELGetInteger2", o.str());
  return f ? f->intAnswer("QELGetInteger2", selector) : -1;
}

int32_t fake_QELGetInteger2EZ(int32_t a0, int32_t a1, int32_t a2) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1) << ", " << fmt(a2);
  const int64_t selector = int64_t(a1);
  FakeEngine* f = record("QELGetInteger2EZ", o.str());
  return f ? f->intAnswer("QELGetInteger2EZ", selector) : -1;
}

int32_t fake_QELGetInteger3(int32_t a0, int32_t* a1) {
  std::ostringstream o;
  o << fmt(a0) << ", " << "&";
  const int64_t selector = int64_t(a0);
  FakeEngine* f = record("QELGetInteger3", o.str());
  const int32_t value = f ? f->intAnswer("QELGetInteger3", selector) : -1;
  if (a1) *a1 = value;
  return a1 ? 0 : -1;
}

int32_t fake_QELGetInteger3EZ(int32_t a0) {
  std::ostringstream o;
  o << fmt(a0);
  const int64_t selector = int64_t(a0);
  FakeEngine* f = record("QELGetInteger3EZ", o.str());
  return f ? f->intAnswer("QELGetInteger3EZ", selector) : -1;
}

int32_t fake_QELGetInteger6() {
  std::ostringstream o;
  o << "";
  const int64_t selector = kNoSelector;
  FakeEngine* f = record("QELGetInteger6", o.str());
  return f ? f->intAnswer("QELGetInteger6", selector) : -1;
}

int32_t fake_QELGetInteger6EZ() {
  std::ostringstream o;
  o << "";
  const int64_t selector = kNoSelector;
  FakeEngine* f = record("QELGetInteger6EZ", o.str());
  return f ? f->intAnswer("QELGetInteger6EZ", selector) : -1;
}

int32_t fake_QELGetInteger7() {
  std::ostringstream o;
  o << "";
  const int64_t selector = kNoSelector;
  FakeEngine* f = record("QELGetInteger7", o.str());
  return f ? f->intAnswer("QELGetInteger7", selector) : -1;
}

int32_t fake_QELGetInteger7EZ(int32_t a0, int32_t a1, int32_t a2, int32_t a3) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1) << ", " << fmt(a2) << ", " << fmt(a3);
  const int64_t selector = int64_t(a1);
  FakeEngine* f = record("QELGetInteger7EZ", o.str());
  return f ? f->intAnswer("QELGetInteger7EZ", selector) : -1;
}

int32_t fake_QELGetNewHandle(int32_t a0) {
  std::ostringstream o;
  o << fmt(a0);
  const int64_t selector = int64_t(a0);
  FakeEngine* f = record("QELGetNewHandle", o.str());
  return f ? f->intAnswer("QELGetNewHandle", selector) : -1;
}

int32_t fake_QELGetNumberOfHandles() {
  std::ostringstream o;
  o << "";
  const int64_t selector = kNoSelector;
  FakeEngine* f = record("QELGetNumberOfHandles", o.str());
  return f ? f->intAnswer("QELGetNumberOfHandles", selector) : -1;
}

const char16_t* fake_QELGetStringW(int32_t a0, int32_t a1) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1);
  const int64_t selector = int64_t(a1);
  FakeEngine* f = record("QELGetStringW", o.str());
  return f ? f->textAnswer("QELGetStringW", selector) : nullptr;
}

const char16_t* fake_QELGetString2W(int32_t a0, int32_t a1, int32_t a2) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1) << ", " << fmt(a2);
  const int64_t selector = int64_t(a1);
  FakeEngine* f = record("QELGetString2W", o.str());
  return f ? f->textAnswer("QELGetString2W", selector) : nullptr;
}

const char16_t* fake_QELGetString3W(int32_t a0) {
  std::ostringstream o;
  o << fmt(a0);
  const int64_t selector = int64_t(a0);
  FakeEngine* f = record("QELGetString3W", o.str());
  return f ? f->textAnswer("QELGetString3W", selector) : nullptr;
}

const char16_t* fake_QELGetString4W(int32_t a0, int32_t a1, int32_t a2, int32_t a3) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1) << ", " << fmt(a2) << ", " << fmt(a3);
  const int64_t selector = int64_t(a1);
  FakeEngine* f = record("QELGetString4W", o.str());
  return f ? f->textAnswer("QELGetString4W", selector) : nullptr;
}

const char16_t* fake_QELGetString5W(int32_t a0, const char16_t* a1) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1);
  const int64_t selector = int64_t(a0);
  FakeEngine* f = record("QELGetString5W", o.str());
  return f ? f->textAnswer("QELGetString5W", selector) : nullptr;
}

const char16_t* fake_QELGetString6W(int32_t a0, int32_t a1) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1);
  const int64_t selector = int64_t(a0);
  FakeEngine* f = record("QELGetString6W", o.str());
  return f ? f->textAnswer("QELGetString6W", selector) : nullptr;
}

const char16_t* fake_QELGetString8W(int32_t a0, int32_t a1, const char16_t* a2) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1) << ", " << fmt(a2);
  const int64_t selector = int64_t(a1);
  FakeEngine* f = record("QELGetString8W", o.str());
  return f ? f->textAnswer("QELGetString8W", selector) : nullptr;
}

const char16_t* fake_QELGetString9W() {
  std::ostringstream o;
  o << "";
  const int64_t selector = kNoSelector;
  FakeEngine* f = record("QELGetString9W", o.str());
  return f ? f->textAnswer("QELGetString9W", selector) : nullptr;
}

int32_t fake_QELHTMLConfiguration(intptr_t a0, int32_t a1, uint32_t a2) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1) << ", " << fmt(a2);
  const int64_t selector = int64_t(a2);
  FakeEngine* f = record("QELHTMLConfiguration", o.str());
  return f ? f->intAnswer("QELHTMLConfiguration", selector) : -1;
}

int32_t fake_QELOpenConfigurationEditor(intptr_t a0, int32_t a1, int32_t a2) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1) << ", " << fmt(a2);
  const int64_t selector = int64_t(a2);
  FakeEngine* f = record("QELOpenConfigurationEditor", o.str());
  return f ? f->intAnswer("QELOpenConfigurationEditor", selector) : -1;
}

int32_t fake_QELOpenZarerizuzOptions(intptr_t a0, int32_t a1, int32_t a2) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1) << ", " << fmt(a2);
  const int64_t selector = int64_t(a2);
  FakeEngine* f = record("QELOpenZarerizuzOptions", o.str());
  return f ? f->intAnswer("QELOpenZarerizuzOptions", selector) : -1;
}

int32_t fake_QELReadFromRegistry(int32_t a0, int32_t a1) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1);
  const int64_t selector = int64_t(a1);
  FakeEngine* f = record("QELReadFromRegistry", o.str());
  return f ? f->intAnswer("QELReadFromRegistry", selector) : -1;
}

int32_t fake_QELRunJob(intptr_t a0, int32_t a1, int32_t a2, int32_t a3) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1) << ", " << fmt(a2) << ", " << fmt(a3);
  const int64_t selector = int64_t(a2);
  FakeEngine* f = record("QELRunJob", o.str());
  return f ? f->intAnswer("QELRunJob", selector) : -1;
}

int32_t fake_QELSetCookie(const char16_t* a0, const char16_t* a1) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1);
  const int64_t selector = kNoSelector;
  FakeEngine* f = record("QELSetCookie", o.str());
  return f ? f->intAnswer("QELSetCookie", selector) : -1;
}

int32_t fake_QELSetFlag(int32_t a0, int32_t a1, uint32_t a2, int32_t a3) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1) << ", " << fmt(a2) << ", " << fmt(a3);
  const int64_t selector = int64_t(a1);
  FakeEngine* f = record("QELSetFlag", o.str());
  return f ? f->intAnswer("QELSetFlag", selector) : -1;
}

int32_t fake_QELSetFlag2(int32_t a0, uint32_t a1, int32_t a2) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1) << ", " << fmt(a2);
  const int64_t selector = int64_t(a0);
  FakeEngine* f = record("QELSetFlag2", o.str());
  return f ? f->intAnswer("QELSetFlag2", selector) : -1;
}

int32_t fake_QELSetFlag6(int32_t a0, int32_t a1, uint32_t a2, int32_t a3) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1) << ", " << fmt(a2) << ", " << fmt(a3);
  const int64_t selector = int64_t(a0);
  FakeEngine* f = record("QELSetFlag6", o.str());
  return f ? f->intAnswer("QELSetFlag6", selector) : -1;
}

int32_t fake_QELSetInteger(int32_t a0, int32_t a1, int32_t a2) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1) << ", " << fmt(a2);
  const int64_t selector = int64_t(a1);
  FakeEngine* f = record("QELSetInteger", o.str());
  return f ? f->intAnswer("QELSetInteger", selector) : -1;
}

int32_t fake_QELSetInteger2(int32_t a0, int32_t a1, int32_t a2, int32_t a3) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1) << ", " << fmt(a2) << ", " << fmt(a3);
  const int64_t selector = int64_t(a1);
  FakeEngine* f = record("QELSetInteger2", o.str());
  return f ? f->intAnswer("QELSetInteger2", selector) : -1;
}

int32_t fake_QELSetInteger3(int32_t a0, int32_t a1) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1);
  const int64_t selector = int64_t(a0);
  FakeEngine* f = record("QELSetInteger3", o.str());
  return f ? f->intAnswer("QELSetInteger3", selector) : -1;
}

int32_t fake_QELSetInteger4W(int32_t a0, int32_t a1, const char16_t* a2, int32_t a3) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1) << ", " << fmt(a2) << ", " << fmt(a3);
  const int64_t selector = int64_t(a1);
  FakeEngine* f = record("QELSetInteger4W", o.str());
  return f ? f->intAnswer("QELSetInteger4W", selector) : -1;
}

int32_t fake_QELSetInteger6() {
  std::ostringstream o;
  o << "";
  const int64_t selector = kNoSelector;
  FakeEngine* f = record("QELSetInteger6", o.str());
  return f ? f->intAnswer("QELSetInteger6", selector) : -1;
}

int32_t fake_QELSetPointer(int32_t a0, intptr_t a1) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1);
  const int64_t selector = int64_t(a0);
  FakeEngine* f = record("QELSetPointer", o.str());
  return f ? f->intAnswer("QELSetPointer", selector) : -1;
}

int32_t fake_QELSetStringW(int32_t a0, int32_t a1, const char16_t* a2) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1) << ", " << fmt(a2);
  const int64_t selector = int64_t(a1);
  FakeEngine* f = record("QELSetStringW", o.str());
  return f ? f->intAnswer("QELSetStringW", selector) : -1;
}

int32_t fake_QELSetString2W() {
  std::ostringstream o;
  o << "";
  const int64_t selector = kNoSelector;
  FakeEngine* f = record("QELSetString2W", o.str());
  return f ? f->intAnswer("QELSetString2W", selector) : -1;
}

int32_t fake_QELSetString3W(int32_t a0, const char16_t* a1) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1);
  const int64_t selector = int64_t(a0);
  FakeEngine* f = record("QELSetString3W", o.str());
  return f ? f->intAnswer("QELSetString3W", selector) : -1;
}

int32_t fake_QELSetString7W(int32_t a0, int32_t a1, const char16_t* a2) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1) << ", " << fmt(a2);
  const int64_t selector = int64_t(a0);
  FakeEngine* f = record("QELSetString7W", o.str());
  return f ? f->intAnswer("QELSetString7W", selector) : -1;
}

int32_t fake_QELSetString8W() {
  std::ostringstream o;
  o << "";
  const int64_t selector = kNoSelector;
  FakeEngine* f = record("QELSetString8W", o.str());
  return f ? f->intAnswer("QELSetString8W", selector) : -1;
}

int32_t fake_QELSpellCheck() {
  std::ostringstream o;
  o << "";
  const int64_t selector = kNoSelector;
  FakeEngine* f = record("QELSpellCheck", o.str());
  return f ? f->intAnswer("QELSpellCheck", selector) : -1;
}

int32_t fake_QELSpellCheck2() {
  std::ostringstream o;
  o << "";
  const int64_t selector = kNoSelector;
  FakeEngine* f = record("QELSpellCheck2", o.str());
  return f ? f->intAnswer("QELSpellCheck2", selector) : -1;
}

int32_t fake_QELSpellCheckW(int32_t a0) {
  std::ostringstream o;
  o << fmt(a0);
  const int64_t selector = int64_t(a0);
  FakeEngine* f = record("QELSpellCheckW", o.str());
  return f ? f->intAnswer("QELSpellCheckW", selector) : -1;
}

int32_t fake_QELSpellCheck2W() {
  std::ostringstream o;
  o << "";
  const int64_t selector = kNoSelector;
  FakeEngine* f = record("QELSpellCheck2W", o.str());
  return f ? f->intAnswer("QELSpellCheck2W", selector) : -1;
}

int32_t fake_QELSpellCheck3W() {
  std::ostringstream o;
  o << "";
  const int64_t selector = kNoSelector;
  FakeEngine* f = record("QELSpellCheck3W", o.str());
  return f ? f->intAnswer("QELSpellCheck3W", selector) : -1;
}

int32_t fake_QELWriteToRegistry(intptr_t a0, int32_t a1, int32_t a2) {
  std::ostringstream o;
  o << fmt(a0) << ", " << fmt(a1) << ", " << fmt(a2);
  const int64_t selector = int64_t(a1);
  FakeEngine* f = record("QELWriteToRegistry", o.str());
  return f ? f->intAnswer("QELWriteToRegistry", selector) : -1;
}

}  // namespace

FakeEngine::FakeEngine() {
  gFake = this;
  QEL.QELFreeHandle = &fake_QELFreeHandle;
  QEL.QELFreeObject = &fake_QELFreeObject;
  QEL.QELHandle = &fake_QELHandle;
  QEL.QELDisplayHelpW = &fake_QELDisplayHelpW;
  QEL.QELDisplayMessage = &fake_QELDisplayMessage;
  QEL.QELDisplayHelp = &fake_QELDisplayHelp;
  QEL.QELGetCookies = &fake_QELGetCookies;
  QEL.QELGetFlag = &fake_QELGetFlag;
  QEL.QELGetFlag2 = &fake_QELGetFlag2;
  QEL.QELGetInteger4W = &fake_QELGetInteger4W;
  QEL.QELGetInteger4EZW = &fake_QELGetInteger4EZW;
  QEL.QELGetInteger5W = &fake_QELGetInteger5W;
  QEL.QELGetInteger5EZW = &fake_QELGetInteger5EZW;
  QEL.QELGetInteger = &fake_QELGetInteger;
  QEL.QELGetIntegerEZ = &fake_QELGetIntegerEZ;
  QEL.QELGetInteger2 = &fake_QELGetInteger2;
  QEL.QELGetInteger2EZ = &fake_QELGetInteger2EZ;
  QEL.QELGetInteger3 = &fake_QELGetInteger3;
  QEL.QELGetInteger3EZ = &fake_QELGetInteger3EZ;
  QEL.QELGetInteger6 = &fake_QELGetInteger6;
  QEL.QELGetInteger6EZ = &fake_QELGetInteger6EZ;
  QEL.QELGetInteger7 = &fake_QELGetInteger7;
  QEL.QELGetInteger7EZ = &fake_QELGetInteger7EZ;
  QEL.QELGetNewHandle = &fake_QELGetNewHandle;
  QEL.QELGetNumberOfHandles = &fake_QELGetNumberOfHandles;
  QEL.QELGetStringW = &fake_QELGetStringW;
  QEL.QELGetString2W = &fake_QELGetString2W;
  QEL.QELGetString3W = &fake_QELGetString3W;
  QEL.QELGetString4W = &fake_QELGetString4W;
  QEL.QELGetString5W = &fake_QELGetString5W;
  QEL.QELGetString6W = &fake_QELGetString6W;
  QEL.QELGetString8W = &fake_QELGetString8W;
  QEL.QELGetString9W = &fake_QELGetString9W;
  QEL.QELHTMLConfiguration = &fake_QELHTMLConfiguration;
  QEL.QELOpenConfigurationEditor = &fake_QELOpenConfigurationEditor;
  QEL.QELOpenZarerizuzOptions = &fake_QELOpenZarerizuzOptions;
  QEL.QELReadFromRegistry = &fake_QELReadFromRegistry;
  QEL.QELRunJob = &fake_QELRunJob;
  QEL.QELSetCookie = &fake_QELSetCookie;
  QEL.QELSetFlag = &fake_QELSetFlag;
  QEL.QELSetFlag2 = &fake_QELSetFlag2;
  QEL.QELSetFlag6 = &fake_QELSetFlag6;
  QEL.QELSetInteger = &fake_QELSetInteger;
  QEL.QELSetInteger2 = &fake_QELSetInteger2;
  QEL.QELSetInteger3 = &fake_QELSetInteger3;
  QEL.QELSetInteger4W = &fake_QELSetInteger4W;
  QEL.QELSetInteger6 = &fake_QELSetInteger6;
  QEL.QELSetPointer = &fake_QELSetPointer;
  QEL.QELSetStringW = &fake_QELSetStringW;
  QEL.QELSetString2W = &fake_QELSetString2W;
  QEL.QELSetString3W = &fake_QELSetString3W;
  QEL.QELSetString7W = &fake_QELSetString7W;
  QEL.QELSetString8W = &fake_QELSetString8W;
  QEL.QELSpellCheck = &fake_QELSpellCheck;
  QEL.QELSpellCheck2 = &fake_QELSpellCheck2;
  QEL.QELSpellCheckW = &fake_QELSpellCheckW;
  QEL.QELSpellCheck2W = &fake_QELSpellCheck2W;
  QEL.QELSpellCheck3W = &fake_QELSpellCheck3W;
  QEL.QELWriteToRegistry = &fake_QELWriteToRegistry;
}

FakeEngine::~FakeEngine() {
  clearEngineEntryPoints();
  gFake = nullptr;
}

void FakeEngine::answer(const std::string& name, int64_t selector, int32_t value) {
  std::lock_guard<std::mutex> guard(lock_);
  answers_[{name, selector}].ints.push_back(value);
}

void FakeEngine::forgetAnswers(const std::string& name, int64_t selector) {
  std::lock_guard<std::mutex> guard(lock_);
  answers_.erase({name, selector});
}

void FakeEngine::answerText(const std::string& name, int64_t selector, const std::u16string& text) {
  std::lock_guard<std::mutex> guard(lock_);
  arena_.push_back(text);
  answers_[{name, selector}].texts.push_back(arena_.back().c_str());
}

void FakeEngine::answerNullText(const std::string& name, int64_t selector) {
  std::lock_guard<std::mutex> guard(lock_);
  answers_[{name, selector}].texts.push_back(nullptr);
}

std::vector<std::string> FakeEngine::calls() const {
  std::lock_guard<std::mutex> guard(lock_);
  return calls_;
}

std::vector<std::string> FakeEngine::callsOf(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const std::string& c : calls())
    if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
  return out;
}

void FakeEngine::clearCalls() {
  std::lock_guard<std::mutex> guard(lock_);
  calls_.clear();
}

void FakeEngine::add(const std::string& line) {
  std::lock_guard<std::mutex> guard(lock_);
  calls_.push_back(line);
}

FakeEngine::Answer* FakeEngine::find(const std::string& name, int64_t selector) {
  auto it = answers_.find({name, selector});
  if (it == answers_.end()) it = answers_.find({name, kAny});
  return it == answers_.end() ? nullptr : &it->second;
}

int32_t FakeEngine::intAnswer(const std::string& name, int64_t selector) {
  std::lock_guard<std::mutex> guard(lock_);
  Answer* a = find(name, selector);
  if (!a || a->ints.empty()) return -1;
  const int32_t value = a->ints.front();
  if (a->ints.size() > 1) a->ints.pop_front();
  return value;
}

const char16_t* FakeEngine::textAnswer(const std::string& name, int64_t selector) {
  std::lock_guard<std::mutex> guard(lock_);
  Answer* a = find(name, selector);
  if (!a || a->texts.empty()) return nullptr;
  const char16_t* value = a->texts.front();
  if (a->texts.size() > 1) a->texts.pop_front();
  return value;
}

}  // namespace orvane::test
