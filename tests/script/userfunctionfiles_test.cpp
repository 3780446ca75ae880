// Loading user-function files into the interpreter, the options word from the engine, and the
// key index of large arrays.
#include <gtest/gtest.h>

#include <string>

#include "script/interpreter.h"
#include "script/variablearraystore.h"
#include "tests/support/testsupport.h"
#include "tools/orvane-script/scriptrunner.h"

namespace {

using orvane::test::TempDir;
using orvane::test::writeFileBytes;

struct Loaded {
  InterpreterW it;
  ErrorStoreW errors;
  void load(const std::string& paths) {
    it.loadUserFunctions(errors, StrStoreW(std::u16string(paths.begin(), paths.end())), 1);
  }
  bool has(const char16_t* name) const { return it.program && it.program->findFunction(name, 0) >= 0; }
};

TEST(UserFunctionFiles, JoinsFilesAndSkipsEmptyPieces) {
  TempDir dir;
  writeFileBytes(dir / "a.txt", "function first() { $x = 1; }");
  writeFileBytes(dir / "b.txt", "function second() { $y = 2; }\n");
  Loaded l;
  l.load((dir / "a.txt").string() + ";;" + (dir / "b.txt").string() + ";");
  EXPECT_FALSE(l.errors.isSet) << std::string(l.errors.formatted().begin(), l.errors.formatted().end());
  EXPECT_TRUE(l.has(u"first"));
  EXPECT_TRUE(l.has(u"second"));
  // The lines are joined with one line feed.
  EXPECT_EQ(l.it.program->source->toU16String(), u"function first() { $x = 1; }\nfunction second() { $y = 2; }");
}

TEST(UserFunctionFiles, PiecesAreUsedAsWrittenAndQuotesComeOff) {
  TempDir dir;
  writeFileBytes(dir / " blank.txt", "function blank() { }");
  writeFileBytes(dir / "with space.txt", "function spaced() { }");
  Loaded l;
  l.load((dir / "with space.txt").string() + "; " + "x");  // " x" does not exist
  EXPECT_TRUE(l.errors.isSet);
  EXPECT_EQ(l.it.program, nullptr);
  Loaded q;
  const std::string folder = dir.path().string();
  q.load("\"" + folder + "/with space.txt\";" + folder + "/ blank.txt");
  EXPECT_FALSE(q.errors.isSet);
  EXPECT_TRUE(q.has(u"spaced"));
  EXPECT_TRUE(q.has(u"blank"));
}

TEST(UserFunctionFiles, AMissingSecondFileLeavesNoProgram) {
  TempDir dir;
  writeFileBytes(dir / "a.txt", "function first() { }");
  Loaded l;
  l.load((dir / "a.txt").string() + ";" + (dir / "missing.txt").string());
  ASSERT_TRUE(l.errors.isSet);
  EXPECT_EQ(l.errors.code, 2006040600);
  EXPECT_NE(l.errors.formatted().find(u"missing.txt"), std::u16string::npos);
  EXPECT_EQ(l.it.program, nullptr);
}

TEST(UserFunctionFiles, ASyntaxErrorInTheSecondFileQuotesTheJoinedText) {
  TempDir dir;
  writeFileBytes(dir / "a.txt", "function first() { }");
  writeFileBytes(dir / "b.txt", "function second() { $y = 1 ) }");
  Loaded l;
  l.load((dir / "a.txt").string() + ";" + (dir / "b.txt").string());
  ASSERT_TRUE(l.errors.isSet);
  EXPECT_NE(l.errors.formatted().find(u"second"), std::u16string::npos);
  EXPECT_NE(l.it.program, nullptr);  // the program stays; the job does not run it
}

// A file that fails to load is named in the error, and for an error in its text so is the line.
TEST(UserFunctionFiles, AFailingFileIsNamedWithItsLine) {
  TempDir dir;
  writeFileBytes(dir / "a.txt", "function first() {\n}\n");
  writeFileBytes(dir / "b.txt", "// second file\nfunction second() {\n  $y = 1 );\n}");
  writeFileBytes(dir / "c.txt", "function third() {\n  $s = \"open;\n}");
  writeFileBytes(dir / "bad.txt", std::string("caf\xE9"));
  const std::string a = (dir / "a.txt").string(), b = (dir / "b.txt").string(), c = (dir / "c.txt").string(),
                    bad = (dir / "bad.txt").string();
  struct Row {
    std::string paths, named;
  } rows[] = {
      {a + ";" + b, " (file \"" + b + "\", line 3)"},  // a token pass finds it
      {c, " (file \"" + c + "\", line 2)"},            // the scanner finds it
      {a + ";" + c, " (file \"" + c + "\", line 2)"},
      {bad, bad},                                       // the loader's own error
  };
  for (const Row& r : rows) {
    Loaded l;
    l.load(r.paths);
    ASSERT_TRUE(l.errors.isSet) << r.paths;
    const std::u16string text = l.errors.formatted();
    EXPECT_NE(std::string(text.begin(), text.end()).find(r.named), std::string::npos)
        << std::string(text.begin(), text.end());
  }
}

TEST(UserFunctionFiles, AReloadDropsTheOldFunctions) {
  TempDir dir;
  writeFileBytes(dir / "a.txt", "function first() { }");
  writeFileBytes(dir / "b.txt", "function second() { }");
  Loaded l;
  l.load((dir / "a.txt").string());
  EXPECT_TRUE(l.has(u"first"));
  l.load((dir / "b.txt").string());
  EXPECT_FALSE(l.has(u"first"));
  EXPECT_TRUE(l.has(u"second"));
}

TEST(ScriptOptions, TakenFromTheEngineFlagAndZeroOnFailure) {
  FakeScriptEngine engine;
  InterpreterW it;
  it.engine = &engine;
  engine.flag1039 = 1;
  it.setOptionsFromEngine(3);
  EXPECT_EQ(it.options, 1u);
  it.setOptionsFromEngine(-1);  // no engine configuration
  EXPECT_EQ(it.options, 0u);
  it.setOptionsFromEngine(3);
  engine.flag1039 = -1;  // the engine's failure value
  it.setOptionsFromEngine(3);
  EXPECT_EQ(it.options, 0u);
  InterpreterW none;  // no engine installed at all
  none.options = 1;
  none.setOptionsFromEngine(3);
  EXPECT_EQ(none.options, 0u);
}

TEST(ArrayKeyIndex, ManyKeysKeepOrderAndTheFirstKeyOfAName) {
  VariableArrayStore a;
  const uint32_t n = 20000;
  for (uint32_t i = 0; i < n; ++i) {
    std::u16string key = u"k" + std::u16string(1, char16_t(u'a' + i % 26)) + std::u16string(i / 26 % 50 + 1, u'x') +
                         std::u16string(1, char16_t(0x100 + i / 1300));
    a.getOrAddKey(key.c_str(), static_cast<uint32_t>(key.size()));
  }
  EXPECT_EQ(a.keyCount(), n);
  EXPECT_EQ(a.length, n);
  // Keys stay in insertion order and each names its own element.
  for (uint32_t i = 0; i < n; i += 997) {
    uint32_t index = 0;
    ASSERT_TRUE(a.findKeyText(&index, StrStoreW(a.keyAt(i)->name.view())));
    EXPECT_EQ(index, i);
  }
  // A second key of an existing name (as addKey makes) leaves the first one naming the element.
  const StrStoreW first(a.keyAt(5)->name.view());
  uint32_t dup = a.addKey(first.c_str(), first.length);
  uint32_t found = 0;
  ASSERT_TRUE(a.findKeyText(&found, first));
  EXPECT_EQ(found, 5u);
  EXPECT_NE(dup, 5u);
  // A copy finds its keys too.
  VariableArrayStore copy;
  copy.copyFrom(a);
  ASSERT_TRUE(copy.findKeyText(&found, StrStoreW(a.keyAt(n - 1)->name.view())));
  EXPECT_EQ(found, n - 1);
  EXPECT_FALSE(copy.findKey(nullptr, u"absent", 0));
}

}  // namespace
