// The engine library as the tests bind it: through the program's own binder (absolute path, the 59
// entry points by name in table order), into a table of the test's own. Also the fixture that loads
// the real library once per test program, announces the editor and gives each test its own XDG
// folders.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/enginebinding.h"
#include "engine/include/qelvalidator.h"
#include "tests/support/testsupport.h"

namespace orvane::test {

class EngineBinder {
 public:
  EngineBinder() = default;
  EngineBinder(const EngineBinder&) = delete;
  EngineBinder& operator=(const EngineBinder&) = delete;
  ~EngineBinder() { closeEngineLibrary(module_); }

  // 0 when the library loaded and all 59 names were found; -1 when a name is missing (every name is
  // still looked up); -2 when the library cannot be loaded.
  int load(const std::string& absolutePath) {
    module_ = openEngineLibrary(absolutePath);
    if (!module_) return -2;
    const int result = bindEngineEntryPoints(module_, table_, &missing_);
    const std::vector<void**> bound = engineEntryPointSlots(table_);
    for (int i = 0; i < qel::kEntryPointCount; ++i) slots_[size_t(i)] = *bound[size_t(i)];
    return result;
  }

  const std::vector<std::string>& missing() const { return missing_; }
  const EngineEntryPoints& table() const { return table_; }
  int boundCount() const {
    int n = 0;
    for (void* s : slots_) n += s != nullptr;
    return n;
  }

  template <class Fn>
  Fn get(const char* name) const {
    for (int i = 0; i < qel::kEntryPointCount; ++i)
      if (std::string(qel::kEntryPointNames[i]) == name) return reinterpret_cast<Fn>(slots_[i]);
    return nullptr;
  }

 private:
  void* module_ = nullptr;
  EngineEntryPoints table_;
  std::array<void*, qel::kEntryPointCount> slots_{};
  std::vector<std::string> missing_;
};

// The bound entry points of one library, with the program's names for them.
struct Engine {
  explicit Engine(const EngineBinder& b)
      : FreeHandle(b.get<qel::FreeHandleFn>("QELFreeHandle")),
        FreeObject(b.get<qel::FreeObjectFn>("QELFreeObject")),
        DisplayHelpW(b.get<qel::DisplayHelpWFn>("QELDisplayHelpW")),
        DisplayMessage(b.get<qel::DisplayMessageFn>("QELDisplayMessage")),
        DisplayHelp(b.get<qel::DisplayHelpFn>("QELDisplayHelp")),
        GetCookies(b.get<qel::GetCookiesFn>("QELGetCookies")),
        GetFlag(b.get<qel::GetFlagFn>("QELGetFlag")),
        GetFlag2(b.get<qel::GetFlag2Fn>("QELGetFlag2")),
        GetInteger4EZW(b.get<qel::GetInteger4EZWFn>("QELGetInteger4EZW")),
        GetInteger5W(b.get<qel::GetInteger5WFn>("QELGetInteger5W")),
        GetInteger5EZW(b.get<qel::GetInteger5EZWFn>("QELGetInteger5EZW")),
        GetIntegerEZ(b.get<qel::GetIntegerEZFn>("QELGetIntegerEZ")),
        GetInteger2EZ(b.get<qel::GetInteger2EZFn>("QELGetInteger2EZ")),
        GetInteger3(b.get<qel::GetInteger3Fn>("QELGetInteger3")),
        GetInteger3EZ(b.get<qel::GetInteger3EZFn>("QELGetInteger3EZ")),
        GetInteger7EZ(b.get<qel::GetInteger7EZFn>("QELGetInteger7EZ")),
        GetNewHandle(b.get<qel::GetNewHandleFn>("QELGetNewHandle")),
        GetStringW(b.get<qel::GetStringWFn>("QELGetStringW")),
        GetString2W(b.get<qel::GetString2WFn>("QELGetString2W")),
        GetString3W(b.get<qel::GetString3WFn>("QELGetString3W")),
        GetString4W(b.get<qel::GetString4WFn>("QELGetString4W")),
        GetString5W(b.get<qel::GetString5WFn>("QELGetString5W")),
        GetString6W(b.get<qel::GetString6WFn>("QELGetString6W")),
        GetString8W(b.get<qel::GetString8WFn>("QELGetString8W")),
        GetString9W(b.get<qel::GetString9WFn>("QELGetString9W")),
        HTMLConfiguration(b.get<qel::HTMLConfigurationFn>("QELHTMLConfiguration")),
        OpenConfigurationEditor(b.get<qel::OpenConfigurationEditorFn>("QELOpenConfigurationEditor")),
        OpenZarerizuzOptions(b.get<qel::OpenOptionsFn>("QELOpenZarerizuzOptions")),
        ReadFromRegistry(b.get<qel::ReadFromRegistryFn>("QELReadFromRegistry")),
        RunJob(b.get<qel::RunJobFn>("QELRunJob")),
        SetCookie(b.get<qel::SetCookieFn>("QELSetCookie")),
        SetFlag(b.get<qel::SetFlagFn>("QELSetFlag")),
        SetFlag2(b.get<qel::SetFlag2Fn>("QELSetFlag2")),
        SetFlag6(b.get<qel::SetFlag6Fn>("QELSetFlag6")),
        SetInteger(b.get<qel::SetIntegerFn>("QELSetInteger")),
        SetInteger2(b.get<qel::SetInteger2Fn>("QELSetInteger2")),
        SetInteger3(b.get<qel::SetInteger3Fn>("QELSetInteger3")),
        SetInteger4W(b.get<qel::SetInteger4WFn>("QELSetInteger4W")),
        SetPointer(b.get<qel::SetPointerFn>("QELSetPointer")),
        SetStringW(b.get<qel::SetStringWFn>("QELSetStringW")),
        SetString3W(b.get<qel::SetString3WFn>("QELSetString3W")),
        SetString7W(b.get<qel::SetString7WFn>("QELSetString7W")),
        SpellCheckW(b.get<qel::SpellCheckWFn>("QELSpellCheckW")),
        WriteToRegistry(b.get<qel::WriteToRegistryFn>("QELWriteToRegistry")) {}

