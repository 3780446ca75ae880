// The script's getValueInt and getValueString read through the real engine library: the counts of
// a validated fixture's result and the job's text 8000.
#include <gtest/gtest.h>

#include "tests/engine/run_support.h"
#include "tools/orvane-script/scriptrunner.h"

namespace orvane::test {
namespace {

// The script's engine calls answered by the bound library.
class BoundScriptEngine : public ScriptEngine {
 public:
  explicit BoundScriptEngine(const Engine& e) : e_(e) {}
  int32_t getIntegerEZ(int32_t handle, int32_t id) override { return e_.GetIntegerEZ(handle, id); }
  std::u16string getStringW(int32_t handle, int32_t id) override { return text(e_.GetStringW(handle, id)); }

 private:
  const Engine& e_;
};

class ScriptTargetValues : public EngineTest {};

TEST_F(ScriptTargetValues, CountsOfAValidatedFixture) {
  const int32_t cfg = editorConfiguration();
  const int32_t job = documentJob(e, {u"<html><head></head>", u"<body><p><b>x</p><zz>", u"</body></html>"});
  const int32_t res = runOk(e, cfg, job);
  const int32_t errors = e.GetIntegerEZ(res, qel::kResErrors);
  const int32_t warnings = e.GetIntegerEZ(res, qel::kResWarnings);
  ASSERT_GT(errors, 0);

  BoundScriptEngine bound(e);
  FakeScriptJob scriptJob;
  scriptJob.interpreter.engine = &bound;
  scriptJob.hasTarget = true;
  scriptJob.target.resultHandle = res;
  scriptJob.target.jobHandle = job;
  scriptJob.runText(u"$n = getValueInt(1); $w = getValueInt(2);");
  ASSERT_FALSE(scriptJob.scriptErrors.isSet);
  const SymbolEntry* n = scriptJob.interpreter.globals.findValue(u"n", 1);
  const SymbolEntry* w = scriptJob.interpreter.globals.findValue(u"w", 1);
  ASSERT_TRUE(n && w);
  EXPECT_EQ(n->value.intValue, errors);
  EXPECT_EQ(w->value.intValue, warnings);
}

}  // namespace
}  // namespace orvane::test
