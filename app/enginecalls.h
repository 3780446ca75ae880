// Checked engine calls: small wrappers that call one entry point, and report a failure through
// reportEngineFailure with a bit that names the call; the caller carries on with the engine's
// result. Also the interface the update-check state fills in to receive the configuration version.
#pragma once

#include <cstdint>

class QWidget;

// Failure bits of reportEngineFailure.
namespace engine_failure {
constexpr int kConfigurationFile = 1;
constexpr int kConfigurationEditor = 2;
constexpr int kGetNewHandle = 4;
constexpr int kSetInteger = 8;
constexpr int kRunJob = 16;
constexpr int kFreeHandle = 32;
constexpr int kSetStringW = 64;
constexpr int kGetFlag = 128;
constexpr int kSetFlag = 256;
constexpr int kSetString3W = 512;
}  // namespace engine_failure

// Shows at most one box for the highest known bit; handle is the job whose failure detail (8007) is
// wanted for bit 16, or -1.
void reportEngineFailure(int bits, int32_t handle);

int32_t engineFreeHandle(int32_t handle, int32_t mode);
int32_t engineFreeHandleAndReset(int32_t& handle, int32_t mode);

// Frees an engine handle when the scope is left, whichever way (release frees it earlier).
class EngineHandleGuard {
 public:
  explicit EngineHandleGuard(int32_t handle) : handle_(handle) {}
  ~EngineHandleGuard() { release(); }
  EngineHandleGuard(const EngineHandleGuard&) = delete;
  EngineHandleGuard& operator=(const EngineHandleGuard&) = delete;
  void release() { engineFreeHandleAndReset(handle_, 0); }
  int32_t handle() const { return handle_; }

 private:
  int32_t handle_;
};
int32_t engineGetFlag(int32_t handle, int32_t set, uint32_t mask);
int32_t engineGetNewHandle(int32_t kind);
int32_t engineRunJob(QWidget* owner, int32_t configuration, int32_t handle, int32_t extra);
void engineSetFileCodePage(int32_t handle, int32_t codePage);
int32_t engineSetInteger(int32_t handle, int32_t key, int32_t value);
int32_t engineSetStringW(int32_t handle, int32_t key, const char16_t* text);
int32_t engineSetString3W(int32_t key, const char16_t* text);
int32_t engineSetFlag(int32_t handle, int32_t set, uint32_t mask, int32_t on);

// What the update-check state offers: it keeps the engine configuration's version text.
class ConfigurationVersionSink {
 public:
  virtual ~ConfigurationVersionSink() = default;
  virtual void setConfigurationVersion(const char16_t* version) = 0;
};