  qel::FreeHandleFn FreeHandle;
  qel::FreeObjectFn FreeObject;
  qel::DisplayHelpWFn DisplayHelpW;
  qel::DisplayMessageFn DisplayMessage;
  qel::DisplayHelpFn DisplayHelp;
  qel::GetCookiesFn GetCookies;
  qel::GetFlagFn GetFlag;
  qel::GetFlag2Fn GetFlag2;
  qel::GetInteger4EZWFn GetInteger4EZW;
  qel::GetInteger5WFn GetInteger5W;
  qel::GetInteger5EZWFn GetInteger5EZW;
  qel::GetIntegerEZFn GetIntegerEZ;
  qel::GetInteger2EZFn GetInteger2EZ;
  qel::GetInteger3Fn GetInteger3;
  qel::GetInteger3EZFn GetInteger3EZ;
  qel::GetInteger7EZFn GetInteger7EZ;
  qel::GetNewHandleFn GetNewHandle;
  qel::GetStringWFn GetStringW;
  qel::GetString2WFn GetString2W;
  qel::GetString3WFn GetString3W;
  qel::GetString4WFn GetString4W;
  qel::GetString5WFn GetString5W;
  qel::GetString6WFn GetString6W;
  qel::GetString8WFn GetString8W;
  qel::GetString9WFn GetString9W;
  qel::HTMLConfigurationFn HTMLConfiguration;
  qel::OpenConfigurationEditorFn OpenConfigurationEditor;
  qel::OpenOptionsFn OpenZarerizuzOptions;
  qel::ReadFromRegistryFn ReadFromRegistry;
  qel::RunJobFn RunJob;
  qel::SetCookieFn SetCookie;
  qel::SetFlagFn SetFlag;
  qel::SetFlag2Fn SetFlag2;
  qel::SetFlag6Fn SetFlag6;
  qel::SetIntegerFn SetInteger;
  qel::SetInteger2Fn SetInteger2;
  qel::SetInteger3Fn SetInteger3;
  qel::SetInteger4WFn SetInteger4W;
  qel::SetPointerFn SetPointer;
  qel::SetStringWFn SetStringW;
  qel::SetString3WFn SetString3W;
  qel::SetString7WFn SetString7W;
  qel::SpellCheckWFn SpellCheckW;
  qel::WriteToRegistryFn WriteToRegistry;
};

// The real library, loaded once for the whole test program.
inline const EngineBinder& engineBinder() {
  static EngineBinder* binder = [] {
    auto* b = new EngineBinder;
    if (b->load(QEL_TEST_LIBRARY) != 0) {
      ADD_FAILURE() << "cannot bind " << QEL_TEST_LIBRARY;
    }
    return b;
  }();
  return *binder;
}
inline const Engine& engine() {
  static Engine bound(engineBinder());
  return bound;
}

// A text returned by the engine; null reads as empty.
inline std::u16string text(const char16_t* p) { return p ? std::u16string(p) : std::u16string(); }

// A path as UTF-16 (test paths are ASCII).
inline std::u16string u16path(const std::filesystem::path& p) {
  const std::string s = p.string();
  return std::u16string(s.begin(), s.end());
}

// Each test starts from a freshly announced engine with private XDG folders, and frees everything at
// its end the way the program does before unloading.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(e.SetInteger3(qel::kEngIdentification, qel::kEditorIdentification), 0);
    ASSERT_EQ(e.SetString3W(qel::kEngEditorVersionText, qel::kEditorVersionText), 0);
  }
  void TearDown() override { EXPECT_EQ(e.FreeHandle(0, qel::kFreeAllBeforeUnload), 0); }

  // A new editor configuration handle, set up the way the program sets it up.
  int32_t editorConfiguration(bool loadConfiguration = true) {
    const int32_t h = e.GetNewHandle(qel::kKindEditorConfiguration);
    EXPECT_GE(h, 1);
    EXPECT_EQ(e.SetStringW(h, qel::kStrOwnerName, u"QELEditor"), 0);
    EXPECT_EQ(e.ReadFromRegistry(h, 0), 0);
    if (loadConfiguration) {
      EXPECT_EQ(e.HTMLConfiguration(0, h, qel::kOpLoad), 0);
    }
    return h;
  }

  // The engine's per-user folder; created, so tests can put files in it.
  std::filesystem::path configDir() const {
    const std::filesystem::path dir = std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "orvane" / "engine";
    std::filesystem::create_directories(dir);
    return dir;
  }

  ScopedXdgHome xdg;
  const Engine& e = engine();
};

}  // namespace orvane::test
