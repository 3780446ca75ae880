#include "editor/mainenginecalls.h"

#include <QWidget>

#include "app/editorapplication.h"
#include "app/enginebinding.h"
#include "app/runtimestate.h"

namespace {

intptr_t ownerHandle(QWidget* window) { return reinterpret_cast<intptr_t>(window); }

}  // namespace

int32_t engineWindowToken(QWidget* window) {
  if (!window) return 0;
  // X11 window ids are 32-bit; the engine keeps the token only to hand it back.
  return static_cast<int32_t>(static_cast<uint32_t>(window->winId()));
}

int32_t editorEngineHandle() {
  RuntimeState* state = editorApplication ? editorApplication->engineState : nullptr;
  if (!state) return -1;
  return RuntimeState::editorJobHandleOrNew(state);
}

void engineSetApplicationWindow(QWidget* window) {
  if (QEL.QELSetInteger3) QEL.QELSetInteger3(qel::kEngAppWindow, engineWindowToken(window));
}

void engineForgetLinkCheckCache() {
  if (QEL.QELSetInteger3) QEL.QELSetInteger3(qel::kEngLinksTotal, 0);
}

int32_t engineResultCount(int32_t resultHandle, int32_t key) {
  return QEL.QELGetIntegerEZ ? QEL.QELGetIntegerEZ(resultHandle, key) : -1;
}

const char16_t* engineWebAddressForPath(const char16_t* path) {
  return QEL.QELGetString5W ? QEL.QELGetString5W(qel::kPathWebAddress, path) : nullptr;
}

const char16_t* engineHelpText(int32_t key, const char16_t* name) {
  return QEL.QELGetString5W ? QEL.QELGetString5W(key, name) : nullptr;
}

int32_t engineKnowsName(int32_t key, const char16_t* name) {
  return QEL.QELGetInteger4EZW ? QEL.QELGetInteger4EZW(editorEngineHandle(), key, name) : 0;
}

void engineDisplayHelp(QWidget* owner, int32_t kind, const char16_t* target) {
  if (QEL.QELDisplayHelpW) QEL.QELDisplayHelpW(ownerHandle(owner), kind, target, 0);
}

void engineViewFile(QWidget* owner, const char16_t* path) {
  if (QEL.QELDisplayHelpW) QEL.QELDisplayHelpW(ownerHandle(owner), main_engine::kHelpWebAddress, path, qel::kShowInAssociatedProgram);
}

const char16_t* engineVersionText() { return QEL.QELGetString3W ? QEL.QELGetString3W(qel::kEngVersionText) : nullptr; }

const char16_t* engineConfigurationText(int32_t key) {
  return QEL.QELGetStringW ? QEL.QELGetStringW(editorEngineHandle(), key) : nullptr;
}

int32_t engineOptionFlag(int32_t set, uint32_t mask) {
  return QEL.QELGetFlag ? QEL.QELGetFlag(editorEngineHandle(), set, mask) : -1;
}

void engineSetOptionFlag(int32_t set, uint32_t mask, bool on) {
  if (QEL.QELSetFlag) QEL.QELSetFlag(editorEngineHandle(), set, mask, on ? 1 : 0);
}

int32_t engineConfigurationOperation(QWidget* mainWindow, uint32_t operation) {
  return QEL.QELHTMLConfiguration ? QEL.QELHTMLConfiguration(ownerHandle(mainWindow), editorEngineHandle(), operation)
                                  : 0;
}
