// The validator engine calls a batch job makes itself, each one call of the engine's table (an
// entry point that is not bound answers the engine's failure value, -1), and the program's
// ScriptEngine over the same table for the job's interpreter.
#pragma once

#include <cstdint>

#include "script/scripthost.h"

// A new configuration handle of kind 33 for the job's engine options file: named "QELBatchWizard",
// the options kept in the settings read in, then the file at path loaded. The handle, or -1 (a
// handle made on the way is freed again).
int32_t jobEngineLoadOptionsFile(const char16_t* path);
// Frees a handle (the result is not looked at).
void jobEngineFreeHandle(int32_t handle);
// Sets (on) or clears the masked bits of flag set 1041 of the handle.
void jobEngineSetFlag1041(int32_t handle, uint32_t mask, bool on);
// Asks the engine to queue its link checks (16006).
void jobEngineStartLinkQueue();
// Greater than 0 while the engine's link checker has work (16002).
int32_t jobEngineLinkCheckerBusy();
// The number of links of the link checker's current check (16001) or of those checked (16012).
int32_t jobEngineLinkCheckerCount(int32_t key);
// Asks the engine's link checker to abort.
void jobEngineAbortLinkChecker();
// Sets 4004 to 10 on the handle.
void jobEngineSetLinkCheckWait(int32_t handle);

// The engine as the job's interpreter reaches it.
class JobScriptEngine final : public ScriptEngine {
 public:
  int32_t getIntegerEZ(int32_t handle, int32_t id) override;
  std::u16string getStringW(int32_t handle, int32_t id) override;
  int32_t setCookie(const char16_t* cookie, const char16_t* address) override;
  int32_t getInteger5W(int32_t key, const std::u16string& text, int32_t* out) override;
  int32_t getFlag(int32_t handle, int32_t flag, int32_t reserved) override;
};
// The one instance the jobs use.
ScriptEngine& jobScriptEngine();
