#include "batch/jobengine.h"

#include "app/enginebinding.h"

namespace {

template <class Fn, class... Args>
int32_t callOrFail(Fn fn, Args... args) {
  return fn ? fn(args...) : -1;
}

}  // namespace

int32_t jobEngineLoadOptionsFile(const char16_t* path) {
  int32_t handle = callOrFail(QEL.QELGetNewHandle, 33);
  if (handle < 0) return -1;
  callOrFail(QEL.QELSetStringW, handle, 7091, u"QELBatchWizard");
  callOrFail(QEL.QELReadFromRegistry, handle, 0);
  if (callOrFail(QEL.QELSetStringW, handle, 7115, path ? path : u"") < 0 ||
      callOrFail(QEL.QELHTMLConfiguration, intptr_t(0), handle, 1u) < 0) {
    jobEngineFreeHandle(handle);
    return -1;
  }
  return handle;
}

void jobEngineFreeHandle(int32_t handle) {
  if (handle >= 0) callOrFail(QEL.QELFreeHandle, handle, 0);
}

void jobEngineSetFlag1041(int32_t handle, uint32_t mask, bool on) {
  callOrFail(QEL.QELSetFlag, handle, 1041, mask, on ? 1 : 0);
}

void jobEngineStartLinkQueue() { callOrFail(QEL.QELSetInteger3, 16006, 1); }

int32_t jobEngineLinkCheckerBusy() { return callOrFail(QEL.QELGetInteger3EZ, 16002); }

int32_t jobEngineLinkCheckerCount(int32_t key) {
  int32_t value = 0;
  if (callOrFail(QEL.QELGetInteger3, key, &value) < 0) return -1;
  return value;
}

void jobEngineAbortLinkChecker() { callOrFail(QEL.QELSetFlag2, 26000, 1u, 1); }

void jobEngineSetLinkCheckWait(int32_t handle) { callOrFail(QEL.QELSetInteger, handle, 4004, 10); }

int32_t JobScriptEngine::getIntegerEZ(int32_t handle, int32_t id) {
  return callOrFail(QEL.QELGetIntegerEZ, handle, id);
}

std::u16string JobScriptEngine::getStringW(int32_t handle, int32_t id) {
  const char16_t* text = QEL.QELGetStringW ? QEL.QELGetStringW(handle, id) : nullptr;
  return text ? std::u16string(text) : std::u16string();
}

int32_t JobScriptEngine::setCookie(const char16_t* cookie, const char16_t* address) {
  return callOrFail(QEL.QELSetCookie, cookie, address);
}

int32_t JobScriptEngine::getInteger5W(int32_t key, const std::u16string& text, int32_t* out) {
  if (!QEL.QELGetInteger5W) {
    if (out) *out = 0;
    return -1;
  }
  return QEL.QELGetInteger5W(key, text.c_str(), out);
}

int32_t JobScriptEngine::getFlag(int32_t handle, int32_t flag, int32_t reserved) {
  return callOrFail(QEL.QELGetFlag, handle, flag, static_cast<uint32_t>(reserved));
}

ScriptEngine& jobScriptEngine() {
  static JobScriptEngine engine;
  return engine;
}
