// The library's dynamic symbol table and the binding of its entry points by name, including the two
// variants the program's loader must refuse.
#include <cstdio>
#include <memory>
#include <set>
#include <sstream>

#include "tests/engine/engine_binder.h"

namespace orvane::test {
namespace {

// Names of the defined dynamic symbols of a shared library, as `nm -D --defined-only` lists them.
std::set<std::string> definedDynamicSymbols(const std::string& library) {
  std::set<std::string> names;
  const std::string command = "nm -D --defined-only '" + library + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return names;
  char line[1024];
  while (fgets(line, sizeof line, pipe.get())) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name) names.insert(name);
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
