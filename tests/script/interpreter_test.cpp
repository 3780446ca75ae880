// The interpreter's state and limits: argument readers, scratch pools, the nesting limit on small
// and large stacks, the job's abort request, and events fired from two threads.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <functional>
#include <new>
#include <string>
#include <thread>

#include "script/builtinframe.h"
#include "script/interpreter.h"
#include "script/variablearraystore.h"
#include "tools/orvane-script/scriptrunner.h"

namespace {

// A program of text with its own error record.
struct Program {
  QZProgramStore store;
  explicit Program(const char16_t* text) { store.tokenize(StrStoreW(text), QZProgramStore::buildFunctionTable); }
  bool hasError() const { return store.errors && store.errors->isSet; }
  int32_t code() const { return store.errors ? store.errors->code : 0; }
};

TEST(InterpreterArguments, IntArgumentReadsEveryType) {
  struct Row {
    const char16_t* text;
    int32_t expected;
  } rows[] = {
      {u"\"12abc\"", 12},          {u"\" -7\"", -7},       {u"\"abc\"", 0},
      {u"\"99999999999\"", 2147483647}, {u"\"-99999999999\"", -2147483647 - 1},
      {u"3.9", 3},                 {u"0 - 3.9", -3},       {u"1e20", -2147483647 - 1},
      {u"\"\"", 0},                {u"41 + 1", 42},
  };
  for (const Row& r : rows) {
    InterpreterW it;
    Program p(r.text);
    EXPECT_EQ(it.getIntArgument(p.store), r.expected) << std::string(r.text, r.text + std::char_traits<char16_t>::length(r.text));
    EXPECT_FALSE(p.hasError());
  }
  InterpreterW it;
  Program arr(u"$a[] = 1; $a");
  it.runStatements(*it.borrowValue(), arr.store, InterpreterW::runOnce);
  EXPECT_EQ(it.getIntArgument(arr.store), 0);
}

TEST(InterpreterArguments, StringArgumentReplacesTheOldText) {
  struct Row {
    const char16_t* text;
    const char16_t* expected;
  } rows[] = {{u"5", u"5"}, {u"2.5", u"2.500000"}, {u"\"x\" + 1", u"x1"}, {u"{ }", u""}};
  for (const Row& r : rows) {
    InterpreterW it;
    Program p(r.text);
    StrStoreW out(u"previous content");
    it.getStringArgument(out, p.store);
    EXPECT_EQ(out.toU16String(), std::u16string(r.expected));
  }
}

TEST(InterpreterArguments, NextTokenIsVariable) {
  Program p(u"$x = 1");
  EXPECT_FALSE(InterpreterW::nextTokenIsVariable(p.store));  // the sigil of an assignment target
  EXPECT_EQ(p.store.cursor, 0u);
  Program q(u"f($x)");
  q.store.cursor = 2;
  EXPECT_TRUE(InterpreterW::nextTokenIsVariable(q.store));
  Program end(u"1");
  end.store.cursor = 1;
  EXPECT_FALSE(InterpreterW::nextTokenIsVariable(end.store));
  EXPECT_EQ(end.code(), 2011062800);
}

TEST(InterpreterArguments, VariableReferenceCreatesOnlyWhenAsked) {
  InterpreterW it;
  Program p(u"never");
  StrStoreW name;
  EXPECT_EQ(it.getVariableReference(name, p.store, false), nullptr);
  EXPECT_EQ(it.globals.findValue(u"never", 0), nullptr);
  p.store.cursor = 0;
  VariableStore* v = it.getVariableReference(name, p.store, true);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v, &it.globals.findValue(u"never", 0)->value);
  EXPECT_EQ(name.toU16String(), u"never");
}

TEST(InterpreterPools, BorrowsNestAndComeBackOnEveryWayOut) {
  FakeScriptJob job;
  job.loadText(
      u"function inner() { ProgressMessage(\"x\" + ProgressMessage(\"y\")); }\n"
      u"function outer() { ProgressMessage(inner()); }\n"
      u"function bad() { ProgressMessage(5 ! 3); }\n");
  const auto before = job.interpreter.poolCounts();
  job.fireEvent(u"outer");
  auto after = job.interpreter.poolCounts();
  EXPECT_EQ(after.textsInUse, before.textsInUse);
  EXPECT_EQ(after.valuesInUse, before.valuesInUse);
  // ProgressMessage inside ProgressMessage inside ProgressMessage: three texts at once.
  EXPECT_EQ(after.textsMade, 3u);
  EXPECT_THROW(job.fireEvent(u"bad"), Exception);
  after = job.interpreter.poolCounts();
  EXPECT_EQ(after.textsInUse, 0u);
  EXPECT_EQ(after.valuesInUse, 0u);
}

const char16_t* kRecursion = u"function again() { again(); }\nfunction onTest() { again(); }\n";

TEST(InterpreterLimits, EndlessRecursionOnTheMainThread) {
  FakeScriptJob job;
  ASSERT_TRUE(job.loadText(kRecursion));
  EXPECT_FALSE(job.fireEvent(u"onTest"));
  EXPECT_EQ(job.scriptErrors.code, InterpreterW::errNestingTooDeep);
  EXPECT_EQ(job.interpreter.nestingDepth(), 0u);
}

