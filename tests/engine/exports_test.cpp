// The library's dynamic symbol table and the binding of its entry points by name, including the two
// variants the program's loader must refuse.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "tests/engine/engine_binder.h"

namespace orvane::test {
namespace {

// Names of the symbols a shared library exports: the defined dynamic symbols `nm -D --defined-only`
// lists with global or weak binding (an upper-case type letter; "u", unique, is global too). An entry
// of local binding in the dynamic table (some of the C++ library's type information, which the linker
// keeps there for its own relocations) is no export: nothing outside the library can bind to it.
std::set<std::string> definedDynamicSymbols(const std::string& library) {
  std::set<std::string> names;
  const std::string command = "nm -D --defined-only '" + library + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return names;
  char line[1024];
  while (fgets(line, sizeof line, pipe.get())) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name && type.size() == 1 && (std::isupper(static_cast<unsigned char>(type[0])) || type == "u"))
      names.insert(name);
  }
  return names;
}

const std::set<std::string> kEntryPoints(std::begin(qel::kEntryPointNames), std::end(qel::kEntryPointNames));

TEST(EngineExports, LibraryAndFallbackExportExactlyTheEntryPoints) {
  ASSERT_EQ(kEntryPoints.size(), 59u);
  for (const char* library : {QEL_TEST_LIBRARY, QEL_TEST_FALLBACK_LIBRARY}) {
    SCOPED_TRACE(library);
    EXPECT_EQ(definedDynamicSymbols(library), kEntryPoints);
  }
}

// The engine's windows are a library beside it, loaded when a window is asked for; it exports only the
// function the engine calls to meet it.
TEST(EngineExports, DialogsLibraryBesideTheEngineExportsOnlyItsEntry) {
  const std::string dialogs = std::filesystem::path(QEL_TEST_LIBRARY).parent_path() / "libqelvalidator-dialogs.so";
  EXPECT_EQ(definedDynamicSymbols(dialogs), std::set<std::string>{"qelvalidator_dialogs_open"});
}

// A process that loads the engine to validate loads neither Qt's widget libraries nor libsecret (with
// the dozens of libraries behind them): the engine loads those when a window or the Secret Service
// first needs them. (It loads libcurl the same way; a build with shared layers still links libcurl
// through the program's lowest layer, so libcurl is not looked for here.)
TEST(EngineExports, EngineLibraryNeedsNoWidgetsOrSecretLibrary) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("objdump -p '" + std::string(QEL_TEST_LIBRARY) + "'").c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  std::vector<std::string> needed;
  char line[1024];
  while (fgets(line, sizeof line, pipe.get())) {
    std::istringstream fields(line);
    std::string tag, name;
    if (fields >> tag >> name && tag == "NEEDED") needed.push_back(name);
  }
  ASSERT_FALSE(needed.empty());
  for (const std::string& name : needed) {
    SCOPED_TRACE(name);
    for (const char* heavy : {"libQt6Widgets", "libQt6Gui", "libsecret"}) EXPECT_NE(name.rfind(heavy, 0), 0u);
  }
}

// The HTML parser is the engine's own build of libgumbo, linked in (tools/gumbo/fetch.sh): a library that
// loaded the system's libgumbo instead would parse with its assertions and trace calls, and keep the
// white space between elements that the engine's build leaves out of its tree.
TEST(EngineExports, EngineLibraryCarriesItsOwnHtmlParser) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(
      popen(("objdump -p -T '" + std::string(QEL_TEST_LIBRARY) + "'").c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  bool sawEntryPoint = false;
  char line[1024];
  while (fgets(line, sizeof line, pipe.get())) {
    const std::string text(line);
    SCOPED_TRACE(text);
    EXPECT_EQ(text.find("libgumbo"), std::string::npos);
    EXPECT_EQ(text.find("gumbo_"), std::string::npos);  // neither imported nor exported
    sawEntryPoint = sawEntryPoint || text.find("QEL") != std::string::npos;
  }
  EXPECT_TRUE(sawEntryPoint);  // the table was read at all
}

TEST(EngineExports, BinderFindsAll59NamesByAbsolutePath) {
  for (const char* library : {QEL_TEST_LIBRARY, QEL_TEST_FALLBACK_LIBRARY}) {
    EngineBinder binder;
    EXPECT_EQ(binder.load(library), 0) << library;
    EXPECT_EQ(binder.boundCount(), 59);
  }
  EngineBinder absent;
  EXPECT_EQ(absent.load(std::string(QEL_TEST_LIBRARY) + ".absent"), -2);
}

TEST(EngineExports, VariantWithoutOneEntryPointIsRefusedAfterLookingUpAllNames) {
  std::set<std::string> expected = kEntryPoints;
  expected.erase("QELGetInteger6EZ");
  EXPECT_EQ(definedDynamicSymbols(QEL_TEST_MISSING_EXPORT_LIBRARY), expected);

  EngineBinder binder;
  EXPECT_EQ(binder.load(QEL_TEST_MISSING_EXPORT_LIBRARY), -1);
  EXPECT_EQ(binder.missing(), std::vector<std::string>{"QELGetInteger6EZ"});
  EXPECT_EQ(binder.boundCount(), 58);
}

TEST(EngineExports, TooOldVariantAnswersAVersionBelowTheOldestAccepted) {
  EngineBinder old;
  ASSERT_EQ(old.load(QEL_TEST_TOO_OLD_LIBRARY), 0);
  const auto version = old.get<qel::GetInteger3EZFn>("QELGetInteger3EZ");
  EXPECT_EQ(version(qel::kEngVersion), 180349);
  EXPECT_LT(version(qel::kEngVersion), qel::kOldestAcceptedVersion);
  EXPECT_EQ(old.get<qel::FreeHandleFn>("QELFreeHandle")(0, qel::kFreeAllBeforeUnload), 0);

  EXPECT_GE(engine().GetInteger3EZ(qel::kEngVersion), qel::kOldestAcceptedVersion);
}

}  // namespace
}  // namespace orvane::test
