#include "app/enginecalls.h"

#include <QApplication>
#include <QWidget>

#include "app/appservices.h"
#include "app/editorapplication.h"
#include "app/enginebinding.h"
#include "app/messagebox.h"
#include "app/productfacts.h"
#include "app/runtimestate.h"

namespace {

struct FailureText {
  int bit;
  const char16_t* content;
  const char16_t* caption;
};

const FailureText kFailureTexts[] = {
    {engine_failure::kConfigurationFile, nullptr, u"Orvane: Error Opening Configuration File"},
    {engine_failure::kConfigurationEditor, u"The Configuration Editor could not be opened.",
     u"Orvane: Error Opening Configuration Editor"},
    {engine_failure::kGetNewHandle, u"QELGetNewHandle() or GetNewHandle() failed.", u"Orvane: QELGetNewHandle() Failed"},
    {engine_failure::kSetInteger, u"QELSetInteger() failed.", u"Orvane: QELSetInteger() Failed"},
    {engine_failure::kRunJob, u"QELRunJob() failed.", u"Orvane: QELRunJob() Failed"},
    {engine_failure::kFreeHandle, u"QELFreeHandle() failed.", u"Orvane: QELFreeHandle() Failed"},
    {engine_failure::kSetStringW, u"QELSetStringW() failed.", u"Orvane: QELSetStringW() Failed"},
    {engine_failure::kGetFlag, u"QELGetFlag() failed.", u"Orvane: QELGetFlag() Failed"},
    {engine_failure::kSetFlag, u"QELSetFlag() failed.", u"Orvane: QELSetFlag() Failed"},
    {engine_failure::kSetString3W, u"QELSetString3() failed.", u"Orvane: QELSetString3() Failed"},
};

// The file name of the editor configuration (7000), made when there is no editor job handle yet.
StrStoreW configurationFileName() {
  EditorApplication* app = editorApplication;
  int32_t handle = -1;
  if (app && app->engineState) handle = RuntimeState::editorJobHandleOrNew(app->engineState);
  const char16_t* name = QEL.QELGetStringW ? QEL.QELGetStringW(handle, qel::kStrConfigurationFile) : nullptr;
  return StrStoreW(name ? name : u"");
}

}  // namespace

void reportEngineFailure(int bits, int32_t handle) {
  MessageBoxRequest request;
  request.flags = MessageBoxRequest::kLinks;
  request.defaultButton = -1;
  request.inputType = MessageBoxRequest::kInputNone;
  StrStoreW footer(u"Please <a href=\"");
  footer += product::kContactPage;
  footer += u"?s=Bug/Need+Assistance\">contact ";
  footer += product::kMakerName;
  footer += u"</a> if you believe that you've found a bug or need assistance.";
  request.setFooterInfo(footer.c_str(), 0);

  StrStoreW content(0, size_t(0));
  const char16_t* caption = nullptr;
  for (const FailureText& f : kFailureTexts) {
    if (!(bits & f.bit)) continue;
    caption = f.caption;
    if (f.bit == engine_failure::kConfigurationFile) {
      content.setString(u"There was an error opening the configuration file \"");
      content += configurationFileName();
      content += u"\". The configuration could not be loaded.\n\nIf Orvane was trying to load the default configuration "
                 u"file (for example, at startup) then it may have tried to load an incorrect or missing configuration "
                 u"file.\n\nMake sure that the configuration file (with a full path) is specified in the 'Config File' "
                 u"page of the Zarerizuz Engine Options.";
    } else {
      content.setString(f.content);
    }
    if (f.bit == engine_failure::kRunJob && handle >= 0 && QEL.QELGetStringW) {
      const char16_t* detail = QEL.QELGetStringW(handle, qel::kJobFailureDetail);
      if (detail && *detail) {
        content += u"\n\n";
        content += detail;
      }
    }
  }
  if (content.isEmpty()) return;
  MainWindowServices* window = mainWindowServices();
  if (window && window->mainWindowExists() && window->isMainWindowActive())
    window->showMessage(content.c_str(), caption, 1, nullptr, &request);
  else
    showMessageBox(QApplication::activeWindow(), content.c_str(), caption, mb::kErrorBox,
                   u"Function failure.", &request);
}

namespace {

// A call of an entry point that is not bound fails like the engine would.
template <class Fn, class... Args>
int32_t callOrFail(Fn fn, Args... args) {
  return fn ? fn(args...) : -1;
}

int32_t reported(int32_t result, int bit) {
  if (result < 0) reportEngineFailure(bit, -1);
  return result;
}

}  // namespace

int32_t engineFreeHandle(int32_t handle, int32_t mode) {
  if (handle < 0) return 0;
  return reported(callOrFail(QEL.QELFreeHandle, handle, mode), engine_failure::kFreeHandle);
}

int32_t engineFreeHandleAndReset(int32_t& handle, int32_t mode) {
  if (handle < 0) return 0;
  const int32_t result = engineFreeHandle(handle, mode);
  handle = -1;
  return result;
}

int32_t engineGetFlag(int32_t handle, int32_t set, uint32_t mask) {
  return reported(callOrFail(QEL.QELGetFlag, handle, set, mask), engine_failure::kGetFlag);
}

int32_t engineGetNewHandle(int32_t kind) {
  const int32_t handle = reported(callOrFail(QEL.QELGetNewHandle, kind), engine_failure::kGetNewHandle);
  return handle < 0 ? -1 : handle;
}

int32_t engineRunJob(QWidget* owner, int32_t configuration, int32_t handle, int32_t extra) {
  const int32_t result =
      callOrFail(QEL.QELRunJob, reinterpret_cast<intptr_t>(owner), configuration, handle, extra);
  if (result < 0 && result != qel::kRunCancelled && result != qel::kRunStopped)
    reportEngineFailure(engine_failure::kRunJob, handle);
  return result;
}

void engineSetFileCodePage(int32_t handle, int32_t codePage) {
  if (handle < 0 || !QEL.QELSetInteger) return;
  QEL.QELSetInteger(handle, qel::kJobCodePage, codePage < 0 ? -1 : codePage);
}

int32_t engineSetInteger(int32_t handle, int32_t key, int32_t value) {
  return reported(callOrFail(QEL.QELSetInteger, handle, key, value), engine_failure::kSetInteger);
}

int32_t engineSetStringW(int32_t handle, int32_t key, const char16_t* text) {
  return reported(callOrFail(QEL.QELSetStringW, handle, key, text), engine_failure::kSetStringW);
}

int32_t engineSetString3W(int32_t key, const char16_t* text) {
  return reported(callOrFail(QEL.QELSetString3W, key, text), engine_failure::kSetString3W);
}

int32_t engineSetFlag(int32_t handle, int32_t set, uint32_t mask, int32_t on) {
  return reported(callOrFail(QEL.QELSetFlag, handle, set, mask, on), engine_failure::kSetFlag);
}