TEST(InterpreterLimits, EndlessRecursionOnASmallStack) {
  FakeScriptJob job;
  ASSERT_TRUE(job.loadText(kRecursion));
  int32_t code = 0;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 512 * 1024);
  struct Arg {
    FakeScriptJob* job;
    int32_t* code;
  } arg{&job, &code};
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void* p) -> void* {
                  auto* a = static_cast<Arg*>(p);
                  a->job->fireEvent(u"onTest");
                  *a->code = a->job->scriptErrors.code;
                  return nullptr;
                },
                &arg),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(code, InterpreterW::errNestingTooDeep);
}

TEST(InterpreterLimits, AnotherThreadStopsAnEndlessLoop) {
  FakeScriptJob job;
  ASSERT_TRUE(job.loadText(u"function onTest() { while (1) { $n++; } }"));
  std::thread stopper([&] {
    // Wait until the loop is running (it asks for the abort request on every pass).
    while (job.abortAsks() < 100) std::this_thread::yield();
    job.abort = true;
  });
  EXPECT_FALSE(job.fireEvent(u"onTest"));
  stopper.join();
  EXPECT_EQ(job.scriptErrors.code, InterpreterW::errAborted);
}

TEST(InterpreterThreads, TwoThreadsFireEventsThroughTheJobLock) {
  FakeScriptJob job;
  ASSERT_TRUE(job.loadText(
      u"function onTargetProcessed() { $count++; $list[] = $count; ProgressMessage(\"done \" + $count); }"));
  auto fire = [&] {
    for (int i = 0; i < 200; ++i) job.fireEvent(u"onTargetProcessed");
  };
  std::thread a(fire), b(fire);
  a.join();
  b.join();
  EXPECT_EQ(job.interpreter.globals.findValue(u"count", 0)->value.intValue, 400);
  EXPECT_EQ(job.takeLog().size(), 400u);
}

}  // namespace

namespace {

TEST(BuiltinFrame, APendingErrorReadsNoToken) {
  InterpreterW it;
  Program p(u"isDefined(\"x\")");
  p.store.cursor = 1;
  p.store.errors->setErrorEx(1, u"earlier");
  EXPECT_FALSE(it.process_isDefined(p.store));
  EXPECT_EQ(p.store.cursor, 1u);
  EXPECT_EQ(p.code(), 1);
  EXPECT_EQ(it.poolCounts().textsInUse, 0u);
}

// A refused allocation inside a built-in (of the standard library, or an exception that began as
// one however many tags it gathered) is recorded as the script's error at the built-in, with the
// borrowed objects given back and nothing raised.
TEST(BuiltinFrame, ARefusedAllocationBecomesTheScriptsError) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    std::u16string error;
  } cases[] = {
      {"bad_alloc", [] { throw std::bad_alloc(); }, u"2026121305: out of memory: dissect(): out of memory"},
      {"tagged refusal", [] { guardedCall(u"1: ", [] { throw EOutOfMemoryError(u"no room"); }); },
       u"2026121305: out of memory: no room"},
      {"array limit", [] { throw EOutOfMemoryError(VariableArrayStore::kNestedCopyTooLarge); },
       u"2026121306: array too large: a copy of a value holds at most 1048576 elements in nested arrays"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InterpreterW it;
    Program p(u"dissect(1, \"a\")");
    const int32_t r = BuiltinFrame::run(it, p.store, 73, [&](BuiltinFrame& frame) -> int32_t {
      frame.text();
      frame.value();
      c.fail();
      return 7;
    });
    EXPECT_EQ(r, 0);
    ASSERT_TRUE(p.store.errors && p.store.errors->isSet);
    const std::u16string error = p.store.errors->formatted();
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << std::string(error.begin(), error.end());
    EXPECT_EQ(it.poolCounts().textsInUse, 0u);
    EXPECT_EQ(it.poolCounts().valuesInUse, 0u);
  }
  // Any other exception keeps the built-in's tag.
  InterpreterW it;
  Program p(u"dissect(1, \"a\")");
  try {
    BuiltinFrame::run(it, p.store, 73, [](BuiltinFrame&) { throw Exception(u"other"); });
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.message(), u"2013020100: Exception: other");
    EXPECT_EQ(e.memoryFailure(), nullptr);
  }
}

TEST(BuiltinFrame, NestedBuiltinsBorrowInStackOrder) {
  FakeScriptJob job;
  job.runText(u"$r = isDefined(setInt(\"a\", isDefined(setInt(\"b\", 1))));");
  EXPECT_FALSE(job.scriptErrors.isSet);
  const auto counts = job.interpreter.poolCounts();
  EXPECT_EQ(counts.textsInUse, 0u);
  EXPECT_EQ(counts.textsMade, 4u);  // four frames open at the deepest point
}

// The system clock's wait ends soon after the job is asked to stop, also in a long wait.
TEST(SystemClockSleep, AnAbortEndsTheWait) {
  FakeScriptJob job;
  job.abortAfterAsks = 3;
  EXPECT_FALSE(ScriptClock::system().sleepFor(600000, &job));
  EXPECT_GE(job.abortAsks(), 3);
  FakeScriptJob calm;
  EXPECT_TRUE(ScriptClock::system().sleepFor(0, &calm));
  EXPECT_TRUE(ScriptClock::system().sleepFor(1, nullptr));
}

}  // namespace
