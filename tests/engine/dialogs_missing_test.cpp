// The engine without its windows library: the engine library alone, copied into a folder of its own,
// validates and answers every window request as a window that cannot be shown does (cancelled), and
// says why in its log once, however many windows are asked for.
#include <filesystem>
#include <string>

#include "tests/engine/engine_binder.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

int countOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

TEST(EngineWithoutItsWindows, WindowRequestsAreCancelledAndTheMissingLibraryIsLoggedOnce) {
  ScopedXdgHome xdg;
  TempDir alone;
  const fs::path library = alone.path() / fs::path(QEL_TEST_LIBRARY).filename();
  fs::copy_file(QEL_TEST_LIBRARY, library);
  ASSERT_FALSE(fs::exists(alone.path() / "libqelvalidator-dialogs.so"));

  EngineBinder binder;
  ASSERT_EQ(binder.load(library.string()), 0);
  const Engine e(binder);
  ASSERT_EQ(e.SetInteger3(qel::kEngIdentification, qel::kEditorIdentification), 0);
  ASSERT_EQ(e.SetString3W(qel::kEngEditorVersionText, qel::kEditorVersionText), 0);
  const int32_t h = e.GetNewHandle(qel::kKindEditorConfiguration);
  ASSERT_GE(h, 1);
  ASSERT_EQ(e.SetStringW(h, qel::kStrOwnerName, u"QELEditor"), 0);
  ASSERT_EQ(e.SetFlag(h, qel::kFlagsLogging, qel::kLoggingOn, 1), 0);

  // The options window, twice, and a message window: each answers as cancelled, nothing is shown.
  EXPECT_EQ(e.OpenZarerizuzOptions(0, h, 0), 0);
  EXPECT_EQ(e.OpenZarerizuzOptions(0, h, 2), 0);
  EXPECT_EQ(e.DisplayMessage(0, 17, 0), 0);

  const std::u16string logFile = text(e.GetStringW(h, qel::kStrLogFile));
  ASSERT_FALSE(logFile.empty());
  const std::string log = readFileBytes(std::string(logFile.begin(), logFile.end()));
  const std::string expected = "The engine's windows cannot be shown: the library " +
                               (alone.path() / "libqelvalidator-dialogs.so").string() + " could not be loaded";
  EXPECT_EQ(countOf(log, expected), 1) << log;
  EXPECT_EQ(countOf(log, "The engine's windows cannot be shown"), 1) << log;

  EXPECT_EQ(e.FreeHandle(0, qel::kFreeAllBeforeUnload), 0);
}

}  // namespace
}  // namespace orvane::test
